#include "tools/xrayserver/XrayServerTool.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "foundation/system/Processes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "tools/xrayserver/AutoStartLink.h"
#include "tools/xrayserver/XrayServerSettings.h"
#include "tools/xrayserver/XrayServerSqLiteDB.h"

namespace orbenta {
namespace {

constexpr const char* kXrayServerBaseName = "ObXrayServer";
constexpr auto kXrayServerStopWait = std::chrono::milliseconds(2000);

// The first X-ray server of this user and session; 0 when none runs.
uint32_t FindOwnXrayServer()
{
    THvxProcessList list;
    list.Refresh();
    const auto own = static_cast<uint32_t>(::getpid());
    const uid_t user = ::getuid();
    for (int i = 0; i < list.Count(); ++i) {
        const THvxProcessInfo& item = list.GetItem(i);
        if (item.ProcessId != own && item.OwnerId == user && SameText(item.Name, XrayServerProgramName))
            return item.ProcessId;
    }
    return 0;
}

// Waits on a process descriptor until the process ends or Wait has passed: true when it ended.
bool XrayServerEndsWithin(int pidfd, std::chrono::milliseconds wait)
{
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd fd{pidfd, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) throw Exception(SysErrorMessage(errno));
    }
}

// 0 when sent, ESRCH when the process has ended meanwhile, else the errno.
int SignalXrayServer(int pidfd, int signal)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0 ? 0 : errno;
}

}  // namespace

std::string XrayServerPathFromInstaller(const std::string& Path)
{
    std::string path;
    for (size_t i = 0; i < Path.size(); ++i) {
        path += Path[i];
        if (i > 0 && Path[i] == '\\' && i + 1 < Path.size() && Path[i + 1] == '\\') ++i;
    }
    for (char& c : path)
        if (c == '\\') c = PathDelim;
    return path;
}

void UpdateXrayServerSettings(const std::string& ServerPath, const std::string& Port, const std::string& ThirdValue,
                              const std::string& Flag)
{
    if (Port.empty() && ThirdValue.empty() && Flag.empty()) return;
    // Before the database is touched, so that a bad port writes nothing.
    std::optional<int32_t> port;
    if (!Port.empty()) port = StrToInt(Port);
    TXrayServerSqLiteDB db(kXrayServerBaseName, ExtractFilePath(XrayServerPathFromInstaller(ServerPath)));
    db.SetOpen(true);
    TXrayServerSettings settings;
    db.LoadSettings(settings, XrayServerSettingsRowsPart);
    if (port) settings.SetPort(*port);
    if (!Flag.empty()) settings.SetInstallFlag(SameText(Flag, "TRUE"));
    db.SaveSettings(settings, XrayServerSettingsRowsPart);
    db.SetOpen(false);
}

void StopRunningXrayServer()
{
    const uint32_t id = FindOwnXrayServer();
    if (id == 0) return;
    // Signals go through a descriptor of the process, so that an id the system has meanwhile given
    // to another process is never signalled.
    const TUniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0)));
    if (process.Get() < 0) {
        if (errno == ESRCH) return;
        throw Exception(SysErrorMessage(errno));
    }
    if (!SameText(ExtractFileName(GetProcessExeName(id)), XrayServerProgramName)) return;  // ended meanwhile
    int error = SignalXrayServer(process.Get(), SIGTERM);
    if (error == ESRCH) return;
    if (error != 0) throw Exception(SysErrorMessage(error));
    if (XrayServerEndsWithin(process.Get(), kXrayServerStopWait)) return;
    error = SignalXrayServer(process.Get(), SIGKILL);
    if (error == ESRCH) return;
    if (error != 0) throw Exception(SysErrorMessage(error));
    XrayServerEndsWithin(process.Get(), kXrayServerStopWait);
}

}  // namespace orbenta
