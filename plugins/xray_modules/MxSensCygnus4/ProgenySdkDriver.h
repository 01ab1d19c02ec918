// The driver of the vendor's USB sensors (VisionDX 500, VisionDX 600, ClearVision and the other
// devices of the vendor's device suite): it finds the SDK, loads our wrapper library of that SDK
// version and moves through a ladder of states, from unloaded to waiting for the image and back,
// polling the device with a one-second timer and telling its state changes, its messages and each
// image to handlers. One driver serves the whole module library (SharedProgenySdkDriver).
//
// Where the libraries come from. Nothing is looked up in the current folder or on PATH, and PATH
// is never changed: the SDK is looked for in the device's SDK folder (SdkPath, a full path to an
// existing folder) and then in the module's vendor folder; the wrapper lies beside the module
// library and is loaded by full path through the program's checked loader (the file and its
// folder writable by nobody but root or this user), as is the SDK by the wrapper. No wrapper is
// written at run time: an SDK version without an installed wrapper is not supported. The SDK's
// version is the one in its file name, as shared libraries carry it: "Progeny.SDK.Win32.so" naming
// "Progeny.SDK.Win32.so.2.1.0" is version "2.1.0".
//
// Main thread only, no locks. The SDK2 image callback is taken as if it came on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensCygnus4/DriverEventLoop.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkIntf.h"

namespace orbenta::MxSensCygnus4 {

enum class ProgenyDriverDxState : uint8_t {
    dsUnloaded = 0,
    dsLoaded = 1,
    dsWrapperCreated = 2,
    dsInitialized = 3,
    dsDeviceSelected = 4,
    dsWaitingForReady = 5,
    dsDeviceReady = 6,
    dsCapturing = 7,
    dsWaitingForImage = 8,
    dsImageReady = 9,
};

// "dsUnloaded" ... "dsImageReady"; any other value "Unknown ProgenyDriverDxState %d".
std::string ProgenyDriverDxStateName(uint8_t State);

inline constexpr const char* ProgenySdk2FileName = "Progeny.SDK.Win32.so";
inline constexpr const char* ProgenySdk1FileName = "ProgenySDKWin32.so";
// The SDK's folder name under the installation's vendor folder.
inline constexpr const char* ProgenySdkName = "ProgenySDK";

// What the driver takes from its surroundings.
struct TProgenyDriverEnvironment {
    // Where the wrappers lie: the module library's folder.
    std::string WrapperFolder;
    // Where the SDK lies when the device names no folder: the module's vendor folder.
    std::string VendorFolder;
    // Milliseconds of a monotonic clock.
    std::function<uint64_t()> Now;
    // Waits between two polls of the device status while the options dialog waits for the device.
    std::function<void(uint32_t Milliseconds)> Wait;
    std::function<std::unique_ptr<TProgenyDriverTimer>(std::function<void()> Tick)> MakeTimer;
};

// The module library's folders, the steady clock and a timer of the main thread's event loop.
TProgenyDriverEnvironment DefaultProgenyDriverEnvironment();

class TProgenySdkDriver {
public:
    using TStateChanged = std::function<void(TProgenySdkDriver* Sender, ProgenyDriverDxState OldState,
                                             ProgenyDriverDxState NewState)>;
    using TMessage = std::function<void(TProgenySdkDriver* Sender, const std::string& Text)>;
    using TImage = std::function<void(TProgenySdkDriver* Sender, const TProgenyImageInfo* Image)>;

    explicit TProgenySdkDriver(TProgenyDriverEnvironment Environment = DefaultProgenyDriverEnvironment());
    // Steps down to dsUnloaded.
    ~TProgenySdkDriver();
    TProgenySdkDriver(const TProgenySdkDriver&) = delete;
    TProgenySdkDriver& operator=(const TProgenySdkDriver&) = delete;

    // Climbs the ladder towards Target; a step that fails ends the climb where it stands.
    void StepUp(ProgenyDriverDxState Target);
    // Descends towards Target.
    void StepDown(ProgenyDriverDxState Target);
    // The SDK's device names into List (emptied first); the driver climbs to dsInitialized for it.
    void GetDevices(std::vector<std::string>& List);
    // The SDK's options dialog of the selected device.
    void SetDeviceOptions();
    // Copies a calibration file into the SDK2 folder of the device named by DeviceName.
    void InstallCalibration(const std::string& FileName);
    // One tick of the timer.
    void OnTimer();
    // True for Code 0; else the SDK's status made into an error box, and false.
    bool CheckResult(const std::string& Operation, int32_t Code);

    ProgenyDriverDxState State() const { return state_; }
    // ProgenySdk1 or ProgenySdk2: the generation found when the wrapper was loaded.
    uint8_t SdkVersion() const { return sdkVersion_; }
    bool TimerEnabled() const { return timer_ != nullptr && timer_->Enabled(); }

    bool UseFilters = false;
    std::string DeviceName;
    std::string SelectedDeviceName;
    std::string SdkPath;
    TStateChanged OnStateChanged;
    TMessage OnMessage;
    TImage OnImage;

private:
    struct TFoundSdk {
        std::string File;
        std::string Version;
        uint8_t Generation = ProgenySdk1;
    };
    enum class TDeviceStatus { Ready, NotReady, Error };

    void SetState(ProgenyDriverDxState New);
    // One step up from the current state; false ends the climb.
    bool StepUpOnce();
    void StepDownOnce();
    void RunUpSteps();
    bool LoadWrapper();
    bool CreateWrapper();
    bool InitializeLibrary();
    bool SelectDevice();
    void UnloadWrapper();
    void ReleaseLibrary();
    bool DetectProgenySdk(TFoundSdk& Found);
    void StartTimer();
    void StopTimer();
    void FreeImage();
    TDeviceStatus ReadDeviceStatus(std::string& ErrorText);
    void PollForReady();
    void PollForImage();
    void FetchSdk1Image();
    void ImageArrived(const TProgenyImageInfo* Image);
    void ListSdk1Devices(std::vector<std::string>& List);
    void ListSdk2Devices(std::vector<std::string>& List);
    static void ImageCallback(void* Context, const TProgenyImageInfo* Image);

    TProgenyDriverEnvironment environment_;
    void* wrapperHandle_ = nullptr;
    IntfPtr<IProgenySDKWin32Library_V1> libraryV1_;
    IntfPtr<IProgenySDKWin32Library_V2> libraryV2_;
    ProgenyDriverDxState state_ = ProgenyDriverDxState::dsUnloaded;
    ProgenyDriverDxState upTarget_ = ProgenyDriverDxState::dsUnloaded;
    ProgenyDriverDxState downTarget_ = ProgenyDriverDxState::dsUnloaded;
    std::unique_ptr<TProgenyDriverTimer> timer_;
    uint64_t waitStart_ = 0;
    int32_t lastDeviceStatus_ = 0;
    uint8_t sdkVersion_ = ProgenySdk1;
    std::string sdkFile_;
    TProgenyImageInfo image_;
    std::vector<uint16_t> imagePixels_;
    bool inTimer_ = false;
};

// The library's one driver, made on first need; nullptr when it does not exist and Create is false.
TProgenySdkDriver* SharedProgenySdkDriver(bool Create);
// Steps the library's driver down to dsUnloaded and frees it (the library is about to go).
void FreeSharedProgenySdkDriver();
// The environment the shared driver is made with (the default one unless changed before).
TProgenyDriverEnvironment& SharedProgenyDriverEnvironment();

}  // namespace orbenta::MxSensCygnus4
