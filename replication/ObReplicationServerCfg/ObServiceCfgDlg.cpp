/*
 * Edits the settings of one replication service instance and lets the user start and stop that
 * service. Load must run before the dialog is shown and before Save, since it sets the service
 * name and the settings folder that the other methods use. LoadDatabase follows the shared folder
 * to its storage settings, which name the database backend, and ShowDatabase displays the outcome.
 * Choosing another folder or database type runs LoadDatabase again, so storage_, backend_ and the
 * view are renewed together. Once the dialog is shown, a timer keeps the lamp and the two service
 * buttons up to date.
 */
#include "replication/ObReplicationServerCfg/ObServiceCfgDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/CursorStack.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "settings_ui/storage/SqlStorageCfgDlg.h"

namespace orbenta {

namespace {

// UpdateServiceButtons compares the state reported by admin_ with these. A value outside the three
// leaves the lamp dark and both buttons disabled.
constexpr int32_t StateRunning = 4;
constexpr int32_t StateStopped = 1;
constexpr int32_t StatePaused = 7;

QLineEdit* Edit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

// The seconds of a field in milliseconds; the default when the field holds no whole number.
int32_t Milliseconds(const QLineEdit* Field, int32_t Default)
{
    // The field is in seconds and the settings in milliseconds: "30" gives 30000. Empty text or
    // "abc" gives Default, which is already in milliseconds and is not multiplied.
    int32_t seconds = 0;
    return TryStrToInt(Trim(S(Field->text())), seconds) ? seconds * 1000 : Default;
}

}  // namespace

TObServiceCfgDlg::TObServiceCfgDlg(QWidget* Owner, const TServerManagerSetup& Setup, TServiceInstanceAdmin& Admin)
    : QDialog(Owner), setup_(Setup), admin_(Admin)
{
    setObjectName("ObServiceCfgDlg");
    // The registry must exist before LoadDatabase looks up a backend by name, and it is handed to
    // the database type form as the list to choose from.
    factories_ = std::make_unique<TObDbConnectionFactoryList>("Orbenta DB factory list", GlobalLangManager.get());
    RegisterDbConnectionFactories(*factories_, DbMaskReplicationAndInstallers);
    versionText_ = ServerProgramVersionText(setup_.ServerProgram);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    // Both pages are built before the connections below, which use the buttons the pages create;
    // connecting earlier would use pointers not yet set.
    PageControl->addTab(MakeGeneralPage(), Q(GetLangStr(83)));
    PageControl->addTab(MakeLogPage(), Q(GetLangStr(319)));
    PageControl->setCurrentIndex(0);
    bnClose = new QPushButton(QIcon::fromTheme("window-close"), Q(GetLangStr(371)), this);
    bnClose->setObjectName("bnClose");
    Timer = new QTimer(this);
    Timer->setInterval(1000);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);

    connect(bnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The timer rests during the query, so a slow one cannot be followed at once by another tick;
    // the next comes a full interval after the query has ended.
    connect(Timer, &QTimer::timeout, this, [this] {
        Timer->stop();
        UpdateServiceButtons();
        Timer->start();
    });
    // These handlers throw to report failure. RunStep catches that here, because an exception must
    // not travel out through Qt's event loop.
    connect(StartServiceBtn, &QPushButton::clicked, this, [this] { RunStep([this] { StartServiceBtnClick(); }); });
    connect(StopServiceBtn, &QPushButton::clicked, this, [this] { RunStep([this] { StopServiceBtnClick(); }); });
    connect(DbTypeCfgBtn, &QPushButton::clicked, this, [this] { RunStep([this] { DbTypeCfgBtnClick(); }); });
    connect(SelectServerFolderBtn, &QToolButton::clicked, this, [this] {
        RunStep([this] {
            // Browsing starts at the folder in use, or at the root when none has been set.
            const std::string current = sharedFolder_.Folder();
            SharedFolderChosen(ChooseFolder(this, "Select shared folder", current.empty() ? "/" : current));
        });
    });
    connect(SelectImagesFolderBtn, &QToolButton::clicked, this, [this] {
        RunStep([this] {
            std::string start = S(ImagesFolderEdit->text());
            // With no images folder entered, browsing starts at the Images subfolder of the shared
            // folder: "/srv/orb" leads to "/srv/orb/Images". LoadDatabase shows the same path as
            // the field's placeholder.
            if (start.empty()) start = IncludeTrailingPathDelimiter(sharedFolder_.Folder()) + "Images";
            ImagesFolderChosen(ChooseFolder(this, "Select images folder", start));
        });
    });
    connect(ExploreLogsBtn, &QPushButton::clicked, this, [this] { RunStep([this] { ExploreLogsBtnClick(); }); });
}

TObServiceCfgDlg::~TObServiceCfgDlg()
{
    // The storage and the backend go before the registry that made them.
    storage_ = nullptr;
    backend_ = nullptr;
}

QWidget* TObServiceCfgDlg::MakeGeneralPage()
{
    auto* page = new QWidget(this);
    edPort = Edit(page, "edPort");
    seResponseTimeOut = Edit(page, "seResponseTimeOut");
    seReadTimeout = Edit(page, "seReadTimeout");
    seWriteTimeOut = Edit(page, "seWriteTimeOut");
    auto* general = new QFormLayout;
    general->addRow(Q(GetLangStr(3210) + ":"), edPort);
    general->addRow("Response time-out:", seResponseTimeOut);
    general->addRow("Read time-out:", seReadTimeout);
    general->addRow("Write time-out:", seWriteTimeOut);

    AdvGroupDatabase = new QGroupBox(Q(GetLangStr(974)), page);
    AdvGroupDatabase->setObjectName("AdvGroupDatabase");
    SharedFolderEdit = Edit(AdvGroupDatabase, "SharedFolderEdit");
    // Read-only, because a new folder also needs its database loaded; the button does that through
    // SharedFolderChosen, which typing would bypass.
    SharedFolderEdit->setReadOnly(true);
    SelectServerFolderBtn = FolderButton(AdvGroupDatabase, "SelectServerFolderBtn");
    ImagesFolderEdit = Edit(AdvGroupDatabase, "ImagesFolderEdit");
    SelectImagesFolderBtn = FolderButton(AdvGroupDatabase, "SelectImagesFolderBtn");
    DatabaseTypeValueLabel = new QLabel(AdvGroupDatabase);
    DatabaseTypeValueLabel->setObjectName("DatabaseTypeValueLabel");
    DbTypeCfgBtn = new QPushButton(QIcon::fromTheme("configure"), Q(GetLangStr(296) + "..."), AdvGroupDatabase);
    DbTypeCfgBtn->setObjectName("DbTypeCfgBtn");
    // Keeps Enter in one of the fields from pressing this button, as a QDialog would otherwise
    // allow. The same holds for the service and log buttons.
    DbTypeCfgBtn->setAutoDefault(false);
    DbParametersView = new QPlainTextEdit(AdvGroupDatabase);
    DbParametersView->setObjectName("DbParametersView");
    DbParametersView->setReadOnly(true);
    DbParametersView->setMaximumHeight(60);
    auto* type = new QHBoxLayout;
    type->addWidget(DatabaseTypeValueLabel, 1);
    type->addWidget(DbTypeCfgBtn);
    auto* database = new QFormLayout(AdvGroupDatabase);
    database->addRow("Shared folder:", FieldWithButton(SharedFolderEdit, SelectServerFolderBtn));
    database->addRow("Images folder:", FieldWithButton(ImagesFolderEdit, SelectImagesFolderBtn));
    database->addRow(Q(GetLangStr(1548) + ":"), type);
    database->addRow(DbParametersView);

    ServiceGroupBox = new QGroupBox("Replication Service", page);
    ServiceGroupBox->setObjectName("ServiceGroupBox");
    ServiceLed = new QLabel(ServiceGroupBox);
    ServiceLed->setObjectName("ServiceLed");
    ServiceLed->setFixedSize(14, 14);
    // Dark until the first state query, which showEvent makes. ServiceLed has to exist by now,
    // since SetLed writes to it directly.
    SetLed(false);
    StartServiceBtn = new QPushButton(QIcon::fromTheme("media-playback-start"), "Start", ServiceGroupBox);
    StartServiceBtn->setObjectName("StartServiceBtn");
    StartServiceBtn->setAutoDefault(false);
    StopServiceBtn = new QPushButton(QIcon::fromTheme("media-playback-stop"), "Stop", ServiceGroupBox);
    StopServiceBtn->setObjectName("StopServiceBtn");
    StopServiceBtn->setAutoDefault(false);
    auto* service = new QHBoxLayout(ServiceGroupBox);
    service->addWidget(ServiceLed);
    service->addStretch();
    service->addWidget(StartServiceBtn);
    service->addWidget(StopServiceBtn);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(general);
    layout->addWidget(AdvGroupDatabase);
    layout->addWidget(ServiceGroupBox);
    return page;
}

QWidget* TObServiceCfgDlg::MakeLogPage()
{
    auto* page = new QWidget(this);
    edLogDir = Edit(page, "edLogDir");
    edLogDir->setReadOnly(true);
    cbMinLogLevel = new QComboBox(page);
    cbMinLogLevel->setObjectName("cbMinLogLevel");
    int32_t level = 0;
    // Each item carries its level as data, from 0 for Low to 3 for Error. Load finds the item by
    // this number and Save stores it, so reordering the names would change what saved settings
    // mean.
    for (const char* name : {"Low", "Normal", "Warning", "Error"}) cbMinLogLevel->addItem(name, level++);
    auto* category = new QGroupBox("Category", page);
    cbReplication = new QCheckBox("Replication", category);
    cbReplication->setObjectName("cbReplication");
    cbDatabase = new QCheckBox("Database", category);
    cbDatabase->setObjectName("cbDatabase");
    cbOrbentaServer = new QCheckBox("Orbenta Server", category);
    cbOrbentaServer->setObjectName("cbOrbentaServer");
    auto* boxes = new QVBoxLayout(category);
    for (QCheckBox* box : {cbReplication, cbDatabase, cbOrbentaServer}) boxes->addWidget(box);
    ExploreLogsBtn = new QPushButton(QIcon::fromTheme("folder-open"), Q(GetLangStr(952)), page);
    ExploreLogsBtn->setObjectName("ExploreLogsBtn");
    ExploreLogsBtn->setAutoDefault(false);
    auto* form = new QFormLayout;
    form->addRow("Log directory:", FieldWithButton(edLogDir, ExploreLogsBtn));
    form->addRow("Minimum log severity:", cbMinLogLevel);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(category);
    layout->addStretch();
    return page;
}

void TObServiceCfgDlg::SetLed(bool Lit)
{
    // The property holds the state in plain form, so that it can be read without taking the style
    // sheet apart.
    ServiceLed->setProperty("lit", Lit);
    ServiceLed->setStyleSheet(Lit ? "background: #2ecc40; border-radius: 7px; border: 1px solid #1a7f28;"
                                  : "background: #555; border-radius: 7px; border: 1px solid #333;");
}

// Fills the fields from the instance's settings. The service is addressed by ServiceName, the
// settings folder by InstanceName, and DisplayName serves only the caption.
void TObServiceCfgDlg::Load(const std::string& ServiceName, const std::string& DisplayName,
                            const std::string& InstanceName)
{
    serviceName_ = ServiceName;
    std::string caption = GetLangStr(3100);
    if (!DisplayName.empty()) caption += " \"" + DisplayName + "\"";
    if (!versionText_.empty()) caption += " - " + versionText_;
    setWindowTitle(Q(caption));
    std::string error;
    // For a service that does not exist the whole group is disabled, which also makes
    // UpdateServiceButtons return without a query. The settings can still be edited.
    ServiceGroupBox->setEnabled(admin_.ServiceExists(ServiceName, error));
    if (!error.empty()) ShowErrorMsg(error);

    settingsFolder_ = InstanceSettingsFolder(admin_.Paths().SettingsRoot, InstanceName);
    settings_.Load(settingsFolder_);
    edPort->setText(QString::number(settings_.GetPort()));
    // Time-outs are shown in whole seconds: 30000 appears as 30, and Save turns it back through
    // Milliseconds.
    seReadTimeout->setText(QString::number(settings_.GetReadTimeOut() / 1000));
    seWriteTimeOut->setText(QString::number(settings_.GetWriteTimeOut() / 1000));
    seResponseTimeOut->setText(QString::number(settings_.GetWaitForDataTimeOut() / 1000));
    // The log folder is derived from the settings folder and not read from the settings; Save
    // writes this path back as the log directory.
    logFolder_ = IncludeTrailingPathDelimiter(settingsFolder_) + "Logs";
    edLogDir->setText(Q(logFolder_));
    const int level = cbMinLogLevel->findData(settings_.GetMinLogLevel());
    // A level that matches no item selects index 1, Normal, the same fallback as in Save.
    cbMinLogLevel->setCurrentIndex(level >= 0 ? level : 1);
    cbReplication->setChecked(settings_.GetLogReplication());
    cbDatabase->setChecked(settings_.GetLogDatabase());
    cbOrbentaServer->setChecked(settings_.GetLogOrbentaServer());
    // Guarded on its own, so that a missing folder or unknown database type is reported while the
    // fields filled above stay usable.
    RunStep([this] { LoadDatabase(); });
}

// Rebuilds everything that depends on the shared folder. It throws when the folder or its database
// type cannot be used, so callers run it within RunStep.
void TObServiceCfgDlg::LoadDatabase()
{
    const std::string folder = settings_.GetObServerFolder();
    SharedFolderEdit->setText(Q(folder));
    // Off until the backend below proves that it supports external images; the early returns and
    // the throws therefore leave both disabled.
    ImagesFolderEdit->setEnabled(false);
    SelectImagesFolderBtn->setEnabled(false);
    ImagesFolderEdit->setPlaceholderText(Q(GetLangStr(139) + ": " + IncludeTrailingPathDelimiter(folder) + "Images"));
    storage_ = nullptr;
    backend_ = nullptr;
    // Shown also when the folder fails, so that no earlier database stays on the screen.
    struct TShowAtEnd {
        TObServiceCfgDlg* dialog;
        ~TShowAtEnd() { dialog->ShowDatabase(); }
    } showAtEnd{this};
    if (folder.empty()) {
        ImagesFolderEdit->clear();
        return;
    }
    if (!DirectoryExists(folder)) throw Exception("Orbenta shared folder does not exist: " + folder);
    sharedFolder_.SetFolder(folder);
    const std::string config = sharedFolder_.GetConfigFolder();
    std::error_code code;
    // Only a missing Config folder is created. create_directory overwrites code, so the message
    // gives the reason why creating failed, not why the first check did.
    if (!std::filesystem::is_directory(config, code) && !std::filesystem::create_directory(config, code))
        throw Exception(Format("Could not create folder: %s", config) + "\r\n\r\n" + code.message());
    TObSharedFolderLinks links;
    sharedFolder_.ReadLinks(links);
    ImagesFolderEdit->setText(Q(links.DentistImgPth));
    storage_ = MakeIntf<TIniFileStorage>(sharedFolder_.GetStorageIniPath(), false, false);
    const std::string type = storage_->ReadString("Dbase", "DentistDbType", "");
    // No type chosen yet is a normal state: backend_ stays null and ShowDatabase shows its text
    // for no database.
    if (type.empty()) return;
    backend_ = factories_->FindByName(type);
    if (!backend_) throw Exception(Format("Unknown database type '%s'", type));
    // A temporary connection object is made just to ask for the interface and is destroyed on
    // return. An object that is not a TDbConnection counts as having no external images.
    const std::unique_ptr<TObjectSettingsObject> object = backend_->CreateObject();
    auto* connection = dynamic_cast<TDbConnection*>(object.get());
    const bool externalImages = connection != nullptr && connection->GetInterface<IO3DbExternalImages>();
    ImagesFolderEdit->setEnabled(externalImages);
    SelectImagesFolderBtn->setEnabled(externalImages);
}

// Relies only on backend_ and storage_. Without a backend the parameters are cleared; with a
// backend that has no settings object, the caption still shows.
void TObServiceCfgDlg::ShowDatabase()
{
    if (!backend_) {
        DatabaseTypeValueLabel->setText(Q(GetLangStr(277)));
        DbParametersView->clear();
        return;
    }
    DatabaseTypeValueLabel->setText(Q(backend_->Caption()));
    const std::unique_ptr<TObjectSettings> backendSettings = backend_->CreateSettings();
    if (!backendSettings) {
        DbParametersView->setPlainText(Q(GetLangStr(277)));
        return;
    }
    if (storage_) backendSettings->LoadFromStorage(*storage_);
    DbParametersView->setPlainText(Q("[" + backendSettings->GetDisplayText() + "]"));
}

void TObServiceCfgDlg::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Empty when Load has not run; there is then no service to ask about and the timer stays off.
    if (serviceName_.empty()) return;
    std::string error;
    if (!admin_.ServiceExists(serviceName_, error))
        ShowWarningMsg(Format("Replication service '%s' is not installed", serviceName_));
    // Queried at once, as the timer's first tick comes only after a full interval.
    UpdateServiceButtons();
    Timer->start();
}

void TObServiceCfgDlg::UpdateServiceButtons()
{
    if (!ServiceGroupBox->isEnabled()) return;
    std::string error;  // a failed query shows the service as neither running nor stopped
    const int32_t state = admin_.GetServiceState(serviceName_, error);
    SetLed(state == StateRunning);
    // A paused service can be started but not stopped from here; a running one only stopped.
    StartServiceBtn->setEnabled(state == StateStopped || state == StatePaused);
    StopServiceBtn->setEnabled(state == StateRunning);
}

void TObServiceCfgDlg::StartServiceBtnClick()
{
    const IntfPtr<IInterface> cursor = AutoHourGlass();
    std::string error;
    const bool started = admin_.StartInstanceService(serviceName_, error);
    // The buttons are refreshed before a failure is thrown, so they already show the service's
    // real state when the error is reported. StopServiceBtnClick keeps the same order.
    UpdateServiceButtons();
    if (!started) throw Exception(Format("Error starting Replication Service '%s': %s", serviceName_, error));
}

void TObServiceCfgDlg::StopServiceBtnClick()
{
    // Held for its lifetime: the wait cursor ends with this function, also when it throws.
    const IntfPtr<IInterface> cursor = AutoHourGlass();
    std::string error;
    const bool stopped = admin_.StopServiceByName(serviceName_, error);
    UpdateServiceButtons();
    if (!stopped) throw Exception(Format("Error stopping Replication Service %s: %s", serviceName_, error));
}

void TObServiceCfgDlg::DbTypeCfgBtnClick()
{
    // Without a shared folder the pages still show; what they write goes nowhere.
    const IntfPtr<ISettingsStorage> storage = storage_ ? storage_ : IntfPtr<ISettingsStorage>(MakeIntf<TMemStorage>());
    // The form works on a copy of the pointer, so that cancelling leaves backend_ as it was.
    TSettingsObjectFactory* chosen = backend_;
    TSqlStorageCfgForm form(this);
    if (!form.Execute(*factories_, chosen, storage)) return;
    backend_ = chosen;
    // Must be written before LoadDatabase, which drops backend_ and finds it again by reading this
    // very entry from the file.
    if (storage_ && backend_) storage_->WriteString("Dbase", "DentistDbType", backend_->Name());
    RunStep([this] { LoadDatabase(); });
}

void TObServiceCfgDlg::SharedFolderChosen(const std::string& Folder)
{
    if (Folder.empty()) return;
    // Changes the settings in memory only; they reach the disk in Save. LoadDatabase reads the
    // folder from settings_, so it has to be set first.
    settings_.SetObServerFolder(Folder);
    LoadDatabase();
}

void TObServiceCfgDlg::ImagesFolderChosen(const std::string& Folder)
{
    // Only the field changes here; Save stores it among the shared folder's links. An empty path,
    // as from a cancelled choice, keeps the present text.
    if (!Folder.empty()) ImagesFolderEdit->setText(Q(Folder));
}

void TObServiceCfgDlg::ExploreLogsBtnClick()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(logFolder_)));
}

void TObServiceCfgDlg::Save()
{
    TReplicationSrvSettings fallback;  // empty: every getter gives its default
    // Text that is no number gives the default port rather than an error, since Save runs after
    // the dialog has closed and the user can no longer correct it.
    settings_.SetPort(StrToIntDef(Trim(S(edPort->text())), fallback.GetPort()));
    settings_.SetReadTimeOut(Milliseconds(seReadTimeout, fallback.GetReadTimeOut()));
    settings_.SetWriteTimeOut(Milliseconds(seWriteTimeOut, fallback.GetWriteTimeOut()));
    settings_.SetWaitForDataTimeOut(Milliseconds(seResponseTimeOut, fallback.GetWaitForDataTimeOut()));
    settings_.SetLogDirectory(S(edLogDir->text()));
    settings_.SetMinLogLevel(cbMinLogLevel->currentIndex() >= 0 ? cbMinLogLevel->currentData().toInt() : 1);
    settings_.SetLogReplication(cbReplication->isChecked());
    settings_.SetLogDatabase(cbDatabase->isChecked());
    settings_.SetLogOrbentaServer(cbOrbentaServer->isChecked());
    // The instance's settings are saved first, so they are kept even when there is no shared
    // folder to write the links to.
    settings_.Save(settingsFolder_);

    const std::string folder = settings_.GetObServerFolder();
    if (folder.empty() || !DirectoryExists(folder)) return;
    sharedFolder_.SetFolder(folder);
    TObSharedFolderLinks links;
    // The links are read again before writing, so that changing the images folder leaves the other
    // links as they are in the shared folder.
    sharedFolder_.ReadLinks(links);
    links.DentistImgPth = S(ImagesFolderEdit->text());
    sharedFolder_.WriteLinks(links);
}

void ShowServiceCfgDlg(QWidget* Owner, const TServerManagerSetup& Setup, TServiceInstanceAdmin& Admin,
                       const std::string& ServiceName, const std::string& InstanceName, const std::string& DisplayName)
{
    TObServiceCfgDlg dialog(Owner, Setup, Admin);
    dialog.Load(ServiceName, DisplayName, InstanceName);
    dialog.exec();
    // The result of exec is not consulted: the entries are saved however the dialog was closed, by
    // its button, by Escape or by the window frame.
    dialog.Save();
}

}  // namespace orbenta
