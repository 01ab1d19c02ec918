// The calibration dialog: changes one length (a pixel size, a measurement) by a new value, a
// percentage or a factor; each edit updates the other two. Main thread only.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orbenta {

class TImageCalibrationDlg : public QDialog {
public:
    explicit TImageCalibrationDlg(QWidget* Parent);

    void SetTexts(const std::string& Caption, const std::string& ValueLabelText, const std::string& UnitText);
    // A Value of 0 raises "Not allowed when value is zero". OK: true with the new value and the
    // percentage; Cancel: false with Value and percentage 0.
    bool Execute(double Value, double& NewValue, double& Percentage);
    // The number of Text with "," or "." as decimal separator; false when it is empty or none.
    static bool ParseNumber(const std::string& Text, double& Number);

    void PercentageEditChange();
    void FactorEditChange();
    void ValueEditChange();

    QLabel* ValueLabel;
    QLineEdit* ValueEdit;
    QLabel* UnitLabel;
    QLabel* PercentageLabel;
    QLineEdit* PercentageEdit;
    QLabel* IncrementPercLabel;
    QLabel* FactorLabel;
    QLineEdit* FactorEdit;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

private:
    void FormCreate();
    // Writes Text into Edit without running its change handler.
    void Show(QLineEdit* Edit, const std::string& Text);

    double baseValue_ = 0;
    double percentage_ = 0;
    double newValue_ = 0;
    bool writing_ = false;
};

}  // namespace orbenta
