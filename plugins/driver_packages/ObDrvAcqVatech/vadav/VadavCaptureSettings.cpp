/*
 * Turns texts from the sensor's ini file into numbers and derives the buffer size and calibration
 * flags from such numbers. The functions share no state and do not throw for unreadable text: they
 * return a fallback value and put the reason into a message, warning or error for the caller to
 * show. The number readers append to the caller's message list, so several values can be read
 * before anything is shown.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavCaptureSettings.h"

#include <cmath>

#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::VatechVadav {
namespace {

constexpr char kPixelSpacingKey[] = "DICOMPixSpacing";

// The millimetres of Part in micrometres; 0 and a message when it is no finite number.
bool ReadMillimetres(std::string_view Part, double& Micrometres, std::vector<std::string>& Messages)
{
    double value = 0;
    // The scaled value is tested, because 1e306 is finite but 1000 times as much is not.
    if (TryStrToFloat(Part, value) && std::isfinite(value * 1000)) {
        Micrometres = value * 1000;
        return true;
    }
    Messages.push_back(Format("Error converting Vadav ini value '%s' to floating point (key: '%s') ",
                              std::string(Part), kPixelSpacingKey));
    Micrometres = 0;
    return false;
}

std::vector<std::string_view> SplitAtBlanks(std::string_view Text)
{
    std::vector<std::string_view> items;
    size_t at = 0;
    while (at < Text.size()) {
        while (at < Text.size() && static_cast<unsigned char>(Text[at]) <= ' ') ++at;
        size_t end = at;
        while (end < Text.size() && static_cast<unsigned char>(Text[end]) > ' ') ++end;
        if (end > at) items.push_back(Text.substr(at, end - at));
        at = end;
    }
    return items;
}

}  // namespace

TVadavPixelSpacing ParseVadavPixelSpacing(std::string_view Text)
{
    TVadavPixelSpacing spacing;
    const size_t split = Text.find('\\');
    ReadMillimetres(Text.substr(0, split), spacing.X, spacing.Messages);
    // Set before the second part is read, so it stands when that part fails: \"0.03\\0.04\" gives
    // 30 and 40, \"0.03\" and \"0.03\\abc\" both give 30 and 30.
    spacing.Y = spacing.X;
    if (split != std::string_view::npos) {
        const std::string_view rest = Text.substr(split + 1);
        double y = 0;
        if (ReadMillimetres(rest.substr(0, rest.find('\\')), y, spacing.Messages)) spacing.Y = y;
    }
    return spacing;
}

int32_t ParseVadavIniInteger(std::string_view Text, std::string_view Key, std::vector<std::string>& Messages)
{
    int32_t value = 0;
    if (TryStrToInt(Text, value)) return value;
    Messages.push_back(Format("Error converting Vadav ini value '%s' to integer (key: '%s') ", std::string(Text),
                              std::string(Key)));
    return 0;
}

TVadavProcessingMode ChooseVadavProcessingMode(std::string_view IPReIndex, int32_t ModeIndex)
{
    TVadavProcessingMode result;
    const std::vector<std::string_view> items = SplitAtBlanks(IPReIndex);
    // The sign is tested before the cast, which would turn -1 into a huge index. An empty list
    // puts every index out of range.
    if (ModeIndex < 0 || size_t(ModeIndex) >= items.size()) {
        result.Ok = true;
        result.Mode = 1;
        result.Warning = Format("Image processing mode index %d out of range\"", ModeIndex);
        return result;
    }
    const std::string_view item = items[size_t(ModeIndex)];
    if (!TryStrToInt(item, result.Mode)) {
        result.Mode = 0;
        result.Error = Format("Invalid Image processing mode '%s'", std::string(item));
        return result;
    }
    result.Ok = true;
    return result;
}

size_t VadavBufferBytes(int32_t Width, int32_t Height)
{
    constexpr uint64_t kMaxBytes = uint64_t(256) << 20;
    if (Width <= 0 || Height <= 0) return 0;
    // Multiplied in 64 bits, where two positive 32-bit sides cannot overflow. Exactly 256 MiB
    // still passes: 16384 x 8192 gives 268435456 bytes.
    const uint64_t bytes = uint64_t(Width) * uint64_t(Height) * 2;
    return bytes > kMaxBytes ? 0 : size_t(bytes);
}

uint32_t VadavCalibrationFlags(int32_t ProcessingMode)
{
    // The two sets differ in one bit, the 8.
    return ProcessingMode >= 500 && ProcessingMode <= 599 ? 0x8000000Fu : 0x80000007u;
}

}  // namespace orbenta::VatechVadav
