/*
 * Builds small DICOM files byte by byte in memory, reads them back through TDicomReader and checks
 * the values found or the exact text of the error raised. Most inputs are composed with
 * TDicomBytes, given a preamble and meta group by DicomFile, and then handed to ReadDicom, or to
 * ReadError when the message is what matters. Expected positions are absolute file offsets, so
 * they are the sum of DataSetOffset and the header and value sizes written before that point. The
 * last group of tests continues from a finished read: it moves the reader's stream back to the
 * start of the pixel data and walks the frames and fragments through TEncapsulatedPixelData.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/dicom/DicomReader.h"
#include "imaging/tests/DicomTestSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

using namespace dicomtest;

constexpr uint32_t kContentSequence = 0x0040A730;
constexpr uint32_t kCodeValue = 0x00080100;

// Gives a fixed marker for an absent tag, so a comparison fails with a readable text and no null
// pointer is followed. The cast is to a reference, so an element that does not hold text throws
// std::bad_cast.
std::string Text(const TDicomDataElements& list, uint32_t tag, int index = 0)
{
    TDicomDataElement* element = list.FindElement(tag);
    if (!element) return "<absent>";
    return dynamic_cast<TDicomStringVR&>(*element->GetValue(index)).Value;
}

// One malformed file and the complete message it must produce. The name goes into the test trace,
// which tells the cases apart when one fails inside the shared loop.
struct BadInput {
    std::string name;
    std::string bytes;
    std::string message;
};

// Builds the table of malformed files. Header sizes explain the offsets used below: tag, VR and a
// 16-bit length take 8 bytes, the long form used by OB, OW, SQ and UT takes 12, and an item tag
// with its length takes 8. A changed element in a case shifts the position expected in its
// message.
std::vector<BadInput> BadInputs()
{
    const std::string ts = kExplicitLE;
    // Where the data set starts depends on the length of the meta group, which holds the transfer
    // syntax text, so the offset is asked for with the same syntax the files are built with.
    const size_t ds = DataSetOffset(ts);
    auto file = [&](const TDicomBytes& b) { return DicomFile(ts, b.Bytes()); };
    // Turns an offset within the data set into the absolute file position that the messages print.
    auto at = [&](size_t offset) { return static_cast<int64_t>(ds + offset); };
    std::vector<BadInput> cases;

    std::string noMagic = DicomFile(ts, "");
    // The four letters of the mark occupy bytes 128 to 131, so this spoils just the last one and
    // leaves the file long enough to reach the check.
    noMagic[131] = 'm';
    cases.push_back({"shorter than the preamble", std::string(100, '\0'), "File is not a Dicom file: "});
    cases.push_back({"no DICM", noMagic, "File is not a Dicom file: "});
    {
        // The meta group starts with 0002,0001 where 0002,0000 is required. The reported position
        // 132 is the 128 byte preamble plus the four bytes of DICM.
        TDicomBytes b;
        b.Raw(std::string(128, '\0')).Raw("DICM").Element(0x00020001, "OB", std::string("\0\1", 2));
        cases.push_back({"meta group without group length", b.Bytes(), "Expected group length tag (Pos=132)"});
    }
    cases.push_back({"nothing after DICM", std::string(128, '\0') + "DICM", "Expected group length tag (Pos=132)"});
    {
        // The header is well formed but declares two bytes where a UL number needs four. The
        // position reported is that of the tag, 132, not that of the value.
        TDicomBytes b;
        b.Raw(std::string(128, '\0')).Raw("DICM").Header(0x00020000, "UL", 2).U16(10);
        cases.push_back({"group length of two bytes", b.Bytes(),
                         "Group length tag does not have correct value length (Pos=132)"});
    }
    {
        // Here the declared length is right and the value is cut after two of its four bytes. The
        // position is now that of the value: 132 plus the 8 byte header gives 140.
        TDicomBytes b;
        b.Raw(std::string(128, '\0')).Raw("DICM").Header(0x00020000, "UL", 4).U16(10);
        cases.push_back({"group length value cut", b.Bytes(), "Too few bytes available to read Dicom data (Pos=140)"});
    }
    cases.push_back({"deflated", DicomFile("1.2.840.10008.1.2.1.99", ""),
                     "TDicomReader.Create: TransferSyntax 1.2.840.10008.1.2.1.99 not implemented"});
    cases.push_back({"JPEG-LS", DicomFile("1.2.840.10008.1.2.4.80", ""),
                     "TDicomReader.Create: TransferSyntax 1.2.840.10008.1.2.4.80 not implemented"});
    {
        // An item delimiter has no item to close at the top level, so it is refused at its own
        // position, offset 0 of the data set.
        TDicomBytes b;
        b.ItemEnd();
        cases.push_back({"item delimiter at the top", file(b),
                         Format("Unexpected Item Delimitation Tag (Pos=%d, Tag=fffe:e00d[UN])", at(0))});
    }
    {
        TDicomBytes b;
        b.Header(0x00100010, "PN", 100).Raw("Doe^John");
        cases.push_back({"text past the end", file(b),
                         Format("String value of tag 0010:0010 with VR PN: too few bytes left in stream. Needed=100, "
                                "Available=8 (Pos=%d, Tag=0010:0010[PN])",
                                at(8))});
    }
    {
        // The undefined length 0xFFFFFFFF has no special meaning for text: it is taken as the
        // plain number 4294967295, which the empty rest of the stream cannot satisfy. UT has the
        // long header, hence offset 12.
        TDicomBytes b;
        b.Header(0x00100010, "UT", kUndefined);
        cases.push_back({"text of undefined length", file(b),
                         Format("String value of tag 0010:0010 with VR UT: too few bytes left in stream. "
                                "Needed=4294967295, Available=0 (Pos=%d, Tag=0010:0010[UT])",
                                at(12))});
    }
    {
        // The item declares 16 bytes, of which the SH header takes 8, so 8 remain for a value that
        // claims 20. The stream itself holds enough bytes because of the spaces that follow, which
        // shows that the limit of the enclosing item is enforced and not just the end of the file.
        // Position: 12 for the sequence, 8 for the item, 8 for the element header.
        TDicomBytes b;
        b.Header(kContentSequence, "SQ", kUndefined).Item(16).Header(kCodeValue, "SH", 20).Raw("12345678");
        b.Raw(std::string(20, ' ')).ItemEnd().SequenceEnd();
        cases.push_back({"element past the end of its item", file(b),
                         Format("String value of tag 0008:0100 with VR SH: too few bytes left in Dicom elements "
                                "block. Needed=20, Available=8 (Pos=%d, Tag=0040:a730[SQ]=>0008:0100[SH])",
                                at(28))});
    }
    {
        TDicomBytes b;
        b.Header(kContentSequence, "SQ", kUndefined).Element(kCodeValue, "SH", "AB");
        cases.push_back({"item without item tag", file(b),
                         Format("SQ item should start with fffe:e000 (Pos=%d, Tag=0040:a730[SQ])", at(12))});
    }
    {
        // An item of undefined length may end with the stream, but its sequence then still looks
        // for another item or a delimiter. That search fails at 12 + 8 + 10 = 30, the end of the
        // data.
        TDicomBytes b;
        b.Header(kContentSequence, "SQ", kUndefined).Item().Element(kCodeValue, "SH", "AB");
        cases.push_back({"sequence cut by the end of the stream", file(b),
                         Format("SQ item should start with fffe:e000 (Pos=%d, Tag=0040:a730[SQ])", at(30))});
    }
    {
        // The sequence has 20 bytes, the item header uses 8 and 12 are left, so an item of 100
        // bytes is refused against the sequence. The position, 20, is just behind the item header.
        TDicomBytes b;
        b.Header(kContentSequence, "SQ", 20).Item(100).Raw(std::string(12, 'x'));
        cases.push_back({"item longer than its sequence", file(b),
                         Format("SQ item length: too few bytes left in Dicom elements block. Needed=100, "
                                "Available=12 (Pos=%d, Tag=0040:a730[SQ])",
                                at(20))});
    }
    {
        // A defined sequence length is compared with the stream before its items are read: after
        // the 12 byte header just the 8 bytes of the item header are there.
        TDicomBytes b;
        b.Header(kContentSequence, "SQ", 100).Item(8);
        cases.push_back({"sequence longer than the stream", file(b),
                         Format("Tag=0040:a730, Vr=SQ: too few bytes left in stream. Needed=100, Available=8 "
                                "(Pos=%d, Tag=0040:a730[SQ])",
                                at(12))});
    }
    {
        // The header of an unknown VR is read in the short form, so the failure is reported at
        // offset 8, where the value starts.
        TDicomBytes b;
        b.Element(0x00091001, "ZZ", "ab");
        cases.push_back({"unknown VR", file(b),
                         Format("TDicomStreamReader.ReadDataElementValues: Datatype 'ZZ' is not handled (Pos=%d, "
                                "Tag=0009:1001[ZZ])",
                                at(8))});
    }
    {
        TDicomBytes b;
        b.Header(0x00091001, "OB", 1000).Raw("abcd");
        cases.push_back({"binary value past the end", file(b),
                         Format("Tag=0009:1001, Vr=OB: too few bytes left in stream. Needed=1000, Available=4 "
                                "(Pos=%d, Tag=0009:1001[OB])",
                                at(12))});
    }
    {
        TDicomBytes b;
        b.Header(0x7FE00010, "OW", 1000).Raw(std::string(10, '\0'));
        cases.push_back({"pixel data past the end", file(b),
                         Format("Tag=7fe0:0010, Vr=OW: too few bytes left in stream. Needed=1000, Available=10 "
                                "(Pos=%d, Tag=7fe0:0010[OW])",
                                at(12))});
    }
    {
        TDicomBytes b;
        b.Header(0x00280010, "US", 4).U16(1);
        cases.push_back({"numbers past the end", file(b),
                         Format("Tag=0028:0010, Vr=US: too few bytes left in stream. Needed=4, Available=2 "
                                "(Pos=%d, Tag=0028:0010[US])",
                                at(8))});
    }
    {
        // The next four cases cut the input inside a header field, and the position reported is
        // the start of the field that could not be completed: 4 for the VR, 6 for the 16-bit
        // length, 2 for the element number, and 10 for the group number of a second element.
        TDicomBytes b;
        b.Tag(0x00100010).Raw("P");
        cases.push_back({"VR cut", file(b),
                         Format("Value type of Tag=0010:0010: too few bytes left in stream. Needed=2, Available=1 "
                                "(Pos=%d)",
                                at(4))});
    }
    {
        TDicomBytes b;
        b.Tag(0x00100010).Raw("PN").Raw("\x01");
        cases.push_back({"length cut", file(b), Format("Too few bytes available to read Dicom data (Pos=%d)", at(6))});
    }
    {
        TDicomBytes b;
        b.U16(0x0010).Raw("\x10");
        cases.push_back({"element number cut", file(b),
                         Format("Too few bytes available to read Dicom data (Pos=%d)", at(2))});
    }
    {
        TDicomBytes b;
        b.Element(0x00100010, "PN", "AB").Raw("\x10");
        cases.push_back({"group number cut", file(b),
                         Format("Too few bytes available to read Dicom data (Pos=%d)", at(10))});
    }
    {
        // At the top level the duplicate is reported by the main list under its own class name and
        // without a position. Inside an item, in the next case, the message has both position and
        // path.
        TDicomBytes b;
        b.Element(0x00100010, "PN", "A ").Element(0x00100010, "PN", "B ");
        cases.push_back({"duplicate tag at the top", file(b),
                         "TMainDicomDataElements.AddDataElement: Item 0010:0010 already exists"});
    }
    {
        // The second element follows 12 bytes of sequence header, 8 of item header and 10 of the
        // first element; its own header takes 8 more. The reported 38 is therefore the start of
        // the repeated element's value.
        TDicomBytes b;
        b.Header(kContentSequence, "SQ", kUndefined).Item().Element(kCodeValue, "SH", "AB");
        b.Element(kCodeValue, "SH", "CD").ItemEnd().SequenceEnd();
        cases.push_back({"duplicate tag in an item", file(b),
                         Format("TDicomDataElements.AddDataElement: Item 0008:0100 already exists (Pos=%d, "
                                "Tag=0040:a730[SQ])",
                                at(38))});
    }
    {
        // After the 12 byte header and a fragment of 8 + 4 bytes, a tag that is neither an item
        // nor the delimiter appears at offset 24. The patient name is not taken as the next
        // element, since the encapsulated value was never closed.
        TDicomBytes b;
        b.Header(0x00091001, "OB", kUndefined).Item(4).Raw("abcd").Element(0x00100010, "PN", "AB");
        cases.push_back({"encapsulated value without delimiter", file(b),
                         Format("Invalid tag 0010:0010 in encapsulated pixel data (Pos=%d, Tag=0009:1001[OB])",
                                at(24))});
    }
    {
        // The fragment length is checked as soon as the item header has been read: position 12 + 8
        // = 20, with four bytes left of the 100 claimed.
        TDicomBytes b;
        b.Header(0x00091001, "OB", kUndefined).Item(100).Raw("abcd");
        cases.push_back({"fragment past the end", file(b),
                         Format("Pixel Data Fragment: too few bytes left in stream. Needed=100, Available=4 "
                                "(Pos=%d, Tag=0009:1001[OB])",
                                at(20))});
    }
    return cases;
}

// Compares whole messages, so wording, sizes, position and tag path are all part of what the
// reader has to keep stable. A file that is read without an error gives an empty text and fails
// here too.
TEST(DicomReaderErrors, MalformedInputGivesThePositionedMessage)
{
    for (const BadInput& input : BadInputs()) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(ReadError(input.bytes), input.message);
    }
}

// Each prefix of a valid file is refused or read, never more: no crash, no hang.
TEST(DicomReaderErrors, EveryTruncationEndsCleanly)
{
    TDicomBytes b;
    // The sample mixes an item of undefined length, an item of defined length (8 header bytes and
    // 2 of text make the 10 declared), numbers and pixel data, so the cuts fall into different
    // kinds of structure.
    b.Element(0x00080060, "CS", "IO").Header(kContentSequence, "SQ", kUndefined).Item();
    b.Element(kCodeValue, "SH", "T1").ItemEnd().Item(10).Element(kCodeValue, "SH", "T2").SequenceEnd();
    b.Element(0x00280010, "US", std::string("\x04\x00", 2)).Header(0x7FE00010, "OW", 8).Raw(std::string(8, 'p'));
    const std::string whole = DicomFile(kExplicitLE, b.Bytes());
    // The uncut file must read without error first; otherwise the errors from its prefixes would
    // prove nothing about truncation.
    ASSERT_EQ(ReadError(whole), "");
    for (size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        const std::string error = ReadError(whole.substr(0, size));
        // A cut between elements ends the data set quietly; any other cut is reported with its
        // position, or (inside the preamble or meta group) with the file-level message.
        EXPECT_TRUE(error.empty() || error.find("(Pos=") != std::string::npos ||
                    error.rfind("File is not a Dicom file: ", 0) == 0 ||
                    error.rfind("TDicomReader.Create: TransferSyntax ", 0) == 0)
            << error;
    }
}

// A stream that cannot tell its size: lengths are then checked against the bytes that arrive.
class TSizelessStream : public TStringStream {
public:
    using TStringStream::TStringStream;
    // A negative size stands for "not known". The reader then cannot compare a declared length
    // with the bytes remaining before it tries to read them.
    int64_t Size() override { return -1; }
};

TEST(DicomReader, StreamOfUnknownSize)
{
    TDicomBytes b;
    b.Element(0x00080060, "CS", "IO").Header(kContentSequence, "SQ", kUndefined).Item();
    b.Element(kCodeValue, "SH", "T1").ItemEnd().SequenceEnd();
    TDicomReader reader(new TSizelessStream(DicomFile(kExplicitLE, b.Bytes())), 1, true);
    EXPECT_EQ(reader.DataElements->GetCS(0x00080060), "IO");
    // Reading the item back shows that sequences of undefined length need no stream size: their
    // delimiters end them.
    EXPECT_EQ(Text(*reader.DataElements->GetSQ(kContentSequence)->GetItem(0), kCodeValue), "T1");

    // Inside an item whose length nothing could vouch for, a text claiming nearly 4 GiB is
    // refused by the bytes that are there (it is not allocated first).
    TDicomBytes cut;
    // The three lengths are nested so that each fits into the one around it: 0xFFFFFFF0, then
    // 0xFFFFFFE0, then 0xFFFFFF00 (4294967040). The checks against the enclosing blocks therefore
    // pass, and the two bytes really present have to refuse the text. The failure position is 12 +
    // 8 + 12 = 32.
    cut.Header(kContentSequence, "SQ", 0xFFFFFFF0u).Item(0xFFFFFFE0u).Header(0x0040A160, "UT", 0xFFFFFF00u).Raw("T1");
    const std::string file = DicomFile(kExplicitLE, cut.Bytes());
    try {
        TDicomReader failing(new TSizelessStream(file), 1, true);
        FAIL() << "read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, Format("String value of tag 0040:a160 with VR UT: too few bytes left in stream. "
                                    "Needed=4294967040, Available=2 (Pos=%d, Tag=0040:a730[SQ]=>0040:a160[UT])",
                                    static_cast<int64_t>(DataSetOffset(kExplicitLE) + 32)));
    }
}

TEST(DicomReader, MetaGroupThenDataSet)
{
    TDicomBytes b;
    b.Element(0x00080060, "CS", "IO").Element(0x00100010, "PN", "Doe^John");
    auto reader = ReadDicom(DicomFile(kExplicitLE, b.Bytes()));
    const TMainDicomDataElements& list = *reader->DataElements;
    // Meta group and data set end up in one list: the two elements written here follow three from
    // the meta group, and the first of those sits directly behind DICM at 132.
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetElement(0)->Tag, 0x00020000u);
    EXPECT_EQ(list.GetElement(0)->HeaderPosition, 132);
    EXPECT_EQ(list.GetUI(DicomTag::TransferSyntaxUID), kExplicitLE);  // zero pad byte removed
    EXPECT_EQ(list.GetCS(0x00080060), "IO");
    // The element before it takes an 8 byte header and 2 bytes of text, so this header starts 10
    // bytes into the data set.
    EXPECT_EQ(list.FindElement(0x00100010)->HeaderPosition, static_cast<int64_t>(DataSetOffset(kExplicitLE) + 10));
    EXPECT_NE(reader->GetStream(), nullptr);
}

TEST(DicomReader, TextValuesArePaddedAndSplit)
{
    TDicomBytes b;
    // The length is passed to std::string explicitly because the text ends in a zero byte, which
    // construction from a bare literal would drop. The same applies to the other literals with
    // embedded zeros in these tests.
    b.Element(0x00080008, "CS", "ORIGINAL\\PRIMARY ").Element(0x00080016, "UI", std::string("1.2.3\0", 6));
    b.Element(0x00080090, "PN", "Smith^Anna\\Jones^Bob").Element(0x00081030, "LO", "");
    b.Element(0x001021B0, "LT", "a\\b  ").Element(0x00400031, "UT", "x\\y");
    // Both binary values have three bytes, one ending in zero and one not, so the checks below
    // would notice trimming of the zero as well as rounding to an even length.
    b.Element(0x00091001, "OB", std::string("ab\0", 3)).Element(0x00091002, "OB", std::string("abc", 3));
    auto reader = ReadDicom(DicomFile(kExplicitLE, b.Bytes()));
    const auto& list = *reader->DataElements;
    ASSERT_EQ(list.FindElement(0x00080008)->GetValueCount(), 2);
    EXPECT_EQ(Text(list, 0x00080008, 1), "PRIMARY");
    EXPECT_EQ(Text(list, 0x00080016), "1.2.3");
    EXPECT_EQ(list.FindElement(0x00080090)->GetValueCount(), 2);
    EXPECT_EQ(Text(list, 0x00080090, 1), "Jones^Bob");
    EXPECT_EQ(list.FindElement(0x00081030)->GetValueCount(), 0);  // length 0: no value read
    EXPECT_EQ(list.FindElement(0x001021B0)->GetValueCount(), 1);  // LT is never split
    EXPECT_EQ(Text(list, 0x001021B0), "a\\b");
    EXPECT_EQ(list.FindElement(0x00400031)->GetValueCount(), 2);  // UT is split like the others
    EXPECT_EQ(list.GetOB(0x00091001)->Length, 3u);  // a binary value keeps its last zero byte
    EXPECT_EQ(list.GetOB(0x00091002)->Length, 3u);
}

TEST(DicomReader, NumbersInBothByteOrders)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        TDicomBytes b(true, big);
        b.Header(0x0018605A, "FL", 8);
        // The floats are turned into their bit patterns and written as 32-bit numbers, so the
        // builder applies the byte order under test instead of that of the machine running it.
        TDicomBytes numbers(true, big);
        float f = 1.5f;
        uint32_t fbits;
        std::memcpy(&fbits, &f, 4);
        numbers.U32(fbits);
        f = -2.25f;
        std::memcpy(&fbits, &f, 4);
        numbers.U32(fbits);
        b.Raw(numbers.Bytes());
        b.Header(0x00186020, "SL", 4).U32(static_cast<uint32_t>(-5));
        b.Header(0x00280009, "AT", 4).U16(0x0028).U16(0x0010);
        // Five bytes hold two 16-bit numbers and one byte over. The SS element behind them comes
        // out right only if the reader moves past that fifth byte.
        b.Header(0x00280010, "US", 5).U16(512).U16(7).Raw("x");  // the odd byte is skipped
        b.Header(0x00281041, "SS", 2).U16(0xFFFF);
        auto reader = ReadDicom(DicomFile(big ? kExplicitBE : kExplicitLE, b.Bytes()));
        const auto& list = *reader->DataElements;
        auto* fl = list.FindElement(0x0018605A);
        ASSERT_NE(fl, nullptr);
        ASSERT_EQ(fl->GetValueCount(), 2);
        EXPECT_EQ(dynamic_cast<TDicomVR_FL&>(*fl->GetValue(1)).Value, -2.25f);
        EXPECT_EQ(dynamic_cast<TDicomVR_SL&>(*list.FindElement(0x00186020)->GetValue(0)).Value, -5);
        EXPECT_EQ(list.FindElement(0x00280010)->GetValueCount(), 2);
        EXPECT_EQ(list.GetUS(0x00280010), 512);
        EXPECT_EQ(dynamic_cast<TDicomVR_SS&>(*list.FindElement(0x00281041)->GetValue(0)).Value, -1);
        // The AT value is the four bytes as one number in the data set's byte order.
        EXPECT_EQ(dynamic_cast<TDicomVR_AT&>(*list.FindElement(0x00280009)->GetValue(0)).Value,
                  big ? 0x00280010u : 0x00100028u);
    }
}

// UR carries the reserved word and a 32-bit length, like UC and UT.
TEST(DicomReader, UrUsesTheLongHeader)
{
    const std::string url(300, 'u');  // longer than a 16-bit length could be misread as
    TDicomBytes b;
    // Taken with the short header, the reserved word would pass for a length of zero and the real
    // length would be read as the next tag. The name element behind the URL shows that the reader
    // continues at the right byte.
    b.Element(0x00081190, "UR", url).Element(0x00100010, "PN", "Doe^John");
    auto reader = ReadDicom(DicomFile(kExplicitLE, b.Bytes()));
    EXPECT_EQ(Text(*reader->DataElements, 0x00081190), url);
    EXPECT_EQ(reader->DataElements->FindElement(0x00081190)->ClassName(), "TDicomDataElement_UR");
    EXPECT_EQ(Text(*reader->DataElements, 0x00100010), "Doe^John");
}

TEST(DicomReader, SequencesOfDefinedAndUndefinedLength)
{
    // The content of one item: 8 + 4 bytes and 8 + 6 bytes, 26 together. Used twice in the
    // defined-length sequence below, with 8 bytes of header each time, it gives a sequence length
    // of 2 * 34 = 68.
    TDicomBytes items;
    items.Element(kCodeValue, "SH", "T-1 ").Element(0x00080104, "LO", "Tooth ");
    TDicomBytes b;
    const size_t firstItem = 12;
    b.Header(0x00081140, "SQ", kUndefined).Item().Element(0x00081155, "UI", std::string("1.2.3\0", 6)).ItemEnd();
    // The second item is empty. It still counts as an item and must give an empty list, not be
    // dropped.
    b.Item().ItemEnd().SequenceEnd();
    const size_t defined = b.Size();
    b.Header(kContentSequence, "SQ", static_cast<uint32_t>(2 * (8 + items.Size())));
    b.Item(static_cast<uint32_t>(items.Size())).Raw(items.Bytes());
    b.Item(static_cast<uint32_t>(items.Size())).Raw(items.Bytes());
    b.Element(0x00400031, "UT", "after");
    auto reader = ReadDicom(DicomFile(kExplicitLE, b.Bytes()));
    const auto& list = *reader->DataElements;

    TDicomVR_SQ* undefinedSequence = list.GetSQ(0x00081140);
    ASSERT_NE(undefinedSequence, nullptr);
    ASSERT_EQ(undefinedSequence->GetItemCount(), 2);
    EXPECT_EQ(undefinedSequence->GetItem(0)->GetUI(0x00081155), "1.2.3");
    EXPECT_EQ(undefinedSequence->GetItem(1)->GetCount(), 0);
    // The data kept with an item is the file position of its item tag, not of its first element:
    // the tag follows directly on the 12 byte sequence header.
    EXPECT_EQ(undefinedSequence->GetItemData(0), static_cast<intptr_t>(DataSetOffset(kExplicitLE) + firstItem));

    TDicomVR_SQ* definedSequence = list.GetSQ(kContentSequence);
    ASSERT_NE(definedSequence, nullptr);
    ASSERT_EQ(definedSequence->GetItemCount(), 2);
    EXPECT_EQ(Text(*definedSequence->GetItem(1), kCodeValue), "T-1");
    EXPECT_EQ(Text(*definedSequence->GetItem(1), 0x00080104), "Tooth");
    EXPECT_EQ(definedSequence->GetItemData(0), static_cast<intptr_t>(DataSetOffset(kExplicitLE) + defined + 12));
    // This element comes out right only if the reader consumed exactly the declared length of the
    // sequence before it.
    EXPECT_EQ(Text(list, 0x00400031), "after");
}

TEST(DicomReader, ReadingStopsAfterTopLevelPixelData)
{
    TDicomBytes b;
    // Pixel Data inside an item (an icon) does not end reading.
    b.Header(0x00880200, "SQ", kUndefined).Item().Element(0x00280010, "US", std::string("\2\0", 2));
    b.Element(0x7FE00010, "OW", std::string(4, '\x7f')).ItemEnd().SequenceEnd();
    b.Element(0x00880904, "LO", "Topic ");
    b.Header(0x7FE00010, "OW", 4).Raw("PPPP");
    b.Element(0xFFFCFFFC, "OB", std::string(4, '\0'));
    b.Element(0x00100010, "PN", "Doe^John");  // a duplicate tag would fail if it were read
    b.Element(0x00100010, "PN", "Doe^John");
    auto reader = ReadDicom(DicomFile(kExplicitLE, b.Bytes()));
    const auto& list = *reader->DataElements;
    EXPECT_EQ(list.FindElement(0x00100010), nullptr);
    EXPECT_EQ(list.FindElement(0xFFFCFFFC), nullptr);
    // This element stands after the sequence with the icon and before the top-level pixel data,
    // which places the stop at the latter.
    EXPECT_EQ(Text(list, 0x00880904), "Topic");
    TDicomVR_OW* pixels = list.GetOW(0x7FE00010);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->Length, 4u);
    char bytes[4] = {};
    // The value is fetched from the stream on request, after the reader has finished, so the
    // reader and its stream must still exist at this point.
    ASSERT_EQ(pixels->ReadBytes(bytes, 0, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "PPPP");
    ASSERT_EQ(list.GetSQ(0x00880200)->GetItemCount(), 1);
    EXPECT_EQ(list.GetSQ(0x00880200)->GetItem(0)->GetOW(0x7FE00010)->Length, 4u);
}

// A private sequence of undefined length has no VR in implicit data (UN); it is read as the
// implicit-VR sequence it is, and reading goes on after it.
TEST(DicomReader, UndefinedLengthUnIsASequence)
{
    TDicomBytes implicitItems(false);
    implicitItems.Item().Element(0x00100020, "LO", "INNER ").Element(0x00291001, "LO", "priv").ItemEnd();
    implicitItems.Item().ItemEnd().SequenceEnd();
    // The items stay implicit VR little endian whatever the data set's encoding.
    for (const char* syntax : {kImplicitLE, kExplicitLE, kExplicitBE}) {
        SCOPED_TRACE(syntax);
        // This compares pointers, not text. It works because the loop copies its pointers from
        // these same constants; syntax names taken from elsewhere would need a string comparison.
        const bool explicitVr = syntax != kImplicitLE;
        TDicomBytes b(explicitVr, syntax == kExplicitBE);
        // The items are copied in as they were built, so in the two explicit syntaxes the encoding
        // changes at the sequence header and has to change back behind its delimiter. The two
        // elements that follow are in the data set's own encoding and depend on that return.
        b.Header(0x00291010, "UN", kUndefined).Raw(implicitItems.Bytes());
        b.Element(0x00291011, "LO", "abcd").Element(0x0040A160, "UT", "after ");
        auto reader = ReadDicom(DicomFile(syntax, b.Bytes()));
        const auto& list = *reader->DataElements;
        TDicomDataElement* sequenceElement = list.FindElement(0x00291010);
        ASSERT_NE(sequenceElement, nullptr);
        // The element takes the VR it was read as, so GetSQ finds it although the file says UN.
        // The private element inside its first item stays UN, since implicit data names no VR for
        // it.
        EXPECT_EQ(sequenceElement->VR, DicomVr::SQ);
        TDicomVR_SQ* sequence = list.GetSQ(0x00291010);
        ASSERT_EQ(sequence->GetItemCount(), 2);
        EXPECT_EQ(Text(*sequence->GetItem(0), 0x00100020), "INNER");
        EXPECT_EQ(sequence->GetItem(0)->FindElement(0x00291001)->VR, DicomVr::UN);
        EXPECT_EQ(Text(list, 0x0040A160), "after");
    }
}

// Pixel Data of undefined length is encapsulated data even when its VR is UN: it stays in the
// stream at the top level and is skipped to its delimiter inside an item.
TEST(DicomReader, UndefinedLengthUnPixelDataIsEncapsulated)
{
    TDicomBytes b;
    b.Header(0x00880200, "SQ", kUndefined).Item().Header(0x7FE00010, "UN", kUndefined);
    // The first SequenceEnd closes the fragments of the icon, the second closes the sequence
    // around it. If the skip ran past or stopped short of the first one, the item end would not be
    // met where it is expected.
    b.Item(0).Item(4).Raw("icon").SequenceEnd().ItemEnd().SequenceEnd();
    const size_t pixelData = b.Size();
    b.Header(0x7FE00010, "UN", kUndefined).Item(0).Item(4).Raw("abcd").SequenceEnd();
    auto reader = ReadDicom(DicomFile(kExplicitLE, b.Bytes()));
    const auto& list = *reader->DataElements;
    TDicomDataElement* pixels = list.FindElement(0x7FE00010);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->VR, DicomVr::UN);
    auto& value = dynamic_cast<TDicomStreamVR&>(*pixels->GetValue(0));
    EXPECT_EQ(value.Length, kUndefined);
    // The value starts right behind the 12 byte header, at the item of the offset table, and its
    // length remains undefined because the fragments have not been walked.
    EXPECT_EQ(value.StartPosition, static_cast<int64_t>(DataSetOffset(kExplicitLE) + pixelData + 12));
    TDicomDataElement* icon = list.GetSQ(0x00880200)->GetItem(0)->FindElement(0x7FE00010);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->VR, DicomVr::UN);
}

// A public tag the dictionary does not hold becomes UN in implicit data and is skipped; the
// functional-group sequences and the overlay groups are found through the dictionary.
TEST(DicomReader, ImplicitDataThroughTheDictionary)
{
    TDicomBytes measures(false);
    // The DS text has 10 bytes, and a header in implicit data is 8 bytes for each VR, which gives
    // the item length of 18. The lengths further out are built on this: 26 for the inner sequence,
    // 34 for the item around it and 42 for the outer sequence.
    measures.Item(18).Element(0x00280030, "DS", "0.05\\0.05 ");
    TDicomBytes shared(false);
    shared.Item(static_cast<uint32_t>(measures.Size() + 8)).Header(0x00289110, "SQ", static_cast<uint32_t>(measures.Size()));
    shared.Raw(measures.Bytes());
    TDicomBytes b(false);
    b.Element(0x00280010, "US", std::string("\x04\0", 2));
    b.Header(0x52009229, "SQ", static_cast<uint32_t>(shared.Size())).Raw(shared.Bytes());  // defined lengths
    // The overlay group here is 6002, not 6000, so the lookup has to cover the repeated groups and
    // not just the first one.
    b.Element(0x60023000, "OW", "abcd");
    b.Element(0x0070EEEE, "LO", std::string(8, 'x'));
    b.Element(0x7FE00010, "OW", "PPPP");
    auto reader = ReadDicom(DicomFile(kImplicitLE, b.Bytes()));
    const auto& list = *reader->DataElements;
    EXPECT_EQ(list.GetUS(0x00280010), 4);
    TDicomVR_SQ* groups = list.GetSQ(0x52009229);
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(groups->GetItemCount(), 1);
    TDicomVR_SQ* pixelMeasures = groups->GetItem(0)->GetSQ(0x00289110);
    ASSERT_NE(pixelMeasures, nullptr);
    double row = 0, column = 0;
    EXPECT_TRUE(pixelMeasures->GetItem(0)->GetPixelSpacing(row, column));
    EXPECT_EQ(row, 0.05);
    EXPECT_EQ(list.FindElement(0x60023000)->VR, DicomVr::OW);
    EXPECT_EQ(list.FindElement(0x0070EEEE)->VR, DicomVr::UN);
    // Skipped does not mean dropped: the element is listed with its length, and the pixel data
    // after it is still found.
    EXPECT_EQ(dynamic_cast<TDicomStreamVR&>(*list.FindElement(0x0070EEEE)->GetValue(0)).Length, 8u);
    EXPECT_EQ(list.GetOW(0x7FE00010)->Length, 4u);
}

// Builds from the inside out: it starts with one text element and wraps it in a sequence with one
// item per pass. The order matters for defined lengths, because the size of the content must be
// known before the headers around it can be written.
std::string NestedSequences(int levels, bool definedLength)
{
    std::string inner;
    TDicomBytes leaf;
    leaf.Element(kCodeValue, "SH", "LEAF");
    inner = leaf.Bytes();
    for (int level = 0; level < levels; ++level) {
        TDicomBytes b;
        if (definedLength) {
            b.Header(kContentSequence, "SQ", static_cast<uint32_t>(inner.size() + 8)).Item(static_cast<uint32_t>(inner.size()));
            b.Raw(inner);
        } else {
            b.Header(kContentSequence, "SQ", kUndefined).Item().Raw(inner).ItemEnd().SequenceEnd();
        }
        inner = b.Bytes();
    }
    return DicomFile(kExplicitLE, inner);
}

TEST(DicomReader, SequenceDepthIsLimited)
{
    for (bool defined : {false, true}) {
        SCOPED_TRACE(defined ? "defined lengths" : "undefined lengths");
        // A file at exactly the limit must still be read down to its innermost element; one level
        // more must be refused. The pair fixes the boundary against an error by one in either
        // direction.
        auto reader = ReadDicom(NestedSequences(DicomMaxSequenceDepth, defined));
        const TDicomDataElements* list = reader->DataElements.get();
        // The list pointers belong to the object tree of the reader, so the reader has to stay
        // alive during this descent.
        for (int level = 0; level < DicomMaxSequenceDepth; ++level) list = list->GetSQ(kContentSequence)->GetItem(0);
        EXPECT_EQ(Text(*list, kCodeValue), "LEAF");

        const std::string error = ReadError(NestedSequences(DicomMaxSequenceDepth + 1, defined));
        EXPECT_THAT(error, ::testing::StartsWith("Sequences nested deeper than 64 levels (Pos="));
        size_t arrows = 0;
        // The path in the message joins tags with "=>", so 64 arrows mean 65 sequence tags, the
        // refused one included. The search resumes two characters on, past the arrow just found.
        for (size_t at = error.find("=>"); at != std::string::npos; at = error.find("=>", at + 2)) ++arrows;
        EXPECT_EQ(arrows, static_cast<size_t>(DicomMaxSequenceDepth));
    }
}

TEST(DicomReader, ValidationModeReachesTheValues)
{
    TDicomBytes b;
    b.Element(0x00080060, "CS", "io");
    const std::string file = DicomFile(kExplicitLE, b.Bytes());
    EXPECT_EQ(ReadDicom(file, 0)->DataElements->GetCS(0x00080060), "io");
    // Lower case is not allowed in a CS value. The same file gives the text unchanged in mode 0
    // and throws in mode 1. The expectation covers the read and the getter together, so it does
    // not tell which of the two throws.
    EXPECT_THROW(ReadDicom(file, 1)->DataElements->GetCS(0x00080060), EDicomVrException);
}

TEST(DicomReader, BigEndianTwinGivesTheSameValues)
{
    // Writes the same data set in either byte order. Numbers and the 16-bit pixel words go through
    // U16 and change with the order, while text goes through Raw and keeps its bytes.
    auto build = [](bool big) {
        TDicomBytes b(true, big);
        b.Element(0x00080060, "CS", "IO").Header(0x00280010, "US", 2).U16(400);
        b.Header(0x00280030, "DS", 8).Raw("0.1\\0.2 ").Header(0x00181164, "DS", 4).Raw("0.05");
        b.Header(0x00080023, "DA", 8).Raw("20240229").Header(0x00080033, "TM", 6).Raw("103000");
        b.Header(0x7FE00010, "OW", 4).U16(1).U16(2);
        return DicomFile(big ? kExplicitBE : kExplicitLE, b.Bytes());
    };
    auto little = ReadDicom(build(false));
    auto big = ReadDicom(build(true));
    std::vector<std::string> a = CanonicalDump(*little->DataElements, false);
    std::vector<std::string> z = CanonicalDump(*big->DataElements, true);
    // Stops the test on different counts, since the loop below uses one index for both dumps.
    ASSERT_EQ(a.size(), z.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // The transfer syntax is left out because it is the one element meant to differ between
        // the two files.
        if (a[i].find("0002,0010") == std::string::npos) {
            EXPECT_EQ(a[i], z[i]);
        }
    }
    EXPECT_EQ(big->DataElements->GetUS(0x00280010), 400);
    TDateTime when = 0;
    EXPECT_TRUE(big->DataElements->GetDateTime(0x00080023, 0x00080033, when));
}

// --- Encapsulated pixel data ----------------------------------------------------------------------

struct TEncapsulated {
    std::unique_ptr<TDicomReader> reader;
    TDicomVR_OB* pixels = nullptr;

    explicit TEncapsulated(const TDicomBytes& fragments, const char* frames = "3 ")
    {
        TDicomBytes b;
        b.Element(0x00280008, "IS", frames).Header(0x7FE00010, "OB", kUndefined).Raw(fragments.Bytes());
        reader = ReadDicom(DicomFile(kJpegBaseline, b.Bytes()));
        pixels = reader->DataElements->GetOB(0x7FE00010);
        // Building the table starts at the current stream position. Reading the value or moving
        // the stream between this seek and Table() would make it start at the wrong byte.
        reader->GetStream()->Seek(pixels->StartPosition, TSeekOrigin::soBeginning);
    }
    std::unique_ptr<TEncapsulatedPixelData> Table(int32_t frames)
    {
        return std::make_unique<TEncapsulatedPixelData>(reader->GetStreamReader(), frames);
    }
};

// Joins the fragments of one frame and can report how many there were. Each fragment is read in
// full before NextFragment, because the next item header follows directly on its bytes. The loop
// tests for the end first, so it does not depend on a first fragment being there.
std::string FrameBytes(TEncapsulatedPixelData& data, int32_t frame, int* fragmentCount = nullptr)
{
    auto fragments = data.GetFrameFragments(frame);
    std::string bytes;
    int count = 0;
    while (!fragments->EndOfFrame) {
        std::string chunk(fragments->FragmentLength, '\0');
        data.Reader.Stream->ReadBuffer(chunk.data(), static_cast<int64_t>(chunk.size()));
        bytes += chunk;
        ++count;
        fragments->NextFragment();
    }
    if (fragmentCount) *fragmentCount = count;
    return bytes;
}

TEST(DicomEncapsulated, OffsetTableIsRebasedOnItsFirstOffset)
{
    TDicomBytes b;
    // Offsets count from the first fragment's item tag and include the item headers: 8 + 92 bytes
    // make a frame of 100, so the frames start at 0, 100 and 200. The third frame is split into
    // two fragments and has no next offset to end it; the delimiter does.
    b.Item(12).U32(0).U32(100).U32(200);
    b.Item(92).Raw(std::string(92, 'a'));
    b.Item(92).Raw(std::string(92, 'b'));
    b.Item(20).Raw(std::string(20, 'c')).Item(22).Raw(std::string(22, 'd')).SequenceEnd();
    TEncapsulated file(b);
    EXPECT_EQ(file.pixels->Length, kUndefined);
    auto table = file.Table(file.reader->DataElements->GetIS(0x00280008));
    EXPECT_THAT(table->FrameOffsets, ::testing::ElementsAre(0u, 100u, 200u));
    EXPECT_EQ(FrameBytes(*table, 1), std::string(92, 'b'));
    int fragments = 0;
    EXPECT_EQ(FrameBytes(*table, 2, &fragments), std::string(20, 'c') + std::string(22, 'd'));
    EXPECT_EQ(fragments, 2);
    // Frames are asked for in the order 1, 2, 0, so each request must place the stream itself and
    // cannot rely on where the last one ended.
    EXPECT_EQ(FrameBytes(*table, 0), std::string(92, 'a'));
    EXPECT_THROW(table->GetFrameFragments(3), EListError);

    TDicomBytes based;
    // A table that starts at 100 is shifted down by that amount: 100, 200, 350 become 0, 100, 250.
    // The single short fragment does not match these offsets, so only the table is checked and no
    // frame is read.
    based.Item(12).U32(100).U32(200).U32(350).Item(4).Raw("abcd").SequenceEnd();
    TEncapsulated rebased(based);
    EXPECT_THAT(rebased.Table(3)->FrameOffsets, ::testing::ElementsAre(0u, 100u, 250u));
}

TEST(DicomEncapsulated, OneFrameWithoutTableRunsToTheDelimiter)
{
    TDicomBytes b;
    b.Item(0).Item(4).Raw("abcd").Item(2).Raw("ef").Item(6).Raw("ghijkl").SequenceEnd();
    TEncapsulated file(b, "1 ");
    // With a single frame no offsets are needed to find its end, so an empty table with several
    // fragments is accepted.
    auto table = file.Table(1);
    int fragments = 0;
    EXPECT_EQ(FrameBytes(*table, 0, &fragments), "abcdefghijkl");
    EXPECT_EQ(fragments, 3);
}

TEST(DicomEncapsulated, EmptyTableWithOneFragmentPerFrame)
{
    TDicomBytes b;
    b.Item(0).Item(4).Raw("abcd").Item(2).Raw("ef").Item(6).Raw("ghijkl").SequenceEnd();
    TEncapsulated file(b);
    auto table = file.Table(3);
    // With as many fragments as frames, the offsets are worked out from the fragment sizes: 8 + 4
    // = 12 for the second frame, and 12 + 8 + 2 = 22 for the third.
    EXPECT_THAT(table->FrameOffsets, ::testing::ElementsAre(0u, 12u, 22u));
    EXPECT_EQ(FrameBytes(*table, 1), "ef");
    EXPECT_EQ(FrameBytes(*table, 2), "ghijkl");
}

TEST(DicomEncapsulated, Errors)
{
    // Builds the table, reads the frames and returns the message with a prefix for the exception
    // class. The reader's own exception must be caught first, as the general handler would take it
    // as well. The file is opened outside the try block: the faults lie in the fragments, which
    // the reader leaves in the stream, so opening has to succeed.
    auto error = [](const TDicomBytes& fragments, int32_t frames) -> std::string {
        TEncapsulated file(fragments);
        try {
            auto table = file.Table(frames);
            for (int32_t frame = 0; frame < frames; ++frame) FrameBytes(*table, frame);
        } catch (const EDicomReaderException& e) {
            return "reader: " + e.Message;
        } catch (const Exception& e) {
            return "plain: " + e.Message;
        }
        return "";
    };
    TDicomBytes eightBytes;
    // Two offsets of four bytes each. Both more and fewer frames than two are refused, with 3 * 4
    // = 12 and 1 * 4 = 4 as the expected sizes. A count of zero is refused separately, with an
    // exception of the general class.
    eightBytes.Item(8).U32(0).U32(10).Item(2).Raw("ab").SequenceEnd();
    EXPECT_EQ(error(eightBytes, 3),
              "reader: Encapsulated pixel data Basic Offset Table value does not have expected size (actual: 8, "
              "expected: 12)");
    EXPECT_EQ(error(eightBytes, 1),
              "reader: Encapsulated pixel data Basic Offset Table value does not have expected size (actual: 8, "
              "expected: 4)");
    EXPECT_EQ(error(eightBytes, 0), "plain: Encapsulated pixel data must have minimal 1 frame");

    TDicomBytes twoFragments;
    // An empty table is no error in itself. It becomes one when there are several frames and the
    // number of fragments differs from theirs, since nothing then says where a frame starts. Too
    // few fragments (two for three frames) and too many (three for two) are both covered.
    twoFragments.Item(0).Item(2).Raw("ab").Item(2).Raw("cd").SequenceEnd();
    EXPECT_EQ(error(twoFragments, 3),
              "reader: Encapsulated pixel data Basic Offset Table value does not have expected size (actual: 0, "
              "expected: 12)");
    EXPECT_EQ(error(twoFragments, 1), "");  // one frame of two fragments
    TDicomBytes threeFragments;
    threeFragments.Item(0).Item(2).Raw("ab").Item(2).Raw("cd").Item(2).Raw("ef").SequenceEnd();
    EXPECT_EQ(error(threeFragments, 2),
              "reader: Encapsulated pixel data Basic Offset Table value does not have expected size (actual: 0, "
              "expected: 8)");

    TDicomBytes noItem;
    // The first tag has to be an item, even when the offset table is empty. Messages at this stage
    // carry no position or tag path, unlike those given while the file is being read.
    noItem.Tag(0x7FE00010).U32(0);
    EXPECT_EQ(error(noItem, 1),
              "reader: Encapsulated pixel data does not have correct tag (actual: 7fe0:0010, expected: fffe:e000)");

    TDicomBytes strayTag;
    strayTag.Item(0).Item(2).Raw("ab").Tag(0x00100010).U32(0);
    EXPECT_EQ(error(strayTag, 1), "reader: Invalid tag 0010:0010 in encapsulated pixel data");

    TDicomBytes longFragment;
    // The length of a fragment is checked against the rest of the stream before its bytes are
    // used, so FrameBytes does not get to allocate the 1000 bytes claimed.
    longFragment.Item(0).Item(1000).Raw("ab");
    EXPECT_EQ(error(longFragment, 1),
              "reader: Pixel Data Fragment: too few bytes left in stream. Needed=1000, Available=2");
}

}  // namespace
}  // namespace orbenta
