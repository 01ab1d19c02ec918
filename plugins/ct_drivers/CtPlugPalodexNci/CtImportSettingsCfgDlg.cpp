/*
 * Edits the DcmImageType setting of the configuration in a modal dialog. The constructor builds
 * the widgets once; Execute fills the edit, waits for the user and writes the text back only after
 * OK.
 */
#include "plugins/ct_drivers/CtPlugPalodexNci/CtImportSettingsCfgDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "plugins/ct_drivers/CtPlugPalodexNci/PalodexNciCtCfg.h"

namespace orbenta::CtPlugin {

TCtImportSettingsForm::TCtImportSettingsForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("CtImportSettingsForm");
    setWindowTitle("CT import settings");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Dicom tags", this);
    auto* form = new QFormLayout(group);
    ImageTypeEdit = new QLineEdit(group);
    ImageTypeEdit->setObjectName("ImageTypeEdit");
    // Only a hint, shown while the edit is empty: it names the default, but the stored text stays
    // empty.
    ImageTypeEdit->setPlaceholderText(QString::fromStdString(GetLangStr(1816) + ": " + PalodexDefaultImageType));
    form->addRow("Image type:", ImageTypeEdit);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(this);
    OkBtn = buttons->addButton(QString::fromStdString(GetLangStr(118)), QDialogButtonBox::AcceptRole);
    OkBtn->setObjectName("OkBtn");
    CancelBtn = buttons->addButton(QString::fromStdString(GetLangStr(119)), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName("CancelBtn");
    // The roles given to the buttons above decide which of these two signals a click raises.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool TCtImportSettingsForm::Execute(TPalodexNciCtCfg& Cfg)
{
    ImageTypeEdit->setText(QString::fromStdString(Cfg.DcmImageType));
    if (exec() != QDialog::Accepted) return false;
    // Outer blanks go, so "  AXIAL " is stored as "AXIAL" and blanks alone as an empty text, which
    // ConvertTiffStack does not pass to the converter.
    Cfg.DcmImageType = ImageTypeEdit->text().trimmed().toStdString();
    return true;
}

}  // namespace orbenta::CtPlugin
