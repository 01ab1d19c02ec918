// The live camera through the fake device: grabs from the running capture, live and freeze, the
// full-screen form and the camera-register button.
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "capture/video/DsUtils.h"
#include "capture/video/DvVideo.h"
#include "capture/video/VideoWindow.h"
#include "capture/video/tests/VideoTestSupport.h"

namespace orbenta::videotest {
namespace {

using fakecam::TFakeCamera;
using fakecam::TFakeCameraConfig;

class DvVideoLiveTest : public CameraPanelTest {
protected:
    // Makes the video object on the fake and connects it without a wait time, as kind 4 unless
    // told otherwise. The reference belongs to the fixture's video and ends with video.reset() or
    // the next Make. The checks are EXPECTs, because a function that returns a value cannot use
    // ASSERT.
    TDvVideo& Connected(const std::shared_ptr<TFakeCamera>& Camera, TDvVideoServices Services = {}, uint8_t Kind = 4)
    {
        Make(Camera, std::move(Services));
        bool found = false;
        EXPECT_EQ(S_OK, video->Connect("/dev/video-fake", 0, 0, found, Kind));
        EXPECT_TRUE(found);
        return *video;
    }
    // Offers a single format and size, so the frame geometry in the tests is fixed whichever way
    // the format is negotiated.
    static std::shared_ptr<TFakeCamera> Camera640()
    {
        TFakeCameraConfig config;
        config.PixelFormats = {V4L2_PIX_FMT_BGR24};
        config.Sizes = {{640, 480}};
        config.FramesPerSecond = 60;
        return TFakeCamera::Create(config);
    }
};

// A grab is a single request: it is answered with the next frame and then used up. The test lets
// more frames pass after each answer to show that they are not posted, then asks again.
TEST_F(DvVideoLiveTest, EachGrabDeliversOneFrameOfTheCameraInPictureOrientation)
{
    auto camera = Camera640();
    TDvVideo& v = Connected(camera);
    TGrabReceiver receiver;
    EXPECT_FALSE(v.Live());
    EXPECT_TRUE(v.SetLive(true));
    EXPECT_TRUE(v.Live());
    for (int grab = 1; grab <= 3; ++grab) {
        SCOPED_TRACE(grab);
        ASSERT_TRUE(v.GrabFrame(&receiver, GrabbedMessage()));
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return receiver.Grabs.size() == static_cast<size_t>(grab); }));
        // Frames keep coming; none of them is posted without a new grab.
        const uint64_t delivered = camera->FramesDelivered();
        // More than five further frames have to arrive, so a second posting would have had its
        // chance before the count is checked.
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return camera->FramesDelivered() > delivered + 5; }));
        QApplication::processEvents();
        EXPECT_EQ(static_cast<size_t>(grab), receiver.Grabs.size());
        const TGrabReceiver::TGrab& g = receiver.Grabs.back();
        EXPECT_EQ(640, g.Header.biWidth);
        EXPECT_EQ(480, g.Header.biHeight);
        EXPECT_EQ(24, g.Header.biBitCount);
        // A row takes 640 * 3 = 1920 bytes, already a multiple of four, so there is no padding and
        // the frame has 921600 bytes.
        ASSERT_EQ(640u * 3 * 480, g.Bits.size());
        // The sequence number is read from the first, the last and a middle row. Equal numbers
        // show that the picture is one whole frame and not parts of two.
        const int64_t top = PatternSequenceOfRow(g.Bits.data(), 640, 480, 0, false);
        EXPECT_GE(top, 0);
        EXPECT_EQ(top, PatternSequenceOfRow(g.Bits.data(), 640, 480, 479, false));
        EXPECT_EQ(top, PatternSequenceOfRow(g.Bits.data(), 640, 480, 200, false));
    }
    // The first and third grab must differ, or the same old frame would have been delivered each
    // time.
    EXPECT_NE(receiver.Grabs[0].Bits, receiver.Grabs[2].Bits);
}

// Freezing ends the delivery of frames but not the display: the window must still have a picture
// to paint. A grab asked for while frozen is accepted and stays pending until the camera is live
// again.
TEST_F(DvVideoLiveTest, FreezingStopsTheCaptureAndTheWindowKeepsItsLastPicture)
{
    auto camera = Camera640();
    TDvVideo& v = Connected(camera);
    ASSERT_NE(nullptr, v.VideoWindow());
    EXPECT_EQ(panel, v.VideoWindow()->parentWidget());
    EXPECT_TRUE(v.SetLive(true));
    ASSERT_TRUE(testing::ProcessEventsUntil([&] {
        // Painted at each try, so the wait does not depend on when the system sends a paint event.
        v.VideoWindow()->repaint();
        return !v.VideoWindow()->Picture().isNull();
    }));
    EXPECT_TRUE(v.SetLive(false));
    EXPECT_FALSE(v.Live());
    EXPECT_TRUE(Logged("DvVideo live"));
    EXPECT_TRUE(Logged("DvVideo freeze"));
    // Taken after the freeze. At 60 frames a second the 100 ms below would add about six frames if
    // the capture still ran.
    const uint64_t delivered = camera->FramesDelivered();
    QTest::qWait(100);
    EXPECT_EQ(delivered, camera->FramesDelivered());
    v.VideoWindow()->repaint();
    const QImage picture = v.VideoWindow()->Picture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(QSize(640, 480), picture.size());
    // The picture's top left is the camera's: green 0 in row 0, green 200 in row 200.
    EXPECT_EQ(0, qGreen(picture.pixel(5, 0)));
    EXPECT_EQ(200, qGreen(picture.pixel(5, 200)));
    // Frozen, a grab waits for the next live frame.
    TGrabReceiver receiver;
    EXPECT_TRUE(v.GrabFrame(&receiver, GrabbedMessage()));
    QTest::qWait(50);
    // The request was accepted, yet the frozen picture must not be handed out as its answer.
    EXPECT_TRUE(receiver.Grabs.empty());
    EXPECT_TRUE(v.SetLive(true));
    EXPECT_TRUE(testing::ProcessEventsUntil([&] { return receiver.Grabs.size() == 1; }));
}

// The object is built without a Connect. Each call has to cope with the missing capture: the two
// requests report false, the button reads 0 and the size falls back to 640 x 480.
TEST_F(DvVideoLiveTest, WithoutACaptureNothingIsGrabbedOrRun)
{
    TDvVideo v(form.get(), panel, {});
    TGrabReceiver receiver;
    EXPECT_FALSE(v.GrabFrame(&receiver, GrabbedMessage()));
    EXPECT_FALSE(v.SetLive(true));
    EXPECT_EQ(0u, v.PollCameraButton());
    EXPECT_EQ(QSize(640, 480), v.GetVideoSize());
}

// The same video window is moved to a new parent and back; its place in the panel must be restored
// exactly.
TEST_F(DvVideoLiveTest, FullScreenMovesTheVideoToABorderlessFormAndBack)
{
    auto camera = Camera640();
    std::vector<int> keys;
    TDvVideoServices services;
    services.KeyHandler = [&](QKeyEvent* Event) { keys.push_back(Event->key()); };
    TDvVideo& v = Connected(camera, services);
    v.SetVideoRect(false, panel->rect());
    const QRect inPanel = v.VideoWindow()->geometry();
    // The picture keeps its own size. Offsets of 80 and 60 are those of 640 x 480 centred in 800 x
    // 600.
    EXPECT_EQ(QRect(80, 60, 640, 480), inPanel);

    v.SetFullScreen(true);
    EXPECT_TRUE(v.FullScreen());
    QWidget* full = v.FullScreenForm();
    ASSERT_NE(nullptr, full);
    EXPECT_TRUE(full->isVisible());
    EXPECT_TRUE(full->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(full->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(full, v.VideoWindow()->parentWidget());
    // The full-screen form passes its keys on to the handler given in the services, so the owner
    // decides what Escape does.
    QTest::keyClick(full, Qt::Key_Escape);
    EXPECT_EQ(std::vector<int>{Qt::Key_Escape}, keys);

    v.SetFullScreen(false);
    EXPECT_FALSE(v.FullScreen());
    // The form exists only during full screen; a pointer kept from before must not be used after
    // this.
    EXPECT_EQ(nullptr, v.FullScreenForm());
    EXPECT_EQ(panel, v.VideoWindow()->parentWidget());
    EXPECT_EQ(inPanel, v.VideoWindow()->geometry());
}

// The camera register library of kind 4, scripted: the button bit is set by Press.
class TFakeRegisters : public ICameraRegisters {
public:
    intptr_t LoadSoproLib() override
    {
        loaded = true;
        // A recognisable handle: the register calls and the unloading are checked against it.
        return 77;
    }
    void UnloadSoproLib(intptr_t Device) override
    {
        unloadedWith = Device;
        loaded = false;
    }
    bool SoproLibLoaded() const override { return loaded; }
    int32_t SoproGetReg(intptr_t Device, int32_t Register, int32_t Size, int32_t* Value) override
    {
        EXPECT_EQ(77, Device);
        EXPECT_EQ(12, Register);
        EXPECT_EQ(1, Size);
        *Value = reg12;
        return 1;
    }
    int32_t SoproSetReg(intptr_t, int32_t Register, int32_t, int32_t Value) override
    {
        EXPECT_EQ(12, Register);
        reg12 = Value;
        return 1;
    }
    // Sets only bit 5, so 0x03 becomes 0x23. The other bits have to survive when the press is
    // cleared.
    void Press() { reg12 |= 0x20; }

    bool loaded = false;
    intptr_t unloadedWith = 0;
    int32_t reg12 = 0x03;
};

// A press counts when at least the hold-off has passed since the one that counted before. With 800
// ms, a press 500 ms later is dropped and one exactly 800 ms later counts. The register bit is
// cleared when it is read, so a held or old press is not seen twice.
TEST_F(DvVideoLiveTest, CameraRegisterPressesWithinTheHoldOffCountOnce)
{
    const struct {
        uint32_t Apart;
        int32_t HoldOff;
        std::vector<uint32_t> Polls;
    } cases[] = {{500, 800, {1, 0}}, {900, 800, {1, 1}}, {800, 800, {1, 1}}, {100, 50, {1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Apart) + " ms apart");
        TFakeRegisters registers;
        registers.Press();  // pending from before the connection: dropped
        // The clock is far below the hold-off of 800. The first press must count all the same, so
        // "no press yet" may not be treated as a press at time 0.
        uint32_t now = 5;  // a clock that has just started
        TDvVideoServices services;
        services.Registers = &registers;
        services.Settings.CamButtonHoldOff = c.HoldOff;
        services.TickCount = [&] { return now; };
        // Shifts the bits so that the test can tell the mapping was used: a press of 1 is polled
        // as 16, and the shift back below makes it 1 again.
        services.MapFootPedalBits = [](uint32_t Bits) { return Bits << 4; };
        {
            TDvVideo& v = Connected(TFakeCamera::Create(), services);
            // Connecting has cleared the waiting press, 0x23 to 0x03, with the low bits kept.
            EXPECT_EQ(0x03, registers.reg12);
            EXPECT_EQ(0u, v.PollCameraButton());
            std::vector<uint32_t> polls;
            registers.Press();
            polls.push_back(v.PollCameraButton() >> 4);
            EXPECT_EQ(0x03, registers.reg12) << "the bit is cleared";
            now += c.Apart;
            registers.Press();
            polls.push_back(v.PollCameraButton() >> 4);
            EXPECT_EQ(c.Polls, polls);
            // Ends the video object inside the block, while the registers and the clock it refers
            // to are still there. The unloading can then be checked after it.
            video.reset();
        }
        EXPECT_EQ(77, registers.unloadedWith);
    }
}

// The press is really pending in the register, but for kind 6 it must not be polled.
TEST_F(DvVideoLiveTest, OtherKindsHaveNoRegisterButton)
{
    TFakeRegisters registers;
    TDvVideoServices services;
    services.Registers = &registers;
    TDvVideo& v = Connected(TFakeCamera::Create(), services, 6);
    registers.Press();
    EXPECT_EQ(0u, v.PollCameraButton());
    video.reset();  // before the registers go
}

}  // namespace
}  // namespace orbenta::videotest

namespace orbenta::videotest {
namespace {

// Each control type gets its own widget: a slider for the integer, a check box for the boolean and
// a list for the menu. Every change must reach the device without an OK, since the dialog is left
// by its close button.
TEST_F(DvVideoLiveTest, ThePropertyDialogSetsTheDeviceControlsAtOnce)
{
    TFakeCameraConfig config;
    // The name holds markup so that the title check shows it is passed on as plain text.
    config.Card = "Cam <b>1</b>";
    config.Controls = {{V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 128, {}},
                       {V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Auto", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1, {}},
                       {V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", V4L2_CTRL_TYPE_MENU, 0, 2, 1, 1,
                        {"Disabled", "50 Hz", "60 Hz"}}};
    auto camera = TFakeCamera::Create(config);
    TDvVideo& v = Connected(camera);
    bool seen = false;
    // ShowSourceProperties does not return while the dialog is open, so the user's part is queued
    // first and runs in the dialog's event loop.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(nullptr, dialog);
        seen = true;
        EXPECT_EQ("Cam <b>1</b>", dialog->windowTitle());
        // The widgets are named "control" followed by the control's id, which makes them
        // independent of the order in the dialog.
        auto* slider = dialog->findChild<QSlider*>("control" + QString::number(V4L2_CID_BRIGHTNESS));
        auto* box = dialog->findChild<QCheckBox*>("control" + QString::number(V4L2_CID_AUTO_WHITE_BALANCE));
        auto* list = dialog->findChild<QComboBox*>("control" + QString::number(V4L2_CID_POWER_LINE_FREQUENCY));
        // All three are used through their pointers below, so a missing one has to end the lambda
        // here.
        ASSERT_TRUE(slider && box && list);
        EXPECT_EQ(128, slider->value());
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ("50 Hz", list->currentText());
        slider->setValue(40);
        box->click();
        list->setCurrentIndex(2);
        // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the
        // user.
        emit list->activated(2);
        // Closes the dialog, or the call that opened it would never return.
        QTest::mouseClick(dialog->findChild<QPushButton*>("CloseBtn"), Qt::LeftButton);
    });
    v.ShowSourceProperties(form.get());
    // Without this, a dialog that was never shown would be noticed only through the values below.
    EXPECT_TRUE(seen);
    EXPECT_EQ(40, camera->ControlValue(V4L2_CID_BRIGHTNESS));
    EXPECT_EQ(0, camera->ControlValue(V4L2_CID_AUTO_WHITE_BALANCE));
    EXPECT_EQ(2, camera->ControlValue(V4L2_CID_POWER_LINE_FREQUENCY));
}

TEST_F(DvVideoLiveTest, ACameraWithoutControlsShowsNoPropertyDialog)
{
    TDvVideo& v = Connected(TFakeCamera::Create());
    bool shown = false;
    // Looks for a modal window at the first turn of an event loop, be it the dialog's own or the
    // one run below.
    QTimer::singleShot(0, [&] { shown = QApplication::activeModalWidget() != nullptr; });
    v.ShowSourceProperties(form.get());
    QApplication::processEvents();
    EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace orbenta::videotest
