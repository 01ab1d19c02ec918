// The video window's keys through QTest (the table, Alt+1 held down, Escape in and out of full
// screen), its pedal actions with their qualifiers, the camera button polled by the pedal timer
// (the grabber's button from a fake event stream), and the HDV camera's 4:3 rule.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "capture/cameras/AxisVideo.h"
#include "capture/cameras/AxisVideoDlg.h"
#include "capture/cameras/tests/CameraServers.h"
#include "capture/video/GrabberButton.h"
#include "capture/video/VideoForm.h"
#include "capture/video/VideoFormKeys.h"
#include "capture/video/Vmr9VideoCtrl.h"
#include "capture/video/tests/FakeInputDevices.h"
#include "capture/video/tests/VideoFormKeysHost.h"
#include "capture/video/tests/VideoTestSupport.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "viewer/window/PedalJoystick.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta::videotest {
namespace {

// Drives a real TVideoForm against the fake host with simulated keys, clicks, pedal bits and
// button events, and checks what the user would see and what the host was asked to do. Host
// settings and the fake button's files are put in place before the form is built. Camera and timer
// work goes on in the event loop, so the tests wait for a state rather than expect it at once. The
// fixture sends keys to the focused control, as a keyboard would, and the window has to act on
// them from there. The plain functions for pedal bits and the 4:3 width are checked by tables.
class VideoFormKeysTest : public VideoTest {
protected:
    static void ShowAndOpen(TVideoForm& Form)
    {
        Form.show();
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return Form.Camera() != nullptr && Form.Camera()->Live(); }));
    }
    // Where the keyboard's keys go: the focused control of the window.
    static QWidget* KeyTarget(TVideoForm& Form) { return Form.focusWidget() != nullptr ? Form.focusWidget() : &Form; }
    static void Key(TVideoForm& Form, Qt::Key Code, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QTest::keyClick(KeyTarget(Form), Code, Modifiers);
    }
    // A held key's repeat: a press and a release both marked as repeats.
    static void Repeat(TVideoForm& Form, Qt::Key Code, Qt::KeyboardModifiers Modifiers)
    {
        QTest::simulateEvent(KeyTarget(Form), true, Code, Modifiers, QString(), true);
        QTest::simulateEvent(KeyTarget(Form), false, Code, Modifiers, QString(), true);
    }
};

TEST_F(VideoFormKeysTest, TheKeyTableActsOnTheWindowBeforeItsControls)
{
    TKeysHost host;
    TVideoForm form(nullptr, host);
    form.show();
    QTest::qWait(20);
    form.LiveBtn->setFocus();  // a focused button would take Space itself
    ASSERT_TRUE(form.LiveBtn->isChecked());
    Key(form, Qt::Key_Space);
    EXPECT_TRUE(form.FreezeBtn->isChecked()) << "Space: live/freeze";
    EXPECT_FALSE(form.LiveBtn->isChecked());
    Key(form, Qt::Key_Space);
    EXPECT_TRUE(form.LiveBtn->isChecked());
    Key(form, Qt::Key_2, Qt::AltModifier);
    EXPECT_TRUE(form.FreezeBtn->isChecked()) << "Alt+2: live/freeze";
    Key(form, Qt::Key_2, Qt::AltModifier);
    EXPECT_TRUE(form.LiveBtn->isChecked());
    // The three Ctrl keys and Alt+1 each hand the host bit 2, the bit that TheQualifierTable
    // counts as a save; this host just records it.
    for (const Qt::Key code : {Qt::Key_I, Qt::Key_S, Qt::Key_L}) Key(form, code, Qt::ControlModifier);
    Key(form, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ((std::vector<uint32_t>{2, 2, 2, 2}), host.PendingBits) << "Ctrl+I, Ctrl+S, Ctrl+L, Alt+1";
    Key(form, Qt::Key_F1);
    EXPECT_EQ(std::vector<int32_t>{20903}, host.HelpContexts);
    for (const Qt::Key code : {Qt::Key_S, Qt::Key_I, Qt::Key_Z, Qt::Key_1, Qt::Key_2}) Key(form, code);
    Key(form, Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(4u, host.PendingBits.size()) << "without their modifier these keys save nothing";
    EXPECT_TRUE(form.isVisible());
    Key(form, Qt::Key_L, Qt::AltModifier);
    EXPECT_FALSE(form.isVisible()) << "Alt+L closes the window";
    EXPECT_EQ(QDialog::Rejected, form.result());
}

TEST_F(VideoFormKeysTest, AltOneHeldDownRecordsThePendingSaveOnceUntilItIsReleased)
{
    TKeysHost host;
    TVideoForm form(nullptr, host);
    form.show();
    QTest::qWait(20);
    QTest::keyPress(KeyTarget(form), Qt::Key_1, Qt::AltModifier);
    // Each repeat also sends a release marked as a repeat, so a count of 1 shows that such a
    // release does not count as letting the key go; the real release below does.
    for (int i = 0; i < 5; ++i) Repeat(form, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(1u, host.PendingBits.size()) << "the repeats of the held key";
    QTest::keyRelease(KeyTarget(form), Qt::Key_1, Qt::AltModifier);
    Key(form, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(2u, host.PendingBits.size()) << "pressed again after the release";

    // Alt+2 likewise toggles once per hold.
    QTest::keyPress(KeyTarget(form), Qt::Key_2, Qt::AltModifier);
    // An odd number of repeats: if each toggled, the press and three repeats would make four
    // toggles and end in live again, and the check below would fail.
    for (int i = 0; i < 3; ++i) Repeat(form, Qt::Key_2, Qt::AltModifier);
    EXPECT_TRUE(form.FreezeBtn->isChecked());
    QTest::keyRelease(KeyTarget(form), Qt::Key_2, Qt::AltModifier);
    Key(form, Qt::Key_2, Qt::AltModifier);
    EXPECT_TRUE(form.LiveBtn->isChecked());
}

TEST_F(VideoFormKeysTest, EscapeLeavesFullScreenFirstAndClosesTheWindowOtherwise)
{
    TKeysHost host;
    host.UseSource(-6);
    TVideoForm form(nullptr, host);
    ShowAndOpen(form);
    form.ToggleFullScreen();
    ASSERT_TRUE(form.Camera()->FullScreen());
    ASSERT_NE(nullptr, form.Camera()->FullScreenForm());
    QTest::keyClick(form.Camera()->FullScreenForm(), Qt::Key_Escape);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !form.Camera()->FullScreen(); }));
    EXPECT_TRUE(form.isVisible()) << "Escape in full screen does not close";
    EXPECT_FALSE(form.FullScreenItem->isChecked());

    // A double click on the picture enters full screen, a click there leaves it.
    QTest::mouseDClick(form.ImagePanel, Qt::LeftButton);
    ASSERT_TRUE(form.Camera()->FullScreen());
    QTest::mouseClick(form.Camera()->FullScreenForm(), Qt::LeftButton);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !form.Camera()->FullScreen(); }));
    EXPECT_TRUE(form.LiveBtn->isChecked()) << "the click only left full screen";

    // Another key in full screen leaves it too, and still acts.
    form.ToggleFullScreen();
    ASSERT_TRUE(form.Camera()->FullScreen());
    QTest::keyClick(form.Camera()->FullScreenForm(), Qt::Key_A);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !form.Camera()->FullScreen(); }));

    // A shown frame that is not stored is asked about first.
    Key(form, Qt::Key_F7);
    // The question is about a frame on show, so the window must hold a DIB before Escape is sent.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return form.BitWindow->isVisible() && form.BitWindow->GetOrgDibHandle(); }));
    // Answers the question in the user's place: Cancel keeps the window open, and Yes, set further
    // down, lets it close.
    TMessageBoxRecorder boxes(mrCancel);
    Key(form, Qt::Key_Escape);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Image is not saved, stop anyway?", boxes.Boxes()[0].Text);
    EXPECT_TRUE(form.isVisible());
    boxes.SetAnswer(mrYes);
    Key(form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

// The Axis camera: its host is set through the Source item's dialog, the camera opens on it, and
// full screen is the maximised window, left by Escape.
TEST_F(VideoFormKeysTest, TheNetworkCamerasHostComesFromTheSourceDialogAndFullScreenMaximisesTheWindow)
{
    testing_support::TTempFolder cache("videokeys-cache");
    setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
    testing_support::TCameraServer camera({"mjpeg", "red", "320x240"});
    const std::string address = "127.0.0.1:" + std::to_string(camera.Port());
    TKeysHost host;
    host.ini.WriteInteger("Video", "DriverIndex", -16);
    // Names under .invalid never resolve, so no picture can come from this host; the control
    // exists all the same, and the address typed into the dialog has to bring the picture.
    host.ini.WriteString("Video", "AxisHost", "camera.invalid");
    host.ini.UpdateFile();
    TVideoForm form(nullptr, host);
    form.show();
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return form.findChild<TAxisVideoCtrl*>() != nullptr; }));
    // Set before the trigger below, which does not return until the modal dialog is closed; the
    // timer fires in the dialog's own event loop and plays the user.
    QTimer::singleShot(100, [&] {
        auto* dialog = dynamic_cast<TAxisVideoForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ("camera.invalid", dialog->HostEdit->text());
        dialog->HostEdit->setText(QString::fromStdString(address));
        dialog->accept();
    });
    // The items are enabled or disabled as the menu is about to open. The signal is sent by hand
    // because trigger opens no menu, and a disabled item ignores trigger.
    emit form.VideoCfgMenu->aboutToShow();
    ASSERT_TRUE(form.VideoSourceItem->isEnabled());
    EXPECT_FALSE(form.VideoFormatItem->isEnabled());
    form.VideoSourceItem->trigger();
    EXPECT_EQ(address, host.ini.ReadString("Video", "AxisHost", ""));
    ASSERT_TRUE(testing::ProcessEventsUntil([&] {
        // Looked up anew on each pass, because a pointer kept from before would dangle if the form
        // replaced the control for the new host.
        auto* panel = form.findChild<TAxisVideoCtrl*>();
        return panel != nullptr && panel->Host() == address && panel->VideoSize() == QSize(320, 240);
    }));

    QTest::mouseDClick(form.findChild<TAxisVideoCtrl*>(), Qt::LeftButton);
    EXPECT_TRUE(form.IsFullScreen());
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return form.isMaximized(); }));
    Key(form, Qt::Key_Escape);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !form.isMaximized(); }));
    EXPECT_TRUE(form.isVisible());
    form.reject();
}

TEST_F(VideoFormKeysTest, TheOpeningQualifierSavesOnlyAFrozenPictureAndKeepsTheWindowOpen)
{
    TKeysHost host;
    host.UseSource(-6);
    TVideoForm form(nullptr, host);
    ShowAndOpen(form);
    form.PedalAction(0x102);
    // Time for a save to happen if one were wrongly started; there is no event to wait for when
    // nothing is stored.
    QTest::qWait(200);
    EXPECT_EQ(0, host.StoredCount()) << "save qualified as opening, while live";
    form.Freeze();
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return form.NormalFrame() != nullptr; }));
    form.PedalAction(0x102);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return host.StoredCount() == 1; }));
    form.PedalAction(VideoPedalSave);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return host.StoredCount() == 2; })) << "live again: a plain save grabs";

    form.PedalAction(0x104);
    EXPECT_TRUE(form.isVisible()) << "open/close qualified as opening alone";
    form.PedalAction(0x304);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(VideoFormKeysTest, TheQualifierTable)
{
    const struct {
        uint32_t Bits;
        // Read from the cases: 0x002 asks for a save, 0x004 for a close and 0x001 for neither.
        // 0x100 holds back the save of a live picture, and 0x200 does not lift that, as 0x302
        // shows. For a close 0x200 does lift it: 0x104 stays open, 0x304 closes. Frozen matters to
        // saves alone; VideoPedalCloses is not given it.
        bool Frozen, Saves, Closes;
    } cases[] = {
        {0x002, false, true, false}, {0x102, false, false, false}, {0x102, true, true, false},
        {0x302, false, false, false}, {0x004, false, false, true}, {0x104, false, false, false},
        {0x204, false, false, true}, {0x304, true, false, true}, {0x001, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bits);
        EXPECT_EQ(c.Saves, VideoPedalSaves(c.Bits, c.Frozen));
        EXPECT_EQ(c.Closes, VideoPedalCloses(c.Bits));
    }
}

TEST_F(VideoFormKeysTest, TheGrabbersButtonTogglesLiveAndFreezeThroughThePedalTimer)
{
    TFakeInput input;
    input.Add(4, "em28xx snapshot button", {KEY_CAMERA});
    // The FIFO must exist before it is opened; AddNode makes it as the argument is evaluated. The
    // writer stays open through the test, so the button's reads find a writer on the other end.
    TEventWriter device(input.AddNode(4));
    TKeysHost host;
    // The host hands Places to the button when the window asks for one, so they are set before the
    // form opens.
    host.Places = input.Places();
    host.UseSource(-11);
    host.ini.WriteInteger("Video", "CamButtonHoldOff", 800);
    TVideoForm form(nullptr, host);
    ShowAndOpen(form);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !host.ButtonKinds.empty(); }));
    EXPECT_EQ(std::vector<uint8_t>{7}, host.ButtonKinds);
    EXPECT_EQ(800, host.HoldOff);
    device.Key(5000, KEY_CAMERA, 1);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return form.FreezeBtn->isChecked(); }));
    device.Key(5300, KEY_CAMERA, 0);
    device.Key(5400, KEY_CAMERA, 1);  // bounced: within the hold-off
    // Longer in real time than the hold-off of 800 ms, so a bounced press that was merely put off
    // would show itself as a return to live.
    QTest::qWait(1200);
    EXPECT_TRUE(form.FreezeBtn->isChecked());
    device.Key(5500, KEY_CAMERA, 0);
    // Stamped 1000 ms after the accepted press at 5000, past the hold-off, though only 600 ms
    // after the ignored one at 5400.
    device.Key(6000, KEY_CAMERA, 1);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return form.LiveBtn->isChecked(); }));
}

TEST_F(VideoFormKeysTest, TheCameraButtonsBitPassesTheFootPedalMapping)
{
    TFakeInput input;
    input.Add(0, "em28xx snapshot button", {KEY_CAMERA});
    TEventWriter device(input.AddNode(0));
    TKeysHost host;
    host.MappedBits = VideoPedalSave;  // the pedal's mapping turns the button into live/freeze and save
    host.Places = input.Places();
    host.UseSource(-11);
    TVideoForm form(nullptr, host);
    ShowAndOpen(form);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !host.ButtonKinds.empty(); }));
    device.Key(100, KEY_CAMERA, 1);
    // The button alone just toggles, as the test before shows; a stored frame means that its bit
    // went through MapFootPedalBits, which ORs in MappedBits.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return host.StoredCount() == 1; }));
}

TEST_F(VideoFormKeysTest, AJoysticksCameraButtonIsItsFirstButton)
{
    class TJoysticks final : public IPedalJoysticks {
    public:
        std::optional<uint32_t> ReadButtons(int32_t Index) override
        {
            Read.push_back(Index);
            return Buttons;
        }
        int32_t FindByVidPid(uint16_t, uint16_t) override { return -1; }
        std::string Name(int32_t) override { return {}; }
        // Empty means no reading; the button must then count as not pressed.
        std::optional<uint32_t> Buttons;
        std::vector<int32_t> Read;
    };
    auto joysticks = std::make_unique<TJoysticks>();
    // Taken before the move: the unique_ptr passes the object on without moving it in memory, so
    // the reference stays good as long as the button keeps the object.
    TJoysticks& state = *joysticks;
    const std::unique_ptr<ICameraButton> button = JoystickCameraButton(std::move(joysticks), 2);
    const struct {
        std::optional<uint32_t> Buttons;
        bool Pressed;
    } cases[] = {{0x1, true}, {0x3, true}, {0x2, false}, {0x0, false}, {std::nullopt, false}};
    // Bit 0 alone decides: 0x3 is pressed, 0x2 is not. Pressed reports the state rather than a
    // change, since 0x1 followed by 0x3 is true both times.
    for (const auto& c : cases) {
        state.Buttons = c.Buttons;
        EXPECT_EQ(c.Pressed, button->Pressed());
    }
    EXPECT_EQ(std::vector<int32_t>(5, 2), state.Read) << "joystick id 2 each time";

    // The camera kinds without such a button, and a joystick that is not there, have none.
    TKeysHost host;
    host.ini.WriteString("Video", "DiagnoCam_JoystickDevName", "No Such Joystick");
    EXPECT_EQ(nullptr, SystemCameraButton(9, host.ini, 0, 800));
    EXPECT_EQ(nullptr, SystemCameraButton(4, host.ini, 0, 800));
}

TEST_F(VideoFormKeysTest, TheForce43ChoiceIsOfferedOnlyWhenTheAspectDiffersByMoreThanAFifth)
{
    const struct {
        int32_t Width, Height;
        // Height * 4 / 3 in whole numbers when the aspect is too far from 4:3, so 1080 gives 1440
        // and 1000 gives 1333, which is wider than that picture. Empty means that no choice is
        // offered, also for 1440 x 1080, which is 4:3 already, and for 0 x 0, which has no aspect.
        std::optional<int32_t> Crop;
    } cases[] = {
        {720, 576, std::nullopt},  // |1.25 - 1.333| = 0.083
        {1440, 1080, std::nullopt},
        {1920, 1080, 1440},  // |1.778 - 1.333| = 0.444
        {640, 480, std::nullopt},
        {1280, 720, 960},
        {1000, 1000, 1333},  // |1 - 1.333| = 0.333
        {0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        EXPECT_EQ(c.Crop, Force43Width(c.Width, c.Height));
    }

    // The window's choice on the camera's control: cropped to 1440 x 1080, centred, while checked.
    TKeysHost host;
    TVideoForm form(nullptr, host);
    TVmr9VideoCtrl control(nullptr);
    control.ShowFrame(QImage(1920, 1080, QImage::Format_RGB32));
    ASSERT_TRUE(form.Set4To3Item->isChecked()) << "Force43 is on by default";
    form.UpdateVmrAspect(control);
    EXPECT_TRUE(form.Set4To3Item->isVisible());
    // 1920 - 1440 = 480 columns are cut, 240 on each side, so the rectangle runs from 240 to 240 +
    // 1440 = 1680.
    EXPECT_EQ(240, control.GetSourceRect().Left);
    EXPECT_EQ(1680, control.GetSourceRect().Right);
    EXPECT_EQ(1080, control.GetSourceRect().Bottom);
    form.Set4To3Item->trigger();
    // The default is 1, so the check fails if the choice was not written.
    EXPECT_EQ(0, host.ini.ReadInteger("Video", "Force43", 1));
    form.UpdateVmrAspect(control);
    EXPECT_EQ(0, control.GetSourceRect().Left);
    EXPECT_EQ(1920, control.GetSourceRect().Right);
    control.ShowFrame(QImage(720, 576, QImage::Format_RGB32));
    form.UpdateVmrAspect(control);
    EXPECT_FALSE(form.Set4To3Item->isVisible());
}

}  // namespace
}  // namespace orbenta::videotest
