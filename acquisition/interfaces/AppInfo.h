// The application information the main program hands to driver packages.
#pragma once

#include <cstdint>

namespace orbenta {

#pragma pack(push, 1)
// The application information handed to driver packages: it crosses the package boundary, so its
// layout is fixed (162 bytes). Texts are short strings: a length byte and up to 50 characters.
struct TObAppInfo {
    uint8_t CompanyName[51];
    uint8_t LegalCopyright[51];
    uint8_t ProductName[51];
    uint32_t FileVersionLS;  // release in the high word, build in the low word
    uint32_t FileVersionMS;  // major in the high word, minor in the low word
    uint8_t Flag;            // false in the main program
};
#pragma pack(pop)
static_assert(sizeof(TObAppInfo) == 162, "TObAppInfo crosses the driver-package boundary");

}  // namespace orbenta
