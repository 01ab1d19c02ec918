// The link form of one osteoporosis analysis: it shows the analysed image, the patient's
// reference, gender and year of birth and the risk questions, then sends the analysis, waits for
// it, shows the outcome and stores a finished result's picture as a new image of the patient.
//
// The slow work starts once the form shows; the loading panel covers the form meanwhile and stays
// when loading fails (the form can still be closed). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

class QLabel;
class QPushButton;
class QShowEvent;
class QWidget;

namespace orbenta {

class IRovuduzeLinkHost;
class THvxLangIntf;
class TRovuduzeApiLink;
class TRovuduzeLinkQuestionFrame;
class TRovuduzeSettings;

class TRovuduzeLinkForm : public QDialog {
public:
    TRovuduzeLinkForm(QWidget* Owner, IRovuduzeLinkHost& Host);
    ~TRovuduzeLinkForm() override;

    // Program texts and the session language come from Lang (not owned; may be null).
    void SetLanguage(const THvxLangIntf* Lang);
    // Shows the form modally for the host's image; the dialog's result.
    int ShowForImage();
    // The program's link, configured from the settings once per form (and the session language
    // set from the program's language).
    TRovuduzeApiLink& GetLink();
    // The patient's gender code is "v" or "f" (any case).
    bool IsFemale() const;
    // The answer of the question frame of QuestionId (any case); RovuduzeAnswerUnknown without one.
    int32_t GetRiskAnswer(const std::string& QuestionId) const;
    const std::vector<TRovuduzeLinkQuestionFrame*>& QuestionFrames() const { return questionFrames_; }

    QWidget* ImagePanel;
    QLabel* Image;
    QLabel* PatRefLabel;
    QLabel* PatRefValueLabel;
    QLabel* GenderLabel;
    QLabel* GenderValueLabel;
    QLabel* YearOfBirthLabel;
    QLabel* YearOfBirthValueLabel;
    QPushButton* LinkBtn;
    QLabel* LoadingPanel;

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void LoadData();
    void ShowPatient();
    void CreateQuestions();
    void LinkBtnClick();
    // Writes the JPEG to "<display id>.jpg" in the private temporary folder, dated as the image;
    // its path, or empty after an error box.
    std::string WriteTemporaryJpeg() const;
    void StoreResult(const std::string& Jpeg, const std::string& Notes);
    void PlaceControls();
    void ShowImage();

    IRovuduzeLinkHost& host_;
    const THvxLangIntf* lang_ = nullptr;
    TRovuduzeApiLink* link_ = nullptr;
    std::unique_ptr<TRovuduzeSettings> settings_;
    std::optional<std::string> jpeg_;
    std::vector<TRovuduzeLinkQuestionFrame*> questionFrames_;
    bool loadPosted_ = false;
};

}  // namespace orbenta
