/*
 * Turns annotation items and analysis records into named persistent values and builds them again
 * from such values. Each direction for annotations walks the whole set: one nested list per item,
 * holding the common fields first and then the fields of its concrete type. The kind number stored
 * with an item decides which object is created on reading, and that object's type then decides
 * which further names are read. Writer and reader therefore have to agree on names, byte layouts
 * and point order. Items are bracketed by their own before and after calls in both directions, and
 * the values are handled between them.
 */
#include "remoting/replication/AnnotationMaps.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/util/IsoDates.h"
#include "foundation/util/NumericHelpers.h"
#include "foundation/values/HvxMemory.h"
#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "platform/rtl/Convert.h"

namespace orbenta {

namespace {

// Three points of two 32-bit words each: 3 * 2 * 4 = 24 bytes, the size of the words array that
// WriteItemValues stores and ReadItemValues reads back.
constexpr size_t AnglePointsSize = 24;

// Copies size bytes into a fresh block, so the value does not depend on the item's own buffer
// afterwards. A size of zero gives a block without contents, and data is then not touched. The
// size has to fit a signed 32-bit integer, because SetSize takes one.
IntfPtr<IHvxMemory> MemoryOf(const void* data, size_t size)
{
    IntfPtr<IHvxMemoryRtl> memory = THvxMemoryRtl::Create();
    memory->SetSize(static_cast<int32_t>(size));
    if (size > 0) std::memcpy(memory->GetData(), data, size);
    return memory;
}

// The bytes of a memory value; none when absent or of another kind.
std::vector<uint8_t> BytesOf(IPersistentValues& values, const char* name)
{
    IntfPtr<IPersistentValue> member;
    // The type is checked before the typed getter is called, so a peer that sends, say, a string
    // under this name is treated like one that sent nothing. Callers see an empty vector in both
    // cases and need no separate test for absence.
    if (!values.FindValue(name, member) || !member || member->GetValueType() != VALTYPE_MEMORY) return {};
    IntfPtr<IHvxMemory> memory = values.GetMemory(name);
    if (!memory || memory->GetSize() <= 0 || memory->GetData() == nullptr) return {};
    const auto* data = static_cast<const uint8_t*>(memory->GetData());
    // A copy, so the bytes stay valid whatever happens to the value list later. The length is the
    // sender's; each caller compares it with what it needs before using the bytes.
    return std::vector<uint8_t>(data, data + memory->GetSize());
}

// A nested set of that name, none when absent or of another kind.
IntfPtr<IPersistentValues> ListOf(IPersistentValues& values, const char* name)
{
    IntfPtr<IPersistentValue> member;
    // The same rule as in BytesOf: a member of another type counts as absent, and the caller gets
    // an empty pointer to test.
    if (!values.FindValue(name, member) || !member || member->GetValueType() != VALTYPE_VALUES) return {};
    return values.GetValues(name, false);
}

// Uses a rectangle as a carrier for two points. The corners are not sorted, so Left may be greater
// than Right; sorting them would mix the coordinates of the two points, and ReadItemValues could
// not recover them.
TRect PointsRect(const TPoint& topLeft, const TPoint& bottomRight)
{
    return TRect{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
}

// Writes the common fields, then those of the first type in the chain that matches. A class
// derived from one tested earlier would end in the earlier branch, so it has to be tested before
// its base. An item that matches no branch keeps its common fields alone. Call it between
// BeforeSave and AfterSave, as AnnotationsToValues does. A new field needs its counterpart in
// ReadItemValues.
void WriteItemValues(TAnnotItem& item, IPersistentValues& values)
{
    const int32_t kind = item.GetKind();
    values.SetInteger("AiFieldType", kind);
    values.SetBoolean("AiIsLocked", item.Locked);
    values.SetString("AiText", item.Text);
    values.SetRect("AiRect", item.Bounds);
    values.SetCardinal("AiLineColor", item.Color);
    values.SetInteger("AiLineWidth", item.LineWidth);
    if (auto* endo = dynamic_cast<TAiEndoFile*>(&item)) {
        const auto block = endo->GetControlPoints();
        values.SetMemory("AiEndoPoints", MemoryOf(block.data(), block.size()).get());
        values.SetDouble("AiEndoFileLen", endo->AuxLength);
        values.SetDouble("AiEndoActStopLen", endo->RealStopLength);
        // The flag travels as a memory block of one byte, not as a boolean; the reader takes the
        // first byte of that block.
        values.SetMemory("AiEndoFlags", MemoryOf(&endo->AuxFlag, 1).get());
        values.SetDouble("AiEndoSliderPos", endo->SliderPos);
    } else if (auto* sequence = dynamic_cast<TAiLineSeq*>(&item)) {
        // The points go out as their raw memory, so the layout of TPoint is part of the format.
        // The reader gets the number of points by dividing the block's length by the size of one
        // point.
        values.SetMemory("AiLineSeqLines",
                         MemoryOf(sequence->Vertices.data(), size_t(sequence->GetBufferSize())).get());
        values.SetInteger("AiLineSeqMarkIndex", sequence->FileEndIndex);
        values.SetDouble("AiLineSeqLen", sequence->EstimatedLength);
        values.SetBoolean("AiLineSeqNegEnd", sequence->Through);
        values.SetDouble("AiLineSeqRealFileLen", sequence->RealLength);
    } else if (auto* angle = dynamic_cast<TAiAngle*>(&item)) {
        int32_t words[6];
        for (size_t i = 0; i < 3; ++i) {
            // Flattens the points to x, y pairs: (1,2), (3,4), (5,6) become the words 1, 2, 3, 4,
            // 5, 6.
            words[2 * i] = angle->Points[i].X;
            words[2 * i + 1] = angle->Points[i].Y;
        }
        values.SetMemory("AiAnglePoints", MemoryOf(words, sizeof words).get());
    } else if (auto* implantAngle = dynamic_cast<TAiImplantAngle*>(&item)) {
        TPoint p[4];
        implantAngle->GetImplantAnglePoints(p);
        // The pairs are interleaved: the first rectangle carries points 0 and 2, the second points
        // 1 and 3. ReadItemValues puts them back in the order 0, 1, 2, 3, so a change to the
        // pairing has to be made in both places.
        values.SetRect("AiImplAnglePoint1", PointsRect(p[0], p[2]));
        values.SetRect("AiImplAnglePoint2", PointsRect(p[1], p[3]));
        values.SetBoolean("AiImplAngleIsLeft", implantAngle->Swapped);
    } else if (auto* dot = dynamic_cast<TAiCDot*>(&item)) {
        values.SetInteger("AocDotType", dot->DotType);
        values.SetString("AocDotText", dot->DotText);
        values.SetPoint("AocDotPos", dot->Centre);
    } else if (auto* tomo = dynamic_cast<TAiPctTomoLine*>(&item)) {
        IntfPtr<IPersistentValues> refs = values.GetValues("AiPctTomoRefs", true);
        for (const auto& slice : tomo->MarkedSlices) {
            IntfPtr<IPersistentValues> ref = refs->AddValuesItem();
            // Cut to the capacity of the reference's identifier here and again on reading, so a
            // longer text from either side is held to the same bound.
            ref->SetString("PhotoID", TruncateUtf8(slice->PhotoID, TTomoRef::PhotoIdCapacity));
            ref->SetInteger("TomoCode", slice->TomoCode);
            ref->SetDouble("StepSize", slice->StepSize);
        }
    } else if (auto* implant = dynamic_cast<TAiImplant*>(&item)) {
        values.SetDPoint("AiImplantImpCenterPt", implant->Centre);
        values.SetDouble("AiImplantAngle", implant->Angle);
        // Without an implant object the centre and angle are all that is stored beyond the common
        // fields. The reader then finds no mode and falls back to mode 0, empty names and zero
        // sizes.
        if (!implant->ImplantItem) return;
        TImplantItem& object = *implant->ImplantItem;
        values.SetInteger("AiImplantMode", object.Mode);
        values.SetString("AiImplantFamilyName", object.FamilyName);
        values.SetString("AiImplantName", object.Name);
        values.SetDouble("AiImplantHeight", object.Height);
        values.SetDouble("AiImplantWidthTop", object.WidthTop);
        values.SetDouble("AiImplantWidthBottom", object.WidthBottom);
        TImplantFixedProps props{};
        GetImplantFixedProps(object, props);
        // The fixed properties go as one opaque block of the size of props. The array starts
        // zeroed, so bytes that GetImplantFixedProps does not set are sent as zero.
        values.SetMemory("AiImplantFixedProps", MemoryOf(props.data(), props.size()).get());
        IntfPtr<IPersistentValues> segments = values.GetValues("AiImplantSegments", true);
        for (const auto& segment : object.Segments) {
            IntfPtr<IPersistentValues> entry = segments->AddValuesItem();
            entry->SetBoolean("AiImplantSegmentFilled", segment->Filled);
            entry->SetInteger("AiImplantSegmentFillColor", segment->FillColor);
            IntfPtr<IPersistentValues> points = entry->GetValues("AiImplantSegmentPoints", true);
            // The outline's doubles come from stored items: beyond the integer range they clamp.
            constexpr int32_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
            // Fractions are lost here: an x of 12.4 is sent as 12. That is why the reader does not
            // take the outline of a parametric implant from these points.
            for (const TImpPoint& p : segment->Points)
                points->AddPointItem(TPoint{RoundClamp(low, high, p.X), RoundClamp(low, high, p.Y)});
        }
    }
}

// Fills an item that CreateItem has already made with the right type; the stored kind is not
// looked at again here. A missing value usually becomes the default named in the call, so older
// contents of the item do not survive. The exceptions are the endo curve and its flag byte, which
// keep what the item had when their block is missing or too short.
void ReadItemValues(IPersistentValues& values, TAnnotItem& item)
{
    item.Locked = values.GetBoolean("AiIsLocked", false);
    item.Text = values.GetString("AiText", "");
    item.Bounds = values.GetRect("AiRect");
    item.Color = values.GetCardinal("AiLineColor", AnnotNoColor);
    item.LineWidth = values.GetInteger("AiLineWidth", 0);
    if (auto* endo = dynamic_cast<TAiEndoFile*>(&item)) {
        // Only a whole curve block is taken: a shorter one cannot describe the curve.
        const std::vector<uint8_t> points = BytesOf(values, "AiEndoPoints");
        if (points.size() >= TBezCurve::ControlBlockSize) {
            std::array<uint8_t, TBezCurve::ControlBlockSize> block{};
            std::memcpy(block.data(), points.data(), block.size());
            endo->Curve->SetControlBlock(block);
        }
        endo->AuxLength = values.GetDouble("AiEndoFileLen", 0);
        endo->RealStopLength = values.GetDouble("AiEndoActStopLen", 0);
        endo->SliderPos = values.GetDouble("AiEndoSliderPos", 0);
        const std::vector<uint8_t> flags = BytesOf(values, "AiEndoFlags");
        // An absent or empty block leaves the flag as the item was created with it.
        if (!flags.empty()) endo->AuxFlag = flags[0];
    } else if (auto* sequence = dynamic_cast<TAiLineSeq*>(&item)) {
        const std::vector<uint8_t> bytes = BytesOf(values, "AiLineSeqLines");
        // Whole points only, and no more than a line sequence holds.
        const size_t count = std::min<size_t>(bytes.size() / sizeof(TPoint), TAiLineSeq::MaxVertices);
        std::vector<TPoint> points(count);
        if (count > 0) std::memcpy(points.data(), bytes.data(), count * sizeof(TPoint));
        sequence->SetVertices(points.data(), static_cast<int32_t>(count * sizeof(TPoint)));
        sequence->FileEndIndex = values.GetInteger("AiLineSeqMarkIndex", -1);
        sequence->EstimatedLength = values.GetDouble("AiLineSeqLen", 0);
        sequence->Through = values.GetBoolean("AiLineSeqNegEnd", false);
        sequence->RealLength = values.GetDouble("AiLineSeqRealFileLen", 0);
    } else if (auto* angle = dynamic_cast<TAiAngle*>(&item)) {
        const std::vector<uint8_t> bytes = BytesOf(values, "AiAnglePoints");
        int32_t words[6] = {};
        // A block shorter than 24 bytes is ignored as a whole and the three points become (0,0),
        // rather than a mix of received and zero coordinates. Bytes after the first 24 are not
        // read.
        if (bytes.size() >= AnglePointsSize) std::memcpy(words, bytes.data(), AnglePointsSize);
        const TPoint points[3] = {{words[0], words[1]}, {words[2], words[3]}, {words[4], words[5]}};
        angle->SetAnglePoints(points);
    } else if (auto* implantAngle = dynamic_cast<TAiImplantAngle*>(&item)) {
        const TRect first = values.GetRect("AiImplAnglePoint1");
        const TRect second = values.GetRect("AiImplAnglePoint2");
        // Undoes the interleaving of the writer: the top left corners give points 0 and 1, the
        // bottom right corners points 2 and 3.
        const TPoint points[4] = {{first.Left, first.Top},
                                  {second.Left, second.Top},
                                  {first.Right, first.Bottom},
                                  {second.Right, second.Bottom}};
        implantAngle->SetImplantAnglePoints(points);
        // Assigned after the points, so the stored flag stands whatever SetImplantAnglePoints does
        // to it.
        implantAngle->Swapped = values.GetBoolean("AiImplAngleIsLeft", false);
    } else if (auto* dot = dynamic_cast<TAiCDot*>(&item)) {
        dot->DotType = static_cast<uint8_t>(values.GetInteger("AocDotType", 0));
        dot->DotText = values.GetString("AocDotText", "");
        dot->Centre = values.GetPoint("AocDotPos");
    } else if (auto* tomo = dynamic_cast<TAiPctTomoLine*>(&item)) {
        // Cleared before the list is looked up, so an item whose list is missing ends without
        // marked slices instead of keeping old ones.
        tomo->ClearMarkedSlices();
        if (IntfPtr<IPersistentValues> refs = ListOf(values, "AiPctTomoRefs")) {
            for (int32_t i = 0; i < refs->GetCount(); ++i) {
                IntfPtr<IPersistentValues> ref = refs->GetValuesAt(i, false);
                auto slice = std::make_unique<TTomoRef>();
                slice->PhotoID = TruncateUtf8(ref->GetString("PhotoID", ""), TTomoRef::PhotoIdCapacity);
                slice->TomoCode = ref->GetInteger("TomoCode", 0);
                slice->StepSize = ref->GetDouble("StepSize", 0);
                tomo->AddMarkedSlice(std::move(slice));
            }
        }
    } else if (auto* implant = dynamic_cast<TAiImplant*>(&item)) {
        // Has to come first: the mode is handed over at creation, and the names, sizes, properties
        // and segments below are all set on the object this returns.
        IImplantItem& object = *implant->NewImplantItem(static_cast<uint8_t>(values.GetInteger("AiImplantMode", 0)));
        implant->Centre = values.GetDPoint("AiImplantImpCenterPt");
        implant->Angle = values.GetDouble("AiImplantAngle", 0);
        object.SetFamilyName(values.GetString("AiImplantFamilyName", ""));
        object.SetName(values.GetString("AiImplantName", ""));
        object.SetHeight(values.GetDouble("AiImplantHeight", 0));
        object.SetWidthTop(values.GetDouble("AiImplantWidthTop", 0));
        object.SetWidthBottom(values.GetDouble("AiImplantWidthBottom", 0));
        const std::vector<uint8_t> stored = BytesOf(values, "AiImplantFixedProps");
        TImplantFixedProps props{};
        // Copies the smaller of the two sizes. A shorter block leaves the remaining properties at
        // zero, and a longer one is cut, so neither runs past the end of a buffer.
        if (!stored.empty()) std::memcpy(props.data(), stored.data(), std::min(stored.size(), props.size()));
        ApplyImplantFixedProps(props, object);
        // A parametric implant has just built its exact outline from its properties; the points on
        // the wire are whole millimetres, so only a free implant takes its outline from them.
        IntfPtr<IPersistentValues> segments = implant->GetImplantKind() == 0 ? ListOf(values, "AiImplantSegments")
                                                                              : IntfPtr<IPersistentValues>();
        // An empty pointer, for a parametric implant or a missing list, leaves the present outline
        // alone. A list that is there but has no entries still clears it.
        if (segments) {
            object.ClearSegments();
            for (int32_t i = 0; i < segments->GetCount(); ++i) {
                IntfPtr<IPersistentValues> entry = segments->GetValuesAt(i, false);
                std::unique_ptr<TImpSegment> segment = object.NewSegment();
                segment->Filled = entry->GetBoolean("AiImplantSegmentFilled", false);
                segment->FillColor = entry->GetInteger("AiImplantSegmentFillColor", 0);
                if (IntfPtr<IPersistentValues> points = ListOf(*entry, "AiImplantSegmentPoints")) {
                    for (int32_t k = 0; k < points->GetCount(); ++k) {
                        const TPoint p = points->GetPointAt(k);
                        segment->AddPoint({double(p.X), double(p.Y)});
                    }
                }
                // The segment is handed over once its points are in, and ownership moves with it;
                // it must not be used after this line.
                object.AddSegment(std::move(segment));
            }
        }
    }
}

// The identifiers of the analysis enumerations, in their order.
constexpr const char* StateNames[] = {"sodastNone",
                                      "sodastImageUploading",
                                      "sodastImageUploaded",
                                      "sodastImageUploadError",
                                      "sodastImageAnalyzed",
                                      "sodastImageAnalyzeError",
                                      "sodastImageAnalysisCached",
                                      "sodastImageAnalysisCacheError",
                                      "sodastQueued",
                                      "sodastProcessing",
                                      "sodastImageUploadedAndNotProcessed",
                                      "sodastImageAnalysisNotReady"};
// The position in the array is the enumeration's value: soCmdGetImage stands at index 3 and is
// read back as 3. An entry inserted or moved here would change the meaning of those behind it.
constexpr const char* CommandNames[] = {"soCmdNone", "soCmdImagePostToSecondOpinion", "soCmdImagePostToAmazon",
                                        "soCmdGetImage", "soCmdCreateCache"};

// Gives an empty text for a value beyond the table. A negative value becomes a very large index in
// the conversion to size_t, so the one comparison covers both ends.
template <class E, size_t N>
std::string NameOf(E value, const char* const (&names)[N])
{
    const auto index = static_cast<size_t>(value);
    return index < N ? names[index] : std::string();
}

// Sets value only when text names one of the identifiers.
template <class E, size_t N>
void TakeNamed(const std::string& text, const char* const (&names)[N], E& value)
{
    // Names are compared exactly, case included. With no match value keeps what it held, so an
    // identifier this program does not know cannot produce a number outside the table.
    for (size_t i = 0; i < N; ++i)
        if (text == names[i]) value = static_cast<E>(i);
}

}  // namespace

// Replaces the contents of values with one nested list per item, in the order of the items. If an
// item fails, the exception goes on to the caller and values holds the entries made so far.
void TPerValAnnotationsConvertor::AnnotationsToValues(TAnnotations& annotations, IPersistentValues& values)
{
    values.Clear();
    for (int32_t i = 0; i < annotations.GetCount(); ++i) {
        TAnnotItem& item = annotations.Item(i);
        // The stored form of an item (a line's end points in its rectangle) holds only between
        // these brackets.
        item.BeforeSave();
        // AfterSave has to run on both ways out; otherwise a failed write would leave the live
        // item in its stored form. BeforeSave stands outside the try, so if it throws itself,
        // AfterSave is not called for that item.
        try {
            WriteItemValues(item, *values.AddValuesItem());
        } catch (...) {
            item.AfterSave();
            throw;
        }
        item.AfterSave();
    }
}

// Replaces the present items. Members that are not lists, and kinds for which CreateItem returns
// nothing, are skipped without an error: five entries with one unknown kind give four items, so
// positions in the two sets can differ.
void TPerValAnnotationsConvertor::ValuesToAnnotations(IPersistentValues& values, TAnnotations& annotations)
{
    annotations.ClearItems();
    for (int32_t i = 0; i < values.GetCount(); ++i) {
        IntfPtr<IPersistentValue> member = values.GetItem(i);
        if (!member || member->GetValueType() != VALTYPE_VALUES) continue;
        IntfPtr<IPersistentValues> entry = values.GetValuesAt(i, false);
        std::unique_ptr<TAnnotItem> item = annotations.CreateItem(entry->GetInteger("AiFieldType", 0));
        if (!item) continue;
        // The reference is taken before the move below, which leaves the pointer item empty;
        // AfterLoad still needs the object.
        TAnnotItem& added = *item;
        added.BeforeLoad();
        // Until AddItem the local pointer owns the item, so an exception here frees it and leaves
        // the items already added in place.
        ReadItemValues(*entry, added);
        annotations.AddItem(std::move(item));
        // Called after the item has joined the set, and after all its fields have been read.
        added.AfterLoad();
    }
}

void TPerValSecondOpinionDataConvertor::DataToValues(const TSecondOpinionData& data, IPersistentValues& values)
{
    values.Clear();
    // The enumerations travel as identifiers rather than numbers, and TakeNamed looks them up
    // again on reading.
    values.SetString("state", NameOf(data.State, StateNames));
    values.SetString("request_id", data.RequestID);
    values.SetString("ingestion_id", data.IngestionID);
    values.SetString("last_command", NameOf(data.LastCommand, CommandNames));
    values.SetString("last_cmd_end_time", DateTimeToIsoStr(data.LastCmdTm));
    values.SetString("valid_until_time", DateTimeToIsoStr(data.ValidUntilTm));
    values.SetString("error_message", data.ErrorMessage);
    values.SetString("work_station", data.WorkStation);
    values.SetInteger("post_so_rescode", data.PostResponseCode);
    values.SetString("post_so_response", data.PostResponse);
    values.SetInteger("post_am_rescode", data.PostAmResponseCode);
    values.SetString("post_am_response", data.PostAmResponse);
    values.SetInteger("get_img_rescode", data.GetImgResponseCode);
    values.SetString("get_img_response", data.GetImgResponse);
    // An empty response is left out altogether; the reader turns the missing member back into an
    // empty block.
    if (!data.ImgResponseBson.empty())
        values.SetMemory("get_img_resp_bson", MemoryOf(data.ImgResponseBson.data(), data.ImgResponseBson.size()).get());
    values.SetInteger("new_orientation", data.NewOrientation);
}

// Overwrites the fields of data one by one, with empty texts and zeros for missing members. State
// and LastCommand differ: a missing or unknown name leaves them as they were, so a caller that
// reuses a record keeps their old values.
void TPerValSecondOpinionDataConvertor::ValuesToData(IPersistentValues& values, TSecondOpinionData& data)
{
    TakeNamed(values.GetString("state", ""), StateNames, data.State);
    TakeNamed(values.GetString("last_command", ""), CommandNames, data.LastCommand);
    const auto time = [&](const char* name) {
        const std::string text = values.GetString(name, "");
        // An empty or missing text means no time and gives the zero date, without going through
        // the parser.
        return text.empty() ? TDateTime(0) : IsoStrToDateTime(text, false);
    };
    data.LastCmdTm = time("last_cmd_end_time");
    data.ValidUntilTm = time("valid_until_time");
    data.RequestID = values.GetString("request_id", "");
    data.IngestionID = values.GetString("ingestion_id", "");
    data.ErrorMessage = values.GetString("error_message", "");
    data.WorkStation = values.GetString("work_station", "");
    data.PostResponseCode = values.GetInteger("post_so_rescode", 0);
    data.PostResponse = values.GetString("post_so_response", "");
    data.PostAmResponseCode = values.GetInteger("post_am_rescode", 0);
    data.PostAmResponse = values.GetString("post_am_response", "");
    data.GetImgResponseCode = values.GetInteger("get_img_rescode", 0);
    data.GetImgResponse = values.GetString("get_img_response", "");
    const std::vector<uint8_t> block = BytesOf(values, "get_img_resp_bson");
    // Assigned even when nothing came, so a response block from an earlier use of data does not
    // remain.
    data.ImgResponseBson = block;
    data.NewOrientation = values.GetInteger("new_orientation", 0);
}

}  // namespace orbenta
