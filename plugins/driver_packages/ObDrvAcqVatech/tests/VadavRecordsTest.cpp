// The VADAV sensor libraries' records read from bytes laid out by hand at the libraries' offsets
// (ANSI and wide), the sensor status texts, and the "Capture application" values of the sensor
// ini file with the processing mode and calibration flags that follow from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavCaptureSettings.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavRecords.h"

namespace orbenta::VatechVadav {
namespace {

// Writes the lowest byte first, whatever the byte order of the machine: -5 becomes FB FF FF FF.
// The value goes through uint32_t so that shifting a negative number is well defined. The caller
// must leave four bytes from At on, as nothing checks the range.
void PutInt32(std::vector<uint8_t>& Bytes, size_t At, int32_t Value)
{
    const auto value = static_cast<uint32_t>(Value);
    Bytes[At] = uint8_t(value);
    Bytes[At + 1] = uint8_t(value >> 8);
    Bytes[At + 2] = uint8_t(value >> 16);
    Bytes[At + 3] = uint8_t(value >> 24);
}

// ASCII text as ANSI bytes or UTF-16LE units.
void PutText(std::vector<uint8_t>& Bytes, size_t At, const std::u16string& Text, bool Wide)
{
    // No terminator is written. A text ends only because the caller filled the bytes after it with
    // zeros, which lets other tests fill a field to its last character.
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Wide) {
            Bytes[At + 2 * i] = uint8_t(Text[i]);
            Bytes[At + 2 * i + 1] = uint8_t(Text[i] >> 8);
        } else {
            // Keeps just the low byte of each unit, so ANSI texts in these tests have to stay
            // within ASCII.
            Bytes[At + i] = uint8_t(Text[i]);
        }
    }
}

// Size and offsets are in bytes for both forms. They are written out here and not taken from the
// code under test, so a wrong offset there cannot confirm itself.
struct TSensorLayout {
    bool Wide;
    size_t Size, SerialId, ModelTitle, IniName, DllName, CalibrationFolder;
};
// Each offset is the previous one plus its field. In ANSI, 28 + 32 = 60, 60 + 32 = 92, 92 + 192 =
// 284, 284 + 192 = 476 and 476 + 256 = 732, the size. The wide form doubles the text fields but
// not the 28 bytes before them.
const TSensorLayout kSensorLayouts[] = {
    {false, 732, 28, 60, 92, 284, 476},
    {true, 1436, 28, 92, 156, 540, 924},
};

std::vector<uint8_t> HandMadeSensorRecord(const TSensorLayout& Layout)
{
    // The zeros end the texts and also fill bytes 12 to 27, which no line here sets. The encoder
    // must write zeros there too, since its result is compared byte for byte.
    std::vector<uint8_t> bytes(Layout.Size, 0);
    PutInt32(bytes, 0, 0x1234);
    PutInt32(bytes, 4, -5);
    PutInt32(bytes, 8, 2);
    PutText(bytes, Layout.SerialId, u"SN-0042", Layout.Wide);
    PutText(bytes, Layout.ModelTitle, u"EzSensor 1.5", Layout.Wide);
    PutText(bytes, Layout.IniName, u"C:\\Sensor\\EzSensor.ini", Layout.Wide);
    PutText(bytes, Layout.DllName, u"C:\\Sensor\\EzSensor.dll", Layout.Wide);
    PutText(bytes, Layout.CalibrationFolder, u"C:\\Sensor\\Calib", Layout.Wide);
    return bytes;
}

// The same values as HandMadeSensorRecord, in the order of the struct's fields; a change to one
// has to be made in both.
TVadavSensorInfo ExpectedSensor()
{
    return {0x1234, -5, 2, "SN-0042", "EzSensor 1.5", "C:\\Sensor\\EzSensor.ini", "C:\\Sensor\\EzSensor.dll",
            "C:\\Sensor\\Calib"};
}

TEST(VadavSensorRecord, ReadsAndWritesTheLibrariesLayoutInBothForms)
{
    for (const TSensorLayout& layout : kSensorLayouts) {
        SCOPED_TRACE(layout.Wide ? "wide" : "ANSI");
        // Checked first because the decoder gets a pointer without a length: if it expected a
        // larger record, it would read past the vector.
        ASSERT_EQ(VadavSensorRecordSize(layout.Wide), layout.Size);
        const std::vector<uint8_t> bytes = HandMadeSensorRecord(layout);
        EXPECT_EQ(DecodeVadavSensorRecord(bytes.data(), layout.Wide), ExpectedSensor());
        EXPECT_EQ(EncodeVadavSensorRecord(ExpectedSensor(), layout.Wide), bytes);
    }
}

TEST(VadavSensorRecord, TextsFillingTheirFieldStopAtItsEnd)
{
    for (const TSensorLayout& layout : kSensorLayouts) {
        SCOPED_TRACE(layout.Wide ? "wide" : "ANSI");
        std::vector<uint8_t> bytes(layout.Size, 0);
        // 32 characters leave no room for a terminator, and the next field starts right behind
        // them. A decoder that looked only for a zero would run on from the S into the T. The
        // calibration folder is the last field, where it would leave the record.
        PutText(bytes, layout.SerialId, std::u16string(32, u'S'), layout.Wide);
        PutText(bytes, layout.ModelTitle, std::u16string(32, u'T'), layout.Wide);
        PutText(bytes, layout.CalibrationFolder, std::u16string(256, u'C'), layout.Wide);
        const TVadavSensorInfo sensor = DecodeVadavSensorRecord(bytes.data(), layout.Wide);
        EXPECT_EQ(sensor.SerialId, std::string(32, 'S'));
        EXPECT_EQ(sensor.ModelTitle, std::string(32, 'T'));
        EXPECT_EQ(sensor.CalibrationFolder, std::string(256, 'C'));
        // Written back, a full-length text keeps room for its terminator.
        const std::vector<uint8_t> written = EncodeVadavSensorRecord(sensor, layout.Wide);
        // The encoder gives up the last character for the terminator, so 32 characters come back
        // as 31.
        EXPECT_EQ(DecodeVadavSensorRecord(written.data(), layout.Wide).SerialId, std::string(31, 'S'));
    }
}

TEST(VadavSensorRecord, WideTextsKeepCharactersOutsideAscii)
{
    std::vector<uint8_t> bytes(VadavSensorRecordSizeWide, 0);
    // 92 is the offset of the model title in the wide layout. The two characters outside ASCII,
    // U+00F6 and U+00B5, must each come back as two UTF-8 bytes, C3 B6 and C2 B5.
    PutText(bytes, 92, u"Sens\u00f6r \u00b5", true);
    EXPECT_EQ(DecodeVadavSensorRecord(bytes.data(), true).ModelTitle, "Sens\xc3\xb6r \xc2\xb5");
}

TEST(VadavSensorRecord, ArrayIsBoundedByTheCountTenSensorsAndTheBytes)
{
    struct TCase {
        int32_t Count;
        size_t Records;
        size_t Expected;
    };
    // The result is the smallest of the count, ten and the whole records present, and a negative
    // count reads none. In the last case only the 100 extra bytes exist, less than one record of
    // 732 or 1436 bytes, so nothing is read despite the count of 1.
    const TCase cases[] = {{3, 3, 3}, {12, 12, 10}, {3, 2, 2}, {0, 3, 0}, {-4, 3, 0}, {1, 0, 0}};
    for (const bool wide : {false, true}) {
        for (const TCase& test : cases) {
            SCOPED_TRACE(::testing::Message() << (wide ? "wide " : "ANSI ") << test.Count << " of " << test.Records);
            std::vector<uint8_t> bytes;
            for (size_t i = 0; i < test.Records; ++i) {
                TVadavSensorInfo sensor = ExpectedSensor();
                // Numbers the records, so the check at the end also proves their order.
                sensor.PID = int32_t(i);
                const std::vector<uint8_t> record = EncodeVadavSensorRecord(sensor, wide);
                bytes.insert(bytes.end(), record.begin(), record.end());
            }
            // A partial record after the whole ones is not read.
            bytes.resize(bytes.size() + 100, 0x41);
            const std::vector<TVadavSensorInfo> sensors =
                DecodeVadavSensorRecords(bytes.data(), bytes.size(), test.Count, wide);
            ASSERT_EQ(sensors.size(), test.Expected);
            for (size_t i = 0; i < sensors.size(); ++i) EXPECT_EQ(sensors[i].PID, int32_t(i));
        }
    }
}

TEST(VadavSensorStatus, TextsOfTheStatusCodes)
{
    // Negative codes without a text of their own fall back to "Errorcode" and the number, even -9,
    // which lies between known ones. Zero and positive codes are no errors and give an empty text.
    const std::pair<int32_t, std::string> cases[] = {
        {-1, "driver isn't installed"},
        {-5, "device is busy by another application"},
        {-8, "wrong value of model's tag"},
        {-20, "'DeviceInterfaceDetail' fault"},
        {-23, "can't read serial ID from connected detector"},
        {-9, "Errorcode -9"},
        {-99, "Errorcode -99"},
        {0, ""},
        {7, ""},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(VadavSensorStatusText(status), text) << status;
}

// Byte offsets of the fields that move between the callbacks. The three words at 0, 4 and 8 stay
// in place in every layout.
struct TCallbackCase {
    TVadavCallbackKind Kind;
    bool Wide;
    size_t Message, Count, Continue, UserParam;
};
// The message has 256 characters, so each wide layout puts the later fields 256 bytes further on
// than its ANSI twin: 288 becomes 544. UserParam follows Continue directly. In the calibration and
// processing records it sits at offsets such as 556, not a multiple of 8, so with 8-byte pointers
// it is unaligned.
const TCallbackCase kCallbackCases[] = {
    {TVadavCallbackKind::Acquisition, true, 16, 544, 548, 552},
    {TVadavCallbackKind::Acquisition, false, 16, 288, 292, 296},
    {TVadavCallbackKind::Calibration, true, 12, 540, 552, 556},
    {TVadavCallbackKind::Calibration, false, 12, 284, 296, 300},
    {TVadavCallbackKind::Processing, true, 12, 532, 544, 548},
    {TVadavCallbackKind::Processing, false, 12, 276, 288, 292},
};

std::vector<uint8_t> HandMadeCallbackRecord(const TCallbackCase& Case, uintptr_t UserParam)
{
    // UserParam is the last field, so the record ends one pointer after its offset and its size
    // depends on the platform's pointer width.
    std::vector<uint8_t> bytes(Case.UserParam + sizeof(void*), 0);
    PutInt32(bytes, 0, 0x7777);
    PutInt32(bytes, 4, 3);
    PutInt32(bytes, 8, VadavEventCodeExposureProgress);
    PutText(bytes, Case.Message, u"Sensor disconnected", Case.Wide);
    PutInt32(bytes, Case.Count, 65);
    PutInt32(bytes, Case.Continue, 1);
    for (size_t i = 0; i < sizeof(void*); ++i) bytes[Case.UserParam + i] = uint8_t(uint64_t(UserParam) >> (8 * i));
    return bytes;
}

TEST(VadavCallbackRecord, ReadsEachCallbacksLayoutAndClearsOnlyTheContinueWord)
{
    // Every byte is different, so a swapped or dropped one shows. The mask keeps the low half,
    // 0x05060708, where pointers have 32 bits.
    const auto userParam = uintptr_t(0x0102030405060708ull & UINTPTR_MAX);
    for (const TCallbackCase& test : kCallbackCases) {
        SCOPED_TRACE(::testing::Message() << int(test.Kind) << (test.Wide ? " wide" : " ANSI"));
        std::vector<uint8_t> bytes = HandMadeCallbackRecord(test, userParam);
        ASSERT_EQ(VadavCallbackLayout(test.Kind, test.Wide).Size, bytes.size());
        const TVadavCallbackRecord callback = DecodeVadavCallbackRecord(bytes.data(), test.Kind, test.Wide);
        EXPECT_EQ(callback.EventKind, 3);
        EXPECT_EQ(callback.EventCode, VadavEventCodeExposureProgress);
        EXPECT_EQ(callback.Message, "Sensor disconnected");
        EXPECT_EQ(callback.Count, 65);
        EXPECT_EQ(callback.Continue, 1);
        EXPECT_EQ(callback.UserParam, userParam);
        // A decoded record has no place for the first word, 0x7777 here, so encoding it again
        // gives 0 there and the same bytes everywhere else.
        EXPECT_EQ(EncodeVadavCallbackRecord(callback, test.Kind, test.Wide), [&] {
            std::vector<uint8_t> expected = bytes;
            PutInt32(expected, 0, 0);  // the unused word is not carried
            return expected;
        }());

        std::vector<uint8_t> cleared = bytes;
        ClearVadavCallbackContinue(cleared.data(), test.Kind, test.Wide);
        // The hand-made record gets the same change at the known offset. Comparing all the bytes
        // then shows that clearing touched no other field.
        PutInt32(bytes, test.Continue, 0);
        EXPECT_EQ(cleared, bytes);
    }
}

TEST(VadavCallbackRecord, MessageFillingItsFieldEndsBeforeTheCount)
{
    for (const TCallbackCase& test : kCallbackCases) {
        // Filled with 0x42 and not with zeros, so no terminator follows the message and the
        // decoder has to stop after 256 characters by itself.
        std::vector<uint8_t> bytes(test.UserParam + sizeof(void*), 0x42);
        PutText(bytes, test.Message, std::u16string(256, u'm'), test.Wide);
        EXPECT_EQ(DecodeVadavCallbackRecord(bytes.data(), test.Kind, test.Wide).Message, std::string(256, 'm'));
    }
}

TEST(VadavCaptureSettings, PixelSpacingInMicrometres)
{
    const std::string badX = "Error converting Vadav ini value 'x' to floating point (key: 'DICOMPixSpacing') ";
    struct TCase {
        std::string Text;
        double X, Y;
        std::vector<std::string> Messages;
    };
    // One number serves both axes, and an unreadable second one falls back to the first: "0.02\x"
    // gives 20 and 20. An unreadable first one gives X = 0 while Y keeps its own value. The
    // message quotes just the part that failed. "0,02" is refused whole, not read as 0, and 1e400
    // is beyond the range of a double.
    const TCase cases[] = {
        {"0.02\\0.02", 20, 20, {}},
        {"0.02\\0.035", 20, 35, {}},
        {"0.02", 20, 20, {}},
        {" 0.019 ", 19, 19, {}},
        {"0.02\\x", 20, 20, {badX}},
        {"x", 0, 0, {badX}},
        {"x\\0.02", 0, 20, {badX}},
        {"0,02", 0, 0, {"Error converting Vadav ini value '0,02' to floating point (key: 'DICOMPixSpacing') "}},
        {"", 0, 0, {"Error converting Vadav ini value '' to floating point (key: 'DICOMPixSpacing') "}},
        {"1e400", 0, 0, {"Error converting Vadav ini value '1e400' to floating point (key: 'DICOMPixSpacing') "}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Text);
        const TVadavPixelSpacing spacing = ParseVadavPixelSpacing(test.Text);
        EXPECT_DOUBLE_EQ(spacing.X, test.X);
        EXPECT_DOUBLE_EQ(spacing.Y, test.Y);
        EXPECT_EQ(spacing.Messages, test.Messages);
        // X decides: "x\0.02" has a Y of 20 and still counts as having no pixel size.
        EXPECT_EQ(spacing.HasPixelSize(), test.X > 0);
    }
    EXPECT_FALSE(ParseVadavPixelSpacing("-0.02").HasPixelSize());
}

TEST(VadavCaptureSettings, CropValuesAreIntegers)
{
    // One list is passed to every call and is only added to, so the final comparison also checks
    // the order of the messages and that the valid values left none.
    std::vector<std::string> messages;
    EXPECT_EQ(ParseVadavIniInteger("12", "BMPCropLeft", messages), 12);
    EXPECT_EQ(ParseVadavIniInteger("-3", "BMPCropTop", messages), -3);
    EXPECT_TRUE(messages.empty());
    // A fraction is not cut to 1 but rejected, giving 0 and a message. The same happens to
    // 99999999999, which exceeds the 32-bit maximum of 2147483647.
    EXPECT_EQ(ParseVadavIniInteger("1.5", "BMPCropRight", messages), 0);
    EXPECT_EQ(ParseVadavIniInteger("99999999999", "BMPCropBottom", messages), 0);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Error converting Vadav ini value '1.5' to integer (key: 'BMPCropRight') ",
                            "Error converting Vadav ini value '99999999999' to integer (key: 'BMPCropBottom') "}));
}

TEST(VadavCaptureSettings, ProcessingModeFromTheIndexList)
{
    struct TCase {
        std::string List;
        int32_t Index;
        bool Ok;
        int32_t Mode;
        std::string Warning, Error;
    };
    // The index counts from 0, and any run of blanks or tabs is one separator, so index 3 of the
    // fourth list is 550. An index outside the list, even an empty one, is only a warning and
    // gives mode 1. An entry that is no number is an error: Ok is false and the mode 0.
    const TCase cases[] = {
        {"1 2 3", 5, true, 1, "Image processing mode index 5 out of range\"", ""},
        {"1 2 3", -1, true, 1, "Image processing mode index -1 out of range\"", ""},
        {"", 3, true, 1, "Image processing mode index 3 out of range\"", ""},
        {"10  20\t30 550", 3, true, 550, "", ""},
        {"1 2 x 4", 2, false, 0, "", "Invalid Image processing mode 'x'"},
        {"7 8 9 -2", 3, true, -2, "", ""},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.List << " @" << test.Index);
        const TVadavProcessingMode mode = ChooseVadavProcessingMode(test.List, test.Index);
        EXPECT_EQ(mode.Ok, test.Ok);
        EXPECT_EQ(mode.Mode, test.Mode);
        EXPECT_EQ(mode.Warning, test.Warning);
        EXPECT_EQ(mode.Error, test.Error);
    }
}

TEST(VadavCaptureSettings, CalibrationFlagsOfTheProcessingMode)
{
    // Modes 500 to 599 get one more bit, 0x8, on top of 0x80000007. The cases stand on both sides
    // of each limit: 499 and 600 are without it, 500 and 599 with it.
    const std::pair<int32_t, uint32_t> cases[] = {{1, 0x80000007u}, {499, 0x80000007u}, {500, 0x8000000Fu},
                                                  {550, 0x8000000Fu}, {599, 0x8000000Fu}, {600, 0x80000007u},
                                                  {-1, 0x80000007u}};
    for (const auto& [mode, flags] : cases) EXPECT_EQ(VadavCalibrationFlags(mode), flags) << mode;
}

}  // namespace
}  // namespace orbenta::VatechVadav
