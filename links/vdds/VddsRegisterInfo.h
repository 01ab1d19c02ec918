// The registration records of VDDS_MMI.INI: an imaging program's (BVS) and a practice program's
// (PVS) own section, read by the section name that section "BVS" or "PVS" lists.
#pragma once

#include <cstdint>
#include <string>

#include "links/vdds/VddsParams.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

// One registered command of an imaging program: the key, its "_OS" flag and its "_EVENT" name.
struct TVddsCommandRegistration {
    std::string Path;
    int32_t Os = 1;
    std::string Event;
};

class TBvsRegisterInfo : public TVddsIniFileData {
public:
    std::string SectionName;
    std::string Name;
    TVddsCommandRegistration PatDatImport;
    TVddsCommandRegistration MmoInfExport;
    TVddsCommandRegistration MmoExport;
    TVddsCommandRegistration MmoView;
    bool SupportsThumbnails = false;
    std::string Version;
    std::string Stages;
    bool SupportSelect = false;
    bool SupportNew = false;
    bool SupportInfo = false;
    bool SupportDepth = false;

    // Reads the section Section of Ini; nothing for an empty section name. NAME keeps the name
    // already held when the section has none.
    void ReadFromIni(const std::string& Section, const TCustomIniFile& Ini);
    // Erases the section SectionName of Ini and writes the entry there again, key by key in the
    // order practice programs expect; nothing for an empty section name.
    void WriteToIni(TCustomIniFile& Ini) const;
};

class TPvsRegisterInfo : public TVddsIniFileData {
public:
    std::string SectionName;
    std::string Name;
    std::string MmoInfImport;  // the program's image-information import module
    int32_t MmoInfImportOs = 1;
    std::string MmoInfImportEvent;
    std::string IdExport;
    int32_t IdExportOs = 1;
    std::string IdExportEvent;
    bool DirectImageImport = false;
    bool WantThumbnails = false;
    std::string ThumbnailsX;
    std::string ThumbnailsY;
    std::string ColorDepth;
    std::string GrayScale;
    std::string Version;
    std::string Stages;

    // As TBvsRegisterInfo::ReadFromIni and WriteToIni.
    void ReadFromIni(const std::string& Section, const TCustomIniFile& Ini);
    void WriteToIni(TCustomIniFile& Ini) const;
};

}  // namespace orbenta
