// The exports of the module library and its description note.
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensIon/IonModule.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"

// The host finds the module by this name without loading it.
OB_PLUGIN_NOTE("Ion", "Ion", "15.3.0")

// The capture session goes with the library.
OB_MX_MODULE_LIBRARY_RELEASING(orbenta::MxSensIon::TIonModule, orbenta::MxSensIon::FreeIonVideoSdk)
