/*
 * Edits the driver's stored settings through a Load, exec, Save sequence that Run keeps in order.
 * The widgets hold the values while the dialog is open, so Cancel leaves the settings as they
 * were. Reading goes through the TProgenySettings getters, which supply the defaults; Save must
 * write the same keys and units that those getters read.
 */
#include "plugins/driver_packages/ObDrvAcqProgeny/ProgenyCfgDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "plugins/driver_packages/ObDrvAcqProgeny/ProgenyDriver.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqProgeny {
namespace {

QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

}  // namespace

TProgenyCfgDlg::TProgenyCfgDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("ProgenyCfgDlg");
    setWindowTitle(Lang(26001));
    resize(429, 245);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    HistoStretchCk = new QCheckBox(Lang(1005), this);
    HistoStretchCk->setObjectName("HistoStretchCk");
    layout->addWidget(HistoStretchCk);
    HostIPEdit = new QLineEdit(this);
    HostIPEdit->setObjectName("HostIPEdit");
    form->addRow("Sensor Host IP:", HostIPEdit);
    TimeoutSpin = new QSpinBox(this);
    TimeoutSpin->setObjectName("TimeoutSpin");
    // These limits also bind what Load can show: QSpinBox moves a value outside them to the nearer
    // end.
    TimeoutSpin->setRange(20, 120);
    TimeoutSpin->setSuffix(" s");
    form->addRow("Response timeout:", TimeoutSpin);
    layout->addLayout(form);
    HighRes78Ck = new QCheckBox(Lang(26000) + " (CCD78)", this);
    HighRes78Ck->setObjectName("HighRes78Ck");
    HighRes76Ck = new QCheckBox(Lang(26000) + " (CCD76)", this);
    HighRes76Ck->setObjectName("HighRes76Ck");
    layout->addWidget(HighRes78Ck);
    layout->addWidget(HighRes76Ck);
    layout->addWidget(new QLabel(Lang(2) + ":", this));
    VersionLb = new QListWidget(this);
    VersionLb->setObjectName("VersionLb");
    VersionLb->addItem(QString::fromStdString("ObDrvAcqProgeny: " + ObDrvAcqBase::TDriver::GetPackageFileName()));
    layout->addWidget(VersionLb);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(Lang(118), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(Lang(119), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // Accepting just ends exec; the values are written by Run afterwards.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Works with null Settings too: the getters then return their defaults.
void TProgenyCfgDlg::Load(IPersistentValues* Settings)
{
    HistoStretchCk->setChecked(TProgenySettings::EnableHistoStretch(Settings));
    HostIPEdit->setText(QString::fromStdString(TProgenySettings::HostIP(Settings)));
    // A stored 0 shows the smallest time-out the box allows.
    const int32_t timeout = TProgenySettings::StatusTimeOut(Settings);
    // Converts milliseconds to whole seconds and drops the rest: 45500 shows as 45, which Save
    // stores as 45000. A value of 10000 gives 10, which the box raises to its minimum of 20.
    TimeoutSpin->setValue(timeout == 0 ? TimeoutSpin->minimum() : timeout / 1000);
    HighRes78Ck->setChecked(TProgenySettings::HighResSensor(Settings, "CCD78"));
    HighRes76Ck->setChecked(TProgenySettings::HighResSensor(Settings, "CCD76"));
}

void TProgenyCfgDlg::Save(IPersistentValues* Settings)
{
    if (Settings == nullptr) return;
    Settings->SetBoolean("EnableHistoStretch", HistoStretchCk->isChecked());
    // Blanks around a pasted address are cut off, so they don't become part of the host address.
    Settings->SetString("HostIP", HostIPEdit->text().trimmed().toStdString());
    Settings->SetInteger("StatusTimeOut", TimeoutSpin->value() * 1000);
    // The choice is stored in a group named after the sensor, so the names here must match those
    // in Load exactly.
    TProgenySettings::SetHighResSensor(Settings, "CCD76", HighRes76Ck->isChecked());
    TProgenySettings::SetHighResSensor(Settings, "CCD78", HighRes78Ck->isChecked());
}

// Returns true only after OK. TProgenyAcqDlg::EditSettings relies on this to decide whether to
// take up the address and restart or stop the driver.
bool TProgenyCfgDlg::Run(IPersistentValues* Settings)
{
    Load(Settings);
    ObDrvAcqBase::RestoreFormPlacement(*this);
    if (exec() != QDialog::Accepted) return false;
    Save(Settings);
    return true;
}

}  // namespace orbenta::ObDrvAcqProgeny
