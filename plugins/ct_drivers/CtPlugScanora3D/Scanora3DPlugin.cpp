// The exports of the Scanora 3D CT driver library.
#include "plugins/ct_drivers/CtPlugScanora3D/Scanora3DDriver.h"
#include "plugins/ct_drivers/common/CtPluginExports.h"

OB_CT_PLUGIN_EXPORTS(new orbenta::CtPlugin::TScanora3DDriver)
