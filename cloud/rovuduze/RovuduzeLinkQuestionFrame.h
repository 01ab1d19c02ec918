// One risk question of the link form: its text from the service and three answers, "don't know"
// chosen at first.
#pragma once

#include <cstdint>
#include <string>

#include <QFrame>

class QLabel;
class QRadioButton;

namespace orbenta {

class TRovuduzeSettings;

class TRovuduzeLinkQuestionFrame : public QFrame {
public:
    explicit TRovuduzeLinkQuestionFrame(QWidget* Parent);

    // The texts "opAnalysis.form.riskAnswers.YES", ".NO" and ".UNKNOWN" for the answers and
    // "opAnalysis.data.<QuestionId>" for the question; keeps the identifier.
    void Setup(const std::string& QuestionId, const TRovuduzeSettings& Texts);
    // RovuduzeAnswerYes, RovuduzeAnswerNo or RovuduzeAnswerUnknown.
    int32_t GetAnswer() const;
    const std::string& QuestionId() const { return questionId_; }

    QLabel* QuestionLabel;
    QRadioButton* RadioButtonYes;
    QRadioButton* RadioButtonNo;
    QRadioButton* RadioButtonDontKnow;

private:
    std::string questionId_;
};

}  // namespace orbenta
