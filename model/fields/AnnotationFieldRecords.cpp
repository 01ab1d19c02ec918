// Annotation records of the field stream: the list record, the item records by kind and the
// implant object inside implant items.
#include <array>
#include <cstring>

#include "foundation/base/AppMessageDlg.h"
#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/fields/FldObjects.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// These numbers are stored in the stream, so an existing one must keep its value and its payload
// layout. The item kinds are not listed here: an item record uses its kind number itself as field
// id.
enum : int16_t {
    FldAnnotations = 400,
    FldItemCommon = 401,
    FldItemRect = 402,
    FldItemText = 403,
    FldBezierBlock = 409,
    FldSliderPos = 410,
    FldEndoIgnoredWord = 411,
    FldAuxLength = 412,
    FldRealStopLength = 413,
    FldAuxFlag = 414,
    // This field, its twin below and FldEndoIgnoredWord are accepted when reading but never
    // written here.
    FldEndoIgnoredDouble1 = 415,
    FldEndoIgnoredDouble2 = 416,
    FldSeqPoints = 418,
    FldSeqFileEnd = 419,
    FldSeqEstimated = 420,
    FldAnglePoints = 422,
    FldSeqThrough = 424,
    FldSeqRealLength = 425,
    FldImplantAnglePoints = 427,
    FldImplantAngleSwapped = 428,
    FldDotPoint = 430,
    FldDotType = 431,
    FldDotText = 432,
    FldTomoRef = 434,
    FldItemLocked = 435,
    FldImplantCentre = 444,
    FldImplantAngle = 445,
    FldImplantObject = 446,
    FldLineWidth = 450,
    FldLineColor = 451,
};

// Written into each implant object. The reader takes 101 up to this value, so raising it needs a
// matching step in ReadImplantObject.
constexpr int32_t ImplantVersion = 103;
constexpr int32_t ImplantMaxCount = 150;  // segments of a free implant, points of a segment
// Colours from here up have something in their top byte and are not stored: 0x00FF8000 is written,
// 0xFF000000 is not.
constexpr uint32_t PlainColorLimit = 0x1000000;

// Guards both directions. A kind missing here is left out without a message when saving and counts
// as an unknown field when loading. A new kind with data of its own also needs a branch in
// WriteAnnotationRecord and one in ReadItemField; without them just its common record is stored.
bool IsStoredKind(int32_t Kind)
{
    switch (Kind) {
    case AnnotKindDot:
    case AnnotKindText:
    case AnnotKindLine:
    case AnnotKindEndoFile:
    case AnnotKindLineSeq:
    case AnnotKindAngle:
    case AnnotKindLineDens:
    case AnnotKindImplantAngle:
    case AnnotKindCDot:
    case AnnotKindTomoLine:
    case AnnotKindImplant:
    case AnnotKindRectangle:
    case AnnotKindEllipse:
    case AnnotKindArrow:
        return true;
    default:
        return false;
    }
}

// Points as int16 pairs, each coordinate cut to 16 bits.
std::vector<uint8_t> ShortPoints(const TPoint* Points, size_t Count)
{
    std::vector<uint8_t> bytes(Count * 4);
    for (size_t i = 0; i < Count; ++i) {
        // The cut wraps and does not clamp: -1 becomes 0xFFFF and reads back as -1, but 40000
        // reads back as -25536. Only coordinates from -32768 to 32767 survive.
        const uint16_t x = uint16_t(Points[i].X), y = uint16_t(Points[i].Y);
        // Low byte first, written out by hand so that the layout does not depend on the machine's
        // byte order.
        const uint8_t p[4] = {uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8)};
        std::memcpy(bytes.data() + i * 4, p, 4);
    }
    return bytes;
}

// The reverse of ShortPoints: the cast to int16 restores the sign, so the bytes FF FF give -1.
// Bytes must have four readable bytes.
TPoint ShortPointAt(const uint8_t* Bytes)
{
    return {int16_t(Bytes[0] | (Bytes[1] << 8)), int16_t(Bytes[2] | (Bytes[3] << 8))};
}

}  // namespace

// ---- the list ----

void TObFldObjects::WriteAnnotationsRecord(TAnnotations& List)
{
    // The length is not known before the items are written, so the header starts with 0 and
    // EndRecord closes the record with the value kept here. The other nested records in this file
    // work the same way.
    const int64_t record = WriteFieldHeader(0, FldAnnotations);
    for (int32_t i = 0; i < List.GetCount(); ++i) WriteAnnotationRecord(List.Item(i));
    EndRecord(record);
}

bool TObFldObjects::ReadAnnotationList(int64_t End, TAnnotations& List)
{
    // Loading replaces the list; items that were in it before are gone even if the read then
    // fails.
    List.ClearItems();
    return ReadFields(End, [&](const TFieldHeader& header, int64_t fieldEnd) {
        if (!IsStoredKind(header.Id)) return TFieldRead::Unknown;
        std::unique_ptr<TAnnotItem> item = List.CreateItem(header.Id);
        // The result is held back until the item has been added, so an item whose record ends
        // early still enters the list with what was read. If the read throws, the item is freed
        // and not added.
        const bool done = ReadAnnotationRecord(fieldEnd, *item);
        List.AddItem(std::move(item));
        return Result(done);
    });
}

// ---- items ----

void TObFldObjects::WriteAnnotationItem(TAnnotItem& Item)
{
    const int64_t record = WriteFieldHeader(0, FldItemCommon);
    // Lock, width and colour are written only when they differ from the plain case. The reader
    // leaves a missing field at the value the new item was created with, so those defaults must
    // mean unlocked, no set width and no set colour.
    if (Item.Locked) WriteByteField(1, FldItemLocked);
    WriteRectField(Item.Bounds.Left, Item.Bounds.Top, Item.Bounds.Right, Item.Bounds.Bottom, FldItemRect);
    WriteShortStringField(Item.Text, FldItemText);
    if (Item.LineWidth > 0) WriteIntField(Item.LineWidth, FldLineWidth);
    if (Item.Color < PlainColorLimit) WriteIntField(static_cast<int32_t>(Item.Color), FldLineColor);
    EndRecord(record);
}

// Takes the fields in whatever order they come and reports others as unknown. No field is
// required.
bool TObFldObjects::ReadAnnotationCommon(int64_t End, TAnnotItem& Item)
{
    return ReadFields(End, [&](const TFieldHeader& header, int64_t) {
        switch (header.Id) {
        case FldItemRect:
            ReadRect(Item.Bounds.Left, Item.Bounds.Top, Item.Bounds.Right, Item.Bounds.Bottom);
            return TFieldRead::Done;
        case FldItemText:
            Item.Text = ReadShortString();
            return TFieldRead::Done;
        case FldItemLocked:
            Item.Locked = ReadByte() != 0;
            return TFieldRead::Done;
        case FldLineWidth:
            Item.LineWidth = ReadInt();
            return TFieldRead::Done;
        case FldLineColor:
            Item.Color = static_cast<uint32_t>(ReadInt());
            return TFieldRead::Done;
        default:
            return TFieldRead::Unknown;
        }
    });
}

void TObFldObjects::WriteAnnotationRecord(TAnnotItem& Item)
{
    const int32_t kind = Item.GetKind();
    // Leaves before BeforeSave, so an item that is not stored sees neither of the two save calls.
    if (!IsStoredKind(kind)) return;
    Item.BeforeSave();
    const int64_t record = WriteFieldHeader(0, static_cast<int16_t>(kind));
    WriteAnnotationItem(Item);
    // The first matching class wins, so a class derived from another one in this chain must be
    // tested before its base. ReadItemField asks in the same order, and the two have to stay alike
    // or an item would be read by another branch than it was written by.
    if (auto* endo = dynamic_cast<TAiEndoFile*>(&Item)) {
        const auto block = endo->GetControlPoints();
        // The reader always takes TBezCurve::ControlBlockSize bytes for this field, so the size
        // written here has to agree with it.
        WriteBufferField(block.data(), endo->GetControlPointsSize(), FldBezierBlock);
        WriteDoubleField(endo->AuxLength, FldAuxLength);
        WriteDoubleField(endo->RealStopLength, FldRealStopLength);
        WriteBufferField(&endo->AuxFlag, 1, FldAuxFlag);
        WriteDoubleField(endo->SliderPos, FldSliderPos);
    } else if (auto* sequence = dynamic_cast<TAiLineSeq*>(&Item)) {
        // No count is stored: five vertices make 20 bytes, and the reader divides the payload
        // length by 4. The vertices lose all but 16 bits of each coordinate.
        const std::vector<uint8_t> points = ShortPoints(sequence->Vertices.data(), sequence->Vertices.size());
        WriteBufferField(points.data(), static_cast<int32_t>(points.size()), FldSeqPoints);
        // Stored as a word and read back through int16, so a negative index such as -1 survives.
        WriteWordField(sequence->FileEndIndex, FldSeqFileEnd);
        WriteDoubleField(sequence->EstimatedLength, FldSeqEstimated);
        WriteByteField(sequence->Through ? 1 : 0, FldSeqThrough);
        WriteDoubleField(sequence->RealLength, FldSeqRealLength);
    } else if (auto* angle = dynamic_cast<TAiAngle*>(&Item)) {
        const std::vector<uint8_t> points = ShortPoints(angle->Points.data(), angle->Points.size());
        WriteBufferField(points.data(), static_cast<int32_t>(points.size()), FldAnglePoints);
    } else if (auto* implantAngle = dynamic_cast<TAiImplantAngle*>(&Item)) {
        TPoint points[4];
        implantAngle->GetImplantAnglePoints(points);
        const std::vector<uint8_t> bytes = ShortPoints(points, 4);
        WriteBufferField(bytes.data(), static_cast<int32_t>(bytes.size()), FldImplantAnglePoints);
        WriteByteField(implantAngle->Swapped ? 1 : 0, FldImplantAngleSwapped);
    } else if (auto* dot = dynamic_cast<TAiCDot*>(&Item)) {
        WriteWordField(dot->DotType, FldDotType);
        WriteShortStringField(dot->DotText, FldDotText);
        // Two full 32-bit integers, so a dot's centre is not cut to 16 bits as the point lists
        // are. The length is known in advance and needs no EndRecord.
        WriteFieldHeader(8, FldDotPoint);
        WriteInt(dot->Centre.X);
        WriteInt(dot->Centre.Y);
    } else if (auto* tomo = dynamic_cast<TAiPctTomoLine*>(&Item)) {
        for (const auto& slice : tomo->MarkedSlices) {
            // Fixed layout: byte 0 is the length of the id, its text starts at byte 1, the code
            // takes bytes 21 to 24 and the step size 25 to 32. The id is cut to PhotoIdCapacity,
            // which must not reach byte 21. Starting from zeros gives the unused text bytes a
            // defined value.
            std::array<uint8_t, TTomoRef::StoredSize> bytes{};
            const std::string id = slice->PhotoID.substr(0, TTomoRef::PhotoIdCapacity);
            bytes[0] = static_cast<uint8_t>(id.size());
            std::memcpy(bytes.data() + 1, id.data(), id.size());
            // Copied with memcpy because offsets 21 and 25 are not aligned for these types. Both
            // numbers are stored in the machine's own byte order.
            std::memcpy(bytes.data() + 21, &slice->TomoCode, 4);
            std::memcpy(bytes.data() + 25, &slice->StepSize, 8);
            WriteBufferField(bytes.data(), int32_t(bytes.size()), FldTomoRef);
        }
    } else if (auto* implant = dynamic_cast<TAiImplant*>(&Item)) {
        WriteFieldHeader(16, FldImplantCentre);
        WriteRawDouble(implant->Centre.X);
        WriteRawDouble(implant->Centre.Y);
        WriteDoubleField(implant->Angle, FldImplantAngle);
        // An annotation may have no implant chosen yet; then the field is missing and just centre
        // and angle are stored.
        if (implant->ImplantItem) WriteImplantObject(*implant, *implant->ImplantItem);
    }
    EndRecord(record);
    // Pairs with BeforeSave above, but is not reached if a write throws.
    Item.AfterSave();
}

bool TObFldObjects::ReadAnnotationRecord(int64_t End, TAnnotItem& Item)
{
    // Called for each record, while AfterLoad follows only a complete read. Whatever AfterLoad
    // derives from the fields is therefore not set up for an item whose record broke off.
    Item.BeforeLoad();
    const bool done = ReadFields(End, [&](const TFieldHeader& header, int64_t fieldEnd) {
        if (header.Id == FldItemCommon) return Result(ReadAnnotationCommon(fieldEnd, Item));
        return ReadItemField(header, Item) ? TFieldRead::Done : TFieldRead::Unknown;
    });
    if (done) Item.AfterLoad();
    return done;
}

// Reads one field that belongs to the item's own kind. Each path that returns false does so before
// reading anything, so the position is still at the start of the payload and the caller can treat
// the field as unknown. New branches must keep to that.
bool TObFldObjects::ReadItemField(const TFieldHeader& Header, TAnnotItem& Item)
{
    if (auto* endo = dynamic_cast<TAiEndoFile*>(&Item)) {
        switch (Header.Id) {
        case FldBezierBlock: {
            std::array<uint8_t, TBezCurve::ControlBlockSize> block{};
            ReadBuffer(block.data(), int64_t(block.size()));
            endo->Curve->SetControlBlock(block);
            return true;
        }
        case FldAuxLength: endo->AuxLength = ReadDouble(); return true;
        case FldRealStopLength: endo->RealStopLength = ReadDouble(); return true;
        case FldAuxFlag: endo->AuxFlag = ReadByte(); return true;
        case FldSliderPos: endo->SliderPos = ReadDouble(); return true;
        // The values are dropped, but they have to be read to move the position past them: 2 bytes
        // here, 8 for each of the two doubles below.
        case FldEndoIgnoredWord: ReadWord(); return true;
        case FldEndoIgnoredDouble1:
        case FldEndoIgnoredDouble2: ReadDouble(); return true;
        default: return false;
        }
    }
    if (auto* sequence = dynamic_cast<TAiLineSeq*>(&Item)) {
        switch (Header.Id) {
        case FldSeqPoints: {
            // Four bytes per vertex, with a remainder ignored: a payload of 22 bytes gives 5
            // vertices.
            const int64_t count = PayloadLength(Header) / 4;
            // Checked before the buffers are allocated, so a damaged length cannot ask for a huge
            // block of memory.
            if (count > TAiLineSeq::MaxVertices)
                throw EObFieldStreamError(Format("Damaged field data: a line sequence of %d vertices", count));
            std::vector<uint8_t> bytes(size_t(count) * 4);
            ReadBuffer(bytes.data(), int64_t(bytes.size()));
            std::vector<TPoint> points(static_cast<size_t>(count));
            for (size_t i = 0; i < points.size(); ++i) points[i] = ShortPointAt(bytes.data() + i * 4);
            // SetVertices takes the size in bytes of the unpacked points, 8 for each: three
            // vertices pass 24, although they filled only 12 bytes in the stream.
            sequence->SetVertices(points.data(), static_cast<int32_t>(points.size() * 8));
            return true;
        }
        case FldSeqFileEnd: sequence->FileEndIndex = static_cast<int16_t>(ReadWord()); return true;
        case FldSeqEstimated: sequence->EstimatedLength = ReadDouble(); return true;
        case FldSeqThrough: sequence->Through = ReadByte() != 0; return true;
        case FldSeqRealLength: sequence->RealLength = ReadDouble(); return true;
        default: return false;
        }
    }
    if (auto* angle = dynamic_cast<TAiAngle*>(&Item)) {
        if (Header.Id != FldAnglePoints) return false;
        // Three points of four bytes, always the full 12, whatever length the header states.
        uint8_t bytes[12];
        ReadBuffer(bytes, sizeof(bytes));
        const TPoint points[3] = {ShortPointAt(bytes), ShortPointAt(bytes + 4), ShortPointAt(bytes + 8)};
        angle->SetAnglePoints(points);
        return true;
    }
    if (auto* implantAngle = dynamic_cast<TAiImplantAngle*>(&Item)) {
        if (Header.Id == FldImplantAngleSwapped) {
            implantAngle->Swapped = ReadByte() != 0;
            return true;
        }
        if (Header.Id != FldImplantAnglePoints) return false;
        TPoint points[4];
        for (TPoint& p : points) {
            // The low 16 bits are x, the high 16 bits y.
            const uint32_t value = static_cast<uint32_t>(ReadInt());
            p = {int16_t(value & 0xFFFF), int16_t(value >> 16)};
        }
        implantAngle->SetImplantAnglePoints(points);
        return true;
    }
    if (auto* dot = dynamic_cast<TAiCDot*>(&Item)) {
        switch (Header.Id) {
        // Written as a word, but only the low byte is kept.
        case FldDotType: dot->DotType = static_cast<uint8_t>(ReadWord()); return true;
        case FldDotText: dot->DotText = ReadShortString(); return true;
        case FldDotPoint:
            dot->Centre.X = ReadInt();
            dot->Centre.Y = ReadInt();
            return true;
        default: return false;
        }
    }
    if (auto* tomo = dynamic_cast<TAiPctTomoLine*>(&Item)) {
        if (Header.Id != FldTomoRef) return false;
        std::array<uint8_t, TTomoRef::StoredSize> bytes{};
        ReadBuffer(bytes.data(), int64_t(bytes.size()));
        auto slice = std::make_unique<TTomoRef>();
        // The length byte comes from the stream and may be damaged. Without the limit a value of
        // 200 would read past the id into the numbers and beyond the end of the array.
        slice->PhotoID.assign(reinterpret_cast<const char*>(bytes.data() + 1),
                              std::min<size_t>(bytes[0], TTomoRef::PhotoIdCapacity));
        std::memcpy(&slice->TomoCode, bytes.data() + 21, 4);
        std::memcpy(&slice->StepSize, bytes.data() + 25, 8);
        tomo->AddMarkedSlice(std::move(slice));
        return true;
    }
    if (auto* implant = dynamic_cast<TAiImplant*>(&Item)) {
        switch (Header.Id) {
        case FldImplantCentre:
            implant->Centre.X = ReadDouble();
            implant->Centre.Y = ReadDouble();
            return true;
        case FldImplantAngle: implant->Angle = ReadDouble(); return true;
        case FldImplantObject:
            // A refused object leaves the position somewhere inside its payload. Moving to the
            // field's end lets the next field be read properly, and returning true keeps the rest
            // of the annotation, with its centre and angle.
            if (!ReadImplantObject(*implant)) SeekToFieldEnd(FieldEnd(Header));
            return true;
        default: return false;
        }
    }
    return false;
}

// ---- implant objects ----

void TObFldObjects::WriteImplantObject(TAiImplant&, TImplantItem& Implant)
{
    const int64_t record = WriteFieldHeader(0, FldImplantObject);
    // From here on the values have no field ids and are told apart by position alone.
    // ReadImplantObject must read them in this order and with these sizes, and any change to them
    // needs a new version number.
    WriteWord(ImplantVersion);
    WriteWord(Implant.Mode);
    WriteShortString(Implant.FamilyName);
    WriteShortString(Implant.Name);
    WriteRawDouble(Implant.Height);
    WriteRawDouble(Implant.WidthTop);
    WriteRawDouble(Implant.WidthBottom);
    // Mode 0 is a free implant described by its segments. Other modes store a block of fixed
    // properties instead, and the two never occur together.
    if (Implant.Mode != 0) {
        TImplantFixedProps block{};
        GetImplantFixedProps(Implant, block);
        WriteBuffer(block.data(), int64_t(block.size()));
    } else {
        // The reader refuses more than ImplantMaxCount segments, or points in a segment, and no
        // check is made here.
        WriteWord(Implant.GetSegmentCount());
        for (const auto& segment : Implant.Segments) {
            // A segment takes 7 bytes, for the flag, colour and count, and 16 for each point: ten
            // points make 167 bytes.
            WriteByte(segment->Filled ? 1 : 0);
            WriteInt(segment->FillColor);
            WriteWord(segment->GetPointCount());
            for (const TImpPoint& p : segment->Points) {
                WriteRawDouble(p.X);
                WriteRawDouble(p.Y);
            }
        }
    }
    EndRecord(record);
}

bool TObFldObjects::ReadImplantObject(TAiImplant& Annotation)
{
    const int32_t version = ReadWord();
    // Refused before a new implant item is created, so the annotation is left as it was. The
    // message shows the number as a fraction: 104 appears as 1.04.
    if (version < 101 || version > ImplantVersion) {
        ShowVersionError(Format("Implant object has wrong version %0.2f", version / 100.0));
        return false;
    }
    // The stored mode decides what kind of item is created, and GetImplantKind below then picks
    // the layout of the remaining data.
    IImplantItem& implant = *Annotation.NewImplantItem(static_cast<uint8_t>(ReadWord()));
    implant.SetFamilyName(ReadShortString());
    implant.SetName(ReadShortString());
    implant.SetHeight(ReadDouble());
    implant.SetWidthTop(ReadDouble());
    implant.SetWidthBottom(ReadDouble());
    if (Annotation.GetImplantKind() != 0) {
        TImplantFixedProps block{};
        // The block grew with the versions: 4 bytes in 101, 5 in 102 and the full size in 103. The
        // bytes an older version lacks stay 0, and a new version has to extend this line.
        const size_t stored = version > 102 ? ImplantFixedPropsSize : version > 101 ? 5 : 4;
        ReadBuffer(block.data(), int64_t(stored));
        ApplyImplantFixedProps(block, implant);
        return true;
    }
    // Tells the user, resets the dimensions already read and returns false, so that the caller
    // skips the remaining bytes of the field.
    const auto badData = [&] {
        AppMessageDlg("Implant object has bad data.", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        implant.ResetDimensions();
        return false;
    };
    // The cast makes a word such as 0xFFFF count as -1, which the next check refuses. Zero
    // segments are valid and give an implant without an outline.
    const int32_t segments = static_cast<int16_t>(ReadWord());
    if (segments < 0 || segments > ImplantMaxCount) return badData();
    for (int32_t i = 0; i < segments; ++i) {
        // Held by the local pointer until its points are complete. If the point count is refused,
        // this segment is freed and never reaches the implant.
        std::unique_ptr<TImpSegment> segment = implant.NewSegment();
        segment->Filled = ReadByte() != 0;
        segment->FillColor = ReadInt();
        const int32_t points = static_cast<int16_t>(ReadWord());
        if (points < 0 || points > ImplantMaxCount) return badData();
        for (int32_t k = 0; k < points; ++k) {
            // Read in its own statement to keep x before y, the order in which they are stored.
            const double x = ReadDouble();
            segment->AddPoint({x, ReadDouble()});
        }
        implant.AddSegment(std::move(segment));
    }
    return true;
}

}  // namespace orbenta
