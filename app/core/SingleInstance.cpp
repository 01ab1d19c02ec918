/*
 * Elects one process per instance number and executable as the running instance and carries
 * messages to it from other processes of the same user. BecomeFirst takes the lock file and only
 * then binds the socket; a start that fails to get the lock calls HandOver instead, and the Send
 * and Query functions at the end reach the same socket from other programs. ConnectToInstance
 * checks who is listening, Exchange sends one framed message and reads its answer byte, and Serve
 * is the counterpart that decodes the message and calls the matching handler. Each encoder here
 * has a decoder that must read the same fields in the same order.
 */
#include "app/core/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "foundation/system/Processes.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

// A peer that stalls mid-message may not hold the main thread longer than this.
constexpr int IoTimeoutMs = 2000;
// How long a second start waits for a first instance that holds the lock but does not listen yet.
constexpr int ConnectAttempts = 20;
constexpr int ConnectPauseMs = 100;

// Resolves links and relative parts, so that one executable reached by two paths gets one hash and
// passes the peer check. A path that cannot be resolved is used as given.
std::string CanonicalPath(const std::string& Path)
{
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(Path, ec);
    return ec ? Path : canonical.string();
}

// FNV-1a: stable across builds, unlike std::hash.
uint64_t PathHash(const std::string& Text)
{
    // The multiplication is meant to overflow: unsigned arithmetic wraps modulo 2^64. Another hash
    // would rename the lock and socket, and programs built with different hashes would no longer
    // find each other.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : Text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

sockaddr_un SocketAddress(const std::string& Path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because the copy below includes the terminating
    // zero.
    if (Path.size() >= sizeof(address.sun_path))
        throw Exception("Socket path too long: " + Path);
    std::memcpy(address.sun_path, Path.c_str(), Path.size() + 1);
    return address;
}

void SetTimeouts(int Fd)
{
    // The 2000 ms become 2 s and 0 µs. The limit applies to each single send or recv, which then
    // fails and makes WriteAll or ReadAll return false.
    timeval tv{IoTimeoutMs / 1000, (IoTimeoutMs % 1000) * 1000};
    ::setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool WriteAll(int Fd, const void* Data, size_t Size)
{
    const auto* p = static_cast<const char*>(Data);
    while (Size > 0) {
        // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a peer that
        // has gone into an error return; without it SIGPIPE would by default end this process.
        const ssize_t n = ::send(Fd, p, Size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        Size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int Fd, void* Data, size_t Size)
{
    auto* p = static_cast<char*>(Data);
    while (Size > 0) {
        const ssize_t n = ::recv(Fd, p, Size, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero means that the peer closed the connection, a negative value an error or the
        // timeout. Data may be partly filled by then, so callers must not use it after false.
        if (n <= 0) return false;
        p += n;
        Size -= static_cast<size_t>(n);
    }
    return true;
}

// The kernel supplies these credentials, not the peer, so a client cannot state a false user. On
// the connecting side they are those of the process that called listen.
bool PeerCredentials(int Fd, ucred& Cred)
{
    socklen_t size = sizeof Cred;
    return ::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Cred, &size) == 0 && size == sizeof Cred;
}

// Sends one message and reads the one-byte answer; false when the peer did not answer.
bool Exchange(int Fd, THandOverKind Kind, const std::string& Body, uint8_t& Answer)
{
    // An oversized body is refused before a byte is sent, so the connection stays in step and the
    // listener never sees a part of it.
    if (Body.size() > MaxHandOverBytes) return false;
    const auto size = static_cast<uint32_t>(Body.size());
    // The length goes out low byte first: kind 2 with a body of 300 (0x12C) bytes gives 02 2C 01
    // 00 00. ReadHandOverMessage takes the header apart in the same layout.
    const uint8_t header[5] = {static_cast<uint8_t>(Kind), static_cast<uint8_t>(size),
                               static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size >> 16),
                               static_cast<uint8_t>(size >> 24)};
    return WriteAll(Fd, header, sizeof header) && WriteAll(Fd, Body.data(), Body.size()) &&
           ReadAll(Fd, &Answer, 1);
}

// Connects to the instance's socket and checks that the listener is this user running ExeName;
// -1 when no such instance answers.
int ConnectToInstance(const std::string& SocketPath, const std::string& ExeName, int Attempts)
{
    const sockaddr_un address = SocketAddress(SocketPath);
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ConnectPauseMs));
        // Each attempt gets a new socket, since the state of one whose connect failed is not
        // specified by POSIX.
        TUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.Get() < 0) return -1;
        // Only a failed connect is retried. A listener that answers but is the wrong user or
        // program ends the search at once, as waiting would not change it.
        if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) continue;
        ucred cred{};
        if (!PeerCredentials(fd.Get(), cred) || cred.uid != ::geteuid()) return -1;
        // The name of the socket holds only a hash of the path, so the listener's real executable
        // is compared as well.
        if (CanonicalPath(GetProcessExeName(static_cast<uint32_t>(cred.pid))) != CanonicalPath(ExeName)) return -1;
        SetTimeouts(fd.Get());
        return fd.Release();
    }
    return -1;
}

}  // namespace

namespace {

void AppendUint32(std::string& Out, uint32_t Value)
{
    // Low byte first on any machine: 300 is appended as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) Out += static_cast<char>((Value >> shift) & 0xFF);
}

// Reads a 32-bit little-endian number at Pos; false when fewer than 4 bytes are left.
bool TakeUint32(std::string_view Body, size_t& Pos, uint32_t& Value)
{
    // Pos must not be beyond the end of Body, or the unsigned difference would wrap to a huge
    // number. Callers keep this by advancing only over bytes they have checked.
    if (Body.size() - Pos < 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(Body.data() + Pos);
    // The top byte is widened before its shift because 0x80 or more shifted by 24 does not fit a
    // signed int.
    Value = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    Pos += 4;
    return true;
}

}  // namespace

bool DecodeCopyData(std::string_view Body, uint64_t& Kind, std::string& Data)
{
    size_t pos = 0;
    uint32_t low = 0, high = 0;
    // The 64-bit kind travels as two halves, low half first, as SendCopyData writes it. A body of
    // exactly 8 bytes is valid and gives empty data.
    if (!TakeUint32(Body, pos, low) || !TakeUint32(Body, pos, high)) return false;
    Kind = low | static_cast<uint64_t>(high) << 32;
    Data.assign(Body.substr(pos));
    return true;
}

bool DecodeRemoteCommand(std::string_view Body, uint16_t& ItemId, uint16_t& ControlValue)
{
    size_t pos = 0;
    uint32_t value = 0;
    if (Body.size() != 4 || !TakeUint32(Body, pos, value)) return false;
    // A value of 0x00020010 gives item 16 and control value 2.
    ItemId = static_cast<uint16_t>(value & 0xffff);
    ControlValue = static_cast<uint16_t>(value >> 16);
    return true;
}

std::string EncodeHandOverArguments(const std::vector<std::string>& Arguments)
{
    std::string body;
    // The single argument "a b" becomes the count 1, the length 3 and three bytes, 11 in all. No
    // quoting is needed because lengths mark the borders.
    AppendUint32(body, static_cast<uint32_t>(Arguments.size()));
    for (const std::string& argument : Arguments) {
        AppendUint32(body, static_cast<uint32_t>(argument.size()));
        body += argument;
    }
    return body;
}

bool DecodeHandOverArguments(std::string_view Body, std::vector<std::string>& Arguments)
{
    Arguments.clear();
    size_t pos = 0;
    uint32_t count = 0;
    if (!TakeUint32(Body, pos, count)) return false;
    // Every argument takes at least its 4-byte length: a count beyond that is a lie.
    if (count > (Body.size() - pos) / 4) return false;
    // The arguments are gathered in a local vector and moved out only at the end, so a body that
    // fails halfway leaves the caller's list empty. The count was checked first, which bounds the
    // reserve: 8 bytes after the count allow at most 2 arguments.
    std::vector<std::string> arguments;
    arguments.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        // The size is compared with the bytes left rather than added to pos, so a huge length
        // cannot overflow the test.
        if (!TakeUint32(Body, pos, size) || size > Body.size() - pos) return false;
        arguments.emplace_back(Body.substr(pos, size));
        pos += size;
    }
    if (pos != Body.size()) return false;
    Arguments = std::move(arguments);
    return true;
}

bool ReadHandOverMessage(const std::function<bool(void* Data, size_t Size)>& Read, THandOverMessage& Message)
{
    uint8_t header[5];
    if (!Read(header, sizeof header)) return false;
    const uint32_t size = header[1] | header[2] << 8 | header[3] << 16 | static_cast<uint32_t>(header[4]) << 24;
    // This check must come before the allocation below, or a peer could make the listener reserve
    // up to 4 GB with five bytes.
    if (size > MaxHandOverBytes) return false;
    Message.Kind = header[0];
    Message.Body.assign(size, '\0');
    // A message without a body, such as Wake, is complete after its header, so Read is not called
    // for zero bytes.
    return size == 0 || Read(Message.Body.data(), size);
}

std::string MainWindowClassName(int64_t InstanceNumber)
{
    return InstanceNumber == 0 ? std::string("TObWindow") : "TObWindow" + std::to_string(InstanceNumber);
}

std::string InstanceRuntimeFolder() { return PrivateRuntimeFolder(); }

std::string InstanceObjectName(int64_t InstanceNumber, const std::string& ExeName)
{
    // Sixteen hexadecimal digits and the terminating zero; leading zeros are kept, so the hash
    // part has a fixed length.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(PathHash(CanonicalPath(ExeName))));
    return MainWindowClassName(InstanceNumber) + "-" + hash;
}

// Members are initialised in the order of their declaration, so exeName_ is ready when base_ is
// built from it. The parameter may have been moved from by then and must not be used there.
TSingleInstance::TSingleInstance(int64_t InstanceNumber, std::string ExeName)
    : number_(InstanceNumber),
      exeName_(ExeName.empty() ? ExecutablePath() : std::move(ExeName)),
      base_(InstanceRuntimeFolder() + "/" + InstanceObjectName(InstanceNumber, exeName_))
{
    InitLockFileRec(lock_);
}

TSingleInstance::~TSingleInstance()
{
    // Only the process that listens removes the socket file; a second start that ends must leave
    // the first one's file alone. The removal comes before the lock is released, since afterwards
    // a new instance could already have bound its own socket under this name.
    if (listener_ >= 0) {
        ::unlink(SocketPath().c_str());
        ::close(listener_);
    }
    ReleaseLockFile(lock_);
}

bool TSingleInstance::BecomeFirst()
{
    std::string owner;
    if (!OpenLockFile(base_ + ".lck", std::to_string(::getpid()), lock_, false, true, owner)) return false;
    // The lock is ours, so a socket file left here belongs to an instance that has ended.
    const std::string path = SocketPath();
    ::unlink(path.c_str());
    const sockaddr_un address = SocketAddress(path);
    // The listener is non-blocking so that the accept loop in ProcessClients ends when no client
    // is waiting.
    TUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // The mode is set between bind and listen: until listen succeeds no client can connect, so
    // none gets in under the wider mode that bind may have left.
    if (fd.Get() < 0 || ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd.Get(), 8) != 0)
        throw Exception(Format("Cannot listen on %s: %s", path, std::strerror(errno)));
    listener_ = fd.Release();
    return true;
}

bool TSingleInstance::HandOver(const std::vector<std::string>& Arguments)
{
    TUniqueFd fd(ConnectToInstance(SocketPath(), exeName_, ConnectAttempts));
    if (fd.Get() < 0) return false;
    uint8_t answer = 0;
    // Any answer byte to Wake proves that the instance is alive; its value is not looked at. The
    // command line then follows on the same connection, which Serve keeps reading.
    if (!Exchange(fd.Get(), THandOverKind::Wake, {}, answer)) return false;
    if (Arguments.empty()) return true;
    return Exchange(fd.Get(), THandOverKind::CommandLine, EncodeHandOverArguments(Arguments), answer) && answer == 1;
}

void TSingleInstance::ProcessClients()
{
    if (listener_ < 0) return;
    for (;;) {
        // The accepted socket blocks, as the listener's non-blocking mode is not inherited on
        // Linux. The timeouts set below are therefore what limits a silent client.
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR) continue;
            // Usually EAGAIN: the queue is empty and the caller can go back to its poll. Other
            // errors end the round as well.
            return;
        }
        TUniqueFd fd(client);
        ucred cred{};
        // Only this user's processes may wake the instance or hand it a command line.
        if (!PeerCredentials(client, cred) || cred.uid != ::geteuid()) continue;
        SetTimeouts(client);
        Serve(client);
    }
}

// Handles the messages of one connection in turn until the peer closes it, stalls or sends
// something unreadable. Handlers run before the answer is written, so a sender waits for them.
// ProcessClients owns the descriptor and closes it afterwards.
void TSingleInstance::Serve(int Client)
{
    const auto read = [Client](void* Data, size_t Size) { return ReadAll(Client, Data, Size); };
    for (;;) {
        THandOverMessage message;
        if (!ReadHandOverMessage(read, message)) return;
        uint8_t answer = 1;
        switch (static_cast<THandOverKind>(message.Kind)) {
            case THandOverKind::Wake:
                if (OnWake) OnWake();
                break;
            case THandOverKind::CommandLine: {
                std::vector<std::string> arguments;
                // The answer tells whether the body could be decoded, not what the handler made of
                // it; it is 1 even when no handler is set.
                answer = DecodeHandOverArguments(message.Body, arguments) ? 1 : 0;
                if (answer == 1 && OnCommandLine) OnCommandLine(arguments);
                break;
            }
            case THandOverKind::LinkReadyQuery:
                answer = linkReady_ ? 1 : 0;
                break;
            case THandOverKind::CopyData: {
                uint64_t kind = 0;
                std::string data;
                answer = DecodeCopyData(message.Body, kind, data) ? 1 : 0;
                if (answer == 1 && OnCopyData) OnCopyData(kind, std::move(data));
                break;
            }
            case THandOverKind::LinkCommand: {
                if (!OnLinkCommand) {
                    answer = 0;
                    break;
                }
                // The command may show dialogs whose event loop serves other clients meanwhile.
                const std::string reply = EncodeLinkReply(OnLinkCommand(message.Body));
                // The status byte, length and reply form one frame, and continue skips the common
                // one-byte answer below. A second answer byte would be taken for part of the next
                // message's answer.
                std::string frame(1, '\1');
                AppendUint32(frame, static_cast<uint32_t>(reply.size()));
                frame += reply;
                if (!WriteAll(Client, frame.data(), frame.size())) return;
                continue;
            }
            case THandOverKind::RemoteCommand: {
                uint16_t item = 0, control = 0;
                answer = DecodeRemoteCommand(message.Body, item, control) ? 1 : 0;
                if (answer == 1 && OnRemoteCommand) OnRemoteCommand(item, control);
                break;
            }
            default:
                // An unknown kind gets no answer; the closed connection makes the sender's
                // Exchange return false.
                return;
        }
        if (!WriteAll(Client, &answer, 1)) return;
    }
}

namespace {

// One message to the instance of another program of this user and its answer byte.
bool SendToInstance(int64_t InstanceNumber, const std::string& ExeName, THandOverKind Kind, const std::string& Body,
                    uint8_t& Answer)
{
    const std::string exe = ExeName.empty() ? ExecutablePath() : ExeName;
    // This must give the same path as base_ and SocketPath in TSingleInstance, or the sender looks
    // for a socket nobody listens on.
    const std::string path = InstanceRuntimeFolder() + "/" + InstanceObjectName(InstanceNumber, exe) + ".sock";
    // One attempt only: unlike a second start, these senders do not wait for an instance that is
    // still starting.
    TUniqueFd fd(ConnectToInstance(path, exe, 1));
    return fd.Get() >= 0 && Exchange(fd.Get(), Kind, Body, Answer);
}

}  // namespace

bool QueryLinkReady(int64_t InstanceNumber, const std::string& ExeName)
{
    uint8_t answer = 0;
    return SendToInstance(InstanceNumber, ExeName, THandOverKind::LinkReadyQuery, {}, answer) && answer == 1;
}

bool SendCopyData(int64_t InstanceNumber, uint64_t Kind, std::string_view Data, const std::string& ExeName)
{
    std::string body;
    // The kind takes 8 bytes of the body, so Data may hold at most MaxHandOverBytes - 8 bytes
    // before Exchange refuses it.
    AppendUint32(body, static_cast<uint32_t>(Kind));
    AppendUint32(body, static_cast<uint32_t>(Kind >> 32));
    body += Data;
    uint8_t answer = 0;
    return SendToInstance(InstanceNumber, ExeName, THandOverKind::CopyData, body, answer) && answer == 1;
}

std::string EncodeLinkReply(const TLinkReply& Reply)
{
    std::string body(1, Reply.Handled ? '\1' : '\0');
    // A negative result keeps its bit pattern, -1 becoming FF FF FF FF. With the answer "ok" and
    // no image the reply is 1 + 4 + 4 + 2 + 4 + 4 = 19 bytes.
    AppendUint32(body, static_cast<uint32_t>(Reply.Result));
    AppendUint32(body, static_cast<uint32_t>(Reply.Answer.size()));
    body += Reply.Answer;
    AppendUint32(body, Reply.ImageTag);
    AppendUint32(body, static_cast<uint32_t>(Reply.Image.size()));
    body += Reply.Image;
    return body;
}

bool DecodeLinkReply(std::string_view Body, TLinkReply& Reply)
{
    size_t pos = 0;
    const auto number = [&](uint32_t& Value) {
        if (Body.size() - pos < 4) return false;
        Value = 0;
        for (int i = 3; i >= 0; --i) Value = Value << 8 | static_cast<uint8_t>(Body[pos + static_cast<size_t>(i)]);
        pos += 4;
        return true;
    };
    const auto text = [&](std::string& Value) {
        uint32_t size = 0;
        // The order of the tests matters: number moves pos past the length before the bytes left
        // are counted.
        if (!number(size) || Body.size() - pos < size) return false;
        Value.assign(Body.substr(pos, size));
        pos += size;
        return true;
    };
    TLinkReply reply;
    uint32_t result = 0;
    if (Body.empty() || static_cast<uint8_t>(Body[0]) > 1) return false;
    reply.Handled = Body[0] == 1;
    pos = 1;
    // The calls run from left to right and so fix the order of the fields, which must match
    // EncodeLinkReply.
    if (!number(result) || !text(reply.Answer) || !number(reply.ImageTag) || !text(reply.Image) || pos != Body.size())
        return false;
    reply.Result = static_cast<int32_t>(result);
    Reply = std::move(reply);
    return true;
}

bool SendLinkCommand(int64_t InstanceNumber, const std::string& Text, TLinkReply& Reply,
                     std::chrono::milliseconds Timeout, const std::string& ExeName)
{
    const std::string exe = ExeName.empty() ? ExecutablePath() : ExeName;
    const std::string path = InstanceRuntimeFolder() + "/" + InstanceObjectName(InstanceNumber, exe) + ".sock";
    TUniqueFd fd(ConnectToInstance(path, exe, 1));
    if (fd.Get() < 0) return false;
    const auto ms = Timeout.count();
    // Replaces the 2 s receive limit set by ConnectToInstance, since a command may show dialogs;
    // 1500 ms become 1 s and 500000 µs. The send limit stays.
    timeval wait{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    uint8_t answer = 0;
    uint8_t length[4] = {};
    // The length follows only an answer of 1. After a 0 nothing more comes, and reading on would
    // wait in vain.
    if (!Exchange(fd.Get(), THandOverKind::LinkCommand, Text, answer) || answer != 1 || !ReadAll(fd.Get(), length, 4))
        return false;
    const uint32_t size = length[0] | length[1] << 8 | length[2] << 16 | static_cast<uint32_t>(length[3]) << 24;
    if (size > MaxLinkReplyBytes) return false;
    std::string body(size, '\0');
    return ReadAll(fd.Get(), body.data(), body.size()) && DecodeLinkReply(body, Reply);
}

bool SendRemoteCommand(int64_t InstanceNumber, uint16_t ItemId, uint16_t ControlValue, const std::string& ExeName)
{
    std::string body;
    // Item 16 with control value 2 is sent as 0x00020010, the layout DecodeRemoteCommand splits
    // again.
    AppendUint32(body, ItemId | static_cast<uint32_t>(ControlValue) << 16);
    uint8_t answer = 0;
    return SendToInstance(InstanceNumber, ExeName, THandOverKind::RemoteCommand, body, answer) && answer == 1;
}

}  // namespace orbenta
