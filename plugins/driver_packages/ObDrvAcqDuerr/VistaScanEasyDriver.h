// VistaScan Easy operated from outside: the program is found through the Duerr registry key (and
// DdConfig when installed), started in its "/VistaScanEasy" mode, given a job file in its job
// folder, and its image folder is watched for new images, each handed to the image callback.
// A second job file asks it to close its scan window. A state machine climbs to a target state
// and descends to a floor state; a 500 ms timer watches the program, the job and the images.
// One instance per library (VistaScanEasy()), shared by every driver and the settings dialog.
// Main thread only.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanEasyFiles.h"

class QTimer;
class QWidget;

namespace orbenta::ObDrvAcqDuerr {

class TDdConfig;

enum TVistaScanEasyState : int32_t {
    vesUnloaded = 0,
    vesLoaded,
    vesChecking,
    vesStarting,
    vesStarted,
    vesJobCreated,
    vesStartedAndVisible,
    vesImageDetected,
    vesDeletingImages,
};

// "vesUnloaded" ... "vesDeletingImages"; other values as their number.
std::string VistaScanEasyStateName(int32_t State);
// "Intra", "Pan", "Ceph", "Occlusal", "Tomo"; 0 empty, others their number.
std::string VistaScanModalityName(int32_t Modality);

inline constexpr const char* VistaScanProgramName = "VistaScanConfig";
inline constexpr const char* VistaScanEasySwitch = "/VistaScanEasy";

// The program file of a registry value "VistaScanEasyApp": the text before its first switch (a
// blank followed by "/"), trimmed.
std::string ProgramOfCommandLine(const std::string& CommandLine);
// Whether a process's argument vector (NUL-separated, as /proc/<pid>/cmdline holds it) carries
// the "/VistaScanEasy" switch, without regard to letter case.
bool RunsInEasyMode(const std::string& ArgumentVector);

class TVistaScanEasyDriver : public QObject {
public:
    TVistaScanEasyDriver();
    ~TVistaScanEasyDriver() override;

    using TStateCallback = std::function<void(int32_t NewState, int32_t OldState)>;
    using TImageCallback = std::function<void(const TVistaScanEasyImageData& Image)>;

    void SetTarget(int32_t State);
    void SetFloor(int32_t State);
    // Nothing when both equal the current ones (letter case aside); else descends to
    // "vesUnloaded" and keeps both.
    void SelectDevice(const std::string& DeviceUid, const std::string& DeviceType);
    void SetScanMode(int32_t ScanMode, int32_t Modality);
    // One tick of the timer (run by it every 500 ms); a tick inside a tick does nothing.
    void Tick();

    int32_t State() const { return state_; }
    const std::string& ConfigIni() const { return configIni_; }
    const std::string& RunningFile() const { return runningFile_; }

    // Inputs of the callers.
    TStateCallback OnStateChanged;
    TImageCallback OnImage;
    QWidget* ParentWindow = nullptr;
    std::string IdentifierString = "Orbenta";
    std::string JobName = "Orbenta";
    std::string PatientId;
    std::string LastName;
    std::string FirstName;
    bool AutoClose = false;
    bool UseDdConfig = true;
    int32_t IdleTimeMs = 2000;
    bool UnloadAfterIdle = false;
    // How long a new job waits for "running.dat" and its running job.
    int32_t RunningWaitMs = 15000;
    // The clock of file times (seconds since 1970) and of the idle time (milliseconds); tests
    // give their own.
    std::function<int64_t()> NowSeconds;
    std::function<int64_t()> TickMs;

private:
    void SetState(int32_t State);
    void Climb();
    void Descend();
    bool Initialise();
    bool LocateProgram();
    bool StartProgram();
    bool CreateJob();
    void WriteCloseJob();
    bool ImageFolderFromRunningFile(std::string& Folder);
    bool ImageFolderFromDdConfig(std::string& Folder);
    uint32_t RunningProcess() const;
    bool EndProgram(uint32_t Pid);
    void LookForImages();
    void ReadImage(const std::string& DatFile, int64_t DatTime);
    void CleanUpImages();
    void ForgetPaths();

    int32_t state_ = vesUnloaded;
    int32_t target_ = vesUnloaded;
    int32_t floor_ = vesUnloaded;
    std::string configIni_;
    std::string programFile_;
    std::string jobFolder_;
    std::string imageFolder_;
    std::string runningFile_;
    std::string scannerImageFolder_;
    bool perio_ = false;
    bool network_ = false;
    std::string deviceUid_;
    std::string deviceType_ = "IMDA";
    int32_t modality_ = 1;
    std::string jobFile_;
    int32_t scanMode_ = 0;
    int64_t checkingTick_ = 0;
    bool ticking_ = false;
    bool moving_ = false;
    QTimer* timer_ = nullptr;
    std::unique_ptr<TDdConfig> ddConfig_;
    TDetectedImages detected_;
};

// The library's job driver, created on first use and freed when the library unloads.
TVistaScanEasyDriver& VistaScanEasy();
// Whether it has been created.
TVistaScanEasyDriver* ExistingVistaScanEasy();

}  // namespace orbenta::ObDrvAcqDuerr
