// The text of a mail that carries single image files: the user's note, the sending clinic, the
// patient fields that the recipient's send flags let leave the practice, one block per image and
// the program that sent it. Lines end in CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


namespace orbenta {

class TPatientData;

// One sent image as the mail text describes it.
struct TMailBodyImage {
    std::string CreationTime;  // already in the default date-time form
    std::string ToothCodes;
    std::string Notes;
};

struct TMailBodyInput {
    std::string Note;  // the user's message; trailing blank lines are dropped
    std::string ClinicName;
    int32_t SendFlags = 3;  // sfIds ... of the recipient (PhotoTransport.h)
    const TPatientData* Patient = nullptr;  // none: no patient fields
    // Short date of the birth date; empty when it is not known.
    std::string BirthDateText;
    // The program language's primary language number (LANGID & 0x3FF): picks the label of the
    // social security number.
    int32_t PrimaryLanguage = 0;
    std::vector<TMailBodyImage> Images;
    std::string ProgramNameAndVersion;
};

// "Patient-CPR" (Danish), "Patient-BSN" (Dutch), "Patient-PN" (Swedish), else "Patient-SSN".
std::string SsnLabel(int32_t PrimaryLanguage);

// The mail text; logs "Building Email Body" before and "Building Email Body done" after.
std::string BuildMailBody(const TMailBodyInput& Input);

}  // namespace orbenta
