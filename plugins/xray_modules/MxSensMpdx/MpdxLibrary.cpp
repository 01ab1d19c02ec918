// The exports of the module library the host loads.
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensMpdx/MpdxModule.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"

// The note names the module as the host knows it before loading the library.
OB_PLUGIN_NOTE("MPDX (Suni)", "MPDX (Suni)", "15.3.0")

OB_MX_MODULE_LIBRARY(orbenta::MxSensMpdx::TMpdxModule, "mpdx")
