// The outcome of an analysis: status, risk level, the patient's value and the result picture.
#pragma once

#include <string>

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

namespace orbenta {

class THvxLangIntf;
class TRovuduzeOpAnalysis;
class TRovuduzeSettings;

class TRovuduzeResultForm : public QDialog {
public:
    explicit TRovuduzeResultForm(QWidget* Owner);

    // Fills the form from the analysis and the JPEG bytes of its picture, then shows it modally.
    void ShowResult(const THvxLangIntf* Lang, const TRovuduzeSettings& Settings, const TRovuduzeOpAnalysis& Analysis,
                    const std::string& Jpeg);
    // Fills the form without showing it.
    void Fill(const THvxLangIntf* Lang, const TRovuduzeSettings& Settings, const TRovuduzeOpAnalysis& Analysis,
              const std::string& Jpeg);

    QLabel* StatusLabel;
    QLabel* RiskLevelLabel;
    QLabel* YourValueLabel;
    QLabel* YourValueValueLabel;
    QWidget* ImagePanel;
    QLabel* Image;
    QPushButton* CloseBtn;
};

}  // namespace orbenta
