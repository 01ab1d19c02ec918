// The exports of the Romexis CT driver library.
#include "plugins/ct_drivers/CtPlugRomexis/RomexisDriver.h"
#include "plugins/ct_drivers/common/CtPluginExports.h"

OB_CT_PLUGIN_EXPORTS(new orbenta::CtPlugin::TRomexisDriver)
