/*
 * Builds the settings page of a command-line viewer link and moves values between its controls and
 * the settings object. SettingsToControls and ControlsToSettings copy in opposite directions, both
 * reaching the settings through ViewerSettings, which the derived template supplies. The check box
 * is created only when the constructor is asked for it, so both directions test its pointer first.
 */
#include "plugins/ct_drivers/common/CommandLineViewerFrame.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "foundation/ui/DialogParts.h"

namespace orbenta::CtPlugin {

TCommandLineViewerFrame::TCommandLineViewerFrame(QWidget* Owner, bool OffersUseTempDir)
    : TObjectSettingsFrame(Owner), exeFnEdit_(new QLineEdit(this))
{
    auto* layout = new QFormLayout(this);
    exeFnEdit_->setObjectName("ExeFnEdit");
    exeFnEdit_->setPlaceholderText(LangText(1816));
    auto* selectButton = FolderButton(this, "SelectExeFnBtn");
    selectButton->setAutoRaise(true);
    selectButton->setIcon(QIcon::fromTheme("document-open", selectButton->icon()));
    connect(selectButton, &QToolButton::clicked, this, [this] { ChooseExecutable(); });
    auto* label = new QLabel(LangText(1896, ":"), this);
    label->setObjectName("ExeFnLabel");
    label->setBuddy(exeFnEdit_);
    layout->addRow(label, FieldWithButton(exeFnEdit_, selectButton));
    if (OffersUseTempDir) {
        useTempDirCk_ = new QCheckBox(LangText(1894), this);
        useTempDirCk_->setObjectName("UseTempDirCk");
        // Row 0 puts the check box above the path row that was added before it.
        layout->insertRow(0, useTempDirCk_);
    }
}

void TCommandLineViewerFrame::SettingsToControls()
{
    TCommandLineViewerSettings& settings = ViewerSettings();
    if (useTempDirCk_ != nullptr) useTempDirCk_->setChecked(settings.UseTempDir);
    exeFnEdit_->setText(QString::fromStdString(settings.ExeFn));
}

void TCommandLineViewerFrame::ControlsToSettings()
{
    TCommandLineViewerSettings& settings = ViewerSettings();
    if (useTempDirCk_ != nullptr) settings.UseTempDir = useTempDirCk_->isChecked();
    // Trimming turns a path of blanks into an empty one, which makes the link detect the
    // executable itself.
    settings.ExeFn = exeFnEdit_->text().trimmed().toStdString();
}

void TCommandLineViewerFrame::ChooseExecutable()
{
    QFileDialog dialog(this, LangText(1896), QFileInfo(exeFnEdit_->text()).path());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling keeps the typed path; a choice changes just the field, and the settings follow in
    // ControlsToSettings.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) exeFnEdit_->setText(dialog.selectedFiles().front());
}

}  // namespace orbenta::CtPlugin
