#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "foundation/util/CursorStack.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/tests/settings/SettingsFolders.h"
#include "foundation/ui/FormPlacementUi.h"
#include "foundation/ui/LanguageCombo.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/MainForm.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// Two offscreen screens of 1920 x 1080 side by side, the primary on the left, for every test of
// this program: chosen before main() so that whichever test creates the application gets them.
const bool kTwoScreens = [] {
    // The file lives in a private folder of this process, removed at exit: a fixed name in the shared
    // temporary folder could be removed or planted by anything else running there.
    static const orbenta::testing_support::TTempFolder folder("two-screens");
    const std::string config = folder.WriteFile("screens.json", R"({"windowFrameMargins": false, "screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 1},
        {"name": "right", "x": 1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 1}]})");
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
    return true;
}();

QApplication& TwoScreenApp()
{
    (void)kTwoScreens;
    return orbenta::testing::TestApp();
}

class PlacementUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TwoScreenApp();
        ASSERT_EQ(2, QGuiApplication::screens().size()) << "the offscreen platform did not take the screen layout";
        path = std::filesystem::temp_directory_path() /
               ("placement-ui-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini");
        std::filesystem::remove(path);
        ini = std::make_unique<TMemIniFile>(path.string());
        mainForm = std::make_unique<QWidget>();
        mainForm->setObjectName("MainForm");
        mainForm->setGeometry(100, 100, 800, 600);
        SetApplicationMainForm(mainForm.get());
    }
    void TearDown() override
    {
        SetApplicationMainForm(nullptr);
        std::filesystem::remove(path);
    }

    static std::unique_ptr<QWidget> Form(const char* name, int width, int height, bool sizeable = true)
    {
        auto form = std::make_unique<QWidget>();
        form->setObjectName(name);
        form->resize(width, height);
        if (!sizeable) form->setFixedSize(width, height);
        return form;
    }

    std::filesystem::path path;
    std::unique_ptr<TMemIniFile> ini;
    std::unique_ptr<QWidget> mainForm;
};

TEST_F(PlacementUiTest, MonitorsByIndexAndByMainForm)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    EXPECT_EQ(screens[0], MonitorByIndex(0));
    EXPECT_EQ(screens[1], MonitorByIndex(1));
    EXPECT_EQ(screens[0], MonitorByIndex(-1));  // the main form's
    mainForm->move(2500, 100);
    EXPECT_EQ(screens[1], MonitorByIndex(-1));
    EXPECT_EQ(screens[1], MonitorByIndex(7));
    SetApplicationMainForm(nullptr);
    EXPECT_EQ(QGuiApplication::primaryScreen(), MonitorByIndex(-1));
    EXPECT_EQ(1, MonitorIndexOf(screens[1]));

    QWidget child(mainForm.get());
    EXPECT_EQ(screens[1], GetFormMonitor(&child));  // its parent window's
}

TEST_F(PlacementUiTest, SaveWritesPositionSizeAndState)
{
    auto form = Form("ImageForm", 800, 600);
    form->move(100, 50);
    SaveFormPlacement(ini.get(), form.get());
    EXPECT_EQ("100 50 800 600", ini->ReadString("WindowPositions", "ImageForm", ""));
    EXPECT_EQ("0", ini->ReadString("WindowStates", "ImageForm", ""));

    auto dialog = Form("FixedDialog", 300, 200, false);
    dialog->move(10, 20);
    SaveFormPlacement(ini.get(), dialog.get());
    EXPECT_EQ("10 20", ini->ReadString("WindowPositions", "FixedDialog", ""));

    form->setWindowState(Qt::WindowMaximized);
    SaveFormPlacement(ini.get(), form.get());
    EXPECT_EQ("100 50 800 600", ini->ReadString("WindowPositions", "ImageForm", ""));  // kept
    EXPECT_EQ("2", ini->ReadString("WindowStates", "ImageForm", ""));

    SaveFormPlacement(nullptr, form.get());  // nothing happens
    SaveFormPlacement(ini.get(), nullptr);
}

TEST_F(PlacementUiTest, TheSettingsManagerPlacesFormsFromTheUsersIni)
{
    testing_support::TSettingsFolders folders;
    std::filesystem::create_directories(folders.Path("work"));
    std::ofstream(folders.Path("work/Orbenta.ini")) << "";
    TObSettingsMgr mgr("", "Orbenta.ini", nullptr, folders.Path("work"));
    auto form = Form("ImageForm", 800, 600);
    form->move(100, 50);
    mgr.SaveFormPlacement(form.get());  // not installed yet: nothing
    EXPECT_EQ("", TIniFile(mgr.GetUserIniFileName()).ReadString("WindowPositions", "ImageForm", ""));

    InstallSettingsMgrFormPlacement();
    mgr.SaveFormPlacement(form.get());
    EXPECT_EQ("100 50 800 600", TIniFile(mgr.GetUserIniFileName()).ReadString("WindowPositions", "ImageForm", ""));
    auto again = Form("ImageForm", 300, 200);
    mgr.LoadFormPlacement(again.get(), faNear, faNear);
    EXPECT_EQ(QRect(100, 50, 800, 600), QRect(again->pos(), again->size()));
    auto other = Form("Other", 300, 200);
    mgr.LoadFormPlacementEx(other.get(), 640, 480, faCenter, faCenter);
    EXPECT_EQ(QSize(640, 480), other->size());
    SetFormPlacementHandler({});
}

TEST_F(PlacementUiTest, SavedRelativeToTheMainFormsMonitor)
{
    mainForm->move(2500, 100);
    auto form = Form("ImageForm", 800, 600);
    form->move(2020, 50);
    SaveFormPlacement(ini.get(), form.get());
    EXPECT_EQ("100 50 800 600", ini->ReadString("WindowPositions", "ImageForm", ""));
}

TEST_F(PlacementUiTest, NoStoredEntryCentresOnTheMainFormsMonitor)
{
    auto form = Form("NewForm", 400, 300);
    LoadFormPlacement(ini.get(), form.get(), 800, 600, faCenter, faCenter);
    EXPECT_EQ(QRect(560, 240, 800, 600), form->geometry());

    mainForm->move(2500, 100);
    auto other = Form("Other", 400, 300);
    LoadFormPlacementDef(ini.get(), other.get(), faCenter, faCenter);
    EXPECT_EQ(QRect(1920 + 760, 390, 400, 300), other->geometry());
}

TEST_F(PlacementUiTest, AStoredPositionFollowsTheMainFormToTheSecondMonitor)
{
    ini->WriteString("WindowPositions", "ImageForm", "100 50 800 600");
    ini->WriteString("WindowStates", "ImageForm", "0");
    mainForm->move(2500, 100);
    auto form = Form("ImageForm", 10, 10);
    LoadFormPlacement(ini.get(), form.get(), 640, 480, faNear, faNear);
    EXPECT_EQ(QRect(2020, 50, 800, 600), form->geometry());
    EXPECT_FALSE(form->isMaximized());
}

TEST_F(PlacementUiTest, FixedSizeFormsAskedToStretchAreCentred)
{
    ini->WriteString("WindowPositions", "FixedDialog", "-5000 20");
    auto dialog = Form("FixedDialog", 300, 200, false);
    LoadFormPlacement(ini.get(), dialog.get(), 999, 999, faStretch, faStretch);
    EXPECT_EQ(QRect(810, 440, 300, 200), dialog->geometry());
}

TEST_F(PlacementUiTest, FarOffScreenIsPulledIn)
{
    ini->WriteString("WindowPositions", "Lost", "-5000 -5000 800 600");
    auto form = Form("Lost", 10, 10);
    LoadFormPlacement(ini.get(), form.get(), 640, 480, faNear, faFar);
    EXPECT_EQ(QRect(0, 480, 800, 600), form->geometry());
}

TEST_F(PlacementUiTest, StoredStateIsApplied)
{
    ini->WriteString("WindowPositions", "Viewer", "100 100 800 600");
    ini->WriteString("WindowStates", "Viewer", "2");
    auto form = Form("Viewer", 10, 10);
    LoadFormPlacement(ini.get(), form.get(), 640, 480, faNear, faNear);
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
}

TEST_F(PlacementUiTest, ABrokenEntryRaises)
{
    ini->WriteString("WindowPositions", "Broken", "left top");
    auto form = Form("Broken", 10, 10);
    EXPECT_THROW(LoadFormPlacement(ini.get(), form.get(), 640, 480, faNear, faNear), EConvertError);
}

// A dialog made in code has no size before its layout gives it one: placed in its constructor it
// must take its layout's size, and with nothing stored open over the window it belongs to.
TEST_F(PlacementUiTest, ADialogOpensAtItsLayoutsSizeOverItsWindowUnlessTheUserPlacedItElsewhere)
{
    auto makeDialog = [&] {
        auto dialog = std::make_unique<QDialog>(mainForm.get());
        dialog->setObjectName("NameDialog");
        auto* layout = new QFormLayout(dialog.get());
        layout->addRow(QStringLiteral("A label of some length:"), new QLineEdit(dialog.get()));
        layout->addRow(QStringLiteral("Description:"), new QLineEdit(dialog.get()));
        return dialog;
    };
    auto first = makeDialog();
    const QSize wanted = first->sizeHint();
    LoadFormPlacementDef(ini.get(), first.get(), faNear, faNear);
    EXPECT_EQ(wanted, first->size());
    EXPECT_EQ(mainForm->frameGeometry().center(), first->frameGeometry().center());

    // Stored smaller than its layout asks for (as a dialog once placed too small was), it grows;
    // its stored position stays.
    ini->WriteString("WindowPositions", "NameDialog", "10 20 50 30");
    auto again = makeDialog();
    LoadFormPlacementDef(ini.get(), again.get(), faNear, faNear);
    EXPECT_EQ(QRect(QPoint(10, 20), wanted), again->geometry());

    // With the main window on the second monitor, over it there.
    ini->DeleteKey("WindowPositions", "NameDialog");
    mainForm->move(2500, 100);
    auto moved = makeDialog();
    LoadFormPlacement(ini.get(), moved.get(), 0, 0, faCenter, faCenter);
    EXPECT_EQ(mainForm->frameGeometry().center(), moved->frameGeometry().center());
}

TEST_F(PlacementUiTest, FitFormToWorkArea)
{
    auto form = Form("Popup", 400, 300);
    FitFormToWorkArea(1800, 100, form.get());
    EXPECT_EQ(QPoint(1520, 100), form->pos());
    FitFormToWorkArea(3700, 900, form.get());  // on the second monitor
    EXPECT_EQ(QPoint(3440, 780), form->pos());
    FitFormToWorkArea(10, 10, nullptr);
}

TEST(CursorUi, TheCursorStackDrivesTheOverrideCursor)
{
    orbenta::testing::TestApp();
    const TScreenCursorAccess previous = SetScreenCursorAccess({});
    InstallQtScreenCursor();
    ASSERT_EQ(nullptr, QGuiApplication::overrideCursor());
    {
        auto outer = AutoHourGlass();
        ASSERT_NE(nullptr, QGuiApplication::overrideCursor());
        EXPECT_EQ(Qt::WaitCursor, QGuiApplication::overrideCursor()->shape());
        PushCursor(crHandPoint);
        EXPECT_EQ(Qt::PointingHandCursor, QGuiApplication::overrideCursor()->shape());
        {
            auto inner = AutoHourGlass();
            EXPECT_EQ(Qt::WaitCursor, QGuiApplication::overrideCursor()->shape());
            EXPECT_EQ(crHourGlass, GetScreenCursor());
        }
        EXPECT_EQ(Qt::PointingHandCursor, QGuiApplication::overrideCursor()->shape());
        PopCursor();
        EXPECT_EQ(Qt::WaitCursor, QGuiApplication::overrideCursor()->shape());
    }
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
    EXPECT_EQ(crDefault, GetScreenCursor());
    SetScreenCursorAccess(previous);
}

TEST(LanguageComboUi, FillsSortedNamesAndSelectsTheCode)
{
    orbenta::testing::TestApp();
    QComboBox combo;
    combo.addItem("stale");
    FillLanguageCombo(&combo, "ge");
    ASSERT_EQ(9, combo.count());
    EXPECT_EQ(28, combo.maxVisibleItems());
    QStringList names;
    for (int i = 0; i < combo.count(); ++i) names << combo.itemText(i);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(sorted, names);
    EXPECT_EQ("Deutsch", combo.currentText().toStdString());
    EXPECT_EQ(4, combo.currentData().toInt());
    EXPECT_EQ(2, combo.itemData(combo.findText("English")).toInt());
    EXPECT_EQ(8, combo.itemData(combo.findText(QString::fromUtf8("Norsk (Bokmål)"))).toInt());

    FillLanguageCombo(&combo, "pt");
    EXPECT_EQ(9, combo.count());
    EXPECT_EQ(-1, combo.currentIndex());
}

}  // namespace
}  // namespace orbenta
