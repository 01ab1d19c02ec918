// Feeds arbitrary bytes to the readers of what the RayScan side gives back: RayScanS's output
// file and the RayScan server's reply, and the time texts of the output file. Every input must
// end without a crash; a complete output lists files only when it counts images, the first one
// never empty, and a reply of another shape gives the code -1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanExchange.h"

using namespace orbenta;
using namespace orbenta::ObDrvAcqSamsung;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    const TRayScanOutput output = ReadRayScanOutput(bytes);
    if (!output.Complete && !output.ImageFiles.empty()) std::abort();
    if (output.Complete && output.ImageCount > 0 && (output.ImageFiles.empty() || output.ImageFiles.front().empty())) std::abort();
    if (output.ImageCount <= 0 && !output.ImageFiles.empty()) std::abort();
    int32_t code = 0;
    try {
        if (!ReadRayScanReply(bytes, code) && code != -1) std::abort();
    } catch (const EConvertError&) {
        // Text in the element that is no integer: the caller reports it.
    }
    bool tooShort = false;
    const TDateTime time = RayScanDateTime(bytes, tooShort);
    if (tooShort && (time != 0 || Size >= 19)) std::abort();
    return 0;
}
