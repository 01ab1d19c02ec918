// Reading what an SDK wrote into the driver's records: only within the buffers the driver handed
// over, and the SDK's texts for its codes per generation.
#include <gtest/gtest.h>

#include <memory>

#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkRecords.h"

namespace orbenta::MxSensCygnus4 {
namespace {

using Strings = std::vector<std::string>;

TEST(ProgenySdkRecords, DeviceNamesAreReadOnlyFromTheNameBuffer)
{
    // make_unique value-initialises the struct, so counts, pointers and text room start at zero;
    // the checks below build on that.
    auto devices = std::make_unique<PDK_WIN32_Devices>();
    devices->NamePointerCapacity = 4;
    devices->NameBufferCapacity = 12;
    devices->NamePointers = devices->NameRoom;
    devices->Names = devices->NameTextRoom;
    std::u16string text = u"DX5";
    std::copy(text.begin(), text.end(), devices->Names);  // terminated by the zeroed room
    char16_t outside[] = u"Elsewhere";
    // The last name runs to the end of the buffer without a terminator.
    std::fill(devices->Names + 8, devices->Names + 12, u'z');
    devices->Names[12] = u'!';
    devices->NameRoom[0] = devices->Names;
    devices->NameRoom[1] = outside;
    devices->NameRoom[2] = devices->Names + 8;
    devices->NameRoom[3] = devices->Names + 12;  // one past the buffer
    devices->DeviceCount = 7;                    // more than the pointers the buffer holds
    // Seven announced devices are cut to the four pointer slots. Slot 1 points outside the name
    // buffer and slot 3 just past it, so both read as empty yet keep their place in the list. Slot
    // 2 starts at 8 of 12 and stops after four characters, before the '!' at index 12.
    EXPECT_EQ((Strings{"DX5", "", "zzzz", ""}), ReadProgenyDeviceNames(*devices));

    devices->DeviceCount = -1;
    EXPECT_TRUE(ReadProgenyDeviceNames(*devices).empty());
}

TEST(ProgenySdkRecords, AnImageIsUsableOnlyWhenItsPixelsHoldItsDimensions)
{
    const uint16_t pixels[6] = {};
    struct TCase {
        int32_t width, height, size;
        bool usable;
    };
    // A 3 x 2 image at 16 bits needs 3 * 2 * 2 = 12 bytes, so 11 is one short. The product of -3
    // and -2 is positive, so each sign has to be checked by itself. 65536 * 65536 is 0 in 32 bits
    // and would match a size of 0. A width of 16385 is refused although its 32770 bytes would fit.
    for (const TCase& c : {TCase{3, 2, 12, true}, TCase{3, 2, 11, false}, TCase{0, 2, 12, false},
                           TCase{-3, -2, 12, false}, TCase{16385, 1, INT32_MAX, false},
                           TCase{65536, 65536, 0, false}}) {
        const TProgenyImageInfo image{0, c.width, c.height, 2 * c.width, 16, pixels, c.size};
        EXPECT_EQ(c.usable, ProgenyImageBytes(image).has_value()) << c.width << "x" << c.height << " in " << c.size;
    }
    EXPECT_FALSE(ProgenyImageBytes(TProgenyImageInfo{0, 3, 2, 6, 16, nullptr, 12}));
}

TEST(ProgenySdkRecords, EachGenerationKnowsItsOwnCodes)
{
    // Code -190 has a text in the second generation only; a code without one falls back to a text
    // that carries its number.
    EXPECT_EQ("Device Names Offsets Buffer in PDK_WIN32_Devices struct is too short", ProgenyErrorText(-170, ProgenySdk1));
    EXPECT_EQ("Unknown error -190", ProgenyErrorText(-190, ProgenySdk1));
    EXPECT_EQ("Error while getting data or information for incompleted image", ProgenyErrorText(-190, ProgenySdk2));
    EXPECT_EQ("Unknown error 5", ProgenyErrorText(5, ProgenySdk2));

    EXPECT_EQ("Image ready", ProgenyDeviceStatusText(4, ProgenySdk1));
    EXPECT_EQ("Not defined", ProgenyDeviceStatusText(0, ProgenySdk2));
    EXPECT_EQ("Unknown device status 0", ProgenyDeviceStatusText(0, ProgenySdk1));
    EXPECT_EQ("Calibration file missing", ProgenyDeviceStatusText(8, ProgenySdk1));
}

TEST(ProgenySdkRecords, AWideTextEndsAtItsRoom)
{
    const char16_t text[] = {u'S', u'e', u'n', u's', u'o', u'r'};
    // The array has no terminator, so only the given room of 4 stops the reading.
    EXPECT_EQ("Sens", ProgenyWideText(text, 4));
    EXPECT_EQ("", ProgenyWideText(nullptr, 4));
    const char16_t umlaut[] = u"Gr\u00e4t";
    // Here the terminator ends the text before the room of 10 does, and the one UTF-16 unit of the
    // umlaut becomes two UTF-8 bytes.
    EXPECT_EQ("Gr\xc3\xa4t", ProgenyWideText(umlaut, 10));
}

}  // namespace
}  // namespace orbenta::MxSensCygnus4
