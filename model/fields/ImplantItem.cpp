/*
 * Turns an implant's dimensions into drawable outline polylines and packs its fixed properties
 * into a byte block and back. Setters elsewhere only store values, so BuildDefaultSegments must
 * run after a change: it drops the old segments, derives half widths and y positions, then appends
 * body, threads, collar and apex in that order. ResetDimensions and ApplyImplantFixedProps both
 * set their values first and finish with that build. Points and segments are reached by index, and
 * a bad index raises EListError.
 */
#include "model/fields/ImplantItem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

constexpr int32_t OutlineColor = 255;
// The thread walk visits every thousandth of the body's edge; stored dimensions come from outside,
// so an edge longer than a metre (or not a number) gets no threads instead of an endless walk.
constexpr double MaxThreadWalk = 1e6;

void CheckIndex(size_t Index, size_t Count)
{
    // A negative int32_t index arrives here as a huge size_t, so one comparison rejects both ends;
    // the cast back to int64_t puts -1 in the message again.
    if (Index >= Count) throw EListError(Format("List index out of bounds (%d)", int64_t(Index)));
}

// The integer points of the line from (X1, Y1) towards (X2, Y2), the end point excluded, in
// Bresenham's order.
void WalkLine(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2, const std::function<void(int64_t, int64_t)>& Visit)
{
    const int64_t dx = std::llabs(X2 - X1), dy = -std::llabs(Y2 - Y1);
    const int64_t sx = X1 < X2 ? 1 : -1, sy = Y1 < Y2 ? 1 : -1;
    // Both tests below may fire in one pass, giving a diagonal step. From (0, 0) to (3, 1) the
    // visited points are (0, 0), (1, 0) and (2, 1); equal end points visit nothing.
    int64_t error = dx + dy;
    while (X1 != X2 || Y1 != Y2) {
        Visit(X1, Y1);
        const int64_t e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            X1 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            Y1 += sy;
        }
    }
}

}  // namespace

int32_t TImpSegment::AddPoint(const TImpPoint& Point)
{
    Points.push_back(Point);
    return static_cast<int32_t>(Points.size()) - 1;
}

TImpPoint TImpSegment::GetPoint(int32_t Index)
{
    CheckIndex(size_t(Index), Points.size());
    return Points[size_t(Index)];
}

void TImpSegment::SetPoint(int32_t Index, const TImpPoint& Point)
{
    CheckIndex(size_t(Index), Points.size());
    Points[size_t(Index)] = Point;
}

TImplantItem::TImplantItem(uint8_t Mode) : Mode(Mode) {}

TImpSegment& TImplantItem::Segment(int32_t Index) const
{
    CheckIndex(size_t(Index), Segments.size());
    return *Segments[size_t(Index)];
}

// The pointer stays owned by the list and dies with the next ClearSegments or
// BuildDefaultSegments.
IImpSegment* TImplantItem::GetSegment(int32_t Index) { return &Segment(Index); }

void TImplantItem::ResetDimensions()
{
    Height = 10.0;
    WidthTop = 4.0;
    WidthBottom = 4.0;
    Tapered = false;
    Threads = true;
    CollarKind = 1;
    ApexKind = 0;
    LengthMode = 0;
    CollarHeight = 3.0;
    // Needs WidthTop to be set already: 4 + 1 gives the width of 5.
    CollarWidth = WidthTop + 1;
    ApexHeight = 2.0;
    BuildDefaultSegments();
}

void TImplantItem::BuildDefaultSegments()
{
    Segments.clear();
    const auto addSegment = [this](std::initializer_list<TImpPoint> points) {
        auto segment = NewSegment();
        segment->FillColor = OutlineColor;
        segment->Points.assign(points);
        AddSegment(std::move(segment));
    };

    const double w1 = WidthTop / 2;
    const double cw = CollarWidth / 2;
    // A collar kind of 0 takes no height. A kind above 2 still takes CollarHeight but matches no
    // branch below, so no collar is drawn for it.
    const double c = CollarKind != 0 ? CollarHeight : 0;
    // Without taper WidthBottom is ignored and the sides run parallel.
    const double w2 = (Tapered ? WidthBottom : WidthTop) / 2;
    const double a = ApexKind != 0 ? ApexHeight : 0;
    const double top = -Height / 2, bottom = Height / 2;
    HalfWidthTop = w1;
    HalfWidthBottom = w2;
    HalfCollarWidth = cw;
    // The bits decide whether collar and apex are cut out of Height or added to it. With Height 10
    // and a collar of 3, the body starts at -2 when bit 1 is clear; when it is set, the body
    // starts at -5 and the collar reaches up to -8.
    const bool collarAbove = (LengthMode & 2) != 0, apexBelow = (LengthMode & 1) != 0;
    CollarTop = collarAbove ? top - c : top;
    BodyTop = collarAbove ? top : top + c;
    ApexBottom = apexBelow ? bottom + a : bottom;
    BodyBottom = apexBelow ? bottom : bottom - a;

    // The first point is repeated at the end to close the polyline.
    addSegment({{-w1, BodyTop}, {w1, BodyTop}, {w2, BodyBottom}, {-w2, BodyBottom}, {-w1, BodyTop}});

    const double walkLength = std::max(std::fabs(w1 - w2), std::fabs(BodyBottom - BodyTop)) * 1000;
    // The second test bounds the start point, so that thousandths of it remain small enough for
    // whole-number steps.
    const bool walkable = std::isfinite(walkLength) && walkLength <= MaxThreadWalk &&
                          std::fabs(w1) + std::fabs(BodyTop) <= MaxThreadWalk;
    if (Threads && walkable) {
        // The first thread starts 1 mm below the body top and the next ones every 2 mm. After
        // ResetDimensions the body runs from -2 to 5, so threads start at -1, 1 and 3.
        NextThread = BodyTop + 1;
        // The left edge in thousandths, as the drawing walks it in whole steps.
        WalkLine(Round(-w1 * 1000), Round(BodyTop * 1000), Round(-w2 * 1000), Round(BodyBottom * 1000),
                 [&](int64_t X, int64_t Y) {
                     const double y = double(Y) / 1000;
                     if (y < NextThread) return;
                     // A thread falls by half of w1 on its way to the right edge; one that would
                     // end below the body is left out.
                     const double y2 = y + w1 / 2;
                     if (y2 > BodyBottom) return;
                     NextThread += 2;
                     // The right end is interpolated along the tapered edge. The division is not
                     // reached for a body of zero height, because y never gets to NextThread.
                     addSegment({{double(X) / 1000, y},
                                 {w1 - (y2 - BodyTop) / (BodyBottom - BodyTop) * (w1 - w2), y2}});
                 });
    }

    if (CollarKind == 1) {
        addSegment({{-w1, BodyTop}, {-cw, BodyTop}, {-cw, BodyTop - c}, {cw, BodyTop - c}, {cw, BodyTop}, {w1, BodyTop}});
    } else if (CollarKind == 2) {
        addSegment({{-w1, BodyTop},
                    {-cw, BodyTop - 0.66 * c},
                    {-0.9 * cw, BodyTop - c},
                    {0.9 * cw, BodyTop - c},
                    {cw, BodyTop - 0.66 * c},
                    {w1, BodyTop}});
    }

    if (ApexKind == 1) {
        addSegment({{-w2, BodyBottom}, {0, ApexBottom}, {w2, BodyBottom}});
    } else if (ApexKind == 2) {
        auto segment = NewSegment();
        segment->FillColor = OutlineColor;
        // Nine points, 22.5 degrees apart, run from the left edge (k = 0) through the tip at
        // BodyBottom + a (k = 4) to the right edge (k = 8).
        for (int k = 0; k <= 8; ++k) {
            const double phi = k * 22.5 * std::numbers::pi / 180;
            segment->Points.push_back({-std::cos(phi) * w2, BodyBottom + std::sin(phi) * a});
        }
        AddSegment(std::move(segment));
    }
}

void ApplyImplantFixedProps(const TImplantFixedProps& Block, IImplantItem& Implant)
{
    // The doubles start at byte 5 of the block and may be unaligned, hence memcpy. Height and the
    // widths are not in the block and must be set before this call, since the outline is built at
    // its end.
    double values[3];
    std::memcpy(values, Block.data() + 5, sizeof(values));
    Implant.SetTapered(Block[0] != 0);
    Implant.SetThreads(Block[1] != 0);
    Implant.SetCollarKind(Block[2]);
    Implant.SetApexKind(Block[3]);
    Implant.SetLengthMode(Block[4]);
    Implant.SetCollarHeight(values[0]);
    Implant.SetCollarWidth(values[1]);
    Implant.SetApexHeight(values[2]);
    Implant.BuildDefaultSegments();
}

// Has to keep the same byte layout as ApplyImplantFixedProps: five single bytes, then 24 bytes of
// doubles in native byte order.
void GetImplantFixedProps(IImplantItem& Implant, TImplantFixedProps& Block)
{
    Block[0] = Implant.GetTapered() ? 1 : 0;
    Block[1] = Implant.GetThreads() ? 1 : 0;
    Block[2] = Implant.GetCollarKind();
    Block[3] = Implant.GetApexKind();
    Block[4] = Implant.GetLengthMode();
    const double values[3] = {Implant.GetCollarHeight(), Implant.GetCollarWidth(), Implant.GetApexHeight()};
    std::memcpy(Block.data() + 5, values, sizeof(values));
}

}  // namespace orbenta
