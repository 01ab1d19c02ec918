// What the painter puts on a window bitmap: pixels checked where each item must and must not
// draw, through the view transform.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <functional>

#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/ui/AnnotPainter.h"
#include "model/annotations/ui/tests/AnnotTestSupport.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"

namespace orbenta::annot_test {
namespace {

// The fill sits at least 60 away in some channel from each colour the tests look for, Green and
// black being the closest, so a default tolerance of 48 can't take an unpainted pixel for a
// painted one.
const QColor Background(60, 60, 60);
const QColor Green(0, 128, 0);      // "Non-selected Color"
const QColor Magenta(255, 0, 255);  // "Selected Color"
const QColor Red(255, 0, 0);        // "Active Color"
const QColor Lime(0, 255, 0);

// Compares channel by channel, so one channel out of range is enough to fail. The tolerance
// absorbs antialiasing; against Green the background fails on red alone, 60 against 0.
bool Near(const QColor& A, const QColor& B, int Tolerance = 48)
{
    return std::abs(A.red() - B.red()) <= Tolerance && std::abs(A.green() - B.green()) <= Tolerance &&
           std::abs(A.blue() - B.blue()) <= Tolerance;
}

class PainterTest : public AnnotFixture {
protected:
    // Without this flag the painter would skip the lines and shapes most tests add; the visibility
    // test below switches it off on purpose.
    PainterTest() { options.ViewMeasurements = true; }

    // The list painted on a fresh bitmap of the window.
    QImage Paint(const TAnnotViewport& View, QSize Size = {400, 300})
    {
        QImage image(Size, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so the fill must come before painting for the blank
        // checks to mean anything.
        image.fill(Background);
        QPainter canvas(&image);
        TAnnotPainter(View, options).Draw(canvas, list);
        return image;
    }
    QImage Paint() { return Paint(view); }
    template <class T, class... Args>
    T& Add(Args&&... args)
    {
        auto item = std::make_unique<T>(&list, std::forward<Args>(args)...);
        // The reference is taken before the move because the pointer is null afterwards. The list
        // owns the item, so the reference must not be used once the list has been cleared.
        T& ref = *item;
        list.AddItem(std::move(item));
        return ref;
    }

    // Read at each Paint call, so a test can change a flag between two paintings of the same list.
    // The editor doesn't use these options; it paints with its own PaintOptions.
    TAnnotPaintOptions options;
};

// Pixels in window coordinates (the view is 1:1 with y = 300 - annotation y).
::testing::AssertionResult PixelIs(const QImage& Image, int X, int Y, const QColor& Colour, int Tolerance = 48)
{
    const QColor c = Image.pixelColor(X, Y);
    if (Near(c, Colour, Tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << X << ", " << Y << ") is " << c.name().toStdString() << ", not "
                                         << Colour.name().toStdString();
}
::testing::AssertionResult Blank(const QImage& Image, int X, int Y) { return PixelIs(Image, X, Y, Background, 8); }
::testing::AssertionResult Drawn(const QImage& Image, int X, int Y)
{
    // Accepts any colour that differs from the background by more than 8 in a channel, for places
    // where a thin or slanted stroke leaves only a blended pixel.
    if (!Near(Image.pixelColor(X, Y), Background, 8)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << X << ", " << Y << ") is blank";
}

TEST_F(PainterTest, ALineShowsItsCalibratedLengthAtItsMiddle)
{
    // Annotation y 100 lands on window row 300 - 100 = 200. The colour is sampled at x 80, well
    // away from the label around the middle at x 150.
    auto& line = Add<TAiLine>(50, 100, 250, 100);
    const QImage image = Paint();
    EXPECT_TRUE(PixelIs(image, 80, 200, Green));
    EXPECT_TRUE(PixelIs(image, 50, 200, Green)) << "the end circle";
    EXPECT_TRUE(PixelIs(image, 52, 200, Green));
    EXPECT_TRUE(PixelIs(image, 50, 202, Green));
    EXPECT_TRUE(Blank(image, 80, 205));
    EXPECT_EQ(" 10 ", line.Label) << "200 pixels at 50 micrometres";
    // The label's background is the item colour, its text white on the dark green.
    int white = 0;
    // Counts over a box around the middle instead of testing fixed pixels, since the shape of the
    // digits depends on the platform's font.
    for (int x = 130; x < 170; ++x)
        for (int y = 192; y < 209; ++y) white += Near(image.pixelColor(x, y), Qt::white, 60) ? 1 : 0;
    EXPECT_GT(white, 0);
}

TEST_F(PainterTest, LabelsAreFormattedWithOneDecimalAtMost)
{
    const struct {
        int32_t Length;
        const char* Label;
    } cases[] = {{100, " 5 "}, {102, " 5.1 "}, {0, " 0 "}, {111, " 5.6 "}};
    for (const auto& c : cases) {
        // Leaves one line in the list per case; the reference from the previous pass is dead from
        // here on, which is why it is declared inside the loop.
        list.ClearItems();
        auto& line = Add<TAiLine>(50, 100, 50 + c.Length, 100);
        Paint();
        EXPECT_EQ(c.Label, line.Label) << c.Length;
    }
}

TEST_F(PainterTest, ItemsAreDrawnThroughTheZoom)
{
    // The window of 420 by 320 is the 200 by 150 image doubled plus the offset of 10 on both
    // sides.
    const TAnnotScaleViewport zoomed(200, 150, 2, {10, 10});
    Add<TAiLine>(20, 50, 100, 50);
    const QImage image = Paint(zoomed, {420, 320});
    // x 10 + 2 * 20 .. 10 + 2 * 100, y 10 + 2 * (150 - 50).
    EXPECT_TRUE(PixelIs(image, 60, 210, Green));
    EXPECT_TRUE(PixelIs(image, 200, 210, Green));
    // Row 100 is where the line would lie at 1:1, as 150 - 50, so this catches a painter that
    // ignores the zoom. The next check lies past the zoomed end at x 210.
    EXPECT_TRUE(Blank(image, 60, 100));
    EXPECT_TRUE(Blank(image, 230, 210));
}

TEST_F(PainterTest, ARectangleDrawsItsOutlineAndWhenActiveItsCorners)
{
    auto& rectangle = Add<TAiRectangle>(100, 100, 200, 150);
    QImage image = Paint();
    // The midpoints of the four sides: annotation y 100 to 150 becomes window rows 200 to 150.
    for (const QPoint p : {QPoint(150, 150), QPoint(150, 200), QPoint(100, 175), QPoint(200, 175)})
        EXPECT_TRUE(PixelIs(image, p.x(), p.y(), Green));
    EXPECT_TRUE(Blank(image, 150, 175));
    // Two pixels outside the corner at (100, 200), where only the corner square of an active item
    // reaches.
    EXPECT_TRUE(Blank(image, 98, 202));

    rectangle.State = 2;
    image = Paint();
    EXPECT_TRUE(PixelIs(image, 150, 150, Red));
    EXPECT_TRUE(PixelIs(image, 98, 202, Red)) << "the corner square";
    EXPECT_TRUE(Blank(image, 150, 175));
}

TEST_F(PainterTest, AnEllipseTouchesItsRectangleOnlyAtTheSides)
{
    Add<TAiEllipse>(100, 100, 200, 150);
    const QImage image = Paint();
    EXPECT_TRUE(PixelIs(image, 100, 175, Green));
    EXPECT_TRUE(PixelIs(image, 150, 150, Green));
    EXPECT_TRUE(Blank(image, 101, 151)) << "the corner of its rectangle";
    EXPECT_TRUE(Blank(image, 150, 175));
}

TEST_F(PainterTest, AnEllipseLogsEachPaint)
{
    TCoreTestDouble core;
    // The corners are given in reverse order on both axes, so the expected text shows that the
    // smaller coordinates are logged first.
    Add<TAiEllipse>(200, 150, 100, 100);
    Paint();
    Paint();
    std::vector<std::string> lines;
    for (const auto& call : core.Logs()) {
        // Other categories are left out so that unrelated log lines can't upset the comparison.
        if (call.Category == lcImage) lines.push_back(call.Text);
    }
    EXPECT_EQ((std::vector<std::string>{"Paint ellipse: 100,100,200,150", "Paint ellipse: 100,100,200,150"}), lines)
        << "the normalised rectangle, once per paint";
}

TEST_F(PainterTest, AnOwnColourStaysInEveryStateWhileNoColourFollowsTheState)
{
    auto& own = Add<TAiLine>(50, 100, 250, 100);
    // The red component is in the low byte, so this value is pure red and not blue. In state 2
    // both lines are red; states 0 and 1 tell them apart.
    own.Color = 0x0000FF;
    auto& stateful = Add<TAiLine>(50, 50, 250, 50);
    for (uint8_t state : {0, 1, 2}) {
        own.State = stateful.State = state;
        const QImage image = Paint();
        EXPECT_TRUE(PixelIs(image, 80, 200, Red));
        EXPECT_TRUE(PixelIs(image, 80, 250, std::array<QColor, 3>{Green, Magenta, Red}[state]));
    }
}

TEST_F(PainterTest, ADotIsAPinWithItsTipAtThePoint)
{
    Add<TAiDot>(100, 100);
    const QImage image = Paint();
    // The head: a circle over 6 window pixels 24 above the tip, in the item colour.
    EXPECT_TRUE(PixelIs(image, 103, 177, Green));
    EXPECT_TRUE(Drawn(image, 103, 196));
    EXPECT_TRUE(Blank(image, 103, 203));
    EXPECT_TRUE(Blank(image, 120, 177));
}

TEST_F(PainterTest, AColouredDotIsARingInAWhiteHalo)
{
    Add<TAiCDot>("?", 0, TPoint{100, 100});
    const QImage image = Paint();
    EXPECT_TRUE(PixelIs(image, 105, 200, Green, 70)) << "the ring, blended into its halo";
    EXPECT_TRUE(PixelIs(image, 106, 200, Qt::white, 70));
    EXPECT_TRUE(Blank(image, 100, 200));
    EXPECT_TRUE(Blank(image, 110, 200));
}

TEST_F(PainterTest, AnArrowHasItsHeadAtTheFirstPoint)
{
    Add<TAiArrow>(100, 100, 200, 100);
    const QImage image = Paint();
    EXPECT_TRUE(PixelIs(image, 150, 200, Green));
    // Two 15-pixel strokes 30 degrees off the shaft: ends at (+13, -8) and (+13, +8).
    EXPECT_TRUE(Drawn(image, 112, 193));
    EXPECT_TRUE(Drawn(image, 112, 207));
    // Eight pixels along the shaft a stroke at 30 degrees is about 8 * 0.58 = 4.6 off it, close to
    // row 196.
    EXPECT_TRUE(Drawn(image, 108, 196));
    EXPECT_TRUE(Blank(image, 92, 192));
    EXPECT_TRUE(Blank(image, 200, 208)) << "no head at the second point";
}

TEST_F(PainterTest, ATextIsWrittenOnItsColourAtItsAnchor)
{
    auto& text = Add<TAiText>(100, 100, "Hello");
    const QImage image = Paint();
    const TRect b = text.Bounds;
    // Guards the loop below, which trims two pixels from each side and would visit nothing in a
    // very narrow box.
    ASSERT_GT(b.Right - b.Left, 10);
    int coloured = 0;
    // The row is three pixels inside the box from its upper edge in the window, which is Bottom
    // because annotation y grows upwards. Counting lets some columns fall on glyphs.
    for (int x = b.Left + 2; x < b.Right - 2; ++x) coloured += Near(image.pixelColor(x, 300 - b.Bottom + 3), Green, 20);
    EXPECT_GT(coloured, 0);
    EXPECT_TRUE(Blank(image, b.Right + 5, 300 - b.Bottom + 3));
}

TEST_F(PainterTest, TomographyTicksAreSpacedByTheSliceScaleAndMarkedSlicesLightUp)
{
    // 3.7 mm at 50 micrometres: 74 pixels. Drawn left to right, ticks run from P2 towards P1.
    auto& line = Add<TAiPctTomoLine>(100, 100, 300, 100);
    QImage image = Paint();
    for (int x : {300, 226, 152}) EXPECT_TRUE(PixelIs(image, x, 188, Green)) << "tick at " << x;
    EXPECT_TRUE(Blank(image, 260, 188));
    EXPECT_TRUE(Blank(image, 104, 188)) << "the next tick would lie beyond P1";
    // Sums lightness over a strip just under the line around P2, so the two paintings can be
    // compared without knowing the glyph shapes.
    const auto brightness = [](const QImage& i) {
        int sum = 0;
        for (int x = 285; x < 315; ++x)
            for (int y = 202; y < 206; ++y) sum += i.pixelColor(x, y).lightness();
        return sum;
    };
    // Must be measured before the slice is marked, as it is the reference for the second painting.
    const int plain = brightness(image);
    auto slice = std::make_unique<TTomoRef>();
    slice->TomoCode = 24;  // "6a", the tick at P2
    line.AddMarkedSlice(std::move(slice));
    image = Paint();
    EXPECT_GT(brightness(image), plain) << "the label of a marked slice turns white";

    options.HideTomoRulers = true;
    image = Paint();
    EXPECT_TRUE(Blank(image, 200, 200));
}

TEST_F(PainterTest, TheImplantShowsItsGripsAtTheAxisEnds)
{
    Add<TAiImplant>(200, 150, std::make_unique<TImplantItem>(1), 0);
    const QImage image = Paint();
    // 8 mm at 50 micrometres: the axis runs from x 120 to 280 at window row 150.
    EXPECT_TRUE(PixelIs(image, 122, 150, Lime, 80));
    EXPECT_TRUE(PixelIs(image, 282, 150, Lime, 80));
    EXPECT_TRUE(Blank(image, 200, 150)) << "no outline without segments";
}

TEST_F(PainterTest, TheAngleDrawsBothArms)
{
    Add<TAiAngle>(100, 100);
    const QImage image = Paint();
    EXPECT_TRUE(PixelIs(image, 100, 170, Green));
    EXPECT_TRUE(PixelIs(image, 140, 200, Green));
    EXPECT_TRUE(Blank(image, 140, 170));
}

TEST_F(PainterTest, SegmentsBeyondTheFileEndAreDotted)
{
    auto& sequence = Add<TAiLineSeq>(50, 100);
    sequence.AddPoint({150, 100});
    sequence.AddPoint({350, 100});
    // With index 0 the segment from the first to the second point stays solid and the one after it
    // is dotted. Both loops keep clear of the points themselves.
    sequence.FileEndIndex = 0;
    const QImage image = Paint();
    int solidGaps = 0, dottedGaps = 0;
    for (int x = 60; x < 140; ++x) solidGaps += Near(image.pixelColor(x, 200), Background, 8) ? 1 : 0;
    for (int x = 200; x < 340; ++x) dottedGaps += Near(image.pixelColor(x, 200), Background, 8) ? 1 : 0;
    EXPECT_EQ(0, solidGaps);
    EXPECT_GT(dottedGaps, 20);
}

TEST_F(PainterTest, VisibilityFollowsTheViewSettingsAndTheToolBox)
{
    Add<TAiLine>(50, 100, 250, 100);
    Add<TAiDot>(300, 100);
    const struct {
        bool Measurements, Markers, ToolBox, LineShown, DotShown;
    } cases[] = {
        {true, false, false, true, true}, {false, true, false, false, true}, {false, false, false, false, false},
        {false, false, true, true, true}, {false, true, true, true, true},
    };
    // The measurement flag shows both items, the marker flag only the dot, and an open tool box
    // shows both whatever the other two say.
    for (const auto& c : cases) {
        options.ViewMeasurements = c.Measurements;
        options.ViewMarkers = c.Markers;
        options.ToolBoxOpen = c.ToolBox;
        const QImage image = Paint();
        SCOPED_TRACE(::testing::Message() << c.Measurements << c.Markers << c.ToolBox);
        EXPECT_EQ(c.LineShown, Near(image.pixelColor(80, 200), Green));
        EXPECT_EQ(c.DotShown, Near(image.pixelColor(303, 177), Green));
    }
}

TEST_F(PainterTest, TheRulerHasAMillimetreTickScale)
{
    editor.CreateRuler(W({200, 150}), 5, 0);
    editor.MouseRelease();
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Background);
    {
        // The block ends the painter before the pixels are read.
        QPainter canvas(&image);
        editor.PaintOptions.ViewMeasurements = true;
        editor.Paint(canvas);
    }
    // 5 mm at 50 micrometres: 100 pixels from window row 100 to 200; a tick every 20 pixels.
    EXPECT_TRUE(PixelIs(image, 200, 110, Red));
    EXPECT_TRUE(PixelIs(image, 205, 100, Lime, 80)) << "long tick at 0";
    EXPECT_TRUE(PixelIs(image, 202, 120, Lime, 80)) << "short tick at 1";
    EXPECT_TRUE(Blank(image, 205, 120));
    EXPECT_TRUE(PixelIs(image, 204, 200, Lime, 80)) << "medium tick at 5";
}

TEST_F(PainterTest, AnEndodonticFileShowsItsCurveAndItsSlider)
{
    // The rectangle has no height, so the curve is a straight run along row 200 from x 100 to 300,
    // and 0.9 of its length is x 100 + 180 = 280.
    Add<TAiEndoFile>(std::make_unique<TBezCurve>(TBezCurve::CreateInRect(3, {100, 100, 300, 100})));
    list.Item(0).AfterLoad();
    const QImage image = Paint();
    EXPECT_TRUE(PixelIs(image, 130, 200, Green));
    // The slider at 0.9 of the length: a black stroke across the curve at x 280.
    EXPECT_TRUE(PixelIs(image, 280, 193, Qt::black, 30));
    EXPECT_TRUE(Blank(image, 200, 190));
}

}  // namespace
}  // namespace orbenta::annot_test
