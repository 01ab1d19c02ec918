/*
 * Builds one question box in two steps: the constructor creates the label and three radio buttons
 * without text, and Setup fills in the service's texts and keeps the question's identifier. The
 * checked button is the only store of the answer, which GetAnswer reads on demand. Call Setup
 * before the frame is shown, or the label and buttons stay blank.
 */
#include "cloud/rovuduze/RovuduzeLinkQuestionFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "cloud/rovuduze/RovuduzeApiData.h"
#include "cloud/rovuduze/RovuduzeApiLink.h"
#include "cloud/rovuduze/RovuduzeFormTexts.h"

namespace orbenta {

namespace {

QRadioButton* AnswerButton(QWidget* Parent, const char* Name)
{
    auto* button = new QRadioButton(Parent);
    button->setObjectName(Name);
    return button;
}

}  // namespace

TRovuduzeLinkQuestionFrame::TRovuduzeLinkQuestionFrame(QWidget* Parent)
    : QFrame(Parent),
      QuestionLabel(NewPlainLabel(this, "QuestionLabel")),
      RadioButtonYes(AnswerButton(this, "RadioButtonYes")),
      RadioButtonNo(AnswerButton(this, "RadioButtonNo")),
      RadioButtonDontKnow(AnswerButton(this, "RadioButtonDontKnow"))
{
    QuestionLabel->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->addWidget(QuestionLabel);
    auto* answers = new QHBoxLayout;
    // The three buttons share this frame as parent, so Qt keeps just one of them checked,
    // independently of the buttons in other question frames.
    for (QRadioButton* button : {RadioButtonYes, RadioButtonNo, RadioButtonDontKnow}) answers->addWidget(button);
    answers->addStretch();
    layout->addLayout(answers);
    RadioButtonDontKnow->setChecked(true);
    // A question takes the same 64 pixels of height however long its text is.
    setFixedHeight(64);
}

void TRovuduzeLinkQuestionFrame::Setup(const std::string& QuestionId, const TRovuduzeSettings& Texts)
{
    questionId_ = QuestionId;
    // A single & in a Qt button text marks a shortcut key, hence ServiceButtonText for the answers
    // and ServiceText for the label.
    RadioButtonYes->setText(ServiceButtonText(Texts.Text("opAnalysis.form.riskAnswers.YES")));
    RadioButtonNo->setText(ServiceButtonText(Texts.Text("opAnalysis.form.riskAnswers.NO")));
    RadioButtonDontKnow->setText(ServiceButtonText(Texts.Text("opAnalysis.form.riskAnswers.UNKNOWN")));
    QuestionLabel->setText(ServiceText(Texts.Text("opAnalysis.data." + QuestionId)));
}

int32_t TRovuduzeLinkQuestionFrame::GetAnswer() const
{
    if (RadioButtonYes->isChecked()) return RovuduzeAnswerYes;
    if (RadioButtonNo->isChecked()) return RovuduzeAnswerNo;
    return RovuduzeAnswerUnknown;
}

}  // namespace orbenta
