// The camera of the video form through the fake device: binding with retries, cancel and
// time-out, the format by camera kind, input and standard routing, grabbing from the live
// capture, live and freeze, full screen and the camera button.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <map>

#include "capture/video/DsUtils.h"
#include "capture/video/DvVideo.h"
#include "capture/video/DvVideoConnectForm.h"
#include "capture/video/VideoWindow.h"
#include "capture/video/tests/VideoTestSupport.h"

namespace orbenta::videotest {
namespace {

using fakecam::TFakeCamera;
using fakecam::TFakeCameraConfig;

// Finds the window through its object name, as Connect creates it itself and gives no pointer to
// it. Returns null when it is hidden or absent.
QWidget* VisibleConnectForm()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "DvVideoConnectForm" && widget->isVisible()) return widget;
    return nullptr;
}

// Counts hidden windows too, so a connect window that was closed but never freed still shows up.
int ConnectForms()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "DvVideoConnectForm") ++count;
    return count;
}

class DvVideoTest : public CameraPanelTest {
protected:
    // Clears sourceFound first, so a true from an earlier call cannot pass for the result of this
    // one.
    HRESULT Connect(uint8_t Kind, int32_t Wait = 0, int32_t SourceMode = 0)
    {
        sourceFound = false;
        return video->Connect("/dev/video-fake", Wait, SourceMode, sourceFound, Kind);
    }

    bool sourceFound = false;
};

TEST_F(DvVideoTest, ACameraThatNeverBindsWithoutWaitingIsTriedOnceWithTheConnectWindowShownMeanwhile)
{
    auto camera = TFakeCamera::Create();
    // Far more failures than tries are expected, so the camera never opens during the test.
    camera->FailOpens(1000, ENOENT);
    Make(camera);
    bool shownDuringPause = false;
    // Connect keeps handling events while it pauses, which lets this timer look at the window from
    // inside the call.
    QTimer::singleShot(30, [&] { shownDuringPause = VisibleConnectForm() != nullptr; });
    const HRESULT result = Connect(4, 0);
    EXPECT_LT(result, 0);
    // The failure of the last open is handed through as the result, not replaced by a general
    // error.
    EXPECT_EQ(capture::HResultFromErrno(ENOENT), result);
    EXPECT_FALSE(sourceFound);
    // A wait time of 0 still means one try.
    EXPECT_EQ(1, camera->OpenTries());
    EXPECT_TRUE(Logged("Video connect tries=1"));
    EXPECT_TRUE(shownDuringPause);
    // Gives pending events a turn before the windows are counted.
    QApplication::processEvents();
    EXPECT_EQ(0, ConnectForms()) << "the connect window is freed";
    EXPECT_EQ(nullptr, video->Source());
}

// Three opens fail and the fourth succeeds, hence four tries both in the fake and in the log. The
// failures on the way must not be reported as errors.
TEST_F(DvVideoTest, ACameraThatAnswersLateIsBoundWithinTheWaitTime)
{
    auto camera = TFakeCamera::Create();
    camera->FailOpens(3, EBUSY);
    Make(camera);
    // The 60 seconds are only an upper limit; the call returns as soon as the camera opens.
    EXPECT_EQ(S_OK, Connect(4, 60000));
    EXPECT_TRUE(sourceFound);
    EXPECT_EQ(4, camera->OpenTries());
    EXPECT_TRUE(Logged("Video connect tries=4"));
    EXPECT_TRUE(Logged("DvVideo open"));
    EXPECT_TRUE(Errors().empty());
    QApplication::processEvents();
    EXPECT_EQ(0, ConnectForms());
}

TEST_F(DvVideoTest, CancelInTheConnectWindowEndsTheTriesAtOnce)
{
    auto camera = TFakeCamera::Create();
    camera->FailOpens(1000, ENOENT);
    // Runs within an open call, so Cancel is clicked while the second try is still under way. That
    // try may finish, but a third must not start.
    camera->OnOpen([](int Try) {
        if (Try != 2) return;
        QWidget* form = VisibleConnectForm();
        ASSERT_NE(nullptr, form);
        QTest::mouseClick(static_cast<TDvVideoConnectForm*>(form)->CancelBtn, Qt::LeftButton);
    });
    Make(camera);
    QElapsedTimer timer;
    timer.start();
    // With a wait of ten minutes, only the cancel can end the call in reasonable time.
    EXPECT_LT(Connect(4, 600000), 0);
    EXPECT_EQ(2, camera->OpenTries());
    EXPECT_TRUE(Logged("Video connect tries=2"));
    EXPECT_FALSE(sourceFound);
    EXPECT_LT(timer.elapsed(), 600000);
}

TEST_F(DvVideoTest, TheTriesEndWhenTheWaitTimeHasPassed)
{
    auto camera = TFakeCamera::Create();
    camera->FailOpens(1000, ENOENT);
    Make(camera);
    QElapsedTimer timer;
    timer.start();
    EXPECT_LT(Connect(4, 350), 0);
    // Only the lower bound is fixed: giving up before the 350 ms are over would be wrong, while a
    // slow machine may take longer.
    EXPECT_GE(timer.elapsed(), 350);
    EXPECT_GE(camera->OpenTries(), 2);
    // The number of tries depends on timing, so the log is compared with the fake's own count.
    EXPECT_TRUE(Logged("Video connect tries=" + std::to_string(camera->OpenTries())));
}

// These kinds are turned away before any device is touched. The wait time of 1000 must not lead to
// tries, and each call reports exactly one error.
TEST_F(DvVideoTest, FireWireKindsSayTheyHaveNoPathAndOpenNothing)
{
    for (uint8_t kind : {0, 1, 2}) {
        SCOPED_TRACE(int{kind});
        core.ClearRecords();
        auto camera = TFakeCamera::Create();
        Make(camera);
        EXPECT_EQ(capture::E_NOTIMPL, Connect(kind, 1000));
        EXPECT_FALSE(sourceFound);
        EXPECT_EQ(0, camera->OpenTries());
        EXPECT_EQ(std::vector<std::string>{NoCapturePathMessage(kind)}, Errors());
    }
}

// Kind 3 asks for RGB 24 640 x 480, then YUY2 640 x 480; other kinds keep the device's format.
TEST_F(DvVideoTest, TheCaptureFormatByCameraKindWithTheYuyvFallback)
{
    const struct {
        const char* Name;
        uint8_t Kind;
        std::vector<uint32_t> Formats;
        std::vector<std::pair<uint32_t, uint32_t>> Sizes;
        // The formats the device must be asked for, in this order. An empty list means that its
        // own format is left alone.
        std::vector<uint32_t> Requests;
        uint32_t Result;
        bool Error;
    } cases[] = {
        {"rgb camera", 3, {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_BGR24}, {{1280, 720}, {640, 480}}, {V4L2_PIX_FMT_BGR24},
         V4L2_PIX_FMT_BGR24, false},
        {"yuyv only", 3, {V4L2_PIX_FMT_YUYV}, {{1280, 720}, {640, 480}}, {V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_YUYV},
         V4L2_PIX_FMT_YUYV, false},
        {"no 640 x 480", 3, {V4L2_PIX_FMT_YUYV}, {{1280, 720}}, {V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_YUYV},
         V4L2_PIX_FMT_YUYV, true},
        {"other kind", 6, {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_BGR24}, {{1280, 720}, {640, 480}}, {}, V4L2_PIX_FMT_YUYV,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        core.ClearRecords();
        TFakeCameraConfig config;
        config.PixelFormats = c.Formats;
        config.Sizes = c.Sizes;
        auto camera = TFakeCamera::Create(config);
        Make(camera);
        // Succeeds even when 640 x 480 is not to be had: the error is reported, but the camera
        // stays connected with the size it offers.
        EXPECT_EQ(S_OK, Connect(c.Kind));
        std::vector<uint32_t> requests;
        for (const v4l2_pix_format& request : camera->FormatRequests()) {
            EXPECT_EQ(640u, request.width);
            EXPECT_EQ(480u, request.height);
            requests.push_back(request.pixelformat);
        }
        // Kind 3 goes on to YUYV only if the first request did not give BGR24, so the camera with
        // both formats sees a single request.
        EXPECT_EQ(c.Requests, requests);
        EXPECT_EQ(c.Result, camera->Format().pixelformat);
        if (c.Error) {
            // Two requests miss the size, yet only one error is reported, and it names the RGB
            // request.
            ASSERT_EQ(1u, Errors().size());
            EXPECT_EQ("SetFormat(Rgb,640,480) Failed: The device offers 1280 x 720 instead", Errors()[0]);
        } else {
            EXPECT_TRUE(Errors().empty());
        }
    }
}

// Mode 0 leaves the input as it was, here 1. Modes 1, 2 and 3 look for composite, S-Video and
// tuner, which are inputs 2, 3 and 0. With two S-Video inputs the first is taken, so mode 2 gives
// 3 and not 4.
TEST_F(DvVideoTest, TheSourceModeRoutesTheInputOfItsConnectorType)
{
    const struct {
        int32_t SourceMode;
        uint32_t Input;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SourceMode);
        TFakeCameraConfig config;
        config.Inputs = {{"Tuner", V4L2_INPUT_TYPE_TUNER}, {"Camera", V4L2_INPUT_TYPE_CAMERA},
                         {"Composite", V4L2_INPUT_TYPE_CAMERA}, {"S-Video", V4L2_INPUT_TYPE_CAMERA},
                         {"S-Video 2", V4L2_INPUT_TYPE_CAMERA}};
        auto camera = TFakeCamera::Create(config);
        {
            // The grabber was left on input 1.
            int error = 0;
            // Opens the fake directly to set its starting input. The handle is closed at the end
            // of the block, before Connect opens the device itself.
            auto device = camera->Opener()("", error);
            int input = 1;
            ASSERT_EQ(0, device->Ioctl(VIDIOC_S_INPUT, &input));
        }
        Make(camera);
        EXPECT_EQ(S_OK, Connect(7, 0, c.SourceMode));
        EXPECT_EQ(c.Input, camera->Input());
    }
}

// A standard is set only when one is chosen and the device knows standards. PAL_B is accepted by a
// device that lists PAL_BG, since the set contains it, and only PAL_B is then active. A standard
// the device lacks makes Connect fail and leaves the old one in place.
TEST_F(DvVideoTest, TheTvStandardIsSetWhereTheDeviceHasStandards)
{
    const struct {
        const char* Name;
        int32_t TvFormat;
        std::vector<v4l2_std_id> Standards;
        bool Ok;
        v4l2_std_id Result;
        // The log text to expect, or null where no line is required. For the NTSC grabber it is
        // the real proof, because the device starts with NTSC_M and the result alone would not
        // show a change.
        const char* Line;
    } cases[] = {
        {"pal grabber", 16, {V4L2_STD_NTSC_M, V4L2_STD_PAL_BG}, true, V4L2_STD_PAL_B, "AnalogVideoDecoder.put_TVFormat(PAL_B)"},
        {"ntsc grabber", 1, {V4L2_STD_NTSC_M, V4L2_STD_PAL_BG}, true, V4L2_STD_NTSC_M, "AnalogVideoDecoder.put_TVFormat(NTSC_M)"},
        {"no such standard", 262144, {V4L2_STD_NTSC_M}, false, V4L2_STD_NTSC_M, "Could not set TvFormat"},
        {"left as it is", 0, {V4L2_STD_NTSC_M, V4L2_STD_PAL_BG}, true, V4L2_STD_NTSC_M, nullptr},
        {"usb camera", 16, {}, true, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        core.ClearRecords();
        TFakeCameraConfig config;
        config.Standards = c.Standards;
        auto camera = TFakeCamera::Create(config);
        TDvVideoServices services;
        services.Settings.TvFormat = c.TvFormat;
        Make(camera, services);
        const HRESULT result = Connect(7);
        EXPECT_EQ(c.Ok, result >= 0);
        EXPECT_EQ(c.Result, camera->Standard());
        if (c.Line != nullptr) {
            EXPECT_TRUE(Logged(c.Line));
        }
        if (c.TvFormat == 0 || c.Standards.empty()) {
            // With no choice or no standards, not even an attempt to set one may appear in the
            // log.
            for (const std::string& line : VideoLog()) EXPECT_EQ(std::string::npos, line.find("put_TVFormat(")) << line;
        }
    }
}

}  // namespace
}  // namespace orbenta::videotest
