// The root-canal measuring items: the line sequence (a polyline clicked point by point, one
// vertex marking the end of a file of known length) and the endodontic file (a Bezier curve with
// a start marker and a slider marking the file's stop). Both scale measured lengths by the real
// length of the file part when it is known.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/annotations/AnnotItem.h"
#include "model/annotations/BezCurve.h"

namespace orbenta {

struct IAiLineSeq : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{1D8BCB89-F6BC-4553-AC66-28907479EB24}");
    virtual int32_t GetFileEndIndex() = 0;
    virtual double GetEstimatedLength() = 0;
    virtual bool GetThrough() = 0;
    virtual double GetRealLength() = 0;
    virtual int32_t GetVertexCount() = 0;
    virtual int32_t GetBufferSize() = 0;
    // VertexCount points of two int32 each.
    virtual const TPoint* GetVertices() = 0;
    virtual void SetFileEndIndex(int32_t Value) = 0;
    virtual void SetEstimatedLength(double Value) = 0;
    virtual void SetThrough(bool Value) = 0;
    virtual void SetRealLength(double Value) = 0;
    // Replaces the vertices with a copy of Size / 8 points; raises EListError beyond
    // MaxVertices.
    virtual void SetVertices(const TPoint* Vertices, int32_t Size) = 0;
};

class TAiLineSeq : public TAnnotItem, public IAiLineSeq {
public:
    // The buffer's byte count is 16 bits wide.
    static constexpr int32_t MaxVertices = 8191;

    // One vertex (X, Y); no file end, no highlight, lengths 0.
    TAiLineSeq(TAnnotations* Owner, int32_t X, int32_t Y);
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IAiLineSeq, IObAnnotation2, IObAnnotation>(this, iid, obj);
    }
    int32_t GetKind() override { return AnnotKindLineSeq; }
    void AfterLoad() override { UpdateBounds(); }
    // 7 TotalLength, 8 FileLength, 9 their difference, 10 EstimatedLength, 11 RealLength, 12
    // EstimatedLength - RealLength.
    void GetVal(int32_t Index, TAnnotValue& Value) override;

    int32_t GetFileEndIndex() override { return FileEndIndex; }
    double GetEstimatedLength() override { return EstimatedLength; }
    bool GetThrough() override { return Through; }
    double GetRealLength() override { return RealLength; }
    int32_t GetVertexCount() override { return static_cast<int32_t>(Vertices.size()); }
    int32_t GetBufferSize() override { return GetVertexCount() * 8; }
    const TPoint* GetVertices() override { return Vertices.data(); }
    void SetFileEndIndex(int32_t Value) override { FileEndIndex = Value; }
    void SetEstimatedLength(double Value) override { EstimatedLength = Value; }
    void SetThrough(bool Value) override { Through = Value; }
    void SetRealLength(double Value) override { RealLength = Value; }
    void SetVertices(const TPoint* Points, int32_t Size) override;

    // Appends a vertex; raises EListError beyond MaxVertices.
    void AddPoint(const TPoint& P);
    // Removes vertex K + 1 (the end of segment K); nothing with one vertex or for K beyond the
    // last segment. A file end that no longer exists is dropped.
    void DeletePoint(int32_t K);
    // The smallest rectangle holding the vertices; (0, 0, 0, 0) without vertices.
    void UpdateBounds();
    // FileLength, TotalLength and EstimatedLength from the vertices and the pixel sizes.
    void UpdateLengths();

    std::vector<TPoint> Vertices;
    uint8_t DragPart = 0;
    int32_t DragIndex = 0;
    int32_t FileEndIndex = -1;
    bool Through = false;  // segments after the file end count negative
    double FileLength = 0;
    double TotalLength = 0;
    int32_t HighlightIndex = -1;
    double RealLength = 0;
    double EstimatedLength = 0;
};

struct IAiEndoFile : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{E071B197-11A5-4AB4-8507-FA9ED68C8188}");
    virtual double GetRealStopLength() = 0;
    virtual std::array<uint8_t, TBezCurve::ControlBlockSize> GetControlPoints() = 0;
    virtual int32_t GetControlPointsSize() = 0;
    virtual uint8_t GetAuxFlag() = 0;
    virtual double GetAuxLength() = 0;
    virtual double GetSliderPos() = 0;
    virtual void SetRealStopLength(double Value) = 0;
    virtual void SetAuxFlag(uint8_t Value) = 0;
    virtual void SetAuxLength(double Value) = 0;
    virtual void SetSliderPos(double Value) = 0;
};

class TAiEndoFile : public TAnnotItem, public IAiEndoFile {
public:
    // The curve's polyline points; PlaceMarker walks one extension point beyond them.
    static constexpr int PolyCount = 9;

    // Takes the curve; Bounds := its polyline bounds; the start marker at 0.1, the slider at 0.9.
    TAiEndoFile(TAnnotations* Owner, std::unique_ptr<TBezCurve> Curve);
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IAiEndoFile, IObAnnotation2, IObAnnotation>(this, iid, obj);
    }
    int32_t GetKind() override { return AnnotKindEndoFile; }
    // The polyline again, the start marker at 0 and the slider at SliderPos.
    void AfterLoad() override;
    // 7 AuxLength, 8 StopLength, 9 Remaining, 10 RealStopLength.
    void GetVal(int32_t Index, TAnnotValue& Value) override;

    double GetRealStopLength() override { return RealStopLength; }
    std::array<uint8_t, TBezCurve::ControlBlockSize> GetControlPoints() override { return Curve->GetControlBlock(); }
    int32_t GetControlPointsSize() override { return int32_t(TBezCurve::ControlBlockSize); }
    uint8_t GetAuxFlag() override { return AuxFlag; }
    double GetAuxLength() override { return AuxLength; }
    double GetSliderPos() override { return SliderPos; }
    void SetRealStopLength(double Value) override { RealStopLength = Value; }
    void SetAuxFlag(uint8_t Value) override { AuxFlag = Value; }
    void SetAuxLength(double Value) override { AuxLength = Value; }
    void SetSliderPos(double Value) override { SliderPos = Value; }

    // The marker stroke at fraction F of the polyline's length (beyond 1 on the extension): its
    // two ends and the segment it lies in.
    void PlaceMarker(double F, TPoint& A, TPoint& B, int32_t& SegmentIndex) const;
    // StopLength and Remaining from the markers and the pixel sizes.
    void UpdateLength();
    // RealStopLength + RealStopLength / StopLength * Remaining when both are known, else
    // StopLength + Remaining.
    double ShownLength() const;

    std::unique_ptr<TBezCurve> Curve;
    uint8_t DragPart = 0;
    int32_t SegmentIndex = 0;
    TPoint SliderA, SliderB;
    int32_t SliderIndex = 0;
    TPoint StartA, StartB;
    double AuxLength = 0;
    double RealStopLength = 0;
    uint8_t AuxFlag = 0;
    double SliderPos = 0;
    double StopLength = 0;
    double Remaining = 0;
};

}  // namespace orbenta
