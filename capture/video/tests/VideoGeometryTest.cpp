// Where the video goes: the video window placed in a rectangle (stretched or at the video's
// size), the video size, and the source rectangle of the HDV control's aspect.
#include <QWidget>

#include "capture/video/DvVideo.h"
#include "capture/video/VideoWindow.h"
#include "capture/video/Vmr9VideoCtrl.h"
#include "capture/video/tests/VideoTestSupport.h"

namespace orbenta::videotest {
namespace {

using fakecam::TFakeCamera;
using fakecam::TFakeCameraConfig;

// Adds nothing to VideoTest, whose SetUp brings up the Qt application that must exist before the
// widgets below are made.
class VideoGeometryTest : public VideoTest {};

// Stretching uses the smaller of the two scales and centres the rest: 720x576 in 800x600 scales by
// 600 / 576 to 750x600, and the 50 spare pixels leave 25 on the left. Without stretching the size
// stays and only the position is worked out, which goes negative when the video is larger: (320 -
// 640) / 2 = -160.
TEST_F(VideoGeometryTest, TheVideoRectangleStretchedOrAtTheVideoSizeCentred)
{
    const struct {
        uint32_t VideoW, VideoH;
        QRect Rect;
        bool Stretch;
        QRect Expected;
    } cases[] = {
        {720, 576, {0, 0, 800, 600}, true, {25, 0, 750, 600}},
        {720, 576, {0, 0, 800, 600}, false, {40, 12, 720, 576}},
        {1280, 720, {0, 0, 800, 600}, true, {0, 75, 800, 450}},
        {640, 480, {0, 0, 1600, 1200}, true, {0, 0, 1600, 1200}},  // stretch may enlarge
        {640, 480, {0, 0, 320, 200}, false, {-160, -140, 640, 480}},
        {640, 480, {10, 20, 400, 300}, true, {10, 20, 400, 300}},
        {640, 480, {0, 0, 333, 100}, true, {100, 0, 133, 100}},  // 133.33 rounds to 133
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.VideoW) + "x" + std::to_string(c.VideoH) + (c.Stretch ? " stretched" : ""));
        QWidget panel;
        // QRect's right() and bottom() are the last pixels inside, hence the + 1: {10, 20, 400,
        // 300} needs a panel of 410x320.
        panel.resize(c.Rect.right() + 1, c.Rect.bottom() + 1);
        TFakeCameraConfig config;
        // The camera offers this one size, so connecting with 0 x 0 must end up with it.
        config.Sizes = {{c.VideoW, c.VideoH}};
        auto camera = TFakeCamera::Create(config);
        TDvVideoServices services;
        services.Opener = camera->Opener();
        TDvVideo video(&panel, &panel, services);
        bool found = false;
        ASSERT_EQ(S_OK, video.Connect("/dev/video-fake", 0, 0, found, 5));
        EXPECT_EQ(QSize(static_cast<int>(c.VideoW), static_cast<int>(c.VideoH)), video.GetVideoSize());
        video.SetVideoRect(c.Stretch, c.Rect);
        EXPECT_EQ(c.Expected, video.VideoWindow()->geometry());
    }
}

// The largest centred part with the wanted aspect is cut out. 1920x1080 at 4:3 is too wide: 1080 *
// 4 / 3 = 1440 columns stay, from 240 to 1680, the right edge being exclusive. 640x720 is too
// high: 480 rows stay, from 120 to 600. There is no rectangle when the aspect fits already or when
// a size or aspect number is zero.
TEST_F(VideoGeometryTest, AspectSourceRectangles)
{
    const struct {
        int32_t W, H, A, B;
        std::optional<TRect> Expected;
    } cases[] = {
        {1920, 1080, 4, 3, TRect{240, 0, 1680, 1080}},
        {640, 480, 4, 3, std::nullopt},
        {640, 720, 4, 3, TRect{0, 120, 640, 600}},
        {640, 480, 16, 9, TRect{0, 60, 640, 420}},
        {1440, 1080, 16, 9, TRect{0, 135, 1440, 945}},
        {640, 480, 0, 3, std::nullopt},
        {0, 0, 4, 3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " " + std::to_string(c.A) + ":" + std::to_string(c.B));
        EXPECT_EQ(c.Expected, AspectSourceRect(c.W, c.H, c.A, c.B));
    }
}

// The steps build on each other, because the control keeps its source rectangle from call to call.
// Before the first frame the native size is 0x0.
TEST_F(VideoGeometryTest, TheHdvControlsSourceFollowsAspectResetAndExplicitRectangles)
{
    QWidget panel;
    panel.resize(400, 300);
    TObVideoVmr control(&panel);
    EXPECT_EQ(QRect(0, 0, 400, 300), control.geometry());
    EXPECT_EQ(QSize(0, 0), control.GetNativeVideoSize());

    control.ShowFrame(QImage(1920, 1080, QImage::Format_RGB888));
    EXPECT_EQ(QSize(1920, 1080), control.GetNativeVideoSize());
    EXPECT_EQ((TRect{0, 0, 1920, 1080}), control.GetSourceRect());
    control.SetAspectRatio(4, 3);
    EXPECT_EQ((TRect{240, 0, 1680, 1080}), control.GetSourceRect());
    control.SetAspectRatio(16, 9);  // the whole width again: nothing changes
    EXPECT_EQ((TRect{240, 0, 1680, 1080}), control.GetSourceRect());
    // Only a reset, or an empty rectangle as below, brings back the whole video after a crop;
    // asking for the video's own aspect does not.
    control.ResetAspect();
    EXPECT_EQ((TRect{0, 0, 1920, 1080}), control.GetSourceRect());
    control.SetVideoRect({100, 100, 500, 400});
    EXPECT_EQ((TRect{100, 100, 500, 400}), control.GetSourceRect());
    control.SetVideoRect({});  // empty: the whole video
    EXPECT_EQ((TRect{0, 0, 1920, 1080}), control.GetSourceRect());
}

TEST_F(VideoGeometryTest, TheHdvCameraSaysItHasNoPath)
{
    QWidget panel;
    TObVideoVmr control(&panel);
    try {
        // Only EVideoError is caught. An exception of another type leaves the test body and fails
        // the test, as does a BuildGraph that returns.
        control.BuildGraph();
        FAIL() << "no exception";
    } catch (const EVideoError& e) {
        EXPECT_STREQ("Sony HDV cameras (AV/C over FireWire) cannot be used on this system", e.what());
    }
}

}  // namespace
}  // namespace orbenta::videotest
