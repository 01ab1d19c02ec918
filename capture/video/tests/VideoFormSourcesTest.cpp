// The video window's own sources through the stand-ins: the frame grabber's library with its two
// cameras, the PointNix library around its camera, the USB camera at the end of a
// pseudo-terminal, the imaging server of the proof camera (camera_servers.py), and the system's
// capture devices as video nodes of a folder reaching the fake camera.
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "capture/cameras/LeutronGrabber.h"
#include "capture/cameras/LeutronVideoWnd.h"
#include "capture/cameras/PointCam.h"
#include "capture/cameras/tests/CameraServers.h"
#include "capture/cameras/tests/FakeLeutronControl.h"
#include "capture/cameras/tests/FakeLibraryState.h"
#include "capture/cameras/tests/FakePointCamControl.h"
#include "capture/cameras/tests/FakeUsbCamera.h"
#include "capture/video/VideoFormSources.h"
#include "capture/video/tests/VideoFormTestHost.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/base/ModuleResources.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta::videotest {
namespace {

namespace fs = std::filesystem;

class VideoFormSourcesTest : public VideoFormFixture {
protected:
    void SetUp() override
    {
        VideoFormFixture::SetUp();
        // The capture drivers' texts, as the program loads them.
        GlobalLangManager->SetActive(false);
        GlobalLangManager->AddResourceSection("video", HInstance());
        GlobalLangManager->SetActive(true);
    }
    // Runs after the test body has returned, so the form and host are already destroyed when the
    // handles go. dlclose drops just the reference taken here. A slot that was never filled is
    // still null and is skipped.
    void TearDown() override
    {
        for (void* library : libraries_)
            if (library != nullptr) dlclose(library);
    }
    // An empty slot is pushed first and handed over for the library handle, so the handle is
    // already in the list that TearDown closes. Tests check the result for null before they use
    // it, and must not use it after TearDown.
    testing::TFakeLeutronState* Grabber()
    {
        libraries_.push_back(nullptr);
        return testing::OpenFakeLibraryState<testing::TFakeLeutronState>(LeutronLibraryName, "FakeLeutronControl",
                                                                          libraries_.back());
    }
    // Works like Grabber with the other library. Each call adds its own slot, so one test may ask
    // for both states and both handles are released.
    testing::TFakePointCamState* PointCam()
    {
        libraries_.push_back(nullptr);
        return testing::OpenFakeLibraryState<testing::TFakePointCamState>(PointCamLibraryName, "FakePointCamControl",
                                                                           libraries_.back());
    }

private:
    // One slot per call of Grabber or PointCam, null until the library is open; TearDown gives the
    // handles back.
    std::vector<void*> libraries_;
};

// A 24-bit picture of 4 x 2 pixels as the grabber hands it out.
void GrabberImage(testing::TFakeLeutronState& Grabber)
{
    // Four pixels of three bytes make rows of 12 bytes, already a multiple of four, so the rows
    // need no padding and two of them take the 24 bytes filled in below.
    Grabber.ImageInfo = testing::GrabberImageHeader(4, 2, 24);
    Grabber.ImageBits.clear();
    // The bytes run 0, 10, 20 up to 230, all different and all within one byte. Values above 127
    // turn negative as char, but their bits stay the same.
    for (int i = 0; i < 24; ++i) Grabber.ImageBits.push_back(static_cast<char>(i * 10));
}

TEST_F(VideoFormSourcesTest, TheGrabberOpensTheSelectedCameraWithItsSettingsAndItsButtonsSwitchCameras)
{
    testing::TFakeLeutronState* grabber = Grabber();
    ASSERT_NE(nullptr, grabber);
    // The picture, the ini values and the dialog's answers are all set before the form exists, so
    // that opening the camera finds them.
    GrabberImage(*grabber);
    TFakeVideoHost host(ColourCamera());
    Settings(host, LeutronSource, VideoSourceNone);
    TCustomIniFile& ini = host.ini;
    ini.WriteString("Video", "GrabberName", "PicPort");
    ini.WriteString("Video", "CameraName", "Camera A");
    ini.WriteString("Video", "ConnectorName", "VID1");
    ini.WriteString("Video", "CurContrast", "30,4");  // either decimal separator
    ini.WriteString("Video", "CurBrightness", "70.6");
    ini.WriteString("Video", "CurHue", "20");
    ini.WriteBool("Video", "CurMirrorX", true);
    // Brings the values to the file, which is what OnDisk and the TMemIniFile readers further down
    // look at.
    ini.UpdateFile();
    // Camera 2 has no source yet: the connection dialog chooses it.
    grabber->DialogConfirms = true;
    grabber->DialogGrabber = "PicPort2";
    grabber->DialogCamera = "Camera B";
    grabber->DialogConnector = "SVHS";

    TVideoForm form(nullptr, host);
    TVideoFormSources& sources = form.Sources();
    form.show();
    // The camera goes live from the event loop, not within show, so the settings can be compared
    // only after this wait.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return grabber->Live; }));
    EXPECT_EQ("PicPort", grabber->Grabber);
    EXPECT_EQ("Camera A", grabber->Camera);
    EXPECT_EQ("VID1", grabber->Connector);
    // The texts are rounded to whole numbers: "30,4" gives 30 and "70.6" gives 71. Hue is taken as
    // written, and saturation, which has no key in the ini, gets 50.
    EXPECT_EQ((std::vector<int32_t>{30, 71, 20, 50}),
              (std::vector<int32_t>{grabber->Contrast, grabber->Brightness, grabber->Hue, grabber->Saturation}));
    EXPECT_TRUE(grabber->HorizontalMirror);
    EXPECT_FALSE(grabber->VerticalMirror);
    EXPECT_TRUE(grabber->Scaling) << "Stretch is on by default";
    EXPECT_TRUE(form.MirrorXBtn->isChecked());
    EXPECT_TRUE(form.LiveBtn->isChecked());
    EXPECT_TRUE(sources.Cam1Btn->isVisible());
    EXPECT_TRUE(sources.Cam1Btn->isChecked());
    EXPECT_FALSE(sources.Cam2Btn->isChecked());
    EXPECT_EQ(-1, host.OnDisk("LastDriverIndex"));

    // Freeze snaps, Save stores the grabber's picture.
    grabber->Calls.clear();
    QTest::mouseClick(form.FreezeBtn, Qt::LeftButton);
    EXPECT_EQ("MakeSnap", grabber->Calls.at(0));
    QTest::mouseClick(form.SaveImgBtn, Qt::LeftButton);
    ASSERT_EQ(1u, host.Stored.size());
    EXPECT_EQ(4, host.Stored[0].Header.biWidth);
    EXPECT_EQ(2, host.Stored[0].Header.biHeight);

    // Camera 2: chosen in the dialog, kept under its own keys, opened with its own settings.
    QTest::mouseClick(sources.Cam2Btn, Qt::LeftButton);
    EXPECT_EQ(0, host.OnDisk("Camera1Selected"));
    EXPECT_TRUE(sources.Cam2Btn->isChecked());
    EXPECT_FALSE(sources.Cam1Btn->isChecked());
    EXPECT_EQ("PicPort2", grabber->Grabber);
    EXPECT_EQ("SVHS", grabber->Connector);
    // Read from the file after the click, so a value that had been changed in memory but not
    // written would fail here. Camera 2 uses the key names of camera 1 with a 2 appended.
    const TMemIniFile disk(host.folder.PathOf("Orbenta.ini"));
    EXPECT_EQ("PicPort2", disk.ReadString("Video", "GrabberName2", ""));
    EXPECT_EQ("Camera B", disk.ReadString("Video", "CameraName2", ""));
    EXPECT_EQ("PicPort", disk.ReadString("Video", "GrabberName", "")) << "camera 1 keeps its names";
    // The same fake state held camera 1's contrast of 30 and its mirror until now, so 50 and false
    // show that opening camera 2 sets its own values instead of leaving the old ones.
    EXPECT_EQ(50, grabber->Contrast) << "camera 2 has no settings yet";
    EXPECT_FALSE(grabber->HorizontalMirror);

    form.reject();
    EXPECT_EQ(0, grabber->Task) << "closing the form closes the grabber's task";
    EXPECT_EQ(LeutronSource, host.OnDisk("DriverIndex"));
}

TEST_F(VideoFormSourcesTest, DraggingOnTheGrabbersPictureShowsTheValuesAndKeepsThemForTheCamera)
{
    testing::TFakeLeutronState* grabber = Grabber();
    ASSERT_NE(nullptr, grabber);
    grabber->MaxWidth = 100;
    grabber->MaxHeight = 100;
    TFakeVideoHost host(ColourCamera());
    Settings(host, LeutronSource, VideoSourceNone);
    // Contrast and brightness get no keys, so the drag starts from the defaults.
    host.ini.WriteString("Video", "GrabberName", "PicPort");
    host.ini.UpdateFile();
    TVideoForm form(nullptr, host);
    form.show();
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return grabber->Live; }));
    TLeutronVideoWnd* window = form.Sources().Leutron();
    QWidget* port = window->VideoPort();
    // Half the grabber window's width to the right and a quarter of its height down.
    const QPoint start(port->width() / 2, port->height() / 2);
    // Moving right raises contrast and moving down lowers brightness. From a default of 50, half
    // the width brings contrast to 99 and a quarter of the height brings brightness down to 25.
    const QPoint end(start.x() + window->width() / 2, start.y() + window->height() / 4);
    QTest::mousePress(port, Qt::LeftButton, {}, start);
    // A move has no button that caused it, hence NoButton, but the left one is still held, which
    // is what makes it a drag. sendEvent delivers it at once, so the title can be checked on the
    // next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(end), port->mapToGlobal(QPointF(end)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(port, &move);
    EXPECT_EQ("Video window C99 B25", form.windowTitle().toStdString());
    // The release ends the drag: the title loses the values and they go to the ini, which is
    // therefore read only afterwards.
    QTest::mouseRelease(port, Qt::LeftButton, {}, end);
    EXPECT_EQ("Video window", form.windowTitle().toStdString());
    const TMemIniFile disk(host.folder.PathOf("Orbenta.ini"));
    EXPECT_EQ("99", disk.ReadString("Video", "CurContrast", ""));
    EXPECT_EQ("25", disk.ReadString("Video", "CurBrightness", ""));
    form.reject();
}

TEST_F(VideoFormSourcesTest, ThePointNixWatcherRunsWhileItsCameraIsOpen)
{
    testing::TFakePointCamState* watcher = PointCam();
    ASSERT_NE(nullptr, watcher);
    TFakeVideoHost host(ColourCamera());
    Settings(host, PointNixSource, VideoSourceNone);
    {
        TVideoForm form(nullptr, host);
        ShowAndOpen(form);
        // The whole list is compared, so a missing, repeated or reordered call fails. The delay is
        // set before Initialize, and watching starts last.
        EXPECT_EQ((std::vector<std::string>{"SetDelayTime(330)", "Initialize", "SetHwnd", "WatchStart"}), watcher->Calls);
        form.reject();
    }
    // Checked once the form is destroyed: stopping comes before Finalize, and each of the two
    // happens exactly once even though the form is first rejected and then destroyed.
    EXPECT_EQ((std::vector<std::string>{"SetDelayTime(330)", "Initialize", "SetHwnd", "WatchStart", "WatchStop", "Finalize"}),
              watcher->Calls);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(VideoFormSourcesTest, TheUsbCameraIsSwitchedOnBeforeItsCaptureOpensAndOffWhenTheFormCloses)
{
    // Declared before the host and the form, so the fake camera outlives both and can still be
    // asked what it received after the form has gone.
    testing_support::TFakeCamera usbCamera(testing_support::CameraIdentity);
    TFakeVideoHost host(ColourCamera());
    const fs::path root = host.folder.Path();
    // The test's folder imitates the system's sys and dev trees. The link in dev leads to the fake
    // camera's pseudo-terminal, so opening ttyUSB41 there reaches the fake camera.
    fs::create_directories(root / "sys/class/tty/ttyUSB41");
    fs::create_directories(root / "sys/class/video4linux/video0");
    fs::create_directories(root / "dev");
    fs::create_symlink(usbCamera.TerminalName(), root / "dev/ttyUSB41");
    // The stream is a temporary and closes at the end of the statement, so the name is completely
    // written before the form looks for it.
    std::ofstream(root / "sys/class/video4linux/video0/name") << "VistaCam Digital\n";
    Settings(host, VistaCamUsbSource, VideoSourceNone);
    {
        TVideoForm form(nullptr, host);
        ShowAndOpen(form);
        // The hints are compared in order: connecting to the camera is announced before the video
        // is started.
        EXPECT_EQ((std::vector<std::string>{"Connecting to camera...", "Starting video...", ""}), core.Hints())
            << "the main window's status line";
        EXPECT_TRUE(usbCamera.On);
        EXPECT_TRUE(host.usbPort.isOpen());
        EXPECT_EQ((root / "dev/ttyUSB41").string(),
                  TMemIniFile(host.folder.PathOf("Orbenta.ini")).ReadString("Video", "VistaCamLastComm", ""))
            << "the port found is tried first the next time";
        form.reject();
    }
    EXPECT_FALSE(usbCamera.On);
    EXPECT_FALSE(host.usbPort.isOpen());
    // All that the camera was asked over the life of the form; an extra or repeated request would
    // change the text.
    EXPECT_EQ("vop", usbCamera.Requests());
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// The imaging server of the proof camera: its camera is the proof camera, its filter negates.
struct TProofCameraServers {
    // Members are built in the order of their declaration, not of this list. Capabilities writes
    // into files, so files has to stay declared before imaging.
    TProofCameraServers() : imaging({"http", "mepralt:mepralt", Capabilities(files), "negate"}), events({"events"}) {}
    // Static because it runs while the object is still being built, and it touches just the folder
    // it is given. The temporary stream has closed before the path is returned, so the server gets
    // a complete file.
    static std::string Capabilities(testing_support::TTempFolder& Files)
    {
        const std::string path = Files.PathOf("capabilities.xml");
        std::ofstream(path) << "<VistaCamIX><Capabilities><capability type=\"camera\" uniquename=\"proofcamera\"/>"
                               "</Capabilities></VistaCamIX>";
        return path;
    }
    // The camera chosen, on the servers' ports.
    void Choose(TFakeVideoHost& Host)
    {
        // The ports are asked from the servers, so this comes after their construction, and before
        // the form is made, which reads these keys.
        Host.ini.WriteInteger("Video", "DriverIndex", VistaCamIxSource);
        Host.ini.WriteString("Video", "DVDeviceName", "/dev/video-fake");
        Host.ini.WriteInteger("Video", "VistaCamIx_ImagingServerPort", imaging.Port());
        Host.ini.WriteInteger("Video", "VistaCamIx_SocketServerPort", events.Port());
        Host.ini.UpdateFile();
    }

    testing_support::TTempFolder files{"proofcamera"};
    testing_support::TCameraServer imaging;
    testing_support::TCameraServer events;
};

// Whether every byte of the pixels of Filtered is 255 less that of Normal.
bool IsNegativeOf(HGLOBAL Filtered, HGLOBAL Normal)
{
    const TLockedBlock filtered(Filtered), normal(Normal);
    const int64_t size = DibImageSize(normal.Data());
    // Sizes are compared before any pixel, so the loop stays within both blocks. An image without
    // pixels does not count as a negative; otherwise the empty loop would answer true.
    if (DibImageSize(filtered.Data()) != size || size <= 0) return false;
    const auto* a = static_cast<const uint8_t*>(DibGetBits(filtered.Data()));
    const auto* b = static_cast<const uint8_t*>(DibGetBits(normal.Data()));
    for (int64_t i = 0; i < size; ++i)
        if (a[i] != 255 - b[i]) return false;
    return true;
}

TEST_F(VideoFormSourcesTest, TheProofCamerasFrameIsFilteredAndBothAreStoredAsTheButtonsSay)
{
    TProofCameraServers servers;
    testing_support::TCameraServer& imaging = servers.imaging;
    testing_support::TCameraServer& events = servers.events;
    TFakeVideoHost host(ColourCamera());
    servers.Choose(host);
    {
        TVideoForm form(nullptr, host);
        TVideoFormSources& sources = form.Sources();
        ShowAndOpen(form);
        EXPECT_EQ("OPEN /ddd", events.Expect("OPEN"));
        EXPECT_TRUE(sources.ProofFilterBtn->isVisible());
        EXPECT_TRUE(sources.SaveNormalBtn->isChecked());
        EXPECT_FALSE(sources.SaveProofBtn->isChecked());
        // With this button down as well, one Save has to give two images: the camera's frame
        // first, the filtered one after it.
        sources.SaveProofBtn->click();

        QTest::mouseClick(form.SaveImgBtn, Qt::LeftButton);
        // The filtered frame has to come back from the imaging server, so the second image arrives
        // later than the click.
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return host.Stored.size() == 2; }));
        EXPECT_EQ("PART name=filter filename=filter.bmp type=image/bmp encoding=binary", imaging.Expect("PART"));
        const TStored& normal = host.Stored[0];
        const TStored& proof = host.Stored[1];
        ASSERT_EQ(normal.Header.biWidth, proof.Header.biWidth);
        ASSERT_EQ(normal.Header.biHeight, proof.Header.biHeight);
        ASSERT_EQ(24, proof.Header.biBitCount);
        ASSERT_EQ(normal.Bits.size(), proof.Bits.size());
        // Spot checks of the first pixel's three bytes, the middle and the end. In a 640 x 480
        // colour frame of 921600 bytes the last two are bytes 460800 and 921599.
        for (const size_t at : {size_t{0}, size_t{1}, size_t{2}, normal.Bits.size() / 2, normal.Bits.size() - 1})
            EXPECT_EQ(255 - normal.Bits[at], proof.Bits[at]) << "byte " << at;

        // The hand switch is the camera's button.
        EXPECT_EQ(0u, form.Camera()->PollCameraButton());
        events.Command("send <socketeventargs><uniquename>handswitch</uniquename><type>button</type>"
                       "<state>pressed</state></socketeventargs>");
        // Polling takes the press away. The call that ends this wait has already consumed it, so
        // the next poll must give 0.
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return form.Camera()->PollCameraButton() == 1u; }));
        EXPECT_EQ(0u, form.Camera()->PollCameraButton()) << "one press, one report";

        // The head switched off: the buttons go.
        events.Command("send <socketeventargs><uniquename>proofcamera</uniquename><type>camera</type>"
                       "<state>on</state></socketeventargs>");
        events.Command("send <socketeventargs><uniquename>proofcamera</uniquename><type>camera</type>"
                       "<state>off</state></socketeventargs>");
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return sources.ProofFilterBtn->isHidden(); }));
        EXPECT_TRUE(sources.SaveProofBtn->isHidden());
        EXPECT_TRUE(form.LiveBtn->isChecked());
        form.reject();
    }
    // The defaults passed to the reads below are the opposite of what is expected, so a key that
    // was never written fails the check too.
    const TMemIniFile disk(host.folder.PathOf("Orbenta.ini"));
    EXPECT_TRUE(disk.ReadBool("Video", "VistaCamIx_SaveProof", false)) << "the buttons' states are kept";
    EXPECT_TRUE(disk.ReadBool("Video", "VistaCamIx_SaveNormal", false));
    EXPECT_FALSE(disk.ReadBool("Video", "VistaCamIx_ShowProof", true));
}

TEST_F(VideoFormSourcesTest, FreezingWithTheProofFilterDownShowsTheFilteredFrame)
{
    TProofCameraServers servers;
    TFakeVideoHost host(ColourCamera());
    servers.Choose(host);
    // The filter button takes its state from this key, so it is written before the form is
    // constructed.
    host.ini.WriteBool("Video", "VistaCamIx_ShowProof", true);
    host.ini.UpdateFile();
    TVideoForm form(nullptr, host);
    TVideoFormSources& sources = form.Sources();
    ShowAndOpen(form);
    EXPECT_TRUE(sources.ProofFilterBtn->isChecked());
    EXPECT_FALSE(sources.ProofFilterBtn->isEnabled()) << "no frame to filter yet";
    QTest::mouseClick(form.FreezeBtn, Qt::LeftButton);
    // The window shows nothing until the filtered frame is there. The negative is checked right
    // after this wait, so showing the plain frame first would fail.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return form.BitWindow->isVisible() && form.BitWindow->GetOrgDibHandle(); }));
    EXPECT_TRUE(sources.ProofFilterBtn->isEnabled());
    EXPECT_TRUE(IsNegativeOf(form.BitWindow->GetOrgDibHandle(), form.NormalFrame())) << "the filtered frame is shown";
    // The filter switched off shows the camera's own frame.
    sources.ProofFilterBtn->click();
    EXPECT_FALSE(IsNegativeOf(form.BitWindow->GetOrgDibHandle(), form.NormalFrame()));
    // Stored as the buttons say by default: the camera's frame only.
    QTest::mouseClick(form.SaveImgBtn, Qt::LeftButton);
    EXPECT_EQ(1u, host.Stored.size());
    // Back to live the camera opens again, and the filter stays as the user left it.
    ASSERT_TRUE(form.MainImagePanel->isVisible());
    EXPECT_TRUE(sources.ProofFilterBtn->isVisible());
    EXPECT_FALSE(sources.ProofFilterBtn->isChecked());
    form.reject();
}

TEST_F(VideoFormSourcesTest, TheSystemsCaptureDevicesAreTheDriverNumbersInDeviceOrder)
{
    // This camera delivers 320 x 240 and the host's own 640 x 480, so the width of a stored image
    // tells which device was opened.
    TFakeCameraConfig small;
    small.PixelFormats = {V4L2_PIX_FMT_BGR24};
    small.Sizes = {{320, 240}};
    const std::shared_ptr<TFakeCamera> first = TFakeCamera::Create(small);
    for (const int32_t driver : {1, 2}) {
        SCOPED_TRACE(driver);
        core.ClearRecords();
        TFakeVideoHost host(ColourCamera());
        const std::shared_ptr<TFakeCamera> second = host.camera;
        fs::create_directories(host.DeviceFolder);
        // Empty files are enough as nodes, because opening goes through host.Opener, which chooses
        // a fake camera by the file name.
        for (const char* node : {"video0", "video1"}) std::ofstream(host.DeviceFolder + "/" + node);
        // Captures both cameras by reference. The form is declared after them and so destroyed
        // first, which keeps the references good for as long as it may open a device.
        host.Opener = [&](const std::string& Path, int& Error) {
            return (fs::path(Path).filename() == "video0" ? first : second)->Opener()(Path, Error);
        };
        Settings(host, driver, VideoSourceNone);
        TVideoForm form(nullptr, host);
        // Driver numbers count the nodes from 0: 1 is video1, while 2 lies past the last of the
        // two and has to end in the error message without a camera.
        if (driver == 1) {
            ShowAndOpen(form);
            QTest::mouseClick(form.SaveImgBtn, Qt::LeftButton);
            ASSERT_TRUE(testing::ProcessEventsUntil([&] { return host.Stored.size() == 1; }));
            EXPECT_EQ(640, host.Stored[0].Header.biWidth) << "device 1 is the second node";
        } else {
            form.show();
            ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !Errors().empty(); }));
            EXPECT_EQ("Unable to start selected Video For Windows driver", Errors()[0]);
            EXPECT_EQ(nullptr, form.Camera());
        }
        form.reject();
        // The chosen number is kept even when its device could not be opened.
        EXPECT_EQ(driver, host.OnDisk("DriverIndex"));
    }
}

}  // namespace
}  // namespace orbenta::videotest
