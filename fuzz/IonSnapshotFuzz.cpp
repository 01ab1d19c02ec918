// Feeds arbitrary bytes to the Ion module's snapshot road as a capture source hands a frame over:
// the first four bytes are the capture format's width and height (each at most 2047 pixels), the
// rest the frame's rows, of any length. The frame is copied into the format's 24-bit DIB and that
// DIB made into the delivered gray snapshot; never a read past the frame, a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "plugins/xray_modules/MxSensIon/IonImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orbenta;
    if (size < 4) return 0;
    const int32_t width = (data[0] | data[1] << 8) % 2048;
    const int32_t height = (data[2] | data[3] << 8) % 2048;
    HGLOBAL frame = MxSensIon::FrameToDib24(data + 4, size - 4, width, height);
    if (frame == nullptr) return 0;
    try {
        size_t bytes = 0;
        if (HGLOBAL snapshot = MxSensIon::IonSnapshotDib(frame, bytes, [](const std::string&) {})) GlobalFree(snapshot);
    } catch (const std::exception&) {
        // The image library's refusals.
    }
    GlobalFree(frame);
    return 0;
}
