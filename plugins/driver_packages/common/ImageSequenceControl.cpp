/*
 * Builds a small fixed-size panel and fills it from the bound acquisition manager. Both button
 * clicks command the manager and then go through Refresh, which reads the step, count, index,
 * modality and positions anew, so the labels follow what the manager reports and no counter is
 * kept here. Until a manager is bound, clicks and refreshes do nothing.
 */
#include "plugins/driver_packages/common/ImageSequenceControl.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/values/PersistentValues.h"
#include "platform/rtl/Format.h"

namespace orbenta::ObDrvAcqBase {
namespace {

constexpr int SequenceHelpContext = 2913;

QLabel* SequenceLabel(QWidget* Parent, const char* Name, int PixelSize)
{
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    // Positions, modality and notes are shown literally; with QLabel's automatic format, a text
    // holding markup would be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("HelpContext", SequenceHelpContext);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(PixelSize);
    label->setFont(font);
    return label;
}

}  // namespace

TImageSequenceControl::TImageSequenceControl(QWidget* Owner) : QFrame(Owner), step_(MakeOwned<TImageSequenceStep>(false))
{
    setObjectName("ImageSequenceControl");
    resize(186, 77);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    outer->addWidget(panel);

    ImgSeqPrevBtn = new QPushButton(QStringLiteral("<<"), panel);
    ImgSeqPrevBtn->setObjectName("ImgSeqPrevBtn");
    ImgSeqPrevBtn->setProperty("HelpContext", SequenceHelpContext);
    ImgSeqPrevBtn->setGeometry(6, 6, 53, 21);
    ImgSeqCntLabel = SequenceLabel(panel, "ImgSeqCntLabel", 13);
    ImgSeqCntLabel->setGeometry(60, 8, 65, 17);
    ImgSeqNextBtn = new QPushButton(QStringLiteral(">>"), panel);
    ImgSeqNextBtn->setObjectName("ImgSeqNextBtn");
    ImgSeqNextBtn->setGeometry(126, 6, 53, 21);
    ElementDescription = SequenceLabel(panel, "ElementDescription", 13);
    ElementDescription->setGeometry(6, 28, 173, 17);
    ImgSeqNotesLabel = SequenceLabel(panel, "ImgSeqNotesLabel", 11);
    ImgSeqNotesLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ImgSeqNotesLabel->setGeometry(2, 49, 182, 24);
    panel->setMinimumSize(186, 77);

    connect(ImgSeqPrevBtn, &QPushButton::clicked, this, [this] { PrevClick(); });
    connect(ImgSeqNextBtn, &QPushButton::clicked, this, [this] { NextClick(); });
}

TImageSequenceControl::~TImageSequenceControl() = default;

void TImageSequenceControl::SetAcquisitionMgr(IAcquisitionMgr* Mgr)
{
    // With a null Mgr, Refresh returns at once, so the labels and buttons keep what they last
    // showed.
    mgr_ = Mgr;
    Refresh();
}

IntfPtr<IPersistentValues> TImageSequenceControl::GetElements()
{
    // A manager that returns no list is treated like a missing manager, so callers can loop over
    // the result without a null check.
    if (mgr_)
        if (IntfPtr<IPersistentValues> elements = mgr_->GetElements()) return elements;
    return TPersistentValues::Create("");
}

void TImageSequenceControl::Refresh()
{
    if (!mgr_) return;
    // Must come before the notes are read further down, since they are taken from step_ and not
    // from the manager.
    step_->SetValues(mgr_->GetSequenceStep().get(), false);

    const int32_t count = mgr_->GetStepCount();
    if (count < 1) {
        ImgSeqCntLabel->clear();
        ImgSeqPrevBtn->setEnabled(false);
        ImgSeqNextBtn->setEnabled(false);
    } else {
        const int32_t index = mgr_->GetStepIndex();
        // The index is zero-based and may have run past the last step: with 3 steps, index 0 shows
        // "1/3", and index 3 stays at "3/3" with only the previous button enabled.
        const int32_t shown = index < count ? index + 1 : count;
        ImgSeqCntLabel->setText(QString::fromStdString(Format("%d/%d", shown, count)));
        ImgSeqPrevBtn->setEnabled(index > 0);
        ImgSeqNextBtn->setEnabled(index < count - 1);
    }

    std::string joined;
    const IntfPtr<IPersistentValues> elements = GetElements();
    for (int32_t i = 0; i < elements->GetCount(); ++i) {
        if (!joined.empty()) joined += ' ';
        joined += elements->GetStringAt(i, "");
    }
    const std::string modality = mgr_->GetModality();
    // Modality "IO" with positions 11 and 12 gives "IO - 11 12"; without positions the modality
    // stands alone.
    ElementDescription->setText(QString::fromStdString(joined.empty() ? modality : modality + " - " + joined));

    if (step_->Values())
        ImgSeqNotesLabel->setText(QString::fromStdString(step_->GetNotes()));
    else
        ImgSeqNotesLabel->clear();

    // With a single step or none there is nowhere to move, so the buttons are hidden as well as
    // disabled.
    ImgSeqPrevBtn->setVisible(count > 1);
    ImgSeqNextBtn->setVisible(count > 1);
    // Each refresh with a bound manager shows the frame again, even if its owner had hidden it.
    setVisible(true);
}

void TImageSequenceControl::PrevClick()
{
    if (!mgr_) return;
    mgr_->PrevStep();
    Refresh();
}

void TImageSequenceControl::NextClick()
{
    if (!mgr_) return;
    mgr_->NextStep();
    Refresh();
}

}  // namespace orbenta::ObDrvAcqBase
