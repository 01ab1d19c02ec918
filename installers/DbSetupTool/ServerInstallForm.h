// The database installer's main window: the practice's shared folder, the database kind recorded
// in its "Config/StorageEngine.ini", what that kind needs on this computer (with the installation
// of what is missing), and the creation and upgrade of a database of that kind. The window keeps
// the file's content in memory, changes the backend's settings there and writes the whole copy
// back after configuring, after creating a database the user selects and after choosing another
// kind; the kind itself ([Dbase] DentistDbType) changes only when the window closes, after asking.
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>

#include "foundation/settings/HvxSettingsStorageIntf.h"
#include "installers/DbSetupTool/DbSetupSettings.h"
#include "installers/DbSetupTool/Dependencies.h"
#include "platform/rtl/StringList.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTextBrowser;
class QToolButton;

namespace orbenta {

class TDbFirebirdParams;
class TDbMsSqlParams;
class TDbParadoxParams;
class TScriptOutputStrings;
class TSettingsObjectFactory;
class TSettingsObjectFactoryList;

// What the window works with besides its own state.
struct TServerInstallSetup {
    // Where the shared folder is kept.
    TDbSetupProgramIni ProgramIni;
    TPackageTools Tools = SystemPackageTools();
    // The Firebird script tool.
    std::string FbToolProgram = "/usr/bin/isql-fb";
    // The Paradox demo tables; empty: none.
    std::string ParadoxDemoFolder;
    // The version text in the caption.
    std::string Version;
    bool PreRelease = false;
};

// The backend keys the window tells apart.
inline constexpr const char* kParadoxKey = "Ob3DbParadox";
inline constexpr const char* kMsSqlKey = "Ob3DbSqlServer";
inline constexpr const char* kMsSqlExtImgsKey = "Ob3DbSqlServerExtImgs";
inline constexpr const char* kFirebirdKey = "Ob3Firebird";
inline constexpr const char* kFirebirdExtImgsKey = "Ob3FirebirdExtImgs";

class TServerInstallForm : public QMainWindow {
public:
    // The backends must be installed (their classes set) before; the list is made here. Loads
    // the installation's setting keys (LoadProgramInstallationKeys) for the passwords it seals.
    explicit TServerInstallForm(TServerInstallSetup Setup, QWidget* Owner = nullptr);
    ~TServerInstallForm() override;

    // Loads the folder of FilesRootEdit when it differs from the one loaded last.
    void FilesRootEditChange();
    // Loads the folder of FilesRootEdit: its writability, Config and StorageEngine.ini.
    void LoadSharedFolder();
    void RefreshWindow();
    // The "Install" link of the dependency at Index of the shown list.
    void DependencyLinkClicked(int Index);
    void CreateDbBtnClick();
    void UpdateDbBtnClick();
    void DbTypeCfgBtnClick();
    void DatabaseTypeSelected();
    void LanguageSelected();
    void LogBtnClick();

    // The backend chosen; none allowed.
    TSettingsObjectFactory* SelectedFactory() const { return selected_; }
    TSettingsObjectFactoryList& Factories() { return *factories_; }
    // The in-memory copy of StorageEngine.ini; none while no folder is loaded.
    ISettingsStorage* MemStorage() const { return memStorage_.get(); }
    // The dependencies shown for the chosen kind; none for a kind without a list.
    const TDependencyList* ShownDependencies() const { return shown_; }

    // Runs the upgrade of the chosen kind into its protocol lines; the parameter objects' own
    // upgrade unless set (a test gives the lines another tool would print).
    std::function<bool(const std::string& Key, TScriptOutputStrings& Lines)> RunUpgrade;

    QLabel* LanguageLabel;
    QComboBox* LanguageComboBox;
    QLabel* FilesRootLabel;
    QLineEdit* FilesRootEdit;
    QToolButton* SelectFilesRootBtn;
    QLabel* DatabaseTypeLabel;
    QComboBox* DatabaseTypeComboBox;
    QPushButton* DbTypeCfgBtn;
    QCheckBox* cbEnableSecureMode;
    QWidget* SqlServerToolsPanel;
    QWidget* ParadoxToolsPanel;
    QWidget* FirebirdToolsPanel;
    QTextBrowser* MsSqlDependenciesForm;
    QTextBrowser* ParadoxDependenciesForm;
    QTextBrowser* FirebirdDependenciesForm;
    QPushButton* CreateMsSqlDbBtn;
    QPushButton* UpdateMsSqlDbBtn;
    QPushButton* CreateParadoxDbBtn;
    QPushButton* UpdateParadoxDbBtn;
    QPushButton* CreateFirebirdDbBtn;
    QPushButton* UpdateFirebirdDbBtn;
    QPushButton* LogBtn;
    QLabel* LogLabel;
    QPlainTextEdit* LogMemo;
    QStatusBar* StatusBar;
    QLabel* StatusLabel;

protected:
    // Asks before changing the recorded kind to the chosen one.
    void closeEvent(QCloseEvent* Event) override;

private:
    QWidget* MakePanel(const char* Name, QTextBrowser*& Box, const char* BoxName, QPushButton*& Create,
                       const char* CreateName, QPushButton*& Update, const char* UpdateName);
    void SetCaptions();
    void SetStatus(const std::string& Text);
    void ShowLog(bool Show);
    // The chosen backend's settings as their description tells them; empty without a backend.
    std::string BackendDescription() const;
    // The Config folder of the shared folder for an action; made when Create and missing.
    std::string ConfigFolder(bool Create) const;
    // The whole memory storage into StorageEngine.ini.
    void WriteStorageIni();
    void WriteSecureMode();
    // The chosen backend's settings into the parameter objects.
    void LoadParams();
    // The parameters of a created database into the chosen backend's settings, and those into
    // the memory storage.
    void SelectCreatedDatabase(const std::function<void(class TObjectSettings&)>& Store);
    void CreateDatabase();
    TDependencyList* DependenciesOf(const std::string& Key);
    QTextBrowser* BoxOf(const std::string& Key);
    bool RequireInstalled(const TDependencyList& List, const std::string& Package, const std::string& Message);
    std::string ChosenKey() const;
    bool DefaultUpgrade(const std::string& Key, TScriptOutputStrings& Lines);

    TServerInstallSetup setup_;
    std::unique_ptr<TSettingsObjectFactoryList> factories_;
    TSettingsObjectFactory* selected_ = nullptr;
    IntfPtr<ISettingsStorage> memStorage_;
    std::string loadedFolder_;
    bool folderLoaded_ = false;
    std::string storageIni_;
    std::unique_ptr<TDbFirebirdParams> fbParams_;
    std::unique_ptr<TDbMsSqlParams> msSqlParams_;
    std::unique_ptr<TDbParadoxParams> paradoxParams_;
    TStringList lines_;
    std::unique_ptr<TScriptOutputStrings> collector_;
    TDependencyList msSqlDependencies_;
    TDependencyList paradoxDependencies_;
    TDependencyList firebirdDependencies_;
    TDependencyList* shown_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace orbenta
