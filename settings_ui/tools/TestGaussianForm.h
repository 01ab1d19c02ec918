// The window that tries the test filter of the image viewer (bit 24 of the image's filter flags)
// on the current image: Test switches it on, Reset off again. The track bar chooses a radius of
// 0.001 to 10 (its position / 1000), shown beside it. Main thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QSlider;

namespace orbenta {

// "(%.6f)" of the radius at a track-bar position (position / 1000).
std::string GaussianRadiusText(int Position);

class TTestGaussianForm : public QDialog {
public:
    // SetTestFilter switches the current image's test filter on or off and shows the image anew.
    TTestGaussianForm(QWidget* Parent, std::function<void(bool On)> SetTestFilter);

    void RadiusTbChange();
    void TestBtnClick();
    void ResetBtnClick();

    QSlider* RadiusTb;
    QLabel* RadiusLabel;
    QLabel* RadiusValueLabel;
    QPushButton* TestBtn;
    QPushButton* ResetBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

private:
    std::function<void(bool On)> setTestFilter_;
};

}  // namespace orbenta
