/*
 * Checks the byte records that carry an image's display settings, second-opinion state, transport
 * fields and annotations. Images are written through TObFldObjects into memory and read back into
 * a second image, or hand-built TFieldBytes records are read so that the exact layout is pinned.
 * Display records and the annotation column are read whole with a context, while the transport
 * tests set the header mode, read the outer header themselves and pass its end to ReadImageBlob. A
 * TDialogRecorder created before a read collects the messages shown during it.
 */
#include <gtest/gtest.h>

#include "model/annotations/AnnotMarks.h"
#include "model/fields/FldObjects.h"
#include "model/storage_api/RecordContexts.h"
#include "model/tests/fields/FieldBytes.h"
#include "model/tests/fields/TestImage.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {
namespace {

using testing_support::BytesOf;
using testing_support::StreamOf;
using testing_support::TDialogRecorder;
using testing_support::TFieldBytes;
using testing_support::TTestImage;

// These arguments supply the location text that closes messages: 3, 12 and "P7" come out as
// (3:P7:v12), the image number gaining a "v". The expected texts below depend on them.
TFieldContext ImageContext() { return MakeIntf<TImagePatientLinkContext>(3, 12, "P7"); }

// The ids of the fields of the record at the start of Bytes (new header mode).
std::vector<int> FieldIdsOf(const std::vector<uint8_t>& bytes)
{
    TObFieldsStream stream(StreamOf(bytes), nullptr, false);
    stream.FieldHeaderMode = TFieldHeaderMode::New;
    TFieldHeader header;
    const int64_t end = stream.ReadFieldHeader(header);
    std::vector<int> ids;
    // ReadFieldHeader returns the position where a field's content ends, so moving there skips the
    // content and lands on the next header. Fields nested inside a record are therefore not
    // listed: 400 shows up once, its annotation items do not. The loop trusts the end taken from
    // the outer header, so the bytes must form a whole record.
    while (stream.GetPosition() < end) {
        TFieldHeader field;
        stream.SetPosition(stream.ReadFieldHeader(field));
        ids.push_back(field.Id);
    }
    return ids;
}

// Sets no header mode before writing, unlike the transport tests, yet the result is listed by
// FieldIdsOf in the new mode.
std::vector<uint8_t> DisplayRecordOf(TTestImage& image)
{
    TMemoryStream memory;
    TObFldObjects(memory, nullptr, false).WriteImageForContext(ImageContext(), image);
    return BytesOf(memory);
}

// Reads a database display record into a new image.
void ReadDisplayRecord(const std::vector<uint8_t>& bytes, TTestImage& image, bool showMessages = false)
{
    // The header mode is left to ReadImageExt, which copes with record 211 holding new-mode fields
    // as well as record 200 holding old-mode ones.
    TObFldObjects reader(StreamOf(bytes), nullptr, showMessages);
    reader.ReadImageExt(ImageContext(), image);
}

// Fills the image in place and returns the same reference, so a caller can chain one more setting
// onto the call. StFilter is left alone on purpose of the callers: those that want fields 212 to
// 214 written switch it on themselves. The negative PocketSeq shows that the sign survives
// storage.
TTestImage& SampleImage(TTestImage& image)
{
    image.PixelSizeX = 45;
    image.PixelSizeY = 50;
    image.ZoomFactor = 1.5;
    image.EnhanceType = 3;
    image.Shadow = 0.1;
    image.Highlight = 0.9;
    image.ParmC = 2;
    image.Gamma = 1.2;
    image.StFilterThreshold = 35;
    image.StFilterArea = 30;
    image.StFilterEffect = 60;
    image.PocketIndex = 22000;
    image.PocketSeq = -2;
    image.SourceId = "dev-1";
    // The dot is given the address of the list it is added to, so the image has to stay where it
    // is while the item lives.
    image.Annotations.AddItem(std::make_unique<TAiDot>(&image.Annotations, 10, 20));
    return image;
}

TEST(ImageDisplayRecordTest, FieldsAndTheirConditions)
{
    // The lists are compared in order, so they fix the sequence as well as the presence of fields.
    // Switching on the filter puts 212, 213 and 214 between 208 and 209, a source id adds 215
    // before 400, and a second-opinion state adds 217 at the end. Field 400 is written even for an
    // image without annotations.
    const struct {
        bool stFilter;
        std::string sourceId;
        bool analysed;
        std::vector<int> ids;
    } cases[] = {
        {false, "", false, {201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 400}},
        {true, "dev", true, {201, 202, 203, 204, 205, 206, 207, 208, 212, 213, 214, 209, 210, 215, 400, 217}},
    };
    for (const auto& c : cases) {
        TTestImage image;
        image.StFilter = c.stFilter;
        image.SourceId = c.sourceId;
        if (c.analysed) image.SecondOpinion.State = TSecondOpinionDataState::sodastQueued;
        EXPECT_EQ(c.ids, FieldIdsOf(DisplayRecordOf(image)));
    }
}

TEST(ImageDisplayRecordTest, RoundTripKeepsTheDisplaySettings)
{
    TTestImage image;
    SampleImage(image).StFilter = true;
    TTestImage read;
    ReadDisplayRecord(DisplayRecordOf(image), read);
    // The fractional settings are stored as 64-bit floating point values, so they come back bit
    // for bit and can be compared exactly, even 0.1 and 1.2, which have no exact binary form.
    EXPECT_EQ(45, read.PixelSizeX);
    EXPECT_EQ(50, read.PixelSizeY);
    EXPECT_EQ(1.5, read.ZoomFactor);
    EXPECT_EQ(3, read.EnhanceType);
    EXPECT_EQ(0.1, read.Shadow);
    EXPECT_EQ(0.9, read.Highlight);
    EXPECT_EQ(2, read.ParmC);
    EXPECT_EQ(1.2, read.Gamma);
    EXPECT_EQ(35, read.StFilterThreshold);
    EXPECT_EQ(60, read.StFilterEffect);
    EXPECT_EQ(22000, read.PocketIndex);
    EXPECT_EQ(-2, read.PocketSeq);
    EXPECT_EQ("dev-1", read.SourceId);
    ASSERT_EQ(1, read.Annotations.GetCount());
    EXPECT_EQ(AnnotKindDot, read.Annotations.Item(0).GetKind());
}

TEST(ImageDisplayRecordTest, ContrastValuesStartFromDefaultsAndTinyGammaIsZero)
{
    // The two tiny gammas bracket the cutoff: 5e-11 is read as 0 while 2e-10 is kept. The -0.5 in
    // the last case is kept too, so smallness is judged by magnitude and not by a plain "less
    // than".
    const struct {
        const char* what;
        TFieldBytes fields;
        double shadow, highlight, parmC, gamma;
    } cases[] = {
        {"none stored", TFieldBytes().Leaf(203, TFieldBytes().F64(2)), 0, 1.0, 0, 0},
        {"gamma 5e-11", TFieldBytes().Leaf(208, TFieldBytes().F64(5e-11)), 0, 1.0, 0, 0},
        {"gamma 2e-10", TFieldBytes().Leaf(208, TFieldBytes().F64(2e-10)), 0, 1.0, 0, 2e-10},
        {"all four",
         TFieldBytes()
             .Leaf(205, TFieldBytes().F64(0.2))
             .Leaf(206, TFieldBytes().F64(0.7))
             .Leaf(207, TFieldBytes().F64(3))
             .Leaf(208, TFieldBytes().F64(-0.5)),
         0.2, 0.7, 3, -0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTestImage read;
        // The 9 matches none of the expected values. A reader that left absent fields untouched
        // would fail the first case, where only the zoom field 203 is stored and the four values
        // must become 0, 1.0, 0 and 0.
        read.Shadow = read.Highlight = read.ParmC = read.Gamma = 9;
        ReadDisplayRecord(TFieldBytes().Record(211, c.fields).Bytes, read);
        EXPECT_EQ(c.shadow, read.Shadow);
        EXPECT_EQ(c.highlight, read.Highlight);
        EXPECT_EQ(c.parmC, read.ParmC);
        EXPECT_EQ(c.gamma, read.Gamma);
    }
}

TEST(ImageDisplayRecordTest, OldHeaderModeRecordReads)
{
    TFieldBytes fields;
    // The fields use the old header form, but the enclosing record is built with the same call as
    // a new one. Its id 200, where the other display records here use 211, is the visible
    // difference, and the caller sets no mode.
    fields.OldLeaf(201, TFieldBytes().F64(70)).OldLeaf(209, TFieldBytes().I16(-3)).OldLeaf(215, TFieldBytes().Short("s"));
    TTestImage read;
    ReadDisplayRecord(TFieldBytes().Record(200, fields).Bytes, read);
    EXPECT_EQ(70, read.PixelSizeX);
    EXPECT_EQ(-3, read.PocketIndex);
    EXPECT_EQ("s", read.SourceId);
}

TEST(ImageDisplayRecordTest, ShortRecordHoldsOnlyDisplaySettings)
{
    TTestImage image;
    SampleImage(image).StFilter = true;
    image.SecondOpinion.State = TSecondOpinionDataState::sodastQueued;
    TMemoryStream memory;
    TObFldObjects(memory, nullptr, false).WriteImageExt3(ImageContext(), image);
    // Compared with the full display record, the ids 201, 202, 209, 210, 215 and 400 are absent
    // even though SampleImage filled in pixel sizes, pocket values, a source id and an annotation.
    EXPECT_EQ((std::vector<int>{203, 204, 205, 206, 207, 208, 212, 213, 214, 217}), FieldIdsOf(BytesOf(memory)));

    TTestImage read;
    TObFldObjects reader(StreamOf(BytesOf(memory)), nullptr, false);
    reader.ReadImageExt3(ImageContext(), read);
    EXPECT_EQ(1.5, read.ZoomFactor);
    EXPECT_EQ(1.2, read.Gamma);
    EXPECT_EQ(TSecondOpinionDataState::sodastQueued, read.SecondOpinion.State);
    // The source image has 45 here, but the short record does not carry it, so the new image keeps
    // its 0.
    EXPECT_EQ(0, read.PixelSizeX);

    // A pixel size in the short record is not its field.
    TDialogRecorder dialogs(mrOk);
    TTestImage other;
    // Passing true for the messages argument makes the unknown field come up as a dialog, which
    // the recorder answers with mrOk. The reader then carries on without storing the 9.
    TObFldObjects withPixelSize(StreamOf(TFieldBytes().Record(216, TFieldBytes().Leaf(201, TFieldBytes().F64(9))).Bytes),
                                nullptr, true);
    withPixelSize.ReadImageExt3(ImageContext(), other);
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ("Unknown field type in data: 'PHDMUPDX / 201' (3:P7:v12)", dialogs.Shown[0].Text);
    EXPECT_EQ(0, other.PixelSizeX);
}

// The content of block 217 from the table, for a version.
TFieldBytes SecondOpinionBlock(int version)
{
    TFieldBytes block;
    // Times are stored with 693594 added to the value held in memory, so 2 is written as 693596
    // and 3 as 693597. The 6 and the 3 before them are the stored forms of the state and of the
    // last command.
    block.I16(version).I16(6).Short("req").Short("ing").I16(3).F64(693594.0 + 2).F64(693594.0 + 3);
    // Three responses follow, each a 32-bit code, a 32-bit text length and that many bytes without
    // a terminator. The middle one, 201, has length 0 and so no bytes.
    block.I32(200).I32(4).Text("post").I32(201).I32(0).I32(202).I32(2).Text("{}");
    block.Short("err").Short("ws1");
    // The last two digits of the version decide the tail: 101 stops after the workstation, 102
    // adds a counted run of bytes, and 103 adds the orientation as well. The newer parts come
    // last, so the earlier layout stays put.
    if (version % 100 > 1) block.I32(3).U8(7).U8(8).U8(9);
    if (version % 100 > 2) block.I16(5);
    return block;
}

TEST(SecondOpinionRecordTest, GoldenBytesOfTheCurrentVersion)
{
    TSecondOpinionData state;
    state.State = TSecondOpinionDataState::sodastImageAnalysisCached;
    state.RequestID = "req";
    state.IngestionID = "ing";
    state.LastCommand = TSecondOpinionCommand::soCmdGetImage;
    state.LastCmdTm = 2;
    state.ValidUntilTm = 3;
    state.PostResponseCode = 200;
    state.PostResponse = "post";
    state.PostAmResponseCode = 201;
    state.GetImgResponseCode = 202;
    state.GetImgResponse = "{}";
    state.ErrorMessage = "err";
    state.WorkStation = "ws1";
    state.ImgResponseBson = {7, 8, 9};
    state.NewOrientation = 5;
    TMemoryStream memory;
    TObFldObjects writer(memory, nullptr, false);
    writer.FieldHeaderMode = TFieldHeaderMode::New;
    writer.WriteSecondOpinion(state);
    // Comparing with hand-built bytes catches a change that a round trip would miss, namely one
    // made to writer and reader alike. PostAmResponse is left unset above, which is why its stored
    // length is 0.
    EXPECT_EQ(TFieldBytes().Record(217, SecondOpinionBlock(103)).Bytes, BytesOf(memory));
}

TEST(SecondOpinionRecordTest, EmptyStateWritesNothingAndAnEmptyBlockOnlyItsLength)
{
    TMemoryStream memory;
    TObFldObjects writer(memory, nullptr, false);
    TSecondOpinionData state;
    // An orientation alone does not count as content. With the state still at its default nothing
    // is written, and the call still reports success.
    state.NewOrientation = 1;
    EXPECT_TRUE(writer.WriteSecondOpinion(state));
    EXPECT_EQ(0, memory.Size());

    state.State = TSecondOpinionDataState::sodastImageUploaded;
    writer.WriteSecondOpinion(state);
    const std::vector<uint8_t> bytes = BytesOf(memory);
    // ... error text, origin text, a length of 0 and no bytes, then the orientation.
    const std::vector<uint8_t> tail(bytes.end() - 8, bytes.end());
    // The eight bytes are one length byte for each empty short text, four for the length of 0 and
    // two for the orientation, 1 + 1 + 4 + 2.
    EXPECT_EQ(TFieldBytes().Short("").Short("").I32(0).I16(1).Bytes, tail);
}

TEST(SecondOpinionRecordTest, VersionsReadOrRefused)
{
    // The hundreds digit must be 1 and the rest at least 1: 100 and 200 are refused, 101 to 103
    // are read. Version 199 gets the same block content as 103 and is accepted, so a higher minor
    // number does not stop the reading.
    const struct {
        int version;
        bool read;
        std::vector<uint8_t> block;
        int32_t orientation;
        const char* message;
    } cases[] = {
        {100, false, {}, 0, "Zezora Vidiviv object has wrong version 1.00 (3:P7:v12)"},
        {101, true, {}, 0, nullptr},
        {102, true, {7, 8, 9}, 0, nullptr},
        {103, true, {7, 8, 9}, 5, nullptr},
        {199, true, {7, 8, 9}, 5, nullptr},
        {200, false, {}, 0, "Zezora Vidiviv object has wrong version 2.00 (3:P7:v12)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        TDialogRecorder dialogs;
        TFieldBytes fields;
        // The zoom field is placed after the block so that its value proves the reader reached the
        // end of block 217, even when it refused the version and left the content unread.
        fields.Record(217, SecondOpinionBlock(c.version)).Leaf(203, TFieldBytes().F64(2.5));
        TTestImage read;
        // Starting from 4 separates two outcomes: an accepted version that stores no orientation
        // resets it to 0, as 101 and 102 do, while a refused one leaves the 4 in place.
        read.SecondOpinion.NewOrientation = 4;
        ReadDisplayRecord(TFieldBytes().Record(211, fields).Bytes, read);
        EXPECT_EQ(2.5, read.ZoomFactor);  // the rest of the record is read either way
        if (c.read) {
            EXPECT_TRUE(dialogs.Shown.empty());
            EXPECT_EQ(TSecondOpinionDataState::sodastImageAnalysisCached, read.SecondOpinion.State);
            EXPECT_EQ("ws1", read.SecondOpinion.WorkStation);
            EXPECT_EQ("{}", read.SecondOpinion.GetImgResponse);
            EXPECT_EQ(2, read.SecondOpinion.LastCmdTm);  // the stored time, not the setter's stamp
            EXPECT_EQ(c.block, read.SecondOpinion.ImgResponseBson);
            EXPECT_EQ(c.orientation, read.SecondOpinion.NewOrientation);
        } else {
            // The error is shown although ReadDisplayRecord passes false for showMessages, so that
            // flag does not silence a refused version.
            ASSERT_EQ(1u, dialogs.Shown.size());
            EXPECT_EQ(TMsgDlgType::mtError, dialogs.Shown[0].Type);
            EXPECT_EQ(c.message, dialogs.Shown[0].Text);
            EXPECT_EQ(4, read.SecondOpinion.NewOrientation);
        }
    }
}

TEST(ImageRecordTest, RoundTripThroughTheTransportRecord)
{
    TTestImage image;
    SampleImage(image);
    image.ImageId = "v12";
    image.CreatedTime = EncodeDate(2020, 2, 3);
    image.ChangedTime = EncodeDate(2021, 4, 5);
    image.ToothCodes = "11,12";
    image.Doctor = "Dr. B";
    image.ImageGuid = "{G}";
    image.Notes = "one\ntwo";
    image.Diagnose = "first\r\nsecond";
    image.Flags = 0x2008;
    image.StatusIndex = 4;  // not written
    TMemoryStream memory;
    TObFldObjects writer(memory, nullptr, false);
    writer.FieldHeaderMode = TFieldHeaderMode::New;
    writer.WriteImageRecordFields(image);
    // The display settings travel as one nested record, 211, at the end. Field 309 is missing from
    // the list, which is why the status does not reach the other side.
    EXPECT_EQ((std::vector<int>{301, 302, 303, 304, 310, 308, 305, 306, 307, 211}), FieldIdsOf(BytesOf(memory)));

    TTestImage read;
    TObFldObjects reader(StreamOf(BytesOf(memory)), nullptr, false);
    reader.FieldHeaderMode = TFieldHeaderMode::New;
    TFieldHeader header;
    // ReadImageBlob expects the outer header to have been consumed already and needs the end of
    // the record to know where to stop.
    const int64_t end = reader.ReadFieldHeader(header);
    ASSERT_TRUE(reader.ReadImageBlob(ImageContext(), end, read));
    EXPECT_EQ("v12", read.ImageId);
    EXPECT_EQ(image.CreatedTime, read.CreatedTime);
    EXPECT_EQ(image.ChangedTime, read.ChangedTime);
    EXPECT_EQ("11,12", read.ToothCodes);
    EXPECT_EQ("Dr. B", read.Doctor);
    EXPECT_EQ("{G}", read.ImageGuid);
    // Notes are stored as lines and rebuilt with a CRLF after each one, the last included, so
    // "one\ntwo" does not come back unchanged.
    EXPECT_EQ("one\r\ntwo\r\n", read.Notes);
    EXPECT_EQ("first", read.Diagnose);  // the first line only
    EXPECT_EQ(0x2008, read.Flags);
    EXPECT_EQ(0, read.StatusIndex);
    EXPECT_EQ(22000, read.PocketIndex);
    EXPECT_EQ(1, read.Annotations.GetCount());
}

TEST(ImageRecordTest, DiagnosisAndStatusForms)
{
    // Field 306 is accepted in two shapes, a leaf with one short string or a record with a 16-bit
    // count and that many strings, of which the first is taken. An empty string or a count of 0
    // clears the preset "x", whereas a record without 306 leaves it.
    const struct {
        const char* what;
        TFieldBytes fields;
        std::string diagnose;
        int32_t status;
    } cases[] = {
        {"empty short string", TFieldBytes().Leaf(306, TFieldBytes().Short("")), "", 0},
        {"two lines", TFieldBytes().Record(306, TFieldBytes().I16(2).Short("a").Short("b")), "a", 0},
        {"no lines", TFieldBytes().Record(306, TFieldBytes().I16(0)), "", 0},
        {"status", TFieldBytes().Leaf(309, TFieldBytes().I16(-1)), "x", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTestImage read;
        read.Diagnose = "x";
        TObFldObjects reader(StreamOf(TFieldBytes().Record(300, c.fields).Bytes), nullptr, false);
        reader.FieldHeaderMode = TFieldHeaderMode::New;
        TFieldHeader header;
        const int64_t end = reader.ReadFieldHeader(header);
        EXPECT_TRUE(reader.ReadImageBlob(ImageContext(), end, read));
        EXPECT_EQ(c.diagnose, read.Diagnose);
        EXPECT_EQ(c.status, read.StatusIndex);
    }
}

TEST(ImageRecordTest, DamagedDatabaseFormsNeverRaise)
{
    // An annotation record whose item claims more bytes than there are.
    TFieldBytes items;
    // The header announces 500 bytes of content for item 405, and none follow.
    items.Header(500, 405);
    const std::vector<uint8_t> damaged =
        TFieldBytes().Record(211, TFieldBytes().Leaf(203, TFieldBytes().F64(3)).Record(400, items)).Bytes;
    TTestImage image;
    image.Annotations.AddItem(std::make_unique<TAiDot>(&image.Annotations, 1, 1));
    TObFldObjects reader(StreamOf(damaged), nullptr, false);
    EXPECT_NO_THROW(reader.ReadImageExt(ImageContext(), image));
    // The annotation that was there before the read is gone as well, while the zoom stored ahead
    // of the damaged part is kept.
    EXPECT_EQ(0, image.Annotations.GetCount());
    EXPECT_EQ(3, image.ZoomFactor);

    TDialogRecorder dialogs;
    TTestImage other;
    TObFldObjects annotations(StreamOf(TFieldBytes().Record(400, items).Bytes), nullptr, false);
    EXPECT_NO_THROW(annotations.ReadImageAnnotations(ImageContext(), other));
    ASSERT_EQ(1u, dialogs.Shown.size());
    // A find result of 0 means the message starts with this text; what follows the "Damaged field
    // data" part is left open.
    EXPECT_EQ(0u, dialogs.Shown[0].Text.find("Unexpected error: unable to read annotations:\r\n\r\nDamaged field data"));
}

TEST(ImageRecordTest, AnnotationColumnRoundTrip)
{
    TTestImage image;
    SampleImage(image);
    TMemoryStream memory;
    TObFldObjects(memory, nullptr, false).WriteImageAnnotations(ImageContext(), image);
    TTestImage read;
    // Two items are put in first to show that reading replaces the list: one item is left
    // afterwards, not three.
    read.Annotations.AddItem(std::make_unique<TAiDot>(&read.Annotations, 1, 1));
    read.Annotations.AddItem(std::make_unique<TAiDot>(&read.Annotations, 2, 2));
    TObFldObjects reader(StreamOf(BytesOf(memory)), nullptr, false);
    reader.ReadImageAnnotations(ImageContext(), read);
    ASSERT_EQ(1, read.Annotations.GetCount());
    // A dot made at 10, 20 has bounds that reach 2 units further both ways, to 12, 22.
    EXPECT_EQ((TRect{10, 20, 12, 22}), read.Annotations.Item(0).Bounds);
}

}  // namespace
}  // namespace orbenta
