// The exports of the module library and its description note.
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensDigora/DigoraModule.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"

// The host finds the module by this name without loading it: the module's own name.
OB_PLUGIN_NOTE("Digora", "Soredex (IAM)", "15.3.0")

OB_MX_MODULE_LIBRARY(orbenta::MxSensDigora::TDigoraModule, "digora")
