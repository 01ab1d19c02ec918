// The Samsung CT driver: recordings of Samsung/Ray cone-beam units in the "Samsung" folder of each
// patient, opened in the 3D viewer the user chose; the settings keep the two usual viewers as an
// index, any other by its ID.
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/ct_drivers/common/CtPluginExports.h"
#include "plugins/ct_drivers/common/ViewerChoiceCtDriver.h"

namespace orbenta::CtPlugin {
namespace {

class TSamsungCtDriver final : public TViewerChoiceCtDriver {
public:
    TSamsungCtDriver()
        : TViewerChoiceCtDriver("SamsungCT", "Samsung CT", "Samsung",
                                {"Samsung CT configuration", LangText(296, "..."), "XELISDENTAL"},
                                {"", "Samsung CT: Loading settings", "Samsung CT: Saving settings",
                                 "Error loading Samsung CT configuration: %s ", "Error saving Samsung CT configuration: %s "})
    {
        LoadChoiceDefaults();
    }

protected:
    void ReadChoice(const TCustomIniFile& Ini, TCtViewerChoice& Choice) override
    {
        Choice.Enabled = Ini.ReadBool("General", "Enabled", true);
        switch (Ini.ReadInteger("general", "ViewerIndex", 0)) {
        case 0: Choice.ViewerId = "XELISDENTAL"; break;
        case 1: Choice.ViewerId = "ONDEMAND3D"; break;
        default: Choice.ViewerId = Ini.ReadString("general", "ViewerID", "XELISDENTAL");
        }
        Choice.ScanDicomFiles = Ini.ReadBool("general", "ScanDicomFiles", true);
    }
    void WriteChoice(TCustomIniFile& Ini, const TCtViewerChoice& Choice) override
    {
        Ini.WriteBool("General", "Enabled", Choice.Enabled);
        Ini.WriteString("general", "ViewerID", Choice.ViewerId);
        Ini.WriteInteger("general", "ViewerIndex", SameText(Choice.ViewerId, "XELISDENTAL")  ? 0
                                                   : SameText(Choice.ViewerId, "ONDEMAND3D") ? 1
                                                                                             : 2);
        Ini.WriteBool("general", "ScanDicomFiles", Choice.ScanDicomFiles);
    }
};

}  // namespace
}  // namespace orbenta::CtPlugin

OB_CT_PLUGIN_EXPORTS(new orbenta::CtPlugin::TSamsungCtDriver)
