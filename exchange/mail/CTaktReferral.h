// A referral to the C-takt program: an XML envelope ("LIFF" 2.1) of the patient, the mail text and
// the images (Base64, one line each) in a new file of the user's private temporary folder, handed
// to the link program, which takes the envelope and the images over and removes them. The link
// program is the entry "C-takt" of the installation's list of programs (TrustedPrograms.h).
// Main thread.
#pragma once

#include <string>
#include <vector>

namespace orbenta {

class TPatientData;

// The envelope's text (CR LF lines, every inserted value escaped for XML). Attachments are
// "name|path" or paths; false when one of them cannot be read (Failed names it).
bool BuildCTaktEnvelope(const TPatientData& Patient, const std::string& Recipient, const std::string& Body,
                        const std::vector<std::string>& Attachments, std::string& Envelope, std::string& Failed);

// Whether the list of programs holds the link program; the C-takt items are offered only then.
bool CTaktLinkListed();

// Writes the envelope to a new "OB????.xml" file and starts the link program with its fixed
// arguments and path="<file>" version=2 removefiles=2 caller="Orbenta". A link program that is not
// listed shows "Error: unable to locate the C-takt application. Is the latest version installed?"
// with the reason; a write failure
// "Error writing C-takt Command file:" and the path; a program that does not start "Error
// executing C-Takt:" with the command and the system's text. True when the program started.
// The subject is not part of a referral.
bool SendToCTakt(const TPatientData& Patient, const std::string& Recipient, const std::string& Subject,
                 const std::string& Body, const std::vector<std::string>& Attachments);

}  // namespace orbenta
