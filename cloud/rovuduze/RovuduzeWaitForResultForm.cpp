/*
 * Polls the service for one analysis inside a modal dialog. Execute notes the link, the settings
 * and the identifier, starts the timer and blocks in exec. A timeout fetches the analysis into
 * fetched_, shows its status and then accepts the dialog or starts the timer again. After an
 * accepted exec, Execute moves fetched_ into the caller's pointer.
 */
#include "cloud/rovuduze/RovuduzeWaitForResultForm.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "cloud/rovuduze/RovuduzeApiData.h"
#include "cloud/rovuduze/RovuduzeApiLink.h"
#include "cloud/rovuduze/RovuduzeFormTexts.h"
#include "cloud/rovuduze/RovuduzeResultTexts.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLangIntf.h"

namespace orbenta {

namespace {

constexpr int32_t CancelTextId = 119;
constexpr int PollIntervalMs = 1000;

}  // namespace

TRovuduzeWaitForResultForm::TRovuduzeWaitForResultForm(QWidget* Owner)
    : QDialog(Owner),
      StatusLabel(NewPlainLabel(this, "StatusLabel")),
      CancelBtn(new QPushButton(this)),
      CheckResultTimer(new QTimer(this))
{
    setObjectName("RovuduzeWaitForResultForm");
    setWindowTitle("Rovuduze");
    StatusLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    CancelBtn->setObjectName("CancelBtn");
    CheckResultTimer->setObjectName("CheckResultTimer");
    CheckResultTimer->setInterval(PollIntervalMs);
    // Single shot: the next poll is armed only after the last reply was handled, so polls do not
    // overlap and the second counts from the reply.
    CheckResultTimer->setSingleShot(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StatusLabel);
    layout->addWidget(CancelBtn, 0, Qt::AlignHCenter);
    resize(320, 110);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckResultTimer, &QTimer::timeout, this, [this] { CheckResultTimerTimer(); });
}

TRovuduzeWaitForResultForm::~TRovuduzeWaitForResultForm() = default;

bool TRovuduzeWaitForResultForm::Execute(const THvxLangIntf* Lang, TRovuduzeApiLink& Link,
                                         std::unique_ptr<TRovuduzeOpAnalysis>& Analysis,
                                         const TRovuduzeSettings& Settings)
{
    CancelBtn->setText(QString::fromStdString(ProgramText(Lang, CancelTextId)));
    // A null Analysis counts as nothing to wait for and returns true as well.
    if (!Analysis || Analysis->IsFinished()) return true;
    link_ = &Link;
    settings_ = &Settings;
    analysisId_ = Analysis->IdAsInteger();
    ticks_ = 0;
    // Needs settings_ from above; this status stays in view until the first poll, a second later.
    ShowStatus(*Analysis);
    CheckResultTimer->start();
    if (exec() != QDialog::Accepted) return false;
    const bool finished = fetched_ && fetched_->IsFinished();
    if (fetched_) Analysis = std::move(fetched_);
    return finished;
}

void TRovuduzeWaitForResultForm::ShowStatus(const TRovuduzeOpAnalysis& Analysis)
{
    StatusLabel->setText(ServiceText(RovuduzeStatusLabel(*settings_, Analysis)));
}

void TRovuduzeWaitForResultForm::CheckResultTimerTimer()
{
    CheckResultTimer->stop();
    fetched_.reset();
    // The request below blocks this thread, so the form is painted first; otherwise it could stay
    // blank during the first poll.
    if (ticks_ == 0) repaint();
    ++ticks_;
    try {
        fetched_ = link_->GetAnalysis(analysisId_);
    } catch (const std::exception& e) {
        // The timer stays stopped: the user decides, with the error in view.
        ShowErrorMsg(e.what());
        return;
    }
    // Null is the answer 500; reject makes Execute return false with the caller's analysis
    // unchanged.
    if (!fetched_) {
        ShowErrorMsg("Could not retrieve analysis");
        reject();
        return;
    }
    ShowStatus(*fetched_);
    if (fetched_->IsFinished())
        accept();
    else
        CheckResultTimer->start();
}

}  // namespace orbenta
