// The settings of the Palodex NCI CT driver, kept in the driver's ini file: whether it takes
// part, the 3D viewer that opens recordings, whether recording dates come from the DICOM files,
// and what converted TIFF stacks say of their maker. The viewer links keep their own sections
// in the same file (ViewerSettings, a copy in memory).
#pragma once

#include <string>

#include "platform/rtl/IniFiles.h"

namespace orbenta::CtPlugin {

inline constexpr const char* PalodexOnDemand3dViewer = "ONDEMAND3D";
inline constexpr const char* PalodexDtxStudioViewer = "DTXSTUDIO";
// What the image type of converted files is when the setting is empty.
inline constexpr const char* PalodexDefaultImageType = "ORIGINAL\\PRIMARY\\AXIAL";

class TPalodexNciCtCfg {
public:
    // Copies the whole file into ViewerSettings and reads the keys.
    void Load(TCustomIniFile& Ini);
    // Writes ViewerSettings back, then the keys; an empty Nci3DToDicom value removes its key.
    void Save(TCustomIniFile& Ini);

    TMemIniFile ViewerSettings{""};
    bool Enabled = true;
    bool SettingsLoaded = false;
    std::string ViewerId = PalodexOnDemand3dViewer;
    bool ScanDicomFiles = true;
    std::string DcmImplementationClassID;
    std::string DcmImplementationVersionName;
    std::string DcmImageType;
};

}  // namespace orbenta::CtPlugin
