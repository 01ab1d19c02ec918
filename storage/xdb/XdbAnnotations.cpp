/*
 * Moves annotation items and cloud-analysis data between objects in memory and the sections of an
 * ini record, with a reader and a writer for each. ReadAnnotations and WriteAnnotations handle the
 * keys shared by the item kinds and leave the rest to ReadItemKeys and WriteItemKeys, which branch
 * on the item's dynamic type and pass implants on to ReadImplant and WriteImplant. The TypeNames
 * table joins the two directions: the writer stores the name of a kind, and the reader turns it
 * back into a kind from which the list creates the item. Key names and defaults are repeated on
 * both sides, so a change to one needs the same change to the other. Counts read from the record
 * are bounded before they drive a loop or an allocation.
 */
#include "storage/xdb/XdbAnnotations.h"

#include <algorithm>
#include <array>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/Base64.h"
#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/records/SecondOpinionData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "storage/xdb/IniFileReader.h"
#include "storage/xdb/IniFileWriter.h"

namespace orbenta {

namespace {

using R = TIniFileReader;

// The limit is inclusive: ReadImplant accepts a count of 150 and turns down 151.
constexpr int32_t ImplantMaxCount = 150;  // segments of a free outline, points of a segment

// One row ties an annotation kind to the text stored for it under AnnotationType.
struct TTypeName {
    int32_t Kind;
    const char* Name;
};
// These names are part of the stored format: after a rename, items already saved under the old
// name would be skipped on reading. The size is given by hand, and a size larger than the number
// of rows would leave rows with a null Name, which the searches below would then compare. No row
// may use kind 0, because KindOfTypeName returns 0 for a name it does not find.
constexpr std::array<TTypeName, 14> TypeNames{{
    {AnnotKindDot, "TDbAiDot"},
    {AnnotKindText, "TDbAiTextData"},
    {AnnotKindLine, "TDbAiLineData"},
    {AnnotKindEndoFile, "TDbAiEndoFileData"},
    {AnnotKindLineSeq, "TDbAiLineSeqData"},
    {AnnotKindAngle, "TDbAiAngleData"},
    {AnnotKindLineDens, "TDbAiLineDensData"},
    {AnnotKindImplantAngle, "TDbAiImplantAngleData"},
    {AnnotKindCDot, "TDbAiCDot"},
    {AnnotKindTomoLine, "TDbAiPctTomoLineData"},
    {AnnotKindImplant, "TDbAiImplantData"},
    {AnnotKindRectangle, "AiRectangle"},
    {AnnotKindEllipse, "AiEllipse"},
    {AnnotKindArrow, "AiArrow"},
}};

// Returns a pointer to a string literal, so the caller has nothing to free. A kind without a row
// gives nullptr, which WriteAnnotations takes as the sign to write no keys for the item.
const char* TypeNameOfKind(int32_t Kind)
{
    for (const TTypeName& t : TypeNames)
        if (t.Kind == Kind) return t.Name;
    return nullptr;
}

// The reverse search, made with SameText so that "aiarrow" also finds AiArrow. ReadAnnotations
// relies on the 0 for an unmatched name and then creates no item.
int32_t KindOfTypeName(const std::string& Name)
{
    for (const TTypeName& t : TypeNames)
        if (SameText(Name, t.Name)) return t.Kind;
    return 0;
}

// ---- item keys ----

void WriteImplant(TCustomIniFile& Ini, const TIniFileWriter& W, const std::string& S, TAiImplant& Item)
{
    // Without an implant object there is nothing to describe, so the section keeps just the common
    // keys. ReadImplant then falls back to its own defaults: mode 1, height 8, top width 3 and
    // bottom width 0.
    if (!Item.ImplantItem) return;
    TImplantItem& implant = *Item.ImplantItem;
    // The mask keeps the low seven bits, so 0x81 is stored as 1. ReadImplant applies the same mask
    // before it narrows the number to a uint8_t.
    W.WriteInteger(Ini, S, "ImplantMode", 1, implant.Mode & 0x7F);
    W.WriteFloat(Ini, S, "ImpAngle", 0, Item.Angle);
    W.WriteFloat(Ini, S, "ImpCenterX", 0, Item.Centre.X);
    W.WriteFloat(Ini, S, "ImpCenterY", 0, Item.Centre.Y);
    W.WriteString(Ini, S, "ImplantFamilyName", implant.GetFamilyName());
    W.WriteString(Ini, S, "ImplantName", implant.GetName());
    W.WriteFloat(Ini, S, "ImplantHeight", 8, implant.GetHeight());
    W.WriteFloat(Ini, S, "ImplantWidthTop", 3, implant.GetWidthTop());
    W.WriteFloat(Ini, S, "ImplantWidthBottom", 0, implant.GetWidthBottom());
    // An implant with a nonzero mode is stored as shape parameters alone, because ReadImplant
    // rebuilds its outline from them. Mode 0 has a free outline, which can't be rebuilt and is
    // therefore written point by point below.
    if (implant.Mode != 0) {
        W.WriteBool(Ini, S, "IsTapered", false, implant.GetTapered());
        W.WriteBool(Ini, S, "IsThreaded", false, implant.GetThreads());
        W.WriteFloat(Ini, S, "HeadWidth", 0, implant.GetCollarWidth());
        W.WriteFloat(Ini, S, "HeadHeight", 0, implant.GetCollarHeight());
        W.WriteInteger(Ini, S, "HeadType", 0, implant.GetCollarKind() & 0x7F);
        W.WriteInteger(Ini, S, "FootType", 0, implant.GetApexKind() & 0x7F);
        W.WriteInteger(Ini, S, "LengthType", 0, implant.GetLengthMode() & 0x7F);
        W.WriteFloat(Ini, S, "FootHeight", 0, implant.GetApexHeight());
        return;
    }
    // Each count is written next to the numbered keys it governs. The keys carry the zero-based
    // segment and then the point: PointX_2_5 is the X of the sixth point in the third segment.
    W.WriteInteger(Ini, S, "SegmentCount", 0, implant.GetSegmentCount());
    for (int32_t s = 0; s < implant.GetSegmentCount(); ++s) {
        IImpSegment& segment = *implant.GetSegment(s);
        W.WriteBool(Ini, S, Format("Filled_%d", s), false, segment.GetFilled());
        W.WriteInteger(Ini, S, Format("FillColor_%d", s), 0, segment.GetFillColor());
        W.WriteInteger(Ini, S, Format("PointsCount_%d", s), 0, segment.GetPointCount());
        for (int32_t k = 0; k < segment.GetPointCount(); ++k) {
            const TImpPoint point = segment.GetPoint(k);
            W.WriteFloat(Ini, S, Format("PointX_%d_%d", s, k), 0, point.X);
            W.WriteFloat(Ini, S, Format("PointY_%d_%d", s, k), 0, point.Y);
        }
    }
}

// Reads in the order the object needs: first the mode, which creates the implant, then the
// dimensions common to all modes, then either the shape parameters or the stored outline. A
// missing key takes the default given here, so a sparse section still yields a complete implant.
void ReadImplant(const TCustomIniFile& Ini, const std::string& S, TAiImplant& Item)
{
    // The implant object has to exist in its stored mode before anything else, since the setters
    // below act on it and the mode decides which keys are read.
    IImplantItem& implant =
        *Item.NewImplantItem(static_cast<uint8_t>(R::ReadInteger(Ini, S, "ImplantMode", 1) & 0x7F));
    Item.Angle = R::ReadFloat(Ini, S, "ImpAngle", 0);
    Item.Centre.X = R::ReadFloat(Ini, S, "ImpCenterX", 0);
    Item.Centre.Y = R::ReadFloat(Ini, S, "ImpCenterY", 0);
    implant.SetFamilyName(R::ReadString(Ini, S, "ImplantFamilyName", ""));
    implant.SetName(R::ReadString(Ini, S, "ImplantName", ""));
    implant.SetHeight(R::ReadFloat(Ini, S, "ImplantHeight", 8));
    implant.SetWidthTop(R::ReadFloat(Ini, S, "ImplantWidthTop", 3));
    implant.SetWidthBottom(R::ReadFloat(Ini, S, "ImplantWidthBottom", 0));
    // The same split as in WriteImplant: a nonzero kind has parameter keys, kind 0 has segments
    // and points.
    if (Item.GetImplantKind() != 0) {
        implant.SetTapered(R::ReadBool(Ini, S, "IsTapered", false));
        implant.SetThreads(R::ReadBool(Ini, S, "IsThreaded", false));
        implant.SetCollarWidth(R::ReadFloat(Ini, S, "HeadWidth", 0));
        implant.SetCollarHeight(R::ReadFloat(Ini, S, "HeadHeight", 0));
        implant.SetCollarKind(static_cast<uint8_t>(R::ReadInteger(Ini, S, "HeadType", 0) & 0x7F));
        implant.SetApexKind(static_cast<uint8_t>(R::ReadInteger(Ini, S, "FootType", 0) & 0x7F));
        implant.SetLengthMode(static_cast<uint8_t>(R::ReadInteger(Ini, S, "LengthType", 0) & 0x7F));
        implant.SetApexHeight(R::ReadFloat(Ini, S, "FootHeight", 0));
        // Comes after the setters, since no outline is stored for these modes and it has to be
        // built for the values just read.
        implant.BuildDefaultSegments();
        return;
    }
    // Both count checks leave through this lambda. It returns void, as ReadImplant does, so a
    // single return statement reports the problem, resets the implant and ends the reading. The
    // angle, centre and names have been read by then.
    const auto badData = [&] {
        AppMessageDlg("Implant object has bad data.", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        implant.ResetDimensions();
    };
    // A missing count reads as 0, which passes the check: the loop does not run and no message is
    // shown.
    const int32_t segments = R::ReadInteger(Ini, S, "SegmentCount", 0);
    // Checked before the loop, so a count of a million ends here and not after a million segments.
    // A negative count is also reported as bad data and not taken for an empty outline.
    if (segments < 0 || segments > ImplantMaxCount) return badData();
    for (int32_t s = 0; s < segments; ++s) {
        std::unique_ptr<TImpSegment> segment = implant.NewSegment();
        segment->Filled = R::ReadBool(Ini, S, Format("Filled_%d", s), false);
        segment->FillColor = R::ReadInteger(Ini, S, Format("FillColor_%d", s), 0);
        const int32_t points = R::ReadInteger(Ini, S, Format("PointsCount_%d", s), 0);
        // The segment in hand has not been given to the implant yet and is freed by its
        // unique_ptr, but earlier ones have: if the third segment claims 151 points, two are
        // already in place when ResetDimensions runs.
        if (points < 0 || points > ImplantMaxCount) return badData();
        for (int32_t k = 0; k < points; ++k)
            segment->AddPoint({R::ReadFloat(Ini, S, Format("PointX_%d_%d", s, k), 0),
                               R::ReadFloat(Ini, S, Format("PointY_%d_%d", s, k), 0)});
        // Handed over only once its points are complete. The move leaves the local pointer empty,
        // so the segment must not be touched after this.
        implant.AddSegment(std::move(segment));
    }
}

// Writes the keys that belong to one class of item. The casts are tried in turn and the first
// match wins, so a class derived from one tested here would need its own test ahead of it. An item
// that matches no branch adds nothing to the common keys.
void WriteItemKeys(TCustomIniFile& Ini, const TIniFileWriter& W, const std::string& S, TAnnotItem& Item)
{
    if (auto* endo = dynamic_cast<TAiEndoFile*>(&Item)) {
        // The curve has a fixed number of control points, so no count is stored. The second number
        // in the key selects the component, 0 for X, 1 for Y and 2 for Value: BezPoint_3_1 is the
        // Y of the fourth point.
        for (int i = 0; i < BezMaxPoints; ++i) {
            const TBezPoint& p = endo->Curve->ControlPoints[static_cast<size_t>(i)];
            W.WriteFloat(Ini, S, Format("BezPoint_%d_%d", i, 0), 0, p.X);
            W.WriteFloat(Ini, S, Format("BezPoint_%d_%d", i, 1), 0, p.Y);
            W.WriteFloat(Ini, S, Format("BezPoint_%d_%d", i, 2), 0, p.Value);
        }
        W.WriteFloat(Ini, S, "ActStopLen", 0, endo->RealStopLength);
        W.WriteFloat(Ini, S, "FileLen", 0, endo->AuxLength);
        // Only the lowest bit of AuxFlag is kept: a value of 3 is stored as true and comes back as
        // 1, a value of 2 comes back as 0.
        W.WriteBool(Ini, S, "Flags_none", false, (endo->AuxFlag & 1) != 0);
        W.WriteFloat(Ini, S, "SliderPos", 0, endo->SliderPos);
    } else if (auto* sequence = dynamic_cast<TAiLineSeq*>(&Item)) {
        const auto count = static_cast<int32_t>(sequence->Vertices.size());
        W.WriteInteger(Ini, S, "LinesCnt", 1, count);
        for (int32_t k = 0; k < count; ++k) {
            W.WriteInteger(Ini, S, Format("SmLineX_%d", k), 0, sequence->Vertices[static_cast<size_t>(k)].X);
            W.WriteInteger(Ini, S, Format("SmLineY_%d", k), 0, sequence->Vertices[static_cast<size_t>(k)].Y);
        }
        W.WriteInteger(Ini, S, "MarkIndex", -1, sequence->FileEndIndex);
        W.WriteFloat(Ini, S, "Len", 0, sequence->EstimatedLength);
        W.WriteBool(Ini, S, "NegEnd", false, sequence->Through);
        W.WriteFloat(Ini, S, "RealFileLen", 0, sequence->RealLength);
    } else if (auto* angle = dynamic_cast<TAiAngle*>(&Item)) {
        for (int k = 0; k < 3; ++k) {
            W.WriteInteger(Ini, S, Format("PointsX_%d", k), 0, angle->Points[static_cast<size_t>(k)].X);
            W.WriteInteger(Ini, S, Format("PointsY_%d", k), 0, angle->Points[static_cast<size_t>(k)].Y);
        }
    } else if (auto* implantAngle = dynamic_cast<TAiImplantAngle*>(&Item)) {
        // The four points arrive as A, B, C, D, but the keys group them in pairs: AnglePoint1
        // holds A as left and top and C as right and bottom, AnglePoint2 holds B and D in the same
        // way. That is why the indexes below run 0, 2, 1, 3.
        TPoint p[4];  // A, B, C, D
        implantAngle->GetImplantAnglePoints(p);
        W.WriteInteger(Ini, S, "AnglePoint1Left", 0, p[0].X);
        W.WriteInteger(Ini, S, "AnglePoint1Top", 0, p[0].Y);
        W.WriteInteger(Ini, S, "AnglePoint1Right", 0, p[2].X);
        W.WriteInteger(Ini, S, "AnglePoint1Bottom", 0, p[2].Y);
        W.WriteInteger(Ini, S, "AnglePoint2Left", 0, p[1].X);
        W.WriteInteger(Ini, S, "AnglePoint2Top", 0, p[1].Y);
        W.WriteInteger(Ini, S, "AnglePoint2Right", 0, p[3].X);
        W.WriteInteger(Ini, S, "AnglePoint2Bottom", 0, p[3].Y);
        W.WriteBool(Ini, S, "AngleIsLeft", false, implantAngle->Swapped);
    } else if (auto* dot = dynamic_cast<TAiCDot*>(&Item)) {
        W.WriteInteger(Ini, S, "DotType", 0, dot->DotType & 0x7F);
        W.WriteString(Ini, S, "DotText", dot->DotText);
        W.WriteInteger(Ini, S, "DotPosX", 0, dot->Centre.X);
        W.WriteInteger(Ini, S, "DotPosY", 0, dot->Centre.Y);
    } else if (auto* tomo = dynamic_cast<TAiPctTomoLine*>(&Item)) {
        const auto count = static_cast<int32_t>(tomo->MarkedSlices.size());
        W.WriteInteger(Ini, S, "RefCount", 0, count);
        for (int32_t k = 0; k < count; ++k) {
            const TTomoRef& slice = *tomo->MarkedSlices[static_cast<size_t>(k)];
            // The ID is cut to its capacity here and again on reading, so neither side passes on a
            // longer one. A shorter ID is left whole, because substr stops at the end of the
            // string.
            W.WriteString(Ini, S, Format("PhotoID_%d", k), slice.PhotoID.substr(0, TTomoRef::PhotoIdCapacity));
            W.WriteInteger(Ini, S, Format("TomoCode_%d", k), 0, slice.TomoCode);
            W.WriteFloat(Ini, S, Format("StepSize_%d", k), 0, slice.StepSize);
        }
    } else if (auto* implant = dynamic_cast<TAiImplant*>(&Item)) {
        WriteImplant(Ini, W, S, *implant);
    }
}

// The counterpart of WriteItemKeys. The item has just been created from its AnnotationType, so its
// class, and with it the branch taken here, follows from the stored name and not from which keys
// the section holds.
void ReadItemKeys(const TCustomIniFile& Ini, const std::string& S, TAnnotItem& Item)
{
    if (auto* endo = dynamic_cast<TAiEndoFile*>(&Item)) {
        for (int i = 0; i < BezMaxPoints; ++i) {
            TBezPoint& p = endo->Curve->ControlPoints[static_cast<size_t>(i)];
            p.X = R::ReadFloat(Ini, S, Format("BezPoint_%d_%d", i, 0), 0);
            p.Y = R::ReadFloat(Ini, S, Format("BezPoint_%d_%d", i, 1), 0);
            p.Value = R::ReadFloat(Ini, S, Format("BezPoint_%d_%d", i, 2), 0);
        }
        endo->RealStopLength = R::ReadFloat(Ini, S, "ActStopLen", 0);
        endo->AuxLength = R::ReadFloat(Ini, S, "FileLen", 0);
        endo->AuxFlag = R::ReadBool(Ini, S, "Flags_none", false) ? 1 : 0;
        endo->SliderPos = R::ReadFloat(Ini, S, "SliderPos", 0);
    } else if (auto* sequence = dynamic_cast<TAiLineSeq*>(&Item)) {
        // Clamped before it sizes the vector: a count of -5 converted to size_t would ask for an
        // enormous allocation, whereas here it becomes 0. A missing key gives 1, and so a single
        // vertex at 0, 0 when the coordinates are missing too.
        const int32_t count = std::clamp(R::ReadInteger(Ini, S, "LinesCnt", 1), 0, TAiLineSeq::MaxVertices);
        std::vector<TPoint> points(static_cast<size_t>(count));
        for (int32_t k = 0; k < count; ++k)
            points[static_cast<size_t>(k)] = {R::ReadInteger(Ini, S, Format("SmLineX_%d", k), 0),
                                              R::ReadInteger(Ini, S, Format("SmLineY_%d", k), 0)};
        // The second argument is not the number of vertices but that number times 8, the bytes of
        // a point with two 32-bit coordinates: 3 vertices pass 24.
        sequence->SetVertices(points.data(), count * 8);
        sequence->FileEndIndex = R::ReadInteger(Ini, S, "MarkIndex", -1);
        sequence->EstimatedLength = R::ReadFloat(Ini, S, "Len", 0);
        sequence->Through = R::ReadBool(Ini, S, "NegEnd", false);
        sequence->RealLength = R::ReadFloat(Ini, S, "RealFileLen", 0);
    } else if (auto* angle = dynamic_cast<TAiAngle*>(&Item)) {
        TPoint points[3];
        for (int k = 0; k < 3; ++k)
            points[k] = {R::ReadInteger(Ini, S, Format("PointsX_%d", k), 0),
                         R::ReadInteger(Ini, S, Format("PointsY_%d", k), 0)};
        // The three points are collected first and set in one call, so the angle never holds a
        // mixture of old and new points.
        angle->SetAnglePoints(points);
    } else if (auto* implantAngle = dynamic_cast<TAiImplantAngle*>(&Item)) {
        // Undoes the pairing made by WriteItemKeys: the left and top of both pairs give A and B,
        // then the right and bottom of both give C and D. Listing the keys in their numeric order
        // would exchange B and C.
        const TPoint p[4] = {
            {R::ReadInteger(Ini, S, "AnglePoint1Left", 0), R::ReadInteger(Ini, S, "AnglePoint1Top", 0)},
            {R::ReadInteger(Ini, S, "AnglePoint2Left", 0), R::ReadInteger(Ini, S, "AnglePoint2Top", 0)},
            {R::ReadInteger(Ini, S, "AnglePoint1Right", 0), R::ReadInteger(Ini, S, "AnglePoint1Bottom", 0)},
            {R::ReadInteger(Ini, S, "AnglePoint2Right", 0), R::ReadInteger(Ini, S, "AnglePoint2Bottom", 0)},
        };
        implantAngle->SetImplantAnglePoints(p);
        // Assigned after the points, so the stored value stands whatever the call before it does.
        implantAngle->Swapped = R::ReadBool(Ini, S, "AngleIsLeft", false);
    } else if (auto* dot = dynamic_cast<TAiCDot*>(&Item)) {
        dot->DotType = static_cast<uint8_t>(R::ReadInteger(Ini, S, "DotType", 0) & 0x7F);
        dot->DotText = R::ReadString(Ini, S, "DotText", "");
        dot->Centre = {R::ReadInteger(Ini, S, "DotPosX", 0), R::ReadInteger(Ini, S, "DotPosY", 0)};
    } else if (auto* tomo = dynamic_cast<TAiPctTomoLine*>(&Item)) {
        // AddMarkedSlice adds to what is there, so the list is emptied first and ends up with the
        // record's references alone.
        tomo->ClearMarkedSlices();
        TStringList keys;
        Ini.ReadSection(S, keys);
        // Each reference has keys of its own: never more than the section holds.
        const int32_t count = std::clamp(R::ReadInteger(Ini, S, "RefCount", 0), 0, keys.Count());
        // With 20 keys in the section, a RefCount of 1000 has been cut to 20 by now, so a damaged
        // count can't make this loop run away.
        for (int32_t k = 0; k < count; ++k) {
            auto slice = std::make_unique<TTomoRef>();
            slice->PhotoID = R::ReadString(Ini, S, Format("PhotoID_%d", k), "").substr(0, TTomoRef::PhotoIdCapacity);
            slice->TomoCode = R::ReadInteger(Ini, S, Format("TomoCode_%d", k), 0);
            slice->StepSize = R::ReadFloat(Ini, S, Format("StepSize_%d", k), 0);
            tomo->AddMarkedSlice(std::move(slice));
        }
    } else if (auto* implant = dynamic_cast<TAiImplant*>(&Item)) {
        ReadImplant(Ini, S, *implant);
    }
}

// ---- cloud-analysis names ----

constexpr std::array<const char*, 12> StateNames{
    "sodastNone",          "sodastImageUploading",          "sodastImageUploaded",
    "sodastImageUploadError", "sodastImageAnalyzed",        "sodastImageAnalyzeError",
    "sodastImageAnalysisCached", "sodastImageAnalysisCacheError", "sodastQueued",
    "sodastProcessing",    "sodastImageUploadedAndNotProcessed", "sodastImageAnalysisNotReady",
};
// As in StateNames, the position is the enum value: soCmdGetImage stands at index 3 and is cast to
// and from a TSecondOpinionCommand of 3. A name inserted in the middle would shift the meaning of
// those after it, unless the enum changes in the same way.
constexpr std::array<const char*, 5> CommandNames{
    "soCmdNone", "soCmdImagePostToSecondOpinion", "soCmdImagePostToAmazon", "soCmdGetImage", "soCmdCreateCache",
};

// Looks for an exact match, so letter case counts here, unlike in KindOfTypeName. The array length
// is deduced, which lets one function serve both tables.
template <size_t N>
int IndexOfName(const std::array<const char*, N>& Names, const std::string& Name)
{
    for (size_t i = 0; i < N; ++i)
        if (Name == Names[i]) return static_cast<int>(i);
    // Not 0, because 0 is the index of the first name and a valid result.
    return -1;
}

// The index is unsigned, so a negative enum value cast to size_t becomes very large and fails the
// same range test as one that is too high. Either gives an empty string, which IndexOfName finds
// in neither table, so the reader keeps the cleared value.
template <size_t N>
std::string NameOf(const std::array<const char*, N>& Names, size_t Index)
{
    return Index < N ? Names[Index] : std::string();
}

const std::string SoSection = "SecondOpinion";

}  // namespace

// ---- annotations ----

void TXdbAnnotationsReader::ReadAnnotations(const TCustomIniFile& Record, TAnnotations& List) const
{
    List.ClearItems();
    TStringList sections;
    Record.ReadSections(sections);
    // One section per item: a count beyond the file's sections describes nothing more.
    const int32_t count = std::clamp(R::ReadInteger(Record, "Annotations", "AnnotationCount", 0), 0, sections.Count());
    // The section number and the place in the list can differ after this loop. If Annotation1 has
    // an unknown type, the item of Annotation2 becomes the second in the list, and the next save
    // writes it as Annotation1.
    for (int32_t i = 0; i < count; ++i) {
        const std::string s = Format("Annotation%d", i);
        const int32_t kind = KindOfTypeName(R::ReadString(Record, s, "AnnotationType", ""));
        // Kind 0 never reaches CreateItem, and a null result from it is skipped in the same way,
        // so one unreadable item does not stop the ones after it.
        std::unique_ptr<TAnnotItem> item = kind != 0 ? List.CreateItem(kind) : nullptr;
        if (!item) continue;
        // BeforeLoad comes ahead of the first field and AfterLoad follows the last key. The list
        // receives the item only after both, so it never holds one that is half read.
        item->BeforeLoad();
        item->Locked = R::ReadBool(Record, s, "IsLocked", false);
        item->Bounds = {R::ReadInteger(Record, s, "ItemRectLeft", 0), R::ReadInteger(Record, s, "ItemRectTop", 0),
                        R::ReadInteger(Record, s, "ItemRectRight", 0), R::ReadInteger(Record, s, "ItemRectBottom", 0)};
        item->Text = R::ReadString(Record, s, "ItemText", "");
        // The colour is unsigned in memory and signed in the record. The casts keep the bit
        // pattern, so 0xFF000000 is stored as -16777216 and reads back unchanged.
        item->Color = static_cast<uint32_t>(R::ReadInteger(Record, s, "LineColor", static_cast<int32_t>(AnnotNoColor)));
        item->LineWidth = R::ReadInteger(Record, s, "LineWidth", 0);
        ReadItemKeys(Record, s, *item);
        item->AfterLoad();
        List.AddItem(std::move(item));
    }
}

void TXdbAnnotationsWriter::WriteAnnotations(TCustomIniFile& Record, TAnnotations& List) const
{
    const TIniFileWriter w(false);
    // The count is what ends the list for the reader. When five items shrink to three, the loop
    // below does not touch Annotation3 and Annotation4, and the reader stops before them.
    w.WriteInteger(Record, "Annotations", "AnnotationCount", 0, List.GetCount());
    for (int32_t i = 0; i < List.GetCount(); ++i) {
        const std::string s = Format("Annotation%d", i);
        // A section left from an earlier item at this place must not be read as this one.
        Record.EraseSection(s);
        TAnnotItem& item = List.Item(i);
        const char* type = TypeNameOfKind(item.GetKind());
        // The skipped item still uses up its number, so each section number stays equal to the
        // item's index in the list being saved.
        if (!type) continue;
        // BeforeSave and AfterSave enclose the writing of the item's fields, so a new key has to
        // be written between the two calls.
        item.BeforeSave();
        w.WriteString(Record, s, "AnnotationType", type);
        w.WriteBool(Record, s, "IsLocked", false, item.Locked);
        w.WriteInteger(Record, s, "ItemRectLeft", 0, item.Bounds.Left);
        w.WriteInteger(Record, s, "ItemRectTop", 0, item.Bounds.Top);
        w.WriteInteger(Record, s, "ItemRectRight", 0, item.Bounds.Right);
        w.WriteInteger(Record, s, "ItemRectBottom", 0, item.Bounds.Bottom);
        w.WriteString(Record, s, "ItemText", item.Text);
        w.WriteInteger(Record, s, "LineColor", static_cast<int32_t>(AnnotNoColor), static_cast<int32_t>(item.Color));
        w.WriteInteger(Record, s, "LineWidth", 0, item.LineWidth);
        WriteItemKeys(Record, w, s, item);
        item.AfterSave();
    }
}

// ---- cloud analysis ----

void TXdbSecondOpinionDataReader::ReadSecondOpinion(const TCustomIniFile& Record, TSecondOpinionData& Data) const
{
    const std::string& s = SoSection;
    Data.Clear();
    const int state = IndexOfName(StateNames, R::ReadString(Record, s, "State", ""));
    // The cast is made only for an index found in the table, so the value lies between 0 and 11.
    if (state >= 0) Data.SetState(static_cast<TSecondOpinionDataState>(state));
    Data.RequestID = R::ReadString(Record, s, "RequestID", "");
    Data.IngestionID = R::ReadString(Record, s, "IngestionID", "");
    const int command = IndexOfName(CommandNames, R::ReadString(Record, s, "LastCommand", ""));
    if (command >= 0) Data.LastCommand = static_cast<TSecondOpinionCommand>(command);
    // The check lets the value left by Clear stand when the key is absent. ReadDateTime alone
    // would overwrite it with its own result for a missing key.
    if (Record.ValueExists(s, "LastCmdTm")) Data.LastCmdTm = R::ReadDateTime(Record, s, "LastCmdTm");
    Data.ValidUntilTm = R::ReadDateTime(Record, s, "ValidUntilTm");
    Data.ErrorMessage = R::ReadString(Record, s, "ErrorMessage", "");
    Data.WorkStation = R::ReadString(Record, s, "WorkStation", "");
    Data.PostResponseCode = R::ReadInteger(Record, s, "PostResponseCode", 0);
    Data.PostAmResponseCode = R::ReadInteger(Record, s, "PostAmResponseCode", 0);
    Data.GetImgResponseCode = R::ReadInteger(Record, s, "GetImgResponseCode", 0);
    Data.PostResponse = R::ReadString(Record, s, "PostResponse", "");
    Data.PostAmResponse = R::ReadString(Record, s, "PostAmResponse", "");
    Data.GetImgResponse = R::ReadString(Record, s, "GetImgResponse", "");
    // The string only carries the decoded bytes. Unless decoding succeeds and yields at least one
    // byte, SetResponseBlock is not called and the data stays as Clear left it.
    std::string block;
    // A block that is not Base64 is no block: the analysis is fetched again.
    if (TryDecodeBase64(R::ReadString(Record, s, "ImgResponseBson", ""), block) && !block.empty())
        Data.SetResponseBlock(std::vector<uint8_t>(block.begin(), block.end()));
    Data.NewOrientation = R::ReadInteger(Record, s, "NewOrientation", 0);
}

void TXdbSecondOpinionDataWriter::WriteSecondOpinion(TCustomIniFile& Record, const TSecondOpinionData& Data) const
{
    const std::string& s = SoSection;
    // The section has to go and not merely be left alone: keys from an earlier analysis would
    // otherwise be read back as if they still applied.
    if (Data.IsEmpty()) {
        Record.EraseSection(s);
        return;
    }
    const TIniFileWriter w(false);
    w.WriteString(Record, s, "State", NameOf(StateNames, static_cast<size_t>(Data.State)));
    w.WriteString(Record, s, "RequestID", Data.RequestID);
    w.WriteString(Record, s, "IngestionID", Data.IngestionID);
    w.WriteString(Record, s, "LastCommand", NameOf(CommandNames, static_cast<size_t>(Data.LastCommand)));
    w.WriteDateTime(Record, s, "LastCmdTm", Data.LastCmdTm);
    w.WriteDateTime(Record, s, "ValidUntilTm", Data.ValidUntilTm);
    w.WriteString(Record, s, "ErrorMessage", Data.ErrorMessage);
    w.WriteString(Record, s, "WorkStation", Data.WorkStation);
    w.WriteInteger(Record, s, "PostResponseCode", 0, Data.PostResponseCode);
    w.WriteInteger(Record, s, "PostAmResponseCode", 0, Data.PostAmResponseCode);
    w.WriteInteger(Record, s, "GetImgResponseCode", 0, Data.GetImgResponseCode);
    w.WriteString(Record, s, "PostResponse", Data.PostResponse);
    w.WriteString(Record, s, "PostAmResponse", Data.PostAmResponse);
    w.WriteString(Record, s, "GetImgResponse", Data.GetImgResponse);
    // The block is binary and an ini value is text, hence the encoding. The string_view only
    // points into the vector's bytes, and an empty block gives an empty value, which the reader
    // treats as no block.
    w.WriteString(Record, s, "ImgResponseBson",
                  EncodeBase64(std::string_view(reinterpret_cast<const char*>(Data.ImgResponseBson.data()),
                                                Data.ImgResponseBson.size())));
    w.WriteInteger(Record, s, "NewOrientation", 0, Data.NewOrientation);
}

}  // namespace orbenta
