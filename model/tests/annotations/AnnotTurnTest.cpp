// Annotations carried through the turns and mirrors of their image: a point lands where the
// bitmap routine moves the pixels around it, every kind of item comes back after a full circle,
// and what the items measure stays at the exchanged pixel sizes of a quarter turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/AnnotTurn.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {
namespace {

// As the direction cases below show, 1 and 2 are mirrors, 4 is the half turn, and 3 and 5 are
// quarter turns that undo each other.
constexpr int32_t Operations[] = {1, 2, 3, 4, 5};

// The four pixels of an 8-bit DIB that meet at an annotation point, sorted. DIB rows count from
// the bottom, as annotation y does.
std::array<int, 4> CornerOf(HGLOBAL Dib, const TPoint& P)
{
    // A point lies where grid lines cross, so (x, y) touches columns x - 1 and x and rows y - 1
    // and y. In the 9 x 6 test image (1, 1) gives 1, 2, 10, 11. P must lie inside the image, or
    // the reads leave the bitmap. Sorting drops the places of the four pixels, which a turn
    // exchanges, and keeps which pixels meet.
    const auto* dib = static_cast<const uint8_t*>(GlobalLock(Dib));
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(dib));
    // DIB rows are padded to four bytes: 9 gray pixels take 12 bytes, so the width cannot serve as
    // the step.
    const int64_t step = DibRowBytes(dib);
    auto at = [&](int32_t Column, int32_t Row) { return int(bits[Row * step + Column]); };
    std::array<int, 4> corner = {at(P.X - 1, P.Y - 1), at(P.X, P.Y - 1), at(P.X - 1, P.Y), at(P.X, P.Y)};
    GlobalUnlock(Dib);
    std::sort(corner.begin(), corner.end());
    return corner;
}

TEST(AnnotTurnTest, APointLandsWhereTheBitmapRoutineMovesItsPixels)
{
    // 9 x 6 pixels, each of a gray of its own.
    const int32_t width = 9, height = 6;
    size_t size = 0;
    HGLOBAL source = DibCreateGrayHandle(width, height, 8, size);
    ASSERT_NE(nullptr, source);
    {
        auto* dib = static_cast<uint8_t*>(GlobalLock(source));
        auto* bits = static_cast<uint8_t*>(DibGetBits(dib));
        // The grays run from 1 to 5 * 9 + 8 + 1 = 54: they fit in a byte and no two are alike, so
        // four of them identify one corner.
        for (int32_t row = 0; row < height; ++row)
            for (int32_t column = 0; column < width; ++column)
                bits[row * DibRowBytes(dib) + column] = uint8_t(row * width + column + 1);
        GlobalUnlock(source);
    }
    for (const int32_t operation : Operations) {
        SCOPED_TRACE(operation);
        // The same source serves each round and is freed after the loop, so this call has to leave
        // it as it was.
        HGLOBAL turned = RotateMirrorDib(source, operation, false);
        ASSERT_NE(nullptr, turned);
        // The turn takes the size before the operation; a quarter turn makes the bitmap 6 x 9.
        const TAnnotTurn turn(operation, width, height);
        // These bounds keep to the 8 * 5 = 40 inner points, which have four pixels around them.
        for (int32_t y = 1; y < height; ++y)
            for (int32_t x = 1; x < width; ++x) {
                const TPoint moved = turn.Point(TPoint{x, y});
                EXPECT_EQ(CornerOf(source, {x, y}), CornerOf(turned, moved)) << x << ", " << y;
            }
        GlobalFree(turned);
    }
    GlobalFree(source);
}

TEST(AnnotTurnTest, DirectionsTurnWithTheImage)
{
    // Operation 1 maps a to 180 - a, 2 maps it to -a, and 3, 4 and 5 add 90, 180 and 270. Results
    // wrap at 360: 300 + 90 = 390 gives 30. Operation 7 is none of the five and leaves the
    // direction alone.
    const struct {
        int32_t Operation;
        double From, To;
    } cases[] = {
        {1, 30, 150}, {2, 30, 330}, {3, 30, 120}, {4, 30, 210}, {5, 30, 300}, {5, 0, 270}, {3, 300, 30}, {7, 30, 30},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.To, TAnnotTurn(c.Operation, 9, 6).Direction(c.From)) << c.Operation;
}

// A list of one item of every stored kind on an image of 400 x 300 pixels of 50 x 100 um.
class TurnedItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unequal pixel sizes make a missed exchange visible. The line from (20, 30) to (180, 90)
        // spans 160 * 50 = 8000 um by 60 * 100 = 6000 um, so 10000 um; turned by a quarter without
        // exchanging the sizes it would measure about 16279 um.
        list.Calibration = {50, 100};
        list.AddItem(std::make_unique<TAiDot>(&list, 30, 40));
        list.AddItem(std::make_unique<TAiCDot>(&list, "?", 0, TPoint{60, 70}));
        list.AddItem(std::make_unique<TAiText>(&list, 100, 120, "Caries"));
        list.AddItem(std::make_unique<TAiLine>(&list, 20, 30, 180, 90));
        list.AddItem(std::make_unique<TAiArrow>(&list, 200, 30, 250, 90));
        list.AddItem(std::make_unique<TAiRectangle>(&list, 40, 50, 140, 90));
        list.AddItem(std::make_unique<TAiPctTomoLine>(&list, 120, 200, 300, 240));
        // The setup comes before the move into the list, which leaves the local pointer empty.
        // Shape() reads the stored Bounds, so they are refreshed once the points are set.
        auto angle = std::make_unique<TAiAngle>(&list, 150, 150);
        const TPoint arms[3] = {{150, 220}, {150, 150}, {230, 190}};
        angle->SetAnglePoints(arms);
        angle->UpdateBounds();
        list.AddItem(std::move(angle));
        auto implantAngle = std::make_unique<TAiImplantAngle>(&list, 250, 100);
        implantAngle->UpdateGeometry();
        list.AddItem(std::move(implantAngle));
        auto sequence = std::make_unique<TAiLineSeq>(&list, 10, 10);
        sequence->AddPoint({60, 90});
        sequence->AddPoint({130, 100});
        // Set before UpdateLengths, as Shape() compares the stored TotalLength and FileLength.
        sequence->FileEndIndex = 1;
        sequence->UpdateBounds();
        sequence->UpdateLengths();
        list.AddItem(std::move(sequence));
        auto curve = std::make_unique<TBezCurve>(3);
        for (int i = 0; i < 4; ++i) curve->ControlPoints[size_t(i)] = {300.0 + i * 20, 40.0 + i * 30, 0};
        auto file = std::make_unique<TAiEndoFile>(&list, std::move(curve));
        file->UpdateLength();
        list.AddItem(std::move(file));
        // Keep the implant last: EachTurnKeepsWhatTheItemsMeasure takes the last measure to be its
        // angle.
        auto shape = std::make_unique<TImplantItem>(1);
        shape->ResetDimensions();
        list.AddItem(std::make_unique<TAiImplant>(&list, 200, 150, std::move(shape), 30));
    }

    // Every item's geometry and what it measures.
    struct TShape {
        std::vector<TPoint> Points;
        std::vector<double> Measures;
        // How far each measure may move: the endodontic file measures from the middle of its
        // marker strokes, a whole pixel rounded down, which a mirror can move by half a pixel.
        std::vector<double> Tolerances;
    };
    // The casts are separate tests, not a chain, so one item can add to several groups. Items are
    // read in list order, which lets two shapes be compared index by index.
    TShape Shape()
    {
        TShape s;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            TAnnotItem& item = list.Item(i);
            s.Points.insert(s.Points.end(), {{item.Bounds.Left, item.Bounds.Top}, {item.Bounds.Right, item.Bounds.Bottom}});
            if (auto* cdot = dynamic_cast<TAiCDot*>(&item)) s.Points.push_back(cdot->Centre);
            if (auto* line = dynamic_cast<TAiTwoPointItem*>(&item)) s.Points.insert(s.Points.end(), {line->P1, line->P2});
            if (auto* line = dynamic_cast<TAiLine*>(&item)) s.Measures.push_back(line->GetCalibratedLength());
            if (auto* angle = dynamic_cast<TAiAngle*>(&item)) {
                s.Points.insert(s.Points.end(), angle->Points.begin(), angle->Points.end());
                s.Measures.push_back(angle->GetAngle());
            }
            if (auto* ia = dynamic_cast<TAiImplantAngle*>(&item)) {
                s.Points.insert(s.Points.end(), {ia->A, ia->B, ia->C, ia->D});
                s.Measures.insert(s.Measures.end(), {ia->Dist1, ia->PerpDist, ia->Dist2});
            }
            if (auto* sequence = dynamic_cast<TAiLineSeq*>(&item)) {
                s.Points.insert(s.Points.end(), sequence->Vertices.begin(), sequence->Vertices.end());
                s.Measures.insert(s.Measures.end(), {sequence->TotalLength, sequence->FileLength});
            }
            if (auto* file = dynamic_cast<TAiEndoFile*>(&item)) {
                s.Points.insert(s.Points.end(), {file->StartA, file->StartB, file->SliderA, file->SliderB});
                // resize fills new entries only. This call gives 1e-9 to the measures gathered so
                // far, and the second one gives 0.05 to the two added between them; with 5
                // measures before, entries 5 and 6 get 0.05.
                s.Tolerances.resize(s.Measures.size(), 1e-9);
                s.Measures.insert(s.Measures.end(), {file->StopLength, file->Remaining});
                s.Tolerances.resize(s.Measures.size(), 0.05);
            }
            if (auto* implant = dynamic_cast<TAiImplant*>(&item)) {
                // The centre is a real number; rounding keeps a tiny arithmetic error, such as
                // 199.9999999 for 200, out of the exact comparison of points.
                s.Points.push_back({int32_t(std::lround(implant->Centre.X)), int32_t(std::lround(implant->Centre.Y))});
                s.Measures.push_back(implant->Angle);
            }
        }
        s.Tolerances.resize(s.Measures.size(), 1e-9);
        return s;
    }
    // The points as text, for a readable difference.
    static std::string Text(const std::vector<TPoint>& Points)
    {
        std::string text;
        for (const TPoint& p : Points) text += "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ") ";
        return text;
    }
    static void ExpectSameMeasures(const TShape& Before, const TShape& After)
    {
        // Guards the indexing below. A failed ASSERT leaves this helper but not the test that
        // called it.
        ASSERT_EQ(Before.Measures.size(), After.Measures.size());
        for (size_t i = 0; i < Before.Measures.size(); ++i)
            EXPECT_NEAR(Before.Measures[i], After.Measures[i], Before.Tolerances[i]) << "measure " << i;
    }

    TAnnotations list;
    int32_t width = 400, height = 300;
    // Turns the image, keeping the size of the image the list lies on.
    void Turn(int32_t Operation)
    {
        // The turn needs the size before the operation, so the swap comes after: operation 3 is
        // given 400 x 300 and leaves 300 x 400 for the next call.
        TurnAnnotations(list, TAnnotTurn(Operation, width, height));
        if (TAnnotTurn::IsQuarterTurn(Operation)) std::swap(width, height);
    }
};

TEST_F(TurnedItemsTest, EveryItemComesBackAfterAFullCircle)
{
    const TShape before = Shape();
    // Each sequence adds up to no change. In the last one 30 degrees goes to 150, then 210, then
    // 390, which is 30 again.
    const struct {
        const char* Name;
        std::vector<int32_t> Operations;
    } circles[] = {
        {"four quarter turns", {3, 3, 3, 3}},
        {"a quarter turn and back", {3, 5}},
        {"half turns", {4, 4}},
        {"mirrors", {1, 1, 2, 2}},
        {"both mirrors and a half turn", {1, 2, 4}},
    };
    // The list is not rebuilt between circles, so an error left by one also shows in those after
    // it.
    for (const auto& circle : circles) {
        SCOPED_TRACE(circle.Name);
        for (const int32_t operation : circle.Operations) Turn(operation);
        const TShape after = Shape();
        EXPECT_EQ(Text(before.Points), Text(after.Points));
        ExpectSameMeasures(before, after);
        EXPECT_EQ(400, width);
        EXPECT_DOUBLE_EQ(50, list.Calibration.PixelSizeX);
        EXPECT_DOUBLE_EQ(100, list.Calibration.PixelSizeY);
    }
}

TEST_F(TurnedItemsTest, EachTurnKeepsWhatTheItemsMeasure)
{
    const TShape before = Shape();
    for (const int32_t operation : Operations) {
        SCOPED_TRACE(operation);
        Turn(operation);
        TShape after = Shape();
        // The implant's direction turns with the image; everything else measures the same.
        ASSERT_EQ(before.Measures.size(), after.Measures.size());
        // Gives 150, 330, 120, 210 and 300 for the five operations. The 1 x 1 size does no harm,
        // as a direction does not depend on the image size.
        EXPECT_DOUBLE_EQ(TAnnotTurn(operation, 1, 1).Direction(30), after.Measures.back());
        // The direction has just been checked; putting the old one back lets the remaining
        // measures be compared in one call.
        after.Measures.back() = before.Measures.back();
        ExpectSameMeasures(before, after);
        const bool quarter = TAnnotTurn::IsQuarterTurn(operation);
        EXPECT_DOUBLE_EQ(quarter ? 100 : 50, list.Calibration.PixelSizeX);
        // Undoes the operation so that the next round starts from the original list: 3 and 5 undo
        // each other, the others undo themselves.
        Turn(operation == 3 ? 5 : operation == 5 ? 3 : operation);
    }
}

}  // namespace
}  // namespace orbenta
