/*
 * Checks the grey profile under a line, the scale drawn along that line, and the two widgets that
 * show a profile and a histogram. The profile tests use a small grey image whose pixels follow a
 * formula, so each expected value can be worked out from its position. The scale tests pass plain
 * numbers to the functions. The widget tests hand data to a graph, render it offscreen and then
 * look at single pixels or search an area for a colour, so their coordinates depend on the sizes
 * given to resize.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "model/annotations/AnnotLines.h"
#include "viewer/tools/O3ImgHistG.h"
#include "viewer/tools/O3LnHistGr.h"
#include "viewer/tools/tests/EnhanceTestSupport.h"

namespace orbenta {
namespace {

using testing::GrayDib;

// Pixel (x, stored row) = x + 10 row, shown through an inverted colour table: the profile must
// hold the table's values, 255 - pixel. The rows of the 20 rows high image are stored from the
// bottom; the profile's points count them from the top.
uint8_t Pattern(int32_t X, int32_t Row) { return static_cast<uint8_t>(X + 10 * Row); }
int32_t StoredRow(int32_t RowFromTop) { return 19 - RowFromTop; }
uint8_t Inverted(int32_t I) { return static_cast<uint8_t>(255 - I); }

// Lets a unique_ptr own a global memory block, so the block is freed even when an assertion leaves
// the test early.
struct TDibFree {
    void operator()(GlobalBlock* Block) const { GlobalFree(Block); }
};

// Keeps the test image locked during each test. TearDown unlocks it before the members are
// destroyed, so the block is no longer locked when Handle frees it. Dib may be used only between
// SetUp and TearDown.
class LineProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Handle.reset(GrayDib(24, 20, Pattern, Inverted));
        Dib = GlobalLock(Handle.get());
    }
    void TearDown() override { GlobalUnlock(Handle.get()); }
    std::unique_ptr<GlobalBlock, TDibFree> Handle;
    const void* Dib = nullptr;
};

TEST_F(LineProfileTest, FollowsTheLineFromItsFirstPointInEveryDirection) {
    struct Case {
        const char* Name;
        TPoint P1, P2;
        std::function<TPoint(int32_t)> PixelAt;  // the pixel of profile position i
    };
    // Position i counts from P1 whichever way the line runs, so each direction has its own
    // formula. Left to right from (10, 5), position 0 lies in stored row 19 - 5 = 14, holds 10 +
    // 140 = 150 and is expected as 255 - 150 = 105.
    const std::vector<Case> Cases = {
        {"left to right", {10, 5}, {20, 5}, [](int32_t I) { return TPoint{10 + I, 5}; }},
        {"right to left", {20, 5}, {10, 5}, [](int32_t I) { return TPoint{20 - I, 5}; }},
        {"bottom to top", {3, 2}, {3, 15}, [](int32_t I) { return TPoint{3, 2 + I}; }},
        {"top to bottom", {3, 15}, {3, 2}, [](int32_t I) { return TPoint{3, 15 - I}; }},
        {"diagonal backwards", {15, 12}, {5, 2}, [](int32_t I) { return TPoint{15 - I, 12 - I}; }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::vector<uint8_t> Profile = LineProfile(Dib, C.P1, C.P2);
        // The longer of the two extents gives the number of values, and the end point is left out:
        // from x 10 to x 20 there are ten values, for x 10 to 19.
        const int32_t N = std::max(std::abs(C.P2.X - C.P1.X), std::abs(C.P2.Y - C.P1.Y));
        ASSERT_EQ(static_cast<size_t>(N), Profile.size());
        for (int32_t I = 0; I < N; ++I) {
            const TPoint P = C.PixelAt(I);
            EXPECT_EQ(Inverted(Pattern(P.X, StoredRow(P.Y))), Profile[I]) << "position " << I;
        }
    }
}

TEST_F(LineProfileTest, PointsOutsideTheImageTakeTheFirstTableEntry) {
    const std::vector<uint8_t> Profile = LineProfile(Dib, {20, 3}, {28, 3});
    ASSERT_EQ(8u, Profile.size());
    // The image is 24 pixels wide, so x 20 to 23 are real pixels and x 24 to 27 are not. Row 3 is
    // stored as row 16, so position 0 expects 255 - (20 + 160) = 75. Outside, 255 is expected
    // because the inverted table holds 255 at index 0.
    for (int32_t I = 0; I < 4; ++I) EXPECT_EQ(Inverted(Pattern(20 + I, StoredRow(3))), Profile[I]);
    for (int32_t I = 4; I < 8; ++I) EXPECT_EQ(255, Profile[I]) << "x " << 20 + I << " lies outside";
}

TEST(LineProfile, AColourImageHasNoProfile) {
    size_t Size = 0;
    HGLOBAL Colour = DibCreateHandle(16, 16, 24, 0, Size);
    const void* Dib = GlobalLock(Colour);
    EXPECT_TRUE(LineProfile(Dib, {0, 0}, {10, 0}).empty());
    GlobalUnlock(Colour);
    GlobalFree(Colour);
}

TEST(LineScale, TheStepFollowsTheLengthOfTheLine) {
    struct Case {
        double Length;
        double Step;
        const char* Format;
    };
    // The lengths lie on both sides of each limit: 1.99 still has the step 0.1 while 2 already has
    // 0.25, and 4 and 10 work the same way. Only the step 0.25 needs two decimals in its labels.
    for (const Case& C : {Case{0.5, 0.1, "0.#"}, Case{1.99, 0.1, "0.#"}, Case{2, 0.25, "0.##"}, Case{3.99, 0.25, "0.##"},
                          Case{4, 0.5, "0.#"}, Case{9.99, 0.5, "0.#"}, Case{10, 1, "0"}, Case{35, 1, "0"}}) {
        SCOPED_TRACE(C.Length);
        const TLineScale Scale = LineScaleOf(C.Length);
        EXPECT_DOUBLE_EQ(C.Step, Scale.Step);
        EXPECT_EQ(C.Format, Scale.LabelFormat);
    }
    // 300 pixels of 100 micrometres across, 400 of 50 down: 30 and 20 mm, 36.06 mm long.
    EXPECT_NEAR(std::sqrt(30.0 * 30 + 20.0 * 20), LineLengthMm({0, 0}, {-300, 400}, 100, 50), 1e-12);
}

TEST(LineScale, TheLastLabelIsTheFirstMultipleThatReachesTheLength) {
    // Multiples of 0.25 are exact in binary, so whole vectors can be compared; the tenths below
    // need a tolerance.
    EXPECT_EQ((std::vector<double>{0.25, 0.5, 0.75, 1.0}), LineScaleLabels(1.0, 0.25));
    // The ninth label, 0.9, falls short of 0.95, so a tenth one at 1.0 lies beyond the end of the
    // line.
    const std::vector<double> Tenths = LineScaleLabels(0.95, 0.1);
    ASSERT_EQ(10u, Tenths.size());
    EXPECT_NEAR(1.0, Tenths.back(), 1e-9);
    EXPECT_TRUE(LineScaleLabels(0, 0.1).empty());
    // Lengths that are whole multiples of a step that binary fractions cannot hold end on them.
    struct Case {
        double Length, Step;
        size_t Count;
        double Last;
    };
    // Adding 0.1 ten times in doubles gives slightly less than 1.0, so a loop that runs until the
    // sum reaches the length would add an eleventh label at 1.1. Checking the count catches such
    // an extra label.
    for (const Case& C : {Case{1.0, 0.1, 10, 1.0}, Case{0.3, 0.1, 3, 0.3}, Case{1.7, 0.1, 17, 1.7},
                          Case{2.0, 0.25, 8, 2.0}, Case{7.5, 0.5, 15, 7.5}, Case{12, 1, 12, 12}}) {
        SCOPED_TRACE(C.Length);
        const std::vector<double> Labels = LineScaleLabels(C.Length, C.Step);
        ASSERT_EQ(C.Count, Labels.size());
        EXPECT_NEAR(C.Last, Labels.back(), 1e-9);
    }
}

// The graphs drawn offscreen.
class GraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::UseEnglishTexts(); }
    // The widget is rendered without being shown, and the fixed pixel format lets two shots be
    // compared with ==.
    static QImage Shot(QWidget& W) { return W.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Both edges are included, since QRect's bottom and right are its last row and column. The
    // alpha bits are set on both sides so that only red, green and blue decide.
    static bool HasColour(const QImage& Image, QRgb Colour, QRect Area) {
        for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
            for (int X = Area.left(); X <= Area.right(); ++X)
                if ((Image.pixel(X, Y) | 0xFF000000) == (Colour | 0xFF000000)) return true;
        return false;
    }
};

TEST_F(GraphTest, LineGraphDrawsAProfileOnlyForLinesLongerThanOnePixel) {
    QWidget Parent;
    TO3BitmapWindow Window(&Parent);
    auto Record = TPhotoData::CreateFor("P1", "I1", 1, GlobalLangManager.get());
    Window.SetDibHandle(GrayDib(24, 20, Pattern), Record.get(), false, true);
    TO3LineHistGraph Graph;
    Graph.resize(200, 80);
    const QRgb Blue = qRgb(0, 0, 255);

    // Annotation y 5 is the pixel row 15 from the top of 20 rows, stored as row 4 from the bottom
    // (the window draws and picks that row there).
    TAiLineDens Long(nullptr, 20, 5, 2, 5);
    // The line runs from x 20 to x 2, so there are 18 values and the first belongs to the
    // right-hand end. No colour table is passed for this image, so the pixel itself is expected:
    // 20 + 10 * 4 = 60.
    Graph.SetLine(&Window, &Long);
    ASSERT_EQ(18u, Graph.Profile().size());
    EXPECT_EQ(Pattern(20, 4), Graph.Profile().front());
    EXPECT_EQ((TPoint{20, 15}), Window.AnnotToImage({20, 5}));
    EXPECT_TRUE(HasColour(Shot(Graph), Blue, Graph.rect()));

    TAiLineDens Short(nullptr, 4, 4, 5, 4);
    // From x 4 to x 5 there is a single value. It stays in the profile, but one point gives no
    // curve to draw.
    Graph.SetLine(&Window, &Short);
    EXPECT_EQ(1u, Graph.Profile().size());
    EXPECT_FALSE(HasColour(Shot(Graph), Blue, Graph.rect()));

    Graph.SetLine(&Window, nullptr);
    EXPECT_TRUE(Graph.Profile().empty());
}

TEST_F(GraphTest, HistogramWithAMaximumOfZeroShowsOnlyItsOutline) {
    TO3ImgHist Empty;
    Empty.resize(257, 100);
    TO3ImgHist Zero;
    Zero.resize(257, 100);
    TImgHistData Data;
    Data.Histogram.assign(256, 0);
    Data.Maximum = 0;
    // A band is set as well, so a graph that drew it despite the maximum of 0 would differ from
    // the one without data.
    Data.BandCentre = 100;
    Data.BandWidth = 80;
    Zero.SetData(Data);
    EXPECT_TRUE(Zero.HasData());
    EXPECT_EQ(Shot(Empty), Shot(Zero));
    // Two blank pictures would be equal too, so the left edge is checked for the black outline.
    EXPECT_EQ(qRgb(0, 0, 0), Shot(Zero).pixel(0, 50) | 0xFF000000);
}

TEST_F(GraphTest, HistogramDrawsTheBandClampedAtBinZeroAndBothCurves) {
    // 257 pixels across put bin b at x = b + 1; 258 down put level v of 256 at y = 256 - v.
    TO3ImgHist Graph;
    Graph.resize(257, 258);
    TImgHistData Data;
    Data.Display.EnhanceType = 2;  // equalising: the red curve follows the distribution
    Data.Display.Shadow = 0;
    Data.Display.Highlight = 1;
    Data.Histogram.assign(256, 0);
    Data.Maximum = 10;
    Data.Distribution.assign(256, 0.0);
    // The distribution jumps from 0 to 1 at bin 100, so the red curve must lie at level 0 (y 256)
    // for bin 50 and at level 255 (y 1) for bin 150.
    for (int B = 100; B < 256; ++B) Data.Distribution[B] = 1.0;
    // The band would reach from 10 - 40 = -30 to 10 + 40 = 50 and is cut at 0, so its first column
    // is x 1. The check at x 52 looks at bin 51, just past the end.
    Data.BandCentre = 10;
    Data.BandWidth = 80;
    Graph.SetData(Data);
    const QImage Image = Shot(Graph);
    const QRgb Band = qRgb(0xAD, 0xCE, 0xD0);
    EXPECT_EQ(Band, Image.pixel(1, 120) | 0xFF000000) << "the band starts at bin 0";
    EXPECT_EQ(Band, Image.pixel(50, 120) | 0xFF000000);
    EXPECT_NE(Band, Image.pixel(52, 120) | 0xFF000000) << "and ends at bin 50";
    EXPECT_EQ(qRgb(255, 0, 0), Image.pixel(51, 256) | 0xFF000000) << "bin 50 maps to black";
    EXPECT_EQ(qRgb(255, 0, 0), Image.pixel(151, 1) | 0xFF000000) << "bin 150 maps to white";
    EXPECT_EQ(qRgb(0, 0, 255), Image.pixel(51, 205) | 0xFF000000) << "on the ramp bin 50 maps to 51";
    // A dotted line has gaps, so its column is searched from y 60 to 209 instead of testing one
    // pixel.
    EXPECT_TRUE(HasColour(Image, qRgb(0, 0, 255), QRect(255, 60, 1, 150))) << "the dotted line where the ramp reaches white";
}

}  // namespace
}  // namespace orbenta
