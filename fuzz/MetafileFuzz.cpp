// Feeds arbitrary bytes as an enhanced metafile to the metafile loader (libemf2svg's conversion
// and Qt's SVG renderer): every input must end in an image or a refusal, never in a crash, a
// leak, a hang or an allocation beyond the pixel limit.
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/core/ImageData.h"
#include "imaging/ui/MetafileImage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/Streams.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        // The bitmap is the frame the header declares, at the requested resolution, by design (a
        // drawing, not pixels read from the file); a small limit keeps each render quick.
        SetPixelBufferLimit(int64_t{16} << 20);
        static int argc = 1;
        static char name[] = "fuzz_metafile";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
        return true;
    }();
    (void)ready;
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    try {
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        // A low resolution keeps the bitmaps of large frames small.
        LoadFromMetafileStream(*image, stream, 20);
    } catch (const Exception&) {
    }
    return 0;
}
