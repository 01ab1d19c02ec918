// The text of a script kept as a resource, by its leading byte order mark.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/Streams.h"

namespace orbenta {

// UTF-8 (EF BB BF) as it is; UTF-16 (FF FE little-endian, FE FF big-endian) converted to UTF-8;
// UTF-32 (FF FE 00 00, 00 00 FE FF) empty; anything else is taken as the ANSI code page. The
// mark is not part of the text. Reads the stream from its position to its end.
std::string ReadResourceText(TStream& Resource);
std::string ResourceBytesToText(std::string_view Bytes);

}  // namespace orbenta
