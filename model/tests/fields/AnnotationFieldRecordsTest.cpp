/*
 * Checks the stored byte form of annotation lists and of the implant objects inside them. Items
 * are built in a TAnnotations list and written through TObFldObjects into memory, and the bytes
 * are compared with records put together by hand with TFieldBytes. Those bytes are then read into
 * a fresh list, whose items are checked by type and value and usually written once more. Writer
 * and reader must use the same header mode, and a record's header must be read before its content,
 * because it yields the end position that bounds the list reader. Further tests feed hand-made
 * records with unknown fields, refused implant objects or damaged names.
 */
#include <gtest/gtest.h>

#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/fields/FldObjects.h"
#include "model/storage_api/RecordContexts.h"
#include "model/tests/fields/FieldBytes.h"

namespace orbenta {
namespace {

using testing_support::BytesOf;
using testing_support::StreamOf;
using testing_support::TDialogRecorder;
using testing_support::TFieldBytes;

// Gives the complete "MEASDATA" record of the list, header included. The New header mode set here
// has to match the one in ReadMeasData, since it decides whether a leaf's stored size counts its
// 14 header bytes.
std::vector<uint8_t> MeasDataOf(TAnnotations& list)
{
    TMemoryStream memory;
    TObFldObjects writer(memory, nullptr, false);
    writer.FieldHeaderMode = TFieldHeaderMode::New;
    writer.WriteAnnotationsRecord(list);
    return BytesOf(memory);
}

// Reads a "MEASDATA" record into the list; the reader's result.
bool ReadMeasData(const std::vector<uint8_t>& bytes, TAnnotations& list, bool showMessages = false)
{
    TObFldObjects reader(StreamOf(bytes), nullptr, showMessages);
    reader.FieldHeaderMode = TFieldHeaderMode::New;
    TFieldHeader header;
    // Consumes the 14-byte header and returns the position where the record ends.
    // ReadAnnotationList needs that position to know where to stop.
    const int64_t end = reader.ReadFieldHeader(header);
    return reader.ReadAnnotationList(end, list);
}

// Content of a 401 record without its own header, so a caller can put leaf 435 in front of it or
// leaves 450 and 451 behind it before wrapping. The rectangle is stored as four 16-bit words.
TFieldBytes Common(const TRect& r, const std::string& text)
{
    return TFieldBytes()
        .Leaf(402, TFieldBytes().I16(r.Left).I16(r.Top).I16(r.Right).I16(r.Bottom))
        .Leaf(403, TFieldBytes().Short(text));
}

// Puts the values back to back, 8 bytes each, without a count in front, so {50, 60} gives a
// 16-byte payload.
TFieldBytes Doubles(std::initializer_list<double> values)
{
    TFieldBytes bytes;
    for (double v : values) bytes.F64(v);
    return bytes;
}

// One item of each stored kind with own fields, plus two working items that are never stored.
void FillList(TAnnotations& list)
{
    auto line = std::make_unique<TAiLine>(&list, 0, 0, 100, 0);
    line->Locked = true;
    line->Text = "L";
    line->LineWidth = 2;
    line->Color = 255;
    list.AddItem(std::move(line));

    auto sequence = std::make_unique<TAiLineSeq>(&list, 0, 0);
    sequence->AddPoint({100, 0});
    // 70000 does not fit into the 16-bit words of the stored form: 70000 - 65536 = 4464 is what
    // the expected bytes hold, both in the point list and in the bounds.
    sequence->AddPoint({70000, 50});
    sequence->UpdateBounds();
    sequence->FileEndIndex = 0;
    // The two lengths differ so that a swap would show: 18 is expected in leaf 420 and 12 in leaf
    // 425.
    sequence->EstimatedLength = 18;
    sequence->RealLength = 12;
    list.AddItem(std::move(sequence));

    auto implantAngle = std::make_unique<TAiImplantAngle>(&list, 0, 0);
    const TPoint points[4] = {{-5, 7}, {40, 0}, {0, 50}, {0, 0}};
    implantAngle->SetImplantAnglePoints(points);
    implantAngle->Swapped = true;
    // Called after the points and the flag are set, as a reader would do once an item's fields are
    // complete.
    implantAngle->AfterLoad();
    list.AddItem(std::move(implantAngle));

    auto dot = std::make_unique<TAiCDot>(&list, "?", 2, TPoint{2, 3});
    // Set by hand, this rectangle is what leaf 402 of the dot is expected to hold.
    dot->Bounds = {0, 0, 4, 6};
    list.AddItem(std::move(dot));

    auto tomo = std::make_unique<TAiPctTomoLine>(&list, 10, 20, 90, 20);
    tomo->AddMarkedSlice(std::make_unique<TTomoRef>(TTomoRef{"v1", 24, 3.7}));
    list.AddItem(std::move(tomo));

    auto implant = std::make_unique<TAiImplant>(&list, 50, 60, std::make_unique<TImplantItem>(1), 30);
    implant->ImplantItem->ResetDimensions();
    implant->ImplantItem->FamilyName = "F";
    implant->ImplantItem->Name = "N";
    list.AddItem(std::move(implant));

    // These two raise the list to eight items, yet six come back after reading, because neither
    // leaves any bytes in the record.
    list.AddItem(std::make_unique<TAiSelection>(&list, 0, 0, 5, 5));
    list.AddItem(std::make_unique<TAiRuler>(&list, 0, 0, 20, 0));
}

// The record FillList's items give, from the tables of the stored form.
std::vector<uint8_t> ExpectedMeasData()
{
    // The lock byte 435 stands before the rectangle and the text, while width and colour follow
    // them. The comparison is byte for byte, so this order matters as much as the values.
    TFieldBytes lineCommon;
    lineCommon.Leaf(435, TFieldBytes().U8(1))
        .Append(Common({0, 0, 100, 0}, "L"))
        .Leaf(450, TFieldBytes().I32(2))
        .Leaf(451, TFieldBytes().I32(255));
    TFieldBytes line;
    line.Record(401, lineCommon);

    TFieldBytes sequence;
    // The right edge is the cut value 4464 and not 70000, the same as in the last point of leaf
    // 418.
    sequence.Record(401, Common({0, 0, 4464, 50}, ""))
        .Leaf(418, TFieldBytes().I16(0).I16(0).I16(100).I16(0).I16(4464).I16(50))
        .Leaf(419, TFieldBytes().I16(0))
        .Leaf(420, Doubles({18}))
        .Leaf(424, TFieldBytes().U8(0))
        .Leaf(425, Doubles({12}));

    TFieldBytes implantAngle;
    // The left edge is 0 although the first point has x = -5, so the stored rectangle is not
    // simply the box around all four points.
    implantAngle.Record(401, Common({0, 0, 40, 50}, ""))
        .Leaf(427, TFieldBytes().I16(-5).I16(7).I16(40).I16(0).I16(0).I16(50).I16(0).I16(0))
        .Leaf(428, TFieldBytes().U8(1));

    TFieldBytes dot;
    // Ids need not ascend within a record: 430 is expected after 431 and 432.
    dot.Record(401, Common({0, 0, 4, 6}, ""))
        .Leaf(431, TFieldBytes().I16(2))
        .Leaf(432, TFieldBytes().Short("?"))
        .Leaf(430, TFieldBytes().I32(2).I32(3));

    TFieldBytes slice;
    // The text takes a fixed 21 bytes: one length byte, "v1" and 18 zeros. With the 4-byte code
    // and the 8-byte double the leaf payload is 33 bytes.
    slice.Short("v1").Zeros(18).I32(24).F64(3.7);
    TFieldBytes tomo;
    tomo.Record(401, Common({10, 20, 90, 20}, "")).Leaf(434, slice);

    TFieldBytes implantObject;
    // Starts with the version 103 and the mode 1, then family name, name and the three main
    // dimensions. No outline is stored for this mode.
    implantObject.I16(103).I16(1).Short("F").Short("N").F64(10).F64(4).F64(4);
    implantObject.U8(0).U8(1).U8(1).U8(0).U8(0).F64(3).F64(5).F64(2);
    TFieldBytes implant;
    // The rectangle is all zeros although the centre is (50, 60), so an implant's position is
    // carried by leaf 444 alone.
    implant.Record(401, Common({0, 0, 0, 0}, ""))
        .Leaf(444, Doubles({50, 60}))
        .Leaf(445, Doubles({30}))
        .Record(446, implantObject);

    TFieldBytes items;
    // Each item is wrapped in a record whose id tells its kind. A size is computed from the
    // finished payload, so records have to be built from the inside out.
    items.Record(407, line).Record(417, sequence).Record(426, implantAngle).Record(429, dot).Record(433, tomo).Record(
        443, implant);
    return TFieldBytes().Record(400, items).Bytes;
}

// Compares with bytes written independently of the writer. A plain round trip would not notice an
// error that writer and reader share, such as two fields swapped in both.
TEST(AnnotationRecordTest, GoldenBytesReadAndWrittenBackIdentically)
{
    TAnnotations list;
    FillList(list);
    const std::vector<uint8_t> expected = ExpectedMeasData();
    EXPECT_EQ(expected, MeasDataOf(list));

    TAnnotations read;
    ASSERT_TRUE(ReadMeasData(expected, read));
    // Stops the test on a wrong count, since the lines below index items 0 to 5.
    ASSERT_EQ(6, read.GetCount());
    EXPECT_EQ(expected, MeasDataOf(read));

    // A cast to a reference throws std::bad_cast when the item has another type, so these casts
    // also check the kind made for each record id.
    const auto& line = dynamic_cast<const TAiLine&>(read.Item(0));
    EXPECT_TRUE(line.Locked);
    // The line's record has no leaf for its end points; they are recovered from the stored
    // rectangle {0, 0, 100, 0}.
    EXPECT_EQ((TPoint{100, 0}), line.P2);
    EXPECT_EQ(255u, line.Color);
    const auto& sequence = dynamic_cast<const TAiLineSeq&>(read.Item(1));
    EXPECT_EQ((std::vector<TPoint>{{0, 0}, {100, 0}, {4464, 50}}), sequence.Vertices);  // 70000 cut to 16 bits
    EXPECT_EQ(12, sequence.RealLength);
    const auto& implantAngle = dynamic_cast<const TAiImplantAngle&>(read.Item(2));
    EXPECT_EQ((TPoint{-5, 7}), implantAngle.A);
    EXPECT_TRUE(implantAngle.Swapped);
    const auto& dot = dynamic_cast<const TAiCDot&>(read.Item(3));
    EXPECT_EQ((TPoint{2, 3}), dot.Centre);
    EXPECT_EQ("?", dot.DotText);
    const auto& tomo = dynamic_cast<const TAiPctTomoLine&>(read.Item(4));
    ASSERT_EQ(1u, tomo.MarkedSlices.size());
    EXPECT_EQ("v1", tomo.MarkedSlices[0]->PhotoID);
    EXPECT_EQ(24, tomo.MarkedSlices[0]->TomoCode);
    const auto& implant = dynamic_cast<const TAiImplant&>(read.Item(5));
    EXPECT_EQ((TDPoint{50, 60}), implant.Centre);
    EXPECT_EQ(30, implant.Angle);
    EXPECT_EQ("N", implant.ImplantItem->Name);
    EXPECT_EQ(3.0, implant.ImplantItem->CollarHeight);
    EXPECT_FALSE(implant.ImplantItem->Segments.empty());  // the outline is built from the properties
}

// A list without storable items still gives a record: a bare header of size 14, which counts just
// itself.
TEST(AnnotationRecordTest, WorkingItemsAloneWriteAnEmptyRecord)
{
    TAnnotations list;
    list.AddItem(std::make_unique<TAiSelection>(&list, 0, 0, 5, 5));
    list.AddItem(std::make_unique<TAiRuler>(&list, 0, 0, 20, 0));
    EXPECT_EQ(TFieldBytes().Header(14, 400).Bytes, MeasDataOf(list));
}

// Leaves 435, 450 and 451 are absent when lock, width and colour have their defaults. Both colour
// values tried here count as no colour and leave out 451.
TEST(AnnotationRecordTest, CommonRecordLeavesOutDefaultLockWidthAndColour)
{
    for (const uint32_t color : {0x1000000u, AnnotNoColor}) {
        TAnnotations list;
        auto rectangle = std::make_unique<TAiRectangle>(&list, 1, 2, 30, 40);
        rectangle->Color = color;
        list.AddItem(std::move(rectangle));
        TFieldBytes item;
        item.Record(401, Common({1, 2, 30, 40}, ""));
        EXPECT_EQ(TFieldBytes().Record(400, TFieldBytes().Record(447, item)).Bytes, MeasDataOf(list));
    }
}

// The golden record holds {10, 20, 90, 20} for such an item, while its Bounds in memory are wider.
// Writing may therefore change Bounds for a moment, but must put the former rectangle back.
TEST(AnnotationRecordTest, ItemsStoreTheirGeometryInBoundsOnlyWhileWritten)
{
    TAnnotations list;
    auto tomo = std::make_unique<TAiPctTomoLine>(&list, 10, 20, 90, 20);
    const TRect widened = tomo->Bounds;
    // Taken before the move and still valid after it: moving the unique_ptr hands over ownership
    // without moving the object.
    TAiPctTomoLine& item = *tomo;
    list.AddItem(std::move(tomo));
    // Called for its effect on the item; the bytes are not needed.
    MeasDataOf(list);
    EXPECT_EQ(widened, item.Bounds);
    // Makes the check above meaningful: if the two rectangles were equal, a writer that left the
    // narrow one in place would pass.
    EXPECT_NE((TRect{10, 20, 90, 20}), widened);
}

// With messages on and mrOk as the answer, the unknown field 404 is reported once and skipped, and
// the arrow behind it is still read. The two dots added beforehand are gone, so the count is 2 and
// not 4.
TEST(AnnotationRecordTest, ReadingReplacesTheListAndReportsUnknownFields)
{
    TFieldBytes items;
    items.Record(405, TFieldBytes().Record(401, Common({1, 2, 3, 4}, "d"))).Leaf(404, TFieldBytes());
    items.Record(449, TFieldBytes().Record(401, Common({5, 6, 7, 8}, "")));
    const std::vector<uint8_t> bytes = TFieldBytes().Record(400, items).Bytes;

    TDialogRecorder dialogs(mrOk);
    TAnnotations list;
    list.AddItem(std::make_unique<TAiDot>(&list, 0, 0));
    list.AddItem(std::make_unique<TAiDot>(&list, 0, 0));
    EXPECT_TRUE(ReadMeasData(bytes, list, true));
    ASSERT_EQ(1u, dialogs.Shown.size());
    // No context was set on the reader, so the text ends after the field and has no record details
    // in brackets.
    EXPECT_EQ("Unknown field type in data: 'MEASNONE / 404'", dialogs.Shown[0].Text);
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ("d", list.Item(0).Text);
    const auto& arrow = dynamic_cast<const TAiArrow&>(list.Item(1));
    EXPECT_EQ((TPoint{5, 6}), arrow.P1);
    EXPECT_EQ((TPoint{7, 8}), arrow.P2);
}

TEST(AnnotationRecordTest, ItemOfACutShortRecordIsKeptWithoutAfterLoad)
{
    // The arrow's record holds an unknown field; without messages reading stops there.
    TFieldBytes arrow;
    // The common fields come first, so the rectangle is already read when the unknown field ends
    // the reading.
    arrow.Record(401, Common({5, 6, 7, 8}, "")).Leaf(404, TFieldBytes());
    // Needed although messages are off, because an unknown field shows a warning dialog in that
    // case too.
    TDialogRecorder dialogs;
    TAnnotations list;
    EXPECT_FALSE(ReadMeasData(TFieldBytes().Record(400, TFieldBytes().Record(449, arrow)).Bytes, list));
    ASSERT_EQ(1, list.GetCount());
    const auto& item = dynamic_cast<const TAiArrow&>(list.Item(0));
    EXPECT_EQ((TRect{5, 6, 7, 8}), item.Bounds);
    EXPECT_EQ((TPoint{0, 0}), item.P2);  // AfterLoad did not run
}

// An implant annotation record whose implant object has the given content.
std::vector<uint8_t> ImplantRecord(const TFieldBytes& implantObject)
{
    TFieldBytes implant;
    // Leaf 445 stands behind the implant object here, unlike in written records. Reading the angle
    // 12 then proves that the reader ended up exactly behind the object, even after refusing its
    // content.
    implant.Record(401, Common({0, 0, 0, 0}, "")).Record(446, implantObject).Leaf(445, Doubles({12}));
    return TFieldBytes().Record(400, TFieldBytes().Record(443, implant)).Bytes;
}

// A version 103 object of mode 0, which lists its outline. Each segment takes 7 bytes (a flag, a
// 32-bit colour and a 16-bit point count) plus 16 bytes a point, with point p at (p, -p).
TFieldBytes FreeImplant(int segments, int points)
{
    TFieldBytes object;
    object.I16(103).I16(0).Short("").Short("free").F64(8).F64(3).F64(0).I16(segments);
    for (int s = 0; s < segments; ++s) {
        object.U8(1).I32(0xFF00).I16(points);
        for (int p = 0; p < points; ++p) object.F64(p).F64(-p);
    }
    return object;
}

// Runs implant objects of several versions and sizes through the list reader. A refused object
// shows an error dialog, but its item stays in the list and reading goes on.
TEST(ImplantObjectTest, StoredVersionsAndCounts)
{
    TFieldBytes v101;
    // Version 101 has four byte values and ends there. Version 103 has five, followed by three
    // more doubles, so the properties added since then must read as 0.
    v101.I16(101).I16(1).Short("F").Short("N").F64(12).F64(4).F64(3.5).U8(1).U8(1).U8(2).U8(1);
    TFieldBytes v104;
    // The 64 zeros stand for content the reader cannot interpret and has to pass over by the
    // record's size.
    v104.I16(104).I16(1).Zeros(64);

    const struct {
        const char* what;
        TFieldBytes object;
        // Null when the object is accepted and no dialog may appear.
        const char* message;
        std::function<void(const TImplantItem&)> check;
    } cases[] = {
        {"version 101 parametric", v101, nullptr,
         [](const TImplantItem& i) {
             EXPECT_TRUE(i.Tapered);
             EXPECT_TRUE(i.Threads);
             EXPECT_EQ(2, i.CollarKind);
             EXPECT_EQ(1, i.ApexKind);
             EXPECT_EQ(0, i.LengthMode);
             EXPECT_EQ(0, i.CollarHeight);
             EXPECT_EQ(0, i.CollarWidth);
             EXPECT_EQ(0, i.ApexHeight);
             EXPECT_EQ(12, i.Height);
             EXPECT_EQ(3.5, i.WidthBottom);
         }},
        {"version 104", v104, "Implant object has wrong version 1.04 (1:P:v2)",
         [](const TImplantItem& i) { EXPECT_EQ(1, i.Mode); }},
        {"151 segments", FreeImplant(151, 0), "Implant object has bad data.",
         [](const TImplantItem& i) { EXPECT_EQ(10, i.Height); }},
        {"150 segments of 150 points", FreeImplant(150, 150), nullptr,
         [](const TImplantItem& i) {
             ASSERT_EQ(150, int(i.Segments.size()));
             EXPECT_EQ(150, int(i.Segments[149]->Points.size()));
             EXPECT_EQ((TImpPoint{149, -149}), i.Segments[149]->Points[149]);
             EXPECT_EQ(0xFF00, i.Segments[0]->FillColor);
             EXPECT_EQ("free", i.Name);
         }},
        {"a segment of 151 points", FreeImplant(1, 151), "Implant object has bad data.",
         [](const TImplantItem& i) { EXPECT_EQ(10, i.Height); }},
    };
    // The limit is 150 for segments as well as for points in a segment: 150 of each is accepted,
    // 151 of either is refused. A refused object reports height 10, as after ResetDimensions, and
    // not the stored 8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDialogRecorder dialogs;
        TAnnotations list;
        TObFldObjects reader(StreamOf(ImplantRecord(c.object)), nullptr, false);
        reader.FieldHeaderMode = TFieldHeaderMode::New;
        // Set before reading, as the wrong-version message takes its ending "(1:P:v2)" from it.
        reader.SetContext(MakeIntf<TImagePatientLinkContext>(1, 2, "P"));
        TFieldHeader header;
        const int64_t end = reader.ReadFieldHeader(header);
        // True for refused objects as well, unlike an unknown field met without messages, which
        // ends the reading with false.
        EXPECT_TRUE(reader.ReadAnnotationList(end, list));
        ASSERT_EQ(1, list.GetCount());
        const auto& implant = dynamic_cast<const TAiImplant&>(list.Item(0));
        EXPECT_EQ(12, implant.Angle);  // the field after the implant object is read
        c.check(*implant.ImplantItem);
        if (c.message) {
            ASSERT_EQ(1u, dialogs.Shown.size());
            // The error is shown even though the reader was created with messages off.
            EXPECT_EQ(TMsgDlgType::mtError, dialogs.Shown[0].Type);
            EXPECT_EQ(c.message, dialogs.Shown[0].Text);
        } else {
            EXPECT_TRUE(dialogs.Shown.empty());
        }
    }
}

// An implant of mode 0 keeps its drawn segments, so flag, colour and points must survive storing.
// The final comparison also covers stored values not checked one by one.
TEST(ImplantObjectTest, FreeImplantRoundTrip)
{
    TAnnotations list;
    auto implant = std::make_unique<TAiImplant>(&list, 0, 0, std::make_unique<TImplantItem>(0), 0);
    auto segment = implant->ImplantItem->NewSegment();
    segment->Filled = true;
    segment->FillColor = 7;
    segment->AddPoint({1.5, -2.5});
    // The segment must be complete by now, since the pointer is empty after the move.
    implant->ImplantItem->AddSegment(std::move(segment));
    list.AddItem(std::move(implant));
    const std::vector<uint8_t> bytes = MeasDataOf(list);

    TAnnotations read;
    ASSERT_TRUE(ReadMeasData(bytes, read));
    const auto& item = dynamic_cast<const TAiImplant&>(read.Item(0));
    ASSERT_EQ(1, int(item.ImplantItem->Segments.size()));
    EXPECT_TRUE(item.ImplantItem->Segments[0]->Filled);
    EXPECT_EQ((TImpPoint{1.5, -2.5}), item.ImplantItem->Segments[0]->Points[0]);
    EXPECT_EQ(bytes, MeasDataOf(read));
}

TEST(ImplantObjectTest, DamagedNameReadsBackAsSavedAgain)
{
    // An implant file from elsewhere whose name holds bytes that are no text: saving the implant
    // read from it and reading that again gives the same implant.
    TFieldBytes object;
    // The name is 89 bytes long. Each 0xFE reads as a three-byte U+FFFD, which would give 1 + 88 *
    // 3 = 265 bytes. The read keeps 84 of them, 253 bytes in all, and so fits a short string when
    // saved again.
    object.I16(103).I16(0).Short("").Short("c" + std::string(88, '\xFE')).F64(8).F64(3).F64(0).I16(0);
    TAnnotations list;
    ASSERT_TRUE(ReadMeasData(ImplantRecord(object), list));
    const auto& first = dynamic_cast<const TAiImplant&>(list.Item(0));

    TAnnotations again;
    ASSERT_TRUE(ReadMeasData(MeasDataOf(list), again));
    const auto& second = dynamic_cast<const TAiImplant&>(again.Item(0));
    EXPECT_EQ(first.ImplantItem->Name, second.ImplantItem->Name);
    // The stored height, not the default 10, shows that the second object was accepted and that
    // the fields behind the name are still aligned.
    EXPECT_EQ(8, second.ImplantItem->Height);
}

// Checks that writer and reader agree on this kind of item. The layout itself is not pinned to
// expected bytes here.
TEST(EndoFileRecordTest, ControlPointsAndValuesRoundTrip)
{
    TAnnotations list;
    // Degree 3 means control points 0 to 3; the first keeps its initial value.
    auto curve = std::make_unique<TBezCurve>(3);
    curve->ControlPoints[1] = {30, 10, 0};
    curve->ControlPoints[2] = {60, 20, 0};
    curve->ControlPoints[3] = {90, 30, 255};
    auto endo = std::make_unique<TAiEndoFile>(&list, std::move(curve));
    endo->AuxLength = 21;
    endo->RealStopLength = 19.5;
    endo->AuxFlag = 1;
    endo->SliderPos = 0.75;
    list.AddItem(std::move(endo));
    const std::vector<uint8_t> bytes = MeasDataOf(list);

    TAnnotations read;
    ASSERT_TRUE(ReadMeasData(bytes, read));
    const auto& item = dynamic_cast<const TAiEndoFile&>(read.Item(0));
    EXPECT_EQ((TBezPoint{90, 30, 255}), item.Curve->ControlPoints[3]);
    EXPECT_EQ(21, item.AuxLength);
    EXPECT_EQ(19.5, item.RealStopLength);
    EXPECT_EQ(1, item.AuxFlag);
    EXPECT_EQ(0.75, item.SliderPos);
    EXPECT_EQ(bytes, MeasDataOf(read));
}

}  // namespace
}  // namespace orbenta
