/*
 * Fills patient data into a program's parameter template, either as one text or as an argument
 * list. Both public functions pass their text through ExpandPiece, which replaces the plain macros
 * first and then at most one formatted birth date. The caller owns the flag for that one date, so
 * the limit holds for a whole template even when it is expanded argument by argument.
 */
#include "links/programs/ExtensionMacros.h"

#include "foundation/util/CommandLine.h"
#include "links/programs/Extensions.h"
#include "model/records/PatientData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

const char* const BirthDateFormatMacro = "%PATBDATE_";

std::string BirthDateText(const TExtensionMacroSource& Source, std::string_view Format)
{
    if (Source.Patient == nullptr || Source.Patient->BirthDate == 0) return {};
    return FormatDateTime(Format, Source.Patient->BirthDate, ProgramFormatSettings());
}

// Replaces the plain macros in Text; replaces the first formatted birth date when Pending, and
// clears Pending once a "%PATBDATE_" was met (whether it was closed or not).
std::string ExpandPiece(const std::string& Text, const TExtensionMacroSource& Source, bool& Pending)
{
    const TPatientData* patient = Source.Patient;
    auto field = [&](const std::string TPatientData::*Field) { return patient ? patient->*Field : std::string(); };
    const std::pair<const char*, std::string> macros[] = {
        {"%PATFNAME%", field(&TPatientData::FirstName)},
        {"%PATLNAME%", field(&TPatientData::LastName)},
        {"%PATSSN%", field(&TPatientData::Ssn)},
        {"%PATID%", patient ? patient->GetDisplaySrcID() : std::string()},
        {"%CLINICID%", patient ? std::to_string(Source.ClinicId) : std::string()},
        {"%PATBDATE%", BirthDateText(Source, "ddddd")},
    };
    std::string result = Text;
    // Without a patient the values are empty strings, so the macros vanish from the text instead
    // of staying visible.
    for (const auto& [macro, value] : macros) result = StringReplace(result, macro, value, rfReplaceAll | rfIgnoreCase);
    if (!Pending) return result;
    // This search respects case, unlike the replacements above.
    const size_t start = result.find(BirthDateFormatMacro);
    if (start == std::string::npos) return result;
    Pending = false;
    const size_t formatStart = start + std::char_traits<char>::length(BirthDateFormatMacro);
    const size_t end = result.find('%', formatStart);
    if (end == std::string::npos) return result;
    // For "%PATBDATE_yyyy%" the prefix takes 10 characters and the closing sign is at 14, so the
    // format is the 4 characters between, "yyyy".
    const std::string format = result.substr(formatStart, end - formatStart);
    return result.substr(0, start) + BirthDateText(Source, format) + result.substr(end + 1);
}

}  // namespace

std::string ExpandExtensionMacros(const TExtension& Entry, const TExtensionMacroSource& Source)
{
    bool pending = true;
    return ExpandPiece(Entry.Parameters, Source, pending);
}

std::vector<std::string> ExtensionArguments(const std::string& Template, const TExtensionMacroSource& Source)
{
    std::vector<std::string> arguments;
    if (Template.find_first_not_of(" \t\r\n") == std::string::npos) return arguments;
    TStringList parts;
    ParseCommandLine(Template, parts);
    // Declared outside the loop: once one argument has used the formatted date, the later
    // arguments keep theirs as written.
    bool pending = true;
    for (int i = 0; i < parts.Count(); ++i) {
        // The splitter reports a template ending in blanks with a final empty argument.
        if (i == parts.Count() - 1 && i > 0 && parts[i].empty()) break;
        arguments.push_back(ExpandPiece(parts[i], Source, pending));
    }
    return arguments;
}

}  // namespace orbenta
