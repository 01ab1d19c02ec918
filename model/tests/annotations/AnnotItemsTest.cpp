/*
 * Checks the annotation items on small lists with round numbers, so that each expected value can
 * be worked out by hand. A list supplies its items with the calibration (micrometres per pixel, x
 * then y) and the default sizes; an item turns its pixel points into millimetres, degrees and
 * bounds. Tests that change an item's fields directly call its update methods before they read the
 * results. The cases run from creating and adding items, through reading values by index, to the
 * geometry of single kinds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

TEST(AnnotationListTest, CreateItemMakesTheClassOfEachKind)
{
    TAnnotations list;
    for (const int32_t kind : {405, 406, 407, 408, 417, 421, 423, 426, 429, 433, 443, 447, 448, 449}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<TAnnotItem> item = list.CreateItem(kind);
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(kind, item->GetKind());
        EXPECT_EQ(&list, item->Owner);
        EXPECT_EQ(0, list.GetCount());  // not appended
        IObAnnotation2* annotation = nullptr;
        EXPECT_EQ(S_OK, item->QueryInterface(IObAnnotation2::IID, reinterpret_cast<void**>(&annotation)));
        // The interface must lead back to the very object that was created, not to a copy or
        // another item.
        EXPECT_EQ(item.get(), annotation->GetItemObject());
    }
    // A kind without a class gives null and raises nothing, so callers of CreateItem have to test
    // the result.
    EXPECT_EQ(nullptr, list.CreateItem(0));
    EXPECT_EQ(nullptr, list.CreateItem(404));
}

TEST(AnnotationListTest, AddingAnItemOfAnotherListAdoptsItAndRunsAfterLoad)
{
    TAnnotations list, other;
    auto line = std::make_unique<TAiLine>(&other, 0, 0, 0, 0);
    line->Bounds = {1, 2, 3, 4};
    // Taken before the move: the list receives the same heap object, so the reference holds until
    // ClearItems.
    TAiLine& item = *line;
    list.AddItem(std::move(line));
    EXPECT_EQ(&list, item.Owner);
    // P2 was (0, 0) from the constructor; AfterLoad has taken it from the right and bottom of
    // Bounds.
    EXPECT_EQ((TPoint{3, 4}), item.P2);

    auto own = std::make_unique<TAiLine>(&list, 0, 0, 0, 0);
    own->Bounds = {1, 2, 3, 4};
    TAiLine& ownItem = *own;
    list.AddItem(std::move(own));
    // This item already belonged to the list, so AfterLoad does not run and P2 keeps its
    // constructor value although Bounds differs.
    EXPECT_EQ((TPoint{0, 0}), ownItem.P2);
    EXPECT_EQ(2, list.GetCount());
    list.ClearItems();
    EXPECT_EQ(0, list.GetCount());
}

TEST(AnnotationListTest, LabelLettersCountTheMeasuringItemsBefore)
{
    TAnnotations list;
    list.AddItem(std::make_unique<TAiDot>(&list, 0, 0));
    list.AddItem(std::make_unique<TAiLine>(&list, 0, 0, 1, 1));
    list.AddItem(std::make_unique<TAiImplantAngle>(&list, 0, 0));
    list.AddItem(std::make_unique<TAiAngle>(&list, 0, 0));
    list.AddItem(std::make_unique<TAiLineDens>(&list, 0, 0, 1, 1));
    // The dot at index 0 does not count, so the line gets A. The implant angle shows B but does
    // not use it up, the angle after it takes B as well, and the density line gets C.
    const std::string letters = {list.Item(1).NextLabelChar(), list.Item(2).NextLabelChar(),
                                 list.Item(3).NextLabelChar(), list.Item(4).NextLabelChar()};
    EXPECT_EQ("ABBC", letters);  // the implant angle shows the next measuring item's letter
}

TEST(AnnotationValuesTest, BaseValuesAndInvalidIndexes)
{
    TAnnotations list;
    list.Calibration = {50, 50};
    TAiLine line(&list, 0, 0, 100, 0);
    line.Bounds = {1, 2, 3, 4};
    line.Locked = true;
    line.Text = "t";
    TAnnotValue value;
    // Indexes 0 to 6 are common to the items: the kind, the four sides of Bounds, Locked as 1, and
    // the text.
    const std::vector<TAnnotValue> base = {int32_t(407), 1, 2, 3, 4, 1, std::string("t")};
    for (int32_t i = 0; i < 7; ++i) {
        line.GetVal(i, value);
        EXPECT_EQ(base[size_t(i)], value) << i;
    }
    line.GetVal(7, value);
    // The first value of the line's own is its length, from the constructor's points and not from
    // Bounds: 100 pixels at 50 um are 5 mm.
    EXPECT_DOUBLE_EQ(5.0, std::get<double>(value));

    TAiRectangle rectangle(&list, 0, 0, 1, 1);
    TAiDot dot(&list, 0, 0);
    TAiCDot cdot(&list, "x", 2, {3, 4});
    TAiRuler ruler(&list, 1, 2, 20, 0);
    TAiImplant implant(&list, 0, 0, nullptr, 0);
    // Classes with values of their own mostly report the index less the seven base values: 9
    // becomes 2 for the line, 11 becomes 4 for the ruler and -1 becomes -8. The rectangle and the
    // dot report the index as it was passed. The implant fails earlier, on its missing implant
    // item.
    const struct {
        TAnnotItem* item;
        int32_t index;
        const char* message;
    } cases[] = {
        {&rectangle, 7, "TAnnotItem.GetVal: invalid index: 7"},
        {&dot, 7, "TAiDot.GetVal: invalid index: 7"},
        {&line, 9, "TAiLine.GetVal: invalid index: 2"},
        {&cdot, 11, "TAiCDot.GetVal: invalid index: 4"},
        {&ruler, 11, "TAiRuler.GetVal: invalid index: 4"},
        {&ruler, -1, "TAiRuler.GetVal: invalid index: -8"},
        {&implant, 10, "Cannot get interface for nil implant"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.message, MessageOf([&] { c.item->GetVal(c.index, value); }));
    }
    cdot.GetVal(8, value);
    EXPECT_EQ(TAnnotValue(std::string("x")), value);
    cdot.GetVal(10, value);
    // Index 10 is the y of the point {3, 4} given to the constructor.
    EXPECT_EQ(TAnnotValue(4), value);
    EXPECT_EQ("Cannot get interface for nil implant", MessageOf([&] { implant.GetImplantItem(); }));
}

TEST(AnnotationGeometryTest, CalibratedLengthsUseTheDefaultsWithoutPixelSize)
{
    // Millimetres are pixels times micrometres divided by 1000, so 102 pixels at 50 um give 5.1.
    // In the last case x has a usable size, but a y size of 1e-16 counts as missing, and the
    // horizontal line falls back to 45 too.
    const struct {
        TAnnotCalibration calibration;
        int32_t length;
        double mm;
    } cases[] = {
        {{50, 50}, 100, 5.0},
        {{50, 50}, 102, 5.1},
        {{0, 50}, 100, 4.5},   // either missing: 45 in both directions
        {{50, 1e-16}, 100, 4.5},
    };
    for (const auto& c : cases) {
        TAnnotations list;
        list.Calibration = c.calibration;
        TAiLine line(&list, 0, 0, c.length, 0);
        EXPECT_DOUBLE_EQ(c.mm, line.GetCalibratedLength());
    }
    TAnnotations configured;
    configured.Settings.DefaultXMuPD = configured.Settings.DefaultYMuPD = 100;
    // The arrow is vertical, so this reads the y default: 100 pixels at 100 um.
    EXPECT_DOUBLE_EQ(10.0, TAiArrow(&configured, 0, 0, 0, 100).GetCalibratedLength());
}

TEST(AnnotationGeometryTest, LineSequenceEstimatesTheRealLength)
{
    TAnnotations list;
    list.Calibration = {100, 100};
    TAiLineSeq sequence(&list, 0, 0);
    sequence.AddPoint({100, 0});
    sequence.AddPoint({100, 50});
    // The file covers segment 0 only, 100 pixels or 10 mm, and the second segment adds 5 mm.
    sequence.FileEndIndex = 0;
    sequence.RealLength = 12;
    sequence.UpdateLengths();
    EXPECT_DOUBLE_EQ(10, sequence.FileLength);
    EXPECT_DOUBLE_EQ(15, sequence.TotalLength);
    // The total is scaled by real length over file length: 15 * 12 / 10.
    EXPECT_DOUBLE_EQ(18, sequence.EstimatedLength);

    // With Through set the file's segment no longer counts: 5 mm remain, and the estimate is 5 *
    // 12 / 10 = 6. Value 12 gives that estimate with a negative sign.
    sequence.Through = true;
    sequence.UpdateLengths();
    EXPECT_DOUBLE_EQ(5, sequence.TotalLength);
    EXPECT_DOUBLE_EQ(6, sequence.EstimatedLength);
    TAnnotValue value;
    sequence.GetVal(12, value);
    EXPECT_DOUBLE_EQ(-6, std::get<double>(value));

    sequence.FileEndIndex = -1;
    sequence.UpdateLengths();
    EXPECT_EQ(0, sequence.EstimatedLength);  // no file length, no estimate
    // The comma operator runs UpdateBounds first, so Bounds is read only after it has been
    // refreshed.
    EXPECT_EQ((TRect{0, 0, 100, 50}), (sequence.UpdateBounds(), sequence.Bounds));
}

TEST(AnnotationGeometryTest, DeletingLineSequenceSegments)
{
    // Deleting works without an owning list. With two vertices, deleting segment 0 drops the end
    // and keeps the start; the last vertex cannot be deleted.
    TAiLineSeq twoVertices(nullptr, 0, 0);
    twoVertices.AddPoint({10, 0});
    twoVertices.DeletePoint(0);
    EXPECT_EQ((std::vector<TPoint>{{0, 0}}), twoVertices.Vertices);
    twoVertices.DeletePoint(0);
    EXPECT_EQ(1, twoVertices.GetVertexCount());

    TAiLineSeq longer(nullptr, 0, 0);
    longer.AddPoint({10, 0});
    longer.AddPoint({20, 0});
    longer.FileEndIndex = 1;
    longer.DeletePoint(1);
    EXPECT_EQ((std::vector<TPoint>{{0, 0}, {10, 0}}), longer.Vertices);
    // The file ended on the segment that was deleted, so the index is reset rather than left
    // pointing past the vertices.
    EXPECT_EQ(-1, longer.FileEndIndex);
    // The second argument is the size in bytes, 8 for each point; 8192 points are refused.
    EXPECT_THROW(longer.SetVertices(std::vector<TPoint>(8192).data(), 8192 * 8), EListError);
}

TEST(AnnotationGeometryTest, AnglesAreTakenOnScaledArms)
{
    // q1 is the corner and q0 and q2 end the two arms. An arm of no length gives 0 instead of a
    // division by zero. In the last case the arm to (50, 50) scales to 1000 by 500, so the angle
    // is atan(0.5), about 26.57 degrees and not 45.
    const struct {
        TPoint q0, q1, q2;
        TAnnotCalibration calibration;
        double degrees;
    } cases[] = {
        {{0, 50}, {0, 0}, {50, 0}, {10, 10}, 90},
        {{0, 50}, {0, 0}, {-50, -50}, {10, 10}, 135},
        {{0, 0}, {0, 0}, {50, 0}, {10, 10}, 0},
        {{50, 50}, {0, 0}, {50, 0}, {10, 10}, 45},
        {{50, 50}, {0, 0}, {50, 0}, {20, 10}, std::atan(0.5) * 180 / std::numbers::pi},  // x twice y
    };
    for (const auto& c : cases) {
        TAnnotations list;
        list.Calibration = c.calibration;
        TAiAngle angle(&list, 0, 0);
        const TPoint points[3] = {c.q0, c.q1, c.q2};
        angle.SetAnglePoints(points);
        EXPECT_NEAR(c.degrees, angle.GetAngle(), 1e-9);
    }
}

TEST(AnnotationGeometryTest, NewImplantAngleHasParallelLinesAndItsFootPointOnA)
{
    TAnnotations list;
    list.Calibration = {100, 100};
    TAiImplantAngle angle(&list, 10, 10);
    EXPECT_NEAR(0, angle.Angle, 1e-9);
    EXPECT_EQ(angle.C, angle.R1);
    EXPECT_EQ(angle.A, angle.F);
    // The lines lie 50 pixels apart, which is 5 mm at 100 um.
    EXPECT_DOUBLE_EQ(5, angle.PerpDist);
    EXPECT_DOUBLE_EQ(5, angle.Dist1);
    EXPECT_DOUBLE_EQ(0, angle.Dist2);
    EXPECT_EQ((TRect{10, 10, 60, 60}), angle.Bounds);

    // Swapping exchanges the roles of the lines: R1 moves from C to A and F from A to C.
    angle.Swapped = true;
    angle.UpdateGeometry();
    EXPECT_EQ(angle.A, angle.R1);
    EXPECT_EQ(angle.C, angle.F);

    // Lines at right angles: one of the two signs of 90 degrees, turned by swapping the lines.
    const TPoint crossing[4] = {{60, 10}, {10, 10}, {10, 60}, {10, 10}};
    angle.SetImplantAnglePoints(crossing);
    angle.Swapped = false;
    angle.UpdateGeometry();
    EXPECT_NEAR(90, std::fabs(angle.Angle), 1e-9);
}

// Stored annotations come from files and peers: points at the two ends of the coordinate range
// still give the angle between the arms (the differences overflowed 32 bits before).
TEST(AnnotationGeometryTest, AnglesOfPointsAtTheEndsOfTheCoordinateRange)
{
    // A difference from low to high is 2^32 - 1, about twice what int32_t holds, so the arms have
    // to be computed in a wider type.
    constexpr int32_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    TAnnotations list;
    list.Calibration = {10, 10};
    TAiAngle angle(&list, 0, 0);
    const TPoint arms[3] = {{high, 0}, {low, 0}, {low, high}};
    angle.SetAnglePoints(arms);
    EXPECT_NEAR(90, angle.GetAngle(), 1e-6);

    TAiImplantAngle implant(&list, 0, 0);
    const TPoint lines[4] = {{low, low}, {high, low}, {low, high}, {low, low}};
    implant.SetImplantAnglePoints(lines);
    implant.UpdateGeometry();
    EXPECT_NEAR(90, std::fabs(implant.Angle), 1e-6);
}

TEST(AnnotationGeometryTest, ImplantSpansItsLengthAtTheVerticalPixelSize)
{
    TAnnotations list;
    list.Calibration = {50, 100};
    auto item = std::make_unique<TImplantItem>(1);
    item->ResetDimensions();
    TAiImplant implant(&list, 200, 300, std::move(item), 0);
    // The 10 mm length is 100 pixels by the y size of 100 um, although the axis lies along x,
    // where 50 um would give 200. Half of it to the left of the centre (200, 300) puts AxisA at x
    // = 150.
    EXPECT_DOUBLE_EQ(100, DPointDistance(implant.AxisA, implant.AxisB));
    EXPECT_EQ((TDPoint{150, 300}), implant.AxisA);
    // Angle 0 lays the implant's axis along x, the collar (y -5 mm) towards AxisB: the outline
    // spans the axis and 2.5 mm (the collar's half-width) to either side, at 10 pixels per mm.
    EXPECT_EQ((TRect{150, 275, 250, 325}), implant.Bounds);

    // With no calibration set and no ResetDimensions, the axis ends stay at the origin and do not
    // move to the item's position (5, 5).
    TAnnotations uncalibrated;
    TAiImplant still(&uncalibrated, 5, 5, std::make_unique<TImplantItem>(1), 0);
    EXPECT_EQ((TDPoint{0, 0}), still.AxisA);
    EXPECT_EQ((TDPoint{0, 0}), still.AxisB);
}

TEST(AnnotationGeometryTest, TomographyLabelsAndBounds)
{
    // The value counts quarters: m / 4 is the number and m % 4 picks the letter a to d, so 7 gives
    // 1d and 24 gives 6a.
    const std::pair<int32_t, const char*> labels[] = {{4, "1a"}, {5, "1b"}, {6, "1c"}, {7, "1d"}, {24, "6a"}, {44, "11a"}};
    for (const auto& [m, text] : labels) EXPECT_EQ(text, FormatQuarterValue(m));

    TAnnotations list;
    TAiPctTomoLine line(&list, 100, 50, 10, 80);
    const int32_t margin = 4 * 10 + 30;
    // The points run from right to left, yet Bounds comes out ordered. The margin of 70 applies on
    // all sides and 20 more only in x: {-80, -20, 190, 150}.
    EXPECT_EQ((TRect{10 - 20 - margin, 50 - margin, 100 + 20 + margin, 80 + margin}), line.Bounds);
}

TEST(AnnotationGeometryTest, RulerEndsFollowLengthAngleAndPixelSizes)
{
    TAnnotations list;
    list.Calibration = {100, 50};
    TAiRuler ruler(&list, 100, 100, 20, 90);
    // Half the ruler's 20 mm is 100 pixels across but 200 pixels upright, so both updates run
    // again once the angle has changed, the half before the ends.
    ruler.UpdateHalf();
    ruler.UpdateEnds();
    EXPECT_EQ((TPoint{200, 100}), ruler.EndA);  // 10 mm to the right at 100 um
    EXPECT_EQ((TPoint{0, 100}), ruler.EndB);
    ruler.AngleDeg = 0;
    ruler.UpdateHalf();
    ruler.UpdateEnds();
    EXPECT_EQ((TPoint{100, 300}), ruler.EndA);  // straight up, 10 mm at 50 um
    EXPECT_EQ((TRect{100, -100, 100, 300}), ruler.Bounds);
}

TEST(AnnotationGeometryTest, EndodonticFileMarkersAndLengths)
{
    TAnnotations list;
    list.Calibration = {100, 100};
    auto curve = std::make_unique<TBezCurve>(3);
    // Evenly spaced control points on a straight line make the curve parameter proportional to
    // length, so 0.1 and 0.9 of the file fall exactly on 12 and 108.
    for (int i = 0; i < 4; ++i) curve->ControlPoints[size_t(i)] = {i * 40.0, 0, 0};
    TAiEndoFile endo(&list, std::move(curve));
    // A straight file of 120 pixels: the start stroke at 12, the slider at 108, both upright.
    EXPECT_EQ((TPoint{12, 10}), endo.StartA);
    EXPECT_EQ((TPoint{12, -10}), endo.StartB);
    EXPECT_EQ((TPoint{108, 10}), endo.SliderA);
    endo.UpdateLength();
    // From start stroke to slider are 96 pixels or 9.6 mm, and 12 pixels or 1.2 mm remain to the
    // end; the shown length is their sum.
    EXPECT_NEAR(9.6, endo.StopLength, 1e-9);
    EXPECT_NEAR(1.2, endo.Remaining, 1e-9);
    EXPECT_NEAR(10.8, endo.ShownLength(), 1e-9);
    endo.RealStopLength = 19.2;
    // A real stop length of 19.2 is twice the measured 9.6, so the remaining part is doubled too,
    // giving 21.6.
    EXPECT_NEAR(19.2 + 2 * 1.2, endo.ShownLength(), 1e-9);

    // Beyond the end the slider lies on the extension and the remaining length turns negative.
    endo.SliderPos = 1.5;
    // AfterLoad places the strokes anew from the changed position: 1.5 * 120 puts the slider at
    // 180, which is 60 pixels or 6 mm past the end.
    endo.AfterLoad();
    endo.UpdateLength();
    EXPECT_EQ((TPoint{180, 10}), endo.SliderA);
    EXPECT_NEAR(-6.0, endo.Remaining, 1e-9);
    EXPECT_EQ((TPoint{0, -10}), endo.StartA);  // at the very start the stroke takes the first segment's side
}

}  // namespace
}  // namespace orbenta
