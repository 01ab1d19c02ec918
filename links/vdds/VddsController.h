// The VDDS-media interface's registry as this program reads it: the file VDDS_MMI.INI, in which
// practice programs (section "PVS") and imaging programs (section "BVS") list the names of their
// own sections, and the work folder for the interface's parameter files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

// Where VDDS_MMI.INI lies: the machine-wide data folder, as the Windows folder is machine-wide.
std::string VddsMmiIniFileName();

// A practice program's registration section.
struct TPvsRegisterInfo {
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

    // Reads the section Section of Ini; nothing for an empty section name. NAME keeps the name
    // already held when the section has none.
    void ReadFromIni(const std::string& Section, const TCustomIniFile& Ini);
};

class TVddsController {
public:
    TVddsController();

    // Activating takes the work folder (the configured one, else "ObVddsWorkDir" in the
    // temporary folder) and creates it with its parents, raising "Unable to create Vdds work
    // folder: " with the path when that fails. Deactivating only clears the flag.
    void SetActive(bool Value);
    bool Active() const { return active_; }
    // Raises "Vdds controller not active" unless active.
    void CheckActive() const;

    void SetWorkFolder(const std::string& Folder) { workFolder_ = Folder; }
    const std::string& WorkFolder() const { return workFolder_; }
    const std::string& EffectiveWorkFolder() const { return effectiveWorkFolder_; }
    const std::string& MmiIniFileName() const { return mmiIniFileName_; }

    // Appends the value of every entry of the section, in file order.
    void ReadSectionValues(const std::string& Section, TStrings& Values) const;
    // False for an empty section name or one VDDS_MMI.INI lacks; otherwise reads Info.
    bool ReadRegisterInfo(const std::string& SectionName, TPvsRegisterInfo& Info) const;

private:
    std::string mmiIniFileName_;
    std::string workFolder_;
    std::string effectiveWorkFolder_;
    bool active_ = false;
};

}  // namespace orbenta
