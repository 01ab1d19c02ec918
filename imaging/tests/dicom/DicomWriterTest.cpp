// The DICOM writer: element bytes, lengths and padding, sequences, the file meta group, the value
// setters and new UIDs; whole files are judged by dcmdump.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

#include "imaging/dicom/DicomReader.h"
#include "imaging/dicom/DicomWriter.h"
#include "imaging/tests/DicomTestSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta::dicom_writer_test {
namespace {

using namespace dicomtest;

// The bytes WriteDataElement gives for the one element of the list.
std::string ElementBytes(const TDicomDataElements& list)
{
    TStringStream stream;
    TDicomWriter writer(&stream, nullptr, false);
    writer.WriteDataElements(list);
    return stream.DataString();
}

// In the short header the length follows 4 tag bytes and 2 VR letters, low byte first. The casts
// keep bytes from 0x80 up from turning negative before they are combined.
uint32_t ShortLength(const std::string& bytes) { return static_cast<uint8_t>(bytes[6]) | static_cast<uint8_t>(bytes[7]) << 8; }
// For VRs with the long header, such as OW and SQ: two reserved bytes follow the letters, so the
// 32-bit length starts at byte 8 and the value at byte 12. memcpy takes the host's byte order,
// which has to be little endian.
uint32_t LongLength(const std::string& bytes)
{
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 8, 4);
    return length;
}

TEST(DicomWriter, TextValuesAreJoinedAndPaddedToEvenLengths)
{
    // The first case joins to 7 + 1 + 7 + 1 + 6 + 1 + 8 = 31 characters and gets one blank to
    // reach 32. The second has 22 and needs none, and a single empty value gives an element
    // without content.
    struct TCase {
        std::vector<std::string> values;
        std::string expected;
    } cases[] = {
        {{"DERIVED", "PRIMARY", "VOLUME", "ADDITION"}, "DERIVED\\PRIMARY\\VOLUME\\ADDITION "},
        {{"ORIGINAL", "PRIMARY", "AXIAL"}, "ORIGINAL\\PRIMARY\\AXIAL"},
        {{""}, ""},
    };
    for (const TCase& c : cases) {
        TDicomDataElements list;
        list.AddCS(0x00080008, c.values);
        const std::string bytes = ElementBytes(list);
        ASSERT_EQ(bytes.size(), 8 + c.expected.size());
        EXPECT_EQ(bytes.substr(4, 2), "CS");
        EXPECT_EQ(ShortLength(bytes), c.expected.size());
        EXPECT_EQ(bytes.substr(8), c.expected);
        // The length calculated from the element must agree with the bytes really written, header
        // and padding included.
        EXPECT_EQ(DicomElementLength(*list.FindElement(0x00080008)), bytes.size());
    }
}

TEST(DicomWriter, UidsPadWithZeroAndOtherWordsNotAtAll)
{
    TDicomDataElements list;
    list.AddUI(0x00080016, "1.2.3");
    std::string bytes = ElementBytes(list);
    EXPECT_EQ(ShortLength(bytes), 6u);
    // The explicit count of 6 keeps the padding zero in the expected string; without it the text
    // would end before the NUL.
    EXPECT_EQ(bytes.substr(8), std::string("1.2.3\0", 6));

    TDicomDataElements words;
    auto element = std::make_unique<TDicomDataElement_OW>(0x7FE00010, nullptr);
    element->AddStreamValue(new TStringStream("abc"), true, 3, 0);
    words.AddDataElement(std::move(element));
    bytes = ElementBytes(words);
    EXPECT_EQ(bytes.substr(4, 4), std::string("OW\0\0", 4));
    // The odd length of 3 stays as it is, unlike the UID above, which grew from 5 to 6.
    EXPECT_EQ(LongLength(bytes), 3u);
    EXPECT_EQ(bytes.substr(12), "abc");
}

TEST(DicomWriter, EmptyElementsAndSequencesHaveLengthZero)
{
    TDicomDataElements list;
    // Added first but expected last, since the list is written in tag order and not in the order
    // of the calls.
    list.AddEmpty(0x00280106, DicomVr::US);
    // A date or time of 0 means no value here and gives an empty element, not a text of zeros.
    list.AddDA(0x00080020, 0);
    list.AddTM(0x00080030, 0);
    list.AddSQ(0x00209221);
    const std::string bytes = ElementBytes(list);
    // In tag order DA, TM, SQ, US: headers with nothing after any of them.
    ASSERT_EQ(bytes.size(), 8u * 3 + 12);
    EXPECT_EQ(ShortLength(bytes.substr(0)), 0u);
    EXPECT_EQ(ShortLength(bytes.substr(8)), 0u);
    EXPECT_EQ(bytes.substr(20, 2), "SQ");
    // DA and TM take 8 bytes each, so the sequence starts at 16 and its letters stand at 20. Its
    // header has 12 bytes, which puts the US element at 28.
    EXPECT_EQ(LongLength(bytes.substr(16)), 0u);
    EXPECT_EQ(bytes.substr(32, 2), "US");
    EXPECT_EQ(ShortLength(bytes.substr(28)), 0u);
}

TEST(DicomWriter, SequenceLengthCountsItemHeadersAndElements)
{
    TDicomDataElements list;
    TDicomVR_SQ* sequence = list.AddSQ(0x52009230);
    for (uint16_t value : {7, 9}) {
        auto item = std::make_unique<TDicomDataElements>();
        item->AddUS(0x00280010, value);
        sequence->AddItem(std::move(item));
    }
    const std::string bytes = ElementBytes(list);
    // Two items of 18 bytes: 8 for the item header, 8 for the US header and 2 for the number. The
    // sequence's own 12 header bytes are not counted.
    EXPECT_EQ(LongLength(bytes), 36u);
    ASSERT_EQ(bytes.size(), 12u + 36);
    // Each item: (FFFE,E000) with length 10, then the US element.
    EXPECT_EQ(bytes.substr(12, 8), std::string("\xFE\xFF\x00\xE0\x0A\x00\x00\x00", 8));
    // The low byte comes first in the tag, the length and the value 7. "US" may follow \x00
    // directly because U is no hex digit; a letter from A to F would be taken into the escape.
    EXPECT_EQ(bytes.substr(20, 10), std::string("\x28\x00\x10\x00US\x02\x00\x07\x00", 10));
}

TEST(DicomWriter, DatesTimesAndNumbersAsTheirTexts)
{
    TDicomVR_TM time;
    // Milliseconds are written with three digits, so 5 becomes ".005". When they are zero, as in
    // the next case, the fraction is left out.
    time.SetValue(EncodeTime(10, 20, 30, 5));
    EXPECT_EQ(time.Value, "102030.005");
    time.SetValue(EncodeDateTime(2019, 3, 7, 10, 20, 30, 0));
    EXPECT_EQ(time.Value, "102030");
    TDicomVR_DA date;
    // The time of day is dropped without rounding, so 23:59 stays on the same day.
    date.SetValue(EncodeDateTime(2019, 3, 7, 23, 59, 0, 0));
    EXPECT_EQ(date.Value, "20190307");
    TDicomVR_IS integer;
    integer.SetValue(-42);
    EXPECT_EQ(integer.Value, "-42");

    struct TCase {
        double number;
        const char* text;
    } exact[] = {{-40, "-40"}, {0.2, "0.2"}, {-29.8, "-29.8"}, {1000, "1000"}, {-1000, "-1000"}};
    for (const TCase& c : exact) {
        TDicomVR_DS ds;
        ds.SetValue(c.number);
        EXPECT_EQ(ds.Value, c.text);
    }
    // Numbers whose general form is longer than a decimal string may be still fit, close.
    for (double number : {1.0 / 3, -2.0 / 3 * 1e-7, 123456789.123456789, -1.234567890123e-200}) {
        TDicomVR_DS ds;
        ds.SetValue(number);
        EXPECT_LE(ds.Value.size(), 16u) << ds.Value;
        // Fitting into 16 characters costs digits, hence the relative tolerance. In the last
        // number the sign and "e-200" take 6 characters, which leaves 10 for the digits and the
        // point.
        EXPECT_NEAR(ds.GetValue(), number, std::abs(number) * 1e-9) << ds.Value;
    }
}

TEST(DicomWriter, NewUidsAreUuidNumbersUnderTwoTwentyFive)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string uid = NewDicomUid();
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        ASSERT_EQ(uid.rfind("2.25.", 0), 0u) << uid;
        EXPECT_LE(uid.size(), 64u);
        const std::string number = uid.substr(5);
        EXPECT_THAT(number, ::testing::MatchesRegex("[1-9][0-9]*|0"));
        // 2^128 is about 3.4e38, a number of 39 digits. With the 5 characters of "2.25." a UID has
        // at most 44, well within the limit of 64.
        EXPECT_LE(number.size(), 39u);  // below 2^128
        seen.insert(uid);
    }
    // The set drops duplicates, so a repeated UID would leave fewer than 200 entries.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(DicomWriter, RefusesImplicitVrBeforeWritingAnything)
{
    TStringStream stream;
    // Built outside the try block, so the expected exception has to come from
    // WriteFileMetaInformation.
    TDicomWriter writer(&stream, nullptr, false);
    try {
        writer.WriteFileMetaInformation("1.2.3", "1.2.3.4", kImplicitLE, "OB_101", "1.2.3.5");
        FAIL() << "implicit VR was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, std::string("TDicomWriter.Create: TransferSyntax ") + kImplicitLE + " not implemented");
    }
    // Not even the preamble may have been written when the transfer syntax is refused.
    EXPECT_TRUE(stream.DataString().empty());
}

TEST(DicomWriter, GroupLengthCountsTheMetaElements)
{
    TStringStream stream;
    TDicomWriter writer(&stream, nullptr, false);
    writer.WriteFileMetaInformation("1.2.840.10008.5.1.4.1.1.2", "1.2.345", kExplicitLE, "OB_101", "1.2.3");
    TDicomDataElements data;
    data.AddUS(0x00280010, 1);
    writer.WriteDataElements(data);
    const std::string& bytes = stream.DataString();
    ASSERT_EQ(bytes.substr(128, 4), "DICM");
    // After the 128-byte preamble and "DICM" comes (0002,0000), a UL of 4 bytes. Its header fills
    // bytes 132 to 139 and its value 140 to 143, so the counted part of the group starts at 144.
    EXPECT_EQ(bytes.substr(132, 8), std::string("\x02\x00\x00\x00UL\x04\x00", 8));
    uint32_t groupLength = 0;
    std::memcpy(&groupLength, bytes.data() + 140, 4);
    // The data set's first element (0028,0010) follows the group exactly.
    EXPECT_EQ(bytes.substr(144 + groupLength, 4), std::string("\x28\x00\x10\x00", 4));
    // The last 10 bytes are the data set's one US element, 8 of header and 2 of value.
    EXPECT_EQ(bytes.size(), 144 + groupLength + 10);
}

TEST(DicomWriter, WritesAFileDcmdumpAndOurReaderRead)
{
    if (std::string(OB_DCMDUMP).empty()) GTEST_SKIP() << "dcmdump is not installed";
    // The process id keeps parallel test runs from writing to the same file.
    const std::string file =
        (std::filesystem::temp_directory_path() / Format("ob_dicom_writer_%d.dcm", static_cast<int>(getpid())))
            .string();
    const std::string uid = NewDicomUid();
    {
        // The inner block destroys the writer, so that the file is finished before dcmdump and our
        // reader open it.
        TDicomWriter writer(file, nullptr);
        writer.WriteFileMetaInformation("1.2.840.10008.5.1.4.1.1.2", uid, kExplicitLE, "OB_101", "1.2.3");
        TDicomDataElements data;
        data.AddCS(0x00080008, std::vector<std::string>{"ORIGINAL", "PRIMARY", "AXIAL"});
        data.AddUI(0x00080016, "1.2.840.10008.5.1.4.1.1.2");
        // The same UID goes into the file meta group and the data set; dcmdump's output is
        // searched for it under (0002,0003).
        data.AddUI(0x00080018, uid);
        data.AddDA(0x00080020, EncodeDate(2019, 3, 7));
        data.AddTM(0x00080030, EncodeTime(14, 5, 0, 5));
        data.AddPN(0x00100010, "Doe^Jane");
        data.AddDS(0x00280030, {0.2, 0.25});
        data.AddIS(0x00200013, 12);
        data.AddFD(0x00189328, 4000.5);
        TDicomVR_SQ* sequence = data.AddSQ(0x00289110);
        auto item = std::make_unique<TDicomDataElements>();
        // A value inside a sequence item, so the dump also shows whether the nested lengths were
        // right.
        item->AddDS(0x00180050, {0.125});
        sequence->AddItem(std::move(item));
        writer.WriteDataElements(data);
    }
    int code = -1;
    const std::string dump = RunCommand(Format("%s -q %s 2>&1", ShellQuote(OB_DCMDUMP), ShellQuote(file)), &code);
    EXPECT_EQ(code, 0) << dump;
    EXPECT_THAT(dump, ::testing::HasSubstr("(0002,0003) UI [" + uid + "]"));
    EXPECT_THAT(dump, ::testing::HasSubstr("(0008,0008) CS [ORIGINAL\\PRIMARY\\AXIAL]"));
    EXPECT_THAT(dump, ::testing::HasSubstr("(0008,0020) DA [20190307]"));
    EXPECT_THAT(dump, ::testing::HasSubstr("(0008,0030) TM [140500.005]"));
    EXPECT_THAT(dump, ::testing::HasSubstr("(0010,0010) PN [Doe^Jane]"));
    EXPECT_THAT(dump, ::testing::HasSubstr("(0018,0050) DS [0.125]"));
    EXPECT_THAT(dump, ::testing::HasSubstr("(0018,9328) FD 4000.5"));
    EXPECT_THAT(dump, ::testing::HasSubstr("(0020,0013) IS [12]"));
    EXPECT_THAT(dump, ::testing::HasSubstr("(0028,0030) DS [0.2\\0.25]"));
    EXPECT_THAT(dump, ::testing::Not(::testing::HasSubstr("E:")));

    TDicomReader reader(new TFileStream(file, fmOpenRead), 1, true, file);
    // The meta element comes from the same list as the elements of the data set.
    EXPECT_EQ(reader.DataElements->GetUI(0x00020003), uid);
    EXPECT_EQ(reader.DataElements->GetIS(0x00200013), 12);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace orbenta::dicom_writer_test
