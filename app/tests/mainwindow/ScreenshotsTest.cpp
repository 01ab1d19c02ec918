// The settings dialogs and the first start's clinic dialog on a screen of 1280 x 800, as a small
// notebook shows them: every page of every dialog shows its texts whole, and a picture of each page
// goes to screenshots/ in the folder the tests run in, for the eye.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/images/NewImageStore.h"
#include "app/mainwindow/ObWindowTools.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/ui/WrappingTabs.h"
#include "imaging/dib/DibHelpers.h"
#include "model/fields/PocketIndex.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/tests/CutTexts.h"

namespace orbenta::window_flow_test {
namespace {

namespace fs = std::filesystem;

// The offscreen platform takes its screen when the process's application object is made: the
// tests need a process of their own each (as ctest runs them).
class ScreenshotsTest : public WindowOnDatabaseTest {
protected:
    void SetUp() override
    {
        if (QCoreApplication::instance() != nullptr) {
            skipped = true;
            GTEST_SKIP() << "needs a process of its own";
        }
        const std::string layout = screenFolder.WriteFile(
            "screen.json",
            R"({"screens": [{"name": "notebook", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96}]})");
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + layout).c_str(), 1);
        WindowOnDatabaseTest::SetUp();
        ASSERT_EQ(QSize(1280, 800), QGuiApplication::primaryScreen()->size());
        fs::create_directories(pictures);
    }
    void TearDown() override
    {
        if (!skipped) WindowOnDatabaseTest::TearDown();
    }
    // Checks the shown pages of Form and saves a picture of each as <Name>-<n>.png: every page of
    // every page control in turn, the pages inside a page included.
    void LookAtEveryPage(QDialog& Form, const std::string& Name)
    {
        QApplication::processEvents();
        const QRect screen = Form.screen()->availableGeometry();
        EXPECT_LE(Form.frameGeometry().width(), screen.width()) << Name;
        EXPECT_LE(Form.frameGeometry().height(), screen.height()) << Name;
        int picture = 0;
        auto look = [&](const std::string& Where) {
            QApplication::processEvents();
            EXPECT_EQ(std::vector<std::string>{}, orbenta::testing::CutTexts(Form)) << Name << ", " << Where;
            Form.grab().save(QString::fromStdString((pictures / (Name + "-" + std::to_string(picture++) + ".png")).string()));
        };
        const QList<QTabWidget*> controls = Form.findChildren<QTabWidget*>();
        // The wrapping page control has no meta-object of its own: findChildren would take every widget.
        std::vector<TWrappingTabs*> wrapping;
        for (QWidget* child : Form.findChildren<QWidget*>())
            if (auto* pages = dynamic_cast<TWrappingTabs*>(child)) wrapping.push_back(pages);
        if (controls.isEmpty() && wrapping.empty()) look("its only page");
        const auto lookAtPages = [&](auto* Pages, auto TabShown) {
            if (!Pages->isVisibleTo(&Form)) return;
            for (int i = 0; i < Pages->count(); ++i) {
                if (!TabShown(i)) continue;
                Pages->setCurrentIndex(i);
                look(Pages->objectName().toStdString() + " page " + Pages->tabText(i).toStdString());
            }
        };
        for (QTabWidget* pages : controls) lookAtPages(pages, [&](int Tab) { return pages->isTabVisible(Tab); });
        for (TWrappingTabs* pages : wrapping) lookAtPages(pages, [](int) { return true; });
    }

    testing_support::TTempFolder screenFolder{"screen-1280x800"};
    const fs::path pictures = fs::current_path() / "screenshots";
    bool skipped = false;
};

struct TSettingsDialog {
    const char* Command;
    const char* CloseButton;
};

class SettingsDialogScreenshotsTest : public ScreenshotsTest, public ::testing::WithParamInterface<TSettingsDialog> {};

TEST_P(SettingsDialogScreenshotsTest, EveryPageShowsItsTextsWhole)
{
    StartWindow();
    window->showMaximized();
    QApplication::processEvents();
    const TSettingsDialog dialog = GetParam();
    EXPECT_TRUE(WithModalForm<QDialog>([&] { Item(dialog.Command)->trigger(); },
                                       [&](QDialog& Form) { LookAtEveryPage(Form, dialog.Command); },
                                       dialog.CloseButton));
    EXPECT_EQ("", FirstBox());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SettingsDialogScreenshotsTest,
                         ::testing::Values(TSettingsDialog{"CfgAppSettingsItem", "CancelBtn"},
                                           TSettingsDialog{"CfgDbSettingsItem", "CancelBtn"},
                                           TSettingsDialog{"CfgComSettingsItem", "CancelBtn"},
                                           TSettingsDialog{"CfgExtSettingsItem", "CancelBtn"},
                                           TSettingsDialog{"CfgDevSettingsItem", "CancelBtn"},
                                           TSettingsDialog{"CfgXraySettingsItem", "CloseBtn"}),
                         [](const ::testing::TestParamInfo<TSettingsDialog>& Info) {
                             return std::string(Info.param.Command);
                         });

// The first start's question, as a new user sees it and with its advanced fields open.
TEST_F(ScreenshotsTest, TheFirstStartsClinicDialogShowsItsTextsWhole)
{
    bool looked = false;
    clinicAnswer->OnShown = [&](QWidget& Dialog) {
        if (looked) return;
        looked = true;
        auto& form = static_cast<QDialog&>(Dialog);
        LookAtEveryPage(form, "FirstStart");
        auto* advanced = form.findChild<QToolButton*>("AdvancedBtn");
        ASSERT_NE(nullptr, advanced);
        advanced->click();
        LookAtEveryPage(form, "FirstStartAdvanced");
    };
    StartWindow();
    EXPECT_TRUE(looked);
}


// The annotation tool box opens beside the image area, wholly on the screen; once the user moved
// it, it comes back where it was put.
TEST_F(ScreenshotsTest, TheAnnotationToolBoxOpensBesideTheImagesUntilTheUserMovesIt)
{
    StartWindow();
    OpenNewPatient("K12");
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(200, 120, 8, size);
    ASSERT_TRUE(InsertPhotoFromDib(window->ImageHost(), dib, 2, PocketIndexNotComputed, Now(), "", "")) << FirstBox();
    ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
    window->setGeometry(0, 0, 400, 700);
    window->show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->CompareArea()->isVisible(); }, std::chrono::seconds(5)));
    const auto openBox = [&]() -> QWidget* {
        Item("OpenMeasurementsBtn")->trigger();
        QWidget* box = window->Tools()->MeasureToolBox();
        if (box != nullptr) ProcessEventsUntil([&] { return box->isVisible(); }, std::chrono::seconds(5));
        return box;
    };
    QWidget* box = openBox();
    ASSERT_NE(nullptr, box);
    const QRect images(window->CompareArea()->mapToGlobal(QPoint(0, 0)), window->CompareArea()->size());
    const QRect screen = window->screen()->availableGeometry();
    const QRect placed = box->frameGeometry();
    EXPECT_FALSE(placed.intersects(images)) << placed.x() << " " << placed.width() << " " << images.right();
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << " " << placed.width();

    // Moved by the user, and its place kept as the box keeps it when it goes.
    box->move(30, 40);
    ObSettingsMgr->SaveFormPlacement(box);
    ASSERT_TRUE(box->close());
    ASSERT_EQ(nullptr, window->Tools()->MeasureToolBox());
    box = openBox();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(QPoint(30, 40), box->pos());
}

}  // namespace
}  // namespace orbenta::window_flow_test
