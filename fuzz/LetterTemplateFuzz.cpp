// Feeds arbitrary bytes to the letter template filler as a template file of the practice program:
// no package may crash it or make it hang; a filled package must itself be a package the filler
// reads again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "links/letters/LetterTemplate.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string package(reinterpret_cast<const char*>(data), size);
    const TLetterTexts texts{"Anna <&>", "", "a^b^", "x", "", "", "", "", "", "^"};
    std::string filled;
    try {
        FillLetterPackage(package, texts, filled);
    } catch (const std::exception&) {
        return 0;
    }
    std::string again;
    try {
        FillLetterPackage(filled, texts, again);
    } catch (const std::exception&) {
        __builtin_trap();
    }
    return 0;
}
