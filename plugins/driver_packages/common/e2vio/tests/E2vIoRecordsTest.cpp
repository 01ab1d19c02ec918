// The IO USB SDK's records decoded from their packed blocks, their value texts and choice lists,
// the calibration names of a serial number and the override rules.
#include <gtest/gtest.h>

#include <cstring>

#include "plugins/driver_packages/common/e2vio/E2vIoRecords.h"

namespace orbenta::E2vIo {
namespace {

// Each test hands the record functions a small block or value and compares the exact result; no
// SDK library or driver is involved. The blocks are built byte by byte at fixed offsets, so the
// tests pin the layout the driver shares with the SDK. Much of the weight lies on the edges:
// blocks cut short, names without a terminator, counts out of range and values just past a limit.
// The override cases also check that the function changes its second argument.
TEST(E2vIoRecordsTest, BlocksAreDecodedByteWiseAndShortBlocksReadAsZeros)
{
    uint8_t device[DeviceInfoSize] = {};
    std::memcpy(device, "USB#1", 5);
    std::memcpy(device + 260, "Model", 5);
    // The name fills bytes 0 to 259 and the model bytes 260 to 291, so the single-byte fields
    // start at 292. The sensor type is read from offset 296.
    device[292] = 1;
    device[293] = 1;
    device[296] = 2;
    const TE2vDeviceInfo info = DecodeDeviceInfo(device, sizeof device);
    EXPECT_EQ("USB#1", info.DeviceName);
    EXPECT_EQ("Model", info.ModelName);
    EXPECT_EQ(1, info.LinkSpeed);
    EXPECT_EQ(1, info.InUse);
    EXPECT_EQ(eDemoniac600, info.SensorType);
    // A name without its terminating zero stops at its field.
    std::memset(device, 'A', 292);
    EXPECT_EQ(std::string(260, 'A'), DecodeDeviceInfo(device, sizeof device).DeviceName);
    EXPECT_EQ(std::string(32, 'A'), DecodeDeviceInfo(device, sizeof device).ModelName);
    // The type lies at offset 296, outside the 100 bytes offered, so it reads as 0 although the
    // array itself holds a 2 there.
    EXPECT_EQ(0, DecodeDeviceInfo(device, 100).SensorType);

    uint8_t sensor[SensorInfoSize] = {};
    // Low byte first: 0xE8 + 0x03 * 256 = 232 + 768.
    sensor[0] = 0xE8;  // 1000
    sensor[1] = 0x03;
    sensor[2] = 0xDC;  // 1500
    sensor[3] = 0x05;
    // Unlike the sizes, the serial number is stored with its most significant byte first, so its
    // hex text follows the byte order.
    const uint8_t serial[] = {0x00, 0x12, 0xAB, 0xCD};
    std::memcpy(sensor + 12, serial, 4);
    const TE2vSensorInfo decoded = DecodeSensorInfo(sensor, sizeof sensor);
    EXPECT_EQ(1000, decoded.Width);
    EXPECT_EQ(1500, decoded.Height);
    EXPECT_EQ("0012ABCD", decoded.SerialHex());
    EXPECT_EQ(0, DecodeSensorInfo(sensor, 1).Height);

    TE2vSensorParameters parameters;
    parameters.IntegrationTime = 29175;
    parameters.ManualChainOffset = -250;
    // The last reserved byte is set so that the round trip also proves the tail of the block is
    // carried over.
    parameters.Reserved[31] = 0x5A;
    const auto block = EncodeSensorParameters(parameters);
    EXPECT_EQ(parameters, DecodeSensorParameters(block.data(), block.size()));
    EXPECT_EQ(0, DecodeSensorParameters(block.data(), 8).TriggerMode);

    uint8_t plug[PlugEventSize] = {};
    std::memcpy(plug, "USB#2", 5);
    plug[260] = 1;
    const TE2vPlugEvent event = DecodePlugEvent(plug, sizeof plug);
    EXPECT_EQ("USB#2", event.DeviceName);
    EXPECT_EQ(1, event.Event);
}

TEST(E2vIoRecordsTest, SearchAnswersGiveAtMostNineteenNamesInsideTheBlock)
{
    std::vector<uint8_t> names(MaxSearchedDevices * DeviceNameSize, 0);
    std::memcpy(names.data(), "first", 5);
    std::memcpy(names.data() + DeviceNameSize, "second", 6);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), DecodeDeviceNames(names.data(), names.size(), 2));
    // A count larger than the block can hold is cut to 19 names; empty names still count as
    // entries.
    EXPECT_EQ(19u, DecodeDeviceNames(names.data(), names.size(), 1000).size());
    EXPECT_TRUE(DecodeDeviceNames(names.data(), names.size(), -3).empty());
    // A block cut inside the second name gives what it holds of it.
    EXPECT_EQ((std::vector<std::string>{"first", "sec"}), DecodeDeviceNames(names.data(), DeviceNameSize + 3, 2));
}

TEST(E2vIoRecordsTest, ASerialNumberNamesItsThreeCalibrationFiles)
{
    TE2vSensorInfo info;
    const uint8_t serial[] = {0x00, 0x12, 0xAB, 0xCD};
    std::memcpy(info.Bytes.data() + 12, serial, 4);
    const uint64_t number = SerialNumberOf(info);
    EXPECT_EQ(0x0012ABCDu, number);
    const auto names = CalibrationFileNames(number);
    // The first name uses the number in decimal (0x0012ABCD = 1223629), the other two use eight
    // hex digits with leading zeros.
    EXPECT_EQ("1223629_CAL.raw", names[0]);
    EXPECT_EQ("0012ABCD.ffc", names[1]);
    EXPECT_EQ("XRAY_0012ABCD_calibration.raw", names[2]);
    // The low 32 bits as a signed number.
    EXPECT_EQ("-1_CAL.raw", CalibrationFileNames(0xFFFFFFFFu)[0]);
}

TEST(E2vIoRecordsTest, ValueTextsAndChoiceLists)
{
    EXPECT_EQ("eDemoniac600", E2vValueText(TE2vValue::SensorType, 2));
    // A value without a known text is shown between question marks, so it stays visible instead of
    // failing.
    EXPECT_EQ("?3?", E2vValueText(TE2vValue::SensorType, 3));
    EXPECT_EQ("250 ms", E2vValueText(TE2vValue::IntegrationTime, 250));
    EXPECT_EQ("-20 mV", E2vValueText(TE2vValue::ManualChainOffset, -20));
    EXPECT_EQ("6.0", E2vValueText(TE2vValue::Gain, 5));
    EXPECT_EQ("?-1?", E2vValueText(TE2vValue::AutoRearm, -1));
    // Item 0 stands both for -1 and for a value missing from the list. Listed values start at item
    // 1, so gain 5 is item 6, while gain 6 and trigger level 251 fall back to 0.
    struct TCase {
        TE2vValue Kind;
        int32_t Value;
        int Item;
    };
    for (const TCase& c : {TCase{TE2vValue::Gain, -1, 0}, TCase{TE2vValue::Gain, 0, 1}, TCase{TE2vValue::Gain, 5, 6},
                           TCase{TE2vValue::Gain, 6, 0}, TCase{TE2vValue::TriggerLevel, 250, 12},
                           TCase{TE2vValue::TriggerLevel, 251, 0}, TCase{TE2vValue::TriggerLevel, 0, 1},
                           TCase{TE2vValue::TriggerLevel, 800, 16}, TCase{TE2vValue::BinningMode, 1, 2}})
        EXPECT_EQ(c.Item, ChoiceItemOf(c.Kind, c.Value)) << c.Value;
    // The way back from item to value: item 0 gives -1, and so does item 17, one past the 16
    // trigger levels.
    EXPECT_EQ(-1, ChoiceValueOf(TE2vValue::Gain, 0));
    EXPECT_EQ(4, ChoiceValueOf(TE2vValue::Gain, 5));
    EXPECT_EQ(250, ChoiceValueOf(TE2vValue::TriggerLevel, 12));
    EXPECT_EQ(-1, ChoiceValueOf(TE2vValue::TriggerLevel, 17));
    EXPECT_EQ(16u, E2vValueList(TE2vValue::TriggerLevel).size());
}

TEST(E2vIoRecordsTest, OverridesKeepCorrectOrClampAsTheSensorAllows)
{
    TE2vSensorParameters base;
    // Each base value tells its own index, so a sent 106 can only be the sensor's own value at
    // index 6.
    for (int i = 0; i < SensorParameterCount; ++i) base.Value(i) = 100 + i;
    struct TCase {
        int Index;
        int32_t Override;
        int32_t Sent;
        int32_t OverrideAfter;
    };
    // -1 keeps the sensor's value. An override above the range is not sent: 30000 at index 1 sends
    // 101, but becomes 29175 for the next time. Below zero, index 1 sends 0 and leaves the
    // override alone. At index 6 the range is -250 to 249, yet -1 still means "keep", so it cannot
    // be sent as an offset.
    for (const TCase& c : {TCase{1, -1, 101, -1}, TCase{1, 30000, 101, 29175}, TCase{1, 29175, 29175, 29175},
                           TCase{1, -5, 0, -5}, TCase{1, 0, 0, 0}, TCase{6, 300, 106, 249}, TCase{6, -300, 106, -250},
                           TCase{6, 249, 249, 249}, TCase{6, -250, -250, -250}, TCase{6, -1, 106, -1},
                           TCase{8, 3, 3, 3}, TCase{2, 1, 1, 1}}) {
        TE2vSensorParameters overrides;
        overrides.Value(c.Index) = c.Override;
        const TE2vSensorParameters sent = ApplyOverrides(base, overrides);
        EXPECT_EQ(c.Sent, sent.Value(c.Index)) << c.Index << " " << c.Override;
        EXPECT_EQ(c.OverrideAfter, overrides.Value(c.Index)) << c.Index << " " << c.Override;
    }
}

TEST(E2vIoRecordsTest, ARawImageMustHoldEveryPixel)
{
    EXPECT_TRUE(RawImageFits(12 * 8 * 2, 12, 8));
    EXPECT_FALSE(RawImageFits(12 * 8 * 2 - 1, 12, 8));
    EXPECT_FALSE(RawImageFits(100, 0, 8));
    EXPECT_FALSE(RawImageFits(SIZE_MAX, -1, 8));
    // 65535 * 65535 is 4294836225, more than a signed 32-bit number holds; a product that wrapped
    // could let this small buffer pass.
    EXPECT_FALSE(RawImageFits(1000, 65535, 65535));
}

}  // namespace
}  // namespace orbenta::E2vIo
