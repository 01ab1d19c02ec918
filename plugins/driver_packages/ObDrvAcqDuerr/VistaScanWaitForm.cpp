/*
 * Keeps a modal box open for as long as the job driver is busy, by asking its state every 500
 * milliseconds and once right after showing. Cancel, Escape and closing only lower the driver's
 * state; the next check sees that and accepts the box. The driver is held by reference and must
 * outlive the box.
 */
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanWaitForm.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanEasyDriver.h"

namespace orbenta::ObDrvAcqDuerr {

TVistaScanWaitForm::TVistaScanWaitForm(QWidget* Parent, TVistaScanEasyDriver& Driver)
    : QDialog(Parent), driver_(Driver), timer_(new QTimer(this))
{
    setObjectName("VistaScanWaitForm");
    setWindowTitle("VistaScan Easy");
    // Customised hints with only the title leave out the window's close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel("Waiting for job to finish...", this);
    text->setObjectName("WaitLabel");
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QString::fromStdString(GetLangStr(119)), QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelBtn");
    cancel->setIcon(QIcon::fromTheme("dialog-cancel"));
    layout->addWidget(buttons);
    // Cancel does not close the box itself: the job driver's state does.
    connect(cancel, &QPushButton::clicked, this, &TVistaScanWaitForm::CancelJob);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &TVistaScanWaitForm::CheckState);
    timer_->start();
}

void TVistaScanWaitForm::CancelJob() { driver_.SetFloor(vesLoaded); }

void TVistaScanWaitForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (QWidget* parent = parentWidget()) move(parent->mapToGlobal(parent->rect().center()) - rect().center());
    // Checked once the box's own loop runs: closing it inside its showing would leave that loop.
    QMetaObject::invokeMethod(this, &TVistaScanWaitForm::CheckState, Qt::QueuedConnection);
}

void TVistaScanWaitForm::CheckState()
{
    // The timer already runs from the constructor, so a tick may come before the box is shown; the
    // visibility test ignores it.
    if (driver_.State() < vesChecking && isVisible()) accept();
}

}  // namespace orbenta::ObDrvAcqDuerr
