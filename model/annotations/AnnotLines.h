// The two-point items: the measuring line, the arrow and the density line, and the tomography
// line, which shares their geometry and stored form (the end points in Bounds while stored).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/annotations/AnnotItem.h"

namespace orbenta {

// End points P1 and P2; Bounds holds them unnormalised while the item is stored.
class TAiTwoPointItem : public TAnnotItem {
public:
    TAiTwoPointItem(TAnnotations* Owner, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    // P1, P2 := the corners of Bounds.
    void AfterLoad() override;
    // Bounds := (P1, P2), the former Bounds kept aside until AfterSave.
    void BeforeSave() override;
    void AfterSave() override;
    // The end points' distance in millimetres (CalibratedDistance).
    double GetCalibratedLength() const { return CalibratedDistance(P1, P2); }

    TPoint P1, P2;
    TRect SavedBounds;
    uint8_t DragPart = 0;  // 0 first end point, 1 whole line, 2 second end point
};

// Shows its calibrated length.
class TAiLine : public TAiTwoPointItem {
public:
    using TAiTwoPointItem::TAiTwoPointItem;
    int32_t GetKind() override { return AnnotKindLine; }
    // 7 the calibrated length, 8 Label.
    void GetVal(int32_t Index, TAnnotValue& Value) override;

    std::string Label;  // the text last drawn
};

// A pointer with its head at P1.
class TAiArrow : public TAiTwoPointItem {
public:
    using TAiTwoPointItem::TAiTwoPointItem;
    int32_t GetKind() override { return AnnotKindArrow; }
    // 7 the calibrated length.
    void GetVal(int32_t Index, TAnnotValue& Value) override;
};

// The line along which the line-profile graph shows grey values.
class TAiLineDens : public TAiTwoPointItem {
public:
    using TAiTwoPointItem::TAiTwoPointItem;
    int32_t GetKind() override { return AnnotKindLineDens; }
    void GetVal(int32_t Index, TAnnotValue& Value) override;
};

// One marked slice of a tomography line, in its stored 33-byte form.
struct TTomoRef {
    static constexpr size_t PhotoIdCapacity = 20;
    static constexpr size_t StoredSize = 1 + PhotoIdCapacity + 4 + 8;
    std::string PhotoID;  // the image the slice was taken on, at most 20 bytes
    int32_t TomoCode = 0;  // slice number
    double StepSize = 0;   // millimetres
};

struct IAiPctTomoLine : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{88BBFD82-9757-4300-A3F1-ADC514327894}");
    virtual void AddMarkedSlice(std::unique_ptr<TTomoRef> Slice) = 0;
    virtual int32_t GetMarkedSliceCount() = 0;
    // Raises EListError for an index outside 0..GetMarkedSliceCount()-1.
    virtual TTomoRef* GetMarkedSlice(int32_t Index) = 0;
    virtual void ClearMarkedSlices() = 0;
};

// A line on a panoramic image along which cross-sectional slices are numbered.
class TAiPctTomoLine : public TAiTwoPointItem, public IAiPctTomoLine {
public:
    TAiPctTomoLine(TAnnotations* Owner, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IAiPctTomoLine, IObAnnotation2, IObAnnotation>(this, iid, obj);
    }
    int32_t GetKind() override { return AnnotKindTomoLine; }
    // Readers append the stored slices.
    void BeforeLoad() override { ClearMarkedSlices(); }
    void AfterLoad() override;
    void GetVal(int32_t Index, TAnnotValue& Value) override;

    void AddMarkedSlice(std::unique_ptr<TTomoRef> Slice) override { MarkedSlices.push_back(std::move(Slice)); }
    int32_t GetMarkedSliceCount() override { return static_cast<int32_t>(MarkedSlices.size()); }
    TTomoRef* GetMarkedSlice(int32_t Index) override;
    void ClearMarkedSlices() override { MarkedSlices.clear(); }

    // The normalised rectangle of P1 and P2 widened for the tick labels; nothing without owner.
    // Without a canvas the label half-width is 20.
    void UpdateBounds();

    std::vector<std::unique_ptr<TTomoRef>> MarkedSlices;
};

// The label of slice M: M div 4 and the letter a-d of M mod 4 (4 "1a", 5 "1b", 44 "11a").
std::string FormatQuarterValue(int32_t M);

}  // namespace orbenta
