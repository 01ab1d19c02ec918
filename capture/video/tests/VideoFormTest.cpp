// The video window through the fake camera: the crash guard's ini sequences, storing frames from
// the live camera through the caller's callback or into the patient's images, the gray frames,
// the image date right, and closing with an unsaved frame.
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <set>

#include "capture/cameras/AxisVideo.h"
#include "capture/cameras/IpVideo.h"
#include "capture/cameras/tests/CameraServers.h"
#include "capture/video/VideoForm.h"
#include "capture/video/tests/VideoFormTestHost.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta::videotest {
namespace {

using fakecam::TFakeCamera;
using fakecam::TFakeCameraConfig;

// Takes the video form through whole sessions with a fake camera: opening, grabbing, storing and
// closing. The ini is seeded before the form is constructed, because the form reads its source and
// options from it, and closing writes the source back. Frames arrive through the event loop, so
// the tests wait on a condition after a grab, while a frame already frozen is expected to be
// stored within the click. Results are read from the host's list of stored images, the recorded
// message boxes and errors, and the ini on disk.
class VideoFormTest : public VideoFormFixture {};

TEST_F(VideoFormTest, TheCrashGuardAsksForASourceThatWasNotClosedProperly)
{
    // Driver and Last are what the ini holds before the form starts, Answer is what the message
    // box returns, and DriverAfterClose is the choice that must remain. No driver but a last one
    // of -6 is the state a session leaves behind when it ends without closing.
    const struct {
        const char* Name;
        int32_t Driver, Last;
        TModalResult Answer;
        bool Asked, Opened;
        int32_t DriverAfterClose;
    } cases[] = {
        {"closed properly", -6, VideoSourceNone, mrNone, false, true, -6},
        {"not closed, try again", VideoSourceNone, -6, mrYes, true, true, -6},
        {"not closed, no", VideoSourceNone, -6, mrNo, true, false, VideoSourceNone},
        {"nothing chosen", VideoSourceNone, VideoSourceNone, mrNone, false, false, VideoSourceNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Set up before the form, so that a question asked as early as its construction is already
        // answered.
        TMessageBoxRecorder boxes(c.Answer);
        TFakeVideoHost host(ColourCamera());
        Settings(host, c.Driver, c.Last);
        {
            TVideoForm form(nullptr, host);
            // The constructor takes the driver out of the ini at once. Should the program die from
            // here on, the next start finds no driver to open by itself.
            EXPECT_EQ(VideoSourceNone, host.OnDisk("DriverIndex")) << "written at once";
            form.show();
            // Gives an unwanted opening or question time to happen. In the cases that must not
            // open, the wait below is over immediately and would prove nothing.
            QTest::qWait(50);
            ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !c.Opened || form.Camera() != nullptr; }));
            EXPECT_EQ(c.Opened, host.camera->OpenTries() > 0);
            if (c.Asked) {
                ASSERT_EQ(1u, boxes.Count());
                EXPECT_EQ("The video was not properly closed the last time used (the selected driver was \"Sopro UsbCam\"). "
                          "Would you like to try again now?",
                          boxes.Boxes()[0].Text);
            } else {
                EXPECT_EQ(0u, boxes.Count());
            }
            if (c.Opened) {  // while the source is open, the ini names it as the one being opened
                EXPECT_EQ(VideoSourceNone, host.OnDisk("DriverIndex"));
                EXPECT_EQ(-6, host.OnDisk("LastDriverIndex"));
            }
            // Closing properly moves the driver back and clears the last one: -6 returns to
            // DriverIndex. After the answer no, both stay empty, so the next start neither opens
            // nor asks.
            form.reject();
        }
        EXPECT_EQ(c.DriverAfterClose, host.OnDisk("DriverIndex"));
        EXPECT_EQ(VideoSourceNone, host.OnDisk("LastDriverIndex"));
    }
}

TEST_F(VideoFormTest, SaveOnALiveCameraStoresTheFrameWhenItArrivesAndReturnsToLive)
{
    TFakeVideoHost host(ColourCamera());
    Settings(host, -6, VideoSourceNone);
    TVideoForm form(nullptr, host);
    ShowAndOpen(form);
    // The second round shows that the form really is back at live after a Save and can grab again
    // without being reopened.
    for (size_t save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        QTest::mouseClick(form.SaveImgBtn, Qt::LeftButton);
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return host.Stored.size() == save; }));
        EXPECT_TRUE(form.isVisible()) << "opened from the main window it stays open";
        EXPECT_TRUE(form.LiveBtn->isChecked());
        EXPECT_EQ(4, form.GrabState());
        EXPECT_TRUE(form.Camera()->Live());
    }
    const TStored& image = host.Stored[0];
    EXPECT_EQ(640, image.Header.biWidth);
    EXPECT_EQ(480, image.Header.biHeight);
    EXPECT_EQ(24, image.Header.biBitCount);
    EXPECT_EQ("P-17", image.PatientId);
    EXPECT_EQ(8u, image.Flags);
    EXPECT_EQ(10000, image.PocketIndex);
    // No date was asked for here, yet the record must carry one.
    EXPECT_GT(image.Created, 0);
    EXPECT_GE(PatternSequenceOfRow(image.Bits.data(), 640, 480, 0, false), 0);
    EXPECT_NE(host.Stored[0].Bits, host.Stored[1].Bits) << "each Save grabbed a new frame";
}

TEST_F(VideoFormTest, FromTheInputFormTheCallbackTakesTheFrameAndTheFormCloses)
{
    TFakeVideoHost host(ColourCamera());
    Settings(host, -4, VideoSourceNone);
    std::vector<TStored> received;
    // The callback gets the frame and owns the record, which ends with the call, so Take collects
    // what the checks need first. Clearing KeepOpen makes the form close itself as accepted.
    TVideoForm form(nullptr, host, [&](HGLOBAL Dib, bool& KeepOpen, std::unique_ptr<TPhotoData> Record) {
        received.push_back(Take(Dib, *Record));
        KeepOpen = false;
    });
    ShowAndOpen(form);
    QTest::mouseClick(form.SaveImgBtn, Qt::LeftButton);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !received.empty(); }));
    EXPECT_EQ(QDialog::Accepted, form.result());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(host.Stored.empty()) << "the callback stores, not the form";
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ(640, received[0].Header.biWidth);
    // Nobody called reject here: closing through the callback has to put the driver back into the
    // ini as well.
    EXPECT_EQ(-4, host.OnDisk("DriverIndex"));
}

// The network cameras of the form: the picture of the moment is frozen and stored with the
// camera's size, and the camera's picture goes on afterwards.
TEST_F(VideoFormTest, TheNetworkCamerasPictureIsFrozenAndStored)
{
    // The cameras' picture files lie in the user's temporary folder: one of this test's own.
    testing_support::TTempFolder cache("videoform-cache");
    // Set before a form exists, so that the picture files go to this test's folder; the 1 replaces
    // a value that is already there.
    setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
    testing_support::TCameraServer camera({"mjpeg", "red", "320x240"});
    const std::string host = "127.0.0.1:" + std::to_string(camera.Port());
    for (const int32_t source : {-16, -7}) {
        SCOPED_TRACE(source);
        TFakeVideoHost videoHost(ColourCamera());
        Settings(videoHost, source, VideoSourceNone);
        // Both settings are written in both rounds and lead to the same server. One source is
        // given host and port, the other the full address, and both must end in the same request.
        videoHost.ini.WriteString("Video", "AxisHost", host);
        WriteIpVideoUrl(videoHost.ini, "http://" + host + "/axis-cgi/mjpg/video.cgi");
        videoHost.ini.UpdateFile();
        TVideoForm form(nullptr, videoHost);
        form.show();
        // The camera's first picture has come when the panel knows its size.
        ASSERT_TRUE(testing::ProcessEventsUntil([&] {
            // The panel is found by its object name and is null until the form has created it. The
            // name also decides the class for the casts below, so name and type have to be changed
            // together.
            QFrame* panel = form.findChild<QFrame*>(source == -16 ? "AxisVideoCtrl" : "IpVideoCtrl");
            if (panel == nullptr) return false;
            if (source == -16) return static_cast<TAxisVideoCtrl*>(panel)->VideoSize() == QSize(320, 240);
            return static_cast<TIpVideoCtrl*>(panel)->PictureSize() == QSize(320, 240);
        }));
        EXPECT_EQ("GET /axis-cgi/mjpg/video.cgi", camera.Expect("GET"));
        EXPECT_TRUE(form.LiveBtn->isChecked());
        QTest::mouseClick(form.FreezeBtn, Qt::LeftButton);
        // No waiting between the clicks: the picture of the moment is already there, so freezing
        // and storing both finish within them.
        QTest::mouseClick(form.SaveImgBtn, Qt::LeftButton);
        ASSERT_EQ(1u, videoHost.Stored.size());
        const TStored& image = videoHost.Stored[0];
        EXPECT_EQ(320, image.Header.biWidth);
        EXPECT_EQ(240, image.Header.biHeight);
        EXPECT_EQ(24, image.Header.biBitCount);
        // Bottom-up blue, green, red.
        EXPECT_GT(image.Bits[2], 230);
        EXPECT_LT(image.Bits[1], 30);
        // Live again: the camera is asked again.
        QTest::mouseClick(form.LiveBtn, Qt::LeftButton);
        QTest::qWait(500);
        EXPECT_EQ("GET /axis-cgi/mjpg/video.cgi", camera.Expect("GET"));
        form.reject();
    }
}

TEST_F(VideoFormTest, AGrayCameraIsStoredAsAGrayImage)
{
    TFakeCameraConfig config;
    // YUYV is the one format on offer, so the form cannot choose a 24-bit one.
    config.PixelFormats = {V4L2_PIX_FMT_YUYV};
    config.Sizes = {{640, 480}};
    TFakeVideoHost host(TFakeCamera::Create(config));
    Settings(host, -6, VideoSourceNone);
    TVideoForm form(nullptr, host);
    ShowAndOpen(form);
    QTest::mouseClick(form.SaveImgBtn, Qt::LeftButton);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return host.Stored.size() == 1; }));
    EXPECT_EQ(8, host.Stored[0].Header.biBitCount);
    // The top row (last in the file) is row 0 of the pattern: gray = green = 0.
    EXPECT_EQ(0, host.Stored[0].Bits[479 * 640]);
    // Row r of the camera lies at row 479 - r of the file, and 640 bytes per row need no padding.
    // Row 200 therefore starts at 279 * 640 = 178560 and has the gray value 200.
    EXPECT_EQ(200 & 0xFF, host.Stored[0].Bits[(479 - 200) * 640]);
}

TEST_F(VideoFormTest, TheImageDateNeedsTheRightAndAConfirmedDate)
{
    // The row with the right denied has a confirmed date, so it is the missing right alone that
    // can keep the image from being stored.
    const struct {
        const char* Name;
        bool Denied, Confirmed, Stored;
    } cases[] = {{"right denied", true, true, false}, {"dialog cancelled", false, false, false}, {"date given", false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeVideoHost host(ColourCamera());
        Settings(host, -6, VideoSourceNone);
        host.ini.WriteBool("Video", "AskDate", true);
        if (c.Denied) host.Denied.insert(3039);
        host.DateConfirmed = c.Confirmed;
        host.Date = EncodeDate(2024, 3, 5);
        TVideoForm form(nullptr, host);
        EXPECT_TRUE(form.AskDateItem->isChecked());
        ShowAndOpen(form);
        QTest::mouseClick(form.SaveImgBtn, Qt::LeftButton);
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return form.GrabState() == 4 || !host.Stored.empty(); }));
        // Leaves time for a late image to turn up in the two cases that must store none.
        QTest::qWait(50);
        EXPECT_EQ(c.Stored ? 1u : 0u, host.Stored.size());
        if (!c.Denied) {
            EXPECT_EQ("Enter date for video image", host.DateCaption);
        }
        if (c.Stored) {
            // The date from the dialog replaces the time of the grab in the record.
            EXPECT_DOUBLE_EQ(EncodeDate(2024, 3, 5), host.Stored[0].Created);
        }
        form.reject();
    }
}

TEST_F(VideoFormTest, AShownFrameIsTurnedByTheButtonsAndClosingAsksWhileItIsUnsaved)
{
    TFakeVideoHost host(ColourCamera());
    Settings(host, -6, VideoSourceNone);
    TVideoForm form(nullptr, host);
    ShowAndOpen(form);
    QTest::mouseClick(form.GrabImgBtn, Qt::LeftButton);
    // The frame comes with the event loop; until then the window has no handle to show.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return form.BitWindow->isVisible() && form.BitWindow->GetOrgDibHandle(); }));
    EXPECT_FALSE(form.MainImagePanel->isVisible());
    EXPECT_TRUE(form.Rotate180Btn->isEnabled());
    EXPECT_TRUE(form.FreezeBtn->isChecked());
    form.Rotate180Btn->click();
    QTest::mouseClick(form.SaveImgBtn, Qt::LeftButton);  // frozen: the shown frame, no new grab
    ASSERT_EQ(1u, host.Stored.size());
    // Turned by 180 degrees: the stored top row is the camera's bottom row, right to left.
    const TStored& image = host.Stored[0];
    const std::vector<uint8_t>& bits = image.Bits;
    // The rows are stored bottom-up, so the top one begins after 479 rows of 1920 bytes, at byte
    // 919680.
    const size_t topRow = 479 * 640 * 3;
    EXPECT_EQ(479 & 0xFF, bits[topRow + 1]);  // green of the camera's row 479
    EXPECT_EQ(0, bits[1]);                    // the stored bottom row is the camera's row 0
    // Red is column xor row, cut to a byte: 639 ^ 479 is 928, which leaves 160. A picture that was
    // flipped but not mirrored would have the value of column 0 here.
    EXPECT_EQ(static_cast<uint8_t>(639 ^ 479), bits[topRow + 2]);  // red of camera pixel (639, 479)

    // Stored, it went live again; grab another, then close without saving it.
    ASSERT_TRUE(form.LiveBtn->isChecked());
    QTest::mouseClick(form.GrabImgBtn, Qt::LeftButton);
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return form.BitWindow->isVisible() && form.BitWindow->GetOrgDibHandle(); }));
    // Cancel must leave the form open with its frame, so the second click on Close has to meet the
    // same unsaved state.
    TMessageBoxRecorder boxes(mrCancel);
    QTest::mouseClick(form.CloseBtn, Qt::LeftButton);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Image is not saved, stop anyway?", boxes.Boxes()[0].Text);
    EXPECT_TRUE(form.isVisible());
    boxes.SetAnswer(mrYes);
    QTest::mouseClick(form.CloseBtn, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // Agreeing to lose the frame still counts as rejected, since nothing was handed over.
    EXPECT_EQ(QDialog::Rejected, form.result());
}

TEST_F(VideoFormTest, FireWireAndHdvSourcesSayTheyHaveNoPath)
{
    const struct {
        int32_t Code;
        const char* Message;
    } cases[] = {{-2, "FireWire DV cameras (camera kind 0) cannot be used on this system"},
                 {-5, "Sony HDV cameras (AV/C over FireWire) cannot be used on this system"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        // Errors are kept across the rounds otherwise, and Errors()[0] would still be the message
        // of the previous source.
        core.ClearRecords();
        TFakeVideoHost host(ColourCamera());
        Settings(host, c.Code, VideoSourceNone);
        TVideoForm form(nullptr, host);
        form.show();
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !Errors().empty(); }));
        EXPECT_EQ(c.Message, Errors()[0]);
        // The host does offer a camera that works, so zero tries show that these sources are
        // refused before a device is touched.
        EXPECT_EQ(0, host.camera->OpenTries());
        form.reject();
    }
}

}  // namespace
}  // namespace orbenta::videotest
