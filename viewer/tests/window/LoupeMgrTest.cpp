/*
 * Drives a loupe window with real mouse events and compares its pixels and reported rectangles
 * with separately computed values. The fixture installs a test host in the global ImageWindowHost;
 * Show then builds a window, gives it an image and a record and switches it to loupe mode, in that
 * order. ColourImage supplies 24-bit input, and ResampledRegion repeats the expected magnification
 * with the image processor. TearDown destroys the window before it clears the host pointer.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <vector>

#include "imaging/core/ImageProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "viewer/tests/window/WindowTestSupport.h"
#include "platform/rtl/RtlMath.h"
#include "viewer/window/LoupeMgr.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {
namespace {

using testing::GrayImage;

// A 24-bit DIB whose pixel (x, y) (y downwards) has the blue, green and red samples of Pixel.
HGLOBAL ColourImage(int Width, int Height, const std::function<QRgb(int X, int Y)>& Pixel) {
    size_t Size = 0;
    HGLOBAL Handle = DibCreateHandle(Width, Height, 24, 0, Size);
    void* Dib = GlobalLock(Handle);
    auto* Bits = static_cast<uint8_t*>(DibGetBits(Dib));
    const int64_t RowBytes = DibRowBytes(Dib);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            // DIB rows run bottom-up, so picture row 0 of a 300-row image goes to memory row 299.
            uint8_t* P = Bits + (Height - 1 - Y) * RowBytes + 3 * X;
            const QRgb C = Pixel(X, Y);
            P[0] = uint8_t(qBlue(C));
            P[1] = uint8_t(qGreen(C));
            P[2] = uint8_t(qRed(C));
        }
    GlobalUnlock(Handle);
    return Handle;
}

// What the image library's cubic resampler makes of the region (image coordinates, y downwards)
// of the DIB, top row first, in the loupe's format.
QImage ResampledRegion(HGLOBAL Handle, const TRect& Region, int Side) {
    void* Dib = GlobalLock(Handle);
    const bool Gray = DibNumColors(Dib) > 0;
    const TDibSize Size = DibGetSize(Dib);
    const int32_t Step = int32_t(DibRowBytes(Dib));
    auto Processor = TImageProcessor::CreateForData(DibGetBits(Dib), Gray ? 1 : 2, {Size.Width, Size.Height}, Step);
    // Rounds the row up to a multiple of four bytes: a gray side of 101 gives 104, a colour side
    // of 81 gives 243 and then 244. The resampler and QImage must get the same value, or the rows
    // would shear.
    const int RowSize = ((Gray ? 1 : 3) * Side + 3) & ~3;
    std::vector<uint8_t> Out(size_t(RowSize) * Side);
    // The region counts y from the top, the processor from the bottom row. A region from y 100 to
    // 130 in a 300-row image therefore starts at row 170.
    Processor->ResampleTo(Region.Left, Size.Height - Region.Bottom, Region.Right - Region.Left,
                          Region.Bottom - Region.Top, 4, Out.data(), RowSize, Side, Side);
    GlobalUnlock(Handle);
    // QImage merely wraps the memory of Out here. The mirrored image has its own pixels, so the
    // result outlives the vector.
    QImage Bottom(Out.data(), Side, Side, RowSize, Gray ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
    return Bottom.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

// Members are destroyed in reverse order, which would take Record before Window. TearDown
// therefore resets Window first, while its record and parent still exist.
class Loupe : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::LoadEnglishTexts(); }
    void SetUp() override {
        Host.Settings.UseResampling = false;
        ImageWindowHost = &Host;
        Parent.resize(800, 600);
        Parent.show();
    }
    void TearDown() override {
        Window.reset();
        ImageWindowHost = nullptr;
    }
    // An 800 x 600 window without caption or border, in loupe mode, showing the image.
    TO3BitmapWindow& Show(HGLOBAL Dib) {
        Window = std::make_unique<TO3BitmapWindow>(&Parent);
        Window->Options = 0;
        Window->setGeometry(0, 0, 800, 600);
        Window->show();
        Record = TPhotoData::CreateFor("P1", "I1", 0, GlobalLangManager.get());
        Window->SetDibHandle(Dib, Record.get(), false, true);
        Window->SetCursorMode(TCursorMode::InLoupe, true);
        return *Window;
    }
    QRgb Shown(int X, int Y) { return Window->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(X, Y); }

    testing::TWindowTestHost Host;
    QWidget Parent;
    std::unique_ptr<TO3BitmapWindow> Window;
    std::unique_ptr<TPhotoData> Record;
};

// The expected sides fit divisors of 6, 8 and 10 for the indexes 0, 1 and 2: 800 / 6 is 133 and
// already odd, 800 / 8 is 100 and becomes 101, 800 / 10 is 80 and becomes 81. Index 7, outside
// these three, gets the same side as index 1.
TEST(LoupeSize, SideIsTheLargerClientSideOverTheDivisorMadeOdd) {
    struct Case {
        int Width, Height, SizeIndex, Side;
    };
    for (const Case& C : std::vector<Case>{{800, 600, 0, 133},
                                           {800, 600, 1, 101},
                                           {800, 600, 2, 81},
                                           {600, 800, 1, 101},
                                           {808, 100, 1, 101},
                                           {800, 600, 7, 101}}) {
        SCOPED_TRACE(::testing::Message() << C.Width << "x" << C.Height << " size " << C.SizeIndex);
        EXPECT_EQ(LoupeSide(C.Width, C.Height, C.SizeIndex), C.Side);
    }
}

TEST_F(Loupe, ThePressShowsTheResamplersOutputForTheRegionUnderTheCursor) {
    struct Case {
        const char* Name;
        int SizeIndex, ZoomIndex;
        std::function<HGLOBAL()> Image;
    };
    const std::vector<Case> Cases = {
        {"gray, medium, 2x", 1, 2,
         [] { return GrayImage(400, 300, [](int X, int Y) { return uint8_t((X * 3 + Y * 7) % 256); }); }},
        {"gray, large, 1.25x", 0, 0,
         [] { return GrayImage(400, 300, [](int X, int Y) { return uint8_t((X ^ Y) & 0xFF); }); }},
        {"colour, small, 4x", 2, 4,
         [] { return ColourImage(400, 300, [](int X, int Y) { return qRgb(X % 256, Y % 256, (X + 2 * Y) % 256); }); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Host.Settings.LoupeSizeIndex = C.SizeIndex;
        Host.Settings.LoupeZoomIndex = C.ZoomIndex;
        Show(C.Image());
        const QPoint At(413, 287);
        QTest::mousePress(Window.get(), Qt::LeftButton, Qt::NoModifier, At);
        TLoupeMgr* L = Window->Loupe();
        ASSERT_NE(L, nullptr);
        ASSERT_TRUE(L->IsShown());
        const int Side = LoupeSide(800, 600, C.SizeIndex);
        EXPECT_EQ(L->Side(), Side);
        const TRect Screen = L->ScreenRect();
        // Half the odd side, rounded down, leaves the centre pixel on the cursor: a side of 101
        // gives 413 - 50 = 363 as left edge and 464 as exclusive right edge.
        EXPECT_EQ(Screen.Left, At.x() - Side / 2);
        EXPECT_EQ(Screen.Top, At.y() - Side / 2);
        // The 400 x 300 image fills the window at scale 2: the region is the side in image pixels
        // over the magnification.
        const TPoint Region = L->SourceSize();
        // First the exact rounding through the window's own conversion, then a looser check
        // without it: side 101 at magnification 2 expects 25.25, give or take one pixel.
        EXPECT_EQ(Region.X, Round(Window->ScreenDeltaToImage({Side, Side}).X / LoupeMagnification(C.ZoomIndex)));
        EXPECT_NEAR(Region.X, Side / 2.0 / LoupeMagnification(C.ZoomIndex), 1.0);
        const TRect Source = L->SourceRect();
        EXPECT_EQ(Source.Right - Source.Left, Region.X);
        EXPECT_NEAR((Source.Left + Source.Right) / 2.0, At.x() / 2.0, 1.0);

        // The source rectangle comes from the loupe itself, so this compares resampling and
        // orientation, not the choice of region.
        const QImage Expected = ResampledRegion(Window->GetDisplayedDib(), Source, Side);
        EXPECT_EQ(L->LoupeImage().convertToFormat(QImage::Format_RGB32), Expected);
        // The window shows it, framed in grey one pixel outside.
        const QImage Shot = Window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(Shot.copy(Screen.Left, Screen.Top, Side, Side), Expected);
        EXPECT_EQ(Shot.pixel(Screen.Left - 1, Screen.Top - 1), QColor(Qt::gray).rgb());
        EXPECT_EQ(Shot.pixel(Screen.Right, Screen.Bottom), QColor(Qt::gray).rgb());
        QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::NoModifier, At);
    }
}

TEST_F(Loupe, AtTheBorderTheCentreStaysOnTheImageAndTheMarginShowsOutside) {
    Show(GrayImage(400, 300, [](int, int) { return uint8_t(200); }));
    QTest::mousePress(Window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 2));
    QTest::mouseMove(Window.get(), QPoint(-40, -30));
    TLoupeMgr& L = *Window->Loupe();
    const TRect Screen = L.ScreenRect();
    const TRect Dest = Window->GetDestRect();
    EXPECT_EQ(Screen.Left + L.Side() / 2, Dest.Left) << "the centre is clamped into the image";
    EXPECT_EQ(Screen.Top + L.Side() / 2, Dest.Top);
    // With the centre on the image's left edge, about half of the source region lies left of
    // column 0.
    EXPECT_LT(L.SourceRect().Left, 0);
    const QImage Image = L.LoupeImage();
    EXPECT_EQ(qGray(Image.pixel(0, 0)), 0) << "the margin of the copy";
    EXPECT_EQ(qGray(Image.pixel(L.Side() - 1, L.Side() - 1)), 200) << "the image itself";
    // The loupe reaches over the window's edge: what lies inside shows the magnified corner.
    EXPECT_EQ(qGray(Shown(Screen.Right - 1, Screen.Bottom - 1)), 200);
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(-40, -30));
}

TEST_F(Loupe, ReleaseRemovesItAndMovesWithoutAPressChangeNothing) {
    Show(GrayImage(400, 300, [](int X, int) { return uint8_t(X < 200 ? 40 : 220); }));
    // A region across the edge between dark and light: the loupe shows the edge at the cursor.
    const QPoint At(380, 300);
    QTest::mouseMove(Window.get(), At);
    // The pointer is used to the end of the test, across mode changes and a new image, so the
    // window has to keep the same manager object.
    TLoupeMgr* L = Window->Loupe();
    ASSERT_NE(L, nullptr);
    EXPECT_TRUE(L->IsActive());
    EXPECT_FALSE(L->IsShown());
    // 30 pixels right of the cursor the image is light (x 410 is image column 205); the loupe
    // there shows column 197 or so, still dark.
    const int X = At.x() + 30;
    EXPECT_EQ(qGray(Shown(X, At.y())), 220);

    QTest::mousePress(Window.get(), Qt::LeftButton, Qt::NoModifier, At);
    EXPECT_EQ(qGray(Shown(X, At.y())), 40) << "magnified, the edge moved out of the centre";
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::NoModifier, At);
    EXPECT_FALSE(L->IsShown());
    EXPECT_EQ(qGray(Shown(X, At.y())), 220) << "the image as it is again";
    EXPECT_EQ(Window->CursorMode(), TCursorMode::InLoupe);

    // Another mode takes the copy away; a new image in loupe mode prepares it again.
    Window->SetCursorMode(TCursorMode::InArrow, true);
    EXPECT_FALSE(L->IsActive());
    Window->SetCursorMode(TCursorMode::InLoupe, true);
    Window->SetDibHandle(GrayImage(100, 100, [](int, int) { return uint8_t(9); }), Record.get(), false, true);
    EXPECT_TRUE(L->IsActive());
}

// Loupe() returns null here even in loupe mode and after a press, so callers have to test the
// pointer.
TEST_F(Loupe, SmallAreaWindowsHaveNone) {
    struct SmallHost : testing::TWindowTestHost {
        bool IsSmallAreaWindow(const TO3BitmapWindow&) override { return true; }
    } Small;
    ImageWindowHost = &Small;
    Show(GrayImage(40, 30, [](int, int) { return uint8_t(1); }));
    QTest::mousePress(Window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(Window->Loupe(), nullptr);
    QTest::mouseRelease(Window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
}

}  // namespace
}  // namespace orbenta
