#include "app/mainwindow/ObWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <initializer_list>

#include "app/core/CoreStages.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/GlobalData.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/LogCategories.h"
#include "platform/ui/MainForm.h"
#include "viewer/ui/MainStatusBarManager.h"

namespace orbenta {

namespace {

TObWindow* mainWindow = nullptr;

QString LangText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// A component with its language texts: caption and hint numbers, 0 for none.
struct TCommandText {
    const char* Name;
    int32_t Caption;
    int32_t Hint;
};

// The tool bars in the order the flow layout records them, each with its buttons.
struct TToolBarDef {
    const char* Name;
    std::initializer_list<TCommandText> Buttons;
};

const TToolBarDef ToolBars[] = {
    {"ViewModeToolBar",
     {{"SvCephBtn", 623, 589}, {"SvImplantBtn", 622, 574}, {"SvColorBtn", 310, 407}, {"SvXraysBtn", 681, 396},
      {"SvCompareBtn", 680, 395}, {"SvFileDatabaseBtn", 969, 970}, {"SvDocumentsBtn", 685, 408},
      {"SvCtViewBtn", 2089, 1670}, {"SvVeruredevIzuBtn", 0, 0}, {"SvAcquisitionBtn", 0, 0},
      {"svNotificationsBtn", 0, 0}}},
    {"ActionsToolBar",
     {{"ReplicateBtn", 3127, 3127}, {"BitewingStatusBtn", 686, 598}, {"SearchImagesBtn", 320, 0},
      {"PrintBtn", 687, 59}, {"PrintProfBtn", 1025, 0}, {"EmailBtn", 688, 435}, {"PaintBtn", 689, 551},
      {"SmileBtn", 480, 480}, {"DeleteBtn", 690, 60}}},
    {"AcquisitionToolBar",
     {{"AutoImportBtn", 1429, 1730}, {"VideoBtn", 691, 273}, {"DirectImportBtn", 2038, 0},
      {"ScannerBtn", 692, 55}, {"NewPhoto1Btn", 693, 206}, {"NewPhoto2Btn", 0, 0}, {"NewPhoto3Btn", 0, 0},
      {"NewPhoto4Btn", 0, 0}}},
    {"ImageToolBar",
     {{"OpenMeasurementsBtn", 702, 70}, {"OpenSecondOpinionBtn", 2135, 2136}, {"ZoomOutBtn", 700, 56},
      {"ZoomInBtn", 699, 67}, {"AutoContrastBtn", 698, 22}, {"AdjustContrastBtn", 697, 62},
      {"SmoothenBtn", 696, 63}, {"SharpenBtn", 695, 339}, {"NegativeBtn", 694, 64}, {"LoupeBtn", 0, 0}}},
    {"RightToolBar", {{"ShowWsToolBarBtn", 1164, 0}, {"BackBtn", 704, 216}}},
};

// The pages of the notebook in view-mode order, with their captions.
const char* const PageCaptions[] = {"Compare",  "X-rays",       "Color status", "Implant",     "Cephs",        "Documents",
                                    "Filedatabase", "VeruredevIzu", "CT-View", "Acquisition", "Notifications"};

// Commands that stay usable without the open database.
bool NeedsNoDatabase(const QString& Name) { return Name == "ExitItem"; }

}  // namespace

TObWindow* ObWindow() { return mainWindow; }

TObWindow::TObWindow(TObAppCoreLinked& Core) : core_(Core)
{
    setObjectName("ObWindow");
    // Every caption is a language text: the tables must be loaded before the first one.
    core_.RequestStage(StageLanguage);
    mainWindow = this;
    SetApplicationMainForm(this);
    CreateMenus();
    CreateToolBars();
    CreatePages();
    statusBar()->setObjectName("MainStatusBarHvx");
    statusBar_ = std::make_unique<TMainStatusBarManager>(statusBar(), [](int32_t Id) { return GetLangStr(Id); });
    sysTimer_ = new QTimer(this);
    sysTimer_->setObjectName("SysTimer");
    sysTimer_->setInterval(100);
    EnableDatabaseCommands(false);
    resize(1024, 700);
    UpdateCaption();
    core_.SetWindow(this);
    // The rest of the start-up runs once the event loop runs, so the window shows first.
    QMetaObject::invokeMethod(this, [this] { DeferredStartUp(); }, Qt::QueuedConnection);
}

TObWindow::~TObWindow()
{
    LogGeneral("MainFormDestroy", llInfo);
    mainWindow = nullptr;
    SetApplicationMainForm(nullptr);
    sysTimer_->stop();
    core_.SetWindow(nullptr);
    core_.StageDown(StageLocalSettings);
    statusBar_.reset();
}

void TObWindow::CreateMenus()
{
    struct TMenuDef {
        TCommandText Menu;
        std::initializer_list<TCommandText> Items;
    };
    const TMenuDef menus[] = {
        {{"FileMenu", 4, 0}, {{"ExitItem", 9, 0}}},
        {{"PatientMenu", 10, 0}, {{"SelectPatItem", 5, 0}, {"ClosePatientItem", 68, 0}, {"NewPatientItem", 11, 0}}},
        {{"ViewMenu", 33, 0}, {}},
        {{"ImageMenu", 14, 0}, {}},
        {{"ToolsMenu", 27, 0}, {}},
        {{"HelpMenu", 495, 0}, {}},
    };
    menuBar()->setObjectName("MainMenu");
    for (const TMenuDef& def : menus) {
        QMenu* menu = menuBar()->addMenu(LangText(def.Menu.Caption));
        menu->setObjectName(def.Menu.Name);
        menu->menuAction()->setObjectName(def.Menu.Name);
        for (const TCommandText& item : def.Items) {
            QString caption = LangText(item.Caption);
            if (QString(item.Name) == "SelectPatItem" || QString(item.Name) == "NewPatientItem") caption += "...";
            QAction* action = menu->addAction(caption);
            action->setObjectName(item.Name);
        }
    }
    findChild<QAction*>("SelectPatItem")->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F4));
    connect(findChild<QAction*>("ExitItem"), &QAction::triggered, this, &QWidget::close);
}

void TObWindow::CreateToolBars()
{
    for (const TToolBarDef& def : ToolBars) {
        QToolBar* bar = addToolBar(def.Name);
        bar->setObjectName(def.Name);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (const TCommandText& button : def.Buttons) {
            QAction* action = bar->addAction(button.Caption != 0 ? LangText(button.Caption) : QString(button.Name));
            action->setObjectName(button.Name);
            if (button.Hint != 0) action->setToolTip(LangText(button.Hint));
        }
    }
}

void TObWindow::CreatePages()
{
    notebook_ = new QStackedWidget(this);
    notebook_->setObjectName("MainNotebook");
    for (const char* caption : PageCaptions) {
        // Pages are filled by their own views; until then each says what it will hold.
        auto* page = new QLabel(QString("%1: this view is not part of this version yet.").arg(caption), notebook_);
        page->setAlignment(Qt::AlignCenter);
        page->setObjectName(QString(caption));
        notebook_->addWidget(page);
    }
    notebook_->setCurrentIndex(0);
    setCentralWidget(notebook_);
}

void TObWindow::EnableDatabaseCommands(bool Enabled)
{
    for (QAction* action : findChildren<QAction*>()) {
        if (action->menu() != nullptr || action->objectName().isEmpty() || NeedsNoDatabase(action->objectName()))
            continue;
        action->setEnabled(Enabled);
    }
}

void TObWindow::UpdateCaption()
{
    setWindowTitle("Orbenta");
}

void TObWindow::DeferredStartUp()
{
    if (closing_) return;
    core_.RequestStage(StageDbOpen);
    if (core_.GetStage() < StageDbOpen) {
        LogGeneral("The database could not be opened; the window stays without database commands.", llInfo);
        return;
    }
    sysTimer_->start();
    ready_ = true;
    LogGeneral("Main window ready", llInfo);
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
        if (up) EnableDatabaseCommands(true);
        break;
    case StageDbClosing:
        EnableDatabaseCommands(false);
        UpdateCaption();
        break;
    default:
        break;
    }
}

void TObWindow::closeEvent(QCloseEvent* Event)
{
    LogGeneral("MainFormCloseQuery", llInfo);
    FormClose();
    Event->accept();
}

void TObWindow::FormClose()
{
    LogGeneral("MainFormClose", llInfo);
    sysTimer_->stop();
    core_.StageDown(StageDbConfigured);
    closing_ = true;
}

}  // namespace orbenta
