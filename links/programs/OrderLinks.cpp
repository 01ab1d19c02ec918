/*
 * Hands a patient to Digital Order through command-line options and to DigiModel through a small
 * ini file in a patient folder. The Digital Order part extends the command that the user-program
 * code builds from the entry and starts it the same way. The DigiModel part reads its paths from
 * the settings, checks root folder and key, writes the patient file and only then starts the
 * program, so a failure on the way leaves DigiModel unstarted.
 */
#include "links/programs/OrderLinks.h"

#include <cerrno>

#include "foundation/base/HvxApp.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/LogCategories.h"
#include "links/programs/Extensions.h"
#include "links/programs/LinkPaths.h"
#include "links/programs/UserProgram.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

// ---- Digital Order ----

TProcessCommand DigitalOrderCommand(const TExtension& Entry, const TExtensionMacroSource& Source,
                                    const std::string& ClinicName, const THandOverPatient& Patient)
{
    TProcessCommand command = UserProgramCommand(Entry, Source);
    // Option and value are joined into one argument here: patient 123 gives -P=123.
    auto add = [&](const char* Option, const std::string& Value) { command.Arguments.push_back(Option + Value); };
    add("-C=", Entry.ImageParameter != 0 ? "3" : "1");
    add("-A=", ClinicName);
    add("-P=", Patient.PatientId);
    // With an image parameter set, the patient is identified by the ID alone; the personal details
    // below go out only in the other case.
    if (Entry.ImageParameter != 0) return command;
    if (!Patient.FirstName.empty()) add("-V=", Patient.FirstName);
    if (!Patient.LastName.empty()) add("-N=", Patient.LastName);
    if (Patient.BirthDate != 0) add("-D=", FormatDateTime("dd-mm-yyyy", Patient.BirthDate));
    if (!Patient.Gender.empty()) add("-S=", Patient.Gender);
    return command;
}

void RunDigitalOrder(const TExtension& Entry, const TExtensionMacroSource& Source, const std::string& ClinicName,
                     const THandOverPatient& Patient)
{
    StartUserProgram(DigitalOrderCommand(Entry, Source, ClinicName, Patient), UserProgramFolder(Entry), Entry);
}

// ---- DigiModel ----

TDigiModelConfig DigiModelReadConfig(const TCustomIniFile& Settings)
{
    return {LinkPathOf(Settings.ReadString("DigiModelLink", "ExeFilePath", "DigiModel.exe")),
            LinkPathOf(Settings.ReadString("DigiModelLink", "CrmRootPath", "C:\\CRMData"))};
}

std::string DigiModelPatientFile(const TDigiModelConfig& Config, const std::string& Key)
{
    // Folder and file both carry the key: root C:/CRMData and key 123 give C:/CRMData/123/123.crm.
    // The key is inserted as it is, so it must have passed IsPlainLinkName.
    return IncludeTrailingPathDelimiter(Config.CrmRootPath) + Key + "/" + Key + ".crm";
}

void LaunchDigiModel(const TDigiModelConfig& Config, const std::string& Key)
{
    TProcessCommand command{Config.ExeFilePath, {"-pid", Key}};
    if (!UseTrustedProgram(command)) return;
    LogLink("DigiModel: " + command.DisplayText(), llInfo);
    // StartProcess gives 0 on success, otherwise the system error shown here.
    if (const int error = StartProcess(command, {}))
        ShowErrorMsg("Error launching DigiModel:\r\n\r\nFile: " + command.Program + "\r\n\r\nError: " +
                     SysErrorMessage(error));
}

void RunDigiModel(const TCustomIniFile& Settings, const THandOverPatient& Patient)
{
    const TDigiModelConfig config = DigiModelReadConfig(Settings);
    // The root must already exist; only the patient's folder is created below, so a mistyped root
    // is reported rather than made.
    if (!DirectoryExists(config.CrmRootPath)) {
        ShowErrorMsg("DigiModel CRM root data folder does not exist:\r\n\r\nFolder: " + config.CrmRootPath +
                     "\r\n\r\nPlease configure in Orbenta");
        return;
    }
    const std::string& key = Patient.PatientId;
    // Checked before any path is built, since a key such as ../x would lead out of the root
    // folder.
    if (!IsPlainLinkName(key)) {
        ShowErrorMsg("Unable to create CRM patient folder.\r\n\r\nThe patient ID \"" + key +
                     "\" cannot be used as a folder name.");
        return;
    }
    const std::string file = DigiModelPatientFile(config, key);
    const std::string folder = ExtractFilePath(file);
    if (const int error = MakeFolders(folder)) {
        ShowErrorMsg("Unable to create CRM patient folder.\r\n\r\nFolder: " + folder + "\r\n\r\nError: " +
                     SysErrorMessage(error));
        return;
    }
    try {
        // An existing file is loaded first, so keys other than the five written here survive.
        // Nothing reaches the disk before UpdateFile.
        TMemIniFile crm(file);
        crm.WriteString("digimodel", "PatientID", key);
        crm.WriteString("digimodel", "FirstName", Patient.FirstName);
        crm.WriteString("digimodel", "LastName", Patient.LastName);
        // ddddd is the short date format, taken from the program's own format settings.
        crm.WriteString("digimodel", "DateOfBirth", FormatDateTime("ddddd", Patient.BirthDate, ProgramFormatSettings()));
        crm.WriteString("digimodel", "Gender", Patient.Gender);
        crm.UpdateFile();
    } catch (const std::exception& e) {
        ShowErrorMsg("Unable to create CRM patient file.\r\n\r\nFile: " + file + "\r\n\r\nError: " + e.what());
        return;
    }
    LaunchDigiModel(config, key);
}

}  // namespace orbenta
