// The settings of the Scanora 3D CT driver: where the vendor database and its files are, how the
// Scanora program and the OnDemand3D viewer are started, and the pre-filter sets of its 2D images,
// all in the settings file the host hands to the driver.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/prefilters/PreFiltersCfgList.h"

namespace orbenta {
class TCustomIniFile;
}

namespace orbenta::CtPlugin {

// The key under which earlier versions enciphered "PasswordEnc"; such a password still reads.
inline constexpr const char* ScanoraLegacyPasswordKey = "{A6F41B2E-5C07-4D38-B2E1-94C07A3E6F15}";

class TScanora3DCfg {
public:
    TScanora3DCfg();

    bool Enabled = false;
    std::string Server;
    std::string Database;
    std::string FileDatabase;
    bool UseWinAuthentication = true;
    std::string UserName;
    std::string Password;
    int32_t ScanoraFixedPatLen = 0;
    bool AutoScanImages = true;
    bool ShowOnlyNewImages = true;
    int32_t ScanInterval = 0;
    bool DisplayWaitDlg = false;
    std::string OnDemandAccessDb;
    bool OnDemandServerExists = true;
    std::string OnDemandModuleID;
    std::string Scanora3DExe;
    std::string OnDemand3DBinDir;
    std::string OnDemand3DExeName;
    std::string OnDemand3DSysName;
    std::string OnDemand3DImageCaptureMsg;
    std::string OnDemand3DProjectSavedMsg;
    TPreFiltersCfgList PreFilters;
    bool Loaded = false;

    // LegacyKey: the key of passwords enciphered by earlier versions.
    void Load(const TCustomIniFile& Ini, const std::string& LegacyKey = ScanoraLegacyPasswordKey);
    // The password is stored sealed for this server and database only; the plain key of earlier
    // versions is removed.
    void Save(TCustomIniFile& Ini) const;
    void Assign(const TScanora3DCfg& Source);
    // The set of this name ("Pan", "Ceph", "Scout"), else nullptr.
    TPreFiltersCfg* FilterSet(const std::string& Name) const { return PreFilters.FindByName(Name); }

private:
    void AddDefaultFilterSets();
};

// The patient ID the vendor database keys on: left-padded with "0" to FixedLength characters.
std::string PaddedPatientId(const std::string& SourceId, int32_t FixedLength);

}  // namespace orbenta::CtPlugin
