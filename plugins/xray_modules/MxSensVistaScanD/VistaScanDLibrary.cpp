// The exports of the module library the host loads.
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensVistaScanD/VistaScanDModule.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"

// The note names the module as the host knows it before loading the library.
OB_PLUGIN_NOTE("VistaScan (Direct)", "VistaScan (Direct)", "15.3.0")

OB_MX_MODULE_LIBRARY(orbenta::MxSensVistaScanD::TVistaScanDModule, "vistascan")
