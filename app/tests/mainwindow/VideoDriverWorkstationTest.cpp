// The video driver package in the installed program on a real embedded database: the device
// dialog's video page lists the package's six drivers on a fresh installation and adds "DV Video";
// its button on the acquisition tool bar opens the video window on the capture tests' fake camera
// (64 x 48, red growing to the right, green downwards) in the place of the computer's one video
// device. The window first says that no device is chosen; its source dialog lists the camera by
// its card name and the user chooses it; F7 freezes a frame, which shows upright in the image view
// and grows with a wheel turn, and F8 stores it for the open patient
// in colour and upright (djpeg). The MyRay camera's source is picked in its settings dialog among
// SANE's test scanners (a SANE configuration of the test's own); its tool-bar button stores that
// scanner's picture for the open patient as scanimage sees it. The Winus 100D driver starts the
// installation's stand-in for the camera's program Medigate, found through its uninstall entry
// and allowed by the administrator's list, and stores its two DICOM pictures upright for the open
// patient (djpeg); without the program it names what is missing and nothing is stored.
#include <gtest/gtest.h>

#include <signal.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>

#include <fstream>
#include <functional>

#include "acquisition/imagedevices/tests/SaneTestConfig.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "app/tests/mainwindow/VideoFormSupport.h"
#include "capture/video/DvSourceDialogs.h"
#include "capture/video/VideoForm.h"
#include "foundation/system/Processes.h"
#include "plugins/driver_packages/ObDrvAcqVideo/tests/FakeMedigatePicture.h"
#include "plugins/driver_packages/ObDrvAcqVideo/tests/StillViewPicture.h"

namespace orbenta::window_flow_test {
namespace {

constexpr int kDvCameraWidth = 64, kDvCameraHeight = 48;

fakecam::TFakePixel DvCameraPattern(uint32_t X, uint32_t Y, uint64_t)
{
    return {40, static_cast<uint8_t>(Y * 5), static_cast<uint8_t>(X * 4)};
}

fakecam::TFakeCameraConfig DvCamera()
{
    fakecam::TFakeCameraConfig config;
    config.Card = "Chair Camera";
    config.PixelFormats = {V4L2_PIX_FMT_BGR24};
    config.Sizes = {{kDvCameraWidth, kDvCameraHeight}};
    config.FramesPerSecond = 30;
    config.Pattern = DvCameraPattern;
    return config;
}

// SANE's test scanner's grid of 10 mm squares in colour over 55 x 35 mm at 50 dots per inch, in
// the place of the camera's scan source.
constexpr const char* ScannerOptions = "number_of_devices 2\nmode Color\ndepth 8\nresolution 50\ntest-picture \"Grid\"\n"
                                       "br_x 55.0\nbr_y 35.0\nread-limit true\nread-limit-size 64\n";

class VideoDriverWorkstationTest : public InstalledDriverTest {
protected:
    void SetUp() override
    {
        // Before the database engine starts its threads; in the installed run only.
        if (RunsInstalled()) {
            saneConfig_ = orbenta::testing::UseTestScanners("Color", "Grid");
            testing_support::WriteWholeFile((saneConfig_ / "test.conf").string(), ScannerOptions);
        }
        InstalledDriverTest::SetUp();
    }
    void TearDown() override
    {
        if (!Delegated()) SetVideoDeviceFolder("/dev");
        InstalledDriverTest::TearDown();
    }

    // The computer's one video device node, which the fake camera answers for.
    std::string UseVideoDevice()
    {
        const std::string devices = temp.PathOf("dev");
        fs::create_directories(devices);
        std::ofstream{devices + "/video0"};
        SetVideoDeviceFolder(devices);
        return devices + "/video0";
    }

    // In the device dialog's video page: the installed video drivers as listed, and a
    // configuration of the one listed as Listed added; Then runs in the dialog afterwards.
    std::vector<std::string> AddVideoConfiguration(const std::string& Listed,
                                                   const std::function<void(TConfigDevForm&)>& Then = {})
    {
        std::vector<std::string> listed;
        const bool shown = WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, [&](TConfigDevForm& Form) {
            Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("VideoPage"));
            ASSERT_TRUE(WithModalForm<TSelectVideoDrvForm>([&] { Form.VideoCfgAddBtn->click(); },
                                                           [&](TSelectVideoDrvForm& Select) {
                                                               for (int i = 0; i < Select.VideoDriversLb->count(); ++i) {
                                                                   const std::string text = Select.VideoDriversLb->item(i)->text().toStdString();
                                                                   listed.push_back(text);
                                                                   if (text == Listed) Select.VideoDriversLb->setCurrentRow(i);
                                                               }
                                                           },
                                                           "OKBtn"));
            if (Then) Then(Form);
        }, "OKBtn");
        EXPECT_TRUE(shown) << FirstBox();
        return listed;
    }

    // The acquisition tool bar's button of the video configuration named Name.
    QAction* VideoButton(const std::string& Name)
    {
        for (QAction* action : window->findChild<QToolBar*>("AcquisitionToolBar")->actions())
            if (action->text().toStdString() == Name) return action;
        return nullptr;
    }

    // scanimage's picture of the test scanner "test:0".
    orbenta::testing::TPnm Scanimage()
    {
        const std::string file = temp.PathOf("scanimage.pnm");
        const QByteArray bytes = orbenta::testing::ScanimagePnm(saneConfig_, "test:0");
        orbenta::testing::WriteBytes(file, bytes.constData(), static_cast<size_t>(bytes.size()));
        return orbenta::testing::ReadPnm(file);
    }

    static TVideoForm* ShownVideoForm()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TVideoForm*>(top); form != nullptr && form->isVisible()) return form;
        return nullptr;
    }

    fs::path saneConfig_;
};

TEST_F(VideoDriverWorkstationTest, TheDvDriverAddedInTheDeviceDialogStoresTheFrozenFrameUprightForThePatient)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/Drivers/ObDrvAcqVideo.so"));
    TScopedFakeCamera camera(DvCamera());
    const std::string device = UseVideoDevice();
    StartWindow();
    const std::vector<std::string> listed = AddVideoConfiguration("DV Video");
    for (const char* driver : {"IP Video", "DV Video", "Winus 100D", "MyRay C-U2 camera", "Duerr VistaCam iX camera",
                               "Duerr VistaCam CL iX camera"})
        EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), driver)) << driver;
    QAction* button = VideoButton("DV Video");
    ASSERT_NE(nullptr, button) << "no tool bar button";

    OpenNewPatient("VID-1");
    button->trigger();
    TVideoForm* form = nullptr;
    ASSERT_TRUE(ProcessEventsUntil([&] { return (form = ShownVideoForm()) != nullptr; })) << FirstBox();
    // No device chosen yet: the window says so and the user chooses the camera in its source dialog.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"No DV driver selected, please select one"}, boxes);
    boxes.clear();
    emit form->VideoCfgMenu->aboutToShow();
    ASSERT_TRUE(form->VideoSourceItem->isEnabled());
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<DAzDvSrcSelForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        ASSERT_EQ(1, dialog->DvDevLb->count());
        EXPECT_EQ("Chair Camera", dialog->DvDevLb->item(0)->text().toStdString());
        dialog->DvDevLb->setCurrentRow(0);
        chosen = true;
        dialog->OKBtn->click();
    });
    form->VideoSourceItem->trigger();
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->Camera() != nullptr && form->Camera()->Live() && camera.Camera().FramesDelivered() > 2; },
                                   std::chrono::seconds(30)))
        << FirstBox();

    QWidget* keys = form->focusWidget() != nullptr ? form->focusWidget() : form;
    QTest::keyClick(keys, Qt::Key_F7);
    // The frame shows upright in the image view in place of the live picture; the wheel zooms it.
    ASSERT_NE(nullptr, form->StillView());
    QWidget* still = form->StillView()->Widget();
    ASSERT_TRUE(ProcessEventsUntil([&] { return still->isVisible() && form->NormalFrame() != nullptr; })) << FirstBox();
    EXPECT_FALSE(form->MainImagePanel->isVisible());
    const QImage shown = orbenta::testing::StillViewShot(*still);
    EXPECT_EQ("", orbenta::testing::UprightProblem(shown));
    const QPointF centre = QRectF(still->rect()).center();
    QWheelEvent wheel(centre, still->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(still, &wheel);
    const QRect fitted = orbenta::testing::PatternArea(shown);
    const QRect zoomed = orbenta::testing::PatternArea(orbenta::testing::StillViewShot(*still));
    EXPECT_GT(zoomed.width() * zoomed.height(), fitted.width() * fitted.height());
    EXPECT_EQ(0, window->PhotoList()->Count());
    QTest::keyClick(keys, Qt::Key_F8);
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 1; }, std::chrono::seconds(30))) << FirstBox();
    form->CloseBtn->click();
    ASSERT_TRUE(ProcessEventsUntil([&] { return ShownVideoForm() == nullptr; })) << FirstBox();

    int32_t kind = 0;
    const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
    ASSERT_GE(bytes.size(), 2u);
    const orbenta::testing::TPnm picture = Djpeg(bytes);
    ASSERT_EQ(kDvCameraWidth, picture.Width);
    ASSERT_EQ(kDvCameraHeight, picture.Height);
    ASSERT_EQ(3, picture.Channels) << "stored in colour";
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {kDvCameraWidth - 3, 2}, {2, kDvCameraHeight - 3}, {kDvCameraWidth - 3, kDvCameraHeight - 3}}) {
        EXPECT_NEAR(x * 4, picture.At(x, y, 0), 12) << x << "," << y;
        EXPECT_NEAR(y * 5, picture.At(x, y, 1), 12) << x << "," << y;
    }
    // The choice is kept with the configuration for the next opening, with clean crash marks.
    std::vector<std::unique_ptr<TDriverSettings>> stored;
    core->GetDriverConfigurations(DriverTypeBit(dtVideoAcquire), dcsCommon, stored);
    ASSERT_EQ(1u, stored.size());
    EXPECT_EQ(device, stored[0]->Values()->GetString("DVDeviceName", ""));
    EXPECT_EQ(-11, stored[0]->Values()->GetInteger("DriverIndex", 0));
    EXPECT_EQ(-9999, stored[0]->Values()->GetInteger("LastDriverIndex", 0));
}

TEST_F(VideoDriverWorkstationTest, TheMyRayCameraSetUpInTheDeviceDialogStoresItsSourcesPictureForThePatient)
{
    if (Delegated()) return;
    StartWindow();
    // Added, and its source picked in its settings dialog from the installed ones.
    std::vector<std::string> sources;
    AddVideoConfiguration("MyRay C-U2 camera", [&](TConfigDevForm& Form) {
        Form.VideoCfgsLb->setCurrentRow(0);
        ASSERT_TRUE(Form.VideoCfgEditBtn->isEnabled());
        EXPECT_TRUE(WithModalForm<QDialog>([&] { Form.VideoCfgEditBtn->click(); }, [&](QDialog& Settings) {
            EXPECT_EQ("Twain configuration", Settings.windowTitle().toStdString());
            auto* box = Settings.findChild<QComboBox*>("TwainSourceCombo");
            ASSERT_NE(nullptr, box);
            EXPECT_EQ("C-U2 VIDEO Twain Interface", box->currentText().toStdString());
            box->showPopup();
            for (int i = 0; i < box->count(); ++i) sources.push_back(box->itemText(i).toStdString());
            QAbstractItemView* list = box->view();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        }, "OKBtn")) << FirstBox();
    });
    EXPECT_EQ((std::vector<std::string>{"test:0", "test:1"}), sources);
    QAction* button = VideoButton("MyRay C-U2 camera");
    ASSERT_NE(nullptr, button) << "no tool bar button";

    OpenNewPatient("VID-3");
    boxes.clear();
    button->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 1; }, std::chrono::seconds(30))) << FirstBox();
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    int32_t kind = 0;
    const orbenta::testing::TPnm stored = Djpeg(StoredBytes(*window->PhotoList()->GetItem(0), kind));
    const orbenta::testing::TPnm scanned = Scanimage();
    ASSERT_EQ(scanned.Width, stored.Width);
    ASSERT_EQ(scanned.Height, stored.Height);
    ASSERT_EQ(3, stored.Channels) << "stored in colour";
    ASSERT_GT(stored.Width, 16);
    // Upright and the same: wherever scanimage's picture is even around a pixel, the stored one
    // has its colour there (the store's compression blurs the grid's edges only).
    int compared = 0;
    for (int y = 2; y + 2 < scanned.Height; ++y)
        for (int x = 2; x + 2 < scanned.Width; ++x) {
            bool even = true;
            for (int dy = -2; dy <= 2 && even; ++dy)
                for (int dx = -2; dx <= 2 && even; ++dx)
                    for (int c = 0; c < 3 && even; ++c) even = scanned.At(x + dx, y + dy, c) == scanned.At(x, y, c);
            if (!even) continue;
            ++compared;
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(scanned.At(x, y, c), stored.At(x, y, c), 24) << x << "," << y << " " << c;
        }
    EXPECT_GT(compared, stored.Width * stored.Height / 3);
    // The source is kept with the configuration.
    std::vector<std::unique_ptr<TDriverSettings>> configurations;
    core->GetDriverConfigurations(DriverTypeBit(dtVideoAcquire), dcsCommon, configurations);
    ASSERT_EQ(1u, configurations.size());
    EXPECT_EQ("test:0", configurations[0]->Values()->GetString("TwainSource", ""));
}

TEST_F(VideoDriverWorkstationTest, WithoutItsProgramTheWinusDriverNamesWhatIsMissingAndStoresNothing)
{
    if (Delegated()) return;
    // A registry without Medigate's uninstall entry.
    fs::create_directories(temp.PathOf("registry"));
    const testing_support::TScopedEnv registry("ORBENTA_REGISTRY_DIR", temp.PathOf("registry"));
    StartWindow();
    AddVideoConfiguration("Winus 100D");
    QAction* button = VideoButton("Winus 100D");
    ASSERT_NE(nullptr, button) << "no tool bar button";
    OpenNewPatient("VID-2");
    boxes.clear();
    button->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); })) << "nothing was said";
    EXPECT_EQ(std::vector<std::string>{"Medigate is not found"}, boxes);
    EXPECT_EQ(nullptr, ShownVideoForm());
    EXPECT_EQ(0, window->PhotoList()->Count());
}

// The installation's stand-in for Medigate where its uninstall entry says, on the administrator's
// list, writes a grey and a colour DICOM picture (64 x 48, brighter to the right and downwards)
// into the folder of the user's key.
TEST_F(VideoDriverWorkstationTest, TheWinusDriverStoresThePicturesItsProgramWritesUprightForThePatient)
{
    if (Delegated()) return;
    const std::string demedi = ProgramLibraryFolder() + "/vendor/demedi";
    const std::string program = demedi + "/Medigate.exe";
    ASSERT_TRUE(fs::is_regular_file(program));
    const std::string images = temp.PathOf("medigate-temp");
    fs::create_directories(images);
    fs::create_directories(temp.PathOf("registry"));
    testing_support::WriteWholeFile(temp.PathOf("registry/HKEY_LOCAL_MACHINE.ini"),
                                    "[Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\{Demedi}]\r\n"
                                    "DisplayName=Demedi\r\nInstallLocation=" + demedi + "\r\n");
    testing_support::WriteWholeFile(temp.PathOf("registry/HKEY_CURRENT_USER.ini"),
                                    "[Software\\DIGIRAY_SCAN]\r\nDIR_TEMP=" + images + "\r\n");
    testing_support::WriteWholeFile(temp.PathOf("medigate.script"), "grey grey.dcm 64 48\nslowly 600\ncolour colour.dcm 64 48\n");
    const testing_support::TScopedEnv registry("ORBENTA_REGISTRY_DIR", temp.PathOf("registry"));
    const testing_support::TScopedEnv script(ObDrvAcqVideo::test::FakeMedigateScriptVariable, temp.PathOf("medigate.script"));
    const testing_support::TScopedEnv folder(ObDrvAcqVideo::test::FakeMedigateFolderVariable, images);
    const testing_support::TScopedEnv record(ObDrvAcqVideo::test::FakeMedigateRecordVariable, temp.PathOf("medigate.record"));
    testing_support::TScopedProgramList programs(temp.PathOf("admin"), {});
    programs.Allow(program);
    StartWindow();
    AddVideoConfiguration("Winus 100D");
    QAction* button = VideoButton("Winus 100D");
    ASSERT_NE(nullptr, button) << "no tool bar button";
    OpenNewPatient("VID-4");
    boxes.clear();
    button->trigger();
    const bool stored = ProcessEventsUntil([&] { return window->PhotoList()->Count() == 2 || !boxes.empty(); },
                                           std::chrono::seconds(30));
    // Medigate goes on running after the link: the test ends it.
    const pid_t medigate = FindOwnProgramProcess(program);
    if (medigate != 0) ::kill(medigate, SIGTERM);
    ASSERT_TRUE(stored) << FirstBox();
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    ASSERT_EQ(2, window->PhotoList()->Count());
    EXPECT_EQ((std::vector<std::string>{"started"}), FileLines(temp.PathOf("medigate.record"))) << "started once, with no arguments";

    int grey = 0;
    for (int i = 0; i < 2; ++i) {
        int32_t kind = 0;
        const orbenta::testing::TPnm picture = Djpeg(StoredBytes(*window->PhotoList()->GetItem(i), kind));
        ASSERT_EQ(64, picture.Width);
        ASSERT_EQ(48, picture.Height);
        grey += picture.Channels == 1;
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {61, 2}, {2, 45}, {61, 45}}) {
            if (picture.Channels == 1) {
                EXPECT_NEAR(ObDrvAcqVideo::test::FakeMedigateGrey(x, y), picture.At(x, y, 0), 12) << x << "," << y;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(ObDrvAcqVideo::test::FakeMedigateColour(x, y, c), picture.At(x, y, c), 12) << x << "," << y << " " << c;
        }
    }
    EXPECT_EQ(1, grey) << "one grey and one colour picture";
}

}  // namespace
}  // namespace orbenta::window_flow_test
