// The exports of the Kodak CT driver library.
#include "plugins/ct_drivers/CtPlugKodak/KodakCtDriver.h"
#include "plugins/ct_drivers/common/CtPluginExports.h"

OB_CT_PLUGIN_EXPORTS(new orbenta::CtPlugin::TKodakDriver, "kodak")
