/*
 * Shows the MPS4 driver's state as text in a small modeless window by polling, so it needs no
 * callback from the driver. A one-second timer runs between showEvent and hideEvent, and its
 * ticks, like showEvent itself, go through Refresh. The driver is borrowed and must stay alive
 * while the form is shown.
 */
#include "plugins/driver_packages/ObDrvAcqProgeny/Mps4StateForm.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "plugins/xray_modules/MxSensCygnus4/Mps4Driver.h"

namespace orbenta::ObDrvAcqProgeny {

TMps4StateForm::TMps4StateForm(QWidget* Owner, MxSensCygnus4::TMps4Driver* Driver) : QDialog(Owner), driver_(Driver)
{
    setObjectName("Mps4StateForm");
    setWindowTitle("Progeny State Viewer");
    resize(343, 113);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("State", this);
    auto* inner = new QVBoxLayout(group);
    StateLabel = new QLabel(group);
    StateLabel->setObjectName("StateLabel");
    StateLabel->setTextFormat(Qt::PlainText);
    inner->addWidget(StateLabel);
    layout->addWidget(group);
    auto* close = new QPushButton(QString::fromStdString(GetLangStr(371)), this);
    close->setObjectName("CloseBtn");
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &TMps4StateForm::Refresh);
}

void TMps4StateForm::Refresh()
{
    if (driver_ == nullptr) return;
    // Packs the state into the low byte and the sub-state into the high byte: state 4 with
    // sub-state 2 gives 0x0204.
    const auto word = static_cast<uint16_t>(uint8_t(driver_->State()) | driver_->SubState() << 8);
    StateLabel->setText(QString::fromStdString(MxSensCygnus4::Mps4StateText(word)));
}

void TMps4StateForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Fills the label at once, since the first timer tick comes a second later.
    Refresh();
    if (driver_ != nullptr) timer_->start();
}

void TMps4StateForm::hideEvent(QHideEvent* Event)
{
    timer_->stop();
    QDialog::hideEvent(Event);
}

}  // namespace orbenta::ObDrvAcqProgeny
