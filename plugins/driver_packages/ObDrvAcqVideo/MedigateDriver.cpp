/*
 * Keeps the link to an external program in one state, the running timer. Start fills in the paths,
 * has them checked, opens the image folder and finds or starts the process, and turns the timer on
 * last, so a failed step leaves the link idle. Poll then compares the process with the remembered
 * id and reports new files. Stop undoes what Start built up, and Poll calls it too when the
 * process is gone.
 */
#include "plugins/driver_packages/ObDrvAcqVideo/MedigateDriver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/base/HvxApp.h"
#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Registry.h"

namespace orbenta::ObDrvAcqVideo {

namespace {

// Through the host, as every message of a package: a box of the package's own would have no
// owner in the host's windows.
void ShowStartError(const std::string& Program, const std::string& Reason)
{
    ShowErrorMsg(Format("Error creating process \"%s\": %s", Program.c_str(), Reason.c_str()));
}

}  // namespace

std::string FindMedigateProgram()
{
    for (const std::string& entry : LocalMachineSubKeys(MedigateUninstallKey)) {
        const std::string key = std::string(MedigateUninstallKey) + "\\" + entry;
        if (!SameText(ReadLocalMachineValue(key, "DisplayName").value_or(""), MedigateDisplayName)) continue;
        return IncludeTrailingPathDelimiter(ReadLocalMachineValue(key, "InstallLocation").value_or("")) +
               MedigateProgramName;
    }
    return {};
}

TMedigateDriver::TMedigateDriver()
{
    timer_.setInterval(MedigatePollMs);
    // The connection ends with timer_, a member, so the captured this cannot be used after the
    // driver is gone.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Poll(); });
}

TMedigateDriver::~TMedigateDriver() { CloseFolder(); }

bool TMedigateDriver::Start()
{
    // Going on here would clear seenFiles_ under a running link, and files already reported would
    // count as new.
    if (IsRunning()) return true;
    if (TempDir.empty()) TempDir = ReadCurrentUserValue(MedigateUserKey, MedigateTempValue).value_or("");
    if (ProgramPath.empty()) ProgramPath = FindMedigateProgram();
    if (!CheckConfiguration()) return false;
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    if (!AttachProgram()) {
        CloseFolder();
        return false;
    }
    seenFiles_.clear();
    scan_.Forget();
    timer_.start();
    return true;
}

bool TMedigateDriver::CheckConfiguration()
{
    if (ProgramPath.empty()) {
        ShowErrorMsg("Medigate is not found");
        return false;
    }
    if (!FileExists(ProgramPath)) {
        ShowErrorMsg("Medigate is not found: " + ProgramPath);
        return false;
    }
    if (TempDir.empty()) {
        ShowErrorMsg("Medigate temp directory is not defined");
        return false;
    }
    CloseFolder();
    // O_DIRECTORY makes a plain file of that name fail here too; O_CLOEXEC keeps the descriptor
    // out of the program started next.
    folder_ = ::open(TempDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        ShowErrorMsg("Medigate temp directory does not exist: " + TempDir);
        return false;
    }
    return true;
}

bool TMedigateDriver::AttachProgram()
{
    if (const pid_t running = FindOwnProgramProcess(ProgramPath)) {
        LogVideo(Format("Medigate runs already (Pid=%d)", static_cast<int>(running)), llInfo);
        pid_ = running;
        runningProgram_ = ProgramPath;
        return true;
    }
    TProcessCommand command{ProgramPath, {}};
    std::string problem;
    if (!UseTrustedProgram(command, problem)) {
        ShowStartError(ProgramPath, problem);
        return false;
    }
    if (const int error = StartProcess(command, "")) {
        ShowStartError(command.Program, SysErrorMessage(error));
        return false;
    }
    // Taken from command, not ProgramPath, so that Poll searches for the path that was really
    // given to StartProcess.
    runningProgram_ = command.Program;
    // Gone already when it ended at once: the first look then reports its end.
    pid_ = FindOwnProgramProcess(runningProgram_);
    LogVideo(Format("Medigate started (Pid=%d)", static_cast<int>(pid_)), llInfo);
    return true;
}

void TMedigateDriver::Poll()
{
    if (!IsRunning()) return;
    // The test for 0 is needed: a program that ended before its lookup leaves pid_ 0, a later
    // search finds 0 as well, and 0 != 0 alone would keep the link running.
    if (pid_ == 0 || FindOwnProgramProcess(runningProgram_) != pid_) {
        LogVideo("Medigate has ended", llInfo);
        // Stopped before the handler is called, so OnFinished sees an idle link and may call Start
        // again.
        Stop();
        if (OnFinished) OnFinished(*this);
        return;
    }
    const std::string folder = IncludeTrailingPathDelimiter(TempDir);
    for (const TSettledFile& file : scan_.Scan(folder_)) {
        // The name is entered before the handler runs, so a file whose handler throws is not
        // reported a second time.
        if (!seenFiles_.insert(file.Name).second) continue;
        if (OnNewImage) OnNewImage(*this, folder + file.Name);
        // A handler stopped the link.
        if (!IsRunning()) break;
    }
}

// Also harmless while idle. TempDir and ProgramPath stay, so the next Start uses them without a
// new lookup.
void TMedigateDriver::Stop()
{
    timer_.stop();
    pid_ = 0;
    runningProgram_.clear();
    seenFiles_.clear();
    scan_.Forget();
    CloseFolder();
}

void TMedigateDriver::CloseFolder()
{
    // 0 is a valid descriptor, hence >= 0; the -1 below makes a repeated call do nothing.
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
}

}  // namespace orbenta::ObDrvAcqVideo
