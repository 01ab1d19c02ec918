// The daemon's texts: its driver status and the information text of an image, lines of
// "key: value" of which the pixel size "Pixel-XSize:" is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbenta::ObDrvAcqMoritaCtp {

inline constexpr double MoritaDefaultPixelSize = 96;

// Empty for 0 (ready).
std::string MoritaDriverStatusText(int32_t Status);

// The lines of Text, split at CR, LF or CR LF.
std::vector<std::string> MoritaInfoLines(const std::string& Text);

// The pixel size the text gives (the last "Pixel-XSize:" line; "." or "," as the decimal mark
// whatever the locale), MoritaDefaultPixelSize without such a line. Throws when the value is no
// number.
double MoritaPixelSize(const std::string& Text);

// The folder the daemon is given for its image files: TempFolder with one trailing "/", then
// "MoritaCtpImages".
std::string MoritaImageFolder(const std::string& TempFolder);

}  // namespace orbenta::ObDrvAcqMoritaCtp
