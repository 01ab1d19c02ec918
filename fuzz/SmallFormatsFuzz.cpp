// Feeds arbitrary bytes to the raw 16-bit and DSEMF loaders (the first byte chooses): every input
// must end in an image or a refusal, never in a crash, a leak, a hang or an allocation beyond the
// memory limit of the run. The metafile after a DSEMF header is read to the end by a stand-in
// renderer.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/core/ImageData.h"
#include "imaging/formats/SmallFormats.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        ImageDataLoaders().LoadEmfStream = [](TImageData&, TStream& stream, int32_t) {
            uint8_t chunk[4096];
            while (stream.Read(chunk, sizeof(chunk)) > 0) {
            }
        };
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    // Number conversions report bad texts to the core; the double keeps them off the terminal.
    TCoreTestDouble core;
    TMemoryStream stream;
    stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
    stream.SetPosition(0);
    try {
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        if (data[0] & 1)
            LoadDsemf(*image, stream, 200);
        else
            LoadRawIIImage(*image, stream);
    } catch (const Exception&) {
    }
    return 0;
}
