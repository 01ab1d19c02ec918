/*
 * Runs the installer's main window: the user picks a shared folder and a database type, then
 * configures, creates or upgrades the database. Loading a folder copies its storage file into
 * memStorage_ and sets selected_. Later steps change these two, write them back with
 * WriteStorageIni and redraw with RefreshWindow. An empty storageIni_ means that nothing can be
 * recorded for the folder. Dependency installs and upgrades share the line buffer lines_, which
 * each run clears before it starts.
 */
#include "installers/DbSetupTool/ServerInstallForm.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <filesystem>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/ui/LanguageCombo.h"
#include "foundation/util/SystemFolders.h"
#include "installers/DbSetupTool/CreateDbForms.h"
#include "installers/common/ScriptOutputStrings.h"
#include "installers/db_setup/DbFirebirdParams.h"
#include "installers/db_setup/DbMsSqlParams.h"
#include "installers/db_setup/DbParadoxParams.h"
#include "installers/db_setup/MsSqlInstallerScripts.h"
#include "model/storage_api/DbConnection.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "settings_ui/storage/SqlStorageCfgDlg.h"
#include "storage/firebird/FbSchema.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/paradox/ParadoxSettings.h"
#include "storage/sqlserver/SqlServerSettings.h"

namespace orbenta {

namespace {

constexpr int32_t kLanguageText = 990;
constexpr int32_t kSharedFolderText = 1852;
constexpr int32_t kConfigureText = 296;
constexpr int32_t kDatabaseTypeText = 1548;
constexpr int32_t kCreateDatabaseText = 1550;
constexpr int32_t kUpgradeDatabaseText = 1851;
constexpr int32_t kLogText = 319;
constexpr int32_t kUpgradeQuestionText = 1864;
constexpr int32_t kBackupWarningText = 1865;
constexpr int32_t kSharedFolderMissingText = 1884;
constexpr int32_t kSelectCreatedText = 1885;

// Compared with whole output lines after an SQL Server upgrade, so the text must match exactly for
// the line to be dropped from the log.
const char* const kMsSqlCautionLine =
    "Caution: Changing any part of an object name could break scripts and stored procedures.";

// The external-images variants share the panel, the creation dialog and the upgrade of their plain
// kind.
bool IsMsSqlKey(const std::string& Key) { return Key == kMsSqlKey || Key == kMsSqlExtImgsKey; }
bool IsFirebirdKey(const std::string& Key) { return Key == kFirebirdKey || Key == kFirebirdExtImgsKey; }

// Empty when a file can be made and removed in Folder, else the reason.
std::string WritabilityProblem(const std::string& Folder)
{
    // A real file is made because permission bits do not tell what the server behind a network
    // share allows. The fresh GUID and O_EXCL keep the probe from touching a file that is already
    // there.
    const std::string probe = IncludeTrailingPathDelimiter(Folder) + TGUID::NewGuid().ToString() + ".txt";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return SysErrorMessage(errno);
    ::close(fd);
    // A folder where files can be made but not removed counts as a problem too.
    if (::unlink(probe.c_str()) != 0) return SysErrorMessage(errno);
    return {};
}

// For names and descriptions placed into the dependency boxes, where "<" or "&" would otherwise be
// read as markup.
std::string HtmlText(const std::string& Text) { return Q(Text).toHtmlEscaped().toStdString(); }

}  // namespace

// Builds the widgets first, then the parameter objects and dependency lists, then the captions and
// database types. The signals are connected after that, and the folder remembered from the last
// run is loaded at the very end, when all that RefreshWindow touches exists.
TServerInstallForm::TServerInstallForm(TServerInstallSetup Setup, QWidget* Owner)
    : QMainWindow(Owner), setup_(std::move(Setup))
{
    // The storage configuration it writes holds the database passwords, sealed with the keys every
    // program of the installation opens them with.
    LoadProgramInstallationKeys(SystemFolderPath(TSystemFolder::CommonData));
    setObjectName("ServerInstallForm");
    auto* central = new QWidget(this);
    setCentralWidget(central);

    LanguageLabel = new QLabel(central);
    LanguageLabel->setObjectName("LanguageLabel");
    LanguageComboBox = new QComboBox(central);
    LanguageComboBox->setObjectName("LanguageComboBox");
    FilesRootLabel = new QLabel(central);
    FilesRootLabel->setObjectName("FilesRootLabel");
    FilesRootEdit = new QLineEdit(central);
    FilesRootEdit->setObjectName("FilesRootEdit");
    SelectFilesRootBtn = FolderButton(central, "SelectFilesRootBtn");
    DatabaseTypeLabel = new QLabel(central);
    DatabaseTypeLabel->setObjectName("DatabaseTypeLabel");
    DatabaseTypeComboBox = new QComboBox(central);
    DatabaseTypeComboBox->setObjectName("DatabaseTypeComboBox");
    DbTypeCfgBtn = new QPushButton(central);
    DbTypeCfgBtn->setObjectName("DbTypeCfgBtn");
    DbTypeCfgBtn->setIcon(QIcon::fromTheme("document-properties"));
    cbEnableSecureMode = new QCheckBox("Enable secure mode", central);
    cbEnableSecureMode->setObjectName("cbEnableSecureMode");
    SqlServerToolsPanel = MakePanel("SqlServerToolsPanel", MsSqlDependenciesForm, "MsSqlDependenciesForm",
                                    CreateMsSqlDbBtn, "CreateMsSqlDbBtn", UpdateMsSqlDbBtn, "UpdateMsSqlDbBtn");
    ParadoxToolsPanel = MakePanel("ParadoxToolsPanel", ParadoxDependenciesForm, "ParadoxDependenciesForm",
                                  CreateParadoxDbBtn, "CreateParadoxDbBtn", UpdateParadoxDbBtn, "UpdateParadoxDbBtn");
    FirebirdToolsPanel = MakePanel("FirebirdToolsPanel", FirebirdDependenciesForm, "FirebirdDependenciesForm",
                                   CreateFirebirdDbBtn, "CreateFirebirdDbBtn", UpdateFirebirdDbBtn, "UpdateFirebirdDbBtn");
    LogBtn = new QPushButton(central);
    LogBtn->setObjectName("LogBtn");
    LogLabel = new QLabel(central);
    LogLabel->setObjectName("LogLabel");
    LogMemo = new QPlainTextEdit(central);
    LogMemo->setObjectName("LogMemo");
    LogMemo->setReadOnly(true);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusLabel = new QLabel(StatusBar);
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->setMinimumWidth(400);
    // The status shows folder names and system messages, which must not be taken for rich text.
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusBar->addWidget(StatusLabel, 1);
    setStatusBar(StatusBar);

    auto* grid = new QGridLayout;
    grid->addWidget(LanguageLabel, 0, 0);
    grid->addWidget(LanguageComboBox, 0, 1, 1, 2);
    grid->addWidget(FilesRootLabel, 1, 0);
    grid->addWidget(FilesRootEdit, 1, 1);
    grid->addWidget(SelectFilesRootBtn, 1, 2);
    grid->addWidget(DatabaseTypeLabel, 2, 0);
    grid->addWidget(DatabaseTypeComboBox, 2, 1);
    grid->addWidget(DbTypeCfgBtn, 2, 2);
    grid->addWidget(cbEnableSecureMode, 3, 1);
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(LogBtn);
    logRow->addWidget(LogLabel, 1);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(grid);
    // The three panels share one place: only the chosen kind's shows.
    for (QWidget* panel : {SqlServerToolsPanel, ParadoxToolsPanel, FirebirdToolsPanel}) layout->addWidget(panel);
    layout->addLayout(logRow);
    layout->addWidget(LogMemo, 1);

    fbParams_ = std::make_unique<TDbFirebirdParams>(*GlobalLangManager);
    fbParams_->ToolProgram = setup_.FbToolProgram;
    msSqlParams_ = std::make_unique<TDbMsSqlParams>(*GlobalLangManager);
    paradoxParams_ = std::make_unique<TDbParadoxParams>();
    memStorage_ = MakeIntf<TMemStorage>();
    // The collector writes into lines_, so whatever a tool prints can be read from there once its
    // run has ended.
    collector_ = std::make_unique<TScriptOutputStrings>(lines_);
    // The dependencies keep a reference to the tools, so they get the member, which lives as long
    // as the window. The Setup parameter would be gone after the constructor.
    msSqlDependencies_ = MsSqlDependencies(setup_.Tools);
    firebirdDependencies_ = FirebirdDependencies(setup_.Tools);

    ShowLog(false);
    // The index is raised to 0 before the cast, as a negative one would become a huge array
    // position.
    FillLanguageCombo(LanguageComboBox, LanguageCodes[static_cast<size_t>(std::max(
                                            0, LanguageCodeIndex("us")))]);
    SetCaptions();
    // Version "5.2" of a pre-release build shows as "5.2-Beta".
    const std::string version = setup_.Version + (setup_.PreRelease ? "-Beta" : "");
    setWindowTitle(Q(Format("%s Database installer [%s]", std::string("Orbenta"), version)));

    factories_ = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
    RegisterDbConnectionFactories(*factories_, DbMaskReplicationAndInstallers);
    // Each entry carries its position in factories_ as data. RefreshWindow and
    // DatabaseTypeSelected use that number to get from the entry to the factory and back.
    for (int i = 0; i < factories_->Count(); ++i)
        DatabaseTypeComboBox->addItem(Q(factories_->GetItem(i)->Caption()), i);
    // Nothing is chosen until a shared folder names its type.
    DatabaseTypeComboBox->setCurrentIndex(-1);

    connect(LanguageComboBox, &QComboBox::activated, this, [this] { RunStep([this] { LanguageSelected(); }); });
    connect(FilesRootEdit, &QLineEdit::editingFinished, this, [this] { RunStep([this] { FilesRootEditChange(); }); });
    connect(SelectFilesRootBtn, &QToolButton::clicked, this, [this] {
        RunStep([this] {
            const std::string folder = ChooseFolder(this, GetLangStr(kSharedFolderText), S(FilesRootEdit->text()));
            // An empty result means that no folder was chosen, so the loaded one stays.
            if (folder.empty()) return;
            FilesRootEdit->setText(Q(folder));
            // Setting the text from code does not emit editingFinished, so the load has to be
            // called here.
            LoadSharedFolder();
        });
    });
    // The activated signal comes only from the user's choice. RefreshWindow can therefore set the
    // current index without starting a type change.
    connect(DatabaseTypeComboBox, &QComboBox::activated, this, [this] { RunStep([this] { DatabaseTypeSelected(); }); });
    connect(DbTypeCfgBtn, &QPushButton::clicked, this, [this] { RunStep([this] { DbTypeCfgBtnClick(); }); });
    // One handler serves the three buttons, because the kind is taken from selected_ and not from
    // the button.
    for (QPushButton* button : {CreateMsSqlDbBtn, CreateParadoxDbBtn, CreateFirebirdDbBtn})
        connect(button, &QPushButton::clicked, this, [this] { RunStep([this] { CreateDbBtnClick(); }); });
    for (QPushButton* button : {UpdateMsSqlDbBtn, UpdateParadoxDbBtn, UpdateFirebirdDbBtn})
        connect(button, &QPushButton::clicked, this, [this] { RunStep([this] { UpdateDbBtnClick(); }); });
    for (QTextBrowser* box : {MsSqlDependenciesForm, ParadoxDependenciesForm, FirebirdDependenciesForm})
        connect(box, &QTextBrowser::anchorClicked, this, [this](const QUrl& Link) {
            bool number = false;
            // The link's address is the position of the dependency in shown_, as RefreshWindow
            // wrote it. Anything that is not a number is ignored.
            const int index = Link.toString().toInt(&number);
            if (number) RunStep([this, index] { DependencyLinkClicked(index); });
        });
    connect(LogBtn, &QPushButton::clicked, this, [this] { LogBtnClick(); });

    FilesRootEdit->setText(Q(setup_.ProgramIni.ReadServerFolder()));
    RunStep([this] { LoadSharedFolder(); });
}

TServerInstallForm::~TServerInstallForm()
{
    // The storage goes before the registry that made the backend.
    memStorage_ = nullptr;
    selected_ = nullptr;
}

// Fills the window's box and button members through the reference parameters and returns the panel
// hidden. RefreshWindow later shows the one that fits the chosen type.
QWidget* TServerInstallForm::MakePanel(const char* Name, QTextBrowser*& Box, const char* BoxName,
                                        QPushButton*& Create, const char* CreateName, QPushButton*& Update,
                                        const char* UpdateName)
{
    auto* panel = new QWidget(centralWidget());
    panel->setObjectName(Name);
    Box = new QTextBrowser(panel);
    Box->setObjectName(BoxName);
    // With links left to the browser, a click on "Install" would try to open a document named "0".
    // Switched off, the click only emits anchorClicked.
    Box->setOpenLinks(false);
    Box->setOpenExternalLinks(false);
    // The pictures of an installed (0) and a missing (1) dependency.
    Box->document()->addResource(QTextDocument::ImageResource, QUrl("idx:0"),
                                 QIcon::fromTheme("emblem-default").pixmap(16, 16));
    Box->document()->addResource(QTextDocument::ImageResource, QUrl("idx:1"),
                                 QIcon::fromTheme("dialog-error").pixmap(16, 16));
    Create = new QPushButton(panel);
    Create->setObjectName(CreateName);
    Create->setIcon(QIcon::fromTheme("document-new"));
    Update = new QPushButton(panel);
    Update->setObjectName(UpdateName);
    Update->setIcon(QIcon::fromTheme("system-software-update"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Create);
    buttons->addWidget(Update);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Box, 1);
    layout->addLayout(buttons);
    panel->setVisible(false);
    return panel;
}

// Holds the captions that follow the language, so it runs again after each language change. Texts
// set once in the constructor, such as the window title, are not touched.
void TServerInstallForm::SetCaptions()
{
    LanguageLabel->setText(Q(GetLangStr(kLanguageText)));
    FilesRootLabel->setText(Q(GetLangStr(kSharedFolderText)));
    DbTypeCfgBtn->setText(Q(GetLangStr(kConfigureText)));
    DatabaseTypeLabel->setText(Q(GetLangStr(kDatabaseTypeText)));
    for (QPushButton* button : {CreateMsSqlDbBtn, CreateParadoxDbBtn, CreateFirebirdDbBtn})
        button->setText(Q(GetLangStr(kCreateDatabaseText)));
    for (QPushButton* button : {UpdateMsSqlDbBtn, UpdateParadoxDbBtn, UpdateFirebirdDbBtn})
        button->setText(Q(GetLangStr(kUpgradeDatabaseText)));
    LogLabel->setText(Q(GetLangStr(kLogText)));
}

void TServerInstallForm::SetStatus(const std::string& Text) { StatusLabel->setText(Q(Text)); }

void TServerInstallForm::ShowLog(bool Show)
{
    LogMemo->setVisible(Show);
    LogBtn->setIcon(QIcon::fromTheme(Show ? "go-up" : "go-down"));
    // The window only grows to make room for the log and keeps its height when the log is hidden.
    if (Show) resize(width(), std::max(height(), sizeHint().height()));
}

void TServerInstallForm::LogBtnClick() { ShowLog(!LogMemo->isVisible()); }

// Empty when no type is chosen. An empty key matches no kind, so all three panels are hidden.
std::string TServerInstallForm::ChosenKey() const { return selected_ ? selected_->Name() : std::string(); }

// Describes the configuration held in memory, which is what the next WriteStorageIni would store.
// The settings object is a temporary one, loaded just for its text.
std::string TServerInstallForm::BackendDescription() const
{
    if (!selected_) return {};
    const std::unique_ptr<TObjectSettings> settings = selected_->CreateSettings();
    if (!settings) return {};
    settings->LoadFromStorage(*memStorage_);
    return settings->GetDisplayText();
}

void TServerInstallForm::FilesRootEditChange()
{
    // The field reports the end of editing on Enter and again when it loses the focus, so an
    // unchanged text is not loaded twice. folderLoaded_ tells an empty folder that was loaded from
    // none loaded yet.
    if (folderLoaded_ && S(FilesRootEdit->text()) == loadedFolder_) return;
    LoadSharedFolder();
}

// Replaces the whole state of the window by that of the typed folder. A missing or unwritable
// folder raises nothing and leaves storageIni_ empty, while a Config folder that cannot be made or
// a storage file that cannot be read raises after the window is refreshed.
void TServerInstallForm::LoadSharedFolder()
{
    const std::string folder = S(FilesRootEdit->text());
    // Noted before anything can fail, so that a folder with an error is not loaded again each time
    // the field loses the focus.
    loadedFolder_ = folder;
    folderLoaded_ = true;
    // The former folder's choice and settings are dropped first. Otherwise a failure further down
    // could leave them in memory, to be written into the new folder later.
    selected_ = nullptr;
    memStorage_ = MakeIntf<TMemStorage>();
    storageIni_.clear();
    DbTypeCfgBtn->setVisible(false);
    SetStatus("");
    try {
        if (!folder.empty() && DirectoryExists(folder)) {
            if (const std::string problem = WritabilityProblem(folder); problem.empty()) {
                DbTypeCfgBtn->setVisible(true);
                const std::string config = IncludeTrailingPathDelimiter(folder) + "Config";
                if (!DirectoryExists(config) && MakeFolders(config) != 0)
                    throw Exception("Could not create database config folder: \r\n\r\n" + config);
                // Set only once the folder has proved writable and its Config folder exists, which
                // is what the other methods read from a non-empty value.
                storageIni_ = config + "/StorageEngine.ini";
            } else {
                SetStatus(Format("Server folder is not writable: %s, %s", folder, problem));
            }
        }
        if (!storageIni_.empty() && FileExists(storageIni_)) {
            const std::unique_ptr<TMemIniFile> file = ReadSharedStorageIni(storageIni_);
            const std::string key = file->ReadString("Dbase", "DentistDbType", "");
            if (!key.empty()) selected_ = factories_->FindByName(key);
            // The contents are copied into memory because the ini object ends with this block.
            // Everything is taken over, since WriteStorageIni later rebuilds the file from
            // memStorage_ alone.
            memStorage_->CopyFrom(*MakeIntf<TCustomIniFileStorage>(file.get(), false));
        }
    } catch (...) {
        // Shows the state reached so far before the error goes on, as the panels would otherwise
        // still belong to the former folder.
        RefreshWindow();
        throw;
    }
    RefreshWindow();
    // Reached when no step has raised, so a folder whose settings could not be read is not
    // remembered. A missing or unwritable one is, because it only affects the status line.
    setup_.ProgramIni.WriteServerFolder(folder);
}

// Must return a list for the same keys for which BoxOf returns a box: RefreshWindow tests the box
// alone and then uses the list.
TDependencyList* TServerInstallForm::DependenciesOf(const std::string& Key)
{
    if (Key == kParadoxKey) return &paradoxDependencies_;
    if (IsMsSqlKey(Key)) return &msSqlDependencies_;
    if (Key == kFirebirdKey) return &firebirdDependencies_;
    return nullptr;
}

QTextBrowser* TServerInstallForm::BoxOf(const std::string& Key)
{
    if (Key == kParadoxKey) return ParadoxDependenciesForm;
    if (IsMsSqlKey(Key)) return MsSqlDependenciesForm;
    if (Key == kFirebirdKey) return FirebirdDependenciesForm;
    return nullptr;
}

// Copies the stored settings into the parameter object of their kind, which the creation dialogs
// and upgrades work with. The type of the settings object decides which one is filled, and the
// others keep their values. Called again before each use, it discards edits that were never
// stored.
void TServerInstallForm::LoadParams()
{
    if (!selected_) return;
    const std::unique_ptr<TObjectSettings> settings = selected_->CreateSettings();
    if (!settings) return;
    settings->LoadFromStorage(*memStorage_);
    if (auto* firebird = dynamic_cast<TFirebirdDbSettings*>(settings.get())) {
        fbParams_->Server = firebird->Server;
        fbParams_->AppUser = firebird->User;
        fbParams_->AppPassword = firebird->Password;
        fbParams_->DatabaseFile = firebird->DbFilename;
        fbParams_->ServerFolder = loadedFolder_;
    }
    if (auto* sqlServer = dynamic_cast<TSqlServerSettings*>(settings.get())) {
        msSqlParams_->Server = sqlServer->DataSource;
        msSqlParams_->WindowsAuthentication = sqlServer->Authentication == ssaWindows;
        msSqlParams_->LoginId = sqlServer->UserName;
        msSqlParams_->Password = sqlServer->Password;
        // An empty name is not copied, so the parameter object keeps the database name it already
        // has.
        if (!sqlServer->Database.empty()) msSqlParams_->DatabaseName = sqlServer->Database;
    }
    if (auto* paradox = dynamic_cast<TParadoxSettings*>(settings.get())) paradoxParams_->DatabaseFolder = paradox->DbPath;
}

// Redraws everything that depends on the folder and the chosen type, and reloads the parameter
// objects on the way. It reads selected_, memStorage_ and storageIni_, so callers change those
// first.
void TServerInstallForm::RefreshWindow()
{
    const std::string key = ChosenKey();
    DbTypeCfgBtn->setVisible(!storageIni_.empty() && selected_ != nullptr);
    SqlServerToolsPanel->setVisible(IsMsSqlKey(key));
    ParadoxToolsPanel->setVisible(key == kParadoxKey);
    FirebirdToolsPanel->setVisible(IsFirebirdKey(key));
    // Stays -1, which clears the combo box, when no type is chosen.
    int item = -1;
    for (int i = 0; i < factories_->Count(); ++i)
        if (factories_->GetItem(i) == selected_) item = DatabaseTypeComboBox->findData(i);
    DatabaseTypeComboBox->setCurrentIndex(item);

    const std::string description = BackendDescription();
    LoadParams();
    for (QTextBrowser* box : {MsSqlDependenciesForm, ParadoxDependenciesForm, FirebirdDependenciesForm}) box->clear();
    // Set together with the box's text, because the links written below are positions in this
    // list.
    shown_ = DependenciesOf(key);
    QTextBrowser* box = BoxOf(key);
    if (!box) return;
    std::string html = Format("<FONT color=\"#0000FF\">[%s]</FONT>", HtmlText(description)) + "<BR><BR>";
    if (!shown_->empty()) {
        html += "Dependencies:<UL>";
        for (size_t i = 0; i < shown_->size(); ++i) {
            const TDependency& dependency = *(*shown_)[i];
            // The two numbers differ in meaning: the picture tells the state, the link the
            // position. A missing second dependency gets picture "idx:1" and a link to "1", a
            // missing first one picture "idx:1" and a link to "0".
            html += Format("<LI>%s&nbsp;&nbsp;<IMG src=\"idx:%d\">", HtmlText(dependency.Name()),
                           dependency.Installed() ? 0 : 1);
            if (!dependency.Installed()) html += Format("&nbsp;&nbsp;<A href=\"%d\">Install</A>", static_cast<int>(i));
            html += "</LI>";
        }
        html += "</UL>";
    }
    box->setHtml(Q(html));
}

// Installs the dependency behind a link, then asks dpkg-query again and redraws, so that the
// picture and the link follow the real state.
void TServerInstallForm::DependencyLinkClicked(int Index)
{
    // The index comes from link text, so it is checked against the list that is shown now.
    if (!shown_ || Index < 0 || static_cast<size_t>(Index) >= shown_->size()) return;
    TDependency& dependency = *(*shown_)[static_cast<size_t>(Index)];
    lines_.Clear();
    bool installed = false;
    try {
        installed = dependency.Install(*collector_);
    } catch (...) {
        // On failure the log is opened as well, since the tool's output usually holds the reason.
        // The package is checked again because a failed run may still have changed it.
        LogMemo->setPlainText(Q(lines_.Text()));
        ShowLog(true);
        dependency.Check();
        RefreshWindow();
        throw;
    }
    LogMemo->setPlainText(Q(lines_.Text()));
    dependency.Check();
    RefreshWindow();
    // The command can succeed without the package ending up installed. A user who declined gets no
    // message, as installed is false then.
    if (installed && !dependency.Installed()) throw Exception("Failed to install " + dependency.Name());
}

// Returns the Config path of the loaded folder and raises when that folder is not there. With
// Create false the Config folder itself is not checked.
std::string TServerInstallForm::ConfigFolder(bool Create) const
{
    if (loadedFolder_.empty() || !DirectoryExists(loadedFolder_)) throw Exception(GetLangStr(kSharedFolderMissingText));
    const std::string config = IncludeTrailingPathDelimiter(loadedFolder_) + "Config";
    if (Create && !DirectoryExists(config) && MakeFolders(config) != 0)
        throw Exception("Could not create database config folder: \r\n\r\n" + config);
    return config;
}

void TServerInstallForm::WriteStorageIni()
{
    // Called for its check alone: the shared folder may have vanished since it was loaded. If it
    // is still there, an empty storageIni_ below means that it was not writable.
    ConfigFolder(false);
    if (storageIni_.empty())
        throw Exception(Format("Server folder is not writable: %s", loadedFolder_));
    // It holds the sealed database passwords: open to nobody else, whatever the umask.
    if (const int error = PrepareSecretFile(storageIni_); error != 0)
        throw EFCreateError::ForFile(storageIni_, SysErrorMessage(error));
    // The object starts from empty text instead of the file's contents, so keys that are no longer
    // in memStorage_ disappear from the file.
    TMemIniFile ini(storageIni_, std::string_view());
    MakeIntf<TCustomIniFileStorage>(&ini, false)->CopyFrom(*memStorage_);
    ini.UpdateFile();
}

void TServerInstallForm::WriteSecureMode()
{
    std::string config;
    try {
        config = ConfigFolder(true);
    } catch (const std::exception&) {
        throw Exception("Can not set secure mode because config directory does not exists.");
    }
    // The existing file is read first and only this one option changes, so the other common
    // settings stay.
    TMemIniFile ini(config + "/CommonSettings.ini");
    ini.WriteBool("Options", "eam", cbEnableSecureMode->isChecked());
    ini.UpdateFile();
}

// Looks at the flag from the last Check and does not ask dpkg-query again. Only the named package
// counts, and a list without it passes.
bool TServerInstallForm::RequireInstalled(const TDependencyList& List, const std::string& Package,
                                          const std::string& Message)
{
    for (const std::unique_ptr<TDependency>& dependency : List) {
        auto* package = dynamic_cast<TDebianPackageDependency*>(dependency.get());
        if (package && package->Package() == Package && !package->Installed()) {
            ShowErrorMsg(Message);
            return false;
        }
    }
    return true;
}

// Takes the stored settings, lets Store change its fields and saves them back, so values that
// Store does not set are kept. selected_ must not be null, which CreateDatabase ensures by calling
// it only for a known key.
void TServerInstallForm::SelectCreatedDatabase(const std::function<void(TObjectSettings&)>& Store)
{
    const std::unique_ptr<TObjectSettings> settings = selected_->CreateSettings();
    if (!settings) return;
    settings->LoadFromStorage(*memStorage_);
    Store(*settings);
    settings->SaveToStorage(*memStorage_);
    // Written before the refresh, which reloads the parameter objects from the same memory.
    WriteStorageIni();
    RefreshWindow();
}

void TServerInstallForm::CreateDatabase()
{
    const std::string key = ChosenKey();
    // The dialogs start from the stored configuration and not from what an earlier, cancelled
    // dialog left in the parameter objects.
    LoadParams();
    const auto askSelection = [] {
        return AppMessageDlg(GetLangStr(kSelectCreatedText), TMsgDlgType::mtConfirmation,
                             {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) == mrYes;
    };
    if (IsFirebirdKey(key)) {
        TCreateDbFirebirdForm form(this, *fbParams_);
        // The database already exists when the question is asked. Answering No only leaves the
        // storage configuration as it was.
        if (form.exec() != QDialog::Accepted || !askSelection()) return;
        const TCreateDbFirebirdForm::TCreatedUsers users = form.CreatedUsers();
        SelectCreatedDatabase([&](TObjectSettings& Settings) {
            auto* firebird = dynamic_cast<TFirebirdDbSettings*>(&Settings);
            if (!firebird) return;
            // The dialog has put the parameter object's own credentials back by now, so those of
            // the new database are set here before they are saved.
            fbParams_->AppUser = users.AppUser;
            fbParams_->AppPassword = users.AppPassword;
            fbParams_->BackupPassword = users.BackupPassword;
            fbParams_->SaveToSettings(*firebird, *memStorage_);
            // Needed for this one save, so it does not stay in the parameter object.
            fbParams_->BackupPassword.clear();
        });
    } else if (IsMsSqlKey(key)) {
        TCreateDbMsSqlForm form(this, *msSqlParams_);
        if (form.exec() != QDialog::Accepted || !askSelection()) return;
        SelectCreatedDatabase([&](TObjectSettings& Settings) {
            auto* sqlServer = dynamic_cast<TSqlServerSettings*>(&Settings);
            if (!sqlServer) return;
            // The reverse of the copying in LoadParams. A field added to one of them belongs in
            // the other too.
            sqlServer->DataSource = msSqlParams_->Server;
            sqlServer->Authentication = msSqlParams_->WindowsAuthentication ? ssaWindows : ssaSqlServer;
            sqlServer->UserName = msSqlParams_->LoginId;
            sqlServer->Password = msSqlParams_->Password;
            sqlServer->Database = msSqlParams_->DatabaseName;
        });
    } else if (key == kParadoxKey) {
        TCreateDbParadoxForm form(this, *paradoxParams_, setup_.ParadoxDemoFolder);
        if (form.exec() != QDialog::Accepted || !askSelection()) return;
        SelectCreatedDatabase([&](TObjectSettings& Settings) {
            if (auto* paradox = dynamic_cast<TParadoxSettings*>(&Settings)) paradox->DbPath = paradoxParams_->DatabaseFolder;
        });
    }
}

void TServerInstallForm::CreateDbBtnClick()
{
    SetStatus("");
    if (IsMsSqlKey(ChosenKey()) &&
        !RequireInstalled(msSqlDependencies_, "tdsodbc", "FreeTDS ODBC driver for SQL Server is not installed"))
        return;
    try {
        CreateDatabase();
    } catch (...) {
        WriteSecureMode();
        throw;
    }
    // CreateDatabase also returns normally after a cancelled dialog, so the secure mode is stored
    // then as well.
    WriteSecureMode();
}

// Used when RunUpgrade is not set. The result only tells whether the run went through, and the
// caller reads the outcome from Lines.
bool TServerInstallForm::DefaultUpgrade(const std::string& Key, TScriptOutputStrings& Lines)
{
    if (IsFirebirdKey(Key)) return fbParams_->Update(Lines);
    if (IsMsSqlKey(Key)) return msSqlParams_->Update(Lines);
    return false;
}

// Upgrades the chosen database and judges the run by the lines it leaves behind. Paradox takes its
// own short way without a question. For the servers the user confirms first, then the run fills
// lines_, and UpgradeOutcomeOf turns these into the message shown.
void TServerInstallForm::UpdateDbBtnClick()
{
    SetStatus("");
    LogMemo->clear();
    const std::string key = ChosenKey();
    if (IsMsSqlKey(key) &&
        !RequireInstalled(msSqlDependencies_, "tdsodbc", "FreeTDS ODBC driver for SQL Server is not installed"))
        return;
    LoadParams();
    lines_.Clear();
    if (key == kParadoxKey) {
        paradoxParams_->Update();
        LogMemo->setPlainText(Q(lines_.Text()));
        return;
    }
    if (!IsFirebirdKey(key) && !IsMsSqlKey(key)) return;
    if (AppMessageDlg(GetLangStr(kUpgradeQuestionText) + "\r\n\r\n" + BackendDescription() + "\r\n\r\n" +
                          GetLangStr(kBackupWarningText),
                      TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    // A server's administrator upgrades; the password is asked for each run and kept nowhere.
    const std::string earlierAdminPassword = fbParams_->AdminPassword;
    // Asked only for a Firebird database with a server name, and not when RunUpgrade replaces the
    // run.
    if (IsFirebirdKey(key) && !fbParams_->Server.empty() && !RunUpgrade) {
        bool ok = false;
        const QString password = QInputDialog::getText(this, windowTitle(), "Password (admin):", QLineEdit::Password,
                                                       QString(), &ok);
        // Cancelling leaves before the parameter object has been changed, so there is nothing to
        // put back.
        if (!ok) return;
        fbParams_->AdminPassword = S(password);
    }
    bool ran = false;
    try {
        ran = RunUpgrade ? RunUpgrade(key, *collector_) : DefaultUpgrade(key, *collector_);
    } catch (const std::exception& Error) {
        // The error becomes a line of the log instead of ending the method. The run then counts as
        // failed unless its lines still report the current version without an error.
        collector_->AddLine(Error.what());
    }
    // Comes after the catch, so that the typed password is dropped after a failed run too.
    fbParams_->AdminPassword = earlierAdminPassword;
    (void)ran;  // the protocol lines tell the outcome
    // Counts down because deleting a line moves the later ones up, and an upward loop would skip
    // the line after each deleted one.
    if (IsMsSqlKey(key))
        for (int i = lines_.Count() - 1; i >= 0; --i)
            if (lines_[i] == kMsSqlCautionLine) lines_.Delete(i);
    LogMemo->setPlainText(Q(lines_.Text()));
    std::vector<std::string> lines;
    for (int i = 0; i < lines_.Count(); ++i) lines.push_back(lines_[i]);
    // Each server kind has its own schema version, and the NEWVER line must equal it exactly.
    const std::string current(IsFirebirdKey(key) ? fb::kFbSchemaVersion : kMsSqlSchemaVersion);
    const TUpgradeOutcome outcome = UpgradeOutcomeOf(lines, current);
    if (outcome.Kind == TUpgradeOutcome::TKind::Failed) {
        ShowLog(true);
        ShowErrorMsg(outcome.Message);
    } else {
        ShowInfoMsg(outcome.Message);
    }
}

void TServerInstallForm::DbTypeCfgBtnClick()
{
    SetStatus("");
    // The dialog works on a copy of the choice, so selected_ stays as it is when the dialog is
    // cancelled.
    TSettingsObjectFactory* chosen = selected_;
    TSqlStorageCfgForm form(this);
    if (!form.Execute(*factories_, chosen, memStorage_)) return;
    selected_ = chosen;
    WriteStorageIni();
    RefreshWindow();
}

void TServerInstallForm::DatabaseTypeSelected()
{
    const QVariant data = DatabaseTypeComboBox->currentData();
    if (!data.isValid()) return;
    TSettingsObjectFactory* factory = factories_->GetItem(data.toInt());
    // Choosing the current type again writes nothing.
    if (factory == selected_) return;
    if (storageIni_.empty()) {
        // Nothing can be recorded: the window stays as the folder is.
        RefreshWindow();
        // Raises when the folder is missing. If it exists, the status line may still hold the
        // reason found by LoadSharedFolder, as RefreshWindow does not clear it, and the next line
        // raises with that.
        ConfigFolder(false);
        throw Exception(StatusLabel->text().isEmpty() ? GetLangStr(kSharedFolderMissingText) : S(StatusLabel->text()));
    }
    selected_ = factory;
    WriteStorageIni();
    RefreshWindow();
}

void TServerInstallForm::LanguageSelected()
{
    const QVariant data = LanguageComboBox->currentData();
    if (!data.isValid()) return;
    const std::string code = LanguageCodes[static_cast<size_t>(data.toInt())];
    // The language is switched while the manager is inactive, and the activation that follows
    // applies to the new one.
    GlobalLangManager->SetActive(false);
    GlobalLangManager->SetLangId(LangIdFromCode(code, false));
    GlobalLangManager->SetActive(true);
    SetCaptions();
    // SetCaptions covers only the fixed captions. The description in the dependency box is built
    // anew here.
    RefreshWindow();
}

// DatabaseTypeSelected does not put the new type's name into memStorage_, so the file can still
// name another type when the window closes. The user is asked then whether to change it.
void TServerInstallForm::closeEvent(QCloseEvent* Event)
{
    RunStep([this] {
        if (!selected_ || storageIni_.empty() || !FileExists(storageIni_)) return;
        // Read from disk again, so that the question compares with what the file says now and the
        // update keeps its other keys.
        const std::unique_ptr<TMemIniFile> file = ReadSharedStorageIni(storageIni_);
        if (file->ReadString("Dbase", "DentistDbType", "") == selected_->Name()) return;
        if (AppMessageDlg(Format("Change used database type to '%s'?", selected_->Caption()),
                          TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
            return;
        file->WriteString("Dbase", "DentistDbType", selected_->Name());
        file->UpdateFile();
    });
    // The answer decides only about the file: the window closes after a No as well.
    Event->accept();
}

}  // namespace orbenta
