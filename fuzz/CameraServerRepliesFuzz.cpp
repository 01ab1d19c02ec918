// What the camera imaging server sends: its capabilities document, the proof filter's TIFF
// reply and the event channel's messages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/cameras/VistaCamIxDriver.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    using namespace orbenta;
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    CameraTypeOfCapabilities(text);
    try {
        const QImage picture = DecodeProofFilterReply(text);
        if (picture.isNull()) __builtin_trap();
    } catch (const Exception&) {
    }
    static TVistaCamIxDriver driver{TVistaCamIxSettings{}};
    driver.EventText(text);
    return 0;
}
