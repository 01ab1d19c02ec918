// The editor of the image-deletion period: the days, 1 to 120, after the image's date during which
// it may still be deleted.
#pragma once

#include <QDialog>

class QSpinBox;

namespace orbenta {

class TFuncSettingsImageDelete;

class TConfigImageDeleteForm : public QDialog {
public:
    TConfigImageDeleteForm(TFuncSettingsImageDelete& Settings, QWidget* Owner);
    ~TConfigImageDeleteForm() override;

    // The edit with its up-down buttons.
    QSpinBox* DaysAllowedEdit() const { return daysAllowedEdit_; }
    void accept() override;

private:
    TFuncSettingsImageDelete& settings_;
    QSpinBox* daysAllowedEdit_;
};

}  // namespace orbenta
