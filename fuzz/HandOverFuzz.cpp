// Feeds arbitrary bytes to the single-instance listener as a peer of the same user sends them:
// messages (kind byte, 32-bit length, body) read until the peer ends; a command line's body is
// split into arguments and its switches read, as a second start's command line is. Every input
// must end without a crash, a leak or a hang. What a hand-over sends of arguments it can carry
// (no double quote, no zero, not empty) must split back into the same arguments.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/ProgramEntry.h"
#include "app/core/SingleInstance.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/CommandLine.h"
#include "platform/rtl/StringList.h"

using namespace orbenta;

namespace {

std::vector<std::string> Split(const std::string& Line)
{
    TStringList list;
    ParseCommandLine(Line, list);
    std::vector<std::string> args;
    for (int i = 0; i < list.Count(); ++i) args.push_back(list[i]);
    return args;
}

void TakeCommandLine(const std::string& Body)
{
    const std::vector<std::string> args = Split(Body);
    TEntrySwitches switches;
    ParseEntrySwitches(args, switches);

    std::vector<std::string> carried;
    for (const std::string& arg : args)
        if (!arg.empty() && arg.find_first_of(std::string("\"\0", 2)) == std::string::npos) carried.push_back(arg);
    if (!carried.empty() && Split(HandOverCommandLine(carried)) != carried) __builtin_trap();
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
