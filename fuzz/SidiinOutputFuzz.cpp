// Feeds arbitrary bytes to the reader of "sidiin_out.ini", the file SIDIIN leaves in the exchange
// folder, in both encodings. Every input must end without a crash; an error of 0 or 1 never makes
// an error message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plugins/driver_packages/ObDrvAcqSirona/SidiinExchange.h"

using namespace orbenta::ObDrvAcqSirona;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view content(reinterpret_cast<const char*>(Data), Size);
    for (const bool utf8 : {true, false}) {
        const TSidiinOutput output = ReadSidiinOutput(content, utf8);
        const bool silent = output.ErrorNr == 0 || output.ErrorNr == 1;
        if (silent != output.TotalErrorMessage().empty()) std::abort();
    }
    return 0;
}
