#include "links/vdds/VddsController.h"

#include <filesystem>

#include "foundation/system/SystemQueries.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

std::string VddsMmiIniFileName()
{
    return SystemFolderPath(TSystemFolder::CommonData) + "/VDDS_MMI.INI";
}

void TPvsRegisterInfo::ReadFromIni(const std::string& Section, const TCustomIniFile& Ini)
{
    if (Section.empty()) return;
    SectionName = Section;
    Name = Ini.ReadString(Section, "NAME", Name);
    MmoInfImport = Ini.ReadString(Section, "MMOINFIMPORT", "");
    MmoInfImportOs = Ini.ReadInteger(Section, "MMOINFIMPORT_OS", 1);
    MmoInfImportEvent = Ini.ReadString(Section, "MMOINFIMPORT_EVENT", "");
    IdExport = Ini.ReadString(Section, "IDEXPORT", "");
    IdExportOs = Ini.ReadInteger(Section, "IDEXPORT_OS", 1);
    IdExportEvent = Ini.ReadString(Section, "IDEXPORT_EVENT", "");
    DirectImageImport = Ini.ReadBool(Section, "DIRECTIMAGEIMPORT", false);
    WantThumbnails = Ini.ReadBool(Section, "WANTTHUMBNAILS", false);
    ThumbnailsX = Ini.ReadString(Section, "THUMBNAILSX", "");
    ThumbnailsY = Ini.ReadString(Section, "THUMBNAILSY", "");
    ColorDepth = Ini.ReadString(Section, "COLORDEPTH", "");
    GrayScale = Ini.ReadString(Section, "GRAYSCALE", "");
    Version = Ini.ReadString(Section, "VERSION", "");
    Stages = Ini.ReadString(Section, "STAGES", "");
}

TVddsController::TVddsController() : mmiIniFileName_(VddsMmiIniFileName()) {}

void TVddsController::SetActive(bool Value)
{
    if (Value == active_) return;
    if (Value) {
        const std::string folder =
            !workFolder_.empty() ? workFolder_ : IncludeTrailingPathDelimiter(GetTempDir()) + "ObVddsWorkDir";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!DirectoryExists(folder)) throw Exception("Unable to create Vdds work folder: " + folder);
        effectiveWorkFolder_ = folder;
        mmiIniFileName_ = VddsMmiIniFileName();
    }
    active_ = Value;
}

void TVddsController::CheckActive() const
{
    if (!active_) throw Exception("Vdds controller not active");
}

void TVddsController::ReadSectionValues(const std::string& Section, TStrings& Values) const
{
    CheckActive();
    TMemIniFile ini(mmiIniFileName_);
    TStringList entries;
    ini.ReadSectionValues(Section, entries);
    for (int i = 0; i < entries.Count(); ++i) Values.Add(entries.ValueFromIndex(i));
}

bool TVddsController::ReadRegisterInfo(const std::string& SectionName, TPvsRegisterInfo& Info) const
{
    CheckActive();
    if (SectionName.empty()) return false;
    TMemIniFile ini(mmiIniFileName_);
    if (!ini.SectionExists(SectionName)) return false;
    Info.ReadFromIni(SectionName, ini);
    return true;
}

}  // namespace orbenta
