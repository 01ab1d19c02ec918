// One running instance per user, installation and instance number, and the hand-over of a second
// start's command line to it.
//
// The first instance holds a lock file and listens on a Unix domain socket, both named after the
// main window's class name and the executable, in a folder of the user's runtime folder that only
// the user may enter. A second start finds the lock taken, connects, checks that the listener is
// the same user running the same executable, asks it to come to the front, hands over its command
// line and ends. The listener serves only clients of its own user. Messages are a kind byte, a
// 32-bit little-endian length and that many bytes; the listener answers each with one byte.
// A command line travels as its argument vector (EncodeHandOverArguments), never as one quoted
// text: an argument that holds double quotes or blanks arrives as it was given.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/system/LockFiles.h"

namespace orbenta {

enum class THandOverKind : uint8_t {
    Wake = 1,            // bring the instance to the front; answered when done
    CommandLine = 2,     // the second start's arguments (EncodeHandOverArguments); answered 0 when malformed
    LinkReadyQuery = 3,  // answered with 1 while the instance is ready for link commands
    CopyData = 4,        // another program's copied data: its 64-bit little-endian kind, then the data
    RemoteCommand = 5,   // a remote-control command: 32-bit little-endian item ID (low word) and
                         // control value (high word); answered 0 when the body is not 4 bytes
    LinkCommand = 6,     // a link text whose sender takes the answer: answered 1 and then the reply
                         // (its 32-bit little-endian length and EncodeLinkReply's bytes) once the
                         // command has run; answered 0 when the instance runs no link commands
};

// Longest reply to a link command a sender reads (an image handed over may be large).
inline constexpr uint32_t MaxLinkReplyBytes = 256u << 20;

// What a link command answers its sender: whether it was handled (run), its result and answer
// text, and the image getimage handed over with its tag (empty: none).
struct TLinkReply {
    bool Handled = false;
    int32_t Result = 0;
    std::string Answer;
    uint32_t ImageTag = 0;
    std::string Image;
};
// The reply's bytes: the handled byte, the result (32-bit little-endian, signed), the answer's
// length and bytes, the tag, and the image's length and bytes.
std::string EncodeLinkReply(const TLinkReply& Reply);
// False, with Reply left as it was, when a length claims more bytes than there are or bytes are
// left over.
bool DecodeLinkReply(std::string_view Body, TLinkReply& Reply);

// Longest message body a listener accepts; longer ones close the connection unread.
inline constexpr uint32_t MaxHandOverBytes = 1u << 20;

// One message as the listener reads it: the kind byte as sent (unknown kinds included) and the body.
struct THandOverMessage {
    uint8_t Kind = 0;
    std::string Body;
};

// Reads one message through Read, which fills exactly the bytes asked or fails. False when the
// peer ends or stalls mid-message or announces a body over MaxHandOverBytes (nothing more is read).
bool ReadHandOverMessage(const std::function<bool(void* Data, size_t Size)>& Read, THandOverMessage& Message);

// A command line's body: the 32-bit little-endian count of arguments, then each argument as its
// 32-bit little-endian length and its bytes.
std::string EncodeHandOverArguments(const std::vector<std::string>& Arguments);
// The arguments of such a body. False, with Arguments left empty, when a count or length claims
// more bytes than the body holds or bytes are left over.
bool DecodeHandOverArguments(std::string_view Body, std::vector<std::string>& Arguments);

// A copied-data body: its kind and data. False when it is shorter than the kind.
bool DecodeCopyData(std::string_view Body, uint64_t& Kind, std::string& Data);
// A remote command's body: the item ID and control value. False unless it is exactly 4 bytes.
bool DecodeRemoteCommand(std::string_view Body, uint16_t& ItemId, uint16_t& ControlValue);

// The main window's class name: "TObWindow", followed by the instance number when it is not 0.
std::string MainWindowClassName(int64_t InstanceNumber);

// The folder of the locks and sockets: the user's private run-time folder (PrivateRuntimeFolder:
// "Orbenta" in $XDG_RUNTIME_DIR, or a private "Orbenta-<uid>..." in the temporary folder without
// one). Raises when it cannot be had.
std::string InstanceRuntimeFolder();

// The base name of an instance's lock and socket: the main window's class name, "-" and a hash
// of the executable's path, so that two installations never meet.
std::string InstanceObjectName(int64_t InstanceNumber, const std::string& ExeName);

class TSingleInstance {
public:
    // ExeName: this program's executable (empty: the running one).
    explicit TSingleInstance(int64_t InstanceNumber, std::string ExeName = {});
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when this process is now the instance (lock held, socket listening); false when
    // another process holds it. Raises when neither can be established.
    bool BecomeFirst();
    // The second start's part: wakes the instance and, when there are arguments, hands them
    // over. False when no instance of the same user and executable answered or it refused them
    // (a command line beyond MaxHandOverBytes is refused whole, never cut).
    bool HandOver(const std::vector<std::string>& Arguments);

    // The listening socket, for the caller's poll; -1 before BecomeFirst.
    int Handle() const { return listener_; }
    // Serves every client waiting now, without blocking on the listener.
    void ProcessClients();

    std::function<void()> OnWake;
    std::function<void(const std::vector<std::string>& Arguments)> OnCommandLine;
    std::function<void(uint64_t Kind, std::string Data)> OnCopyData;
    std::function<void(uint16_t ItemId, uint16_t ControlValue)> OnRemoteCommand;
    // Runs a link text at once and gives the reply its sender waits for.
    std::function<TLinkReply(const std::string& Text)> OnLinkCommand;

    // The link-ready flag that other programs query (LinkReadyQuery).
    void SetLinkReady(bool Ready) { linkReady_ = Ready; }
    bool IsLinkReady() const { return linkReady_; }

    std::string SocketPath() const { return base_ + ".sock"; }
    int64_t InstanceNumber() const { return number_; }

private:
    void Serve(int Client);

    int64_t number_;
    std::string exeName_;
    std::string base_;
    TFileLockHandle lock_;
    int listener_ = -1;
    bool linkReady_ = false;
};

// What other programs of the user send to the instance; each is false when none answered or it
// refused the message. ExeName: the instance's executable (empty: the running one).
// Asks whether the instance is ready for link commands.
bool QueryLinkReady(int64_t InstanceNumber, const std::string& ExeName = {});
// Hands the instance copied data of Kind (a link text is CopyDataLinkKind).
bool SendCopyData(int64_t InstanceNumber, uint64_t Kind, std::string_view Data, const std::string& ExeName = {});
// Runs a link text in the instance and reads its reply, waiting up to Timeout for the command to
// end. False when no instance answered, it runs no link commands or the reply is malformed.
bool SendLinkCommand(int64_t InstanceNumber, const std::string& Text, TLinkReply& Reply,
                     std::chrono::milliseconds Timeout, const std::string& ExeName = {});
// Sends the instance a remote-control command.
bool SendRemoteCommand(int64_t InstanceNumber, uint16_t ItemId, uint16_t ControlValue,
                       const std::string& ExeName = {});

}  // namespace orbenta
