/*
 * Finds the MAP2W program on disk, starts it and ends it again. The path from LocateMap2w is the
 * key to the other calls: a running MAP2W is looked up by that path, not by a kept process handle.
 * LocateMap2w and LaunchMap2w report failure as text, while CloseMap2w tells its outcome only
 * through Log. CloseMap2w blocks the calling thread while it waits.
 */
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wProgram.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/system/Processes.h"
#include "platform/rtl/Format.h"

namespace orbenta::ObDrvAcqActeon {
namespace {

namespace fs = std::filesystem;

bool IsProgramFile(const fs::path& Path)
{
    // The error code overload makes a missing file a plain false instead of an exception.
    std::error_code ec;
    return fs::is_regular_file(Path, ec) && ::access(Path.c_str(), X_OK) == 0;
}

// The installed release folder SdkPath names, empty when it names none.
fs::path InstalledFolder(const fs::path& Root, const std::string& SdkPath)
{
    std::error_code ec;
    // Both paths are resolved before they are compared, so links and ".." cannot hide the real
    // place. Only the SDK folder itself or a direct child is taken: with root "/sdk", "v2" gives
    // "/sdk/v2", but "v2/bin" and "../v2" give an empty path.
    const fs::path root = fs::weakly_canonical(Root, ec);
    const fs::path wanted = fs::weakly_canonical(fs::path(SdkPath).is_absolute() ? fs::path(SdkPath) : Root / SdkPath, ec);
    if (ec || !fs::is_directory(wanted, ec)) return {};
    if (wanted == root || wanted.parent_path() == root) return wanted;
    return {};
}

// Waits up to Ms for the program to be gone; true when it is.
bool WaitUntilEnded(const std::string& ProgramPath, pid_t Pid, int32_t Ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    for (;;) {
        // Tested before the deadline, so even a wait of 0 ms looks once. Another pid also counts
        // as ended, since the awaited process is no longer the one found.
        if (FindRunningMap2w(ProgramPath) != Pid) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

std::string LocateMap2w(const std::string& SdkPath, std::string& Error)
{
    Error.clear();
    const fs::path root = VendorSdkFolder(Map2wSdkName);
    // A folder that is set but unusable is an error; there is no fallback to the program in the
    // SDK folder.
    if (!SdkPath.empty()) {
        const fs::path folder = InstalledFolder(root, SdkPath);
        if (folder.empty()) {
            Error = "Acteon PSPIX-2 SDK directory does not exist: " + SdkPath;
            return {};
        }
        const fs::path program = folder / Map2wProgramName;
        if (!IsProgramFile(program)) {
            Error = "Acteon PSPIX-2 SDK does not exist: " + program.string();
            return {};
        }
        return program.string();
    }
    const fs::path program = root / Map2wProgramName;
    if (!IsProgramFile(program)) {
        Error = Format("Acteon PSPIX-2 SDK not found (%s).", program.string().c_str()) +
                "\r\n\r\nThe Acteon SDK must be installed before you can used PSPIX-2.";
        return {};
    }
    return program.string();
}

pid_t FindRunningMap2w(const std::string& ProgramPath) { return FindOwnProgramProcess(ProgramPath); }

std::string LaunchMap2w(const std::string& ProgramPath, const std::vector<std::string>& Arguments, pid_t& Pid)
{
    Pid = 0;
    const TProcessCommand command{ProgramPath, Arguments};
    if (const int error = StartProcess(command, "")) {
        return std::string("Error launching PSPIX acquisition software:\r\n\r\n") + std::strerror(error) + "\r\n\r\n" +
               ProgramPath;
    }
    // The pid comes from a search after the start, so it may be 0 although the start succeeded,
    // for instance when the program has already ended. Success is the empty text, not the pid.
    Pid = FindRunningMap2w(ProgramPath);
    return {};
}

void CloseMap2w(const std::string& ProgramPath, const std::function<void(const std::string&)>& Log,
                TMap2wCloseTimes Times)
{
    // Looked up once: the signals and waits below all aim at this process, not at a MAP2W started
    // meanwhile.
    const pid_t pid = FindRunningMap2w(ProgramPath);
    if (pid == 0) return;
    Log("Sending close message");
    ::kill(pid, SIGTERM);
    if (WaitUntilEnded(ProgramPath, pid, Times.FirstMs)) {
        Log("MAP2W closed");
        return;
    }
    Log(Format("MAP2W running (Pid=%d) ==> try to close", static_cast<int>(pid)));
    ::kill(pid, SIGTERM);
    if (WaitUntilEnded(ProgramPath, pid, Times.SecondMs)) {
        Log("Process closed");
        return;
    }
    // SIGKILL comes last because a program cannot catch it and so cannot finish what it is
    // writing. With FirstMs 2000 and SecondMs 1000 the three waits take about 4000 ms at most.
    if (::kill(pid, SIGKILL) == 0 && WaitUntilEnded(ProgramPath, pid, Times.SecondMs)) {
        Log("Process killed");
    } else {
        Log("Unable to terminate process");
    }
}

}  // namespace orbenta::ObDrvAcqActeon
