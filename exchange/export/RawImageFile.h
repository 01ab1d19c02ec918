// The ".pic" raw images that paint programs hand back: a 66-byte header and 8-bit gray rows, top
// row first, each exactly as wide as the image (no padding). Header fields, little-endian: width
// (int16 at 26) and height (int16 at 28), both above 0; horizontal and vertical dots per inch
// (uint16 at 58 and 60, 0 for none). The other header bytes are not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

inline constexpr size_t RawImageHeaderBytes = 66;

// A new 8-bit gray DIB (the caller's) of the file, Size its byte count; its resolution in pixels
// per metre is round(dpi / 0.0254) when both resolutions are set. A size that is not positive or
// rows the file does not hold are refused before anything is allocated: the error box "Error
// reading file:\r\n" + FileName and none.
HGLOBAL ReadRawImageFile(const std::string& FileName, size_t& Size);
// The same for a file already open for reading (read from its start; it stays open), reported
// in ErrorMode (as ReportErrorMsg).
HGLOBAL ReadRawImageFile(int Fd, const std::string& FileName, int32_t ErrorMode, size_t& Size);

}  // namespace orbenta
