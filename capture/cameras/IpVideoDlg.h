// The network camera's settings: its address and the picture adjustments, which reach the
// camera's picture every 2 seconds while the dialog is open and go back on Cancel.
#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "capture/cameras/IpVideo.h"

class QLabel;
class QLineEdit;
class QScrollBar;
class QTimer;

namespace orbenta {

class TIpVideoForm : public QDialog {
public:
    explicit TIpVideoForm(QWidget* Owner);

    // Shows the dialog modally for Control; true on OK, with the normalised address in Url().
    bool Open(TIpVideoCtrl& Control);
    std::string Url() const;

    QLineEdit* URLEdit;
    QScrollBar* sbContrast;
    QScrollBar* sbBrightness;
    QScrollBar* sbSaturation;
    QScrollBar* sbSharpness;
    QTimer* ValueChangeTimer;

private:
    // Contrast, brightness, saturation, sharpness: the order the values are written in.
    std::array<QScrollBar*, 4> Bars() const { return {sbContrast, sbBrightness, sbSaturation, sbSharpness}; }
    void ApplyChanged();
    void SetDefaults();
    void Configure();

    TIpVideoCtrl* control_ = nullptr;
    TPictureAdjustments kept_;
    std::array<bool, 4> changed_{};
    std::array<QLabel*, 4> values_{};
};

}  // namespace orbenta
