// The capture source over the fake device's ioctl table: opening, formats, inputs, standards,
// controls and streaming frames as DIB rows.
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <cstring>
#include <condition_variable>
#include <mutex>

#include "capture/video/CaptureSource.h"
#include "capture/video/DsUtils.h"
#include "capture/video/tests/VideoTestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::videotest {
namespace {

using fakecam::TFakeCamera;
using fakecam::TFakeCameraConfig;

// Runs CaptureSource against a TFakeCamera: a test fills in the configuration, opens a source
// through the camera's Opener, and reads back from the camera what reached the device. The
// source's own answers are checked beside it, so a refused setting has to leave the device as it
// was. In the streaming tests frames and losses arrive through the sinks of TFrames, which hand
// them to the test under a mutex and wake its wait. Those tests stop the source before they look
// at the collected data.
std::unique_ptr<CaptureSource> Open(const std::shared_ptr<TFakeCamera>& Camera, TCameraKind Kind = TCameraKind::SoproUsb)
{
    // Starts at -1 so that the check below also proves that a successful open sets the code to 0.
    int error = -1;
    auto source = OpenCaptureSource(Kind, "/dev/video-fake", Camera->Opener(), error);
    EXPECT_EQ(0, error);
    return source;
}

// Collects frames from the capture thread.
struct TFrames {
    std::mutex Mutex;
    std::condition_variable Arrived;
    std::vector<std::vector<uint8_t>> Rows;
    int32_t Width = 0, Height = 0;
    std::vector<std::string> Lost;

    // The returned function keeps a pointer to this object, which must therefore stay alive and in
    // place until the source has stopped.
    TFrameSink Sink()
    {
        return [this](const TCaptureFrame& Frame) {
            const std::lock_guard lock(Mutex);
            // Copies the bytes, so the tests can read them after the callback has returned. Width
            // and Height keep only the latest frame's values.
            Rows.emplace_back(Frame.Rows, Frame.Rows + Frame.Length);
            Width = Frame.Width;
            Height = Frame.Height;
            Arrived.notify_all();
        };
    }
    std::function<void(const std::string&)> LostSink()
    {
        return [this](const std::string& Reason) {
            const std::lock_guard lock(Mutex);
            Lost.push_back(Reason);
            Arrived.notify_all();
        };
    }
    // Done runs with Mutex held: it may read the fields directly but must not lock the mutex
    // itself. The result is false if the condition still does not hold after 20 seconds, so a
    // stream that delivers nothing fails the test instead of hanging it.
    bool WaitFor(const std::function<bool()>& Done)
    {
        std::unique_lock lock(Mutex);
        return Arrived.wait_for(lock, std::chrono::seconds(20), Done);
    }
};

class CaptureSourceTest : public VideoTest {};

TEST_F(CaptureSourceTest, OpeningReportsTheDeviceAndRefusesWhatIsNoCaptureDevice)
{
    TFakeCameraConfig config;
    config.Card = "Intraoral Cam";
    auto camera = TFakeCamera::Create(config);
    auto source = Open(camera, TCameraKind::SchickUsb);
    ASSERT_TRUE(source);
    EXPECT_EQ("Intraoral Cam", source->Name());
    EXPECT_EQ(TCameraKind::SchickUsb, source->Kind());

    auto busyCamera = TFakeCamera::Create();
    // The first open fails with EBUSY, and the caller has to get that very code along with an
    // empty source.
    busyCamera->FailOpens(1, EBUSY);
    int error = 0;
    EXPECT_FALSE(OpenCaptureSource(TCameraKind::SoproUsb, "/dev/video-fake", busyCamera->Opener(), error));
    EXPECT_EQ(EBUSY, error);

    error = 0;
    // With an empty opener the path is opened for real instead of through a fake, so a missing
    // file gives the system's own ENOENT.
    EXPECT_FALSE(OpenCaptureSource(TCameraKind::SoproUsb, "/nonexistent/video-device", {}, error));
    EXPECT_EQ(ENOENT, error);
    // A file that is no video device: libv4l2 opens it, the capabilities query refuses it.
    error = 0;
    EXPECT_FALSE(OpenCaptureSource(TCameraKind::SoproUsb, "/dev/null", {}, error));
    EXPECT_NE(0, error);
}

// A node that streams no video: the metadata node a USB camera has beside its video node.
class TMetadataNode final : public IV4l2Device {
public:
    int Ioctl(unsigned long Request, void* Arg) override
    {
        // ENOTTY is what the kernel answers to an ioctl a device does not know.
        if (Request != VIDIOC_QUERYCAP) {
            errno = ENOTTY;
            return -1;
        }
        auto& caps = *static_cast<v4l2_capability*>(Arg);
        std::memset(&caps, 0, sizeof caps);
        // device_caps describes this one node, and V4L2_CAP_DEVICE_CAPS in capabilities marks that
        // field as filled in. The node can stream but has no video capture flag, so streaming
        // alone must not make it count as a camera.
        caps.device_caps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
        caps.capabilities = caps.device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    void* Mmap(size_t, int64_t) override { return MAP_FAILED; }
    int Munmap(void*, size_t) override { return -1; }
    int WaitReadable(int) override { return -1; }
};

TEST_F(CaptureSourceTest, TheCaptureDevicesAreTheVideoNodesThatStreamVideoInNumberOrder)
{
    testing_support::TTempFolder dev("video-nodes");
    enum class TNode { Camera, Metadata, Refused };
    // videoX, video, media0 and video1a would answer as cameras if they were opened, so only their
    // names can keep them out. video9 and video10 tell numeric order from text order.
    const std::map<std::string, TNode> nodes = {
        {"video0", TNode::Camera},  {"video1", TNode::Metadata}, {"video2", TNode::Refused},
        {"video9", TNode::Camera},  {"video10", TNode::Camera},  {"videoX", TNode::Camera},
        {"video", TNode::Camera},   {"media0", TNode::Camera},   {"video1a", TNode::Camera}};
    for (const auto& [name, node] : nodes) dev.WriteFile(name, "");
    auto camera = TFakeCamera::Create();
    std::vector<std::string> asked;
    const TV4l2Opener opener = [&](const std::string& Path, int& Error) -> std::unique_ptr<IV4l2Device> {
        // Notes each path before answering, so that refused nodes appear in the list as well.
        asked.push_back(std::filesystem::path(Path).filename().string());
        switch (nodes.at(asked.back())) {
            case TNode::Camera: return camera->Opener()(Path, Error);
            case TNode::Metadata: return std::make_unique<TMetadataNode>();
            // A node that cannot be opened is passed over and does not end the search: video9 and
            // video10 still have to be found.
            case TNode::Refused: Error = EACCES; return nullptr;
        }
        return nullptr;
    };
    EXPECT_EQ((std::vector<std::string>{dev.PathOf("video0"), dev.PathOf("video9"), dev.PathOf("video10")}),
              VideoCaptureDevices(opener, dev.Path().string()));
    // The order in which nodes are opened is left free, so the names are sorted here. This is text
    // order, which puts video10 before video2.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ((std::vector<std::string>{"video0", "video1", "video10", "video2", "video9"}), asked)
        << "only the numbered video nodes are opened";
    EXPECT_TRUE(VideoCaptureDevices(opener, dev.PathOf("missing")).empty());
}

TEST_F(CaptureSourceTest, FormatsAreSetOrRefusedWhenTheDeviceAnswersWithAnother)
{
    TFakeCameraConfig config;
    config.PixelFormats = {V4L2_PIX_FMT_YUYV};
    config.Sizes = {{640, 480}, {1280, 720}};
    auto camera = TFakeCamera::Create(config);
    auto source = Open(camera);
    std::string error;
    EXPECT_TRUE(source->SetFormat({V4L2_PIX_FMT_YUYV, 1280, 720}, error)) << error;
    EXPECT_EQ(1280u, camera->Format().width);
    EXPECT_EQ(1280, source->CurrentFormat()->Width);
    EXPECT_EQ(720, source->CurrentFormat()->Height);

    EXPECT_FALSE(source->SetFormat({V4L2_PIX_FMT_BGR24, 640, 480}, error));
    // A V4L2 driver may answer a format request with success and a different format, so SetFormat
    // has to compare the answer with what was asked. Here 800 x 600 comes back as 640 x 480, which
    // counts as a refusal, and the message names the size offered.
    EXPECT_FALSE(source->SetFormat({V4L2_PIX_FMT_YUYV, 800, 600}, error));
    EXPECT_EQ("The device offers 640 x 480 instead", error);
}

TEST_F(CaptureSourceTest, InputsTellTheirConnectorTypes)
{
    TFakeCameraConfig config;
    config.Inputs = {{"Television", V4L2_INPUT_TYPE_TUNER}, {"Composite1", V4L2_INPUT_TYPE_CAMERA},
                     {"S-Video", V4L2_INPUT_TYPE_CAMERA}, {"SVideo 2", V4L2_INPUT_TYPE_CAMERA},
                     {"Camera 1", V4L2_INPUT_TYPE_CAMERA}};
    auto camera = TFakeCamera::Create(config);
    auto source = Open(camera);
    const std::vector<TCaptureInput> inputs = source->Inputs();
    ASSERT_EQ(5u, inputs.size());
    // The tuner is known by its V4L2 type and gives 1. The other four share the camera type, so
    // their names decide: "Composite1" gives 2, "S-Video" and "SVideo 2" both give 3, and "Camera
    // 1", which names no connector, gives 0.
    const int32_t expected[] = {1, 2, 3, 3, 0};
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i].Name);
        EXPECT_EQ(i, inputs[i].Index);
        EXPECT_EQ(expected[i], inputs[i].PhysicalType);
    }
    std::string error;
    EXPECT_TRUE(source->SelectInput(3, error));
    EXPECT_EQ(3u, camera->Input());
    EXPECT_EQ(3u, source->CurrentInput().value());
    // The five inputs have indexes 0 to 4. Asking for 9 fails and leaves input 3 selected.
    EXPECT_FALSE(source->SelectInput(9, error));
    EXPECT_EQ(3u, camera->Input());
}

TEST_F(CaptureSourceTest, StandardsOnlyWhereTheDeviceHasThem)
{
    // The default configuration lists no standards, so the source must report none and refuse to
    // set one.
    auto uvc = Open(TFakeCamera::Create());
    EXPECT_FALSE(uvc->HasAnalogStandards());
    std::string error;
    EXPECT_FALSE(uvc->SetStandard(V4L2_STD_PAL_B, error));

    TFakeCameraConfig config;
    // Each entry is a mask of standards. PAL_B is one bit of the second entry, so it is accepted,
    // and the camera then holds just that bit and not the whole mask. SECAM_L shares no bit with
    // either entry; it is refused and PAL_B stays set.
    config.Standards = {V4L2_STD_NTSC_M, V4L2_STD_PAL_B | V4L2_STD_PAL_G};
    auto camera = TFakeCamera::Create(config);
    auto grabber = Open(camera);
    EXPECT_TRUE(grabber->HasAnalogStandards());
    EXPECT_TRUE(grabber->SetStandard(V4L2_STD_PAL_B, error)) << error;
    EXPECT_EQ(V4L2_STD_PAL_B, camera->Standard());
    EXPECT_FALSE(grabber->SetStandard(V4L2_STD_SECAM_L, error));
    EXPECT_EQ(V4L2_STD_PAL_B, camera->Standard());
}

TEST_F(CaptureSourceTest, ControlsAreListedWithTheirValuesAndSet)
{
    TFakeCameraConfig config;
    // The numbers after the type are minimum, maximum, step and default, so brightness runs from 0
    // to 255 and is first read as 128. The menu control stands before the white balance here
    // although its id is higher, which lets the test see that the listing goes by id.
    config.Controls = {{V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 128, {}},
                       {V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", V4L2_CTRL_TYPE_MENU, 0, 2, 1, 1,
                        {"Disabled", "50 Hz", "60 Hz"}},
                       {V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Auto", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1, {}}};
    auto camera = TFakeCamera::Create(config);
    auto source = Open(camera);
    const std::vector<TCaptureControl> controls = source->Controls();
    ASSERT_EQ(3u, controls.size());
    EXPECT_EQ("Brightness", controls[0].Name);
    EXPECT_EQ(128, controls[0].Value);
    EXPECT_EQ(255, controls[0].Maximum);
    EXPECT_EQ("White Balance, Auto", controls[1].Name);  // in the order of their ids
    EXPECT_EQ("Power Line Frequency", controls[2].Name);
    ASSERT_EQ(3u, controls[2].MenuItems.size());
    EXPECT_EQ("60 Hz", controls[2].MenuItems[2].second);

    std::string error;
    EXPECT_TRUE(source->SetControl(V4L2_CID_BRIGHTNESS, 200, error)) << error;
    EXPECT_EQ(200, camera->ControlValue(V4L2_CID_BRIGHTNESS));
    // A value above the maximum of 255 is refused and not cut down to it, so the 200 set before
    // remains.
    EXPECT_FALSE(source->SetControl(V4L2_CID_BRIGHTNESS, 300, error));
    EXPECT_EQ(200, camera->ControlValue(V4L2_CID_BRIGHTNESS));
    // A new listing has to show the value now set, not the default of 128.
    EXPECT_EQ(200, source->Controls()[0].Value);
}

// Frames arrive as DIB rows, bottom row first, in the picture's orientation, whether the device
// delivers BGR24 or YUYV (converted by libv4lconvert).
TEST_F(CaptureSourceTest, StreamedFramesBecomeDibRowsOfThePicture)
{
    const struct {
        uint32_t PixelFormat;
        uint32_t Width, Height;
        bool Gray;
    } cases[] = {{V4L2_PIX_FMT_BGR24, 640, 480, false}, {V4L2_PIX_FMT_YUYV, 640, 480, true},
                 {V4L2_PIX_FMT_BGR24, 322, 10, false}};  // rows of 966 bytes, padded to 968
    for (const auto& c : cases) {
        SCOPED_TRACE(FourCCToText(c.PixelFormat) + " " + std::to_string(c.Width));
        TFakeCameraConfig config;
        config.PixelFormats = {c.PixelFormat};
        // With one format and one size the device has nothing else to deliver, so the stream can
        // be started without a SetFormat first.
        config.Sizes = {{c.Width, c.Height}};
        config.FramesPerSecond = 200;
        auto camera = TFakeCamera::Create(config);
        auto source = Open(camera);
        TFrames frames;
        std::string error;
        ASSERT_TRUE(source->Start(frames.Sink(), frames.LostSink(), error)) << error;
        EXPECT_TRUE(source->Streaming());
        ASSERT_TRUE(frames.WaitFor([&] { return frames.Rows.size() >= 3; }));
        // Stopped before the mutex is taken: the sink needs that mutex on the capture thread, so a
        // Stop that waits for the thread could hang if the test held it.
        source->Stop();
        EXPECT_FALSE(source->Streaming());
        const std::lock_guard lock(frames.Mutex);
        EXPECT_EQ(static_cast<int32_t>(c.Width), frames.Width);
        EXPECT_EQ(static_cast<int32_t>(c.Height), frames.Height);
        // Rounds a row of three bytes per pixel up to a multiple of four, as a DIB requires. For
        // 322 pixels, 966 + 3 = 969 is cut to 968; for 640 pixels the 1920 bytes already fit and
        // stay.
        const size_t rowBytes = (c.Width * 3 + 3) & ~3u;
        for (const std::vector<uint8_t>& rows : frames.Rows) {
            // Has to end the test on a mismatch, because the row checks below read up to the last
            // row of the size given.
            ASSERT_EQ(rowBytes * c.Height, rows.size());
            // Rows are named by their place in the picture, 0 being the top, although the top row
            // is stored last. The same frame number in the top and bottom rows shows that both
            // belong to one frame and that the picture is not upside down.
            const int64_t top = PatternSequenceOfRow(rows.data(), frames.Width, frames.Height, 0, c.Gray);
            EXPECT_GE(top, 0) << "top row";
            EXPECT_EQ(top, PatternSequenceOfRow(rows.data(), frames.Width, frames.Height, frames.Height - 1, c.Gray))
                << "bottom row";
        }
        if (!c.Gray) {  // successive frames of the pattern
            // The first byte stored is the blue of the bottom left pixel, which differs between
            // two successive frames of the pattern.
            EXPECT_NE(frames.Rows[0][0], frames.Rows[1][0]);
        }
        EXPECT_TRUE(frames.Lost.empty());
    }
}

TEST_F(CaptureSourceTest, AnUnpluggedDeviceEndsTheStreamOnceWithItsReason)
{
    TFakeCameraConfig config;
    config.FramesPerSecond = 100;
    auto camera = TFakeCamera::Create(config);
    auto source = Open(camera);
    TFrames frames;
    std::string error;
    ASSERT_TRUE(source->Start(frames.Sink(), frames.LostSink(), error)) << error;
    // Waits for a first frame, so that the device is lost in the middle of a running stream and
    // not while it starts.
    ASSERT_TRUE(frames.WaitFor([&] { return !frames.Rows.empty(); }));
    camera->Unplug();
    ASSERT_TRUE(frames.WaitFor([&] { return !frames.Lost.empty(); }));
    // The losses are counted only after Stop, so a second report made while stopping would be
    // caught too.
    source->Stop();
    const std::lock_guard lock(frames.Mutex);
    ASSERT_EQ(1u, frames.Lost.size());
    // The device went while a buffer was dequeued or given back.
    EXPECT_NE(std::string::npos, frames.Lost[0].find(std::strerror(ENODEV))) << frames.Lost[0];
}

}  // namespace
}  // namespace orbenta::videotest
