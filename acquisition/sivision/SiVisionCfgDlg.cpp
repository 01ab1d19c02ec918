/*
 * Lets the user pick a camera and stores its id and name in the settings on OK. The box asks the
 * shared driver for cameras each time its list is opened, not when the dialog is built. The choice
 * lives in RememberedId and RememberedName, not in the combo box's current item, so it survives
 * the refilling of the list and a camera that is absent.
 */
#include "acquisition/sivision/SiVisionCfgDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "acquisition/sivision/SiVisionDriver.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"

namespace orbenta {

namespace {

QString LangText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

}  // namespace

TSiVisionCameraBox::TSiVisionCameraBox(QWidget* Parent) : QComboBox(Parent)
{
    // activated is sent for a choice by the user and not for setCurrentIndex, so refilling the
    // list leaves the remembered camera alone.
    connect(this, &QComboBox::activated, this, &TSiVisionCameraBox::Choose);
}

void TSiVisionCameraBox::showPopup()
{
    clear();
    // The client name is set only when this call creates the shared driver; an existing one keeps
    // its own.
    if (SharedSiVisionDriver() == nullptr) EnsureSharedSiVisionDriver().ClientName = "Orbenta";
    TSiVisionDeviceInfoList cameras;
    SharedSiVisionDriver()->GetDeviceInfoList(cameras);
    for (int32_t i = 0; i < cameras.GetCount(); ++i)
        addItem(QString::fromStdString(cameras.GetItem(i).Name), QString::fromStdString(cameras.GetItem(i).Id));
    // Adding to an empty box can select the first item, which the user has not chosen.
    setCurrentIndex(-1);
    QComboBox::showPopup();
}

// Closing the list without a choice brings back the remembered camera, as showPopup cleared the
// selection.
void TSiVisionCameraBox::hidePopup()
{
    QComboBox::hidePopup();
    ShowRemembered();
}

void TSiVisionCameraBox::Choose(int Index)
{
    if (Index < 0) {
        RememberedId.clear();
        return;
    }
    RememberedName = itemText(Index).toStdString();
    RememberedId = itemData(Index).toString().toStdString();
}

// Id and name must both match a listed item. Otherwise, as when the dialog opens and the list is
// still empty, the name appears as placeholder text, which needs index -1 to be visible.
void TSiVisionCameraBox::ShowRemembered()
{
    const int index = findData(QString::fromStdString(RememberedId));
    if (!RememberedId.empty() && index >= 0 && itemText(index).toStdString() == RememberedName) {
        setCurrentIndex(index);
        return;
    }
    setCurrentIndex(-1);
    setPlaceholderText(QString::fromStdString(RememberedName));
}

TSiVisionCfgDlg::TSiVisionCfgDlg(TProgramSettings& Settings, QWidget* Parent) : QDialog(Parent), settings_(Settings)
{
    setObjectName("SiVisionCfgDlg");
    setWindowTitle("Sirona SIVISION configuration");
    CameraLabel = new QLabel(LangText(1435) + ":", this);
    CameraLabel->setObjectName("CameraLabel");
    CameraBox = new TSiVisionCameraBox(this);
    CameraBox->setObjectName("CameraBox");
    CameraBox->setMinimumContentsLength(30);
    CameraLabel->setBuddy(CameraBox);
    OKBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), LangText(118), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), LangText(119), this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QGridLayout(this);
    layout->addWidget(CameraLabel, 0, 0);
    layout->addWidget(CameraBox, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);

    CameraBox->RememberedId = settings_.SiVisionCamID;
    CameraBox->RememberedName = settings_.SiVisionCamName;
    CameraBox->ShowRemembered();
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

// Accept and reject both end here, so the placement is saved either way but the camera only on OK.
// The base call comes last, so receivers of the dialog's result signals find the settings already
// updated.
void TSiVisionCfgDlg::done(int Result)
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    if (Result == QDialog::Accepted) {
        settings_.SiVisionCamID = CameraBox->RememberedId;
        settings_.SiVisionCamName = CameraBox->RememberedName;
    }
    QDialog::done(Result);
}

}  // namespace orbenta
