/*
 * Drives an external scan program through numbered states: Climb does the work of each step up to
 * the target, Descend undoes it step by step to the floor, and SetState reports each change. Going
 * up, Initialise finds the paths, StartProgram gets the program running in the right mode and
 * CreateJob writes the job file and settles which folder to watch. From vesChecking on, a timer
 * runs Tick, which hands new images to OnImage through LookForImages and ReadImage and notices
 * when the program or its job file is gone. The path fields are shared by all of these, so
 * Initialise has to succeed before anything else uses them. Failures are shown or logged where
 * they happen, and the state stays at the last step that worked.
 */
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanEasyDriver.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>

#include <chrono>
#include <filesystem>
#include <thread>

#include "acquisition/vistascan/VistaScanDriver.h"
#include "acquisition/vistascan/VistaScanReader.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/system/FileOperations.h"
#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/Registry.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/DdConfig.h"

namespace orbenta::ObDrvAcqDuerr {
namespace {

namespace fs = std::filesystem;

// Far beyond the largest plate at the finest resolution; a bigger file is no scan.
constexpr int64_t MostXyzFileBytes = int64_t{1} << 30;
constexpr int32_t SmallestSide = 8;
constexpr int32_t DdConfigJobDir = 8;
constexpr int32_t DdConfigProgramDir = 16;

void LogJob(const std::string& Text) { LogDevice(Text, llInfo); }

// The error_code overload keeps an unreadable path from throwing; it simply counts as no folder,
// as does an empty name.
bool FolderExists(const std::string& Folder)
{
    std::error_code ec;
    return !Folder.empty() && fs::is_directory(Folder, ec);
}

bool FileExists(const std::string& File)
{
    std::error_code ec;
    return !File.empty() && fs::exists(File, ec);
}

void Sleep(int32_t Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// A steady clock, so setting the system time neither shortens nor stretches the waits. File times
// are compared with NowSeconds instead, which is wall-clock time.
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The owner of /proc/<pid> tells whose process it is. Pid 0 stands for "none found", and a process
// that has already ended fails the stat, so both give false.
bool IsOwnProcess(uint32_t Pid)
{
    struct stat st {};
    return Pid != 0 && ::stat(("/proc/" + std::to_string(Pid)).c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

// The argument vector of a process as /proc holds it; none when it cannot be read.
bool ReadArgumentVector(uint32_t Pid, std::string& Arguments)
{
    int error = 0;
    const TUniqueFd fd(OpenRegularFileForReading("/proc/" + std::to_string(Pid) + "/cmdline", 1 << 20, error));
    return fd.Valid() && ReadAllBytes(fd.Get(), 1 << 20, Arguments) == 0;
}

// Chooses by device type alone and looks into no file: "vray" gives the Vray argument, any type
// other than IMDA and VRAY gives Other.
std::string FirstExistingSection(const char* Imda, const char* Vray, const char* Other, const std::string& DeviceType)
{
    if (SameText(DeviceType, "IMDA")) return Imda;
    if (SameText(DeviceType, "VRAY")) return Vray;
    return Other;
}

// The mask "VSJob*.ini", without regard to letter case.
bool IsJobFileName(const std::string& Name)
{
    // The length test comes first because 5 + 4 characters are needed before the two ends can be
    // compared without overlapping. "VSJob.ini" has exactly 9 and matches with nothing in between;
    // "VSJob12.INI" matches as well.
    return Name.size() >= 9 && SameText(Name.substr(0, 5), "VSJob") && SameText(Name.substr(Name.size() - 4), ".ini");
}

// Null until VistaScanEasy() is first called, which lets ExistingVistaScanEasy() answer without
// creating a driver.
TVistaScanEasyDriver* TheDriver = nullptr;

// Frees the library's job driver when the library unloads.
struct TDriverOwner {
    ~TDriverOwner()
    {
        delete TheDriver;
        TheDriver = nullptr;
    }
} DriverOwner;

}  // namespace

std::string VistaScanEasyStateName(int32_t State)
{
    // Indexed by the state's number, so the order must follow TVistaScanEasyState. A new state
    // needs its name here and a higher bound than 9 in the test below.
    static constexpr const char* Names[] = {"vesUnloaded",  "vesLoaded",           "vesChecking",
                                            "vesStarting",  "vesStarted",          "vesJobCreated",
                                            "vesStartedAndVisible", "vesImageDetected", "vesDeletingImages"};
    return State >= 0 && State < 9 ? Names[State] : std::to_string(State);
}

std::string VistaScanModalityName(int32_t Modality)
{
    switch (Modality) {
    case 0: return {};
    case 1: return "Intra";
    case 2: return "Pan";
    case 3: return "Ceph";
    case 4: return "Occlusal";
    case 5: return "Tomo";
    default: return std::to_string(Modality);
    }
}

std::string ProgramOfCommandLine(const std::string& CommandLine)
{
    // The blank is part of the search because absolute paths begin with "/" themselves:
    // "/opt/scan/VistaScanConfig /VistaScanEasy" is cut at the blank and leaves
    // "/opt/scan/VistaScanConfig".
    const size_t at = CommandLine.find(" /");
    return Trim(at == std::string::npos ? CommandLine : CommandLine.substr(0, at));
}

bool RunsInEasyMode(const std::string& ArgumentVector)
{
    // The search goes by the string's length, so the NULs between the arguments do not end it. It
    // is a substring match over the whole vector, program path included.
    return LowerCase(ArgumentVector).find(LowerCase(VistaScanEasySwitch)) != std::string::npos;
}

// The timer is a Qt child of this object and is deleted with it. It is only configured here; Climb
// starts it on the way to vesChecking.
TVistaScanEasyDriver::TVistaScanEasyDriver()
    : NowSeconds([] { return static_cast<int64_t>(::time(nullptr)); }), TickMs(SteadyMs), timer_(new QTimer(this)),
      ddConfig_(std::make_unique<TDdConfig>())
{
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
}

TVistaScanEasyDriver::~TVistaScanEasyDriver()
{
    // Both callbacks are dropped before the descent, so the state changes it causes no longer
    // reach callers that may be half destroyed themselves.
    OnStateChanged = nullptr;
    OnImage = nullptr;
    // A scan window still open is asked to close.
    SetFloor(vesUnloaded);
}

// The new state is stored before the callback runs, so a callback that asks State() sees it.
// Setting the current state again neither logs nor notifies.
void TVistaScanEasyDriver::SetState(int32_t State)
{
    if (State == state_) return;
    const int32_t old = state_;
    state_ = State;
    LogJob(Format("VistaScan Easy state changed from '%s' to '%s'", VistaScanEasyStateName(old).c_str(),
               VistaScanEasyStateName(State).c_str()));
    if (OnStateChanged) OnStateChanged(State, old);
}

// Only climbs; a target below the current state changes nothing. Climb runs from here alone, so
// after Tick has dropped back to vesChecking the next job needs another SetTarget, even with the
// same value.
void TVistaScanEasyDriver::SetTarget(int32_t State)
{
    target_ = State;
    Climb();
}

// Only descends; a floor at or above the current state is merely stored. The target is left as it
// is, and nothing climbs back by itself.
void TVistaScanEasyDriver::SetFloor(int32_t State)
{
    floor_ = State;
    Descend();
}

void TVistaScanEasyDriver::SelectDevice(const std::string& DeviceUid, const std::string& DeviceType)
{
    if (SameText(DeviceUid, deviceUid_) && SameText(DeviceType, deviceType_)) return;
    // The descent comes before the new values are stored, so the old device's job is closed and
    // its images are removed while deviceUid_ and deviceType_ still describe it.
    SetFloor(vesUnloaded);
    deviceUid_ = DeviceUid;
    deviceType_ = DeviceType;
}

// Takes effect later: CreateJob puts the scan mode into the next job, and ReadImage stamps the
// modality on images read from now on. A job file already written does not change.
void TVistaScanEasyDriver::SetScanMode(int32_t ScanMode, int32_t Modality)
{
    scanMode_ = ScanMode;
    modality_ = Modality;
    LogJob(Format("Scan mode selected: Scan mode=%d, Modality='%s'", ScanMode, VistaScanModalityName(Modality).c_str()));
}

// Each pass does one step and reads state_ again, since the state callback may have moved it. A
// failed step returns with the state below it, so a later SetTarget retries just that step. From
// vesUnloaded to vesStartedAndVisible the states run 0, 1, 2, 3, 4, 5, 6.
void TVistaScanEasyDriver::Climb()
{
    while (state_ < target_) {
        switch (state_) {
        case vesUnloaded:
            if (!Initialise()) return;
            SetState(vesLoaded);
            break;
        case vesLoaded:
            // Images remembered from an earlier run are forgotten before the timer starts, and
            // checkingTick_ is set before vesChecking is announced, so the idle time counts from
            // now.
            detected_.Clear();
            timer_->start();
            checkingTick_ = TickMs();
            SetState(vesChecking);
            break;
        case vesChecking:
            // vesStarting covers the time StartProgram needs. Tick applies neither its idle test
            // nor its process test in this state, so a tick arriving while a question is on screen
            // does not unload the driver.
            SetState(vesStarting);
            if (!StartProgram()) {
                SetState(vesChecking);
                return;
            }
            SetState(vesStarted);
            break;
        case vesStarted:
            if (!CreateJob()) return;
            SetState(vesJobCreated);
            break;
        case vesJobCreated:
            // Bringing the program's scan window to the front is the window manager's matter here.
            SetState(vesStartedAndVisible);
            // The highest state a climb reaches. vesImageDetected is set by LookForImages around
            // the reading of an image.
            return;
        default: return;
        }
    }
}

// Takes back one step per pass. A driver in vesStartedAndVisible with floor vesLoaded goes 6, 4,
// 2, 1: the close job is written on leaving 4, and the timer stops and the images are deleted on
// leaving 2. In vesStarting and vesImageDetected it returns at once, leaving the step in progress
// to finish.
void TVistaScanEasyDriver::Descend()
{
    while (floor_ < state_) {
        switch (state_) {
        case vesLoaded:
            ForgetPaths();
            SetState(vesUnloaded);
            break;
        case vesChecking:
            timer_->stop();
            CleanUpImages();
            jobFile_.clear();
            SetState(vesLoaded);
            break;
        case vesStarted:
            LogJob("Close VistaScanEasy");
            // Must run before the change to vesChecking, because WriteCloseJob writes nothing at
            // vesStarting or below.
            WriteCloseJob();
            jobFile_.clear();
            checkingTick_ = TickMs();
            SetState(vesChecking);
            break;
        case vesJobCreated:
        // Both job states go through vesStarted, so one descent writes a single close job
        // whichever of them it began in.
        case vesStartedAndVisible: SetState(vesStarted); break;
        default: return;
        }
    }
}

// Also run at the start of LocateProgram, which fills the program file and job folder from the
// registry only when they are empty; values left from an earlier search would otherwise win.
void TVistaScanEasyDriver::ForgetPaths()
{
    configIni_.clear();
    programFile_.clear();
    jobFolder_.clear();
    imageFolder_.clear();
    runningFile_.clear();
    scannerImageFolder_.clear();
}

void TVistaScanEasyDriver::Tick()
{
    // Reading an image or showing a message may let the event loop run and the timer fire again.
    // The flag keeps such a tick from handling the same image twice.
    if (ticking_) return;
    ticking_ = true;
    try {
        if (state_ < vesChecking) {
            timer_->stop();
        } else {
            // Images come before the checks below: when the last image and the end of the job fall
            // into one tick, the image is handed over before CleanUpImages deletes its files.
            LookForImages();
            // The comparison is strict: with the default 2000 ms and checkingTick_ at 10000, a
            // tick at 12000 keeps the state and one at 12500 descends to vesLoaded.
            if (state_ == vesChecking && UnloadAfterIdle && TickMs() - checkingTick_ > IdleTimeMs) SetFloor(vesLoaded);
            if (state_ >= vesStarted && state_ <= vesStartedAndVisible) {
                if (RunningProcess() == 0) {
                    // The descent passes vesStarted, so a close job is written even though the
                    // program has gone.
                    SetFloor(vesLoaded);
                } else if ((state_ == vesJobCreated || state_ == vesStartedAndVisible) && !FileExists(jobFile_)) {
                    LogJob("VistaScanEasy job is done (job file was removed).");
                    CleanUpImages();
                    jobFile_.clear();
                    checkingTick_ = TickMs();
                    SetState(vesChecking);
                }
            }
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    ticking_ = false;
}

bool TVistaScanEasyDriver::Initialise()
{
    try {
        if (!LocateProgram()) {
            ShowErrorMsg("Unable to locate VistaScanEasy in registry. VistaScanEasy is not installed.");
            return false;
        }
        LogJob("Loaded job path: " + jobFolder_);
        runningFile_ = jobFolder_ + "running.dat";
        if (programFile_.empty() || !FileExists(programFile_)) {
            ShowErrorMsg("VistaScanEasy is not installed.");
            return false;
        }
        if (!configIni_.empty()) {
            const TMemIniFile ini(configIni_);
            perio_ = IsPerioScanner(ini);
            network_ = ini.ReadBool("Interface", "NetWork", false);
            scannerImageFolder_ = WithDelimiter(ini.ReadString("Scanner", "ImagePath", ""));
        }
        // A first choice, which StartProgram empties before a job. CreateJob replaces it once the
        // running job or DdConfig names a folder.
        imageFolder_ = scannerImageFolder_;
        LogJob("Used images path: " + imageFolder_);
        LogJob("Used job path: " + jobFolder_);
        if (jobFolder_.empty()) {
            ShowErrorMsg("VistaScanEasy job folder is not specified.");
            return false;
        }
        if (!FolderExists(jobFolder_)) {
            ShowErrorMsg("VistaScanEasy job folder not found:\r\n\r\n" + jobFolder_);
            // With the program path empty, RunningProcess reports 0 from here on.
            programFile_.clear();
            jobFolder_.clear();
            imageFolder_.clear();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error reading registry when initializing VistaScan driver:\r\n\r\n") + e.what());
        return false;
    }
}

// DdConfig's folders take precedence and the registry fills the gaps. The registry key must exist
// even when DdConfig supplied both, since the path of the ini file is read from it.
bool TVistaScanEasyDriver::LocateProgram()
{
    ForgetPaths();
    if (UseDdConfig && ddConfig_->Installed()) {
        try {
            jobFolder_ = WithDelimiter(ddConfig_->GetDir(DdConfigJobDir));
            const std::string programDir = ddConfig_->GetDir(DdConfigProgramDir);
            if (FolderExists(programDir)) programFile_ = WithDelimiter(programDir) + VistaScanProgramName;
        } catch (const std::exception& e) {
            // A failing DdConfig is only logged; whatever it did not deliver is taken from the
            // registry below.
            LogJob(e.what());
        }
    }
    if (!LocalMachineKeyExists(VistaScanRegistryKey)) {
        LogJob(Format("Could not open reg key '%s' as read-only: %s", VistaScanRegistryKey, "the key does not exist"));
        return false;
    }
    if (programFile_.empty())
        programFile_ = ProgramOfCommandLine(ReadLocalMachineValue(VistaScanRegistryKey, "VistaScanEasyApp").value_or(""));
    configIni_ = ReadLocalMachineValue(VistaScanRegistryKey, "IniFile").value_or("");
    if (jobFolder_.empty())
        jobFolder_ = WithDelimiter(ReadLocalMachineValue(VistaScanRegistryKey, "VistaScanEasyJobs").value_or(""));
    return true;
}

// Another user's process counts as not running, so it is neither asked about nor waited for.
uint32_t TVistaScanEasyDriver::RunningProcess() const
{
    if (programFile_.empty()) return 0;
    const uint32_t pid = FindProgramProcess(programFile_, true, false, true);
    return IsOwnProcess(pid) ? pid : 0;
}

// Asks with SIGTERM and looks every 50 ms for up to 2 seconds, then sends SIGKILL and waits up to
// 2 seconds more. This blocks the calling thread for about 4 seconds at worst.
bool TVistaScanEasyDriver::EndProgram(uint32_t Pid)
{
    // Only this user's program at the located path is ended: another user's or another file's
    // process of the same name is no business of ours.
    if (!IsOwnProcess(Pid)) return false;
    IntfPtr<IInterface> hourglass = AutoHourGlass();
    ::kill(static_cast<pid_t>(Pid), SIGTERM);
    for (int waited = 0; waited < 2000 && RunningProcess() == Pid; waited += 50) Sleep(50);
    // The lookup is repeated before the kill, so a process that has ended in the meantime, or
    // another one now found in its place, is not hit.
    if (RunningProcess() == Pid) ::kill(static_cast<pid_t>(Pid), SIGKILL);
    for (int waited = 0; waited < 2000 && RunningProcess() != 0; waited += 50) Sleep(50);
    return RunningProcess() == 0;
}

// A program already running in the right mode is kept and its job files stay. One in the wrong
// mode is ended after a question and launched again. The image folder is emptied in either case.
bool TVistaScanEasyDriver::StartProgram()
{
    try {
        LogJob("Checking if VistaScan running");
        uint32_t pid = RunningProcess();
        bool ended = false;
        if (pid != 0) {
            LogJob("VistaScan is running");
            LogJob(Format("Getting command line from process id %d", static_cast<int>(pid)));
            std::string arguments;
            bool rightMode = false;
            if (ReadArgumentVector(pid, arguments)) {
                std::string shown = arguments;
                for (char& c : shown)
                    if (c == '\0') c = ' ';
                LogJob("Command line: " + shown);
                rightMode = RunsInEasyMode(arguments);
            } else {
                LogJob("Error retrieving command string from process: the process cannot be read (0x0)");
                LogJob("Detecting instead existence of Running.dat");
                // Without a readable command line, the presence of running.dat decides whether the
                // program is in the right mode.
                rightMode = FileExists(runningFile_);
            }
            if (!rightMode) {
                if (AppMessageDlg("VistaScanConfig not running in correct mode. Restart?", TMsgDlgType::mtWarning,
                                  mbYesNo, 0) != mrYes) {
                    ShowErrorMsg("Cannot continue before VistaScanConfig is closed");
                    return false;
                }
                if (!EndProgram(pid)) {
                    ShowErrorMsg("Could not close VistaScanConfig");
                    return false;
                }
                ended = true;
            }
        } else {
            LogJob("VistaScan is not running");
        }
        LogJob(Format("Cleaning up vistaeasy image folder: %s", imageFolder_.c_str()));
        // Old images would look new to LookForImages once detected_ is cleared, so the files go
        // together with the memory of them.
        if (!imageFolder_.empty()) DeleteDirContents(imageFolder_, false);
        detected_.Clear();
        // pid still holds the old number after EndProgram, so ended is needed to bring a restart
        // here too. Job files are deleted only now, with no program of this user left that could
        // be working on one.
        if (pid == 0 || ended) {
            LogJob("Deleting Job files");
            std::error_code ec;
            for (fs::directory_iterator it(jobFolder_, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string name = it->path().filename().string();
                if (!IsJobFileName(name)) continue;
                LogJob("Deleting VistaScan job " + it->path().string());
                DeleteFileRetry(it->path().string());
            }
            LogJob("Launching VistaScanEasy: " + programFile_ + " " + VistaScanEasySwitch);
            // The program the registry names starts only when the administrator listed it.
            TProcessCommand command{programFile_, {VistaScanEasySwitch}};
            std::string problem;
            if (!UseTrustedProgram(command, problem))
                throw Exception("Error launching VistaScanEasy:\r\n\r\n" + problem + "\r\n\r\n" + programFile_);
            if (const int error = StartProcess(command, ""))
                throw Exception("Error launching VistaScanEasy:\r\n\r\n" + SysErrorMessage(error) + "\r\n\r\n" +
                                programFile_);
        }
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TVistaScanEasyDriver::CreateJob()
{
    try {
        const std::string jobFile = NextJobFileName(jobFolder_);
        LogJob(Format("VistaScan device: %s/%s, IdentifierString: \"%s\"", deviceUid_.c_str(), deviceType_.c_str(),
                   IdentifierString.c_str()));
        // Tick later watches this name; the file's disappearance ends the job.
        jobFile_ = jobFile;
        TVistaScanJob job;
        job.DeviceUid = deviceUid_;
        job.DeviceType = deviceType_;
        job.ScanMode = scanMode_;
        // WriteCloseJob reads the same public field when it runs, so changing IdentifierString
        // between the two gives the close job a different identifier from the scan job.
        job.IdentifierString = IdentifierString;
        job.JobName = JobName;
        job.PatientLastName = LastName;
        job.PatientFirstName = FirstName;
        job.PatientId = PatientId;
        job.AutoClose = AutoClose;
        const std::string text = ScanJobText(job);
        LogJob(Format("New Job \"%s\": DeviceUid=%s,DeviceType=%s, Scanmode=%d, Modality='%s', AutoClose=%d, JobFn='%s'",
                   JobName.c_str(), deviceUid_.c_str(), deviceType_.c_str(), scanMode_,
                   VistaScanModalityName(modality_).c_str(), AutoClose ? 1 : 0,
                   fs::path(jobFile).filename().string().c_str()));
        // The file has to exist before the folder is looked up, because the wait below is for the
        // program to report a running job.
        WriteJobFile(jobFile, text);
        std::string folder;
        // The running job's own folder is preferred, then DdConfig's, then the one from the
        // program's ini file. The first lookup may block for RunningWaitMs.
        if (!ImageFolderFromRunningFile(folder) && !ImageFolderFromDdConfig(folder)) folder = scannerImageFolder_;
        imageFolder_ = folder;
        LogJob("Images path: " + imageFolder_);
        LogJob("VistaScanEasy job created: " + jobFile);
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

// Waits first for the file and then for a job in it, both against one start time: with 15000 ms
// allowed and the file appearing after 9000, about 6000 remain for the job. Folder is written only
// on success.
bool TVistaScanEasyDriver::ImageFolderFromRunningFile(std::string& Folder)
{
    const int64_t start = TickMs();
    while (!FileExists(runningFile_)) {
        if (TickMs() - start > RunningWaitMs) {
            LogJob("VistaScan Easy is not running");
            return false;
        }
        Sleep(200);
    }
    for (;;) {
        std::string imageDir;
        try {
            if (RunningJobImageDir(TMemIniFile(runningFile_), imageDir)) {
                // A running job that names no folder ends the wait at once, since waiting longer
                // is not expected to add one; CreateJob goes on to its next source.
                if (imageDir.empty()) return false;
                Folder = imageDir;
                return true;
            }
        } catch (const std::exception& e) {
            // A file that cannot be read at this moment is logged and tried again after the pause,
            // until the time is up.
            LogJob(e.what());
        }
        if (TickMs() - start > RunningWaitMs) {
            LogJob("VistaScan Easy job is not running");
            return false;
        }
        Sleep(200);
    }
}

// Every false return leaves Folder untouched, so CreateJob can fall back to scannerImageFolder_.
// That holds for an empty ImagePath too, which is also shown to the user.
bool TVistaScanEasyDriver::ImageFolderFromDdConfig(std::string& Folder)
{
    if (!UseDdConfig || !ddConfig_->Installed()) {
        LogJob("Not using DdConfig");
        return false;
    }
    try {
        const std::string cfg = ddConfig_->GetCfgPath(DdConfigDeviceCode(deviceType_));
        if (cfg.empty()) return false;
        LogJob("Got VistaScan config file: " + cfg);
        const std::string section = FirstExistingSection("Imda", "VRSettings", "Scanner", deviceType_);
        const std::string path = TMemIniFile(cfg).ReadString(section, "ImagePath", "");
        if (path.empty()) {
            ShowErrorMsg(Format("ImagePath is empty in [%s] in \"%s\"", section.c_str(), cfg.c_str()));
            return false;
        }
        LogJob(Format("Got Image Path from [%s]: \"%s\"", section.c_str(), path.c_str()));
        Folder = WithDelimiter(path);
        return true;
    } catch (const std::exception& e) {
        LogJob(e.what());
        return false;
    }
}

// Does nothing without a started program, an identifier or a job folder. The new file's name is
// not kept in jobFile_, so Tick does not watch it.
void TVistaScanEasyDriver::WriteCloseJob()
{
    if (state_ <= vesStarting || IdentifierString.empty() || jobFolder_.empty()) return;
    try {
        const std::string jobFile = NextJobFileName(jobFolder_);
        LogJob(Format("VistaScan device: %s, IdentifierString: \"%s\"", deviceUid_.c_str(), IdentifierString.c_str()));
        LogJob(Format("New Job \"%s\" JobFn='%s'", JobName.c_str(), fs::path(jobFile).filename().string().c_str()));
        WriteJobFile(jobFile, CloseJobText(IdentifierString));
        LogJob("CloseVistaEasy job created: " + jobFile);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TVistaScanEasyDriver::LookForImages()
{
    if (!OnImage || imageFolder_.empty()) return;
    for (const TDetectedImages::TEntry& dat : ReadyDescriptions(imageFolder_, NowSeconds())) {
        // A description whose .xyz file has not arrived yet is skipped without being remembered,
        // so the next tick looks at it again.
        if (!detected_.IsNew(dat.FileName, dat.Time) || !FileExists(WithExtension(dat.FileName, ".xyz"))) continue;
        SetState(vesImageDetected);
        LogJob(Format("Found vistascan image %s", dat.FileName.c_str()));
        ReadImage(dat.FileName, dat.Time);
        SetState(vesStartedAndVisible);
        // Remembered whether or not ReadImage succeeded, so a broken image gives one message
        // rather than one every 500 ms. The same file with another time counts as new again.
        if (detected_.Remember(dat.FileName, dat.Time)) LogJob("Duerr image file changed time: " + dat.FileName);
    }
}

// Handles its own exceptions, so LookForImages goes on to the next description. Size and
// resolution come from the .dat file, while modality, device type, perio and network come from the
// driver's present settings.
void TVistaScanEasyDriver::ReadImage(const std::string& DatFile, int64_t DatTime)
{
    const std::string xyz = WithExtension(DatFile, ".xyz");
    try {
        const TMemIniFile dat(DatFile);
        TVistaScanEasyImageData image;
        ReadPixelSize(dat, image.ResX, image.ResY, LogJob);
        ReadImageGeometry(dat, image, UnixToDateTime(DatTime));
        image.Modality = modality_;
        image.Perio = perio_;
        LogJob(perio_ ? "Image is from VistaScan Perio" : "Image is from VistaScan");
        image.DeviceType = deviceType_;
        image.Network = network_;
        LogJob(network_ ? "Image is from VistaScan with netbox" : "Image is from VistaScan without netbox");
        image.DatFile = DatFile;
        LogJob(Format("New image: w=%d, h=%d, resx=%f, slot=%d", image.Width, image.Height, image.ResX, image.Slot));
        if (image.Width < SmallestSide && image.Height < SmallestSide) {
            const std::string text = Format("Discarding new image because it is smaller than %dx%d pixels (Img: %dx%d)",
                                            SmallestSide, SmallestSide, image.Width, image.Height);
            LogJob(text);
            ShowErrorMsg(text);
            return;
        }
        if (!FileExists(xyz)) {
            ShowErrorMsg("Missing XYX file: " + xyz);
            return;
        }
        LogJob("Loading VistaScan image " + xyz);
        IntfPtr<IInterface> hourglass = AutoHourGlass();
        int error = 0;
        const TUniqueFd fd(OpenRegularFileForReading(xyz, MostXyzFileBytes, error));
        std::string bytes;
        // error keeps the open call's code when fd is invalid; otherwise it takes the result of
        // the read. Either way the exception carries the code that applies.
        if (!fd.Valid() || (error = ReadAllBytes(fd.Get(), MostXyzFileBytes, bytes)) != 0)
            throw Exception(SysErrorMessage(error));
        std::string problem;
        image.Pixels = XyzRawSamples(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image.Width,
                                     image.Height, problem);
        if (image.Pixels == nullptr) throw Exception(problem);
        // Tested again because LookForImages checks the callback only once, before its loop, and
        // it may have been cleared since. The image is a local that ends with this call, so the
        // receiver must copy what it wants to keep.
        if (OnImage) OnImage(image);
    } catch (const std::exception& e) {
        ShowErrorMsg(Format("Error reading image '%s'", xyz.c_str()) + "\r\n\r\n" + e.what());
    }
}

// Deletes every file that shares its stem with a remembered description: for "A1.dat" that is
// "A1.dat" and "A1.xyz", but not "A10.xyz". Images that were never remembered stay.
void TVistaScanEasyDriver::CleanUpImages()
{
    for (const TDetectedImages::TEntry& entry : detected_.Entries()) {
        // One try per entry, so a failure on one image does not keep the others from being
        // deleted.
        try {
            LogJob(Format("Cleaning up image files: %s", entry.FileName.c_str()));
            const fs::path dat(entry.FileName);
            const std::string stem = dat.stem().string();
            std::error_code ec;
            for (fs::directory_iterator it(dat.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
                if (it->path().stem().string() != stem) continue;
                LogJob(Format("Cleaning up image file: %s", it->path().c_str()));
                DeleteFileRetry(it->path().string());
            }
        } catch (const std::exception& e) {
            ShowErrorMsg(Format("Error deleting image file '%s': ", entry.FileName.c_str()) + e.what());
        }
    }
    detected_.Clear();
}

// Creation takes no lock and relies on all callers being on the main thread. The reference stays
// valid until DriverOwner deletes the driver at unload.
TVistaScanEasyDriver& VistaScanEasy()
{
    if (TheDriver == nullptr) TheDriver = new TVistaScanEasyDriver();
    return *TheDriver;
}

TVistaScanEasyDriver* ExistingVistaScanEasy() { return TheDriver; }

}  // namespace orbenta::ObDrvAcqDuerr
