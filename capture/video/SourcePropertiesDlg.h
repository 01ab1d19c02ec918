// The property page of a camera: one row per control of the device (a slider for numbers, a box
// for switches, a list for choices), each change set on the device at once. The caption is the
// device's name.
#pragma once

#include <QDialog>

namespace orbenta {

class CaptureSource;

class TSourcePropertiesDlg : public QDialog {
public:
    // Source must outlive the dialog.
    TSourcePropertiesDlg(QWidget* Owner, CaptureSource& Source);

private:
    CaptureSource& source_;
};

}  // namespace orbenta
