// The video window as a user and other programs reach it on the real main window, with the fake
// camera as the chosen camera: the video button stores frames of the camera as images of the open
// patient (judged by djpeg and isql-fb), the crash guard is kept in the program ini while the
// window is open, and the remote-control items drive the window only while the role may use the
// video.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cstdint>
#include <string>
#include <vector>

#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/VideoFormWindow.h"
#include "app/roles/UserRoleMgr.h"
#include "app/tests/mainwindow/VideoFormSupport.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "capture/cameras/LeutronGrabber.h"
#include "capture/cameras/PointCam.h"
#include "capture/cameras/tests/FakeLeutronControl.h"
#include "capture/cameras/tests/FakeLibraryState.h"
#include "capture/cameras/tests/FakePointCamControl.h"
#include "capture/video/DvSourceDialogs.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "viewer/window/FootPedal.h"

namespace orbenta::window_flow_test {
namespace {

using orbenta::testing::ProcessEventsUntil;

// "Schick/Suni UsbCam": a camera of kind 3, which captures 640 x 480.
constexpr int32_t UsbCamera = -4;

class VideoFormWindowTest : public PatientFlowsTest {
protected:
    void StartWithPatient(bool ChooseCamera = true)
    {
        StartWindow();
        // Roles are on from the start, everything allowed: a role switch later would close the
        // patient.
        TRoleMgr& roles = *core->GetRoleMgr();
        roles.SetActive(true);
        for (auto& [function, enabled] : roles.Configuration().FunctionsEnabled)
            enabled.FuncEnabled = static_cast<uint16_t>(enabled.FuncEnabled | (1u << roles.GetRole()));
        patient = OpenNewPatient("V1");
        if (ChooseCamera) ChooseVideoSource(UsbCamera, "/dev/video0");
    }
    void SetVideoRight(bool Allowed)
    {
        TRoleMgr& roles = *core->GetRoleMgr();
        uint16_t& enabled = roles.Configuration().FunctionsEnabled[RoleFuncImageVideo].FuncEnabled;
        const auto bit = static_cast<uint16_t>(1u << roles.GetRole());
        enabled = Allowed ? static_cast<uint16_t>(enabled | bit) : static_cast<uint16_t>(enabled & ~bit);
    }
    // The window opens its source once it shows; then the camera runs.
    bool WaitForLive(TVideoForm& Form)
    {
        if (!ProcessEventsUntil([&] { return Form.Camera() != nullptr; })) return false;
        const uint64_t before = fake.Camera().FramesDelivered();
        return ProcessEventsUntil([&] { return fake.Camera().FramesDelivered() > before + 2; }, std::chrono::seconds(10));
    }
    // The remote-control item as the instance socket hands it over, and its effects.
    void Remote(uint16_t Item)
    {
        window->PostRemoteCommand(Item, 0);
        ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(150));
    }
    int Images() const { return window->PhotoList()->Count(); }
    std::pair<int32_t, int32_t> IniGuard()
    {
        const std::unique_ptr<TCustomIniFile> ini = VideoIni();
        return {ini->ReadInteger("Video", "DriverIndex", 0), ini->ReadInteger("Video", "LastDriverIndex", 0)};
    }

    // The stand-in vendor library's state, as the program's loading of it finds it; the library
    // stays loaded until the test ends.
    template <class TState>
    TState* FakeLibrary(const char* FileName, const char* Entry)
    {
        return orbenta::testing::OpenFakeLibraryState<TState>(FileName, Entry, library_);
    }
    void TearDown() override
    {
        if (library_ != nullptr) dlclose(library_);
        PatientFlowsTest::TearDown();
    }
    // Freezes and stores the window's picture; the stored image's decoded size.
    std::pair<int, int> StoreFrozenPicture(TVideoForm& Form)
    {
        Form.FreezeBtn->click();
        Form.SaveImgBtn->click();
        if (!ProcessEventsUntil([&] { return Images() == 1; })) return {};
        int32_t kind = 0;
        const orbenta::testing::TPnm picture = Djpeg(StoredBytes(*Photo(0), kind));
        return {picture.Width, picture.Height};
    }

    TScopedFakeCamera fake;
    std::string patient;

private:
    void* library_ = nullptr;
};

TEST_F(VideoFormWindowTest, TheVideoButtonStoresCameraFramesForTheOpenPatient)
{
    StartWithPatient();
    ASSERT_TRUE(Item("VideoBtn")->isEnabled());
    const bool shown = WithVideoForm([&] { Item("VideoBtn")->trigger(); }, [&](TVideoForm& Form) {
        ASSERT_TRUE(WaitForLive(Form)) << FirstBox();
        // While the camera is open a crash would leave it to the question of the next opening.
        EXPECT_EQ(std::make_pair(VideoSourceNone, UsbCamera), IniGuard());

        // Save while live grabs a frame and stores it once it arrives; the window goes on live.
        Form.SaveImgBtn->click();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Images() == 1; })) << FirstBox();
        EXPECT_TRUE(Form.LiveBtn->isChecked());
        EXPECT_TRUE(Form.isVisible());

        // After Freeze the frozen frame is stored, and the window goes live again.
        const HGLOBAL before = Form.NormalFrame();
        Form.FreezeBtn->click();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.NormalFrame() != before; }));
        EXPECT_FALSE(Form.LiveBtn->isChecked());
        Form.SaveImgBtn->click();
        EXPECT_EQ(2, Images()) << FirstBox();
        EXPECT_TRUE(Form.LiveBtn->isChecked());
        ASSERT_TRUE(WaitForLive(Form));
        Form.CloseBtn->click();
        EXPECT_FALSE(Form.isVisible());
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_EQ(std::make_pair(UsbCamera, VideoSourceNone), IniGuard());

    ASSERT_EQ(2, Images());
    TPhotoData* photo = Photo(0);
    EXPECT_EQ(8u, photo->Flags & 8u);
    EXPECT_EQ(10000, photo->GetPocketIndex());
    EXPECT_DOUBLE_EQ(100.0, photo->GetPixelSizeX());
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*photo, kind);
    ASSERT_EQ(StoredFormatJpeg, kind);
    const orbenta::testing::TPnm picture = Djpeg(bytes);
    EXPECT_EQ(640, picture.Width);
    EXPECT_EQ(480, picture.Height);
    EXPECT_EQ(3, picture.Channels) << "the camera's colour pattern stays in colour";
    EXPECT_EQ((std::vector<std::string>{"2"}),
              Rows("select count(*) from IMAGE where PATIENTID = " + UnpadIdKey(patient) + ";"));
}

// While the video window is open it holds its patient: a practice program's patient commands are
// refused with the busy answer, and the picture is stored under the patient the window was opened
// for. isql-fb finds no patient the link asked for.
TEST_F(VideoFormWindowTest, APatientLinkWhileTheWindowIsOpenLeavesItsPatient)
{
    StartWithPatient();
    const bool shown = WithVideoForm([&] { Item("VideoBtn")->trigger(); }, [&](TVideoForm& Form) {
        ASSERT_TRUE(WaitForLive(Form)) << FirstBox();
        for (const char* text : {"%OBCMD%=newpat|100~V9|101~Otto|102~Zeller", "%OBCMD%=closepat"}) {
            int32_t result = 0;
            std::string answer;
            EXPECT_FALSE(window->ExecuteLinkCommand(text, true, result, answer)) << text;
            EXPECT_EQ("The open patient is in use", answer);
        }
        EXPECT_EQ(patient, window->CurrentPatient().PatientID);
        Form.SaveImgBtn->click();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Images() == 1; })) << FirstBox();
        Form.CloseBtn->click();
    });
    ASSERT_TRUE(shown);
    EXPECT_FALSE(window->PatientHolds().Any());
    EXPECT_EQ((std::vector<std::string>{"V1|1"}),
              Rows("select p.PATIENTLINK, (select count(*) from IMAGE i where i.PATIENTID = p.PATIENTID) from PATIENT p;"));
}

// As a user sets the camera up: no camera is chosen, the Driver menu of the configuration menu
// chooses it and it runs; its source dialog opens from the same menu (the fake camera is no
// device of this computer's /dev, so the dialog lists none and is cancelled, keeping the choice);
// a frame is stored, and the choice is what the next opening finds.
TEST_F(VideoFormWindowTest, TheDriverMenuChoosesTheCameraAndOpensItsSourceDialog)
{
    StartWithPatient(false);
    ChooseVideoSource(VideoSourceNone, "/dev/video0");
    const bool shown = WithVideoForm([&] { Item("VideoBtn")->trigger(); }, [&](TVideoForm& Form) {
        emit Form.VideoCfgMenu->aboutToShow();
        QAction* camera = nullptr;
        for (QAction* item : Form.VideoDriverMenu->actions())
            if (item->data().isValid() && item->data().toInt() == UsbCamera) camera = item;
        ASSERT_NE(nullptr, camera) << "the Driver menu lists the camera";
        EXPECT_FALSE(camera->isChecked());
        EXPECT_FALSE(Form.VideoSourceItem->isEnabled()) << "no source, no source dialog";
        camera->trigger();
        EXPECT_EQ(UsbCamera, Form.DriverIndex());
        ASSERT_TRUE(WaitForLive(Form)) << FirstBox();

        emit Form.VideoCfgMenu->aboutToShow();
        ASSERT_TRUE(Form.VideoSourceItem->isEnabled());
        bool dialogShown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<DAzDvSrcSelForm*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            dialogShown = true;
            dialog->CancelBtn->click();
            if (dialog->isVisible()) dialog->reject();
        });
        Form.VideoSourceItem->trigger();
        EXPECT_TRUE(dialogShown);
        ASSERT_TRUE(WaitForLive(Form)) << FirstBox();
        Form.SaveImgBtn->click();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Images() == 1; })) << FirstBox();
        emit Form.VideoCfgMenu->aboutToShow();
        for (QAction* item : Form.VideoDriverMenu->actions()) {
            if (item->data().isValid()) {
                EXPECT_EQ(item->data().toInt() == UsbCamera, item->isChecked()) << item->text().toStdString();
            }
        }
        Form.CloseBtn->click();
    });
    ASSERT_TRUE(shown);
    // The dialog's own word on a computer without capture devices, and nothing else.
    EXPECT_EQ(std::vector<std::string>{"No video capture hardware found"}, boxes);
    EXPECT_EQ(std::make_pair(UsbCamera, VideoSourceNone), IniGuard());
    EXPECT_EQ("/dev/video0", VideoIni()->ReadString("Video", "DVDeviceName", ""));
}

TEST_F(VideoFormWindowTest, TheFrameGrabbersPictureIsStoredForTheOpenPatient)
{
    testing::TFakeLeutronState* grabber = FakeLibrary<testing::TFakeLeutronState>(LeutronLibraryName, "FakeLeutronControl");
    ASSERT_NE(nullptr, grabber);
    grabber->ImageInfo = testing::GrabberImageHeader(64, 48, 24);
    for (int i = 0; i < 64 * 48 * 3; ++i) grabber->ImageBits.push_back(static_cast<char>(i % 3 == 0 ? 200 : 20));
    StartWithPatient();
    ChooseVideoSource(-1, "");
    const std::unique_ptr<TCustomIniFile> ini = VideoIni();
    ini->WriteString("Video", "GrabberName", "PicPort");
    ini->WriteString("Video", "CameraName", "Camera A");
    ini->WriteString("Video", "ConnectorName", "VID1");
    ini->UpdateFile();
    const bool shown = WithVideoForm([&] { Item("VideoBtn")->trigger(); }, [&](TVideoForm& Form) {
        ASSERT_TRUE(ProcessEventsUntil([&] { return grabber->Live; })) << FirstBox();
        EXPECT_EQ("PicPort", grabber->Grabber);
        EXPECT_EQ(std::make_pair(64, 48), StoreFrozenPicture(Form));
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(0, grabber->Task) << "closed with the window";
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

TEST_F(VideoFormWindowTest, ThePointNixWatcherRunsOnTheVideoWindowWhileItsCameraIsOpen)
{
    testing::TFakePointCamState* watcher = FakeLibrary<testing::TFakePointCamState>(PointCamLibraryName, "FakePointCamControl");
    ASSERT_NE(nullptr, watcher);
    StartWithPatient();
    ChooseVideoSource(-8, "/dev/video0");
    const bool shown = WithVideoForm([&] { Item("VideoBtn")->trigger(); }, [&](TVideoForm& Form) {
        ASSERT_TRUE(WaitForLive(Form)) << FirstBox();
        EXPECT_EQ((std::vector<std::string>{"SetDelayTime(330)", "Initialize", "SetHwnd", "WatchStart"}), watcher->Calls);
        EXPECT_EQ(std::make_pair(640, 480), StoreFrozenPicture(Form));
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ("Finalize", watcher->Calls.back());
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

TEST_F(VideoFormWindowTest, RemoteItemsDriveTheOpenWindowOnlyWhileTheRoleMayUseTheVideo)
{
    StartWithPatient();
    const bool shown = WithVideoForm([&] { window->PostRemoteCommand(9000, 0); }, [&](TVideoForm& Form) {
        ASSERT_TRUE(WaitForLive(Form));
        Remote(9005);  // Video Freeze
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.NormalFrame() != nullptr; }));
        // Video Save stores the frozen frame; the window goes live, and a second Video Save
        // stores that frame again without grabbing.
        Remote(9003);
        EXPECT_EQ(1, Images());
        EXPECT_TRUE(Form.LiveBtn->isChecked());
        Remote(9003);
        EXPECT_EQ(2, Images());
        Remote(9005);
        EXPECT_TRUE(Form.FreezeBtn->isChecked());
        Remote(9004);  // Video Live
        EXPECT_TRUE(Form.LiveBtn->isChecked());
        Remote(9002);  // Video Live/Freeze
        EXPECT_TRUE(Form.FreezeBtn->isChecked());

        // Without the video right no item acts on the window.
        SetVideoRight(false);
        ProcessEventsUntil([&] { return Form.NormalFrame() != nullptr; });
        for (uint16_t item : {9003, 9004, 9002}) Remote(item);
        EXPECT_EQ(2, Images());
        EXPECT_TRUE(Form.FreezeBtn->isChecked());
        SetVideoRight(true);
        Remote(9001);  // Close Video
        EXPECT_FALSE(Form.isVisible());
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(2, Images());

    // Nor does Open Video open it without the right.
    SetVideoRight(false);
    window->PostRemoteCommand(9000, 0);
    EXPECT_FALSE(ProcessEventsUntil([] { return TVideoForm::Instance() != nullptr; }, std::chrono::milliseconds(500)));
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

// The window's keys and the foot pedal reach it on the real main window: Space freezes, Ctrl+S
// leaves the save bit to the pedal, whose delayed save stores the frozen frame, and the pedal's
// own bits act on the window only while it is open.
TEST_F(VideoFormWindowTest, TheKeysAndThePedalActOnTheOpenWindow)
{
    StartWithPatient();
    const bool shown = WithVideoForm([&] { Item("VideoBtn")->trigger(); }, [&](TVideoForm& Form) {
        ASSERT_TRUE(WaitForLive(Form)) << FirstBox();
        QWidget* keys = Form.focusWidget() != nullptr ? Form.focusWidget() : &Form;
        QTest::keyClick(keys, Qt::Key_Space);
        EXPECT_TRUE(Form.FreezeBtn->isChecked());
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.NormalFrame() != nullptr; }));
        QTest::keyClick(keys, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Images() == 1; })) << FirstBox();
        EXPECT_TRUE(Form.LiveBtn->isChecked()) << "stored, the window goes live again";

        // The pedal's freeze bit, then its save qualified as the camera's opening: saves the frozen frame.
        window->Components().OnPedalSignal(pbFreeze);
        EXPECT_TRUE(Form.FreezeBtn->isChecked());
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.FreezeBtn->isChecked() && Form.NormalFrame() != nullptr; }));
        window->Components().OnPedalSignal(pbCameraOpen | pbSave);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Images() == 2; })) << FirstBox();
        window->Components().OnPedalSignal(pbCameraClose);
        EXPECT_FALSE(Form.isVisible()) << "the pedal's close bit closes the window";
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(2, Images());
}

TEST_F(VideoFormWindowTest, WithoutAPatientTheVideoCommandsOpenNothing)
{
    StartWindow();
    ChooseVideoSource(UsbCamera, "/dev/video0");
    EXPECT_FALSE(Item("VideoItem")->isEnabled());
    window->PostRemoteCommand(9000, 0);
    EXPECT_FALSE(ProcessEventsUntil([] { return TVideoForm::Instance() != nullptr; }, std::chrono::milliseconds(500)));
    EXPECT_EQ(0u, fake.Camera().OpenTries());
}

}  // namespace
}  // namespace orbenta::window_flow_test
