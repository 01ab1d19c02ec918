/*
 * Finds a Facad installation and runs its patient plug-in with a patient and, optionally, an
 * image. InitFacadLink comes first: it takes the two paths from the settings or the registry,
 * checks them on disk and yields the TFacadInstallation that RunFacad needs. RunFacad writes the
 * image to a temporary file, has FacadPluginArguments turn everything into a command line and
 * passes that to LaunchFacadPlugin, which waits for the plug-in to end. The functions keep no
 * state between calls, so changed settings take effect at the next InitFacadLink.
 */
#include "links/programs/FacadLink.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/system/Processes.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "foundation/util/RecordKeys.h"
#include "links/programs/LinkPaths.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Registry.h"

namespace orbenta {

namespace {

void LogFacad(const std::string& Text) { LogLink(Text, llInfo); }

}  // namespace

TFacadPaths ReadFacadPathsFromRegistry()
{
    TFacadPaths paths;
    paths.FacadExe = LinkPathOf(ReadCurrentUserValue("Software\\Ilexis AB\\Facad\\Facad Paths", "FacadPath").value_or(""));
    const std::string data = LinkPathOf(ReadCurrentUserValue("Software\\Ilexis AB\\Facad\\Settings", "Facad Data Node").value_or(""));
    // Without a data folder WorklistDir stays empty; appending the subfolder to nothing would make
    // a missing value look configured to FacadGetPathSettings.
    if (!data.empty()) paths.WorklistDir = IncludeTrailingPathDelimiter(data) + "Worklist";
    return paths;
}

// Paths is overwritten in every case, also when the result is false. A single stored path keeps
// the registry out: with FacadExe set and FacadWorklistDir empty the call fails instead of mixing
// a stored path with a registry one.
bool FacadGetPathSettings(const TCustomIniFile& Settings, bool UseRegistry, TFacadPaths& Paths)
{
    Paths.FacadExe = Settings.ReadString("Settings", "FacadExe", "");
    Paths.WorklistDir = Settings.ReadString("Settings", "FacadWorklistDir", "");
    if (Paths.FacadExe.empty() && Paths.WorklistDir.empty() && UseRegistry) {
        LogFacad("FacadGetPathSettings: empty settings, now loading from registry");
        Paths = ReadFacadPathsFromRegistry();
    }
    LogFacad(Format("FacadGetPathSettings: Facad.exe: \"%s\", WL dir: \"%s\"", Paths.FacadExe, Paths.WorklistDir));
    const bool success = !Paths.FacadExe.empty() && !Paths.WorklistDir.empty();
    LogFacad(std::string("FacadGetPathSettings: ") + (success ? "Success" : "Failure"));
    return success;
}

std::unique_ptr<TCustomIniFile> OpenFacadSettings()
{
    if (ObSettingsMgr == nullptr) throw Exception("The link settings cannot be opened before the settings manager");
    return ObSettingsMgr->OpenDbIni("facad", GROUP_FACADLINK);
}

void FacadSetPathSettings(TCustomIniFile& Settings, const TFacadPaths& Paths)
{
    LogFacad("FacadSetPathSettings: storing settings");
    Settings.WriteString("Settings", "FacadExe", Paths.FacadExe);
    Settings.WriteString("Settings", "FacadWorklistDir", Paths.WorklistDir);
    // The writes may be held in memory by the ini class until UpdateFile stores them.
    Settings.UpdateFile();
}

std::string FacadPluginPath(const std::string& FacadExe)
{
    // For /apps/Facad/Bin/Facad.exe the joined path is
    // /apps/Facad/Bin/../Plugins/Patient/FacadPluginPatient.exe, which normalizing shortens to
    // /apps/Facad/Plugins/Patient/FacadPluginPatient.exe. This works on the text alone, so the
    // plug-in need not exist; InitFacadLink checks that afterwards.
    const std::filesystem::path plugin = std::filesystem::absolute(
        std::filesystem::path(FacadExe).parent_path() / ".." / "Plugins" / "Patient" / "FacadPluginPatient.exe");
    return plugin.lexically_normal().string();
}

std::optional<TFacadInstallation> InitFacadLink(const TCustomIniFile& Settings)
{
    LogFacad("InitFacadLink");
    TFacadPaths paths;
    if (FacadGetPathSettings(Settings, true, paths)) {
        struct stat status{};
        const bool statOk = ::stat(paths.FacadExe.c_str(), &status) == 0;
        // stat also succeeds on a folder, so a folder in place of the program is turned into
        // EISDIR and rejected like a missing file. errno is read only after a failed stat, when it
        // holds the reason.
        const int error = statOk ? (S_ISDIR(status.st_mode) ? EISDIR : 0) : errno;
        if (error != 0) {
            LogFacad(Format("InitFacadLink: Facad.exe not found: \"%s\", error: \"%s\"", paths.FacadExe,
                            SysErrorMessage(error)));
        } else if (!DirectoryExists(paths.WorklistDir)) {
            LogFacad(Format("InitFacadLink: WL dir not found: \"%s\", error \"%s\"", paths.WorklistDir,
                            SysErrorMessage(errno)));
        } else {
            const std::string plugin = FacadPluginPath(paths.FacadExe);
            if (FileExists(plugin)) {
                LogFacad(Format("InitFacadLink: found FacadPluginPatient.exe: \"%s\", WL dir: \"%s\"", plugin,
                                paths.WorklistDir));
                return TFacadInstallation{paths.FacadExe, paths.WorklistDir, plugin};
            }
            LogFacad(Format("InitFacadLink: FacadPluginPatient.exe not found: \"%s\"", plugin));
        }
    }
    // Every failed check above ends here: the user sees one general message, while the log tells
    // which path was at fault.
    ShowErrorMsg("The Facad directories are not configured. Unable to launch Facad.");
    return std::nullopt;
}

std::vector<std::string> FacadPluginArguments(const TFacadInstallation& Facad, const THandOverPatient& Patient,
                                              const TFacadImage* Image, const std::string& ImageFile,
                                              const std::string& MaleCodes, const std::string& FemaleCodes)
{
    std::vector<std::string> arguments;
    // An option and its value become separate elements, so a name with spaces remains one
    // argument.
    auto add = [&](std::initializer_list<std::string> Parts) { arguments.insert(arguments.end(), Parts); };
    if (Image != nullptr) {
        // Upper case makes the search ignore the case of the codes. CEPH is tested before PAN, so
        // codes containing both give -ceph; the photo flag decides only when neither occurs.
        const std::string codes = UpperCase(Image->ToothCodes);
        if (codes.find("CEPH") != std::string::npos)
            add({"-ceph"});
        else if (codes.find("PAN") != std::string::npos)
            add({"-pan"});
        else
            add({Image->IsPhoto ? "-photo" : "-xray"});
        add({"-im", ImageFile, "-imno", Image->DisplayId});
        // The scale is the pixel size divided by 1000, from microns to millimetres: 50 becomes
        // 0.05. It is left out for photos, for an unknown size (0) and for exactly 100.
        if (!Image->IsPhoto && Image->PixelSizeXMicrons != 0 && Image->PixelSizeXMicrons != 100)
            add({"-scale", FloatToStrDot(Image->PixelSizeXMicrons / 1000)});
        add({"-imdupact", "overwrite"});
    }
    add({"-exe", Facad.FacadExe, "-wl", Facad.WorklistDir, "-id", Patient.PatientId, "-fn", Patient.FirstName, "-ln",
         Patient.LastName});
    // A date of 0 means unknown and drops the option, here and for the image date below.
    if (Patient.BirthDate != 0) add({"-bd", FormatDateTime("yyyy-mm-dd", Patient.BirthDate)});
    // The result is 1 for a match in the male codes and 2 for one in the female codes; anything
    // else sends no gender option.
    const int gender = MatchPrefixLists(Patient.Gender, MaleCodes, FemaleCodes);
    if (gender == 1) add({"-male"});
    if (gender == 2) add({"-female"});
    if (Image != nullptr && Image->AcquisitionTime != 0)
        add({"-imdate", FormatDateTime("yyyy-mm-dd", Image->AcquisitionTime)});
    return arguments;
}

bool LaunchFacadPlugin(const std::string& Program, const std::vector<std::string>& Arguments)
{
    TProcessCommand command{Program, Arguments};
    // This must precede the log line and the start, because the check receives the command itself
    // and a refusal ends the call before anything runs.
    if (!UseTrustedProgram(command)) return false;
    LogFacad("Launching Facad: \"" + command.DisplayText() + "\"");
    int32_t exitCode = 0;
    // A result of 0 means the plug-in was started and has ended. Its exit code is not looked at,
    // so true says nothing about whether Facad accepted the patient.
    if (RunProcessToEnd(command, {}, exitCode) == 0) return true;
    ShowErrorMsg(GetLangStr(1409) + ":\r\n\r\n" + command.DisplayText());
    return false;
}

void RunFacad(const TFacadInstallation& Facad, const THandOverPatient& Patient, const TFacadImage* Image)
{
    std::string imageFile;
    if (Image != nullptr) {
        // The name is fixed, so each run replaces a file left by an earlier one.
        imageFile = IncludeTrailingPathDelimiter(GetTempDir()) + "$FacadTempImg.jpg";
        WriteFileSafely(imageFile, Image->Jpeg);
        if (Image->AcquisitionTime != 0) SetLinkFileDate(imageFile, Image->AcquisitionTime);
    }
    // Stands in while no common settings are loaded, so the gender codes can be read either way.
    const TGdCommonSettings defaults;
    const TGdCommonSettings& common = GdCommonSettings != nullptr ? *GdCommonSettings : defaults;
    LaunchFacadPlugin(Facad.PluginPath, FacadPluginArguments(Facad, Patient, Image, imageFile, common.GenderCodesMale,
                                                              common.GenderCodesFemale));
    // The plug-in reads the image while it runs, so the file may go only after LaunchFacadPlugin
    // has returned. An empty name means no image was written.
    if (!imageFile.empty()) std::remove(imageFile.c_str());
}

}  // namespace orbenta
