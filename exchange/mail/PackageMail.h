// Sending by the workstation's mail method, and sending a transport package as a mail.
//
// The mail methods: 0 and 3 open the user's mail program with the new message (there is no
// Simple MAPI and no Outlook here, so Outlook falls back to the mail program), 1 sends directly
// through the SMTP server of the options, 2 starts the outside e-mail program. The mail program
// and the outside program read the attachments after the call has returned, so their files are
// left in place; an entry of kind C-takt goes to the referral program, which removes its files
// itself. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace orbenta {

class TEMailOptions;
class TEmailEntry;
class TPhotoTransport;
class TPatientData;

inline constexpr const char* PackageMailMarker = "%OB%";
inline constexpr const char* PackageMailBody = "Orbenta data in attachment.";

// "%OB% " + UserSubject, or "%OB%" alone for an empty one.
std::string PackageMailSubject(const std::string& UserSubject);

// What a send needs besides the mail: the current clinic for the user log and the open patient
// (for entries of kind C-takt).
struct TMailSendContext {
    QWidget* Parent = nullptr;
    int32_t ClinicID = 0;
    const TPatientData* Patient = nullptr;
};

// Whether the files of a successful send stay for the program that took them over.
bool MailMethodKeepsFiles(int32_t EmailMode, bool ByCTakt);


// Sends by Options.EmailMode (other values send nothing): Recipient is the bare address (the mail
// program and SMTP take "name <address>" as well). Attachments "name|path" or paths.
bool SendByMailMethod(QWidget* Parent, const std::string& Recipient, const std::string& Subject,
                      const std::string& Body, const std::vector<std::string>& Attachments,
                      const TEMailOptions& Options);

// Sends the package Transport holds to Entry (none: the user fills in the recipient): written to a
// new temporary ".obd" file, encrypted for the entry's PGP user ID when its kind asks for it (the
// attachment is then "orbenta.obp", else "orbenta.obd"), with the subject PackageMailSubject and
// the body PackageMailBody; a C-takt entry hands it to the referral program. When sent and the
// package holds one patient, one user-log record per image. The temporary files are deleted
// unless the method took them over. True when sent or handed over.
bool SendByMail(TPhotoTransport& Transport, const TMailSendContext& Context, const TEmailEntry* Entry,
                const std::string& UserSubject, const TEMailOptions& Options);

}  // namespace orbenta
