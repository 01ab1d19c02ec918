// Feeds arbitrary bytes as a ".bmp" file to the bitmap file reader, in both row orders: every
// input must end in a DIB that holds what its header describes, or in a refusal; never in a crash,
// a leak or an allocation beyond the memory limit of the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzInputFile.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/ImageFileHelpers.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& file = fuzzing::WriteInputFile(data, size);
    for (const bool topDown : {false, true}) {
        HGLOBAL dib = nullptr;
        TDateTime date = 0;
        const bool loaded = LoadDibFromBitmapFile(file, dib, topDown, date);
        if (loaded != (dib != nullptr)) std::abort();
        if (dib == nullptr) continue;
        {
            const TLockedDib locked(dib);
            if (!locked || locked.Info() == nullptr || locked.Info()->biHeight <= 0) std::abort();
        }
        GlobalFree(dib);
    }
    return 0;
}
