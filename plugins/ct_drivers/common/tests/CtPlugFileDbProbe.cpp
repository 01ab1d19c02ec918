// A test CT driver on the folder-database base, built with ob_ct_plugin as a real driver is. Its
// recordings live in "<patient folder>/FileDbProbe/"; it opens them in the viewer its settings
// choose ("FileDbProbe", "Viewer"), by default the probe viewer, which writes "viewer.txt" (the
// recording folder and the patient reference) into the recording folder. Its configuration is the
// viewer-choice dialog the vendor drivers have.
#include <fstream>
#include <memory>

#include "foundation/ui/DialogParts.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/ct_drivers/common/CtPluginExports.h"
#include "plugins/ct_drivers/common/CtViewerLinks.h"
#include "plugins/ct_drivers/common/ViewerChoiceCtDriver.h"

namespace orbenta::CtPlugin {
namespace {

// Writes what it was given into the folder it works on.
class TProbeViewerLink final : public TCtViewerLinkBase {
public:
    using TCtViewerLinkBase::TCtViewerLinkBase;

protected:
    void RunViewer() override
    {
        std::ofstream(WorkFolder().Folder() + "viewer.txt") << WorkFolder().Folder() << '\n' << PatientReference() << '\n';
    }
};

class TProbeViewerSettings final : public TCtViewerLinkSettingsBase {
public:
    using TCtViewerLinkSettingsBase::TCtViewerLinkSettingsBase;
    void LoadFromStorage(ISettingsStorage&) override {}
    void SaveToStorage(ISettingsStorage&) override {}
};

class TFileDbProbe final : public TViewerChoiceCtDriver {
public:
    TFileDbProbe()
        : TViewerChoiceCtDriver("FILEDBPROBE", "File database probe", "FileDbProbe",
                                {"File database probe configuration", LangText(296, "..."), "PROBEVIEWER"},
                                {"", "Probe: Loading settings", "Probe: Saving settings", "Error loading probe configuration: %s ",
                                 "Error saving probe configuration: %s "})
    {
        if (GetCtViewersFactoryList().FindByName("PROBEVIEWER") == nullptr)
            GetCtViewersFactoryList().Register("PROBEVIEWER", "Probe viewer", ObjectClassOf<TProbeViewerLink>,
                                               SettingsClassOf<TProbeViewerSettings>, nullptr);
        LoadChoiceDefaults();
    }

protected:
    void ReadChoice(const TCustomIniFile& Ini, TCtViewerChoice& Choice) override
    {
        Choice.Enabled = Ini.ReadBool("FileDbProbe", "Enabled", true);
        Choice.ViewerId = Ini.ReadString("FileDbProbe", "Viewer", "PROBEVIEWER");
        Choice.ScanDicomFiles = true;
    }
    void WriteChoice(TCustomIniFile& Ini, const TCtViewerChoice& Choice) override
    {
        Ini.WriteBool("FileDbProbe", "Enabled", Choice.Enabled);
        Ini.WriteString("FileDbProbe", "Viewer", Choice.ViewerId);
    }
};

}  // namespace
}  // namespace orbenta::CtPlugin

OB_CT_PLUGIN_EXPORTS(new orbenta::CtPlugin::TFileDbProbe)
