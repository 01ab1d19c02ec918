// The status-view pages, the time ranges and the file-database page of the real main window on the
// real embedded database, driven through their buttons, menu items and drops as a user drives
// them. isql-fb reads what was stored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "app/core/CoreStages.h"
#include "app/core/StartupGlobals.h"
#include "app/images/NewImageStore.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/StatusPages.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/roles/UserRoleMgr.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "exchange/import/EditFdbItemDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "platform/rtl/IniFiles.h"
#include "foundation/system/GlobalData.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/dib/DibHelpers.h"
#include "model/fields/PocketIndex.h"
#include "model/fields/ToothUtils.h"
#include "model/records/PhotoData.h"
#include "model/records/TimeRangeList.h"
#include "model/tests/storage_api/StorageTestSupport.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "storage/firebird/tests/FbTestSupport.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/O3StatView.h"
#include "viewer/status/O3ToothSelect.h"
#include "viewer/status/StatusView.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/LoupeMgr.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;
namespace fs = std::filesystem;

int32_t YearOf(TDateTime Value)
{
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Value, year, month, day);
    return year;
}

class StatusPagesTest : public window_flow_test::WindowOnDatabaseTest {
protected:
    // The window started as the program starts it, with patient Anna Berg open.
    void StartWithPatient()
    {
        StartWindow();
        patientId = OpenNewPatient("K12");
    }
    // Stores a small grey image of the open patient as the program stores new images.
    void StoreImage(int32_t PocketIndex, TDateTime Created) { StoreImage(PocketIndex, Created, PocketIndexToPosition(PocketIndex)); }
    void StoreImage(int32_t PocketIndex, TDateTime Created, const std::string& ToothCodes)
    {
        size_t size = 0;
        HGLOBAL dib = DibCreateGrayHandle(128, 96, 8, size);
        ASSERT_TRUE(InsertPhotoFromDib(window->ImageHost(), dib, 2, PocketIndex, Created, ToothCodes, ""))
            << (boxes.empty() ? "" : boxes.back());
    }
    // Closes the patient and opens it again from the database.
    void Reopen()
    {
        window->ClosePatient(false);
        ASSERT_TRUE(window->OpenPatient(patientId, false, true, true, true, true, true));
    }
    TStatusPages& Pages() { return *window->StatusPages(); }
    TO3StatViewPanel& Panel(TStatPanelId Id) { return Pages().StatusView().Panel(Id); }
    // The pocket indexes of the images a box lists.
    std::vector<int32_t> BoxPockets(TStatPanelId Id, int Box)
    {
        std::vector<int32_t> pockets;
        for (const TPhotoData* photo : Panel(Id).Box(Box).Photos()) pockets.push_back(photo->PocketIndex);
        return pockets;
    }
    void Trigger(const char* Name) { window->findChild<QAction*>(Name)->trigger(); }
    void Click(const char* Name) { window->findChild<QToolButton*>(Name)->click(); }
    QTabBar* Tabs(const char* Name) { return window->findChild<QTabBar*>(Name); }
    std::vector<std::string> TabTexts(const char* Name)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < Tabs(Name)->count(); ++i) texts.push_back(Tabs(Name)->tabText(i).toStdString());
        return texts;
    }
    // The tool button of a tool-bar command.
    QWidget* ButtonWidget(const char* Name)
    {
        QAction* action = window->findChild<QAction*>(Name);
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            if (QWidget* widget = bar->widgetForAction(action)) return widget;
        return nullptr;
    }
    // Drags the data onto the widget and drops it there, as the desktop delivers a drag; whether
    // the widget took the drop.
    static bool DropOn(QWidget* Target, QMimeData& Data)
    {
        const QPointF centre(Target->width() / 2.0, Target->height() / 2.0);
        QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(centre, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &drop);
        return drop.isAccepted();
    }
    // Every role function allowed to the default role but the ones given; the role manager on.
    void ActivateRoleWithout(std::initializer_list<int32_t> Refused)
    {
        TRoleMgr& roles = *core->GetRoleMgr();
        const uint16_t role = 1u << roles.GetDefaultRole();
        for (auto& [function, enabled] : roles.Configuration().FunctionsEnabled) enabled.FuncEnabled |= role;
        for (int32_t function : Refused) roles.Configuration().FunctionsEnabled[function].FuncEnabled &= ~role;
        roles.SetActive(true);
    }

    std::string patientId;
};

TEST_F(StatusPagesTest, TheOpenPatientsImagesStandInTheirBoxesOnTheStatusPages)
{
    StartWithPatient();
    const TDateTime day = EncodeDate(2025, 3, 4) + 0.5;
    for (int32_t pocket : {448, 302, 100, 2, 2010, 10100, 10302, 21000}) StoreImage(pocket, day);
    Reopen();

    Trigger("SvXraysItem");
    EXPECT_EQ(1, window->MainNotebook()->currentIndex());
    EXPECT_TRUE(window->findChild<QAction*>("SvXraysItem")->isChecked());
    using P = TStatPanelId;
    EXPECT_EQ(std::vector<int32_t>{448}, BoxPockets(P::XrMain, 2));    // "xruppercr2"
    EXPECT_EQ(std::vector<int32_t>{302}, BoxPockets(P::XrMain, 0));    // "xrupperr2"
    EXPECT_EQ(std::vector<int32_t>{100}, BoxPockets(P::XrMain, 9));    // "xrbwr1"
    EXPECT_EQ(std::vector<int32_t>{2}, BoxPockets(P::XrOther, 0));
    EXPECT_EQ(std::vector<int32_t>{2010}, BoxPockets(P::XrOcclU, 0));
    EXPECT_TRUE(BoxPockets(P::XrNew, 0).empty());
    // The panels belong to the page the user sees.
    EXPECT_TRUE(window->MainNotebook()->currentWidget()->isAncestorOf(&Panel(P::XrMain)));

    Trigger("SvColorBtn");
    EXPECT_EQ(2, window->MainNotebook()->currentIndex());
    EXPECT_EQ(std::vector<int32_t>{10100}, BoxPockets(P::IoMain, 0));  // "ioupper1"
    EXPECT_EQ(std::vector<int32_t>{10302}, BoxPockets(P::IoMain, 3));  // "ioupper4"

    // A click on an empty window of the page's small image area leads to the compare page.
    auto* mini = window->findChild<QWidget*>("IoMiniImgAreaBw1");
    ASSERT_NE(nullptr, mini);
    QTest::mouseClick(mini, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(0, window->MainNotebook()->currentIndex());
    EXPECT_TRUE(window->findChild<QAction*>("SvCompareItem")->isChecked());

    // The tooth selector of the compare page colours the teeth the images name.
    TO3ToothSelect& teeth = Pages().ToothSelect();
    EXPECT_TRUE(window->MainNotebook()->widget(0)->isAncestorOf(&teeth));
    int matched = 0;
    for (int list = 0; list < SelToothListCount; ++list)
        for (int i = 0; i < teeth.List(TSelToothListId(list)).Count(); ++i)
            matched += !teeth.List(TSelToothListId(list)).Items(i).Images.empty();
    EXPECT_GT(matched, 0);
    ASSERT_NE(nullptr, teeth.Pan());
    EXPECT_EQ(1u, teeth.Pan()->Images.size());

    // Closing the patient empties every box.
    Trigger("ClosePatientItem");
    EXPECT_TRUE(BoxPockets(P::XrMain, 2).empty());
    EXPECT_TRUE(BoxPockets(P::IoMain, 0).empty());
    EXPECT_EQ(std::vector<std::string>{"---"}, TabTexts("XrTimeRangeTabSet"));
}

// On the X-ray and colour pages a click on a box's image chooses what Delete means: the question
// names that image, No keeps it, Yes deletes it for the patient (its row only marked deleted) and
// its box lets go of it. Without a click nothing is chosen and nothing is asked.
TEST_F(StatusPagesTest, DeleteOnAStatusPageAsksForTheClickedBoxsImageAndDeletesIt)
{
    StartWithPatient();
    const TDateTime day = EncodeDate(2025, 3, 4) + 0.5;
    for (int32_t pocket : {448, 302, 10100}) StoreImage(pocket, day);
    Reopen();
    window->resize(1200, 800);
    using P = TStatPanelId;
    const auto clickImage = [&](TO3StatViewBox& Box) {
        ASSERT_TRUE(Box.isVisible());
        QTest::mouseClick(&Box, Qt::LeftButton, {}, QPoint(Box.width() / 2, (Box.ImageTop() + Box.height()) / 2));
    };
    struct Case {
        const char* page;
        const char* command;
        P panel;
        int box;
        int32_t pocket;
    };
    for (const Case& c : {Case{"SvXraysItem", "DeleteBtn", P::XrMain, 2, 448},
                          Case{"SvColorBtn", "DeleteItem", P::IoMain, 0, 10100}}) {
        SCOPED_TRACE(c.page);
        Trigger(c.page);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Panel(c.panel).isVisible(); }, std::chrono::seconds(5)));
        boxes.clear();
        Trigger(c.command);
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        TO3StatViewBox& box = Panel(c.panel).Box(c.box);
        ASSERT_EQ(std::vector<int32_t>{c.pocket}, BoxPockets(c.panel, c.box));
        const std::string name = box.CurrentPhoto()->GetDisplayId();
        clickImage(box);
        EXPECT_TRUE(window->findChild<QAction*>(c.command)->isEnabled());
        answers = {mrNo};
        Trigger(c.command);
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Delete image " + name + "?", boxes[0]);
        EXPECT_EQ(1, box.Count());
        answers = {mrYes};
        Trigger(c.command);
        EXPECT_EQ(0, box.Count());
    }
    EXPECT_EQ(std::vector<int32_t>{302}, BoxPockets(P::XrMain, 0));
    EXPECT_EQ((std::vector<std::string>{"302|kept", "448|deleted", "10100|deleted"}),
              Rows("select POCKETINDEX, trim(iif(coalesce(IMAGEDELETED, false), 'deleted', 'kept')) from IMAGE order by "
                   "POCKETINDEX;"));
}

TEST_F(StatusPagesTest, AllImagesOfAToothFillTheCompareWindowsNewestFirstUpToTheirNumber)
{
    StartWithPatient();
    for (int day = 1; day <= 10; ++day) StoreImage(448, EncodeDate(2024, 1, day) + 0.5);
    Reopen();
    TO3ToothSelect& teeth = Pages().ToothSelect();
    const TSelTooth* tooth = nullptr;
    for (int list = 0; list < SelToothListCount && tooth == nullptr; ++list)
        for (int i = 0; i < teeth.List(TSelToothListId(list)).Count(); ++i)
            if (teeth.List(TSelToothListId(list)).Items(i).Images.size() == 10) tooth = &teeth.List(TSelToothListId(list)).Items(i);
    ASSERT_NE(nullptr, tooth);
    teeth.OpenAllImages(*tooth);
    const std::vector<TO3BitmapWindow*>& windows = window->CompareArea()->Windows();
    ASSERT_FALSE(windows.empty());
    std::set<int32_t> shown;
    TDateTime previous = 1e9;
    for (const TO3BitmapWindow* shownWindow : windows) {
        if (shownWindow->PhotoData() == nullptr) continue;
        shown.insert(shownWindow->PhotoData()->VNumber);
        EXPECT_LT(shownWindow->PhotoData()->CreatedTime, previous);
        previous = shownWindow->PhotoData()->CreatedTime;
    }
    EXPECT_EQ(9u, windows.size());
    EXPECT_EQ(9u, shown.size());
}

TEST_F(StatusPagesTest, TimeRangesAreAddedDeletedAndEditedWithTheirYearsAndStoredWithThePatient)
{
    StartWithPatient();
    const int32_t thisYear = YearOf(Now());
    StoreImage(448, EncodeDate(thisYear, 2, 1) + 0.4);
    StoreImage(300, EncodeDate(thisYear - 1, 6, 1) + 0.4);
    StoreImage(10100, EncodeDate(thisYear - 1, 6, 1) + 0.4);
    Reopen();
    Trigger("SvXraysItem");
    const std::string year = std::to_string(thisYear);
    const std::string yearBefore = std::to_string(thisYear - 1);

    // The first range is this year, the next the year before the last one's end.
    Click("XrTimeRangeAddBtn");
    Click("XrTimeRangeAddBtn");
    std::vector<std::string> tabs = TabTexts("XrTimeRangeTabSet");
    ASSERT_EQ(3u, tabs.size());
    EXPECT_EQ(year + "  ", tabs[1]);
    EXPECT_EQ(yearBefore + "  ", tabs[2]);
    EXPECT_EQ(2, Tabs("XrTimeRangeTabSet")->currentIndex());
    EXPECT_EQ(2, window->CurrentPatient().XrTimeRanges.GetCurRangeIx());
    // The year before shows only its image; all images when the first tab is chosen.
    EXPECT_TRUE(BoxPockets(TStatPanelId::XrMain, 2).empty());
    EXPECT_EQ(std::vector<int32_t>{300}, BoxPockets(TStatPanelId::XrMain, 1));
    Tabs("XrTimeRangeTabSet")->setCurrentIndex(0);
    EXPECT_EQ(std::vector<int32_t>{448}, BoxPockets(TStatPanelId::XrMain, 2));
    // The colour list is a list of its own.
    EXPECT_EQ(0, window->CurrentPatient().IoTimeRanges.Count());

    // With all images chosen, deleting asks nothing and deletes nothing.
    boxes.clear();
    Click("XrTimeRangeDelBtn");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(2, window->CurrentPatient().XrTimeRanges.Count());
    // Cancel keeps the range; OK deletes it and the range before it becomes current.
    Tabs("XrTimeRangeTabSet")->setCurrentIndex(2);
    answer = mrCancel;
    Click("XrTimeRangeDelBtn");
    EXPECT_EQ(2, window->CurrentPatient().XrTimeRanges.Count());
    answer = mrOk;
    Click("XrTimeRangeDelBtn");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ("Are you sure?", boxes.back());
    EXPECT_EQ((std::vector<std::string>{tabs[0], year + "  "}), TabTexts("XrTimeRangeTabSet"));
    EXPECT_EQ(1, Tabs("XrTimeRangeTabSet")->currentIndex());

    // Editing the range through its dialog.
    QTimer::singleShot(0, [] {
        auto* form = QApplication::activeModalWidget();
        ASSERT_NE(nullptr, form);
        form->findChild<QDateEdit*>("FromDateTimePicker")->setDate(QDate(2020, 5, 6));
        form->findChild<QDateEdit*>("ToDateTimePicker")->setDate(QDate(2020, 7, 8));
        qobject_cast<QDialog*>(form)->accept();
    });
    Click("XrTimeRangeEditBtn");
    TTimeRangeItem& edited = window->CurrentPatient().XrTimeRanges.Item(0);
    EXPECT_EQ(EncodeDate(2020, 5, 6), std::floor(edited.RangeBegin));
    EXPECT_EQ(EncodeDate(2020, 7, 8), std::floor(edited.RangeEnd));
    EXPECT_NE(year + "  ", TabTexts("XrTimeRangeTabSet")[1]);
    EXPECT_TRUE(BoxPockets(TStatPanelId::XrMain, 2).empty());

    // The ranges are stored with the patient record.
    Reopen();
    ASSERT_EQ(1, window->CurrentPatient().XrTimeRanges.Count());
    EXPECT_EQ(EncodeDate(2020, 5, 6), std::floor(window->CurrentPatient().XrTimeRanges.Item(0).RangeBegin));
    EXPECT_EQ(1, window->CurrentPatient().XrTimeRanges.GetCurRangeIx());
}

// The period dialog: Cancel changes nothing, an end before the begin is taken as given (the view
// shows the range by its dates), each date keeps its time of day, and it has its help.
TEST_F(StatusPagesTest, ThePeriodDialogCancelsTakesAnyOrderKeepsTheTimesAndHasItsHelp)
{
    StartWithPatient();
    Trigger("SvXraysItem");
    Click("XrTimeRangeAddBtn");
    const TDateTime beginBefore = window->CurrentPatient().XrTimeRanges.Item(0).RangeBegin;
    const TDateTime endBefore = window->CurrentPatient().XrTimeRanges.Item(0).RangeEnd;
    const std::vector<std::string> tabsBefore = TabTexts("XrTimeRangeTabSet");
    const auto editWith = [&](const std::function<void(QDialog&)>& Answer) {
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, form);
            Answer(*form);
        });
        Click("XrTimeRangeEditBtn");
    };
    editWith([](QDialog& Form) {
        auto* help = Form.findChild<QPushButton*>("HelpBtn");
        ASSERT_NE(nullptr, help);
        EXPECT_EQ("Help", help->text().toStdString());
        EXPECT_TRUE(help->isEnabled());
        Form.findChild<QDateEdit*>("FromDateTimePicker")->setDate(QDate(2020, 5, 6));
        Form.findChild<QPushButton*>("CancelBtn")->click();
    });
    EXPECT_EQ(beginBefore, window->CurrentPatient().XrTimeRanges.Item(0).RangeBegin);
    EXPECT_EQ(endBefore, window->CurrentPatient().XrTimeRanges.Item(0).RangeEnd);
    EXPECT_EQ(tabsBefore, TabTexts("XrTimeRangeTabSet"));

    editWith([](QDialog& Form) {
        Form.findChild<QDateEdit*>("FromDateTimePicker")->setDate(QDate(2021, 9, 1));
        Form.findChild<QDateEdit*>("ToDateTimePicker")->setDate(QDate(2021, 3, 1));
        Form.findChild<QPushButton*>("OKBtn")->click();
    });
    const TTimeRangeItem& edited = window->CurrentPatient().XrTimeRanges.Item(0);
    EXPECT_EQ(EncodeDate(2021, 9, 1), std::floor(edited.RangeBegin));
    EXPECT_EQ(EncodeDate(2021, 3, 1), std::floor(edited.RangeEnd));
    // The end of the year's range was its last moment: the new end day keeps it.
    EXPECT_NEAR(endBefore - std::floor(endBefore), edited.RangeEnd - std::floor(edited.RangeEnd), 1e-9);
    EXPECT_NE(tabsBefore[1], TabTexts("XrTimeRangeTabSet")[1]);
}

TEST_F(StatusPagesTest, TheSplitStatusShowsTwoYearsAndTheTopYearDrawsTheBottomOneAlong)
{
    StartWithPatient();
    StoreImage(448, EncodeDate(2021, 2, 1) + 0.4);
    StoreImage(448, EncodeDate(2022, 2, 1) + 0.4);
    StoreImage(0, EncodeDate(2022, 3, 1) + 0.4);  // a new image: never on a split panel
    Reopen();
    Trigger("SvXraysItem");
    Click("XrSplitStatusBtn");
    auto* top = window->findChild<QSpinBox*>("XrSplitTopTimeUd");
    auto* bottom = window->findChild<QSpinBox*>("XrSplitBottomTimeUd");
    EXPECT_EQ(YearOf(Now()), top->value());
    EXPECT_EQ(YearOf(Now()) - 1, bottom->value());
    top->setValue(2022);
    bottom->setValue(2021);
    auto yearOfBox = [&](TStatPanelId Id) {
        const std::vector<TPhotoData*>& photos = Panel(Id).Box(2).Photos();
        return photos.size() == 1 ? YearOf(photos[0]->CreatedTime) : -static_cast<int>(photos.size());
    };
    EXPECT_EQ(2022, yearOfBox(TStatPanelId::XrSplitTop));
    EXPECT_EQ(2021, yearOfBox(TStatPanelId::XrSplitBottom));
    for (int box = 0; box < Panel(TStatPanelId::XrSplitTop).BoxCount(); ++box)
        if (box != 2) {
            EXPECT_EQ(0, Panel(TStatPanelId::XrSplitTop).Box(box).Count()) << box;
        }

    window->findChild<QCheckBox*>("XrSplitTopSynchronizeCk")->setChecked(true);
    top->stepUp();
    EXPECT_EQ(2023, top->value());
    EXPECT_EQ(2022, bottom->value());
    EXPECT_EQ(2022, yearOfBox(TStatPanelId::XrSplitBottom));
    top->stepDown();
    EXPECT_EQ(2021, bottom->value());
}

TEST_F(StatusPagesTest, TheSimpleStatusModeIsKeptInTheUsersSettingsAndColoursThePanels)
{
    StartWithPatient();
    auto backgroundOf = [&](TStatPanelId Id) { return Panel(Id).palette().color(QPalette::Window); };
    auto stored = [] { return ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER)->ReadString("Options", "StatSimpleMode", "-"); };
    Trigger("SimpleStatusModeItem");
    EXPECT_TRUE(window->findChild<QAction*>("SimpleStatusModeItem")->isChecked());
    EXPECT_TRUE(StatViewSettings().SimpleMode);
    EXPECT_EQ("1", stored());
    for (TStatPanelId id : {TStatPanelId::XrMain, TStatPanelId::IoMain, TStatPanelId::XrSplitBottom})
        EXPECT_EQ(QColor(0, 0, 128), backgroundOf(id));
    Trigger("SimpleStatusModeItem");
    EXPECT_FALSE(StatViewSettings().SimpleMode);
    EXPECT_EQ("0", stored());
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), backgroundOf(TStatPanelId::IoMain));
}

TEST_F(StatusPagesTest, AnImageDroppedOnAModeButtonTakesTheButtonsClass)
{
    StartWithPatient();
    // Codes the user typed, not the position text of the pocket: a re-classifying would rewrite them.
    for (int32_t pocket : {448, 10100, 21000, 20000}) StoreImage(pocket, EncodeDate(2025, 1, 2) + 0.5, "11");
    Reopen();
    struct TCase {
        int32_t From;
        const char* Button;
        bool Taken;
        int32_t Class;
    };
    const TCase cases[] = {
        {448, "SvXraysBtn", true, 0},          // its own class: nothing changes
        {10100, "SvXraysBtn", true, 0},        {21000, "SvCephBtn", true, 22000},
        {20000, "SvColorBtn", true, 10000},    {448, "SvCompareBtn", false, 0},
        {448, "SvFileDatabaseBtn", false, 0},  {448, "SvImplantBtn", true, 21000},
    };
    std::map<int32_t, int32_t> stored;  // vnumber -> pocket index
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Button) + " " + std::to_string(c.From));
        TPhotoData* photo = nullptr;
        for (int32_t i = 0; i < window->CurrentPatient().Photos.Count(); ++i)
            if (window->CurrentPatient().Photos.GetPhotoData(i)->PocketIndex == c.From)
                photo = window->CurrentPatient().Photos.GetPhotoData(i);
        ASSERT_NE(nullptr, photo);
        const std::string codes = photo->ToothCodes;
        TPhotoDragData drag(*photo, *window->PhotoList());
        EXPECT_EQ(c.Taken, DropOn(ButtonWidget(c.Button), drag));
        if (!c.Taken || PocketIndexClass(c.From) == c.Class) {
            EXPECT_EQ(c.From, photo->PocketIndex);
            EXPECT_EQ(codes, photo->ToothCodes);
        } else {
            EXPECT_EQ(c.Class, PocketIndexClass(photo->PocketIndex));
        }
        stored[photo->VNumber] = photo->PocketIndex;
    }
    // isql-fb: the database holds the new classes.
    for (const std::string& row :
         Rows("select VNUMBER, POCKETINDEX from IMAGE where PATIENTID = " + UnpadIdKey(patientId) + ";")) {
        const auto bar = row.find('|');
        const int32_t vnumber = std::stoi(row.substr(0, bar));
        if (stored.count(vnumber)) {
            EXPECT_EQ(std::to_string(stored[vnumber]), row.substr(bar + 1)) << row;
        }
    }
}

TEST_F(StatusPagesTest, TheWindowTakesDesktopFilesOnTheFilePageAndTheCtPageOnlyWithTheRoleFunction)
{
    StartWithPatient();
    const std::string folder = Pages().PatientFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.ends_with("/1/" + window->CurrentPatient().GetPatientIDText())) << folder;
    struct TCase {
        const char* ModeItem;
        bool RoleAllows;
        bool Accepted;
        bool Copied;
    };
    const TCase cases[] = {
        {"SvFileDatabaseBtn", true, true, true}, {"SvCtViewBtn", true, true, true},
        // Elsewhere the window offers the files to the image import, not to the patient's folder.
        {"SvCompareBtn", true, true, false},    {"SvXraysBtn", true, true, false},
        {"SvFileDatabaseBtn", false, true, false},
    };
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.ModeItem) + (c.RoleAllows ? "" : " without 3029"));
        if (!c.RoleAllows) {
            ActivateRoleWithout({3029});
            ASSERT_TRUE(window->OpenPatient(patientId, false, true, true, true, true, true));
        }
        Trigger(c.ModeItem);
        const std::string name = "clip " + std::to_string(++number) + ".wav";
        const std::string source = temp.WriteFile(name, "RIFF" + std::string(40, char(number)));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(source)), QUrl("https://example.org/x.wav")});
        EXPECT_EQ(c.Accepted, DropOn(window.get(), data));
        EXPECT_EQ(c.Copied, fs::exists(folder + "/" + name));
        if (c.Copied) {
            EXPECT_EQ(testing_support::ReadWholeFile(source), testing_support::ReadWholeFile(folder + "/" + name));
        }
    }
    // Without a patient the window takes no files.
    window->ClosePatient(false);
    Trigger("SvFileDatabaseBtn");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(temp.WriteFile("late.txt", "x")))});
    EXPECT_FALSE(DropOn(window.get(), data));
}

// The file page's import keeps the user in the root folder the practice gives it: a file there is
// copied into the patient's folder and listed, one outside it is refused by the dialog and
// nothing is copied.
TEST_F(StatusPagesTest, TheFilePageImportTakesAFileOfItsRootFolderAndRefusesOthers)
{
    StartWithPatient();
    const std::string root = temp.PathOf("practice files");
    fs::create_directories(root);
    const std::string letter = temp.WriteFile("practice files/letter.txt", "Dear colleague,\n");
    const std::string outside = temp.WriteFile("elsewhere.txt", "not for the patient\n");
    {
        const std::unique_ptr<TCustomIniFile> roots = settings->OpenDbIni("rootfolders", GROUP_ROOTFOLDERS);
        roots->WriteString("rootfolders", "importfiles", root);
        roots->UpdateFile();
    }
    Trigger("SvFileDatabaseBtn");
    const std::string folder = Pages().PatientFolder();
    // Types Path into the import's file dialog and confirms it; the dialog is left with Cancel
    // when it stays open.
    const auto import = [&](const std::string& Path) {
        QTimer::singleShot(0, [Path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(Path));
            static_cast<QDialog*>(dialog)->accept();
            if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
        });
        window->findChild<QPushButton*>("FDbImportBtn")->click();
    };
    import(letter);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_EQ("Dear colleague,\n", testing_support::ReadWholeFile(folder + "/letter.txt"));
    ASSERT_EQ(1u, Pages().FilePage().Items().size());
    EXPECT_EQ("letter.txt", Pages().FilePage().Items()[0].Name);

    import(outside);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(outside + "\r\n\r\n" + GetLangStr(2059), boxes[0]);
    EXPECT_FALSE(fs::exists(folder + "/elsewhere.txt"));
    EXPECT_EQ(1u, Pages().FilePage().Items().size());
}

// The desktop's opener runs programs, scripts and desktop entries: the file page hands it only
// pictures, sound, video and documents, whatever a file in the patient's folder is called.
TEST_F(StatusPagesTest, TheFilePageOpensOnlyPicturesVideosAndDocuments)
{
    StartWithPatient();
    const std::string folder = Pages().PatientFolder();
    fs::create_directories(folder);
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string elf("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0", 20);
    const std::string desktopEntry = "[Desktop Entry]\nType=Application\nName=x\nExec=sh -c 'touch /tmp/ran'\n";
    const struct {
        const char* Name;
        std::string Content;
        bool Opened;
    } cases[] = {
        {"report.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n", true},
        {"photo.png", png, true},
        {"letter.txt", "Dear colleague,\n", true},
        {"empty.avi", "", true},
        {"launch.desktop", desktopEntry, false},
        {"run.sh", "#!/bin/sh\ntouch /tmp/ran\n", false},
        {"tool", elf, false},
        {"invoice.pdf", desktopEntry, false},
        {"film.avi", elf, false},
        {"notes.txt", "#!/bin/sh\ntouch /tmp/ran\n", false},
    };
    for (const auto& c : cases) testing_support::WriteWholeFile(folder + "/" + c.Name, c.Content);
    Reopen();
    Trigger("SvFileDatabaseBtn");
    TFileDatabasePage& page = Pages().FilePage();
    std::vector<std::string> started;
    Pages().Starter = [&](const std::string& Program, const std::vector<std::string>& Arguments) {
        started.push_back(Program);
        started.insert(started.end(), Arguments.begin(), Arguments.end());
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto& items = page.Items();
        const auto item = std::find_if(items.begin(), items.end(), [&](const TFileDbItem& i) { return i.Name == c.Name; });
        ASSERT_NE(items.end(), item);
        const std::string path = item->Path;
        page.SelectItem(static_cast<int>(item - items.begin()));
        started.clear();
        boxes.clear();
        window->findChild<QAction*>("FDbLbOpenItem")->trigger();
        if (c.Opened) {
            EXPECT_EQ((std::vector<std::string>{"xdg-open", path}), started);
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        } else {
            EXPECT_TRUE(started.empty());
            ASSERT_EQ(1u, boxes.size());
            EXPECT_NE(std::string::npos, boxes[0].find("Only pictures, sound, video and documents")) << boxes[0];
        }
    }
}

// A listed file that another user of the shared folder puts a link or a pipe in place of before
// it is opened is not handed to the desktop's opener, even when the link leads to a picture.
TEST_F(StatusPagesTest, TheFilePageRefusesALinkOrAPipePutInPlaceOfAListedFile)
{
    StartWithPatient();
    const std::string folder = Pages().PatientFolder();
    fs::create_directories(folder);
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string elsewhere = temp.PathOf("elsewhere.png");
    testing_support::WriteWholeFile(elsewhere, png);
    const struct {
        const char* Name;
        std::function<void(const std::string&)> Swap;
    } cases[] = {
        {"linked.png", [&](const std::string& Path) { fs::create_symlink(elsewhere, Path); }},
        {"piped.png", [](const std::string& Path) { ASSERT_EQ(0, ::mkfifo(Path.c_str(), 0600)); }},
    };
    for (const auto& c : cases) testing_support::WriteWholeFile(folder + "/" + c.Name, png);
    Reopen();
    Trigger("SvFileDatabaseBtn");
    TFileDatabasePage& page = Pages().FilePage();
    std::vector<std::string> started;
    Pages().Starter = [&](const std::string& Program, const std::vector<std::string>& Arguments) {
        started.push_back(Program);
        started.insert(started.end(), Arguments.begin(), Arguments.end());
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto& items = page.Items();
        const auto item = std::find_if(items.begin(), items.end(), [&](const TFileDbItem& i) { return i.Name == c.Name; });
        ASSERT_NE(items.end(), item);
        page.SelectItem(static_cast<int>(item - items.begin()));
        fs::remove(item->Path);
        c.Swap(item->Path);
        started.clear();
        boxes.clear();
        window->findChild<QAction*>("FDbLbOpenItem")->trigger();
        EXPECT_TRUE(started.empty());
        ASSERT_EQ(1u, boxes.size());
        EXPECT_NE(std::string::npos, boxes[0].find("Only pictures, sound, video and documents")) << boxes[0];
    }
}

// The properties of a file show its notes; OK writes the memo beside the file as its ".vtx"
// companion (also when emptied), Cancel changes neither the entry nor the file.
TEST_F(StatusPagesTest, TheNotesDialogWritesTheCompanionOnOkAndNothingOnCancel)
{
    StartWithPatient();
    const std::string folder = Pages().PatientFolder();
    fs::create_directories(folder);
    testing_support::WriteWholeFile(folder + "/clip.wav", "RIFF");
    testing_support::WriteWholeFile(folder + "/clip.vtx", "old line\r\n");
    Reopen();
    Trigger("SvFileDatabaseBtn");
    TFileDatabasePage& page = Pages().FilePage();
    ASSERT_EQ(1u, page.Items().size());
    // Types Text into the notes dialog of the entry and ends it with Button.
    const auto edit = [&](const QString& Text, const char* Button) {
        page.SelectItem(0);
        std::string shown;
        const bool ran = window_flow_test::WithModalForm<Teditfdbitemdlg>(
            [&] { window->findChild<QAction*>("FDbLbPropertiesItem")->trigger(); },
            [&](Teditfdbitemdlg& Dialog) {
                EXPECT_EQ(GetLangStr(965), Dialog.windowTitle().toStdString());
                shown = Dialog.notesmemo->toPlainText().toStdString();
                Dialog.notesmemo->setPlainText(Text);
                Dialog.findChild<QPushButton*>(Button)->click();
            },
            "CancelBtn");
        EXPECT_TRUE(ran);
        return shown;
    };
    EXPECT_EQ("old line", edit("not kept", "CancelBtn"));
    EXPECT_EQ("old line\r\n", testing_support::ReadWholeFile(folder + "/clip.vtx"));
    EXPECT_EQ(std::vector<std::string>{"old line"}, page.Items()[0].Notes);
    EXPECT_EQ("old line", edit("first\nsecond", "OKBtn"));
    EXPECT_EQ("first\r\nsecond\r\n", testing_support::ReadWholeFile(folder + "/clip.vtx"));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), page.Items()[0].Notes);
    EXPECT_EQ("first\nsecond", edit("", "OKBtn"));
    ASSERT_TRUE(fs::exists(folder + "/clip.vtx"));
    EXPECT_EQ("", testing_support::ReadWholeFile(folder + "/clip.vtx"));
}

TEST_F(StatusPagesTest, TheFilePageListsNotesAndDeletesAFileWithItsCompanion)
{
    StartWithPatient();
    const std::string folder = Pages().PatientFolder();
    fs::create_directories(folder);
    testing_support::WriteWholeFile(folder + "/clip.wav", "RIFF");
    testing_support::WriteWholeFile(folder + "/clip.vtx", "first line\r\nsecond line\r\n");
    testing_support::WriteWholeFile(folder + "/letter.txt", "text");
    Reopen();
    Trigger("SvFileDatabaseBtn");
    TFileDatabasePage& page = Pages().FilePage();
    ASSERT_EQ(2u, page.Items().size());
    int clip = page.Items()[0].Name == "clip.wav" ? 0 : 1;
    EXPECT_EQ((std::vector<std::string>{"first line", "second line"}), page.Items()[clip].Notes);
    EXPECT_EQ(1, page.Items()[clip].Kind);

    // Opening the folder starts the desktop's opener with the folder as its one argument.
    std::vector<std::string> started;
    Pages().Starter = [&](const std::string& Program, const std::vector<std::string>& Arguments) {
        started.push_back(Program);
        started.insert(started.end(), Arguments.begin(), Arguments.end());
        return true;
    };
    window->findChild<QAction*>("FDbLbOpenExplorerHereItem")->trigger();
    EXPECT_EQ((std::vector<std::string>{"xdg-open", folder}), started);

    // A right click below the last entry clears the selection: only the folder item and the
    // list's help stay on.
    page.SelectItem(clip);
    page.PreparePopup(QPoint(4, 5000));
    EXPECT_EQ(nullptr, page.SelectedItem());
    std::vector<std::string> enabled;
    for (QAction* item : page.Popup()->actions())
        if (item->isEnabled() && !item->isSeparator()) enabled.push_back(item->objectName().toStdString());
    EXPECT_EQ((std::vector<std::string>{"FDbLbOpenExplorerHereItem", "FdbLbWhatsThisItem"}), enabled);

    page.SelectItem(clip);
    answer = mrCancel;
    EXPECT_FALSE(window->DeleteSelectedMediaFile());
    EXPECT_TRUE(fs::exists(folder + "/clip.wav"));
    // The main delete command on this page deletes the selected file.
    answer = mrOk;
    boxes.clear();
    window->MainNotebook()->setCurrentIndex(6);
    window->findChild<QAction*>("DeleteItem")->trigger();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ("Delete 'clip.wav'?", boxes.front());
    EXPECT_FALSE(fs::exists(folder + "/clip.wav"));
    EXPECT_FALSE(fs::exists(folder + "/clip.vtx"));
    EXPECT_TRUE(fs::exists(folder + "/letter.txt"));
    ASSERT_EQ(1u, page.Items().size());
    EXPECT_EQ("letter.txt", page.Items()[0].Name);
    // Nothing selected: nothing deleted, nothing asked.
    boxes.clear();
    EXPECT_FALSE(window->DeleteSelectedMediaFile());
    EXPECT_TRUE(boxes.empty());
}

// In the simple status mode empty boxes show nothing but the panel's colour: a panel of boxes that
// shows no image says why, and the note goes once an image stands there or the mode is left.
TEST_F(StatusPagesTest, AnEmptyStatusPanelOfTheSimpleModeSaysWhy)
{
    StartWindow();
    auto note = [&](TStatPanelId Id) -> std::string {
        const auto* label = Panel(Id).findChild<QLabel*>("EmptyNote");
        return label != nullptr && label->isVisible() ? label->text().toStdString() : std::string("(none)");
    };
    Trigger("SvXraysBtn");
    EXPECT_EQ("(none)", note(TStatPanelId::XrMain));  // the boxes show their empty pattern
    Trigger("SimpleStatusModeItem");
    ASSERT_TRUE(StatViewSettings().SimpleMode);
    EXPECT_EQ(GetLangStr(957), note(TStatPanelId::XrMain));

    patientId = OpenNewPatient("K12");
    Trigger("SvXraysBtn");
    const std::string noImages = GetLangStr(1595);
    EXPECT_EQ(noImages, note(TStatPanelId::XrMain));
    Trigger("SvColorBtn");
    EXPECT_EQ(noImages, note(TStatPanelId::IoMain));
    // One X-ray: the X-ray page shows it, the colour page stays empty.
    StoreImage(302, Now());
    Reopen();
    Trigger("SvXraysBtn");
    EXPECT_EQ("(none)", note(TStatPanelId::XrMain));
    Trigger("SvColorBtn");
    EXPECT_EQ(noImages, note(TStatPanelId::IoMain));
    // The single boxes below keep their captions: they need no note.
    EXPECT_EQ("(none)", note(TStatPanelId::IoNew));

    window->ClosePatient(false);
    EXPECT_EQ(GetLangStr(957), note(TStatPanelId::IoMain));
    Trigger("SimpleStatusModeItem");
    EXPECT_EQ("(none)", note(TStatPanelId::IoMain));
}

// An image window's caption strip: the drag icon at its left, the review status beside it in the
// status's colour, and the tooth position when the user's settings ask for it.
TEST_F(StatusPagesTest, TheCaptionStripShowsTheDragIconTheReviewStatusAndTheToothPosition)
{
    StartWithPatient();
    {
        const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
        user->WriteBool("Settings", "ImgCaptionToothPos", true);
        user->UpdateFile();
    }
    RestartProgram();
    ASSERT_TRUE(window->OpenPatient(patientId, false, true, true, true, true, true));
    StoreImage(300, Now(), "11");
    ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
    window->resize(1000, 700);
    TO3BitmapWindow* shown = window->GetActiveImageWindow();
    ASSERT_NE(nullptr, shown);
    ProcessEventsUntil([&] { return shown->width() > 200; }, std::chrono::seconds(5));
    Trigger("ImgStatAttentionItem");
    const QImage strip = shown->grab(QRect(0, 0, shown->width(), shown->GetDestRect().Top)).toImage();
    ASSERT_GT(strip.height(), 10);
    // The mark of "attention", 18 pixels wide right of the icon, is red around its letters.
    int red = 0;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 16; x < 34; ++x) red += strip.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
    EXPECT_GT(red, 100);
    EXPECT_NE(std::string::npos, shown->LeftCaption().find(fdi2externalLc("11", MainSettings().DefToothNumberMode)))
        << shown->LeftCaption();
    // The icon: more than one colour where the strip alone would be one.
    std::set<QRgb> iconColours;
    for (int y = 0; y < std::min(16, strip.height()); ++y)
        for (int x = 0; x < 16; ++x) iconColours.insert(strip.pixel(x, y));
    EXPECT_GT(iconColours.size(), 2u);
}

// A status box dragged onto a window of the page's small image area opens its image in the compare
// area's window at that place.
TEST_F(StatusPagesTest, AStatusBoxDroppedOnASmallAreaWindowOpensItsImageInTheCompareArea)
{
    StartWithPatient();
    StoreImage(448, EncodeDate(2022, 2, 1) + 0.4);
    Reopen();
    window->resize(1000, 700);
    Trigger("SvXraysBtn");
    QApplication::processEvents();
    TO3StatViewBox* box = nullptr;
    for (int index = 0; index < Panel(TStatPanelId::XrMain).BoxCount() && box == nullptr; ++index)
        if (Panel(TStatPanelId::XrMain).Box(index).CurrentPhoto() != nullptr) box = &Panel(TStatPanelId::XrMain).Box(index);
    ASSERT_NE(nullptr, box);
    TO3BitmapWindow& mini = *window->findChild<TO3ImageArea*>("XrMiniImgArea")->Windows().front();
    TStatBoxDragData drag(*box);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&mini, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&mini, &drop);
    EXPECT_EQ(box->CurrentPhoto(), window->CompareArea()->Windows().front()->PhotoData());
}

// The small image areas under the X-ray and colour pages hold bare windows: no caption strip,
// whole images (never a document's width), no loupe.
TEST_F(StatusPagesTest, TheSmallImageAreasHoldBareWindows)
{
    StartWithPatient();
    window->resize(1000, 700);
    Trigger("SvXraysBtn");
    QApplication::processEvents();
    for (const char* name : {"XrMiniImgArea", "IoMiniImgArea"}) {
        SCOPED_TRACE(name);
        const auto* area = window->findChild<TO3ImageArea*>(name);
        ASSERT_NE(nullptr, area);
        ASSERT_FALSE(area->Windows().empty());
        for (TO3BitmapWindow* mini : area->Windows()) {
            EXPECT_EQ(0, mini->Options & TO3BitmapWindow::OptCaption);
            ASSERT_NE(nullptr, ImageWindowHost);
            EXPECT_TRUE(ImageWindowHost->IsSmallAreaWindow(*mini));
        }
    }
    EXPECT_FALSE(ImageWindowHost->IsSmallAreaWindow(*window->CompareArea()->Windows().front()));

    // A tall document shown there fits whole, and the loupe stays off.
    TO3BitmapWindow& mini = *window->findChild<TO3ImageArea*>("XrMiniImgArea")->Windows().front();
    auto letter = TPhotoData::CreateEmpty(GlobalLangManager.get());
    letter->SetFlag(PhotoFlagIsLetter, true);
    size_t size = 0;
    mini.SetDibHandle(DibCreateGrayHandle(60, 400, 8, size), letter.get(), false, true);
    const TRect dest = mini.GetDestRect();
    EXPECT_LE(dest.Bottom - dest.Top, mini.height());
    mini.SetCursorMode(TCursorMode::InLoupe, true);
    QTest::mousePress(&mini, Qt::LeftButton, {}, mini.rect().center());
    EXPECT_TRUE(mini.Loupe() == nullptr || !mini.Loupe()->IsShown());
    QTest::mouseRelease(&mini, Qt::LeftButton, {}, mini.rect().center());
    mini.CloseDib();
}

}  // namespace
}  // namespace orbenta
