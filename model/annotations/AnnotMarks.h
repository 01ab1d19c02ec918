// The marking items: the dot (a pin at one point), the coloured dot (a ring with a type and a
// text of its own) and the text (a framed caption). None of them measures.
#pragma once

#include "model/annotations/AnnotItem.h"

namespace orbenta {

// The anchor is Bounds' Left and Top.
class TAiDot : public TAnnotItem {
public:
    // Bounds := (X, Y, X + 2, Y + 2).
    TAiDot(TAnnotations* Owner, int32_t X, int32_t Y);
    int32_t GetKind() override { return AnnotKindDot; }
    void GetVal(int32_t Index, TAnnotValue& Value) override;

    int32_t PinSize = 0;
};

struct IAiCDot : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{E55743DA-867E-4B7D-A8C4-C2E17B462206}");
    virtual TPoint GetDotPoint() = 0;
    virtual const char* GetDotText() = 0;
    virtual uint8_t GetDotType() = 0;
    virtual void SetDotPoint(const TPoint& Value) = 0;
    virtual void SetDotText(const char* Value) = 0;
    virtual void SetDotType(uint8_t Value) = 0;
};

// Bounds is the hit square around the centre, which the viewer recomputes from the centre.
class TAiCDot : public TAnnotItem, public IAiCDot {
public:
    TAiCDot(TAnnotations* Owner, const std::string& DotText, uint8_t DotType, const TPoint& Centre);
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IAiCDot, IObAnnotation2, IObAnnotation>(this, iid, obj);
    }
    int32_t GetKind() override { return AnnotKindCDot; }
    // 7 DotType, 8 DotText, 9 and 10 the centre.
    void GetVal(int32_t Index, TAnnotValue& Value) override;

    TPoint GetDotPoint() override { return Centre; }
    const char* GetDotText() override { return DotText.c_str(); }
    uint8_t GetDotType() override { return DotType; }
    void SetDotPoint(const TPoint& Value) override { Centre = Value; }
    void SetDotText(const char* Value) override { DotText = Value ? Value : ""; }
    void SetDotType(uint8_t Value) override { DotType = Value; }

    uint8_t DotType = 0;
    std::string DotText;
    TPoint Centre;
    int32_t Radius = 0;
};

// The caption is Text; the anchor is Bounds' Left and Bottom.
class TAiText : public TAnnotItem {
public:
    // Left := X, Bottom := Y + 2.
    TAiText(TAnnotations* Owner, int32_t X, int32_t Y, const std::string& Caption);
    int32_t GetKind() override { return AnnotKindText; }
    void GetVal(int32_t Index, TAnnotValue& Value) override;
};

}  // namespace orbenta
