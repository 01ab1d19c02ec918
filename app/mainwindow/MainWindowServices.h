// The main window's services that reach beyond it: the synchronisation file of two workstations
// (the slave polls it on the system timer, the master writes it and may start the slave), the
// request to the practice's administrator, and the wait for the practice link's reply file.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/mainwindow/PatientSyncFile.h"

namespace orbenta {

class TObWindow;

class TMainWindowServices {
public:
    explicit TMainWindowServices(TObWindow& Window);

    // Every tick of the system timer: every 10th (about once a second) polls the file named by
    // SynchFilepathRead while EnableSynchRead is set; a changed file's patient command runs as a
    // link command of the window, and its time is kept as LastSyncFileDate.
    void OnSysTimerTick();

    // Rewrites the file named by SynchFilepathWrite with the open patient, or that none is open,
    // and starts the slave program in the file's folder when SyncAutoStartSlave is set; failures
    // are shown. Without a file name (or with one that names no folder) only a beep.
    void WritePatientSyncFile();

    // Logs the request; an attached automation client receives it (0). Otherwise it would go over
    // the practice program's link, which this version does not have (1).
    int32_t SendAdminNotification(const std::string& Text);

    // Set while the automation object exists: hands a request to its client; false without one.
    std::function<bool(const std::string& Text)> AutomationRequest;
    // Set while the command link on the session bus runs: sends a request over its two-way link
    // (when that is open); false without the link.
    std::function<bool(const std::string& Text)> CommandLinkRequest;
    // The state signals of the remote control (patient opened or closed).
    std::function<void(bool Open)> PatientStateChanged;
    // The same for the video window (opened or closed).
    std::function<void(bool Open)> VideoInputStateChanged;
    // Starts the slave instance in Folder (StartSlaveInstance); replaceable so that a test sees
    // what would start.
    std::function<bool(const std::string& Folder, std::string& Error)> StartSlave;

private:
    TObWindow& window_;
    TPatientSyncReader reader_;
    int32_t ticks_ = 0;
};

// A file another program writes on request: deletes File, then, with the busy cursor and handling
// events, waits up to Timeout for it to appear and lets its writer finish for 100 ms. False when
// it did not come.
bool WaitForSyncFile(const std::string& File, std::chrono::milliseconds Timeout = std::chrono::milliseconds(3000));
// The practice link's reply (WaitForSyncFile): its text, at most 64 KiB. None when no reply came.
std::optional<std::string> WaitForSyncReply(const std::string& ReplyFile,
                                            std::chrono::milliseconds Timeout = std::chrono::milliseconds(3000));

}  // namespace orbenta
