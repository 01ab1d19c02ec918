// The video form's network camera against a camera server on loopback (its pictures judged by
// djpeg), its settings dialog, the sealed camera password, and the intra-oral camera's driver
// library against stand-ins of it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <dlfcn.h>
#include <filesystem>

#include "capture/cameras/IpVideo.h"
#include "capture/cameras/IpVideoDlg.h"
#include "capture/cameras/PointCam.h"
#include "capture/cameras/tests/CameraServers.h"
#include "capture/cameras/tests/FakePointCamControl.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/util/LogCategories.h"
#include "imaging/ui/DibDrawing.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/DynamicLibrary.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {
namespace {

using std::chrono::seconds;
using testing::ProcessEventsUntil;
using testing_support::TCameraServer;

TEST(IpVideoAddressTest, AnAddressIsMadeAnHttpAddressWithoutItsTrailingSlash)
{
    const std::pair<const char*, const char*> cases[] = {
        {"camera.local/", "http://camera.local"},
        {"HTTP://Camera.local/video.mjpg", "HTTP://Camera.local/video.mjpg"},
        {"http://10.0.0.9//", "http://10.0.0.9/"},
        {"", ""},
    };
    for (const auto& [typed, normal] : cases) EXPECT_EQ(normal, NormaliseIpVideoUrl(typed)) << typed;
}

TEST(IpVideoAddressTest, APasswordInTheAddressIsKeptSealed)
{
    testing_support::TTempFolder folder("ipvideo-url");
    TMemIniFile ini(folder.Path().string() + "/computer.ini");
    WriteIpVideoUrl(ini, "http://nurse:s3cret@10.0.0.9/video.mjpg");
    EXPECT_EQ("http://nurse@10.0.0.9/video.mjpg", ini.ReadString("Video", "IpVideoURL", ""));
    EXPECT_EQ(std::string::npos, ini.ReadString("Video", "IpVideoPassword", "").find("s3cret"));
    EXPECT_EQ("http://nurse:s3cret@10.0.0.9/video.mjpg", ReadIpVideoUrl(ini));
    // Without a password nothing sealed stays behind.
    WriteIpVideoUrl(ini, "http://10.0.0.9/video.mjpg");
    EXPECT_FALSE(ini.ValueExists("Video", "IpVideoPassword"));
    EXPECT_EQ("http://10.0.0.9/video.mjpg", ReadIpVideoUrl(ini));
}

TEST(IpVideoAdjustmentsTest, TheAdjustmentsChangeThePictureAsTheirValuesSay)
{
    QImage grey(8, 8, QImage::Format_RGB888);
    grey.fill(QColor(100, 100, 100));
    QImage colour(8, 8, QImage::Format_RGB888);
    colour.fill(QColor(200, 40, 40));
    const struct {
        const char* Name;
        TPictureAdjustments Adjustments;
        const QImage& Picture;
        QColor Expected;
    } cases[] = {
        {"neutral", {}, colour, QColor(200, 40, 40)},
        {"brighter", {128, 138, 128, 0}, grey, QColor(120, 120, 120)},
        {"twice the contrast", {256, 128, 128, 0}, grey, QColor(72, 72, 72)},
        // The luma of (200, 40, 40).
        {"no saturation", {128, 128, 0, 0}, colour, QColor(88, 88, 88)},
        // A flat picture has nothing to sharpen.
        {"sharper", {128, 128, 128, 255}, grey, QColor(100, 100, 100)},
    };
    for (const auto& c : cases) {
        const QColor result = AdjustPicture(c.Picture, c.Adjustments).pixelColor(4, 4);
        EXPECT_NEAR(c.Expected.red(), result.red(), 1) << c.Name;
        EXPECT_NEAR(c.Expected.green(), result.green(), 1) << c.Name;
        EXPECT_NEAR(c.Expected.blue(), result.blue(), 1) << c.Name;
    }
}

TEST(IpVideoAdjustmentsTest, SharpeningSteepensAnEdgeAndLeavesWhatIsFarFromIt)
{
    // Dark left half, light right half.
    QImage edge(16, 4, QImage::Format_RGB888);
    edge.fill(QColor(80, 80, 80));
    for (int x = 8; x < 16; ++x) {
        for (int y = 0; y < 4; ++y) edge.setPixelColor(x, y, QColor(160, 160, 160));
    }
    const QImage sharper = AdjustPicture(edge, {128, 128, 128, 255});
    EXPECT_EQ(QColor(80, 80, 80), sharper.pixelColor(0, 2));
    EXPECT_EQ(QColor(160, 160, 160), sharper.pixelColor(15, 2));
    EXPECT_LT(sharper.pixelColor(7, 2).red(), 60);
    EXPECT_GT(sharper.pixelColor(8, 2).red(), 180);
    // The picture passed in keeps its pixels.
    EXPECT_EQ(QColor(80, 80, 80), edge.pixelColor(7, 2));
}

class IpVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
        // The picture files lie in the user's temporary folder: one of this test's own.
        setenv("XDG_CACHE_HOME", cache_.Path().c_str(), 1);
    }
    void TearDown() override { GlobalLangManager->SetActive(false); }
    static std::string StreamOf(const TCameraServer& Camera, const char* Path = "/axis-cgi/mjpg/video.cgi")
    {
        return "http://127.0.0.1:" + std::to_string(Camera.Port()) + Path;
    }
    static std::string DjpegSize(const std::string& File)
    {
        const auto result = testing_support::RunToolCapture({"djpeg", "-pnm", File});
        if (result.ExitCode != 0) return "djpeg failed: " + result.Output;
        const size_t first = result.Output.find('\n');
        return result.Output.substr(first + 1, result.Output.find('\n', first + 1) - first - 1);
    }

    testing_support::TTempFolder cache_{"ipvideo-cache"};
    TCoreTestDouble core_;
};

// Live pictures take the camera's size and aspect; stopping live view keeps the last one as the
// still, which the saved picture file holds.
TEST_F(IpVideoTest, StoppingLiveViewKeepsTheLastPictureAsTheStill)
{
    TCameraServer camera({"mjpeg", "red", "800x600"});
    TIpVideoCtrl control(nullptr);
    control.resize(400, 400);
    control.SetUrl(StreamOf(camera));
    EXPECT_FALSE(control.IsActive());
    control.SetActive(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return control.PictureSize() == QSize(800, 600); }, seconds(20)));
    EXPECT_EQ(QRect(0, 50, 400, 300), control.Live()->geometry());
    EXPECT_EQ(QRect(0, 50, 400, 300), control.IpVideoImage()->geometry());
    bool connected = false;
    for (const auto& call : core_.Logs()) connected |= call.Text == "IP Video Status=1";
    EXPECT_TRUE(connected);

    control.SetActive(false);
    EXPECT_FALSE(control.IsActive());
    EXPECT_EQ("800 600", DjpegSize(TIpVideoCtrl::PictureFileName()));
    EXPECT_EQ(QSize(800, 600), control.IpVideoImage()->Picture().size());
    HGLOBAL dib = control.GetImage();
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(QSize(800, 600), DibHandleToBitmap(dib).size());
    GlobalFree(dib);

    // A camera that gives no picture leaves the still as it was.
    control.SetUrl("http://127.0.0.1:1/none");
    control.SetActive(true);
    control.SetActive(false);
    EXPECT_EQ(QSize(800, 600), control.IpVideoImage()->Picture().size());
    EXPECT_GT(control.IpVideoImage()->Picture().pixelColor(10, 10).red(), 200);
}

// The dialog's values reach the camera every two seconds; Cancel puts back what the camera had,
// Default sets the neutral values.
TEST_F(IpVideoTest, TheSettingsDialogAdjustsThePictureAndCancelPutsItBack)
{
    TIpVideoCtrl control(nullptr);
    control.SetUrl("camera.local/");
    control.SetAdjustments({100, 110, 120, 5});
    TIpVideoForm form(nullptr);
    std::optional<TPictureAdjustments> whileOpen;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ("http://camera.local", form.URLEdit->text().toStdString());
        EXPECT_EQ(110, form.sbBrightness->value());
        form.sbBrightness->setValue(200);
        ProcessEventsUntil([&] { return control.Adjustments().Brightness == 200; }, seconds(5));
        form.findChild<QPushButton*>("ContrastDefaultBtn")->click();
        ProcessEventsUntil([&] { return control.Adjustments().Sharpness == 0; }, seconds(5));
        whileOpen = control.Adjustments();
        form.findChild<QPushButton*>("CancelBtn")->click();
    });
    EXPECT_FALSE(form.Open(control));
    ASSERT_TRUE(whileOpen.has_value());
    EXPECT_EQ((TPictureAdjustments{128, 128, 128, 0}), *whileOpen);
    EXPECT_EQ((TPictureAdjustments{100, 110, 120, 5}), control.Adjustments());

    QTimer::singleShot(0, [&] {
        form.URLEdit->setText("10.0.0.9/");
        form.findChild<QPushButton*>("OKBtn")->click();
    });
    EXPECT_TRUE(form.Open(control));
    EXPECT_EQ("http://10.0.0.9", form.Url());
}

class PointCamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = ProgramLibraryFolder() + "/" + PointCamLibraryName;
        library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library_) << dlerror();
        camera = reinterpret_cast<testing::TFakePointCamControlEntry>(dlsym(library_, "FakePointCamControl"))();
        *camera = testing::TFakePointCamState{};
    }
    void TearDown() override
    {
        ClosePointCam();
        UnloadPointCamDll();
        if (library_ != nullptr) dlclose(library_);
    }
    std::vector<std::string> Errors() const { return core_.LogsAt(llError); }

    testing::TFakePointCamState* camera = nullptr;
    TCoreTestDouble core_;
    void* library_ = nullptr;
};

TEST_F(PointCamTest, TheCameraStartsWithItsDelayAndWindowAndClosesAgain)
{
    ASSERT_TRUE(StartPointCam(0x4200017, 330));
    EXPECT_EQ((std::vector<std::string>{"SetDelayTime(330)", "Initialize", "SetHwnd", "WatchStart"}), camera->Calls);
    ClosePointCam();
    ClosePointCam();
    EXPECT_EQ((std::vector<std::string>{"SetDelayTime(330)", "Initialize", "SetHwnd", "WatchStart", "WatchStop", "Finalize",
                                        "WatchStop"}),
              camera->Calls);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PointCamTest, ACameraThatIsNotFoundIsReportedAndNotStarted)
{
    camera->CameraFound = false;
    EXPECT_FALSE(StartPointCam(1, 330));
    EXPECT_EQ((std::vector<std::string>{"PointNix camera not found or driver is not installed."}), Errors());
    ClosePointCam();
    EXPECT_EQ((std::vector<std::string>{"SetDelayTime(330)", "Initialize", "WatchStop"}), camera->Calls);
}

TEST_F(PointCamTest, ALibraryWithoutAnEntryPointIsLetGoAfterOneBox)
{
    ASSERT_FALSE(LoadPointCam(OB_INCOMPLETE_POINTCAM_DIR));
    EXPECT_EQ((std::vector<std::string>{"Missing entry point PCamGetDelayTime in DLL libPointCam.so."}), Errors());
    // Nothing of it stays loaded: the complete library is loaded next.
    EXPECT_TRUE(LoadPointCam());
    const std::string missing = std::string(OB_INCOMPLETE_POINTCAM_DIR) + "/libPointCam.so";
    EXPECT_EQ(nullptr, dlopen(missing.c_str(), RTLD_NOW | RTLD_NOLOAD));
}

TEST_F(PointCamTest, ALibraryThatDoesNotLoadIsReported)
{
    EXPECT_FALSE(LoadPointCam("/nonexistent"));
    ASSERT_EQ(1u, Errors().size());
    EXPECT_EQ(0u, Errors()[0].rfind("Error loading DLL: libPointCam.so\r\n\r\n", 0)) << Errors()[0];
}

}  // namespace
}  // namespace orbenta
