// The small form that shows which file a tree copy is working on (CopyDirTree with progress).
// GUI thread only.
#pragma once

#include <QDialog>

#include "foundation/system/FileOperations.h"

class QFrame;
class QLabel;

namespace orbenta {

class TCopyFilesDlg : public QDialog, public TCopyFilesProgress {
public:
    explicit TCopyFilesDlg(QWidget* Parent = nullptr);

    // Sets both labels and repaints the form at once.
    void ShowFiles(const std::string& Source, const std::string& Target) override;

    QFrame* Bevel;
    QLabel* SourceStatic;
    QLabel* DestStatic;
    QLabel* SourceFileLabel;
    QLabel* DestFileLabel;
};

// Lets CopyDirTree show a TCopyFilesDlg (SetCopyFilesDlgFactory). Call once the application
// object exists.
void InstallCopyFilesDlg();

}  // namespace orbenta
