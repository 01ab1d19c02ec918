#include "links/vdds/VddsRegisterInfo.h"

namespace orbenta {

namespace {

TVddsCommandRegistration ReadVddsCommandRegistration(const TCustomIniFile& Ini, const std::string& Section,
                                                     const std::string& Key)
{
    return {Ini.ReadString(Section, Key, ""), Ini.ReadInteger(Section, Key + "_OS", 1),
            Ini.ReadString(Section, Key + "_EVENT", "")};
}

}  // namespace

void TBvsRegisterInfo::ReadFromIni(const std::string& Section, const TCustomIniFile& Ini)
{
    if (Section.empty()) return;
    SectionName = Section;
    Name = Ini.ReadString(Section, "NAME", Name);
    PatDatImport = ReadVddsCommandRegistration(Ini, Section, "PATDATIMPORT");
    MmoInfExport = ReadVddsCommandRegistration(Ini, Section, "MMOINFEXPORT");
    MmoExport = ReadVddsCommandRegistration(Ini, Section, "MMOEXPORT");
    MmoView = {Ini.ReadString(Section, "MMOVIEW", ""), Ini.ReadInteger(Section, "MMOVIEW_OS", 1), ""};
    SupportsThumbnails = VddsReadBool(Ini, Section, "SUPPORTSTHUMBNAILS");
    Version = Ini.ReadString(Section, "VERSION", "");
    Stages = Ini.ReadString(Section, "STAGES", "");
    SupportSelect = VddsReadBool(Ini, Section, "SUPPORTSELECT");
    SupportNew = VddsReadBool(Ini, Section, "SUPPORTNEW");
    SupportInfo = VddsReadBool(Ini, Section, "SUPPORTINFO");
    SupportDepth = VddsReadBool(Ini, Section, "SUPPORTDEPTH");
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
    DirectImageImport = VddsReadBool(Ini, Section, "DIRECTIMAGEIMPORT");
    WantThumbnails = VddsReadBool(Ini, Section, "WANTTHUMBNAILS");
    ThumbnailsX = Ini.ReadString(Section, "THUMBNAILSX", "");
    ThumbnailsY = Ini.ReadString(Section, "THUMBNAILSY", "");
    ColorDepth = Ini.ReadString(Section, "COLORDEPTH", "");
    GrayScale = Ini.ReadString(Section, "GRAYSCALE", "");
    Version = Ini.ReadString(Section, "VERSION", "");
    Stages = Ini.ReadString(Section, "STAGES", "");
}

}  // namespace orbenta
