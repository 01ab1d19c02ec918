// A test CT driver on the folder-database base, built with ob_ct_plugin as a real driver is. Its
// recordings live in "<patient folder>/FileDbProbe/"; it opens them in the viewer its settings
// name, by default the probe viewer, which writes "viewer.txt" (the recording folder and the
// patient reference) into the recording folder. Its configuration dialog chooses the viewer from
// the registry and edits the chosen link's settings, which it keeps with its own.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>
#include <memory>

#include "foundation/settings/IniFileStorage.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "plugins/ct_drivers/common/CtPluginExports.h"
#include "plugins/ct_drivers/common/CtViewerLinks.h"
#include "plugins/ct_drivers/common/FileDbCtDriver.h"
#include "plugins/ct_drivers/common/ObjectSettingsEditForm.h"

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

// Every key of Source into Target (the probe's own section left out).
void CopyViewerSections(const TCustomIniFile& Source, TCustomIniFile& Target)
{
    TStringList sections;
    Source.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        if (sections[i] == "FileDbProbe") continue;
        TStringList keys;
        Source.ReadSection(sections[i], keys);
        for (int k = 0; k < keys.Count(); ++k) Target.WriteString(sections[i], keys[k], Source.ReadString(sections[i], keys[k], ""));
    }
}

// "FileDbProbeDialog": the viewer ("ViewerCombo", the registry's display names in its order),
// its settings ("CfgBtn"), OK and Cancel.
bool ChooseViewer(std::string& ViewerId, TCustomIniFile& ViewerSettings)
{
    QDialog dialog;
    dialog.setObjectName("FileDbProbeDialog");
    auto* layout = new QVBoxLayout(&dialog);
    auto* viewers = new QComboBox(&dialog);
    viewers->setObjectName("ViewerCombo");
    TCtViewersFactoryList& list = GetCtViewersFactoryList();
    for (int i = 0; i < list.Count(); ++i) viewers->addItem(QString::fromStdString(list.GetItem(i)->Caption()));
    viewers->setCurrentIndex(list.IndexOf(ViewerId));
    layout->addWidget(viewers);
    auto* configure = DialogButton("configure", LangText(296), "CfgBtn", &dialog);
    QObject::connect(configure, &QPushButton::clicked, &dialog, [&] {
        if (viewers->currentIndex() < 0) return;
        const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ViewerSettings, false);
        TObjectSettingsEditForm::Execute(*list.GetItem(viewers->currentIndex()), *storage, &dialog);
    });
    layout->addWidget(configure);
    layout->addWidget(OkCancelButtons(dialog));
    if (dialog.exec() != QDialog::Accepted || viewers->currentIndex() < 0) return false;
    ViewerId = list.GetItem(viewers->currentIndex())->Name();
    return true;
}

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
    bool Configure(TObHandle) override { return ChooseViewer(viewer_, viewerSettings_); }
    void LoadSettings(TCustomIniFile& Ini) override
    {
        enabled_ = Ini.ReadBool("FileDbProbe", "Enabled", true);
        viewer_ = Ini.ReadString("FileDbProbe", "Viewer", "PROBEVIEWER");
        TStringList kept;
        viewerSettings_.ReadSections(kept);
        for (int i = 0; i < kept.Count(); ++i) viewerSettings_.EraseSection(kept[i]);
        CopyViewerSections(Ini, viewerSettings_);
        loaded_ = true;
    }
    void SaveSettings(TCustomIniFile& Ini) override
    {
        Ini.WriteBool("FileDbProbe", "Enabled", enabled_);
        Ini.WriteString("FileDbProbe", "Viewer", viewer_);
        CopyViewerSections(viewerSettings_, Ini);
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
