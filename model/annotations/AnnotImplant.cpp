/*
 * Places an implant on the image from its centre, its angle and the dimensions of the implant item
 * it owns. UpdateAxis turns these into the two axis end points, and UpdateBounds builds the
 * rectangle from that axis and the implant's outline, so the axis must be updated first. The item
 * may be absent: the update methods accept that, while access to its data raises an exception.
 */
#include "model/annotations/AnnotImplant.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

TAiImplant::TAiImplant(TAnnotations* Owner, double X, double Y, std::unique_ptr<TImplantItem> Implant, double Angle)
    : TAnnotItem(Owner), ImplantItem(std::move(Implant)), Angle(Angle), Centre{X, Y}
{
    UpdateAxis();
    UpdateBounds();
}

// The previous item is destroyed, so pointers to it become invalid. The new one remains owned by
// this object, and the axis and bounds are not recomputed here.
IImplantItem* TAiImplant::NewImplantItem(uint8_t Kind)
{
    ImplantItem = std::make_unique<TImplantItem>(Kind);
    return ImplantItem.get();
}

IImplantItem* TAiImplant::GetImplantItem()
{
    if (!ImplantItem) throw Exception("Cannot get interface for nil implant");
    return ImplantItem.get();
}

// Unlike GetImplantItem, this does not raise without an item but returns 0.
uint8_t TAiImplant::GetImplantKind() { return ImplantItem ? ImplantItem->Mode : 0; }

void TAiImplant::UpdateAxis()
{
    // When this returns early, the axis keeps its previous end points. A pixel size of 0 would
    // otherwise be a divisor below.
    if (!Owner || Owner->Calibration.PixelSizeY == 0 || !ImplantItem) return;
    // Half the implant's length in pixels. The factor 0.001 turns the pixel size into millimetres:
    // height 10 with a pixel size of 100 is 10 / 0.1 = 100 pixels, so half is 50.
    const double half = ImplantItem->Height / (Owner->Calibration.PixelSizeY * 0.001) / 2;
    const double theta = Angle * std::numbers::pi / 180;
    AxisA = {Centre.X - half * std::cos(theta), Centre.Y - half * std::sin(theta)};
    AxisB = {Centre.X + half * std::cos(theta), Centre.Y + half * std::sin(theta)};
}

void TAiImplant::UpdateBounds()
{
    Bounds = {int32_t(Round(AxisA.X)), int32_t(Round(AxisA.Y)), int32_t(Round(AxisB.X)), int32_t(Round(AxisB.Y))};
    // The axis may run right to left or upwards, so its corners are put in order before the
    // rectangle is extended.
    NormalizeItemRect();
    const double length = ImplantItem ? ImplantItem->Height : 0;
    if (length != 0) {
        // The scale is taken back from the axis: 100 pixels for a height of 10 gives s = 10, so an
        // outline point 2 millimetres from the centre lands 20 pixels away. The check above keeps
        // a height of 0 out of the division; at a scale of 0.01 or less the rectangle covers the
        // axis alone.
        const double s = DPointDistance(AxisA, AxisB) / length;  // pixels per millimetre
        if (s > 0.01) {
            const double beta = VectorAngle(AxisB.X - AxisA.X, AxisA.Y - AxisB.Y);
            const double sinB = std::sin(beta), cosB = std::cos(beta);
            for (const auto& segment : ImplantItem->Segments) {
                for (const TImpPoint& p : segment->Points) {
                    const int32_t x = int32_t(Round(Centre.X + s * (sinB * p.X - cosB * p.Y)));
                    const int32_t y = int32_t(Round(Centre.Y - s * (cosB * p.X + sinB * p.Y)));
                    Bounds.Left = std::min(Bounds.Left, x);
                    Bounds.Top = std::min(Bounds.Top, y);
                    Bounds.Right = std::max(Bounds.Right, x);
                    Bounds.Bottom = std::max(Bounds.Bottom, y);
                }
            }
        }
    }
    NormalizeItemRect();
}

void TAiImplant::GetVal(int32_t Index, TAnnotValue& Value)
{
    // Checked before the switch because cases 10 to 23 dereference the item. Centre and angle, 7
    // to 9, can be read without one.
    if (Index >= 10 && Index <= 23 && !ImplantItem) throw Exception("Cannot get interface for nil implant");
    const TImplantItem* implant = ImplantItem.get();
    switch (Index) {
    case 7: Value = Centre.X; break;
    case 8: Value = Centre.Y; break;
    case 9: Value = Angle; break;
    case 10: Value = int32_t(implant->Mode); break;
    case 11: Value = int32_t(implant->Tapered); break;
    case 12: Value = int32_t(implant->Threads); break;
    case 13: Value = int32_t(implant->CollarKind); break;
    case 14: Value = int32_t(implant->ApexKind); break;
    case 15: Value = int32_t(implant->LengthMode); break;
    case 16: Value = implant->CollarHeight; break;
    case 17: Value = implant->CollarWidth; break;
    case 18: Value = implant->ApexHeight; break;
    case 19: Value = implant->FamilyName; break;
    case 20: Value = implant->Name; break;
    case 21: Value = implant->Height; break;
    case 22: Value = implant->WidthTop; break;
    case 23: Value = implant->WidthBottom; break;
    default: GetBaseVal(Index, Value, "TAiImplant", 7);
    }
}

}  // namespace orbenta
