// The name tables of the RSV HD SDKs and the box and sensor records with their texts.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensRsv/RsvHdGlb.h"

namespace orbenta::MxSensRsv {
namespace {

TEST(RsvHdNames, ErrorAndStateCodesHaveTheirNamesAndOthersSayTheyAreUnknown)
{
    struct TCase {
        std::string Text, Expected;
    };
    // Each table is tested with known codes and one it lacks. The code -201 appears twice because
    // the two SDKs differ: unknown to the first table, named by the second. An unknown USB state
    // gives the bare number, without a sentence around it.
    const std::vector<TCase> cases = {
        {RsvHdErrorText(-101), "RSVHD_ERROR_MODULE_NOTFOUND"},
        {RsvHdErrorText(-200), "RSVHD_ERROR_BOX_INVALID"},
        {RsvHdErrorText(-201), "Unknown RSVHD error '-201'"},
        {RsvUsbErrorText(-201), "RSVHD_ERROR_NOT_INIT_DEVICE"},
        {RsvUsbErrorText(-109), "RSVHD_ERROR_IMAGE_LOWQUALITY"},
        {RsvUsbErrorText(-7), "Unknown RSVUSB error '-7'"},
        {RsvHdModuleStatusText(19), "RSVHD_STAT_MODULE_TRIGGER_TIMEOUT"},
        {RsvHdModuleStatusText(255), "RSVHD_STAT_MODULE_NA"},
        {RsvHdModuleStatusText(26), "Unknown RSVHD module state '26'"},
        {RsvHdDriverStateText(7), "RSVHD_SENDINGIMAGE"},
        {RsvHdDriverStateText(8), "Unknown RSV-HD driver state '8'"},
        {RsvHdAcquireStateText(3), "RSVHDACQ_STOPPING"},
        {RsvHdAcquireStateText(-1), "Unknown RSVHD Acquire State '-1'"},
        {RsvUsbStateText(17), "ruModuleNa"},
        {RsvUsbStateText(18), "18"},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.Expected, c.Text);
}

TEST(RsvHdRecords, TheBoxRevisionShowsFourHexDigitsAndEachSerialByteTwo)
{
    // The revision is stored low byte first, so 0x21, 0x03 reads as 0x0321. The six bytes after it
    // are the serial, shown in their stored order.
    const std::array<uint8_t, RsvHdBoxInfoSize> block{0x21, 0x03, 0x01, 0x0A, 0xFF, 0x00, 0x10, 0x7B};
    const TRsvHdBoxInfo info = DecodeBoxInfo(block.data(), block.size());
    EXPECT_EQ(0x0321, info.Revision);
    EXPECT_EQ("Revision = 0321\r\nSerial = 01-0A-FF-00-10-7B", BoxInfoText(info));
    // A block cut short reads as zeros behind its end.
    const TRsvHdBoxInfo cut = DecodeBoxInfo(block.data(), 3);
    EXPECT_EQ("Revision = 0321\r\nSerial = 01-00-00-00-00-00", BoxInfoText(cut));
}

TEST(RsvHdRecords, TheSensorRecordIsReadByteWiseWithItsTypeAndSizeTexts)
{
    std::array<uint8_t, RsvHdSensorInfoSize> block{};
    const uint8_t serial[5] = {0x10, 0x02, 0x30, 0x40, 0x5F};
    std::memcpy(block.data(), serial, 5);
    // The second value is never copied: the sensor type takes a single byte at offset 9, which is
    // set directly.
    const int32_t values[] = {1250, 0, 1300, 1706, 4433600, 42};
    // The numbers start at odd or unaligned offsets such as 5 and 10, so they are copied bytewise
    // and not written through an integer pointer.
    std::memcpy(block.data() + 5, &values[0], 4);
    block[9] = 1;
    std::memcpy(block.data() + 10, &values[2], 4);
    std::memcpy(block.data() + 14, &values[3], 4);
    std::memcpy(block.data() + 18, &values[4], 4);
    std::memcpy(block.data() + 22, &values[5], 4);
    // The 19 bytes include two spaces on either side, which the decoder trims. The zeros already
    // in the block end the text.
    std::memcpy(block.data() + 26, "  Dental supplies  ", 19);
    // The reseller's text has 128 bytes from offset 26, so the end user's begins at 26 + 128 = 154
    // and ends before the startup date at 282.
    std::memcpy(block.data() + 154, "Dr. A", 5);
    const int32_t startup = 20240101, preparation = 20240202;
    std::memcpy(block.data() + 282, &startup, 4);
    // The SDK's own bytes between the dates are not read.
    std::memset(block.data() + 286, 0xEE, 16);
    std::memcpy(block.data() + 302, &preparation, 4);
    block[322] = 7;
    const TRsvHdSensorInfo info = DecodeSensorInfo(block.data(), block.size());
    EXPECT_EQ("Serial = 10-02-30-40-5F\r\nType = Hamamatsu\r\nSize = E2V T2\r\nWidth = 1300\r\nHeight = 1706\r\n"
              "Image size = 4433600\r\nExposures = 42\r\nReseller = Dental supplies\r\nEnd user = Dr. A\r\n"
              "Startup date = 20240101\r\nPreparation date = 20240202\r\nCalibration trigger Hamamatsu = 7\r\n",
              SensorInfoText(info));
    // A block of 34 bytes: the fields behind it are zero, the text stops at the block's end.
    const TRsvHdSensorInfo cut = DecodeSensorInfo(block.data(), 34);
    EXPECT_EQ(1300, cut.Width);
    EXPECT_EQ("Dental", cut.Reseller);
    EXPECT_EQ(0, cut.StartupDate);
}

TEST(RsvHdRecords, SensorTypesAndSizesHaveTheirTexts)
{
    EXPECT_EQ("E2V", RsvHdSensorTypeText(0));
    // The type is no simple yes or no: 255 has a name of its own, while 2 is reported as unknown
    // with its number.
    EXPECT_EQ("E2VFF", RsvHdSensorTypeText(255));
    EXPECT_EQ("unknown sensor type: 2", RsvHdSensorTypeText(2));
    EXPECT_EQ("(N/A)", RsvHdSensorSizeText(0));
    EXPECT_EQ("E2V T1", RsvHdSensorSizeText(912));
    EXPECT_EQ("Hamamatsu T1", RsvHdSensorSizeText(1500));
    EXPECT_EQ("Hamamatsu T2", RsvHdSensorSizeText(1700));
    // Sizes match exact codes and not ranges: 1250 is "E2V T2", yet 1251 is unknown.
    EXPECT_EQ("unknown sensor size: 1251", RsvHdSensorSizeText(1251));
}

}  // namespace
}  // namespace orbenta::MxSensRsv
