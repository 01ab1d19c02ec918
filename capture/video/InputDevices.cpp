/*
 * Reads the input class folder as plain text files and makes a sorted list of event devices from
 * it. The key test later works on the bitmap text stored in each entry, so it needs no further
 * file access.
 */
#include "capture/video/InputDevices.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace orbenta {

namespace {

std::string ReadLine(const std::filesystem::path& Path)
{
    // A file that cannot be opened leaves the line empty, which ParseHexId then turns into no id.
    std::ifstream file(Path);
    std::string line;
    std::getline(file, line);
    return line;
}

}  // namespace

std::optional<uint16_t> ParseHexId(std::string_view Text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value, 16);
    // The whole text must be digits: "0x12" stops at the x and is refused, as are empty text and
    // values above FFFF.
    if (error != std::errc{} || end != Text.data() + Text.size() || value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::vector<TInputDeviceInfo> InputDevices(const std::string& Folder)
{
    std::vector<TInputDeviceInfo> devices;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(Folder, error)) {
        const std::string name = entry.path().filename().string();
        TInputDeviceInfo device;
        if (!name.starts_with("event") ||
            std::from_chars(name.data() + 5, name.data() + name.size(), device.Number).ptr != name.data() + name.size())
            continue;
        const std::filesystem::path info = entry.path() / "device";
        device.Name = ReadLine(info / "name");
        const std::optional<uint16_t> vendor = ParseHexId(ReadLine(info / "id" / "vendor"));
        const std::optional<uint16_t> product = ParseHexId(ReadLine(info / "id" / "product"));
        device.HasIds = vendor && product;
        device.VendorId = vendor.value_or(0);
        device.ProductId = product.value_or(0);
        device.KeyBitmap = ReadLine(info / "capabilities" / "key");
        devices.push_back(std::move(device));
    }
    // Directory order is unspecified, while callers take the first match or use the position as an
    // id.
    std::sort(devices.begin(), devices.end(),
              [](const TInputDeviceInfo& A, const TInputDeviceInfo& B) { return A.Number < B.Number; });
    return devices;
}

bool InputDeviceHasKey(const TInputDeviceInfo& Device, unsigned Code)
{
    constexpr unsigned WordBits = sizeof(unsigned long) * 8;
    std::vector<std::string_view> words;
    std::string_view rest = Device.KeyBitmap;
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        words.push_back(rest.substr(0, space));
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    // Words count from the end of the text, the last holding the lowest codes. With 64-bit words,
    // code 212 is bit 20 of the fourth word from the end; a shorter bitmap does not have the key.
    const size_t index = Code / WordBits;
    if (index >= words.size()) return false;
    const std::string_view word = words[words.size() - 1 - index];
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    if (error != std::errc{} || end != word.data() + word.size()) return false;
    return ((value >> (Code % WordBits)) & 1u) != 0;
}

}  // namespace orbenta
