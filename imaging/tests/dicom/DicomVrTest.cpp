/*
 * Checks the DICOM value classes on their own, without a file: a test sets the public Value, calls
 * GetValue and compares the converted result or the exception. An options object passed by pointer
 * decides how strictly text is checked, and tests swap it to see the same class refuse or accept.
 * Refused text raises EDicomVrException, while text that passes those checks but cannot be
 * converted can end in EConvertError. The last tests cover cloning, assignment, and the ownership
 * of streams and sequence items.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "imaging/dicom/DicomDataElements.h"
#include "imaging/dicom/DicomVr.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

TEST(DicomVrCodes, LettersAndTagTexts)
{
    // The first letter is the low byte: 'C' is 0x43 and 'S' is 0x53, which gives 0x5343. Two VR
    // letters read as a little endian 16-bit number therefore match the code directly.
    EXPECT_EQ(DicomVr::CS, 0x5343);
    EXPECT_EQ(DicomVr::OB, 0x424F);
    EXPECT_EQ(DicomVr::SQ, 0x5153);
    EXPECT_EQ(DicomVrToStr(DicomVr::UR), "UR");
    EXPECT_EQ(DicomTagToStr(0x00280010), "0028:0010");
    EXPECT_EQ(DicomTagToStr(0x7FE00010), "7fe0:0010");
    EXPECT_EQ(DicomTagToStr(0xFFFEE0DD), "fffe:e0dd");
}

TEST(DicomVrCodes, PaddingTypes)
{
    EXPECT_EQ(DicomGetPaddingType(DicomVr::PN), DicomPaddingSpace);
    EXPECT_EQ(DicomGetPaddingType(DicomVr::UR), DicomPaddingSpace);
    EXPECT_EQ(DicomGetPaddingType(DicomVr::UI), DicomPaddingZero);
    EXPECT_EQ(DicomGetPaddingType(DicomVr::OB), DicomPaddingZero);
    EXPECT_EQ(DicomGetPaddingType(DicomVr::OW), DicomPaddingNone);
    EXPECT_EQ(DicomGetPaddingType(DicomVr::SQ), DicomPaddingNone);
    try {
        DicomGetPaddingType(DicomVrCode('Z', 'Z'));
        // FAIL() records the failure and returns, so the test does not go on when the expected
        // exception is missing.
        FAIL() << "unknown VR accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "GetPaddingType: unknown for valuetype ZZ");
    }
}

// Every checking getter, under validation mode 1 and 0.
TEST(DicomVrText, CheckedGetters)
{
    // The default options are the strict ones; lax differs from them in ValidationMode alone.
    TDicomVrOptions strict;
    TDicomVrOptions lax;
    lax.ValidationMode = 0;

    TDicomVR_CS cs(&strict);
    cs.Value = "  ABC ";
    EXPECT_EQ(cs.GetValue(), "ABC");
    // 20 letters, 4 more than a CS value may have. The message quotes the whole text, and the
    // exception also carries the VR and the class name.
    cs.Value = "ABCDEFGHIJKLMNOPQRST";
    try {
        cs.GetValue();
        FAIL();
    } catch (const EDicomVrException& e) {
        EXPECT_EQ(e.Message, "\"ABCDEFGHIJKLMNOPQRST\" exceeds maximum length of 16 characters");
        EXPECT_EQ(e.VR, DicomVr::CS);
        EXPECT_EQ(e.VrClassName, "TDicomVR_CS");
    }
    cs.Options = &lax;
    // Mode 0 drops the length check but still trims the blanks at both ends.
    cs.Value = " ABCDEFGHIJKLMNOPQRST ";
    EXPECT_EQ(cs.GetValue(), "ABCDEFGHIJKLMNOPQRST");
    cs.Options = &strict;
    // The lower case "i" is the offending character; the length of 8 is fine.
    cs.Value = "ORIGiNAL";
    try {
        cs.GetValue();
        FAIL();
    } catch (const EDicomVrException& e) {
        EXPECT_EQ(e.Message, "\"ORIGiNAL\" contains invalid character \"i\"");
    }
    cs.Options = nullptr;  // no options validates like mode 1
    EXPECT_THROW(cs.GetValue(), EDicomVrException);

    TDicomVR_UI ui(&strict);
    ui.Value = "1.2.840.10008.1.2.1";
    EXPECT_EQ(ui.GetValue(), "1.2.840.10008.1.2.1");
    // The trailing blank is kept, so strict mode refuses it as part of the UID, and lax mode
    // returns it unchanged.
    ui.Value = "1.2.3 ";  // not trimmed
    EXPECT_THROW(ui.GetValue(), EDicomVrException);
    ui.Options = &lax;
    EXPECT_EQ(ui.GetValue(), "1.2.3 ");
}

TEST(DicomVrText, NumbersFromText)
{
    TDicomVrOptions strict;
    TDicomVR_IS is(&strict);
    is.Value = " 42";
    EXPECT_EQ(is.GetValue(), 42);
    is.Value = "-7";
    EXPECT_EQ(is.GetValue(), -7);
    is.Value = "4x2";
    EXPECT_THROW(is.GetValue(), EDicomVrException);
    // 13 digits, one more than the 12 characters an IS value may have.
    is.Value = "1234567890123";
    EXPECT_THROW(is.GetValue(), EDicomVrException);
    // Empty text is an error for IS, whereas the DS below gives 0.0 for it.
    is.Value = "";
    EXPECT_THROW(is.GetValue(), EConvertError);

    TDicomVR_DS ds(&strict);
    EXPECT_EQ(ds.GetValue(), 0.0);
    ds.Value = "0.25";
    EXPECT_EQ(ds.GetValue(), 0.25);
    ds.Value = "-1.5E2";
    EXPECT_EQ(ds.GetValue(), -150.0);
    // The decimal comma is refused by the character check, so this raises an exception instead of
    // giving the fallback value.
    ds.Value = "0,25";
    EXPECT_THROW(ds.GetValue(), EDicomVrException);
    ds.Value = "1.2.3";  // allowed characters, no number: reported, then the fallback
    EXPECT_EQ(ds.GetValue(), 1.7e308);
}

TEST(DicomVrText, DecimalSeparatorIgnoresLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because the next setlocale call may overwrite the text behind the
    // pointer.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    TDicomVR_DS ds;
    ds.Value = "0.25";
    const double value = ds.GetValue();
    // The locale belongs to the whole process, so it is put back before the result is checked.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(value, 0.25);
}

TEST(DicomVrText, Dates)
{
    TDicomVrOptions strict;
    TDicomVR_DA da(&strict);
    EXPECT_EQ(da.GetValue(), 0.0);
    // Eight NUL bytes count as no date, just like empty text.
    da.Value = std::string(8, '\0');
    EXPECT_EQ(da.GetValue(), 0.0);
    da.Value = "20240229";
    EXPECT_EQ(da.GetValue(), EncodeDate(2024, 2, 29));
    da.Value = "202402";  // passes the length check, then the day is empty
    try {
        da.GetValue();
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "'' is not a valid integer value");
    }
    da.Value = "202402291";
    try {
        da.GetValue();
        FAIL();
    } catch (const EDicomVrException& e) {
        EXPECT_EQ(e.Message, "\"202402291\" should have 8 characters");
    }
    // Has the right length of 8, so it is the hyphens that get it refused.
    da.Value = "2024-02-";
    EXPECT_THROW(da.GetValue(), EDicomVrException);
    // Well-formed digits, but 2023 has no 29 February: the error comes from the date conversion
    // and has a different type.
    da.Value = "20230229";
    EXPECT_THROW(da.GetValue(), EConvertError);
}

struct TimeCase {
    const char* text;
    int hour, minute, second, millisecond;  // -1: the text is refused
};

TEST(DicomVrText, Times)
{
    // The fraction is rounded to milliseconds: .0005 is 0.5 ms and gives 0, .0015 is 1.5 ms and
    // gives 2. For 235959.9999 the 999.9 ms stay at 999 and do not carry into the next day. A
    // fraction needs seconds before it, so "1030.5" is refused.
    const TimeCase cases[] = {
        {"1030", 10, 30, 0, 0},          {"10:30", 10, 30, 0, 0},           {"103000", 10, 30, 0, 0},
        {"103000.5", 10, 30, 0, 500},    {"103000.123456", 10, 30, 0, 123}, {"235959.9999", 23, 59, 59, 999},
        {"10:30:00.25", 10, 30, 0, 250}, {"10 30", 10, 30, 0, 0},           {"000000.0005", 0, 0, 0, 0},
        {"000000.0015", 0, 0, 0, 2},     {"10", -1, 0, 0, 0},               {"1:30", -1, 0, 0, 0},
        {"10:3000", -1, 0, 0, 0},        {"10.5", -1, 0, 0, 0},             {"1030.5", -1, 0, 0, 0},
        {"103000.1234567", -1, 0, 0, 0}, {"10:30:", -1, 0, 0, 0},           {"::", -1, 0, 0, 0},
    };
    // Mode 0 leaves the refusals to the time parser itself, whose message is checked below.
    TDicomVrOptions lax;
    lax.ValidationMode = 0;
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.text);
        TDicomVR_TM tm(&lax);
        tm.Value = c.text;
        if (c.hour < 0) {
            try {
                tm.GetValue();
                ADD_FAILURE() << "accepted";
            } catch (const EDicomVrException& e) {
                EXPECT_EQ(e.Message, std::string("TDicomVR_TM.GetValue: Invalid format (\"") + c.text + "\")");
            }
            continue;
        }
        uint16_t h, m, s, ms;
        DecodeTime(tm.GetValue(), h, m, s, ms);
        EXPECT_EQ(h, c.hour);
        EXPECT_EQ(m, c.minute);
        EXPECT_EQ(s, c.second);
        EXPECT_EQ(ms, c.millisecond);
    }
    TDicomVR_TM empty;
    EXPECT_EQ(empty.GetValue(), 0.0);
    TDicomVR_TM tooLong;  // mode 1 checks the length first
    tooLong.Value = "10:30:00.1234567";
    EXPECT_THROW(tooLong.GetValue(), EDicomVrException);
    TDicomVR_TM outOfRange;
    // The form is right but hour 25 does not exist, so the conversion fails and not the format
    // check.
    outOfRange.Value = "2500";
    EXPECT_THROW(outOfRange.GetValue(), EConvertError);
}

TEST(DicomVrValues, CloneKeepsClassOptionsAndValue)
{
    TDicomVrOptions options;
    TDicomVR_PN pn(&options);
    pn.Value = "Doe^John";
    auto copy = pn.Clone();
    EXPECT_EQ(copy->ClassName(), "TDicomVR_PN");
    // The clone holds the same options pointer, not a copy, so the options object has to outlive
    // the clones too.
    EXPECT_EQ(copy->Options, &options);
    EXPECT_EQ(dynamic_cast<TDicomVR_PN&>(*copy).Value, "Doe^John");

    TDicomVR_US us;
    us.SetValue(512);
    auto usCopy = us.Clone();
    EXPECT_EQ(dynamic_cast<TDicomVR_US&>(*usCopy).Value, 512);
    usCopy->Clear();
    EXPECT_EQ(dynamic_cast<TDicomVR_US&>(*usCopy).Value, 0);

    TDicomVR_UL ul;
    TDicomVR_AT at;
    // Assign refuses a source of another class, even between two binary values of four bytes each.
    EXPECT_THROW(ul.Assign(at), EConvertError);
    EXPECT_THROW(pn.Assign(us), EConvertError);
}

TEST(DicomVrValues, BinaryCloneOwnsACopy)
{
    TStringStream source(std::string("xxABCDEFyy"));
    // The value covers 6 bytes from position 2 of a stream it does not own, "ABCDEF". Offsets
    // count from there, so reading 3 bytes at offset 1 gives "BCD".
    auto value = std::make_unique<TDicomVR_OB>(&source, nullptr, 6, 2, false);
    char buffer[8] = {};
    EXPECT_EQ(value->ReadBytes(buffer, 1, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "BCD");

    auto copy = value->Clone();
    // The original goes first, so the reads below prove that the clone does not depend on it.
    value.reset();
    auto& binary = dynamic_cast<TDicomStreamVR&>(*copy);
    EXPECT_TRUE(binary.OwnsStream);
    EXPECT_NE(binary.Stream, &source);
    EXPECT_EQ(binary.StartPosition, 0);
    EXPECT_EQ(binary.Length, 6u);
    char all[8] = {};
    // Asks for 8 bytes but gets 6, because reading stops at the end of the value.
    EXPECT_EQ(binary.ReadBytes(all, 0, 8), 6);
    EXPECT_EQ(std::string(all, 6), "ABCDEF");

    TDicomVR_OW empty;
    EXPECT_EQ(empty.ReadBytes(buffer, 0, 4), 0);
}

TEST(DicomVrValues, SequenceOwnsItemsItOwns)
{
    TDicomVR_SQ sequence;
    auto owned = std::make_unique<TDicomDataElements>();
    // Lives on the stack, so the sequence must not delete it; that is what the false passed to
    // AddItem says.
    TDicomDataElements notOwned;
    EXPECT_EQ(sequence.AddItem(std::move(owned)), 0);
    EXPECT_EQ(sequence.AddItem(&notOwned, false), 1);
    sequence.SetItemData(1, 1234);
    EXPECT_EQ(sequence.GetItemData(1), 1234);
    EXPECT_EQ(sequence.GetItem(1), &notOwned);
    EXPECT_THROW(sequence.GetItem(2), EListError);

    auto copy = sequence.Clone();
    auto& copied = dynamic_cast<TDicomVR_SQ&>(*copy);
    ASSERT_EQ(copied.GetItemCount(), 2);
    EXPECT_NE(copied.GetItem(1), &notOwned);  // every item of a clone is an owned clone
    sequence.Clear();
    EXPECT_EQ(sequence.GetItemCount(), 0);
}

}  // namespace
}  // namespace orbenta
