/*
 * Hands a patient, and an image when given, to a separately running tracing program through the
 * clipboard and a local socket. RunDezuzOvorEntry sets the order: the socket must accept a
 * connection first, then the patient is asked about, then the data is sent. Both requests fill the
 * clipboard before they write their message, and both use a fresh connection, so none is kept
 * between calls. The waits run ProcessMessages in steps of about 50 ms, so other application code
 * may run before a call returns.
 */
#include "links/programs/DezuzOvorLink.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/MessageLoop.h"

namespace orbenta {

namespace {

constexpr int DezuzOvorStartWaitMs = 15000;
// How long a message that waits for its answer may block the window.
constexpr int DezuzOvorAnswerWaitMs = 10000;

// Needs Size of at least 1 and a Record that already covers Offset + Size. The limit counts bytes
// after the ANSI conversion: with Size 31, a 40-byte name keeps its first 30.
void PutField(std::string& Record, size_t Offset, size_t Size, const std::string& Text)
{
    const std::string ansi = Utf8ToAnsi(Text);
    // One byte of the field stays the terminating zero.
    std::memcpy(Record.data() + Offset, ansi.data(), std::min(ansi.size(), Size - 1));
}

// A connection to the window's socket when a process of this user serves it.
TUniqueFd ConnectToDezuzOvor()
{
    const std::string path = DezuzOvorWindowPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path exactly as long as sun_path is refused too, because the copy below also takes the
    // terminating zero.
    if (path.size() >= sizeof address.sun_path) return TUniqueFd();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    TUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0 || ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return TUniqueFd();
    // The kernel names the user behind the other end; one that differs from this process's
    // effective user counts as no window.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) return TUniqueFd();
    return fd;
}

bool WriteMessage(int Fd, int First, int Second)
{
    const std::string line = Format("%s %d %d\n", DezuzOvorNewTraceMessage, First, Second);
    size_t done = 0;
    while (done < line.size()) {
        // With MSG_NOSIGNAL a closed peer gives an error return instead of SIGPIPE, which would
        // end the process by default. A send may accept only part of the line, so done advances by
        // what was taken.
        const ssize_t n = ::send(Fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The answer line's number; none when the window does not answer in time.
std::optional<long> ReadAnswer(int Fd)
{
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(DezuzOvorAnswerWaitMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{Fd, POLLIN, 0};
        // Short polls let the window handle its messages between them while the total wait stays
        // bound by end.
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0 && errno != EINTR) return std::nullopt;
        if (ready <= 0) {
            ProcessMessages();
            continue;
        }
        char buffer[64];
        const ssize_t n = ::recv(Fd, buffer, sizeof buffer, 0);
        // When the peer closes, the text received so far is still parsed, so an answer without a
        // line end counts.
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
        if (const size_t eol = line.find('\n'); eol != std::string::npos) {
            line.resize(eol);
            break;
        }
        if (line.size() > 32) return std::nullopt;
    }
    char* tail = nullptr;
    const long value = std::strtol(line.c_str(), &tail, 10);
    // Text that does not start with a number gives none, which keeps it apart from a real answer
    // of 0.
    if (line.empty() || tail == line.c_str()) return std::nullopt;
    return value;
}

}  // namespace

std::string DezuzOvorPatientRecord(const TDezuzOvorPatient& Patient)
{
    // The zero fill supplies each field's terminator and padding. The offsets follow from the
    // sizes: 0 + 31 = 31, 31 + 237 = 268, 268 + 310 = 578 for the gender byte.
    std::string record(DezuzOvorPatientRecordSize, '\0');
    PutField(record, 0, 31, Patient.LastName);
    PutField(record, 31, 237, Patient.FirstName);
    PutField(record, 268, 310, FormatDateTime("yyyymmdd", Patient.BirthDate));
    // An empty gender leaves the byte zero; text starting with anything but M or m becomes F.
    if (!Patient.Gender.empty()) record[578] = (Patient.Gender[0] == 'M' || Patient.Gender[0] == 'm') ? 'M' : 'F';
    return record;
}

std::string DezuzOvorWindowPath() { return PrivateRuntimeFolder() + "/" + DezuzOvorWindowClass; }

TDezuzOvorLink::TDezuzOvorLink(TDezuzOvorClipboard SetClipboard) : setClipboard_(std::move(SetClipboard)) {}

bool TDezuzOvorLink::FindOrStartDezuzOvor(const TProcessCommand& Command)
{
    if (ConnectToDezuzOvor().Get() >= 0) return true;
    TProcessCommand command = Command;
    if (!UseTrustedProgram(command)) return false;
    if (StartProcess(command, {}) != 0) {
        ShowErrorMsg(GetLangStr(810) + ":\r\n" + command.DisplayText());
        return false;
    }
    // Nothing tells when a started program is ready for input here: its window is waited for.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(DezuzOvorStartWaitMs);
    while (std::chrono::steady_clock::now() < end) {
        // Each probe connects and drops the connection without a message, so the serving side sees
        // connections that carry no line.
        if (ConnectToDezuzOvor().Get() >= 0) return true;
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void TDezuzOvorLink::PutDezuzOvorPatientOnClipboard(const TDezuzOvorPatient& Patient, const std::string* Dib)
{
    std::vector<std::pair<std::string, std::string>> formats;
    if (Dib != nullptr) formats.emplace_back(DezuzOvorImageDibFormat, *Dib);
    formats.emplace_back(DezuzOvorPatDataFormat, DezuzOvorPatientRecord(Patient));
    setClipboard_(formats);
}

void TDezuzOvorLink::SendToDezuzOvor(const TDezuzOvorPatient& Patient, const std::string* Dib)
{
    PutDezuzOvorPatientOnClipboard(Patient, Dib);
    const TUniqueFd window = ConnectToDezuzOvor();
    // The pair 1 1 opens the patient and 0 0 starts a tracing; 2 0 is the question in
    // DezuzOvorPatientExists.
    const int value = Dib == nullptr ? 1 : 0;
    if (window.Get() >= 0) WriteMessage(window.Get(), value, value);
}

bool TDezuzOvorLink::DezuzOvorPatientExists(const TDezuzOvorPatient& Patient)
{
    PutDezuzOvorPatientOnClipboard(Patient, nullptr);
    const TUniqueFd window = ConnectToDezuzOvor();
    if (window.Get() < 0 || !WriteMessage(window.Get(), 2, 0)) return false;
    // An empty optional compares unequal to 1, so a timeout reads as "does not exist".
    return ReadAnswer(window.Get()) == 1;
}

void RunDezuzOvorEntry(TDezuzOvorLink& Link, const TProcessCommand& Command, const TDezuzOvorPatient& Patient,
                       const std::string& Caption, const std::optional<std::string>& Dib)
{
    if (!Link.FindOrStartDezuzOvor(Command)) return;
    // The question also appears when no answer came. Agreeing sends no separate request to create
    // the patient; the call below goes out either way and fills the clipboard again, now with the
    // image if there is one.
    if (!Link.DezuzOvorPatientExists(Patient)) {
        const std::string question = Format(GetLangStr(1068), Caption);
        if (AppMessageDlg(question, TMsgDlgType::mtConfirmation, mbYesNo, 0) != mrYes) return;
    }
    Link.SendToDezuzOvor(Patient, Dib ? &*Dib : nullptr);
}

}  // namespace orbenta
