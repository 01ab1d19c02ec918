// The network cameras: the motion-JPEG part reader, the placing rule, the live panel with its
// snapshot and the waiting room, against camera servers on loopback whose pictures djpeg judges.
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "capture/cameras/AxisVideo.h"
#include "capture/cameras/FullScreenForm.h"
#include "capture/cameras/MjpegParts.h"
#include "capture/cameras/MjpegStream.h"
#include "capture/cameras/tests/CameraServers.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "imaging/ui/DibDrawing.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {
namespace {

using std::chrono::seconds;
using testing::ProcessEventsUntil;
using testing_support::TCameraServer;

// Feeds the stream in pieces of Chunk bytes and collects the bodies that come out. Chunk must not
// be 0, or the loop would not advance. The last piece may be shorter, since substr stops at the
// end.
std::vector<std::string> PartsOf(const std::string& Boundary, const std::string& Stream, size_t Chunk, size_t Cap = 1 << 20,
                                 size_t* Dropped = nullptr)
{
    std::vector<std::string> parts;
    TMjpegPartReader reader(Boundary, Cap);
    // The callback gets only a view, so each body is copied to be compared after the reader has
    // moved on.
    reader.OnPart = [&](std::string_view Body) { parts.emplace_back(Body); };
    for (size_t at = 0; at < Stream.size(); at += Chunk) reader.Feed(std::string_view(Stream).substr(at, Chunk));
    if (Dropped) *Dropped = reader.DroppedParts();
    return parts;
}

TEST(MjpegPartsTest, EveryPartComesOutWholeHoweverTheBytesArrive)
{
    struct TCase {
        const char* Name;
        std::string Boundary;
        std::string Stream;
    };
    // A body may hold the boundary's text and line ends of its own: with a length it is taken by
    // its length.
    const std::string tricky = "ab\r\n--x-not\r\n";
    // A part without a length ends only where the next boundary begins, which is why those streams
    // close with one more boundary line. The line end before a boundary belongs to the boundary
    // and not to the body.
    const std::vector<TCase> cases = {
        {"lengths", "frame",
         "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 3\r\n\r\nAAA\r\n"
         "--frame\r\nContent-Length: " + std::to_string(tricky.size()) + "\r\n\r\n" + tricky + "\r\n--frame\r\n"},
        {"no lengths", "frame",
         "--frame\r\nContent-Type: image/jpeg\r\n\r\nAAA\r\n--frame\r\nContent-Type: image/jpeg\r\n\r\nBB\r\n--frame\r\n"},
        {"boundary named with dashes, preamble, bare line ends", "--frame",
         "preamble\n--frame\ncontent-length: 3\n\nAAA\n--frame\nContent-Type: image/jpeg\n\nBB\n--frame--\n"},
        {"boundary from the stream", "",
         "--cam42\r\nContent-Length: 3\r\n\r\nAAA\r\n--cam42\r\n\r\nBB\r\n--cam42\r\n"},
    };
    for (const TCase& c : cases) {
        // One byte, five bytes and the whole stream at once: the small pieces cut boundaries, line
        // ends and heads apart, so the reader has to carry unfinished input from one Feed to the
        // next.
        for (size_t chunk : {size_t(1), size_t(5), c.Stream.size()}) {
            const std::vector<std::string> parts = PartsOf(c.Boundary, c.Stream, chunk);
            ASSERT_EQ(2u, parts.size()) << c.Name << ", chunk " << chunk;
            EXPECT_EQ("AAA", parts[0]) << c.Name << ", chunk " << chunk;
            EXPECT_EQ(c.Name == std::string("lengths") ? tricky : "BB", parts[1]) << c.Name << ", chunk " << chunk;
        }
    }
}

TEST(MjpegPartsTest, APartOverTheCapIsSkippedAndTheStreamGoesOn)
{
    // 100 bytes against the cap of 40 used below, while "small" with 5 bytes stays under it.
    const std::string big(100, 'X');
    for (const bool lengths : {true, false}) {
        // Builds one part, with or without a Content-Length line. With it the reader can tell the
        // size before the body arrives; without it the size shows only as the bytes come in.
        const auto part = [&](const std::string& Body) {
            return "--b\r\n" + (lengths ? "Content-Length: " + std::to_string(Body.size()) + "\r\n" : std::string()) +
                   "\r\n" + Body + "\r\n";
        };
        const std::string stream = part(big) + part("small") + "--b\r\n";
        // However much arrives at once (the boundary in the same read as well), no part beyond
        // the cap comes out.
        for (const size_t chunk : {size_t(7), stream.size()}) {
            size_t dropped = 0;
            const std::vector<std::string> parts = PartsOf("b", stream, chunk, 40, &dropped);
            ASSERT_EQ(1u, parts.size()) << "lengths " << lengths << ", chunk " << chunk;
            EXPECT_EQ("small", parts[0]);
            // A skipped part counts once, however many pieces it arrived in.
            EXPECT_EQ(1u, dropped);
        }
    }
    // A part of the cap's size comes out, one byte more does not, whole in one read or not.
    for (const size_t chunk : {size_t(3), size_t(1000)}) {
        size_t dropped = 0;
        const std::vector<std::string> parts =
            PartsOf("b", "--b\r\n\r\n" + std::string(40, 'A') + "\r\n--b\r\n\r\n" + std::string(41, 'B') + "\r\n--b\r\n\r\nC\r\n--b\r\n",
                    chunk, 40, &dropped);
        // The 40 A's are exactly at the cap and come out, the 41 B's are dropped, and the C after
        // them shows that the reader found the next boundary again.
        EXPECT_EQ((std::vector<std::string>{std::string(40, 'A'), "C"}), parts) << "chunk " << chunk;
        EXPECT_EQ(1u, dropped);
    }
    // A head that never ends is dropped too, without holding the bytes.
    size_t dropped = 0;
    // No blank line ever ends this head, so a reader that waited for one would collect all 20000
    // bytes. Giving up on it is counted like a part over the cap.
    EXPECT_TRUE(PartsOf("b", "--b\r\n" + std::string(20000, 'h'), 1000, 40, &dropped).empty());
    EXPECT_EQ(1u, dropped);
}

TEST(MjpegPartsTest, TheBoundaryIsReadFromTheContentType)
{
    // The parameter's name is matched in either case, quotes are taken off and a semicolon ends
    // the value. Dashes are removed in front only: "--video boundary--" becomes "video
    // boundary--", with its inner space and closing dashes kept.
    const std::pair<const char*, const char*> cases[] = {
        {"multipart/x-mixed-replace; boundary=myboundary", "myboundary"},
        {"multipart/x-mixed-replace;boundary=--video boundary--", "video boundary--"},
        {"multipart/x-mixed-replace; BOUNDARY=\"frame\"; charset=x", "frame"},
        {"image/jpeg", ""},
    };
    for (const auto& [type, boundary] : cases) EXPECT_EQ(boundary, MjpegBoundaryOf(type)) << type;
}

TEST(AxisCameraUrlTest, AHostGetsTheCamerasPathsAndAnAddressKeepsItsScheme)
{
    // A bare host gets the http scheme and keeps its port. A full address keeps its scheme and its
    // path, and the camera's path is appended without doubling the slash. Live chooses between the
    // motion-JPEG path and the still's path.
    const struct {
        const char* Host;
        bool Live;
        const char* Url;
    } cases[] = {
        {"cam1.praxis", true, "http://cam1.praxis/axis-cgi/mjpg/video.cgi"},
        {"10.0.0.7:8080", false, "http://10.0.0.7:8080/axis-cgi/jpg/image.cgi"},
        {"http://cam2.example/axis/", true, "http://cam2.example/axis/axis-cgi/mjpg/video.cgi"},
        {"HTTPS://cam3", false, "https://cam3/axis-cgi/jpg/image.cgi"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Url, AxisCameraUrl(c.Host, c.Live).toString().toStdString()) << c.Host;
}

TEST(CameraPlacementTest, APictureKeepsItsAspectCentredInItsFrame)
{
    // 800x600 in a 400 square is 400 wide and 400 * 600 / 800 = 300 high, so it starts at (400 -
    // 300) / 2 = 50. In the 398 square at (1, 1) the height 298.5 is cut to 298, and the top is 1
    // + (398 - 298) / 2 = 51.
    const struct {
        QRect Area;
        QSize Picture;
        QRect Expected;
    } cases[] = {
        {QRect(0, 0, 400, 400), QSize(800, 600), QRect(0, 50, 400, 300)},
        {QRect(0, 0, 400, 400), QSize(600, 800), QRect(50, 0, 300, 400)},
        {QRect(1, 1, 398, 398), QSize(640, 480), QRect(1, 51, 398, 298)},
        // An unknown size counts as square.
        {QRect(0, 0, 300, 100), QSize(640, 0), QRect(100, 0, 100, 100)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Expected, FitAspect(c.Area, c.Picture)) << c.Picture.width() << "x" << c.Picture.height();
}

// Gives the tests a Qt application, temporary folders of their own and djpeg as an independent
// judge of the pictures. Declared as members, the folders are there before SetUp runs.
class NetworkCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        // The snapshot lies in the user's temporary folder: one of this test's own.
        setenv("XDG_CACHE_HOME", cache_.Path().c_str(), 1);
    }
    static std::string Host(int Port) { return "127.0.0.1:" + std::to_string(Port); }
    // djpeg's reading of a JPEG: "<width> <height>", or its complaint.
    std::string Djpeg(const QByteArray& Jpeg)
    {
        const std::string file = folder_.Path().string() + "/picture.jpg";
        // The temporary stream is closed at the end of this statement, so the whole picture is on
        // disk before djpeg opens it. Each call overwrites the same file.
        std::ofstream(file, std::ios::binary).write(Jpeg.constData(), Jpeg.size());
        const auto result = testing_support::RunToolCapture({"djpeg", "-pnm", file});
        if (result.ExitCode != 0) return "djpeg failed: " + result.Output;
        // A PNM file starts with its type on the first line and the size on the second, as in
        // "P6", "320 240", "255". The text between the first two line ends is therefore the size.
        const size_t first = result.Output.find('\n');
        return result.Output.substr(first + 1, result.Output.find('\n', first + 1) - first - 1);
    }
    // A port nothing listens on.
    static int ClosedPort()
    {
        // The port number is read before the server is destroyed on return, so the caller gets a
        // number whose listener has just gone.
        TCameraServer server({"mjpeg", "black", "8x8"});
        return server.Port();
    }

    testing_support::TTempFolder folder_{"netcams"};
    testing_support::TTempFolder cache_{"netcams-cache"};
};

TEST_F(NetworkCameraTest, StreamsAndStillsArePicturesThatDecode)
{
    TCameraServer camera({"mjpeg", "red", "320x240"});
    for (const char* path : {"/axis-cgi/mjpg/video.cgi", "/nolength/video.cgi", "/axis-cgi/jpg/image.cgi"}) {
        TMjpegStream stream;
        std::vector<QByteArray> pictures;
        int connected = 0;
        bool ended = false;
        stream.OnPicture = [&](const QByteArray& Jpeg) { pictures.push_back(Jpeg); };
        stream.OnConnected = [&] { ++connected; };
        stream.OnEnded = [&](const QString&) { ended = true; };
        stream.Start(QUrl(QString("http://%1%2").arg(QString::fromStdString(Host(camera.Port())), path)));
        const bool still = std::string(path).find("jpg/") != std::string::npos;
        // A live stream has to deliver three pictures, which shows that it goes on after the
        // first; a still is a single picture. The callbacks run from the event loop, so the wait
        // has to process events.
        ASSERT_TRUE(ProcessEventsUntil([&] { return pictures.size() >= (still ? 1u : 3u); }, seconds(20))) << path;
        stream.Stop();
        for (const QByteArray& picture : pictures) EXPECT_EQ("320 240", Djpeg(picture)) << path;
        EXPECT_EQ(1, connected) << path;
        if (still) {
            EXPECT_FALSE(stream.Running());
        }
        // Neither a still that has been delivered nor Stop is reported as an ending.
        EXPECT_FALSE(ended) << path;
    }
    TMjpegStream refused;
    QString why;
    refused.OnEnded = [&](const QString& Why) { why = Why; };
    refused.Start(QUrl(QString::fromStdString("http://" + Host(ClosedPort()) + "/axis-cgi/mjpg/video.cgi")));
    // A refused connection is reported through OnEnded with a reason, also from the event loop, so
    // the test waits for the text instead of checking right after Start.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !why.isEmpty(); }, seconds(20)));
    EXPECT_FALSE(refused.Running());
}

TEST_F(NetworkCameraTest, TheLivePanelShowsTheStreamAndStoppingKeepsASnapshot)
{
    TCameraServer camera({"mjpeg", "red", "320x240"});
    TAxisVideoCtrl panel(nullptr);
    panel.resize(400, 400);
    panel.SetStretch(true);
    panel.SetHost(Host(camera.Port()));
    // There is nothing to save before the first picture has arrived.
    EXPECT_FALSE(panel.SaveCurrentImage());
    panel.SetActive(true);
    EXPECT_EQ("GET /axis-cgi/mjpg/video.cgi", camera.Expect("GET"));
    // The size becomes known only from a received picture, so this wait also makes sure that there
    // is one to freeze later.
    ASSERT_TRUE(ProcessEventsUntil([&] { return panel.VideoSize() == QSize(320, 240); }, seconds(20)));
    EXPECT_TRUE(panel.IsPlaying());
    // Stretched into the frame less a pixel each side, in the picture's aspect.
    EXPECT_EQ(QRect(1, 51, 398, 298), panel.MediaControl()->geometry());
    panel.SetStretch(false);
    // Unstretched, the picture keeps its own size and is centred in the whole panel: (400 - 320) /
    // 2 = 40 and (400 - 240) / 2 = 80.
    EXPECT_EQ(QRect(40, 80, 320, 240), panel.MediaControl()->geometry());

    // Stopping while playing writes the last picture to the snapshot file and freezes the panel.
    // GetImage then still returns a picture, in a handle the caller has to free.
    panel.SetActive(false);
    EXPECT_TRUE(panel.Frozen());
    EXPECT_FALSE(panel.IsPlaying());
    ASSERT_TRUE(std::filesystem::exists(TAxisVideoCtrl::SnapshotFileName()));
    HGLOBAL dib = panel.GetImage();
    ASSERT_NE(nullptr, dib);
    const QImage picture = DibHandleToBitmap(dib);
    GlobalFree(dib);
    EXPECT_EQ(QSize(320, 240), picture.size());
    const QColor centre = picture.pixelColor(160, 120);
    // JPEG does not keep colours exactly, so the red is checked with some room and at the centre,
    // away from the edges.
    EXPECT_GT(centre.red(), 230);
    EXPECT_LT(centre.green(), 30);
    // Stopping what is not playing takes no snapshot and keeps the frozen picture.
    std::filesystem::remove(TAxisVideoCtrl::SnapshotFileName());
    panel.SetActive(false);
    EXPECT_TRUE(panel.Frozen());
    EXPECT_FALSE(std::filesystem::exists(TAxisVideoCtrl::SnapshotFileName()));
}

// Adds what the waiting room form needs: English texts, a computer ini in the temporary folder and
// a record of the choices the form hands back.
class WaitingRoomTest : public NetworkCameraTest {
protected:
    void SetUp() override
    {
        // The base has to run first, as it creates the application.
        NetworkCameraTest::SetUp();
        testing_support::ActivateEnglishGlobTexts();
    }
    // The language manager is global, so it is switched off again to keep the English texts from
    // reaching later tests.
    void TearDown() override { GlobalLangManager->SetActive(false); }
    // The setup points to ini_ and its callback holds this, so a form made from it must not
    // outlive the test.
    TWaitingRoomSetup RoomSetup(std::array<std::string, 4> Hosts, bool Live)
    {
        TWaitingRoomSetup setup;
        setup.Interface = 2;
        setup.Hosts = std::move(Hosts);
        setup.Live = Live;
        setup.Stretch = true;
        setup.ComputerIni = &ini_;
        setup.StoreChoices = [this](bool Live, bool Stretch) { choices_.emplace_back(Live, Stretch); };
        return setup;
    }
    // A null entry is allowed, because the form leaves places without a camera null. Being visible
    // is not enough: the picture must have arrived as well.
    static bool Showing(const TCamImage* Camera) { return Camera && Camera->isVisible() && !Camera->Picture().isNull(); }

    // Built from folder_, which as a member of the base class exists before it.
    TMemIniFile ini_{folder_.Path().string() + "/computer.ini"};
    std::vector<std::pair<bool, bool>> choices_;
};

// Four cameras live, the third of which cannot be reached: the other three show their pictures in
// their quarters.
TEST_F(WaitingRoomTest, FourCamerasWithOneUnreachableShowTheOtherThree)
{
    TCameraServer red({"mjpeg", "red", "320x240"}), green({"mjpeg", "green", "320x240"}), blue({"mjpeg", "blue", "320x240"});
    TFullScreenForm form(nullptr, RoomSetup({Host(red.Port()), Host(green.Port()), Host(ClosedPort()), Host(blue.Port())}, true));
    form.show();
    const auto& cams = form.Cameras();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Showing(cams[0]) && Showing(cams[1]) && Showing(cams[3]); }, seconds(20)));
    // The place of the unreachable camera exists but shows no picture; its panel's geometry is
    // still checked below.
    EXPECT_FALSE(Showing(cams[2]));
    EXPECT_TRUE(form.View4Btn->isChecked());
    // With all four in view there is no single camera to choose, so those buttons are disabled.
    EXPECT_FALSE(form.ViewCamBtns[0]->isEnabled());
    const QRect video = form.AxisCamVideoPanel->rect();
    for (size_t i = 0; i < 4; ++i) {
        // The remainder gives the column and the quotient the row: camera 2 is in column 0, row 1,
        // at the lower left.
        const QRect quarter(int(i % 2) * (video.width() / 2), int(i / 2) * (video.height() / 2), video.width() / 2,
                            video.height() / 2);
        EXPECT_EQ(quarter, form.AxisCamPanels[i]->geometry()) << i;
        if (i != 2) {
            // The frame leaves one pixel free on each side. 640x480 has the same 4:3 aspect as the
            // 320x240 pictures, so it gives the same rectangle.
            EXPECT_EQ(FitAspect(QRect(QPoint(), quarter.size()).adjusted(1, 1, -1, -1), QSize(640, 480)), cams[i]->geometry())
                << i;
        }
    }
    EXPECT_GT(cams[1]->Picture().pixelColor(10, 10).green(), 100);
    EXPECT_GT(cams[3]->Picture().pixelColor(10, 10).blue(), 200);
    EXPECT_EQ("GET /axis-cgi/mjpg/video.cgi", red.Expect("GET"));
}

// Without live view one camera shows stills, asked again only on Update, W or a click; the view's
// choices are stored as they are made.
TEST_F(WaitingRoomTest, WithoutLiveViewStillsComeOnlyOnRequest)
{
    TCameraServer first({"mjpeg", "red", "64x48"}), second({"mjpeg", "green", "64x48"});
    // The form reads these when it is built. The stored camera number counts from 1, so 2 means
    // the second button, ViewCamBtns[1].
    ini_.WriteBool("Settings", "WaitingRoomAxisView4", false);
    ini_.WriteInteger("Settings", "WaitingRoomAxisCamIx", 2);
    TFullScreenForm form(nullptr, RoomSetup({Host(first.Port()), Host(second.Port()), "", ""}, false));
    form.show();
    EXPECT_TRUE(form.ViewCamBtns[1]->isChecked());
    EXPECT_TRUE(form.UpdateBtn->isEnabled());
    EXPECT_EQ("GET /axis-cgi/jpg/image.cgi", second.Expect("GET"));
    const auto& cams = form.Cameras();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Showing(cams[0]); }, seconds(20)));
    // The single view uses the first place for whichever camera is chosen, so the second camera's
    // picture is in cams[0].
    EXPECT_EQ(nullptr, cams[1]);
    // Lets the first still finish, so that the requests counted below are the ones made below.
    QTest::qWait(300);
    // Makes a request and returns the request line the second server saw, waiting up to five
    // seconds for it.
    const auto asked = [&](const std::function<void()>& Request) {
        Request();
        const std::string line = second.Expect("GET", std::chrono::milliseconds(5000));
        // The still is answered before the next request.
        QTest::qWait(300);
        return line;
    };
    EXPECT_EQ("GET /axis-cgi/jpg/image.cgi", asked([&] { form.UpdateBtn->click(); }));
    EXPECT_EQ("GET /axis-cgi/jpg/image.cgi", asked([&] { QTest::keyClick(&form, Qt::Key_W); }));
    EXPECT_EQ("GET /axis-cgi/jpg/image.cgi", asked([&] { QTest::mouseClick(form.Cameras()[0], Qt::LeftButton); }));
    // Nothing else asks it: neither time nor the first camera.
    QTest::qWait(500);
    EXPECT_EQ("", second.Expect("GET", std::chrono::milliseconds(300)));
    EXPECT_EQ("", first.Expect("GET", std::chrono::milliseconds(100)));

    form.ViewCamBtns[0]->click();
    // A new ini object reads the same file, so the choice must have been written to disk and not
    // only changed in ini_. Choosing the camera also asks it for a still at once, as the next line
    // checks.
    EXPECT_EQ(1, TMemIniFile(ini_.FileName()).ReadInteger("Settings", "WaitingRoomAxisCamIx", 0));
    EXPECT_EQ("GET /axis-cgi/jpg/image.cgi", first.Expect("GET"));
    // Going live changes the request from the still's path to the stream's, and Update is disabled
    // because pictures now come by themselves.
    form.LiveCk->click();
    EXPECT_TRUE(TMemIniFile(ini_.FileName()).ReadBool("Settings", "WaitingRoomAxisLive", false));
    EXPECT_EQ("GET /axis-cgi/mjpg/video.cgi", first.Expect("GET"));
    EXPECT_FALSE(form.UpdateBtn->isEnabled());
    form.View4Btn->click();
    EXPECT_TRUE(TMemIniFile(ini_.FileName()).ReadBool("Settings", "WaitingRoomAxisView4", false));
    EXPECT_TRUE(form.ViewCamBtns[0]->isEnabled() == false);
    // Only the click on live view went through StoreChoices; the choice of camera and the
    // four-camera view were written to the ini without it. The second value is the stretch setting
    // from RoomSetup.
    ASSERT_EQ(1u, choices_.size());
    EXPECT_EQ(std::make_pair(true, true), choices_[0]);
}

TEST_F(WaitingRoomTest, TheCloseKeysEndTheForm)
{
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool Closes;
    } cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, true}, {Qt::Key_Return, Qt::NoModifier, true},
        {Qt::Key_Space, Qt::NoModifier, true},  {Qt::Key_F, Qt::NoModifier, true},
        {Qt::Key_Space, Qt::ControlModifier, false}, {Qt::Key_X, Qt::NoModifier, false},
    };
    // Each key gets a form of its own, since a closing key ends it. The modifier counts: Space
    // closes, Ctrl+Space does not. A form left open still has the result 0.
    for (const auto& c : cases) {
        TWaitingRoomSetup setup = RoomSetup({"", "", "", ""}, false);
        setup.Interface = 1;
        TFullScreenForm form(nullptr, std::move(setup));
        form.show();
        QTest::keyClick(&form, c.Key, c.Modifiers);
        EXPECT_EQ(c.Closes, !form.isVisible()) << c.Key << " " << c.Modifiers;
        EXPECT_EQ(c.Closes ? QDialog::Accepted : 0, form.result()) << c.Key;
    }
}

}  // namespace
}  // namespace orbenta
