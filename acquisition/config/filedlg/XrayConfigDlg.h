// The X-ray device and profile configuration dialog of storages that keep no X-ray configuration
// in the database: the configured devices of every X-ray module and which of them each of the
// four profiles (input-form configurations) uses. It adds, edits, deletes and detects devices,
// imports configurations from export files (".mxe"), from module settings files and from the
// settings of an older installation, exports the configuration and shows the installed drivers.
//
// Everything is edited on a private working copy of the program's module manager; the program's
// manager takes the copy over, and the configuration is saved into the settings groups, only when
// the user confirms with OK and something changed. Main thread only.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/config/filedlg/HelpButton.h"
#include "acquisition/interfaces/MxIntf.h"

class QFileDialog;
class QPushButton;
class QTabWidget;
class QTreeWidgetItem;
class QWidget;

namespace orbenta {

class TInformConfig;
class TInstanceNode;
class TInstanceTree;
class TMxModulesCache;
class TMxXRayModuleManager;
class TXrayInformCfgFrame;
struct TProgramSettings;

struct TXrayConfigSources {
    // The program's module manager and the module-info cache its modules come from.
    TMxXRayModuleManager& Program;
    TMxModulesCache& Cache;
    const TProgramSettings& Settings;
    // Shows the input form on the given manager with saving disabled, modally (a profile's Test).
    std::function<void(TMxXRayModuleManager& Manager)> RunTestForm;
    // The main window shows its X-ray buttons and menu items for the configuration again.
    std::function<void()> UpdateXrayButtons;
    // The program's help, for the Help buttons of this dialog and of those it opens.
    TShowHelp ShowHelp;
};

// The code of the module that drives the devices an older installation knew by the device code
// OldCode (as its program file names it), compared without case: "VIR3", "VIR4" -> "VIR",
// "DGX35" -> "DGX", "CDRPAN" -> "CDR", "DOX", "GIX", "VIX" -> "GDX", any other code itself.
std::string OlderDriverModuleCode(const std::string& OldCode);

class TXrayConfigDlg : public QDialog {
public:
    // Loads every module of the cache into the program's manager, so that all can be offered,
    // and makes the working copy.
    TXrayConfigDlg(TXrayConfigSources Sources, QWidget* Parent);
    ~TXrayConfigDlg() override;

    // Keeps the driver folder (for the installed drivers) and shows the dialog modally.
    int ShowForLocation(const std::string& Folder);
    // Rebuilds the device list and the four pages, with CopyFromProgram from a fresh copy of the
    // program's manager; without KeepTab the first profile tab becomes current.
    void ReloadLists(bool CopyFromProgram, bool KeepTab);

    // OK: with changes the program's manager takes the working copy and it is saved.
    void accept() override;
    // Cancel or the close box: with changes only after the user agreed to lose them.
    void reject() override;

    TMxXRayModuleManager& Working() { return *working_; }
    bool Changed() const { return changed_; }

    QTabWidget* PageControl;
    QWidget* tsInstances;
    QWidget* tsProfileConfig;
    QTabWidget* pcInforms;
    std::array<TXrayInformCfgFrame*, 4> Pages{};
    TInstanceTree* vtInstances;
    QPushButton* bnAdd;
    QPushButton* bnEdit;
    QPushButton* bnDelete;
    QPushButton* bnImport;
    QPushButton* bnExport;
    QPushButton* bnInfo;
    QPushButton* bnDetect;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

private:
    void FillNode(TInstanceNode& Node);
    bool Less(int Column, IXrayDeviceInstance& A, IXrayDeviceInstance& B);
    bool HeldBy(int Profile, IXrayDeviceInstance& Instance);
    void ClearPages();
    void ShowProfiles();
    void RefreshTabPictures();
    void SynchroniseSelection(const QObject* Source, IXrayDeviceInstance* Instance);
    void CellPressed(QTreeWidgetItem* Item, int Column);
    void AddClicked();
    void EditSelected();
    void DeleteSelected();
    void DetectClicked();
    void ExportClicked();
    void ImportClicked();
    // What kind of file the user chose to import.
    enum class TImportFile { Export, DriverSettings, OlderInstallation };
    // OldCode: the device code of an older installation's program file (OlderInstallation only).
    void ImportAll(const std::string& FileName, TImportFile Kind, const std::string& OldCode);
    void ImportProfile(int Profile, const std::string& FileName, TImportFile Kind, const std::string& OldCode);
    // The device code in the program file beside an older installation's settings file, in lower
    // case; raises when there is none, before anything is changed.
    std::string OlderInstallationCode(const std::string& FileName) const;
    // The older installation's settings (FileName) go to Profile through the module of OldCode.
    void ImportOlderSettings(TInformConfig& Profile, const std::string& FileName, const std::string& OldCode);
    TImportFile KindOf(const std::string& FileName) const;
    std::string DriverSettingsFile(IXRayModule& Module, const std::string& FileName) const;
    // The user's choice of a file, empty when none.
    std::string ChooseFile(QFileDialog& Dialog);
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void CloseLists();

    TXrayConfigSources sources_;
    std::unique_ptr<TMxXRayModuleManager> working_;
    std::unique_ptr<QFileDialog> saveDialog_;
    std::unique_ptr<QFileDialog> openDialog_;
    std::string folder_;
    bool changed_ = false;
    const QObject* synchronising_ = nullptr;
};

}  // namespace orbenta
