// The import source chooser of the X-ray device and profile configuration dialog: all devices,
// the devices of one of the four profiles, or a module's own source (its status text). Each
// entry carries a number: -2 for the first five, the module's index in the manager for the
// others. Main thread only.
#pragma once

#include <QDialog>

#include <vector>

#include "acquisition/config/filedlg/HelpButton.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace orbenta {

class TMxXRayModuleManager;

class TXrayImportDlg : public QDialog {
public:
    TXrayImportDlg(QWidget* Parent, TShowHelp ShowHelp);

    // The entries for Manager's modules; a module's source goes to profile ProfileIndex.
    void Fill(TMxXRayModuleManager& Manager, int ProfileIndex);
    // The selected entry's position, -1 when none, and its number.
    int SelectedIndex() const;
    int SelectedNumber() const;

    // Closes only with a selected entry.
    void accept() override;

    QLabel* Label;
    QListWidget* lbImportSources;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

private:
    std::vector<int> numbers_;
};

}  // namespace orbenta
