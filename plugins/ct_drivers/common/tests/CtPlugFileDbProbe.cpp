// A test CT driver on the folder-database base, built with ob_ct_plugin as a real driver is. Its
// recordings live in "<patient folder>/FileDbProbe/"; it opens them in the probe viewer, which
// writes "viewer.txt" (the recording folder and the patient reference) into the recording folder.
#include <fstream>
#include <memory>

#include "platform/rtl/IniFiles.h"
#include "plugins/ct_drivers/common/CtPluginExports.h"
#include "plugins/ct_drivers/common/CtViewerLinks.h"
#include "plugins/ct_drivers/common/FileDbCtDriver.h"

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

class TFileDbProbe final : public TFileDbCtDriver {
public:
    TFileDbProbe() : TFileDbCtDriver("FILEDBPROBE", "File database probe", "FileDbProbe")
    {
        if (GetCtViewersFactoryList().FindByName("PROBEVIEWER") == nullptr)
            GetCtViewersFactoryList().Register("PROBEVIEWER", "Probe viewer", ObjectClassOf<TProbeViewerLink>,
                                               SettingsClassOf<TProbeViewerSettings>, nullptr);
    }

    int32_t OpenRecording(ICtRecording* Recording) override
    {
        OpenInViewer(viewer_, Recording);
        return 0;
    }
    bool Configure(TObHandle) override { return false; }
    void LoadSettings(TCustomIniFile& Ini) override
    {
        enabled_ = Ini.ReadBool("FileDbProbe", "Enabled", true);
        viewer_ = Ini.ReadString("FileDbProbe", "Viewer", "PROBEVIEWER");
        loaded_ = true;
    }
    void SaveSettings(TCustomIniFile& Ini) override
    {
        Ini.WriteBool("FileDbProbe", "Enabled", enabled_);
        Ini.WriteString("FileDbProbe", "Viewer", viewer_);
    }
    bool GetSettingsLoaded() override { return loaded_; }
    void ResetSettingsLoaded() override { loaded_ = false; }
    void Scan2DImages(const std::string&, I2DImages*) override {}
    bool IsEnabled() override { return enabled_; }

protected:
    TCustomIniFile& GetViewerSettings() override { return viewerSettings_; }
    bool GetScanDicomFiles() override { return true; }

private:
    bool enabled_ = true;
    bool loaded_ = false;
    std::string viewer_ = "PROBEVIEWER";
    TMemIniFile viewerSettings_{""};
};

}  // namespace
}  // namespace orbenta::CtPlugin

OB_CT_PLUGIN_EXPORTS(new orbenta::CtPlugin::TFileDbProbe)
