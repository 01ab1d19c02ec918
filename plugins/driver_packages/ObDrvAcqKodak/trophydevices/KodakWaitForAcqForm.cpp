/*
 * Runs a modal wait during an acquisition and turns driver states into status texts. It has two
 * separate uses: Execute follows the existing driver, while WaitWhile follows a step function from
 * its caller. In Execute the text has two sources, the driver's OnStateChange handler, borrowed
 * for the length of the call, and Timer, whose ticks read the state directly; both end in
 * ShowState.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/KodakWaitForAcqForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <functional>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophySharedDriver.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqKodak {

using namespace ObDrvAcqBase;

TKodakWaitForAcqForm::TKodakWaitForAcqForm(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint),
      StatusLabel(new QLabel("Waiting for acquisition", this)),
      ReloadImageBtn(new QToolButton(this)),
      CloseBtn(new QPushButton("&Cancel", this)),
      StatusPanel(new QLabel(this))
{
    setObjectName("KodakWaitForAcqForm");
    resize(280, 87);
    StatusLabel->setObjectName("StatusLabel");
    ReloadImageBtn->setObjectName("ReloadImageBtn");
    ReloadImageBtn->setIcon(QIcon::fromTheme("view-refresh"));
    ReloadImageBtn->setToolTip("Reload images");
    CloseBtn->setObjectName("CloseBtn");
    StatusPanel->setObjectName("StatusPanel");
    StatusPanel->setAlignment(Qt::AlignCenter);
    Timer.setInterval(500);
    Timer.setSingleShot(false);

    auto* top = new QHBoxLayout;
    top->addWidget(StatusLabel, 1);
    top->addWidget(ReloadImageBtn);
    top->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(StatusPanel);
    CloseBtn->hide();
    StatusPanel->hide();

    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ReloadImageBtn, &QToolButton::clicked, this, [] {
        // Caught here because Qt does not support exceptions that leave a slot.
        try {
            SharedTrophyAcqDriver().ReloadLastOutput();
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
    });
    connect(&Timer, &QTimer::timeout, this, [this] { TimerTick(); });
}

bool TKodakWaitForAcqForm::Execute()
{
    TTrophyAcqDriver* driver = ExistingTrophyAcqDriver();
    if (driver == nullptr) return false;
    setWindowTitle("Carestream acquisition");
    CloseBtn->setText(QString::fromStdString(GetLangStr(371)));
    CloseBtn->show();
    StatusLabel->hide();
    StatusPanel->show();
    // The first tick after 500 ms stops this timer for good if the driver is at tasInitialized or
    // below; later changes then reach the panel through the handler alone.
    Timer.start();
    struct TChain {
        TTrophyAcqDriver& Driver;
        std::function<void(TTrophyAcqDriver*, uint8_t, uint8_t)> Previous;
        // Runs on every way out of Execute, an exception included. The handler below captures this
        // form, so leaving it on the driver would let a later state change call into a destroyed
        // dialog.
        ~TChain() { Driver.OnStateChange = Previous; }
    } chain{*driver, driver->OnStateChange};
    driver->OnStateChange = [this, previous = chain.Previous](TTrophyAcqDriver* Sender, uint8_t OldState, uint8_t NewState) {
        ShowState(NewState);
        if (previous) previous(Sender, OldState, NewState);
    };
    // The handler shows only what comes later, so the state already reached is shown once before
    // the loop starts.
    ShowState(driver->State());
    const int result = exec();
    Timer.stop();
    return result == QDialog::Accepted;
}

bool TKodakWaitForAcqForm::WaitWhile(const std::function<bool()>& Step)
{
    setWindowTitle("Carestream acquisition");
    CloseBtn->show();
    // Local on purpose: the slot refers to Step by reference, and the timer ends with this call.
    // The first Step runs after 500 ms, not at once.
    QTimer steps;
    steps.setInterval(500);
    connect(&steps, &QTimer::timeout, this, [&] {
        if (!Step()) accept();
    });
    steps.start();
    return exec() == QDialog::Accepted;
}

void TKodakWaitForAcqForm::ShowState(uint8_t State)
{
    // Drops the top bit before the choice, so 0x83 selects the same case as 0x03.
    switch (State & 0x7F) {
    case tasInitialized:
    case tasStartReconstTask:
    case tasWaitReconstructTask: ShowStatusInitializing(*StatusPanel); break;
    case tasAcquiring:
    case tasAsyncstarted: ShowStatusExposeNow(*StatusPanel); break;
    case tasLoadingImages:
    case tasAsyncImageDetected: ShowStatusRetrieving(*StatusPanel); break;
    case tasUnloaded:
    case tasLoaded: ShowStatusIdle(*StatusPanel); break;
    default: break;
    }
}

// The line follows the library while it works; at rest the timer stays off.
void TKodakWaitForAcqForm::TimerTick()
{
    // Stopped first, so that a missing driver or a state at rest needs no further action; only a
    // working state starts it again.
    Timer.stop();
    const TTrophyAcqDriver* driver = ExistingTrophyAcqDriver();
    if (driver == nullptr) return;
    ShowState(driver->State());
    if (driver->State() > tasInitialized) Timer.start();
}

}  // namespace orbenta::ObDrvAcqKodak
