// The angle items: the angle between two arms (0 to 180 degrees) and the implant angle, the
// signed angle between two lines with the perpendicular distance from the reference line's first
// point to the other line. Both scale the arms by the pixel sizes before measuring, so angles stay
// true on images with unequal horizontal and vertical pixel sizes.
#pragma once

#include <array>

#include "model/annotations/AnnotItem.h"

namespace orbenta {

struct IAiAngle : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{4E14646A-8E03-4410-AFF9-C3C5267F4FA8}");
    // The three points Q0, Q1 (the vertex), Q2.
    virtual const TPoint* GetAnglePoints() = 0;
    // Copies three points; null copies nothing.
    virtual void SetAnglePoints(const TPoint* Points) = 0;
};

class TAiAngle : public TAnnotItem, public IAiAngle {
public:
    // The vertex at (X, Y), one arm 50 pixels up, one 50 to the right.
    TAiAngle(TAnnotations* Owner, int32_t X, int32_t Y);
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IAiAngle, IObAnnotation2, IObAnnotation>(this, iid, obj);
    }
    int32_t GetKind() override { return AnnotKindAngle; }
    void AfterLoad() override { UpdateBounds(); }
    // 7-12 the coordinates of Q0, Q1, Q2; 13 the angle.
    void GetVal(int32_t Index, TAnnotValue& Value) override;
    const TPoint* GetAnglePoints() override { return Points.data(); }
    void SetAnglePoints(const TPoint* Value) override;

    // Degrees between the arms, 0 to 180; 0 when an arm has no length.
    double GetAngle() const;
    void UpdateBounds();

    std::array<TPoint, 3> Points;
    uint8_t DragPart = 0;
    int32_t DragIndex = 0;
};

struct IAiImplantAngle : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{5CDC3021-41E5-41BB-A6E0-116065521606}");
    // A, B, C, D.
    virtual void GetImplantAnglePoints(TPoint* Points) = 0;
    virtual bool GetSwapped() = 0;
    virtual void SetImplantAnglePoints(const TPoint* Points) = 0;
    virtual void SetSwapped(bool Value) = 0;
};

class TAiImplantAngle : public TAnnotItem, public IAiImplantAngle {
public:
    // Two vertical lines 50 pixels apart: A (X + 50, Y + 50), B (X + 50, Y), C (X, Y + 50), D (X, Y).
    TAiImplantAngle(TAnnotations* Owner, int32_t X, int32_t Y);
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IAiImplantAngle, IObAnnotation2, IObAnnotation>(this, iid, obj);
    }
    int32_t GetKind() override { return AnnotKindImplantAngle; }
    void AfterLoad() override;
    // 7-14 D, C, B, A; 15 Swapped; 16 Angle, 17 Dist1, 18 PerpDist, 19 Dist2.
    void GetVal(int32_t Index, TAnnotValue& Value) override;
    void GetImplantAnglePoints(TPoint* Points) override;
    bool GetSwapped() override { return Swapped; }
    void SetImplantAnglePoints(const TPoint* Points) override;
    void SetSwapped(bool Value) override { Swapped = Value; }

    // Angle, the foot point, the right-angle mark and the distances; nothing without owner.
    void UpdateGeometry();
    // The rectangle of A, B, C, D, R1 and F, not left of or below 0; nothing without owner.
    void UpdateBounds();

    TPoint A, B, C, D;
    bool Swapped = false;  // the reference line is A-B instead of C-D
    double Angle = 0;
    double Dist1 = 0, PerpDist = 0, Dist2 = 0;
    TPoint R1, F;
    TPoint Mark1, Mark2, Mark3;
    int32_t HitIndex = 0, HitIndex2 = 1;  // the point or the two points of the line hit: 0 A .. 3 D
    uint8_t DragPart = 0;
};

}  // namespace orbenta
