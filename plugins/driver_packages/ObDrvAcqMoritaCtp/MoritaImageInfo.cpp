/*
 * Turns the daemon's status number and the text sent with an image into values the driver can use,
 * keeping no state between calls. The text is first split into lines, then each line that holds
 * the pixel size key is converted. A failed conversion leaves MoritaPixelSize as an exception.
 */
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaImageInfo.h"

#include <charconv>
#include <cmath>

#include "platform/rtl/Exceptions.h"

namespace orbenta::ObDrvAcqMoritaCtp {
namespace {

constexpr const char* PixelSizeKey = "Pixel-XSize:";

std::string Trimmed(const std::string& Text)
{
    const size_t start = Text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    return Text.substr(start, Text.find_last_not_of(" \t") - start + 1);
}

// The value converted without the locale: both decimal marks are a point here.
double PixelSizeValue(const std::string& Line)
{
    // 12 is the length of PixelSizeKey: "Pixel-XSize: 96,5" leaves "96,5" after trimming.
    std::string text = Trimmed(Line.size() > 12 ? Line.substr(12) : std::string());
    for (char& c : text)
        if (c == ',') c = '.';
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // from_chars stops at the first character it cannot use, so the end must be reached too;
    // otherwise "96;5" would pass as 96. Empty text fails here as well.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw Exception("'" + text + "' is not a valid floating point value");
    return value;
}

}  // namespace

std::string MoritaDriverStatusText(int32_t Status)
{
    switch (Status) {
    case 0: return {};
    case 2: return "the WorkFolder is invalid";
    case 3: return "another instance is already running";
    default: return "unspecified error";
    }
}

std::vector<std::string> MoritaInfoLines(const std::string& Text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // CR LF is one break; without the skip it would add an empty line.
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

double MoritaPixelSize(const std::string& Text)
{
    double size = MoritaDefaultPixelSize;
    // Each matching line is converted, so a bad earlier one throws even when a later one is good.
    for (const std::string& line : MoritaInfoLines(Text))
        if (line.find(PixelSizeKey) != std::string::npos) size = PixelSizeValue(line);
    return size;
}

std::string MoritaImageFolder(const std::string& TempFolder)
{
    std::string folder = TempFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "MoritaCtpImages";
}

}  // namespace orbenta::ObDrvAcqMoritaCtp
