/*
 * Checks the lower layer of the stored form: field headers, single values and the handling of
 * damaged data. Values are written through TObFieldsStream into memory and compared with bytes
 * built by TFieldBytes, or the stream is rewound and read back in the order of writing. A header
 * takes 14 bytes (size, id and an eight-byte name), and the header mode decides whether a leaf's
 * stored size counts them. The later tests use TObFldObjects to show how unknown fields are
 * reported, and which exceptions bad sizes and short data raise.
 */
#include "model/fields/FieldStream.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/fields/FldObjects.h"
#include "model/storage_api/RecordContexts.h"
#include "model/tests/fields/FieldBytes.h"
#include "model/records/TimeRangeList.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::BytesOf;
using testing_support::MessageOf;
using testing_support::StreamOf;
using testing_support::TDialogRecorder;
using testing_support::TFieldBytes;

// Reads the little-endian size at the start of a header; at least four bytes must follow the
// offset. The top byte is made unsigned before the shift, because a value of 0x80 or more would
// otherwise run into the sign bit of an int.
int32_t StoredSize(const std::vector<uint8_t>& bytes, size_t at = 0)
{
    return int32_t(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t(bytes[at + 3]) << 24));
}

// In New mode the stored size is payload plus 14, in Old mode the payload alone. "abc" takes a
// length byte and three characters, so 18 and 4; the empty string still has its length byte, so 15
// and 1.
TEST(FieldStreamTest, LeafSizesFollowTheHeaderMode)
{
    struct Case {
        const char* what;
        std::function<void(TObFieldsStream&)> write;
        int32_t newSize;
        int32_t oldSize;
    };
    const Case cases[] = {
        {"word", [](TObFieldsStream& s) { s.WriteWordField(7, 204); }, 16, 2},
        {"double", [](TObFieldsStream& s) { s.WriteDoubleField(1.5, 201); }, 22, 8},
        {"short string of three", [](TObFieldsStream& s) { s.WriteShortStringField("abc", 215); }, 18, 4},
        {"empty short string", [](TObFieldsStream& s) { s.WriteShortStringField("", 215); }, 15, 1},
    };
    for (const Case& c : cases) {
        for (const TFieldHeaderMode mode : {TFieldHeaderMode::New, TFieldHeaderMode::Old}) {
            SCOPED_TRACE(c.what);
            // A fresh stream for each run puts the header at offset 0, where StoredSize looks by
            // default.
            TMemoryStream memory;
            TObFieldsStream stream(memory, nullptr, false);
            stream.FieldHeaderMode = mode;
            c.write(stream);
            const std::vector<uint8_t> bytes = BytesOf(memory);
            EXPECT_EQ(mode == TFieldHeaderMode::New ? c.newSize : c.oldSize, StoredSize(bytes));
            EXPECT_EQ(size_t(c.newSize), bytes.size());  // the header is always written
        }
    }
}

// "PHDBDAT2" fills all eight bytes and has no terminating zero, so a name must not be read as a C
// string. "PATID" has five characters and gets three zeros.
TEST(FieldStreamTest, NamesFillEightBytesWithZeroPaddingOnlyWhenShorter)
{
    TMemoryStream memory;
    TObFieldsStream stream(memory, nullptr, false);
    stream.WriteFieldHeader(0, 211);
    stream.WriteFieldHeader(0, 701);
    EXPECT_EQ(TFieldBytes().I32(0).I16(211).Text("PHDBDAT2").I32(0).I16(701).Text("PATID").Zeros(3).Bytes,
              BytesOf(memory));
}

// Unlike other leaves, a string list stores 21 in both modes: 14 for the header, 2 for the count,
// 2 for "a" and 3 for "bc".
TEST(FieldStreamTest, StringListFieldCountsItsHeaderInBothModes)
{
    TStringList lines;
    lines.Add("a");
    lines.Add("bc");
    for (const TFieldHeaderMode mode : {TFieldHeaderMode::New, TFieldHeaderMode::Old}) {
        TMemoryStream memory;
        TObFieldsStream stream(memory, nullptr, false);
        stream.FieldHeaderMode = mode;
        stream.WriteStringListField(lines, 305);
        EXPECT_EQ(TFieldBytes().Header(21, 305).I16(2).Short("a").Short("bc").Bytes, BytesOf(memory));

        TObFieldsStream reader(StreamOf(BytesOf(memory)), nullptr, false);
        reader.FieldHeaderMode = mode;
        TFieldHeader header;
        EXPECT_EQ(21, reader.ReadFieldHeader(header));
        TStringList read;
        // Must be gone afterwards: reading replaces the list's content and does not append to it.
        read.Add("old");
        reader.ReadStringList(read);
        EXPECT_EQ(testing_support::Items(lines), testing_support::Items(read));
    }
}

// A record's size is unknown when its header is written, so 0 is stored first and EndRecord fills
// in the real value. With the header at 100 and 36 payload bytes the length is 14 + 36 = 50, and
// the end is 150.
TEST(FieldStreamTest, EndRecordStoresTheRecordLengthAndReadFieldHeaderItsEnd)
{
    TMemoryStream memory;
    TObFieldsStream stream(memory, nullptr, false);
    stream.FieldHeaderMode = TFieldHeaderMode::New;
    // Moves the record away from offset 0, so that a length and an end position cannot be mistaken
    // for each other.
    stream.WriteBuffer(std::vector<uint8_t>(100).data(), 100);
    const int64_t header = stream.WriteFieldHeader(0, 400);
    stream.WriteBuffer(std::vector<uint8_t>(36, 0xAB).data(), 36);  // last payload byte at 149
    stream.EndRecord(header);
    EXPECT_EQ(100, header);
    // Filling in the size must leave the stream at the end of the record, or the next write would
    // overwrite it.
    EXPECT_EQ(150, stream.GetPosition());
    EXPECT_EQ(50, StoredSize(BytesOf(memory), 100));

    stream.SetPosition(100);
    TFieldHeader read;
    EXPECT_EQ(150, stream.ReadFieldHeader(read));
    EXPECT_EQ(400, read.Id);
    EXPECT_EQ("MEASDATA", read.NameText());
    EXPECT_EQ(150, stream.FieldEnd(read));
}

// Day 0 of TDateTime is 30 December 1899, stored as 693594. The first of January 2000 is day
// 36526, so noon on that day is stored as 36526 + 693594 + 0.5 = 730120.5.
TEST(FieldStreamTest, DatesCountDaysFromYearOne)
{
    const struct {
        TDateTime value;
        double stored;
    } cases[] = {
        {EncodeDate(1899, 12, 30), 693594.0},
        {EncodeDate(2000, 1, 1) + EncodeTime(12, 0, 0, 0), 730120.5},
    };
    for (const auto& c : cases) {
        TMemoryStream memory;
        TObFieldsStream stream(memory, nullptr, false);
        stream.WriteDateTime(c.value);
        EXPECT_EQ(TFieldBytes().F64(c.stored).Bytes, BytesOf(memory));
        stream.SetPosition(0);
        EXPECT_DOUBLE_EQ(c.value, stream.ReadDateTime());
    }
}

// The values carry no headers or type marks, so they must be read in exactly the order they were
// written.
TEST(FieldStreamTest, ValuesReadBackAsWritten)
{
    TMemoryStream memory;
    TObFieldsStream stream(memory, nullptr, false);
    const uint8_t guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    stream.WriteWord(-2);
    stream.WriteRect(-5, 70000, 32767, -32768);
    // A short string has one length byte and is cut to 255 characters, while a long string has a
    // 32-bit length and keeps all 300.
    stream.WriteShortString(std::string(300, 'x'));
    stream.WriteLongString(std::string(300, 'y'));
    stream.WriteLongString("");
    stream.WriteGuid(guid);
    stream.SetPosition(0);
    EXPECT_EQ(0xFFFE, stream.ReadWord());  // unsigned; callers sign-extend
    int32_t l, t, r, b;
    stream.ReadRect(l, t, r, b);
    // ReadRect does extend the sign, unlike ReadWord: -5 comes back as -5. 70000 loses its upper
    // bits and returns as 70000 - 65536 = 4464.
    EXPECT_EQ((std::vector<int32_t>{-5, 4464, 32767, -32768}), (std::vector<int32_t>{l, t, r, b}));
    EXPECT_EQ(std::string(255, 'x'), stream.ReadShortString());
    EXPECT_EQ(std::string(300, 'y'), stream.ReadLongString());
    EXPECT_EQ("", stream.ReadLongString());
    uint8_t read[16];
    stream.ReadGuid(read);
    EXPECT_EQ(0, std::memcmp(guid, read, 16));
}

// A cut at 255 bytes would keep half of the last character. The whole character is dropped
// instead, leaving 254 bytes.
TEST(FieldStreamTest, ShortStringsAreCutOnACharacterBoundary)
{
    TMemoryStream memory;
    TObFieldsStream stream(memory, nullptr, false);
    const std::string text = std::string(254, 'a') + "\xC3\xA9";  // 256 bytes, the last character two bytes
    stream.WriteShortString(text);
    stream.SetPosition(0);
    EXPECT_EQ(std::string(254, 'a'), stream.ReadShortString());
}

TEST(FieldStreamTest, ShortStringsReadAsWritingThemAgainKeepsThem)
{
    // Bytes that are no text of the code page read as U+FFFD, three bytes each, so a short
    // string read can grow past what a short string holds; what is read is what a write keeps.
    const struct {
        const char* what;
        std::string stored;
        std::string read;
    } cases[] = {
        {"255 plain bytes", std::string(255, 'x'), std::string(255, 'x')},
        {"84 damaged bytes", std::string(84, '\xFE'), [] {
             std::string t;
             for (int i = 0; i < 84; ++i) t += "\xEF\xBF\xBD";
             return t;
         }()},
        {"89 damaged bytes, cut to whole characters", "c" + std::string(88, '\xFE'), [] {
             // With the leading "c", 84 replacements make 253 bytes; one more would need 256, so
             // the remaining four are dropped.
             std::string t = "c";
             for (int i = 0; i < 84; ++i) t += "\xEF\xBF\xBD";
             return t;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The raw bytes go straight into the stream, since WriteShortString might alter them
        // before the read under test.
        TObFieldsStream stored(StreamOf(TFieldBytes().Short(c.stored).Bytes), nullptr, false);
        const std::string read = stored.ReadShortString();
        EXPECT_EQ(c.read, read);

        TMemoryStream memory;
        TObFieldsStream again(memory, nullptr, false);
        again.WriteShortString(read);
        again.SetPosition(0);
        EXPECT_EQ(read, again.ReadShortString());
    }
}

// Two ids can share a name, as 445 and 426 do, so a name does not identify a field. An id outside
// the table raises an error.
TEST(FieldStreamTest, FieldNamesComeFromTheTableOnly)
{
    EXPECT_EQ("MEASIANG", GetFldDefName(445));
    EXPECT_EQ("MEASIANG", GetFldDefName(426));
    EXPECT_EQ("CKSCHKS", GetFldDefName(1503));
    EXPECT_EQ("Invalid parameter in GetFldDefName[999]", MessageOf([] { GetFldDefName(999); }));
    TMemoryStream memory;
    TObFieldsStream stream(memory, nullptr, false);
    EXPECT_EQ("Invalid parameter in GetFldDefName[0]", MessageOf([&] { stream.WriteIntField(1, 0); }));
    // The name is looked up before anything is written, so a bad id leaves no partial header
    // behind.
    EXPECT_EQ(0, memory.Size());
}

// A time range whose record holds an unknown field (404) before its name.
std::vector<uint8_t> RangeWithUnknownField()
{
    // The unknown leaf takes 14 + 3 = 17 bytes. Whether the name "x" behind it gets read shows if
    // reading went on.
    TFieldBytes payload;
    payload.Leaf(404, TFieldBytes().Text("zzz")).Leaf(1200, TFieldBytes().Short("x"));
    return TFieldBytes().Record(1101, payload).Bytes;
}

// With messages on, an information dialog lets the user decide: mrOk skips the field, mrCancel
// stops. With messages off, a warning is shown and reading stops whatever the answer, as the third
// case shows with mrOk.
TEST(FieldStreamTest, UnknownFieldIsReportedAndSkippedOrStopsReading)
{
    const struct {
        bool showMessages;
        TModalResult answer;
        bool result;
        TMsgDlgType shownAs;
        const char* name;
    } cases[] = {
        {true, mrOk, true, TMsgDlgType::mtInformation, "x"},
        {true, mrCancel, false, TMsgDlgType::mtInformation, ""},
        {false, mrOk, false, TMsgDlgType::mtWarning, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.showMessages ? "with messages" : "without messages");
        TDialogRecorder dialogs(c.answer);
        TObFldObjects stream(StreamOf(RangeWithUnknownField()), nullptr, c.showMessages);
        stream.FieldHeaderMode = TFieldHeaderMode::New;
        // Supplies the "(3:P7)" at the end of the message.
        stream.SetContext(MakeIntf<TPatientLinkContext>(3, "P7"));
        TFieldHeader header;
        const int64_t end = stream.ReadFieldHeader(header);
        TTimeRangeItem range;
        EXPECT_EQ(c.result, stream.ReadTimeRange(end, range));
        EXPECT_EQ(c.name, range.RangeName);
        ASSERT_EQ(1u, dialogs.Shown.size());
        EXPECT_EQ(c.shownAs, dialogs.Shown[0].Type);
        EXPECT_EQ("Unknown field type in data: 'MEASNONE / 404' (3:P7)", dialogs.Shown[0].Text);
        if (!c.result) {
            // The record header and the unknown leaf, 31 bytes in all. The field is passed over
            // even when reading stops.
            EXPECT_EQ(14 + 17, stream.GetPosition());  // right behind the unknown field
        }
    }
}

// Sizes that point backwards, nowhere or past the data must raise EObFieldStreamError. Accepting
// size 0, for example, could leave the reader at the same field forever.
TEST(FieldStreamTest, DamagedSizesAreRefusedWithoutReadingOutOfBounds)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::function<void(TObFldObjects&)> read;
    };
    // The outer header is sound in these cases, so the exception has to come from the damaged
    // field inside the record.
    const auto readRange = [](TObFldObjects& s) {
        TFieldHeader header;
        const int64_t end = s.ReadFieldHeader(header);
        TTimeRangeItem range;
        s.ReadTimeRange(end, range);
    };
    // Here the record's own header is damaged, and reading it must already fail.
    const auto readHeader = [](TObFldObjects& s) {
        TFieldHeader header;
        s.ReadFieldHeader(header);
    };
    const Case cases[] = {
        // An unknown field whose size would move the reader backwards (or nowhere).
        {"unknown field smaller than its header",
         TFieldBytes().Record(1101, TFieldBytes().Header(5, 404).Zeros(5)).Bytes, readRange},
        {"unknown field of size 0", TFieldBytes().Record(1101, TFieldBytes().Header(0, 404)).Bytes, readRange},
        {"record beyond the data", TFieldBytes().Header(500, 1101).Zeros(10).Bytes, readHeader},
        {"negative size", TFieldBytes().Header(-20, 1101).Bytes, readHeader},
        {"long string beyond the data", TFieldBytes().I32(1000).Text("abc").Bytes,
         [](TObFldObjects& s) { s.ReadLongString(); }},
        {"string list beyond the data", TFieldBytes().I16(300).Short("a").Bytes,
         [](TObFldObjects& s) {
             TStringList list;
             s.ReadStringList(list);
         }},
        {"memory block beyond the data", TFieldBytes().Zeros(3).Bytes,
         [](TObFldObjects& s) { s.ReadGlobalMemoryField(4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDialogRecorder dialogs;
        TObFldObjects stream(StreamOf(c.bytes), nullptr, false);
        stream.FieldHeaderMode = TFieldHeaderMode::New;
        EXPECT_THROW(c.read(stream), EObFieldStreamError);
        // An unknown field of plausible size would show a warning here, so the size has to be
        // refused before the field is reported.
        EXPECT_TRUE(dialogs.Shown.empty());
    }
}

// The data ends after 6 of the 14 header bytes, before the name. That raises EReadError, not the
// EObFieldStreamError used for implausible sizes.
TEST(FieldStreamTest, ShortDataRaisesReadErrors)
{
    TObFldObjects stream(StreamOf(TFieldBytes().I32(20).I16(1101).Bytes), nullptr, false);
    TFieldHeader header;
    EXPECT_THROW(stream.ReadFieldHeader(header), EReadError);
}

// The block's bytes are copied into the stream, so the caller keeps ownership of the block and can
// free it right after writing.
TEST(FieldStreamTest, GlobalMemoryFieldsCarryTheBlockBytes)
{
    HGLOBAL block = GlobalAlloc(GHND, 5);
    // GHND allocates movable memory, so the handle must be locked to get a pointer to its bytes.
    std::memcpy(GlobalLock(block), "hello", 5);
    GlobalUnlock(block);
    TMemoryStream memory;
    TObFieldsStream stream(memory, nullptr, false);
    stream.FieldHeaderMode = TFieldHeaderMode::New;
    stream.WriteGlobalMemoryField(block, 217);
    GlobalFree(block);

    stream.SetPosition(0);
    TFieldHeader header;
    stream.ReadFieldHeader(header);
    // PayloadLength takes the header mode into account: the stored 19 becomes 5. The returned
    // block belongs to the caller, which frees it below.
    HGLOBAL read = stream.ReadGlobalMemoryField(stream.PayloadLength(header));
    // Stops here on a null handle, as the lines below lock the block and read from it.
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(5u, GlobalSize(read));
    EXPECT_EQ(0, std::memcmp("hello", GlobalLock(read), 5));
    GlobalUnlock(read);
    GlobalFree(read);
}

}  // namespace
}  // namespace orbenta
