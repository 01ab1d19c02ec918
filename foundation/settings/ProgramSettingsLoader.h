// Reading the program settings: the basic settings at start-up, then all program settings each
// time the database opens (the common settings, the shared image settings, the program keys and
// the rules that are more than a plain read). Every reader uses the program's settings manager
// (ObSettingsMgr) and raises "Program settings: no settings manager" without one; failures to
// open a store reach the caller. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/settings/ProgramSettings.h"

namespace orbenta {

class TGdCommonSettings;

// What the defaults and rules need of the machine and the session.
struct TSettingsEnvironment {
    std::string ModuleFolder;       // default of MxDriverPath: the installation's X-ray modules
    int32_t UserDefaultLangId = 0;  // 1043 switches the eleven-test on by default
    int32_t ScreenWidth = 0;        // the resolution that names the monitor calibration keys
    int32_t ScreenHeight = 0;
    TFormatSettings FormatSettings = DefaultFormatSettings();  // the forms before the Force... keys
};

// The keys loaded as Basic: the program ini's folders and last-image keys and the user's log
// switches; the log switches also go to the global data record when it exists.
void LoadBasicSettings(TProgramSettings& Settings);

// The shared image settings from "obini" in group 11. When that store has no section Images, they
// are read where earlier versions kept them (group 15), written into group 11 and removed from
// group 15 (kept when both groups are the same file).
void LoadImageGlobalSettings(TSharedImageSettings& Shared);

// In order: the common settings (when Common is given), the shared image settings, every key
// loaded as Program with the rules, DbServerFolder and DriverFolder again; marks the settings as
// loaded. Keys missing from the stores take their defaults, also on a reload.
void LoadProgramSettings(TProgramSettings& Settings, TSharedImageSettings& Shared, TGdCommonSettings* Common,
                         const TSettingsEnvironment& Environment);

// The key names of the monitor calibration at a resolution ("monitorxdpermm1920x1080").
std::string MonitorXDPermmKey(int32_t Width, int32_t Height);
std::string MonitorYDPermmKey(int32_t Width, int32_t Height);

}  // namespace orbenta
