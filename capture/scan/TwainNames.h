// The names of the scanner protocol's numbers in the scan engine's log lines and messages, and the
// descriptions of its condition codes. A value without a name prints as a number: most in decimal,
// return codes and container types as "0x%x".
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

std::string DgName(uint32_t Value);
std::string DatName(uint16_t Value);
std::string MsgName(uint16_t Value);
std::string TwrcName(uint16_t Value);
std::string TwccName(uint16_t Value);
std::string TwonName(uint16_t Value);
std::string TwtyName(uint16_t Value);
std::string TwsxName(uint16_t Value);
std::string CapName(uint16_t Value);
// "Black and White", "Gray", "RGB", ...
std::string PixelTypeName(int32_t Value);
// The description shown in error messages; empty for success and for an operation error (the
// source has told the user itself); "Unknown condition code '%d'" for others.
std::string ConditionCodeText(uint16_t Code);

}  // namespace orbenta
