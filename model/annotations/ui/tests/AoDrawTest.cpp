// The view transform of the annotation value objects, their handles, moves and drawing.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "model/annotations/ui/AoDraw.h"
#include "model/annotations/ui/AoXform.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using namespace pv;

TEST(AoXformTest, AStepMirrorsShiftsAndScalesInOrderAndBack)
{
    // The flags 15 switch on both mirrors, the shift and the scale. The order matters: scaling
    // before shifting would give x = 70 * 2 + 10 = 150 instead of 160.
    const TAoXformStep step{15, 100, 40, 10, 5, 2};
    double x = 30, y = 8;
    AoXformStepForward(step, x, y);
    EXPECT_DOUBLE_EQ(160, x) << "(100 - 30 + 10) * 2";
    EXPECT_DOUBLE_EQ(74, y) << "(40 - 8 + 5) * 2";
    // The inverse undoes the parts in reverse order: 160 / 2 = 80, 80 - 10 = 70, 100 - 70 = 30.
    AoXformStepInverse(step, x, y);
    EXPECT_DOUBLE_EQ(30, x);
    EXPECT_DOUBLE_EQ(8, y);
}

TEST(AoXformTest, ListsRunTheirStepRangesAndRoundHalvesToEven)
{
    // Shift by (1, 1), halve, then shift x by 100. Point (6, 4) runs through (7, 5) and (3.5, 2.5)
    // to (103.5, 2.5), so both of its coordinates end on a half.
    const TAoXformList list = {
        {AoXformShift, 0, 0, 1, 1, 1}, {AoXformScale, 0, 0, 0, 0, 0.5}, {AoXformShift, 0, 0, 100, 0, 1}};
    EXPECT_EQ(3, AoXformListCount(list));
    EXPECT_EQ((TPoint{102, 2}), AoXformImageToScreen(list, {4, 3})) << "2.5 rounds to 2, 102.5 to 102";
    EXPECT_EQ((TPoint{104, 2}), AoXformImageToScreen(list, {6, 4})) << "103.5 rounds to 104, 2.5 to 2";
    EXPECT_EQ((TPoint{5, 4}), AoXformImageToScreenPartial(list, {4, 3})) << "only the first of three steps";
    // Undone from the last step: (104, 2) to (4, 2), doubled to (8, 4), less one to (7, 3). It is
    // not the (6, 4) that was mapped to (104, 2) above, since rounding loses the halves; a round
    // trip may be off by a pixel.
    EXPECT_EQ((TPoint{7, 3}), AoXformScreenToImage(list, {104, 2})) << "the steps undone from the last";
    EXPECT_EQ((TPoint{7, -9}), AoXformImageToScreen({}, {7, -9})) << "an empty list changes nothing";
    // The last two arguments are the first and last step, both included. A first step behind the
    // last one runs nothing and is no error.
    EXPECT_EQ((TPoint{7, -9}), AoXformListForward(list, {7, -9}, 2, 1)) << "an empty range";
    // A context without a view list leaves points as they are, which the paint tests below rely
    // on.
    const TAoDrawContext none;
    EXPECT_EQ((TPoint{3, 4}), AoContextScreenToImage(none, {3, 4}));
}

TEST(AoXformTest, FontStylesKeepTheirLowFourBits)
{
    // 31 is binary 11111 and loses its fifth bit, which leaves 15. In the same way 0x15 is 10101
    // and keeps 0101, the first and third style.
    EXPECT_EQ(15, AoFontStylesToInt(AoIntToFontStyles(31)));
    EXPECT_EQ((TAoFontStyles{true, false, true, false}), AoIntToFontStyles(0x15));
    EXPECT_EQ(0, AoFontStylesToInt(AoIntToFontStyles(16)));
}

TEST(AoXformTest, ATextWithoutFontNameIsArialTwelveWhateverItsSize)
{
    // Qt needs an application object before fonts are used.
    testing::TestApp();
    // Style 3 sets the two lowest bits, bold and italic; the 8 further down sets the fourth bit,
    // strike-out.
    const TAoFontAndBrush unnamed = AoCreateFontAndBrush(0x0000FF, 3, 30, "");
    EXPECT_EQ("Arial", unnamed.Font.family().toStdString());
    EXPECT_EQ(12, unnamed.Font.pointSizeF());
    EXPECT_TRUE(unnamed.Font.bold());
    EXPECT_TRUE(unnamed.Font.italic());
    EXPECT_EQ(QColor(255, 0, 0, 255), unnamed.Brush.color()) << "opaque, red from 0x00BBGGRR";
    const TAoFontAndBrush named = AoCreateFontAndBrush(0x00FF00, 8, 20, "Courier");
    // QFont::family gives back the requested name and not the font that is found for it, so this
    // holds on a machine without Courier.
    EXPECT_EQ("Courier", named.Font.family().toStdString());
    EXPECT_EQ(20, named.Font.pointSizeF());
    EXPECT_TRUE(named.Font.strikeOut());
    EXPECT_FALSE(named.Font.bold());
}

// Objects shown at twice their size, shifted by (10, 0).
class AoObjectTest : public ::testing::Test {
protected:
    AoObjectTest() { testing::TestApp(); }

    // The points are stored as given and not sorted, so a caller may place P0 right of and below
    // P1.
    static std::unique_ptr<TAoRectangle> Rectangle(const TPoint& P0, const TPoint& P1)
    {
        auto r = std::make_unique<TAoRectangle>();
        r->InitPoint1(0, P0);
        r->InitPoint2(P1, AoHandleCorner);
        return r;
    }
    static std::unique_ptr<TAoLine> Line(const TPoint& P0, const TPoint& P1)
    {
        auto l = std::make_unique<TAoLine>();
        l->InitPoint1(0, P0);
        l->InitPoint2(P1, AoHandleLineEnd);
        return l;
    }

    // The shift comes before the scale, so x becomes (x + 5) * 2 and the 5 shows as 10 window
    // pixels: image (10, 10) lands on window (30, 20).
    TAoXformList view = {{AoXformScale | AoXformShift, 0, 0, 5, 0, 2}};
    // Holds the address of view, so changes to the list reach the context without setting it
    // again.
    TAoDrawContext context{&view};
};

TEST_F(AoObjectTest, RectangleHandlesAreFoundByCornerThenInside)
{
    // Part 0 belongs to handle 0, the first point. Handle 1 serves the rest: 1 the second corner,
    // 2 its x with the first point's y, 3 the first point's x with its y, 4 the inside. A corner
    // is hit 3 pixels away but not 4, as (33, 23) and (26, 16) show, and the right edge at x = 110
    // no longer counts as inside.
    auto r = Rectangle({10, 10}, {50, 40});  // window (30, 20) - (110, 80)
    const struct {
        TPoint Mouse;
        bool Hit;
        int Part;
        int Handle;
    } cases[] = {
        {{30, 20}, true, 0, 0},  {{33, 23}, true, 0, 0},     {{26, 16}, false, -1, -1},
        {{110, 80}, true, 1, 1}, {{108, 20}, true, 2, 1},    {{30, 81}, true, 3, 1},
        {{70, 50}, true, 4, 1},  {{110, 50}, false, -1, -1}, {{29, 50}, false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Mouse.X << "," << c.Mouse.Y);
        EXPECT_EQ(c.Hit, AoHandleHitTest(r->Handles, context, c.Mouse, true));
        if (!c.Hit) {
            // A miss must clear the active handle, otherwise the one found in the previous case
            // would remain and could be dragged.
            EXPECT_EQ(nullptr, r->Handles.Active);
            continue;
        }
        ASSERT_NE(nullptr, r->Handles.Active);
        EXPECT_EQ(c.Handle, r->Handles.Active->Index);
        EXPECT_EQ(c.Part, r->Handles.Active->HitPart);
    }
}

TEST_F(AoObjectTest, ARectangleWhoseFirstPointLiesRightAndBelowIsGrabbedOnlyAtItsCorners)
{
    auto r = Rectangle({50, 40}, {10, 10});
    // Window (70, 50) lies within the drawn shape, but the inside is tested from the first point
    // to the second without sorting them, so here that range is empty. The corners are still
    // found.
    EXPECT_FALSE(AoHandleHitTest(r->Handles, context, {70, 50}, true));
    EXPECT_TRUE(AoHandleHitTest(r->Handles, context, {30, 20}, true));
}

TEST_F(AoObjectTest, MovingByHandlesFollowsTheHitPart)
{
    auto r = Rectangle({10, 10}, {50, 40});
    // Part 2 of the corner handle: the corner's x with the first point's y, at image (50, 10).
    ASSERT_TRUE(AoBeginMove(*r, context, {108, 21}));
    EXPECT_EQ(r->Handles.Active, r->CurrentHandle);
    EXPECT_EQ(2, r->CurrentHandle->HitPart);
    // Window (108, 21) gives 108 / 2 - 5 = 49 and 21 / 2 = 10.5, rounded to the even 10. The
    // grabbed part stands at (50, 10), hence the offset (-1, 0).
    EXPECT_EQ((TPoint{-1, 0}), r->DragOffset) << "the mouse at image (49, 10)";
    // The point passed is where the grabbed part shall lie; the drag offset is not taken off here,
    // so a caller that follows the mouse has to do that first.
    AoMoveHandle(*r, {60, 5});
    EXPECT_EQ((std::vector<TPoint>{{10, 5}, {60, 40}}), r->Points) << "the corner's x and the first point's y";
    EXPECT_EQ((TPoint{60, 40}), r->Handles.GetHandle(1)->Point) << "the handles follow";

    // The rectangle now spans window (30, 10) to (130, 80), and (75, 15) is clear of its corners.
    ASSERT_TRUE(AoBeginMove(*r, context, {75, 15}));  // inside: the whole shape
    EXPECT_EQ(4, r->Handles.Active->HitPart);
    AoMoveHandle(*r, {70, 20});
    // The first point goes from (10, 5) to (70, 20), a move by (60, 15), which takes the corner
    // from (60, 40) to (120, 55).
    EXPECT_EQ((std::vector<TPoint>{{70, 20}, {120, 55}}), r->Points) << "moved so that the first point lies at P";
}

TEST_F(AoObjectTest, ALineIsGrabbedAtItsEndsOrWithinSixPixelsOfItsBody)
{
    auto l = Line({10, 10}, {60, 10});  // window (30, 20) - (130, 20)
    // Six pixels below the line at window row 20, the farthest that still hits. Image x is 75 / 2
    // - 5 = 32.5, rounded to 32.
    ASSERT_TRUE(AoBeginMove(*l, context, {75, 26}));
    EXPECT_EQ(5, l->Handles.Active->HitPart);
    EXPECT_EQ((TPoint{22, 3}), l->DragOffset) << "the mouse at image (32, 13), from the first point";
    AoMoveHandle(*l, {20, 30});
    EXPECT_EQ((std::vector<TPoint>{{20, 30}, {70, 30}}), l->Points);
    // After the move the line runs from window (50, 60) to (150, 60), and the probes below refer
    // to that place.
    EXPECT_FALSE(AoHandleHitTest(l->Handles, context, {75, 74}, true)) << "14 pixels off the body";
    EXPECT_TRUE(AoHandleHitTest(l->Handles, context, {145, 60}, true));
    // Window x 145 is 5 pixels from the end at 150, too far for the end handle but still on the
    // body, so the whole line would move.
    EXPECT_EQ(5, l->Handles.Active->HitPart) << "5 pixels short of the end's box";
    ASSERT_TRUE(AoBeginMove(*l, context, {150, 60}));
    EXPECT_EQ(1, l->Handles.Active->HitPart);
    AoMoveHandle(*l, {80, 40});
    // Dragging the end handle leaves the first point where it was, unlike a drag by the body.
    EXPECT_EQ((std::vector<TPoint>{{20, 30}, {80, 40}}), l->Points);
}

class AoPaintTest : public AoObjectTest {
protected:
    QImage Draw(TAoBase& Object, int32_t State = 0)
    {
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter canvas(&image);
        // The default context has no view, so image points are pixel positions in this picture.
        AoDraw(Object, TAoDrawContext{}, canvas, State);
        return image;
    }
};

TEST_F(AoPaintTest, AFilledRectangleHasAGreenOutlineABrightenedInnerOutlineAndItsFill)
{
    auto r = Rectangle({20, 20}, {120, 80});
    // The fill colour has three equal bytes, so it reads the same in 0x00BBGGRR and in Qt's
    // 0xRRGGBB order. Brightened, 200 * 1.4 = 280 is capped at 255, hence the white inner outline.
    r->SetFillProps(true, 0x00C8C8C8, 0, 10, "", 0, "", false);
    const QImage image = Draw(*r);
    // Along row 50 from the left: green ($008000), the fill colour brightened 1.4 times (255 at
    // most), then the fill.
    std::vector<QRgb> seen;
    for (int x = 10; x < 40; ++x) {
        const QRgb c = image.pixel(x, 50) & 0xFFFFFF;
        // Skips the black background and collapses runs of one colour, so the check is on the
        // order of the bands and not on their widths. The mask above drops the alpha byte.
        if (c != 0 && (seen.empty() || seen.back() != c)) seen.push_back(c);
    }
    EXPECT_EQ((std::vector<QRgb>{0x008000, 0xFFFFFF, 0xC8C8C8}), seen);
    EXPECT_EQ(0xC8C8C8u, image.pixel(70, 50) & 0xFFFFFF);
}

TEST_F(AoPaintTest, AnEllipseThatIsNotFilledShowsItsOutlineAndItsText)
{
    auto e = std::make_unique<TAoEllipse>();
    e->InitPoint1(0, {20, 20});
    e->InitPoint2({220, 120}, AoHandleCorner);
    e->SetFillProps(false, 0, 1, 14, "", 0x0000FF, "XXXX", false);
    const QImage image = Draw(*e);
    EXPECT_EQ(QColor(0, 128, 0), image.pixelColor(20, 70));
    // Inside the bounding box but beyond the curve at its corner, so a shape drawn as a rectangle
    // would fail here.
    EXPECT_EQ(QColor(Qt::black), image.pixelColor(24, 24)) << "outside the ellipse";
    int red = 0;
    // The window lies around the centre (120, 70). Neither the black background nor the green
    // outline has any red, so red pixels can only come from the text, whose 0x0000FF is red in
    // 0x00BBGGRR order.
    for (int x = 90; x < 150; ++x)
        for (int y = 55; y < 85; ++y) red += image.pixelColor(x, y).red() > 150 ? 1 : 0;
    EXPECT_GT(red, 20) << "the text, centred";
}

TEST_F(AoPaintTest, TheIndicatorIsAGreenPinAndSelectedHandlesAreFilled)
{
    TAoIndicator pin;
    pin.InitPoint1(0, {100, 100});
    QImage image = Draw(pin);
    // The annotation's point is in the head of the pin, and the body hangs 12 pixels below it.
    EXPECT_EQ(QColor(0, 192, 0), image.pixelColor(100, 112)) << "the body";
    EXPECT_EQ(QColor(0, 192, 0), image.pixelColor(100, 100)) << "the head";
    image = Draw(pin, 2);
    EXPECT_EQ(QColor(0x61, 0xFF, 0x61), image.pixelColor(100, 100)) << "the selected handle";
}

TEST_F(AoPaintTest, ALineEndArrowHasTwoFourteenPixelWings)
{
    auto l = Line({20, 100}, {200, 100});
    // The first flag is for the start of the line, the second for its end.
    l->SetArrows(false, true);
    const QImage image = Draw(*l);
    EXPECT_EQ(QColor(0, 128, 0), image.pixelColor(100, 100));
    // Wings 147.6 degrees off the direction: their far ends at (200 - 12, 100 -+ 7).
    EXPECT_GT(image.pixelColor(190, 95).green(), 60);
    EXPECT_GT(image.pixelColor(190, 105).green(), 60);
    EXPECT_EQ(0, image.pixelColor(30, 95).green()) << "no head at the start";
}

}  // namespace
}  // namespace orbenta
