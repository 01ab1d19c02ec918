// The scan routine and its dialog against the scripted stand-in library: the order of the scanner
// calls, the images read and handed over, the dialog's closing, and what is left on the scanner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>

#include <stdexcept>

#include "acquisition/vistascan/VistaScanRecords.h"
#include "foundation/ui/KrLed.h"
#include "plugins/xray_modules/MxSensVistaScanD/tests/VistaScanTestSupport.h"

namespace orbenta::MxSensVistaScanD::test {
namespace {

// Runs the scan routine with its real dialog against a scripted library and judges it mainly by
// the call log. Script lines written beforehand determine the status words and plates that the
// library reports. Library calls and the tests' own notes go into the same log file, so one list
// shows how scanner calls and hand-overs interleave. ExecuteVistaScan returns only when the dialog
// has closed, so a test that must act on the dialog arms WhenDialogShows first. The record tests
// at the end need no dialog: they check the conversion of raw pixels and information bytes
// directly.
class VistaScannerDlgTest : public VistaScanFixture {
protected:
    // One run of the routine with set 1 (zero-based 0), noting each delivered plate in the call log.
    bool Scan(TVistaScanRequest Request = {})
    {
        Request.ParamIndex = 0;
        // The default handler is added only when a test brings none, so tests can substitute one
        // that fails.
        if (!Request.OnImage)
            Request.OnImage = [this](TVistaScannerForm&, HGLOBAL Dib, const TVistaScanFeatures&, const TVistaScanInfo& Info) {
                Note("delivered " + std::to_string(Info.Width()) + "x" + std::to_string(Info.Height()));
                // The handler owns the block it is given and has to free it.
                GlobalFree(Dib);
            };
        return ExecuteVistaScan(Request);
    }
};

TEST_F(VistaScannerDlgTest, APlateIsReadHandedOverAndDeletedAndTheDialogClosesItself)
{
    std::vector<std::string> script = OnePlatePasses();
    script.push_back("plate p1 6 4 0 40000 40000 4 2026 12 30 10 11 12");
    script.push_back("param 1 IntraOral Standard (40um)");
    Script(script);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(Scan());
    // Nobody clicks here; the generous limit only shows that the dialog ends without help.
    EXPECT_LT(clock.elapsed(), 10000);
    const std::vector<std::string> calls = Calls();
    // The exact order matters. The hand-over comes straight after the read, and the plate is
    // deleted only after deactivation but before the scanner is closed. The first deactivation
    // follows the finished plate, the second is the routine's own at its end.
    EXPECT_EQ((std::vector<std::string>{"Open_Scanner 1", "Get_ScannerFeatures", "Get_LightStatus", "Set_ImageFilterMode 0",
                                        "Set_Prescanmode 250", "Aktivate_Scanner", "Get_ImageInfo p1", "Read_DiskImage p1",
                                        "delivered 6x4", "Deaktivate_Scanner", "Deaktivate_Scanner", "Delete_Image p1",
                                        "Close_Scanner"}),
              calls);
    EXPECT_TRUE(Logged("New Status: aTd (02000000)") || Logged("New Status: ATd (06000000)")) << ::testing::PrintToString(link_.Log);
    // A capital letter marks a set bit: 04 is A for active and 02 is T for transport, so 06 reads
    // "ATd" with the data bit, 08, still clear.
    EXPECT_TRUE(Logged("New Status: ATd (06000000)"));
    EXPECT_TRUE(Logged("VistaScan image: Width=6, Height=4, ResX=40000, ResY=40000"));
    EXPECT_TRUE(Logged("Time to close. Closing soon..."));
    EXPECT_TRUE(link_.Messages.empty()) << link_.Messages.front();
    // The routine must unload the library once it is done, not just close the scanner.
    EXPECT_FALSE(VistaScanLoaded());
}

TEST_F(VistaScannerDlgTest, TheStatusLineNamesTheBitsAndTheWord)
{
    // Transport is reported here before the active bit, so the first letter stays small.
    Script({"status 02000000 3", "status 04000001 2", "status 04000000", "plate p1 4 4 0 40000 40000 1 2026 1 1 0 0 0"});
    EXPECT_TRUE(Scan());
    EXPECT_TRUE(Logged("New Status: aTd (02000000)")) << ::testing::PrintToString(link_.Log);
}

// Both images waiting at one status are read one after the other, each handed over before the
// next is asked for.
TEST_F(VistaScannerDlgTest, TwoWaitingImagesAreDeliveredInOrder)
{
    // The last digit of the status word is the number of waiting images, here 04000002.
    std::vector<std::string> script = OnePlatePasses(2);
    script.push_back("plate p1 6 4 0 40000 40000 1 2026 1 1 0 0 0");
    script.push_back("plate p2 8 4 0 40000 40000 2 2026 1 1 0 0 0");
    Script(script);
    EXPECT_TRUE(Scan());
    const std::vector<std::string> calls = Calls();
    const ptrdiff_t first = IndexOf(calls, "delivered 6x4"), second = IndexOf(calls, "Get_ImageInfo p2");
    // A missing entry has index -1, which would satisfy the comparison with the second plate
    // below, so its presence is checked first.
    ASSERT_GE(first, 0) << ::testing::PrintToString(calls);
    EXPECT_LT(IndexOf(calls, "Read_DiskImage p1"), first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, IndexOf(calls, "delivered 8x4"));
    EXPECT_LT(IndexOf(calls, "Delete_Image p1"), IndexOf(calls, "Delete_Image p2"));
}

TEST_F(VistaScannerDlgTest, WithReadOnCloseTheImagesAreReadOnlyAsTheDialogCloses)
{
    std::vector<std::string> script = OnePlatePasses();
    script.push_back("plate p1 6 4 0 40000 40000 1 2026 1 1 0 0 0");
    Script(script);
    TVistaScanRequest request;
    request.ReadOnClose = true;
    EXPECT_TRUE(Scan(request));
    const std::vector<std::string> calls = Calls();
    // The transport's end deactivates the scanner first; the image is read when the dialog ends.
    const ptrdiff_t deactivated = IndexOf(calls, "Deaktivate_Scanner");
    ASSERT_GE(deactivated, 0) << ::testing::PrintToString(calls);
    // An image that was never read has index -1 and fails this check as well.
    EXPECT_GT(IndexOf(calls, "Read_DiskImage p1"), deactivated) << ::testing::PrintToString(calls);
    EXPECT_TRUE(Contains(calls, "Delete_Image p1"));
}

// A plate whose hand-over fails stays on the scanner: only handed-over images are deleted.
TEST_F(VistaScannerDlgTest, APlateWhoseDeliveryFailsIsNotDeleted)
{
    std::vector<std::string> script = OnePlatePasses();
    script.push_back("plate p1 6 4 0 40000 40000 1 2026 1 1 0 0 0");
    Script(script);
    TVistaScanRequest request;
    request.OnImage = [](TVistaScannerForm&, HGLOBAL Dib, const TVistaScanFeatures&, const TVistaScanInfo&) {
        // The handler still owns the block when it fails, so it frees it before throwing.
        GlobalFree(Dib);
        throw std::runtime_error("The database is gone");
    };
    // A failed hand-over does not make the routine report failure; the exception's text is shown
    // as a message instead.
    EXPECT_TRUE(Scan(request));
    const std::vector<std::string> calls = Calls();
    EXPECT_TRUE(Contains(calls, "Read_DiskImage p1"));
    EXPECT_FALSE(Contains(calls, "Delete_Image p1")) << ::testing::PrintToString(calls);
    EXPECT_EQ(std::vector<std::string>{"The database is gone"}, link_.Messages);
}

// A size no plate has is refused before anything is allocated or read.
TEST_F(VistaScannerDlgTest, AnImageSizeBeyondAnyPlateIsNotRead)
{
    std::vector<std::string> script = OnePlatePasses();
    // A side of 20000 is beyond 16384, the largest one that the byte-wise record test below
    // accepts.
    script.push_back("plate p1 20000 4 0 40000 40000 1 2026 1 1 0 0 0");
    Script(script);
    EXPECT_TRUE(Scan());
    const std::vector<std::string> calls = Calls();
    EXPECT_TRUE(Contains(calls, "Get_ImageInfo p1"));
    EXPECT_FALSE(Contains(calls, "Read_DiskImage p1"));
    EXPECT_FALSE(Contains(calls, "Delete_Image p1"));
    ASSERT_FALSE(link_.Messages.empty());
    EXPECT_EQ("VistaScan image size is invalid: 20000 x 4", link_.Messages.front());
}

TEST_F(VistaScannerDlgTest, ARadiusOfZeroIsRefusedWithoutADialogAndTheLibraryIsFreed)
{
    // A complete plate is scripted, so the radius is the only thing that can stop this scan.
    Script(OnePlatePasses());
    TVistaScanRequest request;
    request.GaussianRadius = 0;
    bool shown = false;
    WhenDialogShows([&](TVistaScannerForm&) { shown = true; });
    EXPECT_FALSE(Scan(request));
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(std::vector<std::string>{"The value of 'Gaussian radius' is invalid: 0"}, link_.Messages);
    // The radius is checked before the scanner is opened: not one library call is logged.
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(VistaScanLoaded());
}

TEST_F(VistaScannerDlgTest, WithoutTheLibraryTheRoutineNamesItAndScansNothing)
{
    SetVistaScanFolder(folder_.PathOf("none"));
    // False stands for a scan that could not begin; compare the failed open below, which still
    // returns true.
    EXPECT_FALSE(Scan());
    ASSERT_EQ(1u, link_.Messages.size());
    // Only the path is searched for, so the rest of the message may vary.
    EXPECT_NE(std::string::npos, link_.Messages[0].find(folder_.PathOf("none") + "/libVistaScan.so")) << link_.Messages[0];
}

TEST_F(VistaScannerDlgTest, AFailedOpenEndsTheRoutineWithTheScannersText)
{
    Script({"result Open_Scanner -1001"});
    EXPECT_TRUE(Scan());
    // A scanner that did not open is neither deactivated nor closed.
    EXPECT_EQ(std::vector<std::string>{"Open_Scanner 1"}, Calls());
    EXPECT_EQ(std::vector<std::string>{"Scanner not found"}, link_.Messages);
    EXPECT_FALSE(VistaScanLoaded());
}

// A close request while scanning closes the dialog a second later, not at once.
TEST_F(VistaScannerDlgTest, ACloseRequestClosesTheDialogAfterOneSecond)
{
    Script({"status 04000000"});
    TVistaScanRequest request;
    // Together with a script without plates, this leaves the close button as the only reason for
    // the dialog to end.
    request.ScanMany = true;
    qint64 asked = 0, closed = 0;
    QElapsedTimer clock;
    clock.start();
    bool stillOpen = false;
    WhenDialogShows([&](TVistaScannerForm& Form) {
        asked = clock.elapsed();
        Form.CloseBtn->click();
        // The timer belongs to the form and fires in the dialog's own event loop. If the form were
        // gone within 300 ms, stillOpen would stay false and the test would fail.
        QTimer::singleShot(300, &Form, [&] { stillOpen = Form.isVisible(); });
    });
    EXPECT_TRUE(Scan(request));
    closed = clock.elapsed();
    EXPECT_TRUE(stillOpen);
    // The lower bound is 900 rather than 1000 because a timer may fire slightly early.
    EXPECT_GE(closed - asked, 900);
    EXPECT_LT(closed - asked, 5000);
    EXPECT_TRUE(Logged("Closing soon..."));
}

// With "Scan many" the dialog stays after a plate; the scanner is not deactivated meanwhile.
TEST_F(VistaScannerDlgTest, ScanManyKeepsTheScannerActiveAfterAPlate)
{
    std::vector<std::string> script = OnePlatePasses();
    script.push_back("plate p1 6 4 0 40000 40000 1 2026 1 1 0 0 0");
    Script(script);
    TVistaScanRequest request;
    request.ScanMany = true;
    WhenDialogShows([&](TVistaScannerForm& Form) {
        // The delay gives the scripted plate time to pass before the close request.
        QTimer::singleShot(1500, &Form, [&Form] { Form.CloseBtn->click(); });
    });
    EXPECT_TRUE(Scan(request));
    const std::vector<std::string> calls = Calls();
    EXPECT_TRUE(Contains(calls, "delivered 6x4"));
    // Only the routine's own deactivation at the end.
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "Deaktivate_Scanner")) << ::testing::PrintToString(calls);
    EXPECT_FALSE(Logged("Time to close. Closing soon..."));
}

TEST_F(VistaScannerDlgTest, AScannerErrorEndsThePollAndItsDiagnosisIsShownOnce)
{
    // The second status, 14000000, is the active bit 04 plus the error bit 10; the diag line
    // supplies one code for each of the four slots.
    Script({"status 04000000 2", "status 14000000", "diag 0 7 0 3"});
    WhenDialogShows([&](TVistaScannerForm& Form) {
        // The dialog stays open for half a second after it shows, so a poll that went on after the
        // error would repeat its message.
        QTimer::singleShot(500, &Form, [&Form] { Form.CloseBtn->click(); });
    });
    EXPECT_TRUE(Scan());
    // Slots with code 0 are listed too, so the text always has four lines here.
    EXPECT_EQ(std::vector<std::string>{"VistaScan software error:\r\n\r\n Slot 1: code= 0\r\n Slot 2: code= 7\r\n"
                                       " Slot 3: code= 0\r\n Slot 4: code= 3\r\n"},
              link_.Messages);
}

TEST_F(VistaScannerDlgTest, TheModelWithTwoSlotsHidesSlotsThreeAndFour)
{
    Script({"status 04000000", "features 12 1"});
    bool hidden = false, eraseShown = false;
    WhenDialogShows([&](TVistaScannerForm& Form) {
        // A child widget is invisible whenever its dialog is, so the values are taken before the
        // click, and the visible first slot proves that the others are really hidden.
        hidden = !Form.SlotLeds[2]->isVisible() && !Form.SlotLeds[3]->isVisible() && Form.SlotLeds[0]->isVisible();
        eraseShown = Form.AutoEraseCk->isVisible();
        Form.CloseBtn->click();
    });
    EXPECT_TRUE(Scan());
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(eraseShown);
    // Where the scanner offers erasing, the mode is also sent to it.
    EXPECT_TRUE(Contains(Calls(), "SetEraseMode 1"));
}

// Reconnect closes and opens the scanner again with the same set; Eject runs the belt out and
// back and activates the scanner again.
TEST_F(VistaScannerDlgTest, ReconnectAndEjectDriveTheScannerInTheirOrder)
{
    Script({"status 04000000"});
    bool idleButtons = false;
    WhenDialogShows([&](TVistaScannerForm& Form) {
        // Shortens the belt run so that the test does not wait for the normal time.
        Form.EjectBeltMs = 50;
        // The wait lets the first activation finish, since its calls must lie before the
        // "reconnect" mark.
        QTimer::singleShot(200, &Form, [&] {
            idleButtons = Form.ReconnectBtn->isEnabled() && Form.EjectBtn->isEnabled();
            Note("reconnect");
            Form.ReconnectBtn->click();
            // The click returns only after its scanner calls are made, so each note in the log
            // separates one button's calls from the next.
            Note("eject");
            Form.EjectBtn->click();
            Note("done");
            Form.CloseBtn->click();
        });
    });
    EXPECT_TRUE(Scan());
    EXPECT_TRUE(idleButtons);
    std::vector<std::string> calls = Calls();
    const auto from = std::find(calls.begin(), calls.end(), "reconnect");
    ASSERT_NE(calls.end(), from) << ::testing::PrintToString(calls);
    const std::vector<std::string> steps(from, std::find(from, calls.end(), "done"));
    // Reconnecting repeats the filter and prescan settings before activation but does not query
    // the features or the light again. Ejecting leaves the scanner open and needs no new settings.
    EXPECT_EQ((std::vector<std::string>{"reconnect", "Deaktivate_Scanner", "Close_Scanner", "Open_Scanner 1",
                                        "Set_ImageFilterMode 0", "Set_Prescanmode 250", "Aktivate_Scanner", "eject",
                                        "Deaktivate_Scanner", "Run_Beltdrive 255", "Run_Beltdrive 0", "Aktivate_Scanner"}),
              steps);
}

// While a plate is transported each prescan line, reversed, becomes the picture's top row and the
// older ones move down; without a plate the picture is black again.
TEST_F(VistaScannerDlgTest, PrescanLinesScrollIntoThePictureWhileAPlateMoves)
{
    Script({"status 07000000 40", "status 04000000"});
    // A grey value is never -1, so a timer that did not fire shows up as a failure.
    int top0 = -1, top249 = -1, second0 = -1, bottom = -1, afterwards = -1;
    TVistaScanRequest request;
    // The dialog has to outlive the transport so that the picture can be looked at again
    // afterwards.
    request.ScanMany = true;
    WhenDialogShows([&](TVistaScannerForm& Form) {
        QTimer::singleShot(100, &Form, [&] {
            const QImage& picture = Form.Prescan();
            top0 = qGray(picture.pixel(0, 0));
            top249 = qGray(picture.pixel(249, 0));
            second0 = qGray(picture.pixel(0, 1));
            bottom = qGray(picture.pixel(0, picture.height() - 1));
        });
        QTimer::singleShot(1500, &Form, [&] {
            afterwards = qGray(Form.Prescan().pixel(0, 0));
            Form.CloseBtn->click();
        });
    });
    EXPECT_TRUE(Scan(request));
    // A line of 250 points running from 0 to 249 is reversed, so column 0 shows 249 and column 249
    // shows 0.
    EXPECT_EQ(249, top0);
    EXPECT_EQ(0, top249);
    EXPECT_EQ(249, second0) << "the line before moved down";
    // After 100 ms the lines have not yet scrolled down to the last row.
    EXPECT_EQ(0, bottom);
    EXPECT_EQ(0, afterwards);
}

// The records as the library fills them, and the pixels turned into the DIB the program keeps.
TEST(VistaScanRecordsTest, ThePixelSizeBecomesPixelsPerMetreAndZeroStaysZero)
{
    // The result is 1,000,000,000 divided by the size in nanometres, rounded: 60000 gives 16666.67
    // and thus 16667. If either direction is zero, both become zero.
    const struct {
        int32_t ResX, ResY, XPels, YPels;
    } cases[] = {{40000, 40000, 25000, 25000}, {0, 40000, 0, 0}, {40000, 0, 0, 0}, {30000, 60000, 33333, 16667}};
    for (const auto& c : cases) {
        std::vector<uint16_t> pixels(4 * 2, 1000);
        HGLOBAL dib = ScanToGrayDib(pixels, 4, 2, c.ResX, c.ResY);
        ASSERT_NE(nullptr, dib);
        {
            // The inner scope ends the lock before GlobalFree releases the block.
            TLockedBlock locked(dib);
            const TPicture picture = PictureOf(locked.Data());
            EXPECT_EQ(c.XPels, picture.XPels) << c.ResX;
            EXPECT_EQ(c.YPels, picture.YPels) << c.ResY;
        }
        GlobalFree(dib);
    }
}

TEST(VistaScanRecordsTest, TheScannersRowsComeOutUprightAndInverted)
{
    // Top row first, dark where the picture is light: 3 x 2.
    std::vector<uint16_t> pixels{0xFFFF, 0xEFFF, 0xDFFF, 0x2FFF, 0x1FFF, 0x0FFF};
    // Complementing turns the first row into 0x0000, 0x1000, 0x2000 and the second into 0xD000,
    // 0xE000, 0xF000. The second row is then stored first, because a DIB with positive height
    // keeps its bottom row first.
    InvertAndMirrorScan(pixels, 3, 2);
    HGLOBAL dib = ScanToGrayDib(pixels, 3, 2, 0, 0);
    ASSERT_NE(nullptr, dib);
    {
        TLockedBlock locked(dib);
        const TPicture picture = PictureOf(locked.Data());
        EXPECT_TRUE(RisesInReadingOrder(picture)) << ::testing::PrintToString(picture.Rows);
    }
    GlobalFree(dib);
}

TEST(VistaScanRecordsTest, InvertAndMirrorComplementsEveryPixelAndReversesTheRows)
{
    // Rows change places but columns do not: in the 3 x 3 case the output begins with 7, 8, 9
    // complemented, in that order. An odd height leaves the middle row in place, yet it must still
    // be complemented, as 0x8000 to 0x7FFF shows.
    const struct {
        int32_t width, height;
        std::vector<uint16_t> pixels, expected;
    } cases[] = {
        {2, 1, {0x0000, 0x1234}, {0xFFFF, 0xEDCB}},
        {2, 2, {1, 2, 3, 4}, {0xFFFC, 0xFFFB, 0xFFFE, 0xFFFD}},
        {1, 3, {0x0001, 0x8000, 0xFFFF}, {0x0000, 0x7FFF, 0xFFFE}},
        {3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9},
         {0xFFF8, 0xFFF7, 0xFFF6, 0xFFFB, 0xFFFA, 0xFFF9, 0xFFFE, 0xFFFD, 0xFFFC}},
    };
    for (const auto& c : cases) {
        // The function works in place, so it gets a copy and the table stays constant.
        std::vector<uint16_t> pixels = c.pixels;
        InvertAndMirrorScan(pixels, c.width, c.height);
        EXPECT_EQ(pixels, c.expected) << c.width << " x " << c.height;
    }
}

TEST(VistaScanRecordsTest, SlotsDatesAndSizesAreReadByteWise)
{
    TVistaScanInfo info;
    // Sizes are stored low byte first: 0x00, 0x40 is 0x4000. Width starts at byte 0 and height at
    // byte 4.
    info.Bytes[0] = 0x00;
    info.Bytes[1] = 0x40;  // 16384
    info.Bytes[4] = 0x01;
    info.Bytes[5] = 0x40;  // 16385
    EXPECT_EQ(16384, info.Width());
    EXPECT_EQ(16385, info.Height());
    // 16384 is still accepted and 16385 is not; one side beyond the limit is enough to refuse the
    // image.
    EXPECT_FALSE(info.SizeAccepted());
    info.Bytes[4] = 0x00;
    EXPECT_TRUE(info.SizeAccepted());
    TDateTime time = 0;
    EXPECT_FALSE(info.ScanTime(time)) << "a zero date is no date";
    // The year is low byte first as well, 0x07EA; month, day and hour follow as single bytes.
    info.Bytes[30] = 0xEA;
    info.Bytes[31] = 0x07;  // 2026
    info.Bytes[32] = 2;
    info.Bytes[33] = 29;
    EXPECT_FALSE(info.ScanTime(time)) << "2026 has no 29 February";
    info.Bytes[33] = 28;
    info.Bytes[34] = 13;
    EXPECT_TRUE(info.ScanTime(time));
    EXPECT_EQ(EncodeDateTime(2026, 2, 28, 13, 0, 0, 0), time);
    // A slot number needs exactly one set bit: 0x80 is slot 8, while 5 has two bits and gives 0,
    // the value for no slot.
    const struct {
        uint8_t Mask;
        int32_t Slot;
    } masks[] = {{1, 1}, {4, 3}, {0x80, 8}, {0, 0}, {5, 0}, {0xFF, 0}};
    for (const auto& s : masks) EXPECT_EQ(s.Slot, VistaScanSlot(s.Mask)) << int(s.Mask);
}

}  // namespace
}  // namespace orbenta::MxSensVistaScanD::test
