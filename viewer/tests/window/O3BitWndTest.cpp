/*
 * Drives a single bitmap window through loading, painting, zooming, panning, maximising and full
 * screen, and checks the outcome in grabbed pixels, rectangles, captions and the fake host's
 * counters. The fixture installs that host in the global ImageWindowHost before a window exists,
 * and a test then calls MakeWindow, passes a DIB and perhaps a photo record to SetDibHandle, and
 * acts on the window. Synthetic images with a known colour per pixel make geometry errors visible
 * as wrong colours, while flat grey ones serve where only sizes matter. Records stay owned by the
 * test; the window merely points to them.
 */
#include "viewer/window/O3BitWnd.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTimer>

#include <cstring>
#include <functional>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/PhotoDisplayData.h"
#include "model/records/PhotoData.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {
namespace {

// The main window's side, recorded.
class TTestHost : public IImageWindowHost {
public:
    // Tests change these fields directly between steps, and the window sees the new value when it
    // next asks, because the overrides read them afresh on each call.
    TImageWindowSettings Settings;
    int32_t Wheel = 1;
    bool RoleAllowed = true;
    int Thumbnails = 0;
    int Saves = 0;
    const TImageWindowSettings& WindowSettings() override { return Settings; }
    int32_t WheelFunction() override { return Wheel; }
    bool IsCurrentWindow(const TO3BitmapWindow&) override { return true; }
    bool IsSmallAreaWindow(const TO3BitmapWindow&) override { return false; }
    bool CheckRoleFunction(int32_t) override { return RoleAllowed; }
    void RefreshThumbnail(TO3BitmapWindow&) override { ++Thumbnails; }
    void SaveImageChanges(TO3BitmapWindow&) override { ++Saves; }
};

// The colour of the synthetic image's pixel (X, Y), y downwards: gradients in both directions,
// the top-left pixel marked pure red.
QRgb SyntheticColour(int X, int Y) { return X == 0 && Y == 0 ? qRgb(255, 0, 0) : qRgb(X * 6, Y * 12, 100); }

// A 24-bit DIB of the synthetic image; rows stored bottom-up, blue-green-red.
HGLOBAL SyntheticDib(int Width, int Height) {
    size_t Size = 0;
    HGLOBAL Handle = DibCreateHandle(Width, Height, 24, 0, Size);
    // A 24-bit DIB has no palette, so the pixel rows start directly behind the header.
    auto* Bits = static_cast<uint8_t*>(GlobalLock(Handle)) + sizeof(TBitmapInfoHeader);
    // DIB rows are padded to a multiple of four bytes: 40 pixels take 120 bytes and need no
    // padding, 41 pixels take 123 and are stored as 124. Without the rounding, rows would shear at
    // widths that are no multiple of four.
    const int RowBytes = (Width * 3 + 3) & ~3;
    for (int Y = 0; Y < Height; ++Y) {
        // Image row 0 goes to the end of the buffer: with a height of 20 it is stored as row 19,
        // and row 19 is stored first.
        uint8_t* Row = Bits + (Height - 1 - Y) * RowBytes;
        for (int X = 0; X < Width; ++X) {
            // The gradients have to stay within a byte. For the 40 x 20 image the tests use, the
            // largest values are 39 * 6 = 234 and 19 * 12 = 228; a much larger image would wrap
            // and repeat colours.
            const QRgb C = SyntheticColour(X, Y);
            Row[X * 3] = static_cast<uint8_t>(qBlue(C));
            Row[X * 3 + 1] = static_cast<uint8_t>(qGreen(C));
            Row[X * 3 + 2] = static_cast<uint8_t>(qRed(C));
        }
    }
    GlobalUnlock(Handle);
    return Handle;
}

HGLOBAL GrayDib(int Width, int Height) {
    size_t Size = 0;
    HGLOBAL Handle = DibCreateGrayHandle(Width, Height, 8, Size);
    auto* Dib = static_cast<uint8_t*>(GlobalLock(Handle));
    // An 8-bit DIB carries 256 palette entries of four bytes between header and pixels. The fill
    // skips both and covers the rest of the block, row padding included, with the value 128.
    std::memset(Dib + sizeof(TBitmapInfoHeader) + 256 * 4, 128, Size - sizeof(TBitmapInfoHeader) - 256 * 4);
    GlobalUnlock(Handle);
    return Handle;
}

// Member order matters here: Window is destroyed before Parent, so the unique_ptr deletes the
// child while its parent still exists. The other way round, Parent would delete its child first
// and the unique_ptr would delete it again.
class ImageWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orbenta::testing::TestApp();
        // The language manager is global and may already have been activated by another suite in
        // the same process, in which case it is left as it is.
        if (GlobalLangManager->IsActive()) return;
        GlobalLangManager->SetLangId(9);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->SetActive(true);
    }
    void SetUp() override {
        Host.Settings.UseResampling = false;  // nearest neighbour: every shown pixel is one image pixel
        ImageWindowHost = &Host;
        // A maximised window fills the parent, so this size is what the maximising test expects to
        // find.
        Parent.resize(400, 300);
    }
    // Host dies with the fixture, so the global pointer to it is cleared before the next test
    // starts.
    void TearDown() override { ImageWindowHost = nullptr; }

    // A window of Width x Height inside the parent.
    TO3BitmapWindow& MakeWindow(int Width, int Height, uint8_t Options = 0x37) {
        // A second call in one test replaces the window, and references from the first call become
        // invalid.
        Window = std::make_unique<TO3BitmapWindow>(&Parent);
        Window->setObjectName("TestWindow");
        Window->Options = Options;
        Window->setGeometry(10, 10, Width, Height);
        // Parent is not shown, and Qt holds back resize events for hidden widgets, so the layout
        // is computed by calling DoResize directly. Options are set beforehand because caption and
        // border reduce the client area.
        Window->DoResize();
        return *Window;
    }
    std::unique_ptr<TPhotoData> Record(uint32_t Flags = TPhotoData::DefaultFlags) {
        auto R = TPhotoData::CreateFor("P1", "I1", 7, GlobalLangManager.get());
        // The flags are replaced, not added to, which is why callers that want the defaults as
        // well pass DefaultFlags | something. The 7 given to CreateFor reappears as "v7" in the
        // left caption.
        R->Flags = Flags;
        return R;
    }
    // HandleMouseWheel takes its position in screen coordinates, so points inside the window have
    // to be converted first.
    QPoint ScreenPoint(int X, int Y) const { return Window->mapToGlobal(QPoint(X, Y)); }

    TTestHost Host;
    QWidget Parent;
    std::unique_ptr<TO3BitmapWindow> Window;
};

TEST_F(ImageWindow, ShowsTheImageUprightAndCentredInTheOutsideColour) {
    Host.Settings.OutsideColor = QColor(0, 0, 80);
    // No caption, no border: the client area is the whole 120 x 100 window. The 40 x 20 image is
    // fitted by width at scale 3 (120 x 60) and centred vertically: rows 20 to 79.
    TO3BitmapWindow& W = MakeWindow(120, 100, 0);
    W.SetDibHandle(SyntheticDib(40, 20), nullptr, false, true);
    // Right and bottom are exclusive: row 79 is the last image row and row 80 already shows the
    // outside colour.
    ASSERT_EQ(W.GetDestRect(), (TRect{0, 20, 120, 80}));
    const QImage Shot = W.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(QSize(120, 100), Shot.size());
    int Wrong = 0;
    for (int Y = 0; Y < 100; ++Y) {
        for (int X = 0; X < 120; ++X) {
            // Each image pixel covers a 3 x 3 block. Window pixel (7, 26) belongs to image pixel
            // (7 / 3, 6 / 3) = (2, 2) and has to show the colour (12, 24, 100).
            const QRgb Expected = Y < 20 || Y >= 80 ? qRgb(0, 0, 80) : SyntheticColour(X / 3, (Y - 20) / 3);
            // The alpha byte is forced to opaque on the grabbed side because qRgb sets it on the
            // expected side. The increment sits behind the && so that it counts mismatches alone;
            // the first five are printed and the rest merely counted.
            if ((Shot.pixel(X, Y) | 0xFF000000) != Expected && ++Wrong <= 5) {
                ADD_FAILURE() << "pixel " << X << "," << Y << ": " << std::hex << Shot.pixel(X, Y) << " not "
                              << Expected;
            }
        }
    }
    EXPECT_EQ(0, Wrong);
    // The marked corner lands top left.
    EXPECT_EQ(qRgb(255, 0, 0), Shot.pixel(1, 21) | 0xFF000000);
    // isVisible() would be false in any case since Parent is not shown; isVisibleTo asks whether
    // the bar would appear if the window did.
    EXPECT_FALSE(W.HorzScrollBar()->isVisibleTo(&W));
    EXPECT_FALSE(W.VertScrollBar()->isVisibleTo(&W));
}

TEST_F(ImageWindow, SmoothResamplingKeepsTheCornerInPlace) {
    Host.Settings.UseResampling = true;
    TO3BitmapWindow& W = MakeWindow(120, 100, 0);
    W.SetDibHandle(SyntheticDib(40, 20), nullptr, false, true);
    const QImage Shot = W.grab().toImage();
    // Smoothing blends neighbours, so this test uses thresholds instead of exact colours. Pixel
    // (1, 21) is the middle of the red corner's 3 x 3 block, where the blend is weakest.
    const QRgb Corner = Shot.pixel(1, 21);
    EXPECT_GT(qRed(Corner), 200);
    EXPECT_LT(qGreen(Corner), 60);
    // 118 / 3 = 39 and (22 - 20) / 3 = 0, so this is image pixel (39, 0) with the colour (234, 0,
    // 100). Its blue part tells it apart from the marked corner, which has none.
    const QRgb FarRight = Shot.pixel(118, 22);  // top right: x gradient high, not red
    EXPECT_GT(qRed(FarRight), 200);
    EXPECT_GT(qBlue(FarRight), 60);
    // This point lies in the strip above the image, and OutsideColor was left at its default here.
    EXPECT_EQ(qRgb(0, 0, 0), Shot.pixel(60, 10) | 0xFF000000);
}

TEST_F(ImageWindow, CloseDibEmptiesTheWindow) {
    TO3BitmapWindow& W = MakeWindow(200, 150);
    auto R = Record(TPhotoData::DefaultFlags | PhotoFlagInvert);
    W.SetDibHandle(GrayDib(100, 300), R.get(), false, true);
    // The zoom brings up the vertical scroll bar, so that the check after CloseDib proves the bar
    // was taken away and not just absent from the start.
    W.SetZoom(false, 2.0f);
    EXPECT_TRUE(W.VertScrollBar()->isVisibleTo(&W));
    EXPECT_NE(nullptr, W.GetOrgDibHandle());
    W.CloseDib();
    EXPECT_EQ(nullptr, W.GetOrgDibHandle());
    EXPECT_EQ(nullptr, W.PhotoData());
    EXPECT_FALSE(W.HorzScrollBar()->isVisibleTo(&W));
    EXPECT_FALSE(W.VertScrollBar()->isVisibleTo(&W));
    EXPECT_FALSE(W.GetCalculator().Valid());
    // The grab comes before the caption checks because painting is what brings the captions up to
    // date.
    const QImage Shot = W.grab().toImage();
    EXPECT_EQ("?", W.LeftCaption());
    EXPECT_EQ("", W.RightCaption());
    const TRect View = W.GetCalculator().GetViewRect();
    // A sample of every seventh pixel in both directions is enough to find remains of the grey
    // image in the view.
    for (int Y = View.Top; Y < View.Bottom; Y += 7)
        for (int X = View.Left; X < View.Right; X += 7) ASSERT_EQ(qRgb(0, 0, 0), Shot.pixel(X, Y) | 0xFF000000);
}

TEST_F(ImageWindow, GrabOrgDibHandleHandsTheImageOver) {
    TO3BitmapWindow& W = MakeWindow(200, 150);
    HGLOBAL Dib = GrayDib(10, 10);
    W.SetDibHandle(Dib, nullptr, false, true);
    EXPECT_EQ(Dib, W.GetOrgDibHandle());
    // Grabbing returns the same handle and passes ownership to the caller; the window forgets it,
    // as the next check shows. GlobalFree returns null on success, which confirms that the block
    // had not been freed already.
    EXPECT_EQ(Dib, W.GrabOrgDibHandle());
    EXPECT_EQ(nullptr, W.GetOrgDibHandle());
    EXPECT_EQ(nullptr, GlobalFree(Dib));  // still a live block, now ours
}

TEST_F(ImageWindow, CaptionsNameFiltersZoomAndLevels) {
    TO3BitmapWindow& W = MakeWindow(300, 200);
    auto R = Record(TPhotoData::DefaultFlags | PhotoFlagInvert | PhotoFlagSharpen);
    R->CreatedTime = EncodeDate(2024, 2, 29);
    W.SetDibHandle(GrayDib(60, 40), R.get(), false, true);
    W.LastPoint = {150, 100};
    W.SetZoom(false, 1.5f);
    W.grab();
    // The first comparison ties the words to their language resource numbers, the second pins the
    // resulting text. No contrast or brightness appears yet, because the record still has its
    // initial display levels.
    EXPECT_EQ(GetLangStr(256) + " " + GetLangStr(393) + " " + GetLangStr(255) + " 150%", W.RightCaption());
    EXPECT_EQ("NEG SHARP Zoom 150%", W.RightCaption());
    ASSERT_FALSE(R->GetCreatedDateText().empty());
    EXPECT_EQ("v7  " + R->GetCreatedDateText(), W.LeftCaption());

    // Assigning instead of or-ing drops the invert and sharpen flags, so NEG and SHARP have to
    // disappear from the caption.
    R->Flags = TPhotoData::DefaultFlags | PhotoFlagMedian | PhotoFlagClaheFilter;
    // The carriage return ends the first line; the caption shows the notes up to there.
    R->Notes = "first line\rsecond";
    R->Display.Shadow = 0.1;
    R->Display.Highlight = 0.7;
    R->Display.Gamma = 0.5;
    // At factor 1.0 the zoom part is left out of the caption, so the text ends with the levels.
    W.SetZoom(false, 1.0f);
    W.grab();
    EXPECT_EQ("MF Clahe C70 B60 G-0.5", W.RightCaption());
    EXPECT_EQ("v7  " + R->GetCreatedDateText() + "  first line", W.LeftCaption());

    // Without a date the caption names none, not the null date.
    R->CreatedTime = 0;
    // Nothing but the record has changed, so this also checks that a repaint rereads it.
    W.grab();
    EXPECT_EQ("v7  first line", W.LeftCaption());
}

TEST_F(ImageWindow, DocumentsFitTheWidthAndScrollOnlyVertically) {
    TO3BitmapWindow& W = MakeWindow(300, 200);
    auto Letter = Record(TPhotoData::DefaultFlags | PhotoFlagIsLetter);
    W.SetDibHandle(GrayDib(100, 400), Letter.get(), false, true);
    // The letter flag in the record selects document mode, not the shape of the image: the second
    // half of the test loads the same 100 x 400 size without the flag and gets it fitted whole,
    // without bars.
    EXPECT_TRUE(W.GetCalculator().DocumentMode());
    EXPECT_TRUE(W.VertScrollBar()->isVisibleTo(&W));
    EXPECT_FALSE(W.HorzScrollBar()->isVisibleTo(&W));
    // The bar sizes count from the next recalculation, here a resize.
    W.DoResize();
    const TRect Dest = W.GetDestRect();
    EXPECT_EQ(0, Dest.Left);
    EXPECT_EQ(W.GetCalculator().GetClientRect().Right - W.VertScrollBar()->sizeHint().width(), Dest.Right);
    // The vertical bar pans the page.
    W.VertScrollBar()->setValue(W.VertScrollBar()->maximum());
    // With the bar at its end, the visible source part has to reach the last of the 400 image
    // rows.
    EXPECT_EQ(400, W.GetCalculator().GetSourceRect().Bottom);
    // A page down from the top moves by the visible height less a tenth.
    W.VertScrollBar()->setValue(0);
    const int32_t Visible = W.GetCalculator().GetSourceRect().Bottom;
    W.ScrollPage(true);
    // With 50 rows visible, for example, a page would move by 50 - 5 = 45, leaving a tenth of
    // overlap for the reader. One row of tolerance covers rounding between bar positions and image
    // rows.
    EXPECT_NEAR(Visible - Visible / 10, W.GetCalculator().GetSourceRect().Top, 1);

    auto Image = Record();
    W.SetDibHandle(GrayDib(100, 400), Image.get(), false, true);
    EXPECT_FALSE(W.GetCalculator().DocumentMode());
    EXPECT_FALSE(W.VertScrollBar()->isVisibleTo(&W));
}

TEST_F(ImageWindow, ZoomClampsAndSkipsTheCurrentFactor) {
    TO3BitmapWindow& W = MakeWindow(300, 200);
    W.SetDibHandle(GrayDib(60, 40), nullptr, false, true);
    // Factors are limited to the range 1 to 50: 0.5 becomes 1.0, which counts as not zoomed, and
    // 80 becomes 50.
    W.SetZoom(false, 0.5f);
    EXPECT_DOUBLE_EQ(1.0, W.GetZoom());
    EXPECT_FALSE(W.IsZoomed());
    W.SetZoom(false, 80.0f);
    EXPECT_DOUBLE_EQ(50.0, W.GetZoom());
    EXPECT_TRUE(W.IsZoomed());
    EXPECT_TRUE(W.HorzScrollBar()->isVisibleTo(&W));
    EXPECT_TRUE(W.VertScrollBar()->isVisibleTo(&W));
    W.ResetZoom();
    EXPECT_DOUBLE_EQ(1.0, W.GetZoom());
    EXPECT_FALSE(W.HorzScrollBar()->isVisibleTo(&W));
}

TEST_F(ImageWindow, WheelZoomsInStepsWithinLimits) {
    TO3BitmapWindow& W = MakeWindow(300, 200);
    auto R = Record();
    W.SetDibHandle(GrayDib(60, 40), R.get(), false, true);
    const QPoint Inside = ScreenPoint(150, 100);
    struct TStep {
        int Delta;
        Qt::KeyboardModifiers Modifiers;
        // The factor expected after the step, counted from the fitted image. The steps build on
        // one another, so their order may not be changed.
        double Zoom;
    } Steps[] = {
        {120, Qt::NoModifier, 1.43},
        {120, Qt::NoModifier, 1.43 * 1.43},
        {-120, Qt::NoModifier, 1.43},
        {120, Qt::AltModifier, 1.43 * 1.122},
        {-120, Qt::AltModifier, 1.43},
        {-120, Qt::NoModifier, 1.0},
        {-120, Qt::NoModifier, 1.0},
    };
    // One notch of 120 multiplies or divides by 1.43, or by 1.122 with Alt. The last step tries to
    // go below 1.0: the factor stays, but the event still counts as handled. The tolerance allows
    // for float rounding.
    for (const TStep& S : Steps) {
        bool Handled = false;
        W.HandleMouseWheel(S.Delta, Inside, S.Modifiers, Handled);
        EXPECT_TRUE(Handled);
        EXPECT_NEAR(S.Zoom, W.GetZoom(), 1e-5);
    }
    // Ten notches from 1.0 give about 35.8 and the eleventh would give about 51, so twenty are
    // more than enough to hit the upper limit.
    for (int I = 0; I < 20; ++I) {
        bool Handled = false;
        W.HandleMouseWheel(120, Inside, Qt::NoModifier, Handled);
    }
    EXPECT_DOUBLE_EQ(50.0, W.GetZoom());

    // Outside the client area (in the caption strip and beside the window): not handled.
    for (QPoint Outside : {ScreenPoint(150, 2), ScreenPoint(-5, 100), ScreenPoint(150, 250)}) {
        bool Handled = false;
        W.HandleMouseWheel(-120, Outside, Qt::NoModifier, Handled);
        EXPECT_FALSE(Handled);
    }
    EXPECT_DOUBLE_EQ(50.0, W.GetZoom());
    // Without a main window the wheel does nothing.
    ImageWindowHost = nullptr;
    // With the host pointer cleared, the event is left unhandled even at a point that zoomed
    // before.
    bool Handled = false;
    W.HandleMouseWheel(-120, Inside, Qt::NoModifier, Handled);
    EXPECT_FALSE(Handled);
    EXPECT_DOUBLE_EQ(50.0, W.GetZoom());
}

TEST_F(ImageWindow, WheelChangesContrastAndBrightness) {
    TO3BitmapWindow& W = MakeWindow(300, 200);
    struct TCase {
        const char* Name;
        uint32_t Flags;
        Qt::KeyboardModifiers Modifiers;
        // What the wheel does without a modifier: 1 zooms, 2 changes contrast, 3 changes
        // brightness. Ctrl and Shift select contrast and brightness even while this is 1.
        int32_t Wheel;
        int Delta;
        double Shadow, Highlight, NewShadow, NewHighlight;
    } Cases[] = {
        {"ctrl narrows the window around its centre", 0, Qt::ControlModifier, 1, 120, 0.2, 0.8, 0.24, 0.76},
        {"ctrl down widens it", 0, Qt::ControlModifier, 1, -120, 0.2, 0.8, 0.16, 0.84},
        {"a window narrower than the step closes, never inverts", 0, Qt::ControlModifier, 1, 120, 0.48, 0.52, 0.5,
         0.5},
        {"contrast as the wheel function", 0, Qt::NoModifier, 2, 240, 0.2, 0.8, 0.28, 0.72},
        {"shift up darkens by moving both levels down", 0, Qt::ShiftModifier, 1, 120, 0.2, 0.8, 0.16, 0.76},
        {"shift up on an inverted image moves both up", PhotoFlagInvert, Qt::ShiftModifier, 1, 120, 0.2, 0.8, 0.24,
         0.84},
        {"brightness as the wheel function", 0, Qt::NoModifier, 3, -120, 0.2, 0.8, 0.24, 0.84},
    };
    // One notch of 120 moves a level by 0.04. Contrast moves the two levels in opposite
    // directions, 0.2 and 0.8 to 0.24 and 0.76, and 240 doubles that. Brightness moves both the
    // same way, so their distance stays. Levels 0.48 and 0.52 would cross, and meet at 0.5
    // instead.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto R = Record(TPhotoData::DefaultFlags | C.Flags);
        R->Display.Shadow = C.Shadow;
        R->Display.Highlight = C.Highlight;
        // Starts at a value other than 1, so that the later check proves the wheel has set it.
        R->Display.EnhanceType = 2;
        W.SetDibHandle(GrayDib(60, 40), R.get(), false, true);
        Host.Wheel = C.Wheel;
        // The host lives through all cases, so its counters are compared with their values before
        // the event: a notch has to cause exactly one save and one thumbnail refresh.
        const int Saves = Host.Saves;
        const int Thumbnails = Host.Thumbnails;
        bool Handled = false;
        W.HandleMouseWheel(C.Delta, ScreenPoint(150, 100), C.Modifiers, Handled);
        EXPECT_TRUE(Handled);
        EXPECT_NEAR(C.NewShadow, R->Display.Shadow, 1e-12);
        EXPECT_NEAR(C.NewHighlight, R->Display.Highlight, 1e-12);
        EXPECT_EQ(1, R->Display.EnhanceType);
        EXPECT_DOUBLE_EQ(1.0, W.GetZoom());
        EXPECT_EQ(Saves + 1, Host.Saves);
        EXPECT_EQ(Thumbnails + 1, Host.Thumbnails);
        // The record ends with this turn of the loop, so the window has to let go of it first.
        W.CloseDib();
    }
}

TEST_F(ImageWindow, MaximisingTwiceReturnsToItsPlace) {
    TO3BitmapWindow& W = MakeWindow(200, 150);
    W.SetDibHandle(GrayDib(10, 10), nullptr, false, true);
    // The same call maximises and restores, depending on the present state.
    W.SetZooming();
    EXPECT_TRUE(W.IsMaximised());
    EXPECT_EQ(QRect(0, 0, 400, 300), W.geometry());
    W.SetZooming();
    EXPECT_FALSE(W.IsMaximised());
    EXPECT_EQ(QRect(10, 10, 200, 150), W.geometry());
    W.SetZooming();
    // Loading another image while maximised also ends that state and brings back the old geometry.
    W.SetDibHandle(GrayDib(10, 10), nullptr, false, true);
    EXPECT_FALSE(W.IsMaximised());
    EXPECT_EQ(QRect(10, 10, 200, 150), W.geometry());
    // A refused role leaves the window as it is instead of maximising it.
    Host.RoleAllowed = false;
    W.SetZooming();
    EXPECT_FALSE(W.IsMaximised());
}

TEST_F(ImageWindow, FullScreenKeepsTheSettingsChangedThere) {
    TO3BitmapWindow& W = MakeWindow(300, 200);
    auto R = Record();
    W.SetDibHandle(GrayDib(60, 40), R.get(), false, true);
    W.LastPoint = {150, 100};
    W.SetZoom(false, 2.0f);
    uint8_t FullOptions = 0;
    double FullShadow = -1;
    // ShowFullScreen does not return until its form is closed, so the work inside is queued
    // beforehand and runs from the form's event loop. Called after ShowFullScreen, it would find
    // no form.
    QTimer::singleShot(0, [&] {
        TO3BitmapWindow* Full = W.FullScreenWindow();
        ASSERT_NE(nullptr, Full);
        FullOptions = Full->Options;
        FullShadow = Full->PhotoData()->Display.Shadow;
        // The full-screen window works on a record of its own. The levels set there reach the
        // original record after the form closes, as the checks below show.
        ASSERT_NE(R.get(), Full->PhotoData());
        Full->PhotoData()->Display.Shadow = 0.3;
        Full->PhotoData()->Display.Highlight = 0.6;
        Full->window()->close();
    });
    W.ShowFullScreen();
    EXPECT_EQ(nullptr, W.FullScreenWindow());
    // 0x37 without its two lowest bits; the remaining options are carried over.
    EXPECT_EQ(0x34, FullOptions);
    EXPECT_DOUBLE_EQ(0.0, FullShadow);
    EXPECT_DOUBLE_EQ(0.3, R->Display.Shadow);
    EXPECT_DOUBLE_EQ(0.6, R->Display.Highlight);
    EXPECT_DOUBLE_EQ(2.0, W.GetZoom());
    EXPECT_NE(nullptr, W.GetOrgDibHandle());

    Host.RoleAllowed = false;
    W.ShowFullScreen();  // refused: returns at once without a form
    EXPECT_EQ(nullptr, W.FullScreenWindow());
}

TEST_F(ImageWindow, AnnotationCoordinatesCountUpwards) {
    TO3BitmapWindow& W = MakeWindow(120, 100, 0);
    W.SetDibHandle(SyntheticDib(40, 20), nullptr, false, true);  // scale 3, dest top 20
    // Screen row 23 is image row (23 - 20) / 3 = 1 from the top, which is 20 - 1 = 19 counted from
    // the bottom. The height itself, 20, denotes the upper edge and maps back to screen row 20.
    EXPECT_EQ(W.ScreenToAnnot({3, 23}), (TPoint{1, 19}));
    EXPECT_EQ(W.AnnotToScreen({1, 19}), (TPoint{3, 23}));
    EXPECT_EQ(W.AnnotToScreenF({0, 20}), (TDPoint{0, 20}));
    W.LastPoint = {0, 20};
    W.SetZoom(false, 2.0f);
    const TRect Source = W.GetCalculator().GetSourceRect();
    // Makes sure the zoom really hides some rows; with the whole height visible, a missing flip of
    // the rectangle would go unnoticed.
    ASSERT_LT(Source.Bottom - Source.Top, 20);
    // The source rectangle counts rows downwards, so top and bottom change places: source rows 0
    // to 17 would become 3 to 20.
    EXPECT_EQ(W.GetVisibleImageRect(), (TRect{Source.Left, 20 - Source.Bottom, Source.Right, 20 - Source.Top}));
}

}  // namespace
}  // namespace orbenta

namespace orbenta {
namespace {

TEST_F(ImageWindow, OverlaysDrawOverTheImageWithoutChangingIt) {
    TO3BitmapWindow& W = MakeWindow(120, 100, 0);
    W.SetDibHandle(SyntheticDib(40, 20), nullptr, false, true);
    int Calls = 0;
    // The callback draws into the painted picture, not into the DIB, and is expected exactly once
    // per paint.
    W.OnDrawOverlays = [&](QImage& PaintBm, uint8_t) {
        ++Calls;
        PaintBm.setPixel(60, 50, qRgb(0, 255, 0));
    };
    QImage Shot = W.grab().toImage();
    EXPECT_EQ(1, Calls);
    EXPECT_EQ(qRgb(0, 255, 0), Shot.pixel(60, 50) | 0xFF000000);
    // Columns 60 and 61 show the same image pixel, 60 / 3 = 61 / 3 = 20, so the neighbour proves
    // that the overlay changed a single window pixel.
    EXPECT_EQ(SyntheticColour(20, 10), Shot.pixel(61, 50) | 0xFF000000);
    // An exception must not leave the paint event, as Qt does not support that. The window has to
    // catch it and still show the image.
    W.OnDrawOverlays = [](QImage&, uint8_t) { throw std::runtime_error("broken overlay"); };
    Shot = W.grab().toImage();  // logged, the image still shown
    EXPECT_EQ(SyntheticColour(20, 10), Shot.pixel(60, 50) | 0xFF000000);
    W.OnDrawOverlays = nullptr;
    Shot = W.grab().toImage();
    EXPECT_EQ(SyntheticColour(20, 10), Shot.pixel(60, 50) | 0xFF000000);
}

}  // namespace
}  // namespace orbenta
