/*
 * Runs one reconstruction as a modal dialog. Execute fetches the shared queue, adds the task and
 * blocks in exec, while the timer calls TimerTick to poll the status. TimerTick ends the dialog:
 * accept with the output path in result_, or reject after an error. queue_, taskId_ and
 * shownPercent_ carry the task from Execute to the ticks, so the timer must not run before they
 * are set.
 */
#include "plugins/ct_drivers/CtPlugKodak/KodakReconstructForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyTaskQueue.h"

namespace orbenta::CtPlugin {

using ObDrvAcqKodak::SharedTrophyTaskQueue;
using ObDrvAcqKodak::TaskQueueReturnsTaskId;
using ObDrvAcqKodak::TTrophyTaskQueueDriver;

namespace {

// Shows the hourglass while it lives.
class TBusyCursor {
public:
    // Qt stacks override cursors, so each set needs exactly one restore; copying is deleted to
    // keep the two paired.
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace

TKodakReconstructForm::TKodakReconstructForm(QWidget* Parent)
    : QDialog(Parent), StatusLabel(new QLabel(this)), CancelBtn(new QPushButton(this)), Timer(new QTimer(this))
{
    setObjectName("KodakReconstructForm");
    setWindowTitle("Kodak 3D Image Reconstruction");
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->setTextFormat(Qt::PlainText);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setText(QString::fromStdString(GetLangStr(119)));
    CancelBtn->setIcon(QIcon::fromTheme("dialog-cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StatusLabel);
    layout->addWidget(CancelBtn, 0, Qt::AlignRight);
    Timer->setInterval(1000);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer, &QTimer::timeout, this, &TKodakReconstructForm::TimerTick);
}

TTrophyTaskQueueDriver* TKodakReconstructForm::AvailableQueue()
{
    std::string refusal;
    // Set only for availability code 0. Each other outcome leaves it null and puts a reason into
    // refusal.
    TTrophyTaskQueueDriver* queue = nullptr;
    {
        const TBusyCursor busy;
        TTrophyTaskQueueDriver& shared = SharedTrophyTaskQueue();
        if (!shared.Load()) {
            refusal = "Kodak Task Queue library could not be loaded";
        } else {
            switch (const int32_t code = shared.TaskQueueIsAvailable()) {
            case 0:
                queue = &shared;
                break;
            case 1:
                refusal = "Kodak Task Queue is down";
                break;
            case 2:
                refusal = "No video card supporting cuda found";
                break;
            default:
                refusal = Format("Unknown Task Queue IsAvailable result %d", code);
            }
        }
    }
    // Shown after the block above has ended, so the hourglass is gone before the user has to
    // answer the box.
    if (queue == nullptr) ShowErrorMsg(refusal);
    return queue;
}

bool TKodakReconstructForm::Execute(const std::string& SourceFolder, const std::string& WorkFolder,
                                    std::string& ResultFolders)
{
    // Clears what a previous run left, since the same form can be executed again.
    StatusLabel->clear();
    ResultFolders.clear();
    result_.clear();
    shownPercent_ = 0;
    queue_ = AvailableQueue();
    if (queue_ == nullptr) return false;
    queue_->TaskQueueResume();
    taskId_ = queue_->TaskQueueAddReconstruction(ExcludeTrailingPathDelimiter(WorkFolder),
                                                 ExcludeTrailingPathDelimiter(SourceFolder));
    // Older queues answer the add call with nothing useful.
    if (queue_->ProtocolVersion() < TaskQueueReturnsTaskId) taskId_ = queue_->TaskQueueGetLastTaskId();
    LogDevice("Kodak 3D: reconstruction task " + taskId_, llInfo);
    StatusLabel->setText(QString::fromStdString(GetLangStr(1331)));
    Timer->start();
    // exec runs the event loop in which the ticks arrive. It returns on accept, reject or the
    // cancel button.
    const bool done = exec() == QDialog::Accepted;
    // TimerTick stops the timer itself when the task ends; this covers the user's cancel.
    Timer->stop();
    if (done) ResultFolders = result_;
    return done;
}

void TKodakReconstructForm::TimerTick()
{
    const int32_t status = queue_->TaskQueueGetTaskStatus(taskId_);
    if (status < 0) {
        // Stopped before the box appears, because a box with its own event loop would let further
        // ticks in.
        Timer->stop();
        ShowErrorMsg(Format(GetLangStr(10514), status));
        reject();
    } else if (status == 0) {
        // Progress is a fraction: 0.456 becomes 45.6 and is rounded to 46.
        const int percent = static_cast<int>(std::lround(queue_->TaskQueueGetTaskProgress(taskId_) * 100));
        // shownPercent_ starts at 0, so the queued text stays until the task reaches 1 percent.
        if (percent != shownPercent_) {
            shownPercent_ = percent;
            StatusLabel->setText(QString::fromStdString(Format(GetLangStr(1349), percent)));
        }
    } else if (status == 1) {
        Timer->stop();
        StatusLabel->setText(QString::fromStdString(GetLangStr(1348)));
        const std::string output = ExcludeTrailingPathDelimiter(queue_->TaskQueueGetOutputPath(taskId_));
        // An empty path is still a success; result_ stays empty and the driver then looks for
        // "VOL_*" folders.
        if (!output.empty()) result_ = output;
        accept();
    }
}

}  // namespace orbenta::CtPlugin
