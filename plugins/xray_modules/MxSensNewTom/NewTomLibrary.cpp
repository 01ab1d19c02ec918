// The exports of the module library the host loads.
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensNewTom/NewTomModule.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"

// The note names the module as the host knows it before loading the library.
OB_PLUGIN_NOTE("NewTom", "NewTom", "15.3.0")

OB_MX_MODULE_LIBRARY(orbenta::MxSensNewTom::TNewTomModule)
