// Feeds arbitrary bytes to the single-instance listener as a peer of the same user sends them:
// messages (kind byte, 32-bit length, body) read until the peer ends; a command line's body is
// decoded into its arguments and their switches read, as a second start's command line is. Every
// input must end without a crash, a leak or a hang. A body that decodes must encode back to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/ProgramEntry.h"
#include "app/core/SingleInstance.h"
#include "foundation/base/AppMessageDlg.h"

using namespace orbenta;

namespace {

void TakeCommandLine(const std::string& Body)
{
    std::vector<std::string> args;
    if (!DecodeHandOverArguments(Body, args)) return;
    if (EncodeHandOverArguments(args) != Body) __builtin_trap();
    TEntrySwitches switches;
    ParseEntrySwitches(args, switches);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        MessageDlgHook = [](const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) { return mrOk; };
        return true;
    }();
    (void)quiet;
    size_t pos = 0;
    const auto read = [&](void* Data, size_t Size) {
        if (Size > size - pos) return false;
        std::memcpy(Data, data + pos, Size);
        pos += Size;
        return true;
    };
    THandOverMessage message;
    while (ReadHandOverMessage(read, message))
        if (message.Kind == static_cast<uint8_t>(THandOverKind::CommandLine)) TakeCommandLine(message.Body);
    return 0;
}
