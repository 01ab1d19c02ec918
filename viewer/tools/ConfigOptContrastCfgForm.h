// The settings of the automatic contrast's clip levels: black and white threshold in percent of
// the histogram maximum. GUI thread only.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orbenta {

struct TProgramSettings;

class TConfigOptContrastCfgForm : public QDialog {
public:
    // Settings (the program's record) must outlive the dialog; OK changes it.
    explicit TConfigOptContrastCfgForm(TProgramSettings& Settings, QWidget* Parent = nullptr);

    QLineEdit* BlackEdit = nullptr;
    QLineEdit* WhiteEdit = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    void done(int Result) override;

private:
    // Stores the two levels in the record and the program settings; false (after the report)
    // when an edit holds no number, and then nothing is stored.
    bool OkBtnClick();

    TProgramSettings& settings_;
};

}  // namespace orbenta
