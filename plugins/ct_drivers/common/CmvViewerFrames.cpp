/*
 * Builds two settings pages for the viewer links and carries values between their controls and the
 * settings object. A constructor creates the controls and lays them out; SettingsToControls then
 * fills them from the object behind Settings(), and ControlsToSettings writes them back. Until
 * that write, a change, including a folder picked with the button, exists in the controls alone.
 * The OnDemand3D page also translates list positions into module identifiers and import choices,
 * so the order of its lists is part of what the stored values mean.
 */
#include "plugins/ct_drivers/common/CmvViewerFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/ct_drivers/common/CmvViewerLinks.h"
#include "plugins/ct_drivers/common/ViewerFrameParts.h"

namespace orbenta::CtPlugin {
namespace {

// Hint is the number of a language text, shown while the field is empty. The owner is the Qt
// parent and deletes the field.
QLineEdit* Edit(QWidget* Owner, const char* Name, int Hint)
{
    auto* edit = new QLineEdit(Owner);
    edit->setObjectName(Name);
    edit->setPlaceholderText(LangText(Hint));
    return edit;
}

// The buddy gets the focus when the label's shortcut is used, so the field has to exist before its
// label is made.
QLabel* Label(QWidget* Owner, const char* Name, const QString& Text, QWidget* Buddy)
{
    auto* label = new QLabel(Text, Owner);
    label->setObjectName(Name);
    label->setBuddy(Buddy);
    return label;
}

}  // namespace

TOnDemand3dSettingsCfgFrame::TOnDemand3dSettingsCfgFrame(QWidget* Owner)
    : TObjectSettingsFrame(Owner),
      binDirEdit_(Edit(this, "OnDemand3DBinDirEdit", 1839)),
      exeNameEdit_(Edit(this, "OnDemandExeNameEdit", 1839)),
      sysNameEdit_(Edit(this, "OnDemandSysname", 1839)),
      moduleIdCombo_(new QComboBox(this)),
      openWithImportCombo_(new QComboBox(this)),
      useTempDirCk_(UseTempDirBox(this))
{
    auto* layout = new QFormLayout(this);
    auto* selectButton = FolderButton(this, "SelectOnDemandViewerDirBtn");
    connect(selectButton, &QToolButton::clicked, this, [this] { ChooseBinDir(); });
    layout->addRow(Label(this, "OnDemand3DBinDirLabel", LangText(1846, ":"), binDirEdit_),
                   FieldWithButton(binDirEdit_, selectButton));
    layout->addRow(Label(this, "OnDemandExeNameLabel", LangText(1847, ":"), exeNameEdit_), exeNameEdit_);
    layout->addRow(Label(this, "OnDemandSysnameLabel", LangText(1848, ":"), sysNameEdit_), sysNameEdit_);
    moduleIdCombo_->setObjectName("OnDemandModuleIdCombo");
    moduleIdCombo_->setEditable(true);
    // The names are added in the order of TOnDemandModuleIds::Items, so a position in this list is
    // also an index there. SettingsToControls and ControlsToSettings both count on that; sorting
    // the list would store wrong identifiers.
    for (const TOnDemandModuleId& module : TOnDemandModuleIds::Items()) moduleIdCombo_->addItem(module.Name);
    layout->addRow(Label(this, "OnDemandModuleIdLabel", LangText(1849, ":"), moduleIdCombo_), moduleIdCombo_);
    openWithImportCombo_->setObjectName("OpenWithImportComboBox");
    // The position is the stored number: 0 never, 1 always, 2 ask.
    // TOnDemand3dViewerLink::PrepareStart compares with these numbers, so new entries belong at
    // the end.
    openWithImportCombo_->addItems({"Never", "Always", "Ask"});
    layout->addRow(Label(this, "OpenWithImportLabel", "Open with import:", openWithImportCombo_), openWithImportCombo_);
    layout->addRow(useTempDirCk_);
}

TOnDemand3dSettings& TOnDemand3dSettingsCfgFrame::OnDemandSettings() { return SettingsAs<TOnDemand3dSettings>(Settings()); }

void TOnDemand3dSettingsCfgFrame::SettingsToControls()
{
    TOnDemand3dSettings& settings = OnDemandSettings();
    binDirEdit_->setText(QString::fromStdString(settings.BinDir));
    exeNameEdit_->setText(QString::fromStdString(settings.ExeName));
    sysNameEdit_->setText(QString::fromStdString(settings.SysName));
    const int module = TOnDemandModuleIds::IndexOf(settings.ModuleId);
    // An unlisted identifier gives -1, which clears the selection and the edit text. The raw
    // identifier is therefore put in afterwards, not before.
    moduleIdCombo_->setCurrentIndex(module);
    if (module < 0) moduleIdCombo_->setEditText(QString::fromStdString(settings.ModuleId));
    // A stored number other than 0 or 1 shows as "Ask": 5 selects position 2, and the next save
    // writes 2.
    openWithImportCombo_->setCurrentIndex(settings.OpenWithImport == 0 || settings.OpenWithImport == 1 ? settings.OpenWithImport : 2);
    useTempDirCk_->setChecked(settings.UseTempDir);
}

// CaptureMessageName and ProjectMessageName have no control here and keep the values they were
// loaded with.
void TOnDemand3dSettingsCfgFrame::ControlsToSettings()
{
    TOnDemand3dSettings& settings = OnDemandSettings();
    settings.BinDir = StoredText(binDirEdit_);
    settings.ExeName = StoredText(exeNameEdit_);
    settings.SysName = StoredText(sysNameEdit_);
    // A typed text that names no listed module is taken as the identifier itself.
    const int module = moduleIdCombo_->findText(moduleIdCombo_->currentText(), Qt::MatchExactly);
    // Choosing "Quick3D" gives index 4 and stores that module's identifier. A typed identifier
    // gives -1 and is stored as typed, without outer blanks; if Qt has appended it to the list,
    // its index is 7 or more, past the seven modules, with the same result.
    settings.ModuleId = TOnDemandModuleIds::IdOf(module, moduleIdCombo_->currentText().trimmed().toStdString());
    settings.OpenWithImport = openWithImportCombo_->currentIndex();
    settings.UseTempDir = useTempDirCk_->isChecked();
}

void TOnDemand3dSettingsCfgFrame::ChooseBinDir()
{
    std::string start = StoredText(binDirEdit_);
    // With the field empty the dialog starts in the folder found through the registry, or without
    // a start folder if none is found.
    if (start.empty()) start = OnDemand3DLinkSdk().DetectBinDir().value_or("");
    const std::string chosen = ChooseFolder(this, "Select OnDemand Bin folder", start);
    // An empty result means that no folder was chosen, and the field keeps its text.
    if (!chosen.empty()) binDirEdit_->setText(QString::fromStdString(chosen));
}

// This page offers no program name or module: TXelisDentalViewerLink::PrepareStart clears the
// names, and the module stays the one set in the SDK's constructor.
TXelisDentalSettingsCfgFrame::TXelisDentalSettingsCfgFrame(QWidget* Owner)
    : TObjectSettingsFrame(Owner), binDirEdit_(Edit(this, "EzImplaEdit", 1839)), useTempDirCk_(UseTempDirBox(this))
{
    auto* layout = new QFormLayout(this);
    layout->addRow(Label(this, "EzImplaLabel", LangText(1846, ":"), binDirEdit_), binDirEdit_);
    layout->addRow(useTempDirCk_);
}

TXelisDentalSettings& TXelisDentalSettingsCfgFrame::XelisSettings() { return SettingsAs<TXelisDentalSettings>(Settings()); }

void TXelisDentalSettingsCfgFrame::SettingsToControls()
{
    TXelisDentalSettings& settings = XelisSettings();
    binDirEdit_->setText(QString::fromStdString(settings.BinDir));
    useTempDirCk_->setChecked(settings.UseTempDir);
}

void TXelisDentalSettingsCfgFrame::ControlsToSettings()
{
    TXelisDentalSettings& settings = XelisSettings();
    settings.BinDir = StoredText(binDirEdit_);
    settings.UseTempDir = useTempDirCk_->isChecked();
}

}  // namespace orbenta::CtPlugin
