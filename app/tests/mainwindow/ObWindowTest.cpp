// The main window on the real embedded Firebird engine, started on an empty home as a new user
// would: the deferred start-up opens the database, the window and its status bar show, closing
// walks the stages down.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QWindow>
#include <QScreen>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/help/AboutBox.h"
#include "app/core/CoreStages.h"
#include "app/core/ProgramVersion.h"
#include "app/core/StartupGlobals.h"
#include "app/mainwindow/CommandIcons.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/mainwindow/SplitButtons.h"
#include "viewer/window/O3ImgArea.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ToolBarFlowPanel.h"
#include "app/mainwindow/WindowPlacement.h"
#include "app/roles/UserRoleMgr.h"
#include "app/tests/mainwindow/ClinicDialogAnswer.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/EventLog.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/system/GlobalData.h"
#include "foundation/system/SessionData.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/ProgramFiles.h"
#include "model/tests/storage_api/StorageTestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;

class ObWindowTest : public testing_support::StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        orbenta::testing::TestApp();
        clinicAnswer = std::make_unique<orbenta::testing::TClinicDialogAnswer>();
        userFolders.emplace(temp);
        Gd = std::make_unique<TGd>();
        GdSettings = std::make_unique<TProgramSettings>();
        previousDialogs = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return answer;
        });
        TObAppCoreOptions options;
        options.Wait = [](int32_t) {};
        core = MakeOwned<TObAppCoreLinked>(
            options, [this](const std::string& Text, int32_t Kind) {
                lines.emplace_back(Text, Kind);
                if (onLine) onLine(Text);
            });
        core->SetSettingsProfile("O3");
        core->RequestStage(StageSession);
    }
    void TearDown() override
    {
        window.reset();
        clinicAnswer.reset();
        if (core) core->StageDown(StageNothing);
        core.reset();
        ObSettingsMgr = nullptr;
        settings.reset();
        SetMessageDialogProvider(previousDialogs);
        GdSettings.reset();
        Gd.reset();
        SetDbBackendClasses(dbbFirebird, {});
        userFolders.reset();
        StorageTest::TearDown();
    }
    // A settings manager on a program ini with the given text in a work folder of its own, as the
    // program entry installs one.
    void UseSettingsManager(const std::string& ProgramIni)
    {
        const std::string work = temp.PathOf("work");
        std::filesystem::create_directories(work);
        testing_support::WriteWholeFile(work + "/Orbenta.ini", ProgramIni);
        settings = MakeOwned<TObSettingsMgr>("", "Orbenta.ini", core->GetSessionData(), work);
        ObSettingsMgr = settings.get();
    }
    std::string ProgramIniPath() const { return temp.PathOf("work/Orbenta.ini"); }
    void StartWindow()
    {
        window = std::make_unique<TObWindow>(*core);
        window->show();
        ASSERT_TRUE(ProcessEventsUntil([&] { return window->IsReady(); }, std::chrono::seconds(60)))
            << "stage " << int(core->GetStage()) << (boxes.empty() ? "" : ": " + boxes.front());
    }
    bool HasLine(const std::string& Text) const
    {
        for (const auto& line : lines)
            if (line.first == Text) return true;
        return false;
    }

    testing_support::TTempFolder temp{"main-window"};
    // A new database has no clinic: the first start asks for one.
    std::optional<testing_support::TScopedUserFolders> userFolders;
    std::unique_ptr<orbenta::testing::TClinicDialogAnswer> clinicAnswer;
    TMessageDialogProvider previousDialogs;
    TModalResult answer = mrOk;
    std::vector<std::string> boxes;
    std::unique_ptr<TObSettingsMgr> settings;
    std::vector<std::pair<std::string, int32_t>> lines;
    // Runs at each line the core logs.
    std::function<void(const std::string&)> onLine;
    std::unique_ptr<TObAppCoreLinked> core;
    std::unique_ptr<TObWindow> window;
};

TEST_F(ObWindowTest, StartsOnAnEmptyHomeShowsItsFrameAndClosesDownTheStages)
{
    window = std::make_unique<TObWindow>(*core);
    EXPECT_EQ(window.get(), ObWindow());
    // Before the deferred start-up the database commands are off; Exit is not.
    EXPECT_FALSE(window->findChild<QAction*>("PrintBtn")->isEnabled());
    EXPECT_FALSE(window->findChild<QAction*>("ViewMenu")->isEnabled());
    EXPECT_TRUE(window->findChild<QAction*>("ExitItem")->isEnabled());
    EXPECT_TRUE(window->findChild<QAction*>("AboutItem")->isEnabled());
    EXPECT_FALSE(window->SysTimer()->isActive());
    window->show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->IsReady(); }, std::chrono::seconds(60)))
        << "stage " << int(core->GetStage()) << (boxes.empty() ? "" : ": " + boxes.front());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(StageDbOpen, core->GetStage());
    EXPECT_TRUE(HasLine("Main window ready"));

    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ("Orbenta", window->windowTitle());
    // The database is open; a patient is not.
    EXPECT_TRUE(window->findChild<QAction*>("ViewMenu")->isEnabled());
    EXPECT_TRUE(window->findChild<QAction*>("StatisticsItem")->isEnabled());
    EXPECT_FALSE(window->findChild<QAction*>("PrintBtn")->isEnabled());
    EXPECT_FALSE(window->findChild<QAction*>("ClosePatientItem")->isEnabled());
    EXPECT_TRUE(window->SysTimer()->isActive());
    EXPECT_EQ(100, window->SysTimer()->interval());
    EXPECT_EQ(SystemUserName(), window->StatusBarManager().UserPanel()->text().toStdString());
    // The hint of the connection ends with it.
    EXPECT_TRUE(window->StatusBarManager().StatusPanel()->text().isEmpty());
    EXPECT_TRUE(window->statusBar()->isVisible());
    EXPECT_EQ(11, window->MainNotebook()->count());
    EXPECT_EQ(0, window->MainNotebook()->currentIndex());
    // A long operation's hourglass is the pointer the user sees, and goes with the operation.
    {
        const IntfPtr<IInterface> hourglass = AutoHourGlass();
        ASSERT_NE(nullptr, QGuiApplication::overrideCursor());
        EXPECT_EQ(Qt::WaitCursor, QGuiApplication::overrideCursor()->shape());
    }
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());

    // A look at the window as it is drawn, for people checking the build by eye.
    if (const char* shot = std::getenv("OB_MAIN_WINDOW_SHOT")) window->grab().save(shot);

    window->close();
    EXPECT_TRUE(window->IsClosing());
    EXPECT_EQ(StageDbConfigured, core->GetStage());
    EXPECT_TRUE(HasLine("MainFormClose"));
    window.reset();
    EXPECT_EQ(nullptr, ObWindow());
    EXPECT_EQ(StageLocalSettings, core->GetStage());
    EXPECT_EQ(nullptr, core->Window());
}

class TRecordingEventSink : public TEventLogSink {
public:
    explicit TRecordingEventSink(std::vector<std::string>& Events) : events_(Events) {}
    void Open(const std::string&) override {}
    bool Report(int, const std::string& Text) override
    {
        events_.push_back(Text);
        return true;
    }
    void Close() override {}

private:
    std::vector<std::string>& events_;
};

// The program's own start-up (InitGlobals) and the window's: the version text reaches the
// version panel and the database log; the program settings reach the image records and the
// shown dates when they are loaded; dialogs keep their placement; closing logs the program's end.
TEST_F(ObWindowTest, TheAboutItemShowsTheVersionInTheAboutBox)
{
    StartWindow();
    QString title, version;
    // Looks for the box once it shows; a box never found ends the test's wait all the same.
    std::function<void(int)> look = [&](int Tries) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = dynamic_cast<TAboutBox*>(widget);
            if (box == nullptr || !box->isVisible()) continue;
            title = box->windowTitle();
            version = box->Frame->ProdVersionLabel->text();
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        if (Tries > 0) QTimer::singleShot(20, [&look, Tries] { look(Tries - 1); });
    };
    QTimer::singleShot(0, [&look] { look(250); });
    window->findChild<QAction*>("AboutItem")->trigger();
    EXPECT_EQ("About Orbenta", title);
    EXPECT_EQ(QString::fromStdString(core->GetVersionStrings()->GetVersionBuildText()), version);
}

TEST_F(ObWindowTest, TheStartUpHandsTheVersionAndTheSettingsToWhatShowsAndLogsThem)
{
    // A program folder of its own whose program ini is named after the running program.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    std::filesystem::create_directories(temp.PathOf("bin"));
    testing_support::WriteWholeFile(temp.PathOf("bin/" + program + ".ini"), "[Options]\r\n");
    const std::filesystem::path before = std::filesystem::current_path();
    Gd.reset();
    GdSettings.reset();
    InitGlobals(*core, temp.PathOf("bin/" + program));
    const std::string version = VersionStringsOf(ProgramVersion())->GetVersionText();
    ASSERT_FALSE(version.empty());
    std::vector<std::string> events;
    LogStorage->SetEventLog(MakeIntf<TObEventLog>(std::make_unique<TRecordingEventSink>(events)));

    StartWindow();
    EXPECT_EQ(version, window->StatusBarManager().VersionPanel()->text().toStdString());
    // The X-ray modules are looked for where the installation keeps its libraries.
    EXPECT_EQ(ProgramLibraryFolder(), GdSettings->MxDriverPath);
    // The database log took the version with the program's start.
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const std::string& Event) {
        return Event.starts_with("Event 1001 (category 1): " + version + " | ");
    })) << (events.empty() ? "no events" : events.front());

    // Settings as the settings dialogs store them, then loaded again as after such a dialog.
    {
        const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
        computer->WriteInteger("Images", "SmallThumbSize", 100);
        computer->WriteInteger("Images", "LargeThumbSize", 200);
        computer->WriteInteger("Options", "DefToothNumberMode", 1);
        computer->WriteString("Options", "ForceDateFormat", "dd/mm/yyyy");
        computer->WriteString("Options", "ForceDateSeperator", ".");
        computer->WriteInteger("Options", "TwoDigitYearCenturyWindow", 30);
        computer->UpdateFile();
        const std::unique_ptr<TCustomIniFile> shared = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFGLOBAL);
        shared->WriteInteger("Images", "IOLargeThumbCompressMode", 2);
        shared->WriteInteger("Images", "IOLargeThumbCompressFact", 60);
        shared->UpdateFile();
        const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
        user->WriteBool("Settings", "DisplayAgeInImageDate", true);
        user->UpdateFile();
    }
    core->StageDown(StageDbAccepted);
    core->RequestStage(StageDbOpen);
    ASSERT_EQ(StageDbOpen, core->GetStage());
    const TPhotoDataSettings& records = PhotoDataSettings();
    EXPECT_EQ(100, records.SmallThumbSize);
    EXPECT_EQ(200, records.LargeThumbSize);
    EXPECT_EQ(2, records.IOLargeThumbCompressMode);
    EXPECT_EQ(60, records.IOLargeThumbCompressFact);
    EXPECT_TRUE(records.DisplayAgeInImageDate);
    EXPECT_EQ(1, records.ToothNumberingSystem);
    EXPECT_EQ(30, ProgramFormatSettings().TwoDigitYearCenturyWindow);
    const std::unique_ptr<TPhotoData> photo =
        TPhotoData::CreateFull("P1", EncodeDate(2000, 1, 20), "Jan", "Berg", "v1", 1, nullptr);
    photo->CreatedTime = EncodeDate(2024, 3, 5);
    EXPECT_EQ("05.03.2024 (24-2)", photo->GetCreatedDateText());

    // A dialog's placement goes to the user's ini and comes back.
    QWidget dialog;
    dialog.setObjectName("PlacementTestDlg");
    dialog.resize(321, 234);
    ObSettingsMgr->SaveFormPlacement(&dialog);
    const TMemIniFile userIni(ObSettingsMgr->GetUserIniFileName());
    EXPECT_FALSE(userIni.ReadString("WindowPositions", "PlacementTestDlg", "").empty());
    QWidget again;
    again.setObjectName("PlacementTestDlg");
    ObSettingsMgr->LoadFormPlacement(&again, 2, 2);
    EXPECT_EQ(QSize(321, 234), again.size());

    events.clear();
    window->close();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [](const std::string& Event) { return Event.starts_with("Event 1002 (category 1)"); }));
    window.reset();
    core->StageDown(StageNothing);
    FreeGlobals();
    PhotoDataSettings() = TPhotoDataSettings{};
    SetProgramFormatSettings(DefaultFormatSettings());
    std::filesystem::current_path(before);
}

TEST_F(ObWindowTest, MenusToolBarsAndTextsComeFromTheLanguageTables)
{
    window = std::make_unique<TObWindow>(*core);
    QStringList menus;
    for (QAction* action : window->menuBar()->actions()) menus << action->objectName();
    EXPECT_EQ(QStringList({"FileMenu", "PatientMenu", "ViewMenu", "ImageMenu", "ToolsMenu", "HelpMenu"}), menus);
    EXPECT_EQ("File", window->menuBar()->actions().front()->text().remove('&'));
    for (const char* bar : {"ViewModeToolBar", "ActionsToolBar", "AcquisitionToolBar", "ImageToolBar", "RightToolBar"})
        EXPECT_NE(nullptr, window->findChild<QToolBar*>(bar)) << bar;
    EXPECT_EQ("Replicate", window->findChild<QAction*>("ReplicateBtn")->text().toStdString());
    EXPECT_EQ(QKeySequence(Qt::SHIFT | Qt::Key_F4), window->findChild<QAction*>("SelectPatItem")->shortcut());
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_3), window->findChild<QAction*>("View3x3SplitItem")->shortcut());
    EXPECT_EQ(14, window->findChild<QAction*>("View4x4SplitItem")->data().toInt());

    auto text = [&](const char* Name) { return window->findChild<QAction*>(Name)->text().toStdString(); };
    EXPECT_EQ(GetLangStr(5) + "...", text("SelectPatItem"));
    EXPECT_EQ(GetLangStr(258) + "...", text("DentistsItem"));
    EXPECT_EQ(GetLangStr(499), text("DatabaseMenu"));
    EXPECT_EQ(GetLangStr(413) + "\t" + GetLangStr(414).substr(0, 1), text("ZoomToFullScreenItem"));
    EXPECT_EQ("About Orbenta...", text("AboutItem"));
    EXPECT_EQ(GetLangStr(255) + " 1.25x", text("LoupeZoom125Item"));
    EXPECT_EQ(GetLangStr(706) + "...", text("PrintOpenThePrintWindowItem"));
    // A hint "short|long" gives the tool tip and the status tip.
    const QAction* compare = window->findChild<QAction*>("SvCompareBtn");
    EXPECT_EQ(GetLangStr(680), compare->text().toStdString());
    EXPECT_EQ("Compare", compare->toolTip().toStdString());
    EXPECT_EQ("Compare images side by side", compare->statusTip().toStdString());
    EXPECT_EQ(window->findChild<QMenu*>("PrintPopupMenu"), window->findChild<QAction*>("PrintBtn")->menu());
    for (const char* hidden : {"ReceivedItem", "SvAcquisitionBtn", "ReindexDatabaseItem", "PatientStatusItem"})
        EXPECT_FALSE(window->findChild<QAction*>(hidden)->isVisible()) << hidden;
    EXPECT_FALSE(window->findChild<QAction*>("EmbossFilterItem")->isEnabled());
}

// The program's own captions of commands the language tables have no text for.
const std::set<std::string> OwnCaptions = {"Log Graphics", "Log Link", "Log X-Ray", "Log Video", "Log DB",
                                           "Log Util", "Log Replication", "Record sound clip", "Play sound clip"};

// Whether Text, without its mnemonic, short-cut and trailing dots, is a language text or one
// filled with the program's name or a number, or one of the program's own captions.
bool IsLanguageText(QString Text)
{
    if (OwnCaptions.contains(Text.toStdString())) return true;
    static const std::set<std::string> texts = [] {
        std::set<std::string> all;
        for (int32_t id = 1; id < 4000; ++id) {
            std::string text = GetLangStr(id);
            std::erase(text, '&');
            if (text.empty()) continue;
            all.insert(text);
            if (std::count(text.begin(), text.end(), '%') == 1 && text.find("%s") != std::string::npos)
                all.insert(Format(text, "Orbenta"));
        }
        return all;
    }();
    Text.remove('&');
    Text = Text.section('\t', 0, 0);
    if (Text.endsWith("...")) Text.chop(3);
    if (texts.contains(Text.toStdString())) return true;
    // "Zoom 1.25x" and the like.
    return texts.contains(Text.section(' ', 0, -2).toStdString()) && Text.section(' ', -1).endsWith('x');
}

TEST_F(ObWindowTest, EveryButtonAndItemShowsALanguageTextAndEveryButtonAThemeIcon)
{
    UseSettingsManager("");
    StartWindow();
    const QRegularExpression internalName("^[A-Za-z0-9]+(Btn|Item|Menu|Popup|Sep)$");
    int buttons = 0;
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (!action->isVisible() || action->isSeparator()) continue;
            ++buttons;
            SCOPED_TRACE(action->objectName().toStdString());
            EXPECT_TRUE(IsLanguageText(action->text())) << action->text().toStdString();
            EXPECT_FALSE(action->toolTip().contains(internalName)) << action->toolTip().toStdString();
            EXPECT_FALSE(action->icon().isNull());
            EXPECT_FALSE(CommandIconName(action->objectName().toUtf8().constData())[0] == 0);
        }
    }
    EXPECT_GT(buttons, 20);
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        // The scan menu lists the scanner definitions by their own names.
        if (menu->objectName() == "ScanMenu") continue;
        for (QAction* action : menu->actions()) {
            if (!action->isVisible() || action->isSeparator()) continue;
            SCOPED_TRACE(action->objectName().toStdString());
            EXPECT_TRUE(IsLanguageText(action->text())) << action->text().toStdString();
        }
    }
    for (QAction* action : window->menuBar()->actions()) EXPECT_TRUE(IsLanguageText(action->text()));

    // Icons alone at first; the menu item puts the captions under them and keeps that.
    auto* compare = qobject_cast<QToolButton*>(
        window->findChild<QToolBar*>("ViewModeToolBar")->widgetForAction(window->findChild<QAction*>("SvCompareBtn")));
    ASSERT_NE(nullptr, compare);
    EXPECT_EQ(Qt::ToolButtonIconOnly, compare->toolButtonStyle());
    window->findChild<QAction*>("TextOnIconsItem")->trigger();
    EXPECT_EQ(Qt::ToolButtonTextUnderIcon, compare->toolButtonStyle());
    EXPECT_TRUE(settings->OpenDbIni("obini", GROUP_OBINI_DEFUSER)->ReadBool("Settings", "TextOnIcons", false));
}

// Each view button's page, menu item and hint name the images the page is for (the "Panoramic"
// button's page holds the panoramic and tomographic images), each page holds its own thumbnail
// list, and the compare page's filter letters have hints that name the filter and its strength.
TEST_F(ObWindowTest, ViewButtonsAndFilterLettersNameWhatTheyShow)
{
    UseSettingsManager("");
    StartWindow();
    auto action = [&](const char* Name) { return window->findChild<QAction*>(Name); };
    ASSERT_EQ("Panoramic", action("SvImplantBtn")->text().toStdString());
    EXPECT_EQ("Panoramic", action("SvImplantBtn")->toolTip().toStdString());
    EXPECT_EQ("Panoramic", action("SvImplantItem")->text().remove('&').toStdString());
    // Each button shows its page with the page's own thumbnail list.
    const struct {
        const char* Button;
        int Page;
        const char* List;
    } views[] = {{"SvImplantBtn", 3, "ImpPhotoListBox"}, {"SvCephBtn", 4, "CephPhotoListBox"},
                 {"SvDocumentsBtn", 5, "DocPhotoListBox"}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.Button);
        action(view.Button)->trigger();
        ASSERT_EQ(view.Page, window->MainNotebook()->currentIndex());
        EXPECT_NE(nullptr, window->MainNotebook()->currentWidget()->findChild<QWidget*>(view.List));
    }

    const std::pair<const char*, const char*> hints[] = {
        {"CompSf1Btn", "Super-Filter (low)"},          {"CompSf2Btn", "Super-Filter (medium)"},
        {"CompSf3Btn", "Super-Filter (high)"},         {"CompSf4Btn", "Super-Filter (extreme)"},
        {"CompMfBtn", "Median filter (spot-remover)"}, {"CompEmbBtn", "Emboss filter (contour enhancement)"}};
    for (const auto& [name, hint] : hints) EXPECT_EQ(hint, action(name)->toolTip().toStdString()) << name;
}

TEST_F(ObWindowTest, ToolBarsFlowIntoRowsAsTheWindowNarrows)
{
    window = std::make_unique<TObWindow>(*core);
    window->show();
    auto* panel = window->findChild<QWidget*>("MainToolbarPanel");
    ASSERT_NE(nullptr, panel);
    auto* first = window->findChild<QToolBar*>("ViewModeToolBar");
    auto* right = window->findChild<QToolBar*>("RightToolBar");
    int total = 0;
    for (QToolBar* bar : panel->findChildren<QToolBar*>()) total += bar->sizeHint().width();
    window->resize(total + 50, 500);
    ASSERT_TRUE(ProcessEventsUntil([&] { return panel->width() >= total + 1; }));
    EXPECT_EQ(QPoint(0, 0), first->pos());
    EXPECT_EQ(0, right->y());
    const int oneRow = panel->height();
    window->resize(first->sizeHint().width() + 40, 500);
    ASSERT_TRUE(ProcessEventsUntil([&] { return panel->height() > oneRow; }));
    EXPECT_EQ(QPoint(0, 0), first->pos());
    EXPECT_EQ(0, right->x());
    EXPECT_GT(right->y(), 0);
    // A hidden bar takes no place.
    window->resize(total + 50, 500);
    ASSERT_TRUE(ProcessEventsUntil([&] { return panel->height() == oneRow; }));
    first->hide();
    static_cast<TToolBarFlowPanel*>(panel)->LayoutToolBars();
    EXPECT_EQ(QPoint(0, 0), window->findChild<QToolBar*>("ActionsToolBar")->pos());
}

TEST_F(ObWindowTest, CaptionAndRolePanelFollowTheCore)
{
    GdSettings->CaptionLabel = "Room 3";
    GdSettings->DisplayDentistName = true;
    window = std::make_unique<TObWindow>(*core);
    EXPECT_EQ("Orbenta - Room 3", window->windowTitle().toStdString());
    TDentistData clinic;
    clinic.ClinicID = 2;
    clinic.ClinicName = "South";
    core->SetCurrentRecords(&clinic, nullptr);
    window->UpdateCaption();
    EXPECT_EQ("Orbenta - Room 3 - South", window->windowTitle().toStdString());
    // The core lets the records show a patient's id and name as far as the user's role allows:
    // without roles in force, both.
    TPatientData patient;
    patient.PatientID = "17";
    patient.PatientSrcID = "P-17";
    patient.FirstName = "Jan";
    patient.LastName = "Berg, van der";
    core->SetCurrentRecords(&clinic, &patient);
    window->UpdateCaption();
    EXPECT_EQ("Orbenta - Room 3 - South - P-17: Jan van der Berg", window->windowTitle().toStdString());
    core->SetCurrentRecords(nullptr, nullptr);

    QLabel* role = window->StatusBarManager().RolePanel();
    TRoleMgr& roles = *core->GetRoleMgr();
    roles.CreateLists();
    roles.AddListener(core.get());
    roles.Configuration().Roles[roles.GetDefaultRole()].RoleName = "Assistant";
    roles.SetActive(true);  // selects the default role and tells the listeners
    EXPECT_EQ(GetLangStr(1929) + " Assistant", role->text().toStdString());
    EXPECT_GT(role->maximumWidth(), 0);
    roles.SetActive(false);
    EXPECT_TRUE(role->text().isEmpty());
    EXPECT_EQ(0, role->maximumWidth());
    // A disabled window (a modal dialog is up) shows no role either.
    window->setEnabled(false);
    roles.SetActive(true);
    EXPECT_TRUE(role->text().isEmpty());
}

TEST_F(ObWindowTest, CommandStatesFollowTheOpenDatabaseThePatientAndTheRole)
{
    StartWindow();
    auto enabled = [&](const char* Name) { return window->findChild<QAction*>(Name)->isEnabled(); };
    EXPECT_TRUE(enabled("SvXraysBtn"));
    EXPECT_FALSE(enabled("PatientMenu"));
    EXPECT_FALSE(enabled("PrintBtn"));

    // The patient flow installs the records and tells the window.
    TDentistData clinic;
    clinic.ClinicID = 2;
    TPatientData patient;
    patient.PatientID = "17";
    core->SetCurrentRecords(&clinic, &patient);
    window->UpdateCommandStates(2);
    EXPECT_TRUE(enabled("PatientMenu"));
    EXPECT_TRUE(enabled("PrintBtn"));
    EXPECT_TRUE(enabled("ClosePatientItem"));
    EXPECT_TRUE(HasLine("CanOpenPatients: true"));

    // A role that may not see the X-ray page: the role change reaches the window.
    TRoleMgr& roles = *core->GetRoleMgr();
    roles.CreateLists();
    roles.AddListener(core.get());
    const uint16_t role = 1u << roles.GetDefaultRole();
    for (int32_t function : {2512, 3027}) roles.Configuration().FunctionsEnabled[function].FuncEnabled &= ~role;
    for (int32_t function : {2500, 2513}) roles.Configuration().FunctionsEnabled[function].FuncEnabled |= role;
    roles.SetActive(true);
    EXPECT_FALSE(enabled("SvXraysBtn"));
    EXPECT_FALSE(enabled("SvXraysItem"));
    EXPECT_TRUE(enabled("SvColorBtn"));
    EXPECT_FALSE(enabled("PrintBtn"));
    EXPECT_FALSE(enabled("MainPrintMenu"));
    roles.SetActive(false);
    EXPECT_TRUE(enabled("SvXraysBtn"));
    EXPECT_TRUE(enabled("PrintBtn"));
    roles.RemoveListener(core.get());
    core->SetCurrentRecords(nullptr, nullptr);
}

TEST_F(ObWindowTest, TheToolsMenuRoleCommandsAskTheRoleManagerFirst)
{
    UseSettingsManager("[Options]\r\n");
    StartWindow();
    TRoleMgr& roles = *core->GetRoleMgr();
    // A stored role configuration, as the user-roles dialog leaves one, is in force from the
    // stage that loads the roles: the default role, None.
    roles.SetUnlockPassword("x");
    roles.SaveConfig();
    core->RequestStage(StageRolesAndLocation);
    ASSERT_TRUE(roles.IsActive());
    ASSERT_EQ(riNone, roles.GetRole());
    auto trigger = [&](const char* Item) { window->findChild<QAction*>(Item)->trigger(); };

    // Role None may not edit the roles: the item is off, and its command, reached all the same,
    // shows the refusal instead of the dialog.
    QAction* security = window->findChild<QAction*>("UserSecuritySettingsItem");
    EXPECT_FALSE(security->isEnabled());
    security->setEnabled(true);
    trigger("UserSecuritySettingsItem");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ("Error code #6001: function Tools-Settings-Role is disabled by role None", boxes.back());

    roles.SetRole(riAdmin, false);
    auto* timer = new QTimer(window.get());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != "SelectNewRoleForm") return;
        timer->stop();
        QTest::keyClick(dialog->findChild<QTableWidget*>("RoleGrid"), Qt::Key_Up);
        QTest::keyClick(dialog->findChild<QTableWidget*>("RoleGrid"), Qt::Key_Return);
    });
    timer->start();
    trigger("SelectUserRoleItem");
    EXPECT_EQ(riPower, roles.GetRole());

    trigger("SelectDefaultRoleItem");
    EXPECT_EQ(riNone, roles.GetRole());
}

TEST_F(ObWindowTest, LogLinesBeforeTheWindowAreQueuedAndFlushedInOrder)
{
    const size_t earlier = core->PendingLines();  // the session stage's own lines
    core->LogMessage("first", 2, false, 1);
    core->LogMessage("broken", 0, false, 3);
    // The box of an error shows at once; the log line waits for the window.
    ASSERT_EQ(std::vector<std::string>{"broken"}, boxes);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(earlier + 2, core->PendingLines());

    window = std::make_unique<TObWindow>(*core);
    // The window's creation logs lines of its own (the command states), queued behind these.
    const size_t queued = core->PendingLines();
    ASSERT_GE(queued, earlier + 2);
    lines.clear();
    core->LogMessage("after", 4, false, 1);
    ASSERT_EQ(queued + 1, lines.size());
    using TLines = std::vector<std::pair<std::string, int32_t>>;
    const TLines expected{{"first", 0}, {"broken", 0}};
    EXPECT_EQ(expected, TLines(lines.begin() + earlier, lines.begin() + earlier + 2));
    EXPECT_EQ(TLines::value_type("after", 4), lines.back());
    EXPECT_EQ(0u, core->PendingLines());
    core->LogMessage("careful", 1, false, 2);
    EXPECT_EQ("careful", boxes.back());
}

// An error a worker reports (a reply that cannot be read, say) shows one box and one log line,
// both on the main thread, never touching a widget from the worker.
TEST_F(ObWindowTest, AWorkersErrorShowsOnTheMainThread)
{
    window = std::make_unique<TObWindow>(*core);
    QThread* const mainThread = QThread::currentThread();
    std::vector<bool> boxOnMain;
    auto previous = SetMessageDialogProvider([&](const TMessageDlgRequest& Request) {
        if (Request.Text != "Invalid reply from the worker") return answer;  // the window's own start-up
        boxes.push_back(Request.Text);
        boxOnMain.push_back(QThread::currentThread() == mainThread);
        return answer;
    });
    bool lineOnMain = false;
    onLine = [&](const std::string& Text) {
        if (Text == "Invalid reply from the worker") lineOnMain = QThread::currentThread() == mainThread;
    };
    boxes.clear();
    lines.clear();
    std::thread worker([] { ShowErrorMsg("Invalid reply from the worker"); });
    worker.join();
    EXPECT_TRUE(boxes.empty()) << "nothing happened on the worker";
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return !boxes.empty(); }));
    orbenta::testing::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(std::vector<std::string>{"Invalid reply from the worker"}, boxes);
    EXPECT_EQ(std::vector<bool>{true}, boxOnMain);
    EXPECT_TRUE(lineOnMain);
    onLine = nullptr;
    SetMessageDialogProvider(previous);
}

TEST_F(ObWindowTest, ProgressAndHintsOfTheCoreReachTheStatusBar)
{
    window = std::make_unique<TObWindow>(*core);
    core->BeginProgress(nullptr, "", 40);
    core->SetProgress(nullptr, 12);
    EXPECT_EQ(12, window->StatusBarManager().ProgressPanel()->value());
    EXPECT_EQ(40, window->StatusBarManager().ProgressPanel()->maximum());
    core->EndProgress(nullptr);
    EXPECT_EQ(0, window->StatusBarManager().ProgressPanel()->value());
    core->ShowHint("Saving");
    EXPECT_EQ("Saving", window->StatusBarManager().StatusPanel()->text().toStdString());
    core->ClearHint();
    EXPECT_TRUE(window->StatusBarManager().StatusPanel()->text().isEmpty());
    window.reset();
    core->ShowHint("nobody listens");  // no window: nothing happens
}

TEST_F(ObWindowTest, APlacementComesBackAsTheUserLeftItAlsoWhenClosedMinimised)
{
    UseSettingsManager("[Settings]\nStartMaximized=0\n[Window]\nLeft=10\nTop=20\nWidth=650\nHeight=450\nState=0\n");
    StartWindow();
    EXPECT_TRUE(window->IsPlacementLoaded());
    EXPECT_EQ(Qt::WindowNoState, window->windowState());
    EXPECT_EQ(QPoint(10, 20), window->pos());
    EXPECT_EQ(QSize(650, 450), window->size());
    window->resize(660, 460);
    window->showMinimized();
    EXPECT_EQ(1, Gd->WindowPlacements[0].State);
    window->close();
    window.reset();
    {
        TMemIniFile ini(settings->GetUserMainIniFileName());
        EXPECT_EQ(0, ini.ReadInteger("Window", "State", -1));
        EXPECT_EQ(660, ini.ReadInteger("Window", "Width", -1));
        EXPECT_EQ(460, ini.ReadInteger("Window", "Height", -1));
    }

    // Maximised, then minimised and closed: it opens maximised.
    StartWindow();
    EXPECT_EQ(QSize(660, 460), window->size());
    window->showMaximized();
    window->showMinimized();
    window->close();
    window.reset();
    EXPECT_EQ(2, TMemIniFile(settings->GetUserMainIniFileName()).ReadInteger("Window", "State", -1));
    StartWindow();
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
}

TEST_F(ObWindowTest, ALinkedStartBeginsMinimisedAndClosingWritesTheLastViewMode)
{
    UseSettingsManager("[Options]\nStartupLinkedMode=1\n[Settings]\nImportXdb=1\n");
    StartWindow();
    EXPECT_TRUE(Gd->LinkedMode);
    // The options of the open database: the embedded database keeps settings, so the role
    // commands show; replication is not configured.
    auto visible = [&](const char* Name) { return window->findChild<QAction*>(Name)->isVisible(); };
    EXPECT_TRUE(visible("SelectUserRoleItem"));
    EXPECT_FALSE(visible("SelectScopeParametersItem"));
    EXPECT_FALSE(visible("ReplicateBtn"));
    EXPECT_TRUE(visible("ImportXDbItem"));
    EXPECT_FALSE(visible("OpenVideoHelpItem"));
    EXPECT_FALSE(window->findChild<QAction*>("WaitingRoomItem")->isEnabled());
    EXPECT_TRUE(window->findChild<QAction*>("BlinkMarkersItem")->isChecked());
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
    window->MainNotebook()->setCurrentIndex(4);
    GdSettings->FilelistPanelWidth = 231;
    GdSettings->LastSyncFileDate = 45000;
    window->close();
    window.reset();
    // The values went to the settings groups of the open database: open it again to read them.
    core->RequestStage(StageDbOpen);
    ASSERT_EQ(StageDbOpen, core->GetStage());
    const auto user = settings->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
    EXPECT_EQ(4, user->ReadInteger("Options", "LastStatusViewmode", -1));
    EXPECT_EQ(231, user->ReadInteger("Settings", "FilelistPanelWidth", -1));
    EXPECT_EQ(45000, settings->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadInteger("Options", "LastSyncFileDate", -1));
}

TEST_F(ObWindowTest, TinyModeLinkedModeAndForcedCloseDecideWhetherTheWindowCloses)
{
    window = std::make_unique<TObWindow>(*core);
    window->show();
    // Tiny mode: the close goes back to normal mode and the Return command sends the window back.
    window->SetWindowMode(1, false);
    EXPECT_FALSE(window->menuBar()->isVisible());
    EXPECT_FALSE(window->close());
    EXPECT_EQ(0, Gd->WindowMode);
    EXPECT_TRUE(window->menuBar()->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(boxes.empty());

    // Linked with an open link: asked; Cancel keeps the window.
    Gd->LinkedMode = true;
    window->SetLinkActive(true);
    answer = mrCancel;
    EXPECT_FALSE(window->close());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(GetLangStr(346) + "\r\n" + GetLangStr(347), boxes.front());
    EXPECT_FALSE(window->IsClosing());
    // CloseBtnNoWarning closes without asking.
    GdSettings->CloseBtnNoWarning = true;
    window->SetWindowMode(1, false);
    Gd->ForcedClose = true;  // forced: not even tiny mode keeps it
    EXPECT_TRUE(window->close());
    EXPECT_EQ(1u, boxes.size());
    EXPECT_TRUE(window->IsClosing());
}

TEST_F(ObWindowTest, TheReturnCommandOfATinyCloseMayCloseTheProgramAfterwards)
{
    GdSettings->BackButtonBehaviour = TBackButtonBehaviour::bbbCloseApplication;
    window = std::make_unique<TObWindow>(*core);
    window->show();
    window->SetWindowMode(1, false);
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->IsClosing());
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->IsClosing(); }));
    EXPECT_EQ(0, Gd->WindowMode);
}

TEST_F(ObWindowTest, WindowMessagesRunWhenTheEventLoopRunsAgain)
{
    // The start-up reads the user roles, as the program does, through its settings manager.
    UseSettingsManager("");
    StartWindow();
    window->MainNotebook()->setCurrentIndex(2);
    GdSettings->StatusViewMode = 1;
    GdSettings->StartMaximized = false;
    window->SetWindowMode(1, false);
    window->showMinimized();
    window->PostWakeUp();
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);  // not yet
    ASSERT_TRUE(ProcessEventsUntil([&] { return HasLine("wm_wakeup received"); }));
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(0, Gd->WindowMode);
    EXPECT_EQ(1, window->MainNotebook()->currentIndex());

    // A client's terminate request closes without asking, even while linked; InhibitLinkExit
    // keeps the program open.
    Gd->LinkedMode = true;
    window->SetLinkActive(true);
    GdSettings->InhibitLinkExit = true;
    window->PostTerminateRequest();
    QApplication::processEvents();
    EXPECT_FALSE(window->IsClosing());
    GdSettings->InhibitLinkExit = false;
    window->PostTerminateRequest();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->IsClosing(); }));
    EXPECT_TRUE(Gd->ForcedClose);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ObWindowTest, ANarrowWindowHidesTheWideButtonsAndShowsThemAgainWhenWidened)
{
    StartWindow();
    auto shown = [&](const char* Name) { return window->findChild<QAction*>(Name)->isVisible(); };
    const char* const wideButtons[] = {"PaintBtn", "DeleteBtn", "VideoBtn", "ScannerBtn"};
    for (const char* name : wideButtons) EXPECT_TRUE(shown(name)) << name;
    EXPECT_FALSE(shown("AutoImportBtn"));  // automatic import is off
    window->resize(600, 500);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !shown("PaintBtn"); }, std::chrono::seconds(5)));
    for (const char* name : wideButtons) EXPECT_FALSE(shown(name)) << name;
    EXPECT_TRUE(shown("PrintBtn"));
    GdSettings->AutoImportEnabled = true;
    window->resize(900, 500);
    ASSERT_TRUE(ProcessEventsUntil([&] { return shown("PaintBtn"); }, std::chrono::seconds(5)));
    for (const char* name : wideButtons) EXPECT_TRUE(shown(name)) << name;
    EXPECT_TRUE(shown("AutoImportBtn"));
}

TEST_F(ObWindowTest, SplitButtonsGiveTheirLayoutAndTakeTheOneChosenFromTheirMenu)
{
    UseSettingsManager("");
    StartWindow();
    TSplitButtons& split = window->SplitButtons();
    auto layoutItem = [&](int32_t Layout) {
        for (QAction* item : window->findChild<QMenu*>("SplitMenu")->actions())
            if (item->data().toInt() == Layout) return item;
        return static_cast<QAction*>(nullptr);
    };
    // The stored defaults: single, 2 x 2, 3 x 3 and 1+2 horizontal, each named as in the view menu.
    const int32_t defaults[] = {1, 6, 11, 4};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(defaults[i], split.ButtonLayout(i));
        EXPECT_EQ(layoutItem(defaults[i])->text(), split.Button(i)->toolTip());
        EXPECT_TRUE(IsLanguageText(split.Button(i)->toolTip()));
        EXPECT_FALSE(split.Button(i)->icon().isNull());
    }
    auto downButtons = [&] {
        std::vector<int> down;
        for (int32_t i = 0; i < 4; ++i)
            if (split.Button(i)->isChecked()) down.push_back(i);
        return down;
    };
    // The area starts in the default start layout, 2 x 2; the single layout is chosen first.
    EXPECT_EQ(std::vector<int>{1}, downButtons());
    layoutItem(1)->trigger();
    EXPECT_EQ(std::vector<int>{0}, downButtons());

    QTest::mouseClick(split.Button(1), Qt::LeftButton);
    EXPECT_EQ(6, window->CompareArea()->ViewLayout());
    EXPECT_EQ(std::vector<int>{1}, downButtons());
    EXPECT_TRUE(layoutItem(6)->isChecked());
    ASSERT_TRUE(split.Menu()->isVisible());
    QAction* marked = nullptr;
    for (QAction* item : split.Menu()->actions())
        if (item->isChecked()) marked = item;
    ASSERT_NE(nullptr, marked);
    EXPECT_EQ(6, marked->data().toInt());

    // Choosing 2 x 3 vertical from the dropped-down menu makes it the second button's layout.
    for (QAction* item : split.Menu()->actions())
        if (item->data().toInt() == 9) item->trigger();
    split.Menu()->hide();
    EXPECT_EQ(9, split.ButtonLayout(1));
    EXPECT_EQ(9, window->CompareArea()->ViewLayout());
    EXPECT_EQ(9, GdSettings->SplitBtn2Type);
    EXPECT_EQ(9, settings->OpenDbIni("obini", GROUP_OBINI_DEFUSER)->ReadInteger("Settings", "SplitBtn2Type", 0));
    EXPECT_EQ(layoutItem(9)->text(), split.Button(1)->toolTip());
    EXPECT_TRUE(layoutItem(9)->isChecked());

    // A layout item of the view menu presses the button of its layout.
    layoutItem(1)->trigger();
    EXPECT_EQ(std::vector<int>{0}, downButtons());
    layoutItem(12)->trigger();
    EXPECT_TRUE(downButtons().empty());

    // Pages without the compare area take no layout from the buttons.
    window->MainNotebook()->setCurrentIndex(3);
    QTest::mouseClick(split.Button(2), Qt::LeftButton);
    split.Menu()->hide();
    EXPECT_EQ(12, window->CompareArea()->ViewLayout());
}

// The CT page's host as a role that may configure CT drivers or not.
class TCtHost : public ICtPageHost {
public:
    bool IsFunctionAllowed(int32_t) override { return Allowed; }
    bool IsFunctionAllowedForDate(int32_t, TDateTime) override { return Allowed; }
    bool IsPatientOpen() override { return false; }
    bool HasImageOfId(const std::string&) override { return false; }
    bool IsApplyingOptions() override { return false; }
    void WriteDefaultCtPlugIndex(int32_t) override {}
    void WriteDefaultPackCt(bool) override {}
    IConfigLink* ConfigLink() override { return nullptr; }
    void ForgetCtOpenFailure() override {}
    void UpdateStatusViewButtons() override {}
    std::shared_ptr<TPatientHold> HoldPatient(const std::string&) override { return nullptr; }
    bool Allowed = true;
};

TEST_F(ObWindowTest, CtAndRoleChangesRefreshTheCommandsOfThePlacedCtPage)
{
    StartWindow();
    TCtHost host;
    auto* page = new TCtViewPage(host);
    window->ReplacePage(8, page);
    // Without a driver the page unchecks the local-settings item whenever it recomputes.
    const std::pair<uint8_t, bool> cases[] = {{ckImage, false}, {ckPatient | ckClinic, false}, {ckCt, true},
                                              {ckRoles, true},  {ckDatabase, true}};
    for (const auto& [kinds, refreshed] : cases) {
        page->CtLocalsettingsItem->setCheckable(true);
        page->CtLocalsettingsItem->setChecked(true);
        window->UpdateCommandStates(kinds);
        EXPECT_EQ(refreshed, !page->CtLocalsettingsItem->isChecked()) << int(kinds);
    }
    window.reset();  // the page goes before its host
}

TEST_F(ObWindowTest, TheSystemTimerChecksTheOpenPatientAtTheSetInterval)
{
    GdSettings->CheckPatInterval = 250;
    StartWindow();
    auto checks = [&] { return std::count(lines.begin(), lines.end(), std::make_pair(std::string("Checking patient images changed"), 1)); };
    for (int tick = 0; tick < 3; ++tick) window->OnSysTimer();
    EXPECT_EQ(0, checks());  // no patient open
    TPatientData patient;
    patient.PatientID = "P1";
    patient.DentistID = 1;
    core->SetCurrentRecords(nullptr, &patient);
    for (int tick = 0; tick < 2; ++tick) window->OnSysTimer();
    EXPECT_EQ(0, checks());
    window->OnSysTimer();  // 300 ms counted: past the interval
    EXPECT_EQ(1, checks());
    // This ID is no number the database knows: the failed read is logged, the timer goes on.
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const auto& Line) { return Line.first.starts_with("Checking patient images failed: "); }));
    patient.PatientID = "17";
    for (int tick = 0; tick < 3; ++tick) window->OnSysTimer();
    EXPECT_EQ(2, checks());
    GdSettings->CheckPatEnabled = false;
    for (int tick = 0; tick < 6; ++tick) window->OnSysTimer();
    EXPECT_EQ(2, checks());
    core->SetCurrentRecords(nullptr, nullptr);
}

// The placement of the current mode follows the user's own moves, sizes and minimising; moves
// of a maximised window or of one that is not active are not the user's.
TEST_F(ObWindowTest, ThePlacementKeepsOnlyTheUsersOwnMovesSizesAndMinimising)
{
    UseSettingsManager("[Settings]\nStartMaximized=0\n[Window]\nLeft=10\nTop=20\nWidth=650\nHeight=450\nState=0\n");
    StartWindow();
    // As the window manager activates a window the user clicks.
    const auto activate = [](QWidget& Window) {
        return ProcessEventsUntil([&] {
            if (!Window.isActiveWindow()) Window.windowHandle()->requestActivate();
            return Window.isActiveWindow();
        });
    };
    ASSERT_TRUE(activate(*window));
    const TWindowPlacement& normal = Gd->WindowPlacements[0];

    window->move(30, 40);
    EXPECT_EQ(30, normal.Left);
    EXPECT_EQ(40, normal.Top);

    QWidget other;
    other.show();
    ASSERT_TRUE(activate(other));
    window->move(50, 60);
    EXPECT_EQ(30, normal.Left);
    other.close();
    ASSERT_TRUE(activate(*window));

    window->showMaximized();
    EXPECT_EQ(PlacementMaximized, normal.State);
    // A move the system reports for the maximised window (to its maximised position).
    QMoveEvent moved(window->pos(), QPoint(30, 40));
    QApplication::sendEvent(window.get(), &moved);
    EXPECT_EQ(30, normal.Left);
    EXPECT_EQ(40, normal.Top);
    window->showNormal();
    window->resize(600, 400);
    EXPECT_EQ(600, normal.Width);
    EXPECT_EQ(400, normal.Height);

    // Minimised: the state before is kept beside it, and the size is the one before.
    window->showMinimized();
    EXPECT_EQ(PlacementMinimized, normal.State);
    EXPECT_EQ(PlacementNormal, normal.PreviousState);
    EXPECT_EQ(600, normal.Width);

}

// Tiny mode shows the image views alone and stays on top; each mode has its minimum size.
TEST_F(ObWindowTest, TinyModeShowsTheImageViewsAloneOnTopWithItsOwnMinimumSize)
{
    GdSettings->WorkstationEnabled = true;
    StartWindow();
    window->findChild<QAction*>("ShowWsToolBarBtn")->trigger();
    ASSERT_TRUE(window->WorkstationPanel()->isVisible());
    struct TCase {
        int32_t Mode;
        QSize Minimum;
    };
    for (const TCase& c : {TCase{1, {140, 120}}, TCase{0, {380, 380}}}) {
        SCOPED_TRACE(c.Mode);
        const bool normal = c.Mode == 0;
        window->SetWindowMode(c.Mode, true);
        EXPECT_EQ(c.Mode, Gd->WindowMode);
        EXPECT_EQ(c.Minimum, window->minimumSize());
        EXPECT_EQ(!normal, bool(window->windowFlags() & Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->CompareArea()->isVisible());
        for (QWidget* part : {static_cast<QWidget*>(window->menuBar()), static_cast<QWidget*>(window->statusBar()),
                              static_cast<QWidget*>(window->PhotoList()), window->WorkstationPanel()})
            EXPECT_EQ(normal, part->isVisible()) << part->objectName().toStdString();
    }
}

// The Return command by its setting: the patient is closed (logging out a full access) first
// unless the setting keeps it; then the window is minimised, sent back, or closed.
TEST_F(ObWindowTest, TheReturnCommandFollowsItsSettingOnTheWindow)
{
    struct TCase {
        TBackButtonBehaviour Behaviour;
        bool CloseAlsoPatient;
        bool Minimized;
        bool SentBack;
        bool FullAccessAfter;
    };
    const TCase cases[] = {
        {TBackButtonBehaviour::bbbMinimize, true, true, false, false},
        {TBackButtonBehaviour::bbbSendToBack, false, false, true, true},
        {TBackButtonBehaviour::bbbSendToBack, true, false, true, false},
    };
    StartWindow();
    for (const TCase& c : cases) {
        SCOPED_TRACE(BackButtonBehaviourName(c.Behaviour) + (c.CloseAlsoPatient ? " closing the patient" : ""));
        window->showNormal();
        lines.clear();
        Gd->FullAccess = true;
        GdSettings->BackButtonBehaviour = c.Behaviour;
        GdSettings->CloseBtnAlsoClosePatient = c.CloseAlsoPatient;
        window->findChild<QAction*>("BackBtn")->trigger();
        EXPECT_EQ(c.Minimized, window->isMinimized());
        EXPECT_EQ(c.SentBack, HasLine("Going to Back"));
        EXPECT_EQ(c.FullAccessAfter, Gd->FullAccess);
        EXPECT_FALSE(window->IsClosing());
    }
    GdSettings->BackButtonBehaviour = TBackButtonBehaviour::bbbCloseApplication;
    window->findChild<QAction*>("BackItem")->trigger();
    EXPECT_TRUE(window->IsClosing());
}

// A second start's command line that comes while the deferred start-up still runs (in an event
// loop of the start-up) is logged as it comes and runs once the window is ready for links and the
// start-up has chosen its clinic; afterwards one runs as soon as the event loop runs again.
TEST_F(ObWindowTest, ASecondStartsCommandLineWaitsUntilTheWindowIsReadyForLinks)
{
    const std::string early = "wm_checksetimport received: \"\"-link:early.txt\" \"-nntimport\"\"";
    bool posted = false;
    onLine = [&](const std::string& Text) {
        if (Text != "Loading recent patients" || posted) return;
        posted = true;
        EXPECT_FALSE(window->IsReadyForLink());
        window->PostCommandLine({"-link:early.txt", "-nntimport"});
        QApplication::processEvents();
    };
    // The switch that needs an open patient says so when it runs: the clinic it then finds.
    std::vector<int32_t> clinicsAtRun;
    const TMessageDialogProvider fixtureBoxes = SetMessageDialogProvider([&](const TMessageDlgRequest& Request) {
        if (Request.Text == "Please open a patient in Orbenta and try again")
            clinicsAtRun.push_back(window->CurrentClinic().ClinicID);
        return answer;
    });
    UseSettingsManager("");
    StartWindow();
    ASSERT_TRUE(posted);
    EXPECT_TRUE(HasLine(early));
    EXPECT_TRUE(window->IsReadyForLink());
    EXPECT_TRUE(ProcessEventsUntil([&] { return !clinicsAtRun.empty(); }));
    EXPECT_EQ(std::vector<int32_t>{1}, clinicsAtRun);

    const std::string late = "wm_checksetimport received: \"\"-link:late.txt\" \"two words\"\"";
    window->PostCommandLine({"-link:late.txt", "two words"});
    EXPECT_FALSE(HasLine(late));
    EXPECT_TRUE(ProcessEventsUntil([&] { return HasLine(late); }));
    SetMessageDialogProvider(fixtureBoxes);
}

// A wake-up into tiny mode shows view mode 0 whatever is asked; into the mode already current it
// does not switch again; "Switch monitor" does nothing on the one monitor there is.
TEST_F(ObWindowTest, AWakeUpSwitchesTheModeOnlyWhenItDiffersAndOneMonitorIsNotSwitched)
{
    StartWindow();
    window->MainNotebook()->setCurrentIndex(3);
    lines.clear();
    window->WakeUp(1, 4, true, false);
    EXPECT_EQ(1, Gd->WindowMode);
    EXPECT_EQ(0, window->MainNotebook()->currentIndex());
    EXPECT_TRUE(HasLine("Tiny mode Done."));
    lines.clear();
    window->WakeUp(1, 4, true, false);
    EXPECT_FALSE(HasLine("Tiny mode Done."));
    window->WakeUp(0, 2, true, false);
    EXPECT_EQ(0, Gd->WindowMode);
    EXPECT_EQ(2, window->MainNotebook()->currentIndex());

    ASSERT_EQ(1, QGuiApplication::screens().size());
    window->showNormal();
    const QRect before = window->geometry();
    lines.clear();
    window->findChild<QAction*>("SwitchMonitorItem")->trigger();
    EXPECT_EQ(before, window->geometry());
    EXPECT_FALSE(window->isMaximized());
    for (const auto& line : lines) EXPECT_FALSE(line.first.starts_with("Moving to monitor")) << line.first;
}

// Two monitors side by side: the offscreen platform shows them when the process's application
// object is made with this layout, so the test needs a process of its own (as ctest runs it).
class TwoMonitorWindowTest : public ObWindowTest {
protected:
    void SetUp() override
    {
        if (QCoreApplication::instance() != nullptr) {
            skipped = true;
            GTEST_SKIP() << "needs a process of its own";
        }
        const std::string layout = temp.WriteFile(
            "screens.json",
            R"({"screens": [{"name": "left", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96},
                            {"name": "right", "x": 800, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96}]})");
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + layout).c_str(), 1);
        ObWindowTest::SetUp();
    }
    void TearDown() override
    {
        if (!skipped) ObWindowTest::TearDown();
    }
    bool skipped = false;
};

// "Switch monitor" maximises the window on the next monitor, round to the first again.
TEST_F(TwoMonitorWindowTest, SwitchingMonitorMaximisesTheWindowOnTheNextOneInTurn)
{
    ASSERT_EQ(2, QGuiApplication::screens().size());
    StartWindow();
    window->showNormal();
    window->move(100, 100);
    ASSERT_EQ(QGuiApplication::screens()[0], window->screen());
    struct TCase {
        int Screen;
        const char* Line;
    };
    for (const TCase& c : {TCase{1, "Moving to monitor (2): 800, 0, 1024, 768"}, TCase{0, "Moving to monitor (1): 0, 0, 800, 600"}}) {
        SCOPED_TRACE(c.Line);
        window->findChild<QAction*>("SwitchMonitorItem")->trigger();
        EXPECT_TRUE(ProcessEventsUntil([&] { return window->screen() == QGuiApplication::screens()[c.Screen]; }));
        EXPECT_TRUE(window->isMaximized());
        EXPECT_TRUE(HasLine(c.Line));
    }
}

}  // namespace
}  // namespace orbenta
