// The progress window of an extraction: the current file's name, a bar and a Cancel button that
// stops the extraction after the current step. It stays on top, centred over the main window.
#pragma once

#include <QDialog>

#include "installers/common/Zip.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace orbenta {

class TProgressForm : public QDialog, public TZipProgressView {
public:
    // Cancel sets Zip's cancel flag; Zip must outlive the window.
    explicit TProgressForm(TZip& Zip, QWidget* Owner = nullptr);

    void ShowProgress() override;
    void SetProgressLabel(const std::string& Text) override;
    void SetProgressPosition(int Position) override;
    void HideProgress() override;

    QLabel* ProgressLabel;
    QProgressBar* ProgressBar;
    QPushButton* CancelButton;

private:
    TZip& zip_;
};

}  // namespace orbenta
