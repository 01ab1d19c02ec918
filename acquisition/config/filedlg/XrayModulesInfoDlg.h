// The installed X-ray drivers: the module libraries of the driver folder, split into those the
// program's module manager has loaded and those it has not, with version, build time, file and,
// for the libraries not loaded, the module interface version each reports. Everything but the
// loaded modules' descriptions is read from the note each library carries, so listing a
// library never loads or runs it. Main thread only.
#pragma once

#include <QDialog>

#include <string>

#include "acquisition/config/filedlg/HelpButton.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace orbenta {

class TMxXRayModuleManager;

class TXrayModulesInfoDlg : public QDialog {
public:
    // Program: the program's module manager.
    TXrayModulesInfoDlg(TMxXRayModuleManager& Program, QWidget* Parent, TShowHelp ShowHelp);

    // Fills the two lists from Folder and shows the dialog modally.
    void ShowForFolder(const std::string& Folder);
    // Fills the two lists from Folder.
    void Fill(const std::string& Folder);

    QLabel* LoadedModulesText;
    QTreeWidget* lvModules;
    QLabel* NotLoadedModulesText;
    QTreeWidget* lvNotLoaded;
    QLabel* lbInterfaceVersionTitle;
    QLabel* lbInterfaceVersion;
    QPushButton* closebtn;
    QPushButton* HelpBtn;

private:
    TMxXRayModuleManager& program_;
    std::string folder_;
};

}  // namespace orbenta
