/*
 * Turns what a library left in its records into bounded values, and its codes into English texts.
 * ReadProgenyDeviceNames checks where each pointer leads and hands the rest of the name buffer to
 * ProgenyWideText, which does the cutting and the conversion. The ProgenyImageBytes overload for a
 * record builds on the one for two sides and then weighs the result against the stated size. The
 * text functions search constant tables chosen by SDK generation. No state is kept, so the calls
 * need no order.
 */
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkRecords.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"

namespace orbenta::MxSensCygnus4 {
namespace {

struct TCodeText {
    int32_t code;
    const char* text;
};

constexpr TCodeText kSdk1Errors[] = {
    {0, "No error"},
    {-10, "Exception"},
    {-100, "Device Service is not initialized"},
    {-105, "No devices detected"},
    {-110, "No device selection possible"},
    {-120, "No selected devices detected"},
    {-130, "Fatal error in device message recieved"},
    {-140, "Wrong number of Bits Per Pixel selected"},
    {-150, "No image data provided to filters"},
    {-160, "Device Buffer in PDK_WIN32_Devices struct is too short"},
    {-170, "Device Names Offsets Buffer in PDK_WIN32_Devices struct is too short"},
    {-180, "Filters cannot be applied"},
};

// Searched after kSdk1Errors and for SDK2 only: -200 under SDK1 ends as "Unknown error -200".
constexpr TCodeText kSdk2Errors[] = {
    {-190, "Error while getting data or information for incompleted image"},
    {-200, "Error while getting or setting incorrect parameter type"},
    {-210, "Parameter Value Buffer is too short"},
    {-300, "Error while adding a device"},
    {-305, "Error while adding a new device"},
    {-310, "Error while adding an existing device"},
    {-320, "Error while setting a resolution"},
    {-330, "Error while setting a saturation"},
    {-340, "Error while opening a device"},
    {-350, "Error, Status Command failed"},
    {-360, "Error, the device name is not in the device names list"},
    {-370, "Error, the device does not support the function"},
};

// The status tables replace each other instead of adding up: 4 is "Image ready" here but has no
// entry for SDK2.
constexpr TCodeText kSdk1Status[] = {
    {1, "Not ready"}, {2, "Not found"}, {4, "Image ready"}, {6, "Device needs attention"}, {7, "Device is already used"},
};

constexpr TCodeText kSdk2Status[] = {
    {0, "Not defined"}, {1, "Not ready"}, {2, "Not found"}, {6, "Device needs attention"}, {7, "Device is already used"},
};

// Null means the code is not in the table, which lets a caller try another table or fall back to
// the number.
template <size_t N>
const char* Find(const TCodeText (&Table)[N], int32_t Code)
{
    const auto it = std::find_if(std::begin(Table), std::end(Table), [Code](const TCodeText& e) { return e.code == Code; });
    return it != std::end(Table) ? it->text : nullptr;
}

}  // namespace

std::string ProgenyWideText(const char16_t* Text, size_t Capacity)
{
    if (Text == nullptr) return {};
    const std::u16string_view room(Text, Capacity);
    // Without a terminator find answers npos, and min turns that into the whole room.
    return Utf16ToUtf8(room.substr(0, std::min(room.find(u'\0'), room.size())));
}

std::vector<std::string> ReadProgenyDeviceNames(const PDK_WIN32_Devices& Devices)
{
    std::vector<std::string> names;
    if (Devices.NamePointers == nullptr || Devices.DeviceCount <= 0) return names;
    // A count of 12 with room for 10 pointers reads 10; a negative capacity makes the loop run
    // zero times.
    const int32_t count = std::min(Devices.DeviceCount, Devices.NamePointerCapacity);
    const auto first = reinterpret_cast<uintptr_t>(Devices.Names);
    // With no name buffer chars is 0, so the range check below turns down each pointer.
    const size_t chars = Devices.Names != nullptr ? static_cast<size_t>(std::max(Devices.NameBufferCapacity, 0)) : 0;
    for (int32_t i = 0; i < count; ++i) {
        // The library hands addresses: only one that lies on a character of the name buffer is read.
        const auto at = reinterpret_cast<uintptr_t>(Devices.NamePointers[i]);
        // The subtraction wraps for an address below the buffer, which is why at < first is tested
        // before the offset is used. An address 6 bytes in gives index 3.
        const uintptr_t offset = at - first;
        if (at < first || offset % sizeof(char16_t) != 0 || offset / sizeof(char16_t) >= chars) {
            // The empty entry keeps name i at the place of pointer i.
            names.emplace_back();
            continue;
        }
        const size_t index = offset / sizeof(char16_t);
        names.push_back(ProgenyWideText(Devices.Names + index, chars - index));
    }
    return names;
}

std::optional<size_t> ProgenyImageBytes(int32_t Width, int32_t Height)
{
    // Checked before multiplying: the largest accepted image takes 16384 x 16384 x 2 = 536870912
    // bytes.
    if (Width < 1 || Height < 1 || Width > ProgenyMaxImageSide || Height > ProgenyMaxImageSide) return std::nullopt;
    return size_t(Width) * size_t(Height) * sizeof(uint16_t);
}

std::optional<size_t> ProgenyImageBytes(const TProgenyImageInfo& Image)
{
    const std::optional<size_t> bytes = ProgenyImageBytes(Image.Width, Image.Height);
    // A negative Size must be refused before the cast, which would make it a huge count. An image
    // of 100 x 50 needs a Size of at least 10000.
    if (!bytes || Image.Pixels == nullptr || Image.Size < 0 || size_t(Image.Size) < *bytes) return std::nullopt;
    return bytes;
}

std::string ProgenyErrorText(int32_t Code, uint8_t SdkVersion)
{
    if (const char* text = Find(kSdk1Errors, Code)) return text;
    if (SdkVersion == ProgenySdk2)
        if (const char* text = Find(kSdk2Errors, Code)) return text;
    return Format("Unknown error %d", Code);
}

std::string ProgenyDeviceStatusText(int32_t Status, uint8_t SdkVersion)
{
    // Answered ahead of the tables because neither of them lists this status.
    if (Status == ProgenyStatusCalibrationMissing) return "Calibration file missing";
    const char* text = SdkVersion == ProgenySdk2 ? Find(kSdk2Status, Status) : Find(kSdk1Status, Status);
    return text != nullptr ? text : Format("Unknown device status %d", Status);
}

}  // namespace orbenta::MxSensCygnus4
