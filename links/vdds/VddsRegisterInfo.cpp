/*
 * Turns the section of a registered program into a record and back, for imaging programs and
 * practice programs alike. Reading remembers the section name, and writing uses that name again,
 * so a record that was read goes back to the same place. A command takes up to three keys built
 * from one base key; two local helpers serve the imaging side and the writing of both sides.
 * Writing rebuilds the whole section and ignores the inherited WriteMode, so empty values are
 * written too.
 */
#include "links/vdds/VddsRegisterInfo.h"

namespace orbenta {

namespace {

// The two further keys are derived from Key: "MMOEXPORT" also reads "MMOEXPORT_OS" and
// "MMOEXPORT_EVENT". A missing command gives an empty path, flag 1 and an empty event, the same as
// a default-constructed registration.
TVddsCommandRegistration ReadVddsCommandRegistration(const TCustomIniFile& Ini, const std::string& Section,
                                                     const std::string& Key)
{
    return {Ini.ReadString(Section, Key, ""), Ini.ReadInteger(Section, Key + "_OS", 1),
            Ini.ReadString(Section, Key + "_EVENT", "")};
}

// Counterpart of the reader, using the same suffixes. WithEvent is false for a command that has no
// event key, so that no "_EVENT" line appears in the section.
void WriteVddsCommandRegistration(TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                                  const TVddsCommandRegistration& Command, bool WithEvent)
{
    Ini.WriteString(Section, Key, Command.Path);
    Ini.WriteInteger(Section, Key + "_OS", Command.Os);
    if (WithEvent) Ini.WriteString(Section, Key + "_EVENT", Command.Event);
}

}  // namespace

void TBvsRegisterInfo::ReadFromIni(const std::string& Section, const TCustomIniFile& Ini)
{
    // An empty name leaves the whole record as it was, including SectionName.
    if (Section.empty()) return;
    SectionName = Section;
    // Name is its own default, so a caller can set a fallback before reading. The other values
    // read here fall back to fixed defaults and keep nothing from an earlier read.
    Name = Ini.ReadString(Section, "NAME", Name);
    PatDatImport = ReadVddsCommandRegistration(Ini, Section, "PATDATIMPORT");
    MmoInfExport = ReadVddsCommandRegistration(Ini, Section, "MMOINFEXPORT");
    MmoExport = ReadVddsCommandRegistration(Ini, Section, "MMOEXPORT");
    // MMOVIEW is read without an event key, matching the false passed for it in WriteToIni; Event
    // is therefore reset to empty.
    MmoView = {Ini.ReadString(Section, "MMOVIEW", ""), Ini.ReadInteger(Section, "MMOVIEW_OS", 1), ""};
    SupportsThumbnails = VddsReadBool(Ini, Section, "SUPPORTSTHUMBNAILS");
    Version = Ini.ReadString(Section, "VERSION", "");
    Stages = Ini.ReadString(Section, "STAGES", "");
    SupportSelect = VddsReadBool(Ini, Section, "SUPPORTSELECT");
    SupportNew = VddsReadBool(Ini, Section, "SUPPORTNEW");
    SupportInfo = VddsReadBool(Ini, Section, "SUPPORTINFO");
    SupportDepth = VddsReadBool(Ini, Section, "SUPPORTDEPTH");
}

void TBvsRegisterInfo::WriteToIni(TCustomIniFile& Ini) const
{
    if (SectionName.empty()) return;
    // Erasing first makes the keys follow the order of the calls below and removes stale ones.
    // Keys that this record does not hold are lost as well, so a new key must be added to both the
    // reader and the writer to survive a round trip.
    Ini.EraseSection(SectionName);
    Ini.WriteString(SectionName, "NAME", Name);
    WriteVddsCommandRegistration(Ini, SectionName, "PATDATIMPORT", PatDatImport, true);
    WriteVddsCommandRegistration(Ini, SectionName, "MMOINFEXPORT", MmoInfExport, true);
    WriteVddsCommandRegistration(Ini, SectionName, "MMOEXPORT", MmoExport, true);
    WriteVddsCommandRegistration(Ini, SectionName, "MMOVIEW", MmoView, false);
    Ini.WriteString(SectionName, "VERSION", Version);
    Ini.WriteString(SectionName, "STAGES", Stages);
    Ini.WriteBool(SectionName, "SUPPORTSTHUMBNAILS", SupportsThumbnails);
    Ini.WriteBool(SectionName, "SUPPORTSELECT", SupportSelect);
    Ini.WriteBool(SectionName, "SUPPORTNEW", SupportNew);
    Ini.WriteBool(SectionName, "SUPPORTINFO", SupportInfo);
    Ini.WriteBool(SectionName, "SUPPORTDEPTH", SupportDepth);
}

// Follows the same rules as the imaging record, but each command is held in three separate fields
// instead of a TVddsCommandRegistration.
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

void TPvsRegisterInfo::WriteToIni(TCustomIniFile& Ini) const
{
    if (SectionName.empty()) return;
    Ini.EraseSection(SectionName);
    Ini.WriteString(SectionName, "NAME", Name);
    // The three fields are packed into a temporary registration, in the order path, flag, event,
    // so that the shared helper can write them.
    WriteVddsCommandRegistration(Ini, SectionName, "MMOINFIMPORT", {MmoInfImport, MmoInfImportOs, MmoInfImportEvent},
                                 true);
    WriteVddsCommandRegistration(Ini, SectionName, "IDEXPORT", {IdExport, IdExportOs, IdExportEvent}, true);
    Ini.WriteString(SectionName, "VERSION", Version);
    Ini.WriteString(SectionName, "STAGES", Stages);
    Ini.WriteBool(SectionName, "DIRECTIMAGEIMPORT", DirectImageImport);
    Ini.WriteBool(SectionName, "WANTTHUMBNAILS", WantThumbnails);
    Ini.WriteString(SectionName, "THUMBNAILSX", ThumbnailsX);
    Ini.WriteString(SectionName, "THUMBNAILSY", ThumbnailsY);
    Ini.WriteString(SectionName, "COLORDEPTH", ColorDepth);
    Ini.WriteString(SectionName, "GRAYSCALE", GrayScale);
}

}  // namespace orbenta
