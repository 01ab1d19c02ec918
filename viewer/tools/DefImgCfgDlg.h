// The dialog that edits one default enhancement set (DefaultEnhancement.h) of a settings file
// section, or the program-wide one. GUI thread only.
#pragma once

#include <QDialog>

#include <array>
#include <string>

#include "viewer/tools/DefaultEnhancement.h"

class QPushButton;
class QSpinBox;
class QToolButton;

namespace orbenta {

class TDefImgCfgDlg : public QDialog {
public:
    // Settings (the program's record) must outlive the dialog; saving without a section changes it.
    explicit TDefImgCfgDlg(TProgramSettings& Settings, QWidget* Parent = nullptr);

    // Shows the set of Ini's Section modally; on OK saves the edited set there and keeps it in
    // Values. True on OK.
    bool Execute(TCustomIniFile& Ini, const std::string& Section);
    TDefaultEnhancement Values;

    QSpinBox* DefBEdit = nullptr;
    QSpinBox* DefCEdit = nullptr;
    QToolButton* SharpenBtn = nullptr;
    QToolButton* SmootheBtn = nullptr;
    std::array<QToolButton*, 4> SfBtns{};  // Sf1Btn "A" .. Sf4Btn "D"
    QToolButton* HsContrastBtn = nullptr;
    QToolButton* MfBtn = nullptr;
    QToolButton* EmbBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    void done(int Result) override;

private:
    void FormShow(const TDefaultEnhancement& Set);
    void SharpenBtnClick(QToolButton* Button);
    void Sf1BtnClick(QToolButton* Button);
    TDefaultEnhancement Edited() const;

    TProgramSettings& settings_;
    bool updating_ = false;
};

}  // namespace orbenta
