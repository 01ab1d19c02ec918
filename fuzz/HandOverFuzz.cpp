// Feeds arbitrary bytes to the single-instance listener as a peer of the same user sends them:
// messages (kind byte, 32-bit length, body) read until the peer ends; a command line's body is
// decoded into its arguments, their switches read and the arguments run through the main window's
// command-line processor, as a second start's command line is; any body is also tried as copied
// link data; copied-data and remote-command bodies are decoded as the listener decodes them, and
// every body is read as the reply a link command's sender reads.
// Every input must end without a crash, a leak or a hang. A body that decodes must encode back to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ProgramEntry.h"
#include "app/core/SingleInstance.h"
#include "app/mainwindow/CommandLineMessages.h"
#include "foundation/base/AppMessageDlg.h"

using namespace orbenta;

namespace {

// A window that has a patient open and every link; it does nothing.
class TQuietHost : public ICommandLineHost {
public:
    bool IsPatientOpen() const override { return true; }
    void ShowError(const std::string&) override {}
    bool HandleCommandLineLinkInfo(const std::string& Text) override { return Text.size() <= MaxCommandLineLinkText * 4; }
    void RunNntImport(const std::string&) override {}
    bool HasVddsLink() const override { return true; }
    void HandleVddsParameter(const std::string&) override {}
    void ImportTransportPackage(const std::string&) override {}
    bool IsImportableImageFile(const std::string&) const override { return true; }
    bool IsImportFormShowing() const override { return false; }
    void RunImportForm(const std::string&, const std::string&) override {}
};

void TakeCommandLine(const std::string& Body)
{
    const std::optional<std::string> linkText = CopyDataLinkText(CopyDataLinkKind, Body.data(), Body.size());
    if (linkText && linkText->size() > Body.size()) __builtin_trap();
    std::vector<std::string> args;
    if (!DecodeHandOverArguments(Body, args)) return;
    if (EncodeHandOverArguments(args) != Body) __builtin_trap();
    TEntrySwitches switches;
    ParseEntrySwitches(args, switches);
    TQuietHost host;
    ProcessCommandLine(args, host);
}

// Copied data as the listener decodes it and the window takes it: its link text, if any, lies
// within the data.
void TakeCopyData(const std::string& Body)
{
    uint64_t kind = 0;
    std::string data;
    if (!DecodeCopyData(Body, kind, data)) return;
    if (data.size() + 8 != Body.size()) __builtin_trap();
    const std::optional<std::string> linkText = CopyDataLinkText(kind, data.data(), data.size());
    if (linkText && linkText->size() > data.size()) __builtin_trap();
}

void TakeRemoteCommand(const std::string& Body)
{
    uint16_t item = 0, control = 0;
    if (!DecodeRemoteCommand(Body, item, control)) return;
    if (const std::optional<TRemoteCommand> command = RemoteCommandOf(item)) (void)RemoteCommandLogLine(item, *command);
}

// The reply to a link command as its sender reads it: one that decodes encodes back to its bytes.
void TakeLinkReply(const std::string& Body)
{
    TLinkReply reply;
    if (!DecodeLinkReply(Body, reply)) return;
    if (EncodeLinkReply(reply) != Body) __builtin_trap();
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
    while (ReadHandOverMessage(read, message)) {
        TakeLinkReply(message.Body);
        switch (static_cast<THandOverKind>(message.Kind)) {
            case THandOverKind::CommandLine: TakeCommandLine(message.Body); break;
            case THandOverKind::CopyData: TakeCopyData(message.Body); break;
            case THandOverKind::RemoteCommand: TakeRemoteCommand(message.Body); break;
            default: break;
        }
    }
    return 0;
}
