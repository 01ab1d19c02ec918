// The video driver package as the host meets it: a copy of the built library in a package
// folder, loaded through the host's package loader. Its six drivers in their order; the DV
// driver's video window on the fake camera (64 x 48, every corner its own colour) stores the
// frozen frame upright through the host's video manager, keeps its crash marks in the driver
// settings and lets the host store them; unloading the library ends the helper threads its window
// started; the TWAIN cameras acquire from SANE's test scanners (a configuration of the test
// program's own) and keep the source picked in their settings dialog; the Winus driver hands every
// picture of its program's stand-in to the host, once complete, is idle once the program ended
// and without the program names what is missing.
#include <gtest/gtest.h>

#include <signal.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/imagedevices/tests/SaneTestConfig.h"
#include "acquisition/packages/DriverPackages.h"
#include "capture/cameras/IpVideo.h"
#include "capture/cameras/tests/CameraServers.h"
#include "capture/scan/TwainSourceBox.h"
#include "capture/video/V4l2Device.h"
#include "capture/video/VideoForm.h"
#include "capture/video/fake/FakeV4l2Device.h"
#include "foundation/system/Processes.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/values/PersistentValues.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/ui/DibDrawing.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/ParallelRows.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/SystemInfo.h"
#include "plugins/driver_packages/ObDrvAcqVideo/VideoTwainCfgForm.h"
#include "plugins/driver_packages/ObDrvAcqVideo/tests/FakeMedigatePicture.h"
#include "plugins/driver_packages/ObDrvAcqVideo/tests/StillViewPicture.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using ObDrvAcqBase::testing::TFakeAppIntf;
using orbenta::testing::ProcessEventsUntil;

constexpr int kWidth = 64, kHeight = 48;

// Red grows to the right, green downwards, blue is 40: no two corners alike, no gray.
fakecam::TFakePixel CornerPattern(uint32_t X, uint32_t Y, uint64_t)
{
    return {40, static_cast<uint8_t>(Y * 5), static_cast<uint8_t>(X * 4)};
}

// The host's video manager: keeps each image as the host decodes it and the driver settings as
// they were each time the driver let it store them.
class TFakeVideoMgr : public THvxInterfacedObject, public IVideoAcquisitionMgr2 {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IVideoAcquisitionMgr, IVideoAcquisitionMgr2>(this, iid, obj);
    }
    std::string GetPatientFolder() override { return {}; }
    bool IsPatientOpen() override { return true; }
    void AddImage(IInterface*, IPersistentValues* Image) override
    {
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(Image);
        size_t size = 0;
        HGLOBAL dib = image->GetCore().ConvertToDib(size, false);
        Images.push_back(DibHandleToBitmap(dib));
        GlobalFree(dib);
    }
    IntfPtr<IPersistentValues> GetDentist() override { return TPersistentValues::Create("TDentist"); }
    IntfPtr<IPersistentValues> GetPatient() override { return TPersistentValues::Create("TPatient"); }
    void CameraButtonPressed(IInterface*) override {}
    void DriverClosed(IInterface* Driver) override
    {
        const IntfPtr<IPersistentValues> settings = Supports<IDriver>(Driver)->GetDriverSettings();
        Closed.push_back({settings->GetInteger("DriverIndex", 0), settings->GetInteger("LastDriverIndex", 0)});
    }

    std::vector<QImage> Images;
    std::vector<std::pair<int32_t, int32_t>> Closed;
};

// The row-band helper threads of the process: the test program's own and the package's.
int RowBandHelperThreads()
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        if (name == RowBandHelperThreadName) ++count;
    }
    return count;
}

class VideoPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        const std::string path = folder_.PathOf("ObDrvAcqVideo.so");
        fs::copy_file(OB_VIDEO_PACKAGE, path);
        fs::permissions(path, fs::perms(0755));
        packages_.SetFolder(folder_.Path().string());
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
        previousOpener_ = VideoDeviceOpener();
    }
    void TearDown() override
    {
        SetVideoDeviceOpener(previousOpener_);
        package_.reset();
        packages_.Clear();
    }
    IntfPtr<IVideoAcquireDriver2> Driver(const std::string& Id)
    {
        for (int32_t i = 0; i < package_->GetDriverCount(); ++i)
            if (package_->GetDriver(i)->GetDriverId() == Id) return Supports<IVideoAcquireDriver2>(package_->GetDriver(i));
        return {};
    }
    std::shared_ptr<fakecam::TFakeCamera> UseCamera(uint32_t Width = kWidth, uint32_t Height = kHeight)
    {
        fakecam::TFakeCameraConfig config;
        config.PixelFormats = {V4L2_PIX_FMT_BGR24};
        config.Sizes = {{Width, Height}};
        config.FramesPerSecond = 60;
        config.Pattern = CornerPattern;
        std::shared_ptr<fakecam::TFakeCamera> camera = fakecam::TFakeCamera::Create(config);
        SetVideoDeviceOpener(camera->Opener());
        return camera;
    }
    static TVideoForm* OpenForm()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TVideoForm*>(top); form != nullptr && form->isVisible()) return form;
        return nullptr;
    }
    // Every line the package logged, one per line.
    std::string LogText() const
    {
        std::string text;
        for (const auto& line : host_->Log->Lines) text += line.Text + "\n";
        return text;
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const auto& line : host_->Log->Lines)
            if (line.Level == 3) errors.push_back(line.Text);
        return errors;
    }

    testing_support::TTempFolder folder_{"videopackage"};
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
    TV4l2Opener previousOpener_;
};

TEST_F(VideoPackageTest, ThePackageOffersItsSixVideoDriversInOrder)
{
    EXPECT_EQ("Video driver package", package_->GetPackageName());
    EXPECT_TRUE(package_->GetPackageFlag());
    EXPECT_EQ(0, package_->GetPackageOptions());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"IpVideo", "IP Video"},
        {"DvVideo", "DV Video"},
        {"Winus100D", "Winus 100D"},
        {"MyRay_C-U2_Camera", "MyRay C-U2 camera"},
        {"Duerr_VistaCamIx", "Duerr VistaCam iX camera"},
        {"Duerr_VistaCamClIx", "Duerr VistaCam CL iX camera"},
    };
    ASSERT_EQ(static_cast<int32_t>(expected.size()), package_->GetDriverCount());
    for (size_t i = 0; i < expected.size(); ++i) {
        const IntfPtr<IDriver> driver = package_->GetDriver(static_cast<int32_t>(i));
        EXPECT_EQ(expected[i].first, driver->GetDriverId());
        EXPECT_EQ(expected[i].second, driver->GetDescription());
        const IntfPtr<IVideoAcquireDriver2> video = Supports<IVideoAcquireDriver2>(driver);
        ASSERT_TRUE(video) << expected[i].first;
        EXPECT_FALSE(video->IsInUse()) << expected[i].first;
        // Only the TWAIN cameras have settings of their own (their source).
        EXPECT_EQ(i >= 3, driver->CanConfigure()) << expected[i].first;
        EXPECT_FALSE(Supports<IImageAcquireDriver>(driver)) << expected[i].first;
        // Every driver has its button picture for the host's tool bar.
        const IntfPtr<IPersistentValues> info = driver->GetDriverInfo();
        const IntfPtr<IPersistentValues> button = info->GetValues("DefButton", false);
        ASSERT_TRUE(button) << expected[i].first;
        EXPECT_LT(0, button->GetCount()) << expected[i].first;
    }
}

TEST_F(VideoPackageTest, TheDvDriverStoresTheFrozenFrameUprightAndLeavesCleanCrashMarks)
{
    const std::shared_ptr<fakecam::TFakeCamera> camera = UseCamera();
    const IntfPtr<IVideoAcquireDriver2> driver = Driver("DvVideo");
    ASSERT_TRUE(driver);
    driver->GetDriverSettings()->SetString("DVDeviceName", "/dev/video-fake");
    const IntfPtr<TFakeVideoMgr> mgr = MakeIntf<TFakeVideoMgr>();
    QWidget parent;

    ASSERT_TRUE(driver->StartVideo(nullptr, &parent, mgr.get())) << (Errors().empty() ? "" : Errors()[0]);
    TVideoForm* form = OpenForm();
    ASSERT_NE(nullptr, form);
    EXPECT_TRUE(driver->IsInUse());
    // Without the host's roles the window's settings stay closed.
    EXPECT_FALSE(form->ConfigureBtn->isEnabled());
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->Camera() != nullptr && form->Camera()->Live() && camera->FramesDelivered() > 2; }))
        << (Errors().empty() ? "" : Errors()[0]);
    // While the device is open the settings hold the crash marks of the DV source.
    EXPECT_EQ(-9999, driver->GetDriverSettings()->GetInteger("DriverIndex", 0));
    EXPECT_EQ(-11, driver->GetDriverSettings()->GetInteger("LastDriverIndex", 0));
    // A second start leaves the open window alone.
    EXPECT_FALSE(driver->StartVideo(nullptr, &parent, mgr.get()));
    EXPECT_EQ(form, OpenForm());

    driver->ToggleLiveFreeze();
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->NormalFrame() != nullptr; }));
    EXPECT_TRUE(mgr->Images.empty());
    driver->DoGrab();
    ASSERT_EQ(1u, mgr->Images.size()) << (Errors().empty() ? "" : Errors()[0]);
    const QImage image = mgr->Images[0];
    ASSERT_EQ(QSize(kWidth, kHeight), image.size());
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}) {
        const QColor pixel = image.pixelColor(x, y);
        EXPECT_NEAR(x * 4, pixel.red(), 2) << x << "," << y;
        EXPECT_NEAR(y * 5, pixel.green(), 2) << x << "," << y;
        EXPECT_NEAR(40, pixel.blue(), 2) << x << "," << y;
    }

    // The window's own close: the host stores the clean marks, the driver is idle again.
    form->CloseBtn->click();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !driver->IsInUse() && OpenForm() == nullptr; }));
    ASSERT_EQ(1u, mgr->Closed.size());
    EXPECT_EQ(std::make_pair(-11, -9999), mgr->Closed[0]);
}

TEST_F(VideoPackageTest, TheWindowsKeysShowAFrameAndStoreTheShownFrame)
{
    const std::shared_ptr<fakecam::TFakeCamera> camera = UseCamera();
    const IntfPtr<IVideoAcquireDriver2> driver = Driver("DvVideo");
    driver->GetDriverSettings()->SetString("DVDeviceName", "/dev/video-fake");
    const IntfPtr<TFakeVideoMgr> mgr = MakeIntf<TFakeVideoMgr>();
    ASSERT_TRUE(driver->StartVideo(nullptr, nullptr, mgr.get()));
    TVideoForm* form = OpenForm();
    ASSERT_NE(nullptr, form);
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->Camera() != nullptr && form->Camera()->Live() && camera->FramesDelivered() > 2; }));
    QWidget* keys = form->focusWidget() != nullptr ? form->focusWidget() : form;
    QTest::keyClick(keys, Qt::Key_F7);
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->NormalFrame() != nullptr && form->GrabState() == 1; }));
    EXPECT_TRUE(mgr->Images.empty());
    QTest::keyClick(keys, Qt::Key_F8);
    ASSERT_TRUE(ProcessEventsUntil([&] { return mgr->Images.size() == 1; }));
    EXPECT_TRUE(driver->StopVideo());
}

// The grabbed frame shows in the still view in place of the live picture: upright, turned with
// the window's orientation buttons, larger after a wheel turn; the stored frame is the upright one
// and the window is live again afterwards with its still view empty.
TEST_F(VideoPackageTest, TheGrabbedFrameShowsUprightInTheStillViewWhichZoomsAndTurnsWithTheWindow)
{
    const std::shared_ptr<fakecam::TFakeCamera> camera = UseCamera();
    const IntfPtr<IVideoAcquireDriver2> driver = Driver("DvVideo");
    driver->GetDriverSettings()->SetString("DVDeviceName", "/dev/video-fake");
    const IntfPtr<TFakeVideoMgr> mgr = MakeIntf<TFakeVideoMgr>();
    ASSERT_TRUE(driver->StartVideo(nullptr, nullptr, mgr.get()));
    TVideoForm* form = OpenForm();
    ASSERT_NE(nullptr, form);
    ASSERT_NE(nullptr, form->StillView());
    QWidget* view = form->StillView()->Widget();
    EXPECT_EQ("ImageView", view->objectName().toStdString());
    EXPECT_FALSE(view->isVisible());
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->Camera() != nullptr && form->Camera()->Live() && camera->FramesDelivered() > 2; }));

    QWidget* keys = form->focusWidget() != nullptr ? form->focusWidget() : form;
    QTest::keyClick(keys, Qt::Key_F7);
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->NormalFrame() != nullptr && view->isVisible(); }));
    EXPECT_FALSE(form->MainImagePanel->isVisible());
    EXPECT_FALSE(form->BitWindow->isVisible());
    EXPECT_TRUE(form->StillView()->HasImage());
    const QImage shown = testing::StillViewShot(*view);
    EXPECT_EQ("", testing::UprightProblem(shown));
    const QRect fitted = testing::PatternArea(shown);

    // The wheel zooms in around the pointer.
    const QPointF centre = QRectF(view->rect()).center();
    QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    const QRect zoomed = testing::PatternArea(testing::StillViewShot(*view));
    EXPECT_GT(zoomed.width() * zoomed.height(), fitted.width() * fitted.height())
        << zoomed.width() << "x" << zoomed.height() << " against " << fitted.width() << "x" << fitted.height();

    // Half a turn: red grows to the left, green upwards; back again it is upright.
    form->Rotate180Btn->click();
    const QImage turned = testing::StillViewShot(*view);
    const QRect area = testing::PatternArea(turned).adjusted(3, 3, -3, -3);
    ASSERT_GT(area.width(), 16);
    EXPECT_GT(turned.pixelColor(area.topLeft()).red() - turned.pixelColor(area.topRight()).red(), 120);
    EXPECT_GT(turned.pixelColor(area.topLeft()).green() - turned.pixelColor(area.bottomLeft()).green(), 120);
    form->Rotate180Btn->click();
    EXPECT_EQ("", testing::UprightProblem(testing::StillViewShot(*view)));

    QTest::keyClick(keys, Qt::Key_F8);
    ASSERT_TRUE(ProcessEventsUntil([&] { return mgr->Images.size() == 1; }));
    const QImage& stored = mgr->Images[0];
    ASSERT_EQ(QSize(kWidth, kHeight), stored.size());
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}) {
        EXPECT_NEAR(x * 4, stored.pixelColor(x, y).red(), 2) << x << "," << y;
        EXPECT_NEAR(y * 5, stored.pixelColor(x, y).green(), 2) << x << "," << y;
    }
    EXPECT_TRUE(form->LiveBtn->isChecked());
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(form->StillView()->HasImage());
    EXPECT_TRUE(driver->StopVideo());
}

TEST_F(VideoPackageTest, StopVideoClosesTheWindowAndAStartAfterwardsOpensANewOne)
{
    UseCamera();
    const IntfPtr<IVideoAcquireDriver2> driver = Driver("DvVideo");
    driver->GetDriverSettings()->SetString("DVDeviceName", "/dev/video-fake");
    const IntfPtr<TFakeVideoMgr> mgr = MakeIntf<TFakeVideoMgr>();
    ASSERT_TRUE(driver->StartVideo(nullptr, nullptr, mgr.get()));
    ASSERT_NE(nullptr, OpenForm());
    EXPECT_TRUE(driver->StopVideo());
    EXPECT_FALSE(driver->IsInUse());
    EXPECT_EQ(nullptr, OpenForm());
    ASSERT_TRUE(driver->StartVideo(nullptr, nullptr, mgr.get()));
    EXPECT_TRUE(driver->IsInUse());
    EXPECT_TRUE(driver->StopVideo());
    EXPECT_TRUE(mgr->Images.empty());
}

// The IP driver's window on a network camera of one colour (the camera tests' server): the
// freeze keeps the camera's picture of the moment, the grab stores it in colour at the camera's
// size and the window goes live again, asking the camera anew.
TEST_F(VideoPackageTest, TheIpDriverStoresTheNetworkCamerasPictureOfTheMoment)
{
    // The camera's picture file lies in the user's temporary folder: one of this test's own.
    testing_support::TTempFolder cache("videopackage-cache");
    setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
    testing_support::TCameraServer server({"mjpeg", "red", "320x240"});
    ASSERT_NE(0, server.Port());
    const IntfPtr<IVideoAcquireDriver2> driver = Driver("IpVideo");
    ASSERT_TRUE(driver);
    driver->GetDriverSettings()->SetString("IpVideoURL", "http://127.0.0.1:" + std::to_string(server.Port()) + "/axis-cgi/mjpg/video.cgi");
    const IntfPtr<TFakeVideoMgr> mgr = MakeIntf<TFakeVideoMgr>();

    ASSERT_TRUE(driver->StartVideo(nullptr, nullptr, mgr.get())) << (Errors().empty() ? "" : Errors()[0]);
    TVideoForm* form = OpenForm();
    ASSERT_NE(nullptr, form);
    EXPECT_TRUE(driver->IsInUse());
    // The camera's first picture has come when the panel knows its size.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const auto* camera = form->findChild<TIpVideoCtrl*>("IpVideoCtrl");
        return camera != nullptr && camera->PictureSize() == QSize(320, 240);
    })) << LogText();
    EXPECT_EQ("GET /axis-cgi/mjpg/video.cgi", server.Expect("GET"));
    EXPECT_EQ(-7, driver->GetDriverSettings()->GetInteger("LastDriverIndex", 0));
    EXPECT_TRUE(form->LiveBtn->isChecked());

    driver->ToggleLiveFreeze();
    EXPECT_TRUE(form->FreezeBtn->isChecked());
    EXPECT_TRUE(mgr->Images.empty());
    driver->DoGrab();
    ASSERT_EQ(1u, mgr->Images.size()) << (Errors().empty() ? "" : Errors()[0]);
    const QImage& image = mgr->Images[0];
    ASSERT_EQ(QSize(320, 240), image.size());
    EXPECT_FALSE(image.isGrayscale());
    for (const QPoint& at : {QPoint(0, 0), QPoint(319, 239), QPoint(160, 120)}) {
        const QColor pixel = image.pixelColor(at);
        EXPECT_GT(pixel.red(), 230) << at.x() << "," << at.y();
        EXPECT_LT(pixel.green(), 30) << at.x() << "," << at.y();
    }

    // Once stored the window is live again: the camera is asked again.
    EXPECT_TRUE(form->LiveBtn->isChecked());
    EXPECT_EQ("GET /axis-cgi/mjpg/video.cgi", server.Expect("GET"));
    EXPECT_TRUE(driver->StopVideo());
    EXPECT_FALSE(driver->IsInUse());
    EXPECT_EQ(1u, mgr->Images.size());
    unsetenv("XDG_CACHE_HOME");
}

// The window's still view draws its frozen frame with the package's own copy of the image code,
// whose row work runs on helper threads; once the package's library is unloaded none of them may
// be left parked in code that is gone.
TEST_F(VideoPackageTest, UnloadingThePackageEndsTheHelperThreadsItsWindowStarted)
{
    // All of the test program's own helpers first, so that any helper more is the package's.
    ForEachOfRowBands(1000, 1000, [](int32_t, int32_t) {});
    const int ownHelpers = std::min(RowBandThreadLimit(), UsableProcessorCount()) - 1;
    ASSERT_LT(0, ownHelpers) << "needs a machine with at least two usable processors";
    ASSERT_TRUE(ProcessEventsUntil([&] { return RowBandHelperThreads() == ownHelpers; })) << RowBandHelperThreads();

    // Large enough that the still view's work on the frame is shared out in bands.
    const std::shared_ptr<fakecam::TFakeCamera> camera = UseCamera(1280, 960);
    IntfPtr<IVideoAcquireDriver2> driver = Driver("DvVideo");
    driver->GetDriverSettings()->SetString("DVDeviceName", "/dev/video-fake");
    const IntfPtr<TFakeVideoMgr> mgr = MakeIntf<TFakeVideoMgr>();
    ASSERT_TRUE(driver->StartVideo(nullptr, nullptr, mgr.get()));
    TVideoForm* form = OpenForm();
    ASSERT_NE(nullptr, form);
    form->resize(1000, 800);
    ASSERT_TRUE(ProcessEventsUntil([&] { return form->Camera() != nullptr && form->Camera()->Live() && camera->FramesDelivered() > 2; }));
    QTest::keyClick(form->focusWidget() != nullptr ? form->focusWidget() : form, Qt::Key_F7);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return form->NormalFrame() != nullptr && form->StillView() != nullptr && form->StillView()->Widget()->isVisible();
    }));
    testing::StillViewShot(*form->StillView()->Widget());
    ASSERT_TRUE(ProcessEventsUntil([&] { return RowBandHelperThreads() > ownHelpers; })) << "the frame was drawn without helpers";
    EXPECT_TRUE(driver->StopVideo());

    driver.reset();
    package_.reset();
    packages_.Clear();
    EXPECT_TRUE(ProcessEventsUntil([&] { return RowBandHelperThreads() == ownHelpers; }, std::chrono::seconds(20)))
        << RowBandHelperThreads() - ownHelpers << " helper threads outlived the package";
}

// SANE's test scanners stand for the cameras' scan sources.
TEST_F(VideoPackageTest, TheTwainCamerasStoreThePictureOfTheSourceTheirSettingsName)
{
    const fs::path config = testing::UseTestScanners("Color", "Color pattern");
    // The same source's picture as SANE's own scanning program gets it.
    const QImage expected =
        QImage::fromData(testing::ScanimagePnm(config, "test:1"), "PPM").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull());

    const IntfPtr<TFakeVideoMgr> mgr = MakeIntf<TFakeVideoMgr>();
    for (const char* id : {"MyRay_C-U2_Camera", "Duerr_VistaCamIx", "Duerr_VistaCamClIx"}) {
        SCOPED_TRACE(id);
        host_->Log->Lines.clear();
        mgr->Images.clear();
        const IntfPtr<IVideoAcquireDriver2> driver = Driver(id);
        driver->GetDriverSettings()->SetString("TwainSource", "test:1");
        // The acquisition ends once the source has delivered its picture.
        EXPECT_TRUE(driver->StartVideo(nullptr, nullptr, mgr.get()));
        EXPECT_FALSE(driver->IsInUse());
        EXPECT_TRUE(Errors().empty()) << LogText();
        ASSERT_EQ(1u, mgr->Images.size()) << LogText();
        const QImage image = mgr->Images[0].convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(expected.size(), image.size());
        EXPECT_FALSE(image.isGrayscale());
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) differing += image.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(0, differing) << "pixels unlike the scanner's";
        EXPECT_TRUE(driver->StopVideo());
    }
}

// A camera whose source this computer does not have: the scan engine says so, the driver is idle
// again at once and nothing is stored.
TEST_F(VideoPackageTest, ATwainCameraWithoutItsSourceSaysSoAndStoresNothing)
{
    testing::UseTestScanners();
    const IntfPtr<TFakeVideoMgr> mgr = MakeIntf<TFakeVideoMgr>();
    const IntfPtr<IVideoAcquireDriver2> driver = Driver("MyRay_C-U2_Camera");
    EXPECT_TRUE(driver->StartVideo(nullptr, nullptr, mgr.get()));
    EXPECT_FALSE(driver->IsInUse());
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(1u, errors.size()) << LogText();
    EXPECT_NE(std::string::npos, errors[0].find("C-U2 VIDEO Twain Interface")) << errors[0];
    EXPECT_TRUE(mgr->Images.empty());
    EXPECT_TRUE(driver->StopVideo());
}

// The settings dialog of a TWAIN camera: the driver's source in its box, the installed sources in
// the box's list; a source picked and confirmed becomes the driver's, a cancelled dialog changes
// nothing.
TEST_F(VideoPackageTest, TheTwainSettingsDialogSetsTheSourcePickedFromTheInstalledOnes)
{
    testing::UseTestScanners();
    const IntfPtr<IVideoAcquireDriver2> driver = Driver("Duerr_VistaCamIx");
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        std::vector<std::string> listed;
        std::string shown;
        QTimer::singleShot(0, [&] {
            auto* form = dynamic_cast<ObDrvAcqVideo::TVideoTwainCfgForm*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, form);
            EXPECT_EQ("Twain configuration", form->windowTitle().toStdString());
            TTwainSourceBox* box = form->TwainSourceCombo;
            shown = box->currentText().toStdString();
            box->showPopup();
            for (int i = 0; i < box->count(); ++i) listed.push_back(box->itemText(i).toStdString());
            QAbstractItemView* list = box->view();
            const QModelIndex second = list->model()->index(1, 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
            (confirm ? form->OKBtn : form->CancelBtn)->click();
        });
        EXPECT_EQ(confirm, driver->Configure(nullptr, nullptr));
        EXPECT_EQ("VistaCam iX", shown);
        EXPECT_EQ((std::vector<std::string>{"test:0", "test:1"}), listed);
        EXPECT_EQ(confirm ? "test:1" : "VistaCam iX", driver->GetDriverSettings()->GetString("TwainSource", "VistaCam iX"));
    }
}

TEST_F(VideoPackageTest, WithoutItsProgramTheWinusDriverNamesWhatIsMissingAndStoresNothing)
{
    const testing_support::TScopedEnv registry("ORBENTA_REGISTRY_DIR", folder_.PathOf("empty-registry"));
    const IntfPtr<TFakeVideoMgr> mgr = MakeIntf<TFakeVideoMgr>();
    const IntfPtr<IVideoAcquireDriver2> driver = Driver("Winus100D");
    ASSERT_TRUE(driver);
    EXPECT_FALSE(driver->StartVideo(nullptr, nullptr, mgr.get()));
    EXPECT_FALSE(driver->IsInUse());
    EXPECT_EQ(std::vector<std::string>{"Medigate is not found"}, Errors());
    EXPECT_TRUE(mgr->Images.empty());
}

// The stand-in for Medigate installed where its uninstall entry says, on the administrator's list,
// writing into the folder the user's key names.
class WinusPackageTest : public VideoPackageTest {
protected:
    void SetUp() override
    {
        VideoPackageTest::SetUp();
        fs::create_directories(images_);
        fs::create_directories(folder_.PathOf("demedi"));
        fs::copy_file(OB_FAKE_MEDIGATE, program_);
        fs::permissions(program_, fs::perms(0755));
        fs::create_directories(folder_.PathOf("registry"));
        testing_support::WriteWholeFile(folder_.PathOf("registry/HKEY_LOCAL_MACHINE.ini"),
                                        "[Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Demedi]\r\n"
                                        "DisplayName=Demedi\r\nInstallLocation=" + folder_.PathOf("demedi") + "\r\n");
        testing_support::WriteWholeFile(folder_.PathOf("registry/HKEY_CURRENT_USER.ini"),
                                        "[Software\\DIGIRAY_SCAN]\r\nDIR_TEMP=" + images_ + "\r\n");
        programs_.Allow(program_);
    }
    void TearDown() override
    {
        for (pid_t pid; (pid = FindOwnProgramProcess(program_)) != 0;) {
            ::kill(pid, SIGKILL);
            ProcessEventsUntil([&] { return FindOwnProgramProcess(program_) != pid; });
        }
        VideoPackageTest::TearDown();
    }
    int Starts() const { return ObDrvAcqVideo::test::FakeMedigateStarts(record_); }

    const std::string images_ = folder_.PathOf("images");
    const std::string program_ = folder_.PathOf("demedi") + "/Medigate.exe";
    const std::string record_ = folder_.PathOf("record.txt");
    const std::string script_ = folder_.PathOf("script.txt");
    testing_support::TScopedEnv registryEnv_{"ORBENTA_REGISTRY_DIR", folder_.PathOf("registry")};
    testing_support::TScopedEnv recordEnv_{ObDrvAcqVideo::test::FakeMedigateRecordVariable, record_};
    testing_support::TScopedEnv scriptEnv_{ObDrvAcqVideo::test::FakeMedigateScriptVariable, script_};
    testing_support::TScopedEnv folderEnv_{ObDrvAcqVideo::test::FakeMedigateFolderVariable, images_};
    testing_support::TScopedProgramList programs_{folder_.PathOf("admin"), {}};
};

TEST_F(WinusPackageTest, TheWinusDriverHandsEveryPictureItsProgramWritesToTheHostUpright)
{
    // The colour picture is written in two halves, the second after less than a look's time: it
    // must not be taken half written.
    testing_support::WriteWholeFile(script_, "grey grey.dcm 64 48\nsleep 200\nslowly 700\ncolour colour.dcm 64 48\n");
    const IntfPtr<TFakeVideoMgr> mgr = MakeIntf<TFakeVideoMgr>();
    const IntfPtr<IVideoAcquireDriver2> driver = Driver("Winus100D");
    ASSERT_TRUE(driver);
    ASSERT_TRUE(driver->StartVideo(nullptr, nullptr, mgr.get())) << ::testing::PrintToString(Errors());
    EXPECT_TRUE(driver->IsInUse());
    EXPECT_TRUE(driver->StartVideo(nullptr, nullptr, mgr.get())) << "the link runs already";
    ASSERT_TRUE(ProcessEventsUntil([&] { return mgr->Images.size() == 2 || !Errors().empty(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(Errors().empty()) << Errors()[0];
    ASSERT_EQ(2u, mgr->Images.size());
    EXPECT_EQ(1, Starts());
    EXPECT_EQ(1, std::count_if(mgr->Images.begin(), mgr->Images.end(), [](const QImage& Image) { return Image.isGrayscale(); }))
        << "one grey and one colour picture";
    for (const QImage& image : mgr->Images) {
        ASSERT_EQ(QSize(64, 48), image.size());
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {63, 0}, {0, 47}, {63, 47}, {20, 30}}) {
            const QRgb pixel = image.pixel(x, y);
            if (image.isGrayscale()) {
                EXPECT_EQ(ObDrvAcqVideo::test::FakeMedigateGrey(x, y), qGray(pixel)) << x << "," << y;
            } else {
                EXPECT_EQ(ObDrvAcqVideo::test::FakeMedigateColour(x, y, 0), qRed(pixel)) << x << "," << y;
                EXPECT_EQ(ObDrvAcqVideo::test::FakeMedigateColour(x, y, 1), qGreen(pixel)) << x << "," << y;
                EXPECT_EQ(ObDrvAcqVideo::test::FakeMedigateColour(x, y, 2), qBlue(pixel)) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(driver->StopVideo());
    EXPECT_FALSE(driver->IsInUse());
    EXPECT_NE(0, FindOwnProgramProcess(program_)) << "Medigate is let alone";
}

TEST_F(WinusPackageTest, TheWinusDriverIsIdleOnceItsProgramEnded)
{
    testing_support::WriteWholeFile(script_, "sleep 300\nexit\n");
    const IntfPtr<TFakeVideoMgr> mgr = MakeIntf<TFakeVideoMgr>();
    const IntfPtr<IVideoAcquireDriver2> driver = Driver("Winus100D");
    ASSERT_TRUE(driver->StartVideo(nullptr, nullptr, mgr.get())) << ::testing::PrintToString(Errors());
    EXPECT_TRUE(driver->IsInUse());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !driver->IsInUse(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(mgr->Images.empty());
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace orbenta
