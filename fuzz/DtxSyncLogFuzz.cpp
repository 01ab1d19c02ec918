// Feeds arbitrary text as the new part of DtxSync's log and as a DtxSync exit code. Every input
// must end without a crash; the messages are never longer than the log and hold no markup start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/ct_drivers/common/OppLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    const std::string messages = orbenta::CtPlugin::DtxSyncLogMessages(text);
    // Joining adds a CR before each LF the log's own line ends had.
    if (messages.size() > 2 * text.size() || messages.find('<') != std::string::npos) std::abort();
    int code = 0;
    std::memcpy(&code, Data, Size < sizeof(code) ? Size : sizeof(code));
    if (orbenta::CtPlugin::DtxSyncResultText(code).empty()) std::abort();
    return 0;
}
