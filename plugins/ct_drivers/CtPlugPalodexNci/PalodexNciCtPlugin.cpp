// The library's entry points and its note.
#include "platform/win/PluginNote.h"
#include "plugins/ct_drivers/CtPlugPalodexNci/PalodexNciCt.h"
#include "plugins/ct_drivers/common/CtPluginExports.h"

OB_PLUGIN_NOTE("CtPlugPalodexNci", "Palodex NCI CT driver", "1.101.0")
OB_CT_PLUGIN_EXPORTS(new orbenta::CtPlugin::TPalodexNciCtDriver)
