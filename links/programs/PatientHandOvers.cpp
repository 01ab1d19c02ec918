/*
 * Turns one patient record into the form that each of four programs takes, then starts the
 * program. CliniView gets one joined argument, OrthoAnalyzer an XML file, Q-Ray a text file and
 * the NNT bridge a list of switches with values. The LinkTo functions share the same last two
 * steps: ListedHandOver settles which program may run or raises, and StartHandOver starts it.
 * Where a file carries the values, it is written before the start, because the command line only
 * names it.
 */
#include "links/programs/PatientHandOvers.h"

#include <pugixml.hpp>
#include <sstream>

#include "foundation/system/Processes.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "links/programs/LinkPaths.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Registry.h"

namespace orbenta {

namespace {

const char* const UninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char* const OrthoAnalyzerProductKey = "{4E27EE40-810E-49C0-B948-46FEC40C2ED9}";

// The listed program Command.Program selects (TrustedPrograms.h); one that is not listed is
// refused with the reason.
TProcessCommand ListedHandOver(TProcessCommand Command)
{
    std::string problem;
    if (!UseTrustedProgram(Command, problem)) throw Exception(problem);
    return Command;
}

void StartHandOver(const TProcessCommand& Command, const std::string& Folder = {})
{
    RunProgram(Command, Folder, false, false, false, false, 0, false);
}

}  // namespace

// ---- CliniView ----

std::string StripCliniViewValue(const std::string& Value)
{
    std::string result;
    // The semicolon separates the fields of the CliniView argument, so one inside a value would
    // shift the fields after it. "De Wit;" becomes "DeWit".
    for (char c : Value)
        if (c != ' ' && c != ';') result += c;
    return result;
}

std::string CliniViewArgument(const THandOverPatient& P)
{
    // The fields are known by position, so an empty one still leaves its semicolon. ID 17, Ann De
    // Wit, no social security number, born 5 March 1980 gives "-17;Ann;DeWit;;03/05/1980" where
    // the date separator is "/".
    return "-" + StripCliniViewValue(P.PatientId) + ";" + StripCliniViewValue(P.FirstName) + ";" +
           StripCliniViewValue(P.LastName) + ";" + StripCliniViewValue(P.Ssn) + ";" +
           FormatDateTime("mm/dd/yyyy", P.BirthDate, ProgramFormatSettings());
}

std::string GetCliniViewFolder()
{
    // The keys are tried in this order and the first one that has a ProgramDir value decides; a
    // key without it is passed over.
    for (const char* key : {"Software\\Instrumentarium Dental\\CliniView", "Software\\Instrumentarium Vozeduz\\CliniView"})
        if (const auto folder = ReadLocalMachineValue(key, "ProgramDir")) return LinkPathOf(*folder);
    return {};
}

void LinkToCliniView(const THandOverPatient& Patient)
{
    if (Patient.PatientId.empty()) throw Exception("Error linking to CliniView: No patient ID specified");
    const std::string argument = CliniViewArgument(Patient);
    const std::string folder = GetCliniViewFolder();
    if (folder.empty()) throw Exception("Error linking to CliniView: CliniView not found");
    if (!DirectoryExists(folder))
        throw Exception(Format("Error linking to CliniView: CliniView directory does not exist (%s)", folder));
    StartHandOver(ListedHandOver({IncludeTrailingPathDelimiter(folder) + "CliniView.exe", {argument}}));
}

// ---- OrthoAnalyzer ----

std::string OrthoAnalyzerFileName()
{
    return SystemFolderPath(TSystemFolder::UserConfig) + "/Halvernix/Orbenta/OrthoAnalyzerLink.xml";
}

std::string OrthoAnalyzerXml(const THandOverPatient& P)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("OrthoPatientInfo");
    root.append_attribute("version") = "1.1";
    pugi::xml_node object = root.append_child("Object");
    object.append_attribute("name") = "MainObject";
    object.append_attribute("type") = "TOrthodonticsPatientInfo";
    // The table holds pointers into P, so no text is copied. It also fixes the order of the
    // properties; an empty field is still written, with an empty value.
    const std::pair<const char*, const std::string*> properties[] = {
        {"wsPatientID", &P.PatientId},      {"wsPatientSSN", &P.Ssn},       {"wsPatientFirstName", &P.FirstName},
        {"wsPatientLastName", &P.LastName}, {"wsPatientAddress", &P.Street}, {"wsPatientCity", &P.City},
        {"wsPatientCountry", &P.Country},   {"wsClinicID", &P.ClinicId},
    };
    for (const auto& [name, value] : properties) {
        pugi::xml_node property = object.append_child("Property");
        property.append_attribute("name") = name;
        // The document is declared as UTF-8, so the values are converted first. pugixml copies the
        // text, which lets the temporary string go at the end of the statement, and it escapes
        // characters such as "&" when saving.
        property.append_attribute("value") = AnsiToUtf8(*value).c_str();
    }
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

std::string GetOrthoAnalyzerFolder()
{
    const std::string productKey = std::string(UninstallKey) + "\\" + OrthoAnalyzerProductKey;
    // The known product key decides alone when it exists: without an InstallLocation the result
    // comes from an empty path, and the search by display name below is not tried.
    if (LocalMachineKeyExists(productKey))
        return LinkPathOf(ReadLocalMachineValue(productKey, "InstallLocation").value_or(""));
    for (const std::string& subKey : LocalMachineSubKeys(UninstallKey)) {
        const std::string key = std::string(UninstallKey) + "\\" + subKey;
        // The display name carries the trademark sign.
        if (SameText(ReadLocalMachineValue(key, "DisplayName").value_or(""), "3Shape OrthoAnalyzer\xE2\x84\xA2"))
            return LinkPathOf(ReadLocalMachineValue(key, "InstallLocation").value_or(""));
    }
    return {};
}

std::string GetOrthoAnalyzerExe()
{
    const std::string folder = GetOrthoAnalyzerFolder();
    // Only the folder is checked here, not the program file in it. The empty result makes
    // LinkToOrthoAnalyzer raise its "not configured" error when the settings name no program
    // either.
    return !folder.empty() && DirectoryExists(folder) ? IncludeTrailingPathDelimiter(folder) + "OrthoAnalyzer.exe"
                                                      : std::string();
}

void LinkToOrthoAnalyzer(const THandOverPatient& Patient, const TCustomIniFile& Settings)
{
    const std::string file = OrthoAnalyzerFileName();
    // MakeFolders gives 0 for success, else a system error code that becomes the text of the
    // exception. The folder has to exist before the file can be written into it.
    if (const int error = MakeFolders(ExtractFilePath(file)))
        throw EFCreateError::ForFile(file, SysErrorMessage(error));
    WriteFileSafely(file, OrthoAnalyzerXml(Patient));
    LogLink(Format("OrthoAnalyzer XML file written: %s", file), llInfo);
    // The default is an ordinary argument, so the registry is searched on each call, even when the
    // settings name a program.
    const std::string program = Settings.ReadString("OrthoAnalyzerLink", "ExeFilePath", GetOrthoAnalyzerExe());
    if (program.empty()) throw Exception("Path to OrthoAnalyzer is not configured");
    StartHandOver(ListedHandOver({program, {"-PatientInfoIntegrationFile=" + file}}));
}

// ---- Q-Ray ----

std::string QRayDataFileName() { return GetTempDir() + "/QRaydata.txt"; }

std::string QRayDataText(const THandOverPatient& P)
{
    std::string text = "experimentname=" + P.ClinicId + "\r\n" + "specimencode=" + P.PatientId + "\r\n" +
                       "specimenfirstname=" + P.FirstName + "\r\n" + "specimenlastname=" + P.LastName + "\r\n" +
                       "specimenBSN=" + P.Ssn + "\r\n";
    // Birth date 0 means that none is known. 5 March 1980 gives "specimendob=19800305"; the other
    // lines are written even when their value is empty.
    if (P.BirthDate != 0) text += "specimendob=" + FormatDateTime("yyyymmdd", P.BirthDate) + "\r\n";
    return text;
}

void LinkToQRay(const THandOverPatient& Patient, const TCustomIniFile& Settings)
{
    const std::string selected = Settings.ReadString("Q-Ray", "ExeFilePath", "");
    if (selected.empty()) throw Exception("Path to Q-Ray is not configured");
    const std::string file = QRayDataFileName();
    // The command can be built before the file exists, as it holds only the file's name. Both
    // program checks come before the write, so a refused or missing program leaves no new patient
    // data in the temporary folder.
    TProcessCommand command = ListedHandOver({selected, {"specimendata=" + file}});
    if (!FileExists(command.Program)) throw Exception("Path to Q-Ray does not exist: " + command.Program);
    WriteFileSafely(file, QRayDataText(Patient));
    LogLink("QRay: " + command.DisplayText(), llInfo);
    StartHandOver(command);
}

// ---- NNT bridge ----

void LinkToNntBridge(const std::string& Program, const THandOverPatient& P)
{
    if (Program.empty()) throw Exception("NNtBridge.exe filename is not configured");
    // The program is settled without arguments first, so that its path can be checked before the
    // patient's values are looked at. The arguments are added to a copy further down.
    const TProcessCommand listed = ListedHandOver({Program, {}});
    if (!FileExists(listed.Program)) throw Exception("NNtBridge filename does not exist: " + listed.Program);
    // One character out of Characters is enough to refuse the value; an empty value passes.
    auto refuse = [](const std::string& Value, const char* Characters, const char* Field) {
        if (Value.find_first_of(Characters) != std::string::npos)
            throw Exception(Format("NNtBridge: the %s must not contain quotes or blanks", Field));
    };
    // The ID and the social security number may hold neither a blank nor a double quote. The names
    // below are held only to the quote rule, so "De Wit" passes as a last name while "12 34" is
    // refused as an ID.
    refuse(P.PatientId, " \"", "patient ID");
    refuse(P.Ssn, " \"", "social security number");
    auto refuseQuote = [](const std::string& Value, const char* Field) {
        if (Value.find('"') != std::string::npos)
            throw Exception(Format("NNtBridge: the %s must not contain quotes", Field));
    };
    refuseQuote(P.LastName, "last name");
    refuseQuote(P.FirstName, "first name");

    TProcessCommand command = listed;
    command.Arguments.push_back("/PATID");
    command.Arguments.push_back(P.PatientId);
    // Switch and value go in as two separate arguments, so a last name with a blank stays one
    // value: "/SURNAME", "De Wit". The patient ID is always passed, the other values only when
    // set.
    auto add = [&](const char* Switch, const std::string& Value) {
        command.Arguments.push_back(Switch);
        command.Arguments.push_back(Value);
    };
    if (!P.LastName.empty()) add("/SURNAME", P.LastName);
    if (!P.FirstName.empty()) add("/NAME", P.FirstName);
    if (!P.Ssn.empty()) add("/SSNM", P.Ssn);
    // Only the first letter counts, in either case: "female" gives "F", and other text that is not
    // empty gives "M". The cast is needed because std::toupper is undefined for negative char
    // values, which letters outside ASCII can have.
    if (!P.Gender.empty()) add("/SEX", std::toupper(static_cast<unsigned char>(P.Gender.front())) == 'F' ? "F" : "M");
    // The commas are part of the format: 5 March 1980 is passed as "05,03,1980".
    if (P.BirthDate != 0) add("/DATEB", FormatDateTime("dd,mm,yyyy", P.BirthDate));
    LogDevice(command.DisplayText(), llInfo);
    StartHandOver(command, ExtractFilePath(command.Program));
}

}  // namespace orbenta
