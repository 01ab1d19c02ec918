// The exports of the module library and its description note.
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensDigora/DigoraModule.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"

OB_PLUGIN_NOTE("MxSensDigora", "Soredex (IAM)", "15.3.0")

OB_MX_MODULE_LIBRARY(orbenta::MxSensDigora::TDigoraModule, "digora")
