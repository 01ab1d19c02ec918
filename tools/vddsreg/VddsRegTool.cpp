/*
 * Builds the two register entries, hands them to a TVddsController and turns the outcome into a
 * message and an exit code. The helper programs are looked up while the imaging entry is still
 * being built, so a missing one throws before RegisterBVS is entered and the interface file stays
 * untouched. That exception and those of the controller end in the one handler of RunVddsRegTool.
 */
#include "tools/vddsreg/VddsRegTool.h"

#include <filesystem>

#include "links/vdds/VddsController.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

namespace {

constexpr const char* OrbentaVddsName = "Orbenta";
constexpr const char* OrbentaVddsVersion = "1.4";
constexpr const char* OrbentaVddsStages = "12345";

// The helper program's full path; raises when it is not there.
std::string VddsHelperProgram(const std::string& Folder, const char* FileName, const char* Function)
{
    const std::string path = IncludeTrailingPathDelimiter(Folder) + FileName;
    if (!FileExists(path))
        throw Exception(std::string("Orbenta VDDS ") + Function + " file does not exist.\r\n\r\n" + path);
    return path;
}

// Takes exactly two characters, and the length test guards the indexing: "/Q" passes, while "q",
// "-quiet" and an empty argument do not and are ignored by the caller.
bool IsQuietSwitch(const std::string& Argument)
{
    return Argument.size() == 2 && (Argument[0] == '-' || Argument[0] == '/') && (Argument[1] == 'q' || Argument[1] == 'Q');
}

}  // namespace

TBvsRegisterInfo OrbentaBvsRegisterInfo(const std::string& Folder)
{
    TBvsRegisterInfo info;
    // Also the entry's value in the [BVS] index, by which a later run finds its line again;
    // another name would add a second entry.
    info.SectionName = "Orbenta_BVS";
    info.Name = OrbentaVddsName;
    // Each of these four assignments checks its file at once, so their order decides which of
    // several missing helpers is reported.
    info.PatDatImport = {VddsHelperProgram(Folder, "MmiPatientImport.exe", "PatDataImport"), 1, ""};
    info.MmoInfExport = {VddsHelperProgram(Folder, "MmiMediaInfoExport.exe", "MmoInfExport"), 1, ""};
    info.MmoExport = {VddsHelperProgram(Folder, "MmiMediaExport.exe", "MmoExport"), 1, ""};
    info.MmoView = {VddsHelperProgram(Folder, "MmiMediaView.exe", "MmoView"), 1, ""};
    info.Version = OrbentaVddsVersion;
    info.Stages = OrbentaVddsStages;
    info.SupportsThumbnails = true;
    info.SupportSelect = false;
    info.SupportNew = false;
    info.SupportInfo = true;
    info.SupportDepth = false;
    return info;
}

TPvsRegisterInfo OrbentaPvsRegisterInfo()
{
    TPvsRegisterInfo info;
    info.SectionName = "Orbenta_PVS";
    info.Name = OrbentaVddsName;
    // The import and export paths stay unset and are written as empty keys, so no file is checked
    // here.
    info.MmoInfImportOs = 0;
    info.IdExportOs = 0;
    info.Version = OrbentaVddsVersion;
    info.Stages = OrbentaVddsStages;
    info.DirectImageImport = false;
    info.WantThumbnails = false;
    return info;
}

int RunVddsRegTool(const std::vector<std::string>& Arguments, const std::string& ProgramFile)
{
    const std::string caption = std::filesystem::path(ProgramFile).filename().string();
    bool quiet = false;
    for (const std::string& argument : Arguments) quiet = quiet || IsQuietSwitch(argument);
    try {
        TVddsController controller;
        // Must come before registering: an inactive controller refuses with an exception.
        controller.SetActive(true);
        std::string id;
        controller.RegisterBVS(OrbentaBvsRegisterInfo(std::filesystem::path(ProgramFile).parent_path().string()), id);
        controller.RegisterPVS(OrbentaPvsRegisterInfo(), id);
    } catch (const std::exception& e) {
        MessageBoxDlg(e.what(), caption, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return 1;
    }
    if (!quiet) MessageBoxDlg("Orbenta registered successfully", caption, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    return 0;
}

}  // namespace orbenta
