/*
 * Lets the user edit the driver's configuration in a modal dialog with two sub-dialogs, one for
 * the chosen viewer and one for the import settings. Execute lends the configuration to the form
 * through cfg_ while the dialog is open, because the button handlers receive no configuration of
 * their own. The check boxes and the viewer are written back after the main OK, whereas each
 * sub-dialog writes at its own OK, so a later Cancel of the main dialog does not undo that.
 */
#include "plugins/ct_drivers/CtPlugPalodexNci/PalodexNciCfgDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/ui/ObjectSettingsFrame.h"
#include "platform/rtl/Format.h"
#include "plugins/ct_drivers/CtPlugPalodexNci/CtImportSettingsCfgDlg.h"
#include "plugins/ct_drivers/CtPlugPalodexNci/PalodexNciCtCfg.h"
#include "plugins/ct_drivers/common/CtViewerLinks.h"

namespace orbenta::CtPlugin {

namespace {

QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

}  // namespace

TPalodexNciCtCfgForm::TPalodexNciCtCfgForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("PalodexNciCtCfgForm");
    setWindowTitle(QString::fromStdString(Format(GetLangStr(621), "Kavo")));
    auto* layout = new QVBoxLayout(this);
    EnabledCk = new QCheckBox(Lang(1426), this);
    EnabledCk->setObjectName("EnabledCk");
    layout->addWidget(EnabledCk);
    ViewerComboBox = new QComboBox(this);
    ViewerComboBox->setObjectName("ViewerComboBox");
    const TCtViewersFactoryList& viewers = GetCtViewersFactoryList();
    // Rows follow the order of the factory list, so Execute can use a viewer's list index as its
    // row. The caption is shown, while the name travels as item data because ViewerId stores it
    // and FindByName looks it up.
    for (int i = 0; i < viewers.Count(); ++i)
        ViewerComboBox->addItem(QString::fromStdString(viewers.GetItem(i)->Caption()),
                                QString::fromStdString(viewers.GetItem(i)->Name()));
    CfgBtn = new QPushButton(Lang(296) + "...", this);
    CfgBtn->setObjectName("CfgBtn");
    connect(CfgBtn, &QPushButton::clicked, this, [this] { EditViewerSettings(); });
    auto* viewerRow = new QHBoxLayout;
    viewerRow->addWidget(ViewerComboBox, 1);
    viewerRow->addWidget(CfgBtn);
    layout->addLayout(viewerRow);
    ScanDicomFilesCk = new QCheckBox("Scan dicom files", this);
    ScanDicomFilesCk->setObjectName("ScanDicomFilesCk");
    layout->addWidget(ScanDicomFilesCk);
    CtImportSettingsBtn = new QPushButton("CT import settings..", this);
    CtImportSettingsBtn->setObjectName("CtImportSettingsBtn");
    layout->addWidget(CtImportSettingsBtn);
    connect(CtImportSettingsBtn, &QPushButton::clicked, this, [this] {
        TCtImportSettingsForm settings(this);
        if (cfg_) settings.Execute(*cfg_);
    });
    auto* buttons = new QDialogButtonBox(this);
    OkBtn = buttons->addButton(Lang(118), QDialogButtonBox::AcceptRole);
    OkBtn->setObjectName("OkBtn");
    CancelBtn = buttons->addButton(Lang(119), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TPalodexNciCtCfgForm::EditViewerSettings()
{
    // A row of -1 means that no viewer is chosen, so there is no page to show.
    if (cfg_ == nullptr || ViewerComboBox->currentIndex() < 0) return;
    TSettingsObjectFactory* factory =
        GetCtViewersFactoryList().FindByName(ViewerComboBox->currentData().toString().toStdString());
    if (factory == nullptr) return;
    // Lives on the stack, so the widgets parented to it, the settings frame included, are
    // destroyed when the method ends.
    QDialog dialog(this);
    dialog.setObjectName("ViewerSettingsForm");
    dialog.setWindowTitle(ViewerComboBox->currentText());
    auto* layout = new QVBoxLayout(&dialog);
    TObjectSettingsFrame* frame = factory->CreateFrame(&dialog);
    // A viewer without a settings page ends here, before a dialog appears.
    if (frame == nullptr) return;
    layout->addWidget(frame);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(Lang(118), QDialogButtonBox::AcceptRole)->setObjectName("OkBtn");
    buttons->addButton(Lang(119), QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The load and the save below both go through this one storage over cfg_->ViewerSettings;
    // after Cancel the save is left out.
    const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&cfg_->ViewerSettings, false);
    frame->LoadFromStorage(*storage);
    // At the dialog's left edge, just below the viewer's choice.
    dialog.move(mapToGlobal(QPoint(0, ViewerComboBox->geometry().bottom())));
    if (dialog.exec() == QDialog::Accepted) frame->SaveToStorage(*storage);
}

bool TPalodexNciCtCfgForm::Execute(TPalodexNciCtCfg& Cfg)
{
    cfg_ = &Cfg;
    EnabledCk->setChecked(Cfg.Enabled);
    ScanDicomFilesCk->setChecked(Cfg.ScanDicomFiles);
    // A negative index leaves the combo box without a selection, which the fallback after OK takes
    // care of.
    ViewerComboBox->setCurrentIndex(GetCtViewersFactoryList().IndexOf(Cfg.ViewerId));
    const bool confirmed = exec() == QDialog::Accepted;
    // Cleared on OK and Cancel alike, so the form keeps no pointer to the caller's object after
    // the call.
    cfg_ = nullptr;
    if (!confirmed) return false;
    Cfg.Enabled = EnabledCk->isChecked();
    Cfg.ScanDicomFiles = ScanDicomFilesCk->isChecked();
    // With no row selected, OK replaces the stored viewer by PalodexOnDemand3dViewer, even if the
    // user never touched the list.
    Cfg.ViewerId = ViewerComboBox->currentIndex() < 0 ? PalodexOnDemand3dViewer
                                                      : ViewerComboBox->currentData().toString().toStdString();
    return true;
}

}  // namespace orbenta::CtPlugin
