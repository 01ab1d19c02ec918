/*
 * Builds the three settings pages and carries values between their controls and the settings
 * object that Settings() returns. Each constructor creates its edits under fixed object names,
 * installs a form layout on the page and adds labelled rows to it. SettingsToControls fills the
 * controls, and ControlsToSettings writes them back into the same object; neither one touches
 * storage, which is the settings classes' own work. Field by field the two methods of a page
 * mirror each other, so a new setting needs a line in both.
 */
#include "plugins/ct_drivers/common/VatechEzFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/ct_drivers/common/VatechEzLinks.h"
#include "plugins/ct_drivers/common/ViewerFrameParts.h"

namespace orbenta::CtPlugin {
namespace {

QLineEdit* Edit(QWidget* Owner, const char* Name)
{
    auto* edit = new QLineEdit(Owner);
    edit->setObjectName(Name);
    return edit;
}

// The label's parent is taken from the layout, so Layout must already be installed on a widget.
// The buddy link lets a shortcut in the label's text move the focus to Field.
void AddRow(QFormLayout* Layout, const char* LabelName, const QString& Text, QWidget* Field)
{
    auto* label = new QLabel(Text, Layout->parentWidget());
    label->setObjectName(LabelName);
    label->setBuddy(Field);
    Layout->addRow(label, Field);
}

QCheckBox* AddUseTempDirBox(QFormLayout* Layout)
{
    QCheckBox* box = UseTempDirBox(Layout->parentWidget());
    Layout->addRow(box);
    return box;
}
QString Shown(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

TEz3DSettingsCfgFrame::TEz3DSettingsCfgFrame(QWidget* Owner)
    : TObjectSettingsFrame(Owner), exeDirEdit_(Edit(this, "Ez3DDirEdit")), outputDirEdit_(Edit(this, "Ez3DOutputDirEdit"))
{
    // Passing the page installs the layout at once; AddRow and AddUseTempDirBox depend on that,
    // since both ask the layout for its parent widget.
    auto* layout = new QFormLayout(this);
    AddRow(layout, "Ez3DDirLabel", LangText(1846, ":"), exeDirEdit_);
    AddRow(layout, "Ez3DOutputDirLabel", "Save path:", outputDirEdit_);
    useTempDirCk_ = AddUseTempDirBox(layout);
}

void TEz3DSettingsCfgFrame::SettingsToControls()
{
    auto& settings = SettingsAs<TEz3DSettings>(Settings());
    exeDirEdit_->setText(Shown(settings.ExeDir));
    outputDirEdit_->setText(Shown(settings.OutputDir));
    useTempDirCk_->setChecked(settings.UseTempDir);
}

void TEz3DSettingsCfgFrame::ControlsToSettings()
{
    auto& settings = SettingsAs<TEz3DSettings>(Settings());
    settings.ExeDir = StoredText(exeDirEdit_);
    settings.OutputDir = StoredText(outputDirEdit_);
    settings.UseTempDir = useTempDirCk_->isChecked();
}

TEzImplaSettingsCfgFrame::TEzImplaSettingsCfgFrame(QWidget* Owner) : TObjectSettingsFrame(Owner), exeDirEdit_(Edit(this, "EzImplaEdit"))
{
    auto* layout = new QFormLayout(this);
    // The hint shows while the field is empty. This viewer has no search of the registry, so an
    // empty folder ends in the "Could not find" error when it is opened.
    exeDirEdit_->setPlaceholderText(LangText(1839));
    AddRow(layout, "EzImplaLabel", LangText(1846, ":"), exeDirEdit_);
    useTempDirCk_ = AddUseTempDirBox(layout);
}

void TEzImplaSettingsCfgFrame::SettingsToControls()
{
    auto& settings = SettingsAs<TEzImplaSettings>(Settings());
    exeDirEdit_->setText(Shown(settings.ExeDir));
    useTempDirCk_->setChecked(settings.UseTempDir);
}

// The page has no controls for ExeName and ModuleId; they keep the values they were loaded with.
void TEzImplaSettingsCfgFrame::ControlsToSettings()
{
    auto& settings = SettingsAs<TEzImplaSettings>(Settings());
    settings.ExeDir = StoredText(exeDirEdit_);
    settings.UseTempDir = useTempDirCk_->isChecked();
}

TEz3DiSettingsCfgFrame::TEz3DiSettingsCfgFrame(QWidget* Owner)
    : TObjectSettingsFrame(Owner), exeFnEdit_(Edit(this, "Ez3DIFnEdit")), linkVersionCombo_(new QComboBox(this))
{
    auto* layout = new QFormLayout(this);
    AddRow(layout, "Ez3DIFnLabel", LangText(1896, ":"), exeFnEdit_);
    linkVersionCombo_->setObjectName("Ez3DiLinkVersionComboBox");
    // The position in this list is the stored LinkVersion: 0 for the first entry, 1 for the
    // second. Reordering the entries would change the meaning of settings already saved.
    linkVersionCombo_->addItems({"V1.2 (Ez3D-i version 4.2 or lower)", "V1.4 (Ez3D-i version 4.3 or higher)"});
    AddRow(layout, "Ez3DiLinkVersionLabel", LangText(1299, ":"), linkVersionCombo_);
    useTempDirCk_ = AddUseTempDirBox(layout);
}

void TEz3DiSettingsCfgFrame::SettingsToControls()
{
    auto& settings = SettingsAs<TEz3DiSettings>(Settings());
    exeFnEdit_->setText(Shown(settings.ExeFn));
    // An index without an entry clears the selection: a stored 2 leaves currentIndex() at -1,
    // which ControlsToSettings tells apart from a choice of the user.
    linkVersionCombo_->setCurrentIndex(settings.LinkVersion);
    useTempDirCk_->setChecked(settings.UseTempDir);
}

void TEz3DiSettingsCfgFrame::ControlsToSettings()
{
    auto& settings = SettingsAs<TEz3DiSettings>(Settings());
    settings.ExeFn = StoredText(exeFnEdit_);
    // A stored version the list does not offer stays as it was.
    if (linkVersionCombo_->currentIndex() >= 0) settings.LinkVersion = linkVersionCombo_->currentIndex();
    settings.UseTempDir = useTempDirCk_->isChecked();
}

}  // namespace orbenta::CtPlugin
