/*
 * Builds the mail text by appending to one string in a fixed order: note, clinic line, patient
 * line, flagged fields, image blocks, program line. SendFlags decides which patient data gets in:
 * PatientLine tests the bits for number, name and birth date, and BuildMailBody tests the others.
 * The code keeps no state between calls.
 */
#include "exchange/mail/MailBody.h"

#include "exchange/mail/PhotoTransport.h"
#include "foundation/util/LogCategories.h"
#include "model/records/PatientData.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

constexpr const char* kMailBodyCrLf = "\r\n";

// Cuts one blank last line per round, with its line break, until the last line holds text. "Hi\r\n
// \r\n" becomes "Hi\r\n " and then "Hi". Blanks behind text on the last line stay.
std::string WithoutTrailingBlankLines(std::string Text)
{
    while (true) {
        const size_t lineStart = Text.find_last_of('\n');
        const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
        if (Text.find_first_not_of(" \t\r", from) != std::string::npos) break;
        // No line break is left and the only line is blank: the whole text was blank, and the
        // caller then writes no note at all.
        if (lineStart == std::string::npos) return {};
        Text.erase(lineStart);
        if (!Text.empty() && Text.back() == '\r') Text.pop_back();
    }
    return Text;
}

// With all three bits set, one image, number 12, Ann Smith and the date text 01.02.1980, the line
// reads "Image from patient 12: Smith, Ann (01.02.1980)".
std::string PatientLine(const TMailBodyInput& Input, const TPatientData& patient)
{
    const int32_t flags = Input.SendFlags;
    if ((flags & (sfIds | sfNames | sfBirthDate)) == 0) return {};
    std::string line = Input.Images.size() == 1 ? "Image from" : "Images from";
    if (flags & sfIds) line += " patient " + patient.GetDisplaySrcID();
    if ((flags & sfNames) && !(patient.LastName.empty() && patient.FirstName.empty())) {
        line += ": " + patient.LastName;
        // The comma needs both names; a single name stands alone.
        if (!patient.LastName.empty() && !patient.FirstName.empty()) line += ", ";
        line += patient.FirstName;
    }
    if ((flags & sfBirthDate) && !Input.BirthDateText.empty()) line += " (" + Input.BirthDateText + ")";
    return line + kMailBodyCrLf;
}

}  // namespace

std::string SsnLabel(int32_t PrimaryLanguage)
{
    // Expects the number already masked: Danish 0x0406 has to arrive as 0x06, otherwise the
    // default label is chosen.
    switch (PrimaryLanguage) {
    case 0x06: return "Patient-CPR";
    case 0x13: return "Patient-BSN";
    case 0x1D: return "Patient-PN";
    default: return "Patient-SSN";
    }
}

std::string BuildMailBody(const TMailBodyInput& Input)
{
    LogGeneral("Building Email Body", 1);
    std::string body;
    const std::string note = WithoutTrailingBlankLines(Input.Note);
    if (!note.empty()) body += note + "\r\n\r\n";
    const size_t count = Input.Images.size();
    body += count == 1 ? Format("1 Image sent from %s", Input.ClinicName.c_str())
                       : Format("%d Images sent from %s", int(count), Input.ClinicName.c_str());
    body += kMailBodyCrLf;
    // A named local, because patient may refer to it until the function returns.
    const TPatientData none;
    const TPatientData& patient = Input.Patient ? *Input.Patient : none;
    body += PatientLine(Input, patient);

    const int32_t flags = Input.SendFlags;
    // The bit alone decides, so a flagged field is written even when its value is empty. One
    // address bit releases four lines.
    auto field = [&](int32_t Bit, const std::string& Label, const std::string& Value) {
        if (flags & Bit) body += "  " + Label + ": " + Value + kMailBodyCrLf;
    };
    field(sfSsn, SsnLabel(Input.PrimaryLanguage), patient.Ssn);
    field(sfGender, "Gender", patient.Gender);
    field(sfAddress, "Street", patient.Street);
    field(sfAddress, "City", patient.City);
    field(sfAddress, "Zip code", patient.Zip);
    field(sfAddress, "Country", patient.Country);
    field(sfTelephone, "Telephone", patient.Telephone);
    field(sfFax, "Telefax", patient.Fax);
    field(sfEmail, "Email", patient.Email);
    // Notes and diagnosis can run over several lines, so they start below their label.
    if (flags & sfNotes) body += std::string("  Notes:") + kMailBodyCrLf + patient.Notes + kMailBodyCrLf;
    if (flags & sfDiagnosis) body += std::string("  Diagnose:") + kMailBodyCrLf + patient.Diagnose + kMailBodyCrLf;

    for (size_t i = 0; i < count; ++i) {
        const TMailBodyImage& image = Input.Images[i];
        // The block opens with its own line break because the notes of the image before it may end
        // without one. Images are numbered from 1.
        body += Format("\r\n----------------------\r\nImage %d ID: %s\r\nModality: %s\r\nNotes: \r\n%s", int(i + 1),
                       image.CreationTime.c_str(), image.ToothCodes.c_str(), image.Notes.c_str());
    }
    body += Format("\r\n----------------------\r\nMessage sent by %s", Input.ProgramNameAndVersion.c_str());
    LogGeneral("Building Email Body done", 1);
    return body;
}

}  // namespace orbenta
