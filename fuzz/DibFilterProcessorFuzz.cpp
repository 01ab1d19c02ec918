// Feeds arbitrary bytes as a packed DIB to the DIB filter processor, as the program links and the
// clipboard hand DIBs over: the first four bytes are the image record's flags, the fifth its
// enhancement kind and the sixth a turn code; the rest is the DIB block. Every input must end in a
// displayed DIB or an exception, never in a crash, a leak or a read outside the block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "imaging/dib/DibFilterProcessor.h"
#include "imaging/dib/PhotoDisplayData.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

namespace {

struct TFuzzRecord : IPhotoDisplayData {
    uint32_t Flags = 0;
    TIntensityRecord Intensity;
    uint32_t GetFlags() const override { return Flags; }
    int32_t GetStFilterThreshold() const override { return 40; }
    int32_t GetStFilterArea() const override { return 20; }
    int32_t GetStFilterEffect() const override { return 50; }
    TIntensityRecord GetIntensity() const override { return Intensity; }
};

constexpr uint32_t kDisplayFlags = PhotoFlagInvert | PhotoFlagPseudoColor | PhotoFlagSharpen | PhotoFlagSmooth |
                                   PhotoFlagSuperFilter | 3u << PhotoFlagSuperFilterLevelShift | PhotoFlagMedian |
                                   PhotoFlagEmboss | PhotoFlagTestFilter | PhotoFlagStFilter;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        testing_support::ActivateEnglishGlobTexts();
        return true;
    }();
    (void)ready;
    if (size < 6) return 0;
    TCoreTestDouble core;
    TFuzzRecord record;
    std::memcpy(&record.Flags, data, 4);
    record.Flags &= kDisplayFlags;
    record.Intensity = {data[4], 0.1, 0.8, (data[4] & 0x80) != 0 ? 0.5 : 0};
    HGLOBAL block = GlobalAlloc(GHND, size - 6);
    if (block == nullptr) return 0;
    if (size > 6) {
        std::memcpy(GlobalLock(block), data + 6, size - 6);
        GlobalUnlock(block);
    }
    TObDibFilterProcessor processor;
    processor.SetDib(block, true);
    try {
        processor.ApplyImageSettings(record, {}, false, false);
        processor.ApplyImageSettings(record, {}, true, false);
        processor.EnsureNormalized();
        processor.RotateMirror(data[5] % 6);
    } catch (const Exception&) {
    }
    return 0;
}
