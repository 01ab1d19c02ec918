// The exports of the module library the host loads.
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensDuerr/DuerrModule.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"

// The note names the module as the host knows it before loading the library.
OB_PLUGIN_NOTE("Duerr", "Duerr", "15.3.0")

OB_MX_MODULE_LIBRARY(orbenta::MxSensDuerr::TDuerrModule)
