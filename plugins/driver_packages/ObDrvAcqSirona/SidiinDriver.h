// One acquisition through Sirona's SIDIIN exchange: the driver writes "sidiin_in.ini" into the
// exchange folder, runs the launcher (the SIDIIN program, or the package's demonstration window)
// and reads "sidiin_out.ini", which names the image file or an error. Between the end of one
// acquisition and the start of the next lies at least the minimum pause; an error 19 ("no x-ray
// component") once ends a SidiinServer of this user in the SIDIIN folder and tries again. Main
// thread only; the launcher blocks it while SIDIIN runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/driver_packages/ObDrvAcqSirona/SidiinExchange.h"

namespace orbenta::ObDrvAcqSirona {

enum TSidiinState : int32_t { sstStopped = 0, sstPreparing = 1, sstAcquiring = 2 };

// "sstStopped", "sstPreparing", "sstAcquiring", other values as their number.
std::string SidiinStateName(int32_t State);

inline constexpr const char* SidiinSdkName = "sidiin";
inline constexpr const char* SidiinProgramName = "sidiin";
inline constexpr const char* SidiinServerName = "SidiinServer";

// How a launcher reports what the user must see; the package shows it in an error box.
using TShowError = std::function<void(const std::string&)>;

class TSironaSidiinBaseLauncher {
public:
    virtual ~TSironaSidiinBaseLauncher() = default;
    // Runs one acquisition against the exchange folder; false when it could not (told already).
    virtual bool Launch() = 0;
    virtual bool IsDemo() const = 0;
    // The folder a SidiinServer of this acquisition runs from; empty when there is none.
    virtual std::string ServerFolder() const { return {}; }

    std::string DataPath;
    TShowError ShowError;
};

// Runs the SIDIIN program and waits for its end. The program lies in the installation's SIDIIN
// folder (lib/orbenta/vendor/sidiin) or a folder below it that SidiinFolder names: a setting of
// the shared configuration never chooses a program elsewhere.
class TSironaSidiinExeLauncher : public TSironaSidiinBaseLauncher {
public:
    bool Launch() override;
    bool IsDemo() const override { return false; }
    std::string ServerFolder() const override { return folder_; }

    bool PassParentWnd = true;
    uint32_t ParentWnd = 0;
    std::string SidiinFolder;

private:
    std::string folder_;
};

// Stands in for SIDIIN with a window of its own (TSironaSidiinDemoAcqForm): "Acquire" writes a
// 1200 x 1100 TIFF of 40 micrometre pixels and "sidiin_out.ini" naming it, Cancel an abort.
class TSironaSidiinDemoLauncher : public TSironaSidiinBaseLauncher {
public:
    bool Launch() override;
    bool IsDemo() const override { return true; }
};

class TSironaSidiinDriver {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    using TSleep = std::function<void(std::chrono::milliseconds)>;

    explicit TSironaSidiinDriver(std::unique_ptr<TSironaSidiinBaseLauncher> Launcher);
    ~TSironaSidiinDriver();

    // One acquisition; true when an image reached OnImage.
    bool Acquire();

    int32_t State() const { return state_; }
    TSironaSidiinBaseLauncher& Launcher() { return *launcher_; }
    // The exchange folder of the last acquisition.
    const std::string& ResolvedDataPath() const { return dataPath_; }

    // Inputs, set before each acquisition.
    uint32_t ParentWnd = 0;
    bool PassParentWnd = true;
    bool Utf8 = true;
    bool CanRestartServer = true;
    bool DoAutoPostProc = true;
    bool Assure8Bit = false;
    std::string SidiinFolder;
    // Empty: the private temp folder's Sirona/sidiin.
    std::string DataPath;
    std::string ImagePath;
    std::string FileFormat = "TIF";
    std::string LastName;
    std::string FirstName;
    std::string BirthDate;  // "yyyymmdd"
    std::string PatientId;
    std::string Doc;
    std::string Regio;
    std::string ImageType;
    int32_t WaitTimeBetween = 2000;  // milliseconds

    std::function<void(TSironaSidiinDriver&, int32_t OldState, int32_t NewState)> OnStateChanged;
    std::function<void(TSironaSidiinDriver&, const std::string& File, const std::string& Type)> OnImage;

    // Error boxes, the clock and the pause; the package's defaults unless a test sets its own.
    TShowError ShowError;
    TClock Clock;
    TSleep Sleep;

private:
    enum class TOutcome { Image, Failed, Error19 };

    void SetState(int32_t State);
    bool PrepareDataPath();
    void WaitBetween();
    bool WriteInput();
    std::string PrepareImagePath();
    TOutcome ReadResult(std::string& TotalError);
    bool EndServer();

    std::unique_ptr<TSironaSidiinBaseLauncher> launcher_;
    int32_t state_ = sstStopped;
    std::string dataPath_;
    bool lastEndKnown_ = false;
    std::chrono::steady_clock::time_point lastEnd_{};
};

}  // namespace orbenta::ObDrvAcqSirona
