#include "app/mainwindow/ObWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>

#include "acquisition/XrayManager.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "app/help/AboutBox.h"
#include "app/core/CoreStages.h"
#include "app/core/StartupGlobals.h"
#include "app/admin/RemoteSupport.h"
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/CloseQuery.h"
#include "app/mainwindow/HelpCommands.h"
#include "app/mainwindow/ImagePages.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "app/mainwindow/CommandIcons.h"
#include "app/mainwindow/AutoImport.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/mainwindow/GlobalHotKey.h"
#include "app/mainwindow/HangingInstances.h"
#include "app/mainwindow/MainCaption.h"
#include "app/mainwindow/MainWindowServices.h"
#include "app/mainwindow/MainWindowTexts.h"
#include "app/mainwindow/NamedActions.h"
#include "app/mainwindow/SplitButtons.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindowDragDrop.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/VideoAcquisition.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/ObWindowImageHost.h"
#include "app/mainwindow/ObWindowCloudAnalysis.h"
#include "app/mainwindow/ObWindowInference.h"
#include "app/mainwindow/ObWindowLinks.h"
#include "app/mainwindow/ObWindowMessages.h"
#include "app/mainwindow/ObWindowTools.h"
#include "app/mainwindow/ObWindowViewerHost.h"
#include "cloud/secondopinion/SoAnnotationsDisplay.h"
#include "cloud/secondopinion/SoResponseCache.h"
#include "app/mainwindow/StatusPages.h"
#include "app/mainwindow/ToolBarFlowPanel.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/mainwindow/WindowModes.h"
#include "app/mainwindow/WindowPlacement.h"
#include "app/mainwindow/WindowSwitches.h"
#include "app/roles/ui/RoleDialogs.h"
#include "exchange/print/PrinterProfile.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettingsLoader.h"
#include "foundation/settings/SettingStores.h"
#include "foundation/system/GlobalData.h"
#include "foundation/system/SessionData.h"
#include "foundation/ui/FormPlacementUi.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/MainForm.h"
#include "remoting/replication/ReplicationMgr.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "viewer/ui/ProgramSoundPlayer.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"
#include "viewer/window/AnalysisOverlays.h"
#include "viewer/window/O3BitWnd.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

TObWindow* mainWindow = nullptr;

// The tool bars in the order the flow layout records them, each with its buttons.
struct TToolBarDef {
    const char* Name;
    std::initializer_list<const char*> Buttons;
};

const TToolBarDef ToolBars[] = {
    {"ViewModeToolBar",
     {"SvCephBtn", "SvImplantBtn", "SvColorBtn", "SvXraysBtn", "SvCompareBtn", "SvFileDatabaseBtn", "SvDocumentsBtn",
      "SvCtViewBtn", "SvVeruredevIzuBtn", "SvAcquisitionBtn", "svNotificationsBtn"}},
    {"ActionsToolBar",
     {"ReplicateBtn", "BitewingStatusBtn", "SearchImagesBtn", "PrintBtn", "PrintProfBtn", "EmailBtn", "PaintBtn",
      "SmileBtn", "DeleteBtn"}},
    {"AcquisitionToolBar",
     {"AutoImportBtn", "VideoBtn", "DirectImportBtn", "ScannerBtn", "NewPhoto1Btn", "NewPhoto2Btn", "NewPhoto3Btn",
      "NewPhoto4Btn"}},
    {"ImageToolBar",
     {"OpenMeasurementsBtn", "OpenSecondOpinionBtn", "ZoomOutBtn", "ZoomInBtn", "AutoContrastBtn",
      "AdjustContrastBtn", "SmoothenBtn", "SharpenBtn", "NegativeBtn", "LoupeBtn"}},
    {"RightToolBar", {"ShowWsToolBarBtn", "BackBtn"}},
};

// Short cuts of menu items.
struct TShortCut {
    const char* Item;
    QKeyCombination Keys;
};

const TShortCut ShortCuts[] = {
    {"SelectPatItem", QKeyCombination(Qt::SHIFT, Qt::Key_F4)},
    {"BitewingStatusItem", QKeyCombination(Qt::ALT, Qt::Key_Space)},
    {"SearchImagesItem", QKeyCombination(Qt::CTRL, Qt::Key_F)},
    {"View2x2SplitItem", QKeyCombination(Qt::CTRL, Qt::Key_2)},
    {"View3x3SplitItem", QKeyCombination(Qt::CTRL, Qt::Key_3)},
    {"ResetImgItem", QKeyCombination(Qt::CTRL, Qt::Key_Space)},
};

// The layout items in the order of the layout numbers they select for the compare area (1 up).
const char* const LayoutItems[] = {"ViewSingleItem",       "View2HorizontalItem",   "View2VerticalItem",
                                   "View12HorizontalItem", "View12VerticalItem",    "View2x2SplitItem",
                                   "View3x2HorizontalItem", "View4x2HorizontalItem", "View2x3VerticalItem",
                                   "View2x4VerticalItem",  "View3x3SplitItem",      "View4HorizontalItem",
                                   "View14HorizontalItem", "View4x4SplitItem",      "View4x3SplitItem"};

// Hidden until a later step shows them: maintenance items, lists not kept by this version, the
// buttons of pages this version does not have.
const char* const HiddenAtStart[] = {"ReceivedItem",          "SvAcquisitionBtn",       "ReindexDatabaseItem",
                                     "ResortPatientNamesItem", "FixImageLinkStatusItem",
                                     "FixObInfoDatabaseItem", "OpenRecentPatientMenu",  "SetImageStatusMenu",
                                     "EmbossFilterItem",      "StatisticsExItem",       "PatientStatusItem",
                                     "SendNotesToAdminItem",  "SelectScopeParametersItem", "SvVeruredevIzuBtn",
                                     "svNotificationsBtn"};

// The pages of the notebook in view-mode order, with their captions.
const char* const PageCaptions[] = {"Compare",  "X-rays",       "Color status", "Implant",     "Cephs",        "Documents",
                                    "Filedatabase", "VeruredevIzu", "CT-View", "Acquisition", "Notifications"};

// Commands that stay usable without the open database.
bool NeedsNoDatabase(const QString& Name) { return Name == "ExitItem"; }

}  // namespace

TObWindow* ObWindow() { return mainWindow; }

TObWindow::TObWindow(TObAppCoreLinked& Core) : core_(Core), curDentist_(std::make_unique<TDentistData>())
{
    setObjectName("ObWindow");
    // The window's clinic and patient are the run's current records.
    core_.SetCurrentRecords(curDentist_.get(), &curPatient_);
    SetCurrentPatientRecord(&curPatient_);
    imageHost_ = MakeObWindowImageHost(*this);
    services_ = std::make_unique<TMainWindowServices>(*this);
    links_ = std::make_unique<TObWindowLinks>(*this);
    // Every caption is a language text: the tables must be loaded before the first one.
    core_.RequestStage(StageLanguage);
    // The dialogs of the run keep their placement in the user's ini through the settings manager.
    InstallSettingsMgrFormPlacement();
    // Long operations of the run show their hourglass as the application's override cursor.
    InstallQtScreenCursor();
    // Program sounds (device events, new images) go to the machine's audio output.
    InstallQtProgramSoundPlayer();
    // The images' analysis results: their cache follows every turn of an image, and every image
    // window draws them with the finding under the mouse; before the first window is made.
    InstallSoResponseCacheBuilder();
    InstallSoAnnotationsDisplay();
    if (!TSecondOpinionDisplayManager::GetInstance())
        TSecondOpinionDisplayManager::SetInstance(std::make_unique<TSecondOpinionDisplayManager>());
    // The upload queue of the cloud analysis, switched on with the link settings.
    cloudAnalysis_ = std::make_unique<TObWindowCloudAnalysis>(*this);
    // The AI inference findings are drawn the same way; the link's uploads report to the window.
    inference_ = std::make_unique<TObWindowInference>(*this);
    mainWindow = this;
    SetApplicationMainForm(this);
    CreateToolBars();
    CreateMenus();
    CreatePages();
    viewerHost_ = std::make_unique<TObWindowViewerHost>(*this, core_);
    splitButtons_ = std::make_unique<TSplitButtons>(*this);
    ConnectFlowCommands();
    ConnectImageCommands();
    dragDrop_ = std::make_unique<TObWindowDragDrop>(*this, core_);
    tools_ = std::make_unique<TObWindowTools>(*this, core_);
    ConnectMenuCommands();
    statusBar()->setObjectName("MainStatusBarHvx");
    statusBar_ = std::make_unique<TMainStatusBarManager>(statusBar(), [](int32_t Id) { return GetLangStr(Id); });
    statusPages_ = std::make_unique<TStatusPages>(*this, core_);
    components_ = std::make_unique<TObWindowComponents>(*this, core_);
    sysTimer_ = new QTimer(this);
    sysTimer_->setObjectName("SysTimer");
    sysTimer_->setInterval(100);
    connect(sysTimer_, &QTimer::timeout, this, [this] { OnSysTimer(); });
    EnableDatabaseCommands(false);
    UpdateCommandStates(ckAll);
    resize(1024, 700);
    UpdateCaption();
    BuildRemoteSupportMenu(RemoteSupportFile());
    core_.SetWindow(this);
    qApp->installEventFilter(this);
    messages_ = std::make_unique<TObWindowMessages>(*this);
    // The rest of the start-up runs once the event loop runs, so the window shows first.
    QMetaObject::invokeMethod(this, [this] { DeferredStartUp(); }, Qt::QueuedConnection);
}

TObWindow::~TObWindow()
{
    LogGeneral("MainFormDestroy", llInfo);
    curPatient_.Photos.Going = nullptr;
    // A server-list request still waiting for its server is abandoned, and answers nobody.
    serverLister_.reset();
    // The analysis link's running call ends before the storage it reports to goes.
    cloudAnalysis_.reset();
    qApp->removeEventFilter(this);
    layoutBusy_ = true;
    mainWindow = nullptr;
    SetApplicationMainForm(nullptr);
    sysTimer_->stop();
    // Drivers still held would point into the packages the driver manager unloads.
    components_->Video().Stop();
    core_.SetWindow(nullptr);
    core_.StageDown(StageLocalSettings);
    // No upload of the inference link outlives the window it reports to; the patient was closed.
    inference_.reset();
    tools_.reset();
    dragDrop_.reset();
    components_.reset();
    // The images' windows go before the records they show, and ask the window nothing on the way.
    viewerHost_.reset();
    delete centralWidget();
    imagePages_.reset();
    if (core_.CurrentPatient() == &curPatient_) core_.SetCurrentRecords(nullptr, nullptr);
    SetCurrentPatientRecord(nullptr);
    statusBar_.reset();
}

void TObWindow::CreateMenus()
{
    CreateMainMenus(*this);
    {
        const TNamedActions actions(*this);
        for (const TShortCut& shortCut : ShortCuts) actions.First(shortCut.Item)->setShortcut(shortCut.Keys);
        int layout = 1;
        for (const char* item : LayoutItems) actions.First(item)->setData(layout++);
        for (const char* name : HiddenAtStart)
            for (QAction* action : actions.All(name)) action->setVisible(false);
        actions.First("EmbossFilterItem")->setEnabled(false);
    }
    ApplyMainWindowTexts(*this);
    ApplyCommandIcons(*this);
    // No X-ray input form is configured before the acquisition settings are read.
    UpdateXrayButtons(*this, {});
    SetTextOnIcons(*this, false);
    connect(findChild<QAction*>("ExitItem"), &QAction::triggered, this, &QWidget::close);
    connect(findChild<QAction*>("TextOnIconsItem"), &QAction::triggered, this, [this](bool On) { TextOnIconsClick(On); });
    // The remote-support providers stand before this separator.
    QAction* remoteSupportSep = new QAction(findChild<QMenu*>("HelpMenu"));
    remoteSupportSep->setSeparator(true);
    remoteSupportSep->setObjectName("RemoteSupportSep");
    findChild<QMenu*>("HelpMenu")->insertAction(findChild<QAction*>("AboutItem"), remoteSupportSep);
    for (const char* back : {"BackItem", "BackBtn"})
        connect(findChild<QAction*>(back), &QAction::triggered, this, [this] { BackItemClick(); });
    connect(findChild<QAction*>("SwitchMonitorItem"), &QAction::triggered, this, [this] { SwitchMonitorItemClick(); });
    ConnectRoleCommands();
}

void TObWindow::ConnectRoleCommands()
{
    auto onRoleCommand = [this](const char* Item, int32_t FuncID, std::function<void(TRoleMgr&)> Run) {
        connect(findChild<QAction*>(Item), &QAction::triggered, this, [this, FuncID, Run] {
            TRoleMgr* roles = core_.GetRoleMgr();
            if (roles != nullptr && roles->IsFunctionAllowed(FuncID, false)) Run(*roles);
        });
    };
    onRoleCommand("UserSecuritySettingsItem", 4006, [this](TRoleMgr& Roles) { RunUserRolesDialog(Roles, this); });
    onRoleCommand("SelectUserRoleItem", 4007, [this](TRoleMgr& Roles) { SelectRoleDialog(Roles, this); });
    onRoleCommand("SelectDefaultRoleItem", 4013, [](TRoleMgr& Roles) { Roles.LogOffUser(); });
    // Disabled while roles are not checked: the menu says why.
    findChild<QAction*>("SelectDefaultRoleItem")->setToolTip(QStringLiteral("Only while user roles are switched on"));
    findChild<QMenu*>("ToolsMenu")->setToolTipsVisible(true);
}

void TObWindow::CreateToolBars()
{
    toolBarPanel_ = new TToolBarFlowPanel(this);
    for (const TToolBarDef& def : ToolBars) {
        auto* bar = new QToolBar(def.Name);
        bar->setObjectName(def.Name);
        for (const char* button : def.Buttons) bar->addAction(button)->setObjectName(button);
        toolBarPanel_->AddToolBar(bar);
    }
}

void TObWindow::CreatePages()
{
    notebook_ = new QStackedWidget(this);
    notebook_->setObjectName("MainNotebook");
    imagePages_ = std::make_unique<TImagePages>(*this);
    for (const char* caption : PageCaptions) {
        const int32_t mode = notebook_->count();
        if (mode == 0) {
            auto* page = new QWidget(notebook_);
            page->setObjectName(QString(caption));
            CreateComparePage(page);
            notebook_->addWidget(page);
            continue;
        }
        if ((mode >= 3 && mode <= 5) || mode == 10) {
            QWidget* page = imagePages_->CreatePage(mode, notebook_);
            page->setObjectName(QString(caption));
            notebook_->addWidget(page);
            continue;
        }
        // Pages are filled by their own views; until then each says what it will hold.
        auto* page = new QLabel(QString("%1: this view is not part of this version yet.").arg(caption), notebook_);
        page->setAlignment(Qt::AlignCenter);
        page->setObjectName(QString(caption));
        notebook_->addWidget(page);
    }
    notebook_->setCurrentIndex(0);
    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolBarPanel_);
    workstationPanel_ = new QWidget(client);
    workstationPanel_->setObjectName("WorkstationPanel");
    auto* stations = new QHBoxLayout(workstationPanel_);
    stations->setContentsMargins(0, 0, 0, 0);
    stations->setSpacing(0);
    stations->addStretch();
    workstationPanel_->hide();
    wsPopup_ = new QMenu(this);
    wsPopup_->setObjectName("MainWsPopup");
    column->addWidget(workstationPanel_);
    column->addWidget(notebook_, 1);
    setCentralWidget(client);
}

void TObWindow::ReplacePage(int32_t ViewMode, QWidget* Page)
{
    QWidget* old = notebook_->widget(ViewMode);
    const bool current = notebook_->currentIndex() == ViewMode;
    Page->setObjectName(old->objectName());
    notebook_->insertWidget(ViewMode, Page);
    notebook_->removeWidget(old);
    delete old;
    if (current) notebook_->setCurrentIndex(ViewMode);
}

// The compare page: the patient's thumbnails beside the compare image area.
void TObWindow::CreateComparePage(QWidget* Page)
{
    auto* row = new QHBoxLayout(Page);
    row->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Page);
    photoList_ = new TO3PhotoListBox(splitter);
    photoList_->setObjectName("CompPhotoListBox");
    compareArea_ = new TO3ImageArea(splitter, TImageAreaKind::Compare);
    compareArea_->setObjectName("CompImgArea");
    compareArea_->SetViewLayout(MainSettings().StartupSplitMode, nullptr);
    AddComparePageControls(*splitter);
    row->addWidget(splitter);
}

void TObWindow::ConnectFlowCommands()
{
    // A storage failure inside a command ends the command with its message, never the program.
    // Nothing below makes, deletes or renames an action before the commands run.
    const TNamedActions actions(*this);
    auto on = [this, &actions](const char* Name, std::function<void()> Run) {
        ConnectCommand(*this, actions.All(Name), std::move(Run));
    };
    on("ClosePatientItem", [this] {
        if (core_.IsFunctionAllowed(2011, 1)) ClosePatient(true);
    });
    on("AboutItem", [this] {
        TAboutBox box(*core_.GetVersionStrings(), this);
        box.exec();
    });
    on("ImportItem", [this] {
        if (IsPatientOpen() && core_.IsFunctionAllowed(3007, 0)) RunImportForm("", "");
    });
    const std::pair<const char*, int32_t> turns[] = {{"Rotate90Item", 3}, {"Rotate180Item", 4}, {"Rotate270Item", 5},
                                                     {"MirrorXItem", 1},  {"MirrorYItem", 2}};
    for (const auto& turn : turns)
        on(turn.first, [this, operation = turn.second] {
            if (ActiveImagePhoto() != nullptr) RotateActiveImage(*imageHost_, operation);
        });
    for (const char* name : LayoutItems)
        on(name, [this, name] {
            compareArea_->SetViewLayout(findChild<QAction*>(name)->data().toInt(), nullptr);
            UpdateCommandStates(ckImage);
            // The layout is the open patient's last view, shown again when the patient opens.
            if (IsPatientOpen()) SavePatientRecord(false);
        });
    auto openClicked = [this](const QModelIndex& Index) {
        OpenPhoto(Index.row(), false, false, false);
        SavePatientRecord(false);
    };
    connect(photoList_, &QAbstractItemView::clicked, this, openClicked);
    connect(photoList_, &QAbstractItemView::activated, this, openClicked);
    QAction* stations = actions.First("ShowWsToolBarBtn");
    stations->setCheckable(true);
    connect(stations, &QAction::triggered, this, [this](bool Down) {
        UpdateWorkstationButton(Down);
        try {
            if (Down) LoadWorkstations();
        } catch (const std::exception& e) {
            ShowAppErrorBox(e.what());
        }
    });
}

void TObWindow::EnableDatabaseCommands(bool Enabled)
{
    // Menus stay open to browse (their actions carry the menu's name); a button with a drop-down
    // menu is a command. The menus' names are gathered once: a search of the window's objects
    // for every action made this a noticeable part of the start.
    QSet<QString> menuNames;
    for (const QMenu* menu : findChildren<QMenu*>()) menuNames.insert(menu->objectName());
    for (QAction* action : findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (name.isEmpty() || menuNames.contains(name) || NeedsNoDatabase(name)) continue;
        action->setEnabled(Enabled);
    }
}

void TObWindow::UpdateCaption()
{
    setWindowTitle(QString::fromStdString(MainWindowCaption(MainSettings(), core_.CurrentClinic(), core_.CurrentPatient())));
}

void TObWindow::OnRoleChanged()
{
    // Another role may not see this patient.
    if (ready_) ClosePatient(false);
    TRoleMgr* roles = core_.GetRoleMgr();
    const bool show = isEnabled() && roles != nullptr && roles->IsActive();
    statusBar_->ShowRolePanel(show);
    if (show)
        statusBar_->SetRoleText(roles->Configuration().Roles[roles->GetRole() % RoleCount].RoleName);
    else
        statusBar_->ClearRoleText();
    // The remote-support entries of the help menu follow the role.
    const bool remoteSupport = core_.IsFunctionAllowed(6003, 1);
    for (QAction* item : findChild<QMenu*>("HelpMenu")->actions())
        if (item->objectName().startsWith("RemoteSupport") && !item->isSeparator()) item->setEnabled(remoteSupport);
    UpdateCommandStates(ckRoles);
    toolBarPanel_->LayoutToolBars();
}

void TObWindow::DeferredStartUp()
{
    if (closing_) return;
    messages_->DeferredStartUp();
}

void TObWindow::OnStageChanged(uint8_t OldStage, uint8_t NewStage)
{
    const bool up = OldStage < NewStage;
    switch (NewStage) {
    case StageDbConfigured:
        if (up) {
            statusBar_->SetVersionText(Gd ? Gd->VersionText : std::string());
            statusBar_->SetUserText(SystemUserName());
        }
        break;
    case StageDbOpen:
        if (up) SetupAfterDatabaseOpen();
        else if (OldStage == StageRolesAndLocation) {
            LogDevice("Close Xray", llInfo);
            components_->Xray().Manager().Finalize();
            UpdateXrayButtons(*this, {});
        }
        break;
    case StageRolesAndLocation: OpenXray(); break;
    case StageDbClosing:
        EnableDatabaseCommands(false);
        UpdateCommandStates(ckAll);
        UpdateCaption();
        break;
    default:
        break;
    }
}

void TObWindow::OpenXray()
{
    LogDevice("Open Xray", llInfo);
    try {
        TXrayManager& xray = components_->Xray().Manager();
        xray.Initialize();
        // The CT recordings modules hand over go to the CT page's view manager.
        if (xray.ModuleManager() != nullptr && components_->CtPage() != nullptr)
            xray.ModuleManager()->CtViewManager = &components_->CtPage()->Manager();
        ShowXrayConfigurations();
    } catch (const std::exception& e) {
        AppMessageDlg(std::string("Fatal exception after loading global settings:\r\n\r\n") + e.what(),
                      TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
}

void TObWindow::ShowXrayConfigurations()
{
    // The buttons and Acquire items of the configurations the X-ray manager read.
    const TXrayManager& xray = components_->Xray().Manager();
    std::array<std::optional<std::string>, 4> captions;
    for (int32_t i = 0; i < 4; ++i)
        if (xray.IsInformAvailable(i)) captions[static_cast<size_t>(i)] = xray.GetInformCaption(i);
    UpdateXrayButtons(*this, captions);
}

void TObWindow::SetupAfterDatabaseOpen()
{
    try {
        if (GdSettings && ObSettingsMgr) {
            TSettingsEnvironment environment;
            // The modules are installed with the program's other libraries, not beside the executable.
            environment.ModuleFolder = ProgramLibraryFolder();
            if (Gd) environment.UserDefaultLangId = LangIdFromCode(Gd->LanguageCode, false);
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                environment.ScreenWidth = screen->geometry().width();
                environment.ScreenHeight = screen->geometry().height();
            }
            TGdGlobal unused;
            TGdGlobal& shared = GdGlobal ? *GdGlobal : unused;
            LoadProgramSettings(*GdSettings, shared, GdCommonSettings, environment);
            ShareDisplayDefaults(shared);
            ShareProgramSettings(*GdSettings, shared);
        }
        EndHangingInstances();
    } catch (const std::exception& e) {
        AppMessageDlg(std::string("Fatal exception after opening database:\r\n\r\n") + e.what(), TMsgDlgType::mtError,
                      {TMsgDlgBtn::mbOK}, 0);
    }
    EnableDatabaseCommands(true);
    try {
        ApplyOptions();
    } catch (const std::exception& e) {
        AppMessageDlg(std::string("Fatal exception after opening database:\r\n\r\n") + e.what(), TMsgDlgType::mtError,
                      {TMsgDlgBtn::mbOK}, 0);
    }
    // The profile menu and its button follow the stored profiles.
    RunGuarded([this] {
        if (TObDbController* controller = Controller()) ReloadPrinterProfileNames(*controller);
        LoadPrintProfileItems();
    });
    try {
        components_->AfterDatabaseOpen();
    } catch (const std::exception& e) {
        AppMessageDlg(std::string("Fatal exception after opening database:\r\n\r\n") + e.what(), TMsgDlgType::mtError,
                      {TMsgDlgBtn::mbOK}, 0);
    }
    UpdateCommandStates(ckAll);
    UpdateCaption();
    toolBarPanel_->LayoutToolBars();
    RefreshRecentPatientsMenu();
    UpdateWorkstationButton(false);
    LoadWorkstations();
    // The clinic choice may ask for a new clinic in a dialog: it runs once the deferred start-up
    // has made the window ready; the program's own parameters and the command lines handed over
    // meanwhile follow it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (closing_) return;
            SelectStartupClinic(false);
            messages_->StartupClinicChosen();
        },
        Qt::QueuedConnection);
}

// The menu items and buttons that follow the settings of the open database.
void TObWindow::ApplyOptions()
{
    const TProgramSettings& settings = MainSettings();
    auto item = [this](const char* Name) { return findChild<QAction*>(Name); };
    auto check = [&](const char* Name, bool Checked) {
        item(Name)->setCheckable(true);
        item(Name)->setChecked(Checked);
    };
    viewerHost_->LoadSettings();
    if (tools_) tools_->CheckLoupeItems();
    check("SimpleStatusModeItem", settings.StatSimpleMode);
    check("ViewMeasurementsItem", settings.ViewMeasurements);
    check("ViewMarkersItem", settings.ViewMarkers);
    check("BlinkMarkersItem", settings.BlinkMarkers);
    check("ViewSoAnnotationsItem", settings.ViewSoAnnotations);
    check("ImportFilesAutomaticItem", settings.ImportFilesAutomatic);
    check("ImportFilesManualItem", !settings.ImportFilesAutomatic);
    check("AiAnnotationsItem", settings.ViewSoAnnotations && settings.ViewBoiAnnotations);
    // The user's start layout, now that the database's settings are read.
    compareArea_->SetViewLayout(settings.StartupSplitMode, nullptr);
    if (components_) components_->AutoImport().UpdateWiaManager(false);
    ApplyGlobalHotKey();
    // Role and security settings live in the database's settings; other backends have none.
    TObDbController* controller = core_.GetDbController();
    const bool dbSettings = controller != nullptr && controller->GetInterface<IO3DbSettingsConnection>();
    item("SelectScopeParametersItem")->setVisible(false);
    for (const char* name : {"UserSecuritySettingsItem", "SelectUserRoleItem", "SelectDefaultRoleItem"})
        item(name)->setVisible(dbSettings);
    if (ObSettingsMgr == nullptr) return;
    SetTextOnIcons(*this, ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER)->ReadBool("Settings", "TextOnIcons", false));
    item("OpenVideoHelpItem")->setVisible(!ReadInstallationHelpSettings().VideoHelpRootPath.empty());
    const TMemIniFile userMain(ObSettingsMgr->GetUserMainIniFileName());
    item("ImportXDbItem")->setVisible(userMain.ReadBool("Settings", "ImportXdb", false));
    // Only the user's clicks on the check box write the setting back.
    if (auto* askDate = findChild<QCheckBox*>("DocAskDateCk"))
        askDate->setChecked(
            ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadBool("Options", "DocScanAskDate", false));
}

void TObWindow::TextOnIconsClick(bool On)
{
    SetTextOnIcons(*this, On);
    toolBarPanel_->LayoutToolBars();
    if (ObSettingsMgr == nullptr) return;
    const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
    user->WriteBool("Settings", "TextOnIcons", On);
    user->UpdateFile();
}

void TObWindow::OnSysTimer()
{
    services_->OnSysTimerTick();
    components_->OnSysTimer();
    TObDbController* controller = core_.GetDbController();
    const bool storageReady = controller != nullptr && controller->IsConnected();
    if (patientCheckClock_.Tick(sysTimer_->interval(), MainSettings().CheckPatInterval, MainSettings().CheckPatEnabled,
                                storageReady)) {
        // A failed check is tried again at the next interval; the timer must not stop.
        try {
            CheckPatientImagesChanged();
        } catch (const std::exception& e) {
            LogDatabase(std::string("Checking patient images failed: ") + e.what(), llInfo);
        }
    }
}

void TObWindow::CheckPatientImagesChanged()
{
    const TPatientData* patient = core_.CurrentPatient();
    TObDbController* controller = core_.GetDbController();
    if (patient == nullptr || patient->PatientID.empty() || QApplication::activeModalWidget() != nullptr ||
        controller == nullptr || !controller->IsConnected())
        return;
    LogDatabase("Checking patient images changed", llInfo);
    if (checkedPatientId_ != patient->PatientID) {
        checkedPatientId_ = patient->PatientID;
        checkedPatientChange_ = patient->ChangedDate;
    }
    const IntfPtr<IO3DbReadConnection> reader = controller->GetInterface<IO3DbReadConnection>();
    TDbPatient stored;
    if (!reader || !reader->SelectPatient(patient->DentistID, patient->PatientID, stored, false)) return;
    if (stored.Data().ChangedDate == checkedPatientChange_) return;
    checkedPatientChange_ = stored.Data().ChangedDate;
    PostPatientImagesChanged(1);
}

void TObWindow::PostTerminateRequest()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The practice program may not end this program: its request only closes the patient.
            if (MainSettings().InhibitLinkExit) {
                ClosePatient(false);
                return;
            }
            if (Gd) Gd->ForcedClose = true;
            close();
        },
        Qt::QueuedConnection);
}

void TObWindow::PostWakeUp()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            LogGeneral("wm_wakeup received", llInfo);
            show();
            WakeUp(NormalWindowMode, MainSettings().StatusViewMode, true, false);
        },
        Qt::QueuedConnection);
}

void TObWindow::PostSendToBack()
{
    QMetaObject::invokeMethod(this, [this] { lower(); }, Qt::QueuedConnection);
}

void TObWindow::PostPatientImagesChanged(int32_t Changed)
{
    QMetaObject::invokeMethod(
        this,
        [this, Changed] {
            if (Changed != 1 || !IsPatientOpen()) return;
            const int32_t before = curPatient_.Photos.Count();
            // A failed reload leaves the list as it was; the next change tries again.
            try {
                LoadThumbnails();
            } catch (const std::exception& e) {
                LogDatabase(std::string("Reloading the patient's images failed: ") + e.what(), llInfo);
            }
            if (curPatient_.Photos.Count() > before) LogDatabase("New PhotoInfo, updating...", llInfo);
        },
        Qt::QueuedConnection);
}

// An earlier instance that hangs without its window would keep the user's files and devices: on
// request it is ended.
void TObWindow::EndHangingInstances()
{
    if (ObSettingsMgr == nullptr) return;
    if (!ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadBool("Options", "TerminateHangingOrbenta", false))
        return;
    const std::string exe = ExecutablePath();
    if (!exe.empty()) TerminateHangingInstances(exe, std::chrono::seconds(3));
}

void TObWindow::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TObWindow::FormShow()
{
    if (!Gd) return;
    LoadStartupSettings();
    Gd->LinkedMode = startupLinkedMode_;
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    std::vector<std::string> args;
    for (const QString& argument : arguments) args.push_back(argument.toStdString());
    ScanWindowSwitches(args, *Gd);
    PlaceOnStartMonitor();
    placementLoaded_ = true;
    ApplyWidthRule();
    LogGeneral("Workplace name: " + MainSettings().WorkplaceName, llInfo);
    LogGeneral("Workstation name: " + MainSettings().WorkstationName, llInfo);
}

// The placements from the user's main ini, the start monitor and maximising from the user's ini,
// StartupLinkedMode from the program ini. Without a settings manager the window keeps its bounds.
void TObWindow::LoadStartupSettings()
{
    TWindowPlacement current{x(), y(), width(), height(), PlacementNormal, PlacementNormal};
    Gd->WindowPlacements[0] = current;
    Gd->WindowPlacements[1] = current;
    if (ObSettingsMgr == nullptr) return;
    try {
        if (GdSettings) {
            TSettingStores stores(*ObSettingsMgr);
            for (const auto& key : ProgramSettingKeys())
                if (key.Load == TSettingLoad::Elsewhere) ReadSettingKey(key, *GdSettings, stores);
            if (GdSettings->StartupMonitor > static_cast<int32_t>(QGuiApplication::screens().size()))
                GdSettings->StartupMonitor = 0;
        }
        ReadWindowPlacements(TMemIniFile(ObSettingsMgr->GetUserMainIniFileName()), current, Gd->WindowPlacements);
        startupLinkedMode_ = TMemIniFile(ObSettingsMgr->GetMainIniFileName()).ReadBool("Options", "StartupLinkedMode", false);
    } catch (const std::exception& e) {
        LogGeneral(std::string("The window placement could not be read: ") + e.what(), llInfo);
    }
}

// A linked start begins minimised until the practice program wakes the window; any other opens
// as the user left it, on the start monitor.
void TObWindow::PlaceOnStartMonitor()
{
    TWindowPlacement& p = Gd->WindowPlacements[0];
    const TProgramSettings& settings = MainSettings();
    const TStartPlacement start = StartPlacement(Gd->LinkedMode, settings.StartupMonitor, p.State,
                                                 settings.StartMaximized, MonitorIndexOf(screen()));
    const uint8_t state = start.State;
    layoutBusy_ = true;
    SetFormBoundsOnMonitor(p.Left, p.Top, p.Width, p.Height, static_cast<TWindowState>(state), this, nullptr,
                           start.MonitorIndex, faCenter, faCenter);
    layoutBusy_ = false;
    p.PreviousState = state == PlacementMinimized ? p.State : state;
    p.State = state;
}

uint8_t TObWindow::PlacementKind() const
{
    if (windowState() & Qt::WindowMinimized) return PlacementMinimized;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return PlacementMaximized;
    return PlacementNormal;
}

void TObWindow::NoteWindowSize()
{
    if (!Gd || layoutBusy_) return;
    NoteWindowSized(Gd->WindowPlacements[Gd->WindowMode & 1], PlacementKind(), width(), height(), placementLoaded_);
}

void TObWindow::moveEvent(QMoveEvent* Event)
{
    QMainWindow::moveEvent(Event);
    if (!Gd) return;
    TMoveFacts facts;
    facts.LayoutBusy = layoutBusy_;
    facts.PlacementLoaded = placementLoaded_;
    // A minimised window's position is its icon's, no more the user's than a maximised one's.
    facts.Maximized = PlacementKind() != PlacementNormal;
    facts.Visible = isVisible();
    facts.Active = isActiveWindow();
    facts.Closing = closing_;
    NoteWindowMoved(Gd->WindowPlacements[Gd->WindowMode & 1], x(), y(), facts);
}

void TObWindow::resizeEvent(QResizeEvent* Event)
{
    QMainWindow::resizeEvent(Event);
    // A minimised window is sized by nobody; its state change is noted once, below.
    if (PlacementKind() != PlacementMinimized) NoteWindowSize();
    ApplyWidthRule();
}

void TObWindow::changeEvent(QEvent* Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() != QEvent::WindowStateChange) return;
    if (PlacementKind() != PlacementMinimized)
        NoteWindowSize();
    else if (Gd && !layoutBusy_)
        NoteWindowMinimized(Gd->WindowPlacements[Gd->WindowMode & 1]);
}

void TObWindow::SetTopMost(bool TopMost)
{
    if (TopMost == bool(windowFlags() & Qt::WindowStaysOnTopHint)) return;
    const bool visible = isVisible();
    layoutBusy_ = true;
    setWindowFlag(Qt::WindowStaysOnTopHint, TopMost);
    if (visible) show();
    layoutBusy_ = false;
}

void TObWindow::SetWindowMode(int32_t Mode, bool ApplyPlacement)
{
    if (!Gd) return;
    Gd->WindowMode = Mode == 1 ? 1 : 0;
    const bool normal = Gd->WindowMode == 0;
    layoutBusy_ = true;
    menuBar()->setVisible(normal);
    toolBarPanel_->setVisible(normal);
    statusBar()->setVisible(normal);
    // Tiny mode shows the image views alone.
    photoList_->setVisible(normal);
    for (int32_t mode : {3, 4, 5}) imagePages_->List(mode)->parentWidget()->setVisible(normal);
    workstationPanel_->setVisible(normal && findChild<QAction*>("ShowWsToolBarBtn")->isChecked());
    if (ApplyPlacement) {
        const TWindowPlacement& p = Gd->WindowPlacements[Gd->WindowMode];
        SetFormBoundsOnMonitor(p.Left, p.Top, p.Width, p.Height, static_cast<TWindowState>(p.State), this, nullptr, -1,
                               faCenter, faCenter);
    }
    layoutBusy_ = false;
    SetTopMost(!normal);
    const TModeMinimumSize minimum = ModeMinimumSize(Gd->WindowMode);
    setMinimumSize(minimum.Width, minimum.Height);
    LogGeneral("Tiny mode Done.", llInfo);
}

void TObWindow::BackItemClick() { messages_->BackItemClick(); }

void TObWindow::closeEvent(QCloseEvent* Event)
{
    if (!closing_ && !FormCloseQuery()) {
        Event->ignore();
        return;
    }
    if (!closing_) FormClose();
    Event->accept();
}

bool TObWindow::FormCloseQuery()
{
    LogGeneral("MainFormCloseQuery", llInfo);
    TCloseQueryState state;
    if (Gd) {
        state.Forced = Gd->ForcedClose;
        state.TinyMode = Gd->WindowMode == 1;
        state.LinkedMode = Gd->LinkedMode;
    }
    state.LinkActive = linkActive_;
    state.NoWarning = MainSettings().CloseBtnNoWarning;
    switch (DecideCloseQuery(state)) {
    case TCloseQueryAnswer::ReturnToNormalMode:
        SetWindowMode(0, false);
        // The Return command may close the window itself: that close must come after this one.
        QMetaObject::invokeMethod(this, [this] { BackItemClick(); }, Qt::QueuedConnection);
        return false;
    case TCloseQueryAnswer::Close: SetTopMost(false); return true;
    case TCloseQueryAnswer::Ask: break;
    }
    SetTopMost(false);
    return AppMessageDlg(GetLangStr(346) + "\r\n" + GetLangStr(347), TMsgDlgType::mtConfirmation,
                         {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0) == mrOk;
}

void TObWindow::FormClose()
{
    LogGeneral("MainFormClose", llInfo);
    sysTimer_->stop();
    components_->Close();
    // What cannot be written is lost, but it never keeps the program from closing.
    try {
        SaveCloseTimeValues();
    } catch (const std::exception& e) {
        LogGeneral(std::string("The window's settings could not be saved: ") + e.what(), llInfo);
    }
    // Written while the log of the open database still takes it.
    LogProgramClose();
    core_.StageDown(StageDbConfigured);
    closing_ = true;
}

void TObWindow::SaveCloseTimeValues()
{
    if (ObSettingsMgr == nullptr || !Gd) return;
    TMemIniFile userMain(ObSettingsMgr->GetUserMainIniFileName());
    WriteWindowPlacements(userMain, Gd->WindowPlacements);
    userMain.UpdateFile();
    if (GdSettings && GdSettings->SettingsLoaded && GdSettings->StartupLinkedMode != startupLinkedMode_) {
        TMemIniFile program(ObSettingsMgr->GetMainIniFileName());
        program.WriteBool("Options", "StartupLinkedMode", GdSettings->StartupLinkedMode);
        program.UpdateFile();
    }
    const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
    user->WriteInteger("Options", "LastStatusViewmode", notebook_->currentIndex());
    user->WriteInteger("Settings", "FilelistPanelWidth", MainSettings().FilelistPanelWidth);
    user->UpdateFile();
    const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
    computer->WriteInteger("Options", "LastSyncFileDate", MainSettings().LastSyncFileDate);
    computer->UpdateFile();
}

}  // namespace orbenta
