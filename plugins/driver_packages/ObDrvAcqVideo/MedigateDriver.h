// The link to Medigate, the Winus 100D camera's acquisition program: it finds the program through
// its uninstall entry "Demedi" and its image folder through the user's key "DIR_TEMP", adopts a
// Medigate of this user that runs already or starts the program (only as the administrator's list
// of programs allows it), and then looks at that folder every second for DICOM files, each
// reported once per start when it stood still for one look (Medigate may still be writing it).
// Only regular files of the folder count, read through the folder opened once. Main thread only.
//
// Degraded here: a Linux program cannot bring another program's window to the front, so a second
// Start only confirms that the link runs.
#pragma once

#include <QTimer>

#include <sys/types.h>

#include <functional>
#include <set>
#include <string>

#include "foundation/system/SettledFiles.h"

namespace orbenta::ObDrvAcqVideo {

// The registry keys Medigate's installation leaves.
inline constexpr const char* MedigateUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\UnInstall";
inline constexpr const char* MedigateDisplayName = "Demedi";
inline constexpr const char* MedigateProgramName = "Medigate.exe";
inline constexpr const char* MedigateUserKey = "Software\\DIGIRAY_SCAN";
inline constexpr const char* MedigateTempValue = "DIR_TEMP";
inline constexpr int MedigatePollMs = 1000;

// The program's path from the first uninstall entry whose "DisplayName" is "Demedi" (letter
// case ignored): its "InstallLocation" and "Medigate.exe"; empty when there is none.
std::string FindMedigateProgram();

class TMedigateDriver {
public:
    TMedigateDriver();
    // Closes what it holds; a Medigate it started goes on running.
    ~TMedigateDriver();
    TMedigateDriver(const TMedigateDriver&) = delete;
    TMedigateDriver& operator=(const TMedigateDriver&) = delete;

    // True when the link runs (already, or now with an adopted or started Medigate). False after
    // telling the user what is missing or why the program did not start.
    bool Start();
    // The looks end; the program is let alone; the files seen are forgotten.
    void Stop();
    bool IsRunning() const { return timer_.isActive(); }

    // One look, as the timer makes it: the new settled files while Medigate runs, else Stop and
    // OnFinished.
    void Poll();

    // Looked up while empty.
    std::string TempDir;
    std::string ProgramPath;
    std::function<void(TMedigateDriver& Sender, const std::string& FileName)> OnNewImage;
    std::function<void(TMedigateDriver& Sender)> OnFinished;

    // The running Medigate's id, 0 while idle.
    pid_t ProcessId() const { return pid_; }

private:
    // The configuration checks in their order; false after telling the user.
    bool CheckConfiguration();
    // Adopts or starts the program; false after telling the user.
    bool AttachProgram();
    void CloseFolder();

    QTimer timer_;
    pid_t pid_ = 0;
    // The path the running Medigate was started from.
    std::string runningProgram_;
    int folder_ = -1;
    TSettledFileScan scan_{"*.dcm"};
    std::set<std::string> seenFiles_;
};

}  // namespace orbenta::ObDrvAcqVideo
