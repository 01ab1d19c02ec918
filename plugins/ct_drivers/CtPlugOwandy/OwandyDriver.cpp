// The Owandy CT driver: recordings in the "Owandy" folder of each patient, opened in the 3D viewer
// the user chose among the viewer links.
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Format.h"
#include "plugins/ct_drivers/common/CtPluginExports.h"
#include "plugins/ct_drivers/common/ViewerChoiceCtDriver.h"

namespace orbenta::CtPlugin {
namespace {

// Adds only texts and the mapping between ini keys and the choice; everything else comes from
// TViewerChoiceCtDriver.
class TOwandyDriver final : public TViewerChoiceCtDriver {
public:
    TOwandyDriver()
        : TViewerChoiceCtDriver("OwandyCT", "Owandy CT", "Owandy",
                                {Format(LangText(621).toStdString(), "Owandy"), LangText(296), "QUICKVISION3D"},
                                {"Owandy: Configure", "Owandy: Loading settings", "Owandy: saving config to",
                                 "Error loading Owandy CT configuration: %s ", "%s"})
    {
        // Has to run in this constructor: while the base constructor runs, virtual calls do not
        // yet reach ReadChoice and WriteChoice below.
        LoadChoiceDefaults();
    }

protected:
    void ReadChoice(const TCustomIniFile& Ini, TCtViewerChoice& Choice) override
    {
        // The last arguments apply when a key is missing, so an empty ini file gives a driver that
        // is off, names QUICKVISION3D and scans DICOM files.
        Choice.Enabled = Ini.ReadBool("general", "Enabled", false);
        Choice.ViewerId = Ini.ReadString("general", "ViewerID", "QUICKVISION3D");
        Choice.ScanDicomFiles = Ini.ReadBool("general", "ScanDicomFiles", true);
    }
    void WriteChoice(TCustomIniFile& Ini, const TCtViewerChoice& Choice) override
    {
        // Section and key names must stay equal to those in ReadChoice, or a saved value reads
        // back as its default.
        Ini.WriteBool("general", "Enabled", Choice.Enabled);
        Ini.WriteString("general", "ViewerID", Choice.ViewerId);
        Ini.WriteBool("general", "ScanDicomFiles", Choice.ScanDicomFiles);
    }
};

}  // namespace
}  // namespace orbenta::CtPlugin

OB_CT_PLUGIN_EXPORTS(new orbenta::CtPlugin::TOwandyDriver)
