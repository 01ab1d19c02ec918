// The implant object an implant annotation draws: a list of outline segments (polylines of points
// in millimetres, x across the implant with 0 on its axis, y along the axis towards the apex, 0 at
// the middle of the nominal length) with the implant's names and dimensions. A free implant has
// its segments given point by point; a parametric one builds them from its dimensions and its
// fixed properties (collar, apex, threads).
//
// The interfaces do no reference counting: the implant annotation owns the implant object, and
// the implant object its segments.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/HvxClasses.h"

namespace orbenta {

struct TImpPoint {
    double X = 0;
    double Y = 0;
    friend bool operator==(const TImpPoint&, const TImpPoint&) = default;
};

struct IImpSegment : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{C6C0E513-A2CE-4185-B58A-2FAD8AB482C4}");
    virtual int32_t AddPoint(const TImpPoint& Point) = 0;
    virtual void Clear() = 0;
    virtual int32_t GetFillColor() = 0;
    virtual bool GetFilled() = 0;
    virtual int32_t GetPointCount() = 0;
    // Raises EListError for an index outside 0..GetPointCount()-1.
    virtual TImpPoint GetPoint(int32_t Index) = 0;
    virtual void SetFillColor(int32_t Value) = 0;
    virtual void SetFilled(bool Value) = 0;
    virtual void SetPoint(int32_t Index, const TImpPoint& Point) = 0;
    virtual TObject* GetObject() = 0;
};

class TImpSegment : public TUnknownObject, public IImpSegment {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IImpSegment>(this, iid, obj);
    }
    int32_t AddPoint(const TImpPoint& Point) override;
    void Clear() override { Points.clear(); }
    int32_t GetFillColor() override { return FillColor; }
    bool GetFilled() override { return Filled; }
    int32_t GetPointCount() override { return static_cast<int32_t>(Points.size()); }
    TImpPoint GetPoint(int32_t Index) override;
    void SetFillColor(int32_t Value) override { FillColor = Value; }
    void SetFilled(bool Value) override { Filled = Value; }
    void SetPoint(int32_t Index, const TImpPoint& Point) override;
    TObject* GetObject() override { return this; }

    bool Filled = false;
    int32_t FillColor = 0;
    std::vector<TImpPoint> Points;
};

// The eight fixed properties of a parametric implant in their stored order: five bytes (Tapered,
// Threads, CollarKind, ApexKind, LengthMode) and three doubles (CollarHeight, CollarWidth,
// ApexHeight).
inline constexpr size_t ImplantFixedPropsSize = 29;
using TImplantFixedProps = std::array<uint8_t, ImplantFixedPropsSize>;

struct IImplantItem : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{19253B75-2670-403E-BA1B-0DD801CE2618}");
    // A new empty segment (Filled off, FillColor 0) that is not yet in the list; the caller
    // appends it with AddSegment.
    virtual std::unique_ptr<TImpSegment> NewSegment() = 0;
    virtual void AddSegment(std::unique_ptr<TImpSegment> Segment) = 0;
    virtual std::string GetFamilyName() = 0;
    virtual std::string GetName() = 0;
    virtual double GetHeight() = 0;
    // Raises EListError for an index outside 0..GetSegmentCount()-1.
    virtual IImpSegment* GetSegment(int32_t Index) = 0;
    virtual int32_t GetSegmentCount() = 0;
    virtual void ClearSegments() = 0;
    virtual double GetWidthBottom() = 0;
    virtual double GetWidthTop() = 0;
    virtual void SetFamilyName(const std::string& Value) = 0;
    virtual void SetName(const std::string& Value) = 0;
    virtual void SetHeight(double Value) = 0;
    virtual void SetWidthBottom(double Value) = 0;
    virtual void SetWidthTop(double Value) = 0;
    virtual bool GetTapered() = 0;
    virtual bool GetThreads() = 0;
    virtual uint8_t GetCollarKind() = 0;
    virtual uint8_t GetApexKind() = 0;
    virtual uint8_t GetLengthMode() = 0;
    virtual double GetCollarHeight() = 0;
    virtual double GetCollarWidth() = 0;
    virtual double GetApexHeight() = 0;
    virtual void SetTapered(bool Value) = 0;
    virtual void SetThreads(bool Value) = 0;
    virtual void SetCollarKind(uint8_t Value) = 0;
    virtual void SetApexKind(uint8_t Value) = 0;
    virtual void SetLengthMode(uint8_t Value) = 0;
    virtual void SetCollarHeight(double Value) = 0;
    virtual void SetCollarWidth(double Value) = 0;
    virtual void SetApexHeight(double Value) = 0;
    virtual void BuildDefaultSegments() = 0;
    virtual void ResetDimensions() = 0;
};

class TImplantItem : public TUnknownObject, public IImplantItem {
public:
    // An empty implant object of the mode (0 free, else parametric): Height 8, WidthTop 3, every
    // other value 0, no segments.
    explicit TImplantItem(uint8_t Mode);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IImplantItem>(this, iid, obj);
    }
    std::unique_ptr<TImpSegment> NewSegment() override { return std::make_unique<TImpSegment>(); }
    void AddSegment(std::unique_ptr<TImpSegment> Segment) override { Segments.push_back(std::move(Segment)); }
    std::string GetFamilyName() override { return FamilyName; }
    std::string GetName() override { return Name; }
    double GetHeight() override { return Height; }
    IImpSegment* GetSegment(int32_t Index) override;
    int32_t GetSegmentCount() override { return static_cast<int32_t>(Segments.size()); }
    void ClearSegments() override { Segments.clear(); }
    double GetWidthBottom() override { return WidthBottom; }
    double GetWidthTop() override { return WidthTop; }
    void SetFamilyName(const std::string& Value) override { FamilyName = Value; }
    void SetName(const std::string& Value) override { Name = Value; }
    void SetHeight(double Value) override { Height = Value; }
    void SetWidthBottom(double Value) override { WidthBottom = Value; }
    void SetWidthTop(double Value) override { WidthTop = Value; }
    bool GetTapered() override { return Tapered; }
    bool GetThreads() override { return Threads; }
    uint8_t GetCollarKind() override { return CollarKind; }
    uint8_t GetApexKind() override { return ApexKind; }
    uint8_t GetLengthMode() override { return LengthMode; }
    double GetCollarHeight() override { return CollarHeight; }
    double GetCollarWidth() override { return CollarWidth; }
    double GetApexHeight() override { return ApexHeight; }
    void SetTapered(bool Value) override { Tapered = Value; }
    void SetThreads(bool Value) override { Threads = Value; }
    void SetCollarKind(uint8_t Value) override { CollarKind = Value; }
    void SetApexKind(uint8_t Value) override { ApexKind = Value; }
    void SetLengthMode(uint8_t Value) override { LengthMode = Value; }
    void SetCollarHeight(double Value) override { CollarHeight = Value; }
    void SetCollarWidth(double Value) override { CollarWidth = Value; }
    void SetApexHeight(double Value) override { ApexHeight = Value; }
    // Frees the segments and builds the parametric outline (see the .cpp), whatever the mode.
    void BuildDefaultSegments() override;
    // Height 10, widths 4, threads on, straight collar 3 high and 5 wide, no apex, LengthMode 0,
    // ApexHeight 2; then BuildDefaultSegments.
    void ResetDimensions() override;

    TImpSegment& Segment(int32_t Index) const;

    const uint8_t Mode;
    bool Tapered = false;
    bool Threads = false;
    uint8_t CollarKind = 0;  // 0 none, 1 straight, 2 rounded
    uint8_t ApexKind = 0;    // 0 flat, 1 pointed, 2 rounded
    uint8_t LengthMode = 0;  // bit 0 apex below the nominal length, bit 1 collar above it
    double CollarHeight = 0;
    double CollarWidth = 0;
    double ApexHeight = 0;
    std::string FamilyName;
    std::string Name;
    double Height = 8.0;
    double WidthTop = 3.0;
    double WidthBottom = 0;
    // Derived by BuildDefaultSegments.
    double HalfWidthTop = 0, HalfWidthBottom = 0, HalfCollarWidth = 0;
    double CollarTop = 0, BodyTop = 0, BodyBottom = 0, ApexBottom = 0;
    double NextThread = 0;
    std::vector<std::unique_ptr<TImpSegment>> Segments;
};

// Sets the fixed properties from the stored block through the setters, then builds the outline.
void ApplyImplantFixedProps(const TImplantFixedProps& Block, IImplantItem& Implant);
void GetImplantFixedProps(IImplantItem& Implant, TImplantFixedProps& Block);

}  // namespace orbenta
