// Feeds arbitrary bytes to the reader of a schema version text, as a damaged or foreign database
// holds it in its version row: every input is a version or not, never a crash; a version read
// is a number in range that reads back the same from its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "installers/db_setup/Ob3FbUpdateDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    int32_t number = -1;
    if (!orbenta::DbVersionNumber(text, number)) return 0;
    if (number < 0) abort();
    int32_t again = -1;
    if (!orbenta::DbVersionNumber(orbenta::DbVersionText(number), again) || again != number) abort();
    return 0;
}
