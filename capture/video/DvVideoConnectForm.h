// The small "Connecting to video source..." window shown while a camera does not answer yet; its
// Cancel button ends the waiting.
#pragma once

#include <QDialog>

class QPushButton;

namespace orbenta {

class TDvVideoConnectForm : public QDialog {
public:
    explicit TDvVideoConnectForm(QWidget* Owner);
    bool Cancelled() const { return cancelled_; }

    QPushButton* CancelBtn = nullptr;

private:
    bool cancelled_ = false;
};

}  // namespace orbenta
