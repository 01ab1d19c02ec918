/*
 * Drives one sensor through a ladder of states, where each upward step makes one library call or
 * starts one wait and each downward step undoes it. StepUp climbs until it reaches a wait, and
 * from there the timer's ticks carry on: a ready device resumes the climb towards the remembered
 * target, and a finished image is handed to OnImage before the driver falls back to the selected
 * device. The two SDK generations share the ladder but not the last stretch: SDK1 is polled for
 * its image and fetched from, while SDK2 pushes its image through a callback that parks a copy for
 * the next tick. sdkVersion_, set when the wrapper is loaded, decides which of the two library
 * pointers is used, so library calls belong to states above dsLoaded.
 */
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkDriver.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/system/FileOperations.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/DynamicLibrary.h"
#include "platform/win/ProgramFiles.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkRecords.h"

namespace orbenta::MxSensCygnus4 {
namespace {

namespace fs = std::filesystem;
using enum ProgenyDriverDxState;

// Milliseconds, compared with ">" on each tick: with ticks at whole seconds, the one at 15000
// still waits and the one at 16000 gives up.
constexpr uint64_t kReadyTimeout = 15000;
// Just under 80 seconds, so a tick at exactly 80000 ms already ends the wait, while one at 79000
// does not.
constexpr uint64_t kImageTimeout = 79999;
// The options dialog's own, shorter wait, polled in a loop and not by the timer. With polls
// exactly 250 ms apart, the one at 4000 still waits and the one at 4250 gives up.
constexpr uint64_t kOptionsReadyTimeout = 4000;
constexpr uint32_t kOptionsPollInterval = 250;
// A device list the SDK says needs more room than this is not believed.
constexpr int32_t kMaxDeviceListRoom = 1 << 20;

void LogSdkDriver(const std::string& Text) { LogDevice(Text, llInfo); }

// Clears the flag when the tick ends, however it ends.
struct TTickGuard {
    explicit TTickGuard(bool& Flag) : flag(Flag) { flag = true; }
    ~TTickGuard() { flag = false; }
    bool& flag;
};

// The version in a shared library's real file name: "x.so.2.1.0" is "2.1.0"; "," becomes "."
// and blanks go, as in a version resource's text.
std::string LibraryVersionText(const std::string& File)
{
    // Resolving the links is what finds the version, since the name searched for carries none.
    // When that fails the given name is used, and a name without ".so." yields an empty version,
    // which LoadWrapper refuses as unsupported.
    std::error_code error;
    const fs::path real = fs::canonical(File, error);
    const std::string name = (error ? fs::path(File) : real).filename().string();
    const size_t so = name.find(".so.");
    if (so == std::string::npos) return {};
    std::string version = StringReplace(name.substr(so + 4), ",", ".", rfReplaceAll);
    version.erase(std::remove(version.begin(), version.end(), ' '), version.end());
    return version;
}

// Folder/Name when it is a file.
std::string FileIn(const std::string& Folder, const char* Name)
{
    // Without this test an empty folder would make a relative path, and the file would be looked
    // for in the current folder.
    if (Folder.empty()) return {};
    std::error_code error;
    const fs::path file = fs::path(Folder) / Name;
    return fs::is_regular_file(file, error) ? file.string() : std::string();
}

// The SDK2 calibration folder of a device name; empty for a name without one.
std::string CalibrationFolderOf(const std::string& DeviceName)
{
    // The names are compared without regard to case. "visiondx 500" gives "Progeny/Sensors/500"
    // under the common data folder; a device not listed here gives an empty text, which
    // InstallCalibration takes as "not supported".
    static constexpr std::pair<const char*, const char*> folders[] = {
        {"ClearVision", "630"}, {"VisionDX 500", "500"}, {"VisionDX 600", "600"}};
    for (const auto& [name, folder] : folders)
        if (SameText(DeviceName, name))
            return IncludeTrailingPathDelimiter(SystemFolderPath(TSystemFolder::CommonData)) + "Progeny/Sensors/" + folder;
    return {};
}

}  // namespace

std::string ProgenyDriverDxStateName(uint8_t State)
{
    // Indexed by the enum's value, so the order must follow ProgenyDriverDxState: 4 gives
    // "dsDeviceSelected", and 10, past the end, gives the "Unknown" text.
    static constexpr const char* names[] = {"dsUnloaded",        "dsLoaded",      "dsWrapperCreated",
                                            "dsInitialized",     "dsDeviceSelected", "dsWaitingForReady",
                                            "dsDeviceReady",     "dsCapturing",   "dsWaitingForImage",
                                            "dsImageReady"};
    if (State < std::size(names)) return names[State];
    return Format("Unknown ProgenyDriverDxState %d", int32_t(State));
}

TProgenySdkDriver::TProgenySdkDriver(TProgenyDriverEnvironment Environment) : environment_(std::move(Environment)) {}

TProgenySdkDriver::~TProgenySdkDriver()
{
    // Nothing of the owner is called while the driver goes.
    OnStateChanged = nullptr;
    OnMessage = nullptr;
    OnImage = nullptr;
    // Cancels a running capture, releases the library object and closes the wrapper, in that
    // order. The timer goes last because these steps still stop it, and its tick holds a pointer
    // to this driver.
    StepDown(dsUnloaded);
    timer_.reset();
}

// Setting the current state again is silent: neither log nor handler. The handler runs inside this
// call, after state_ has changed, so it sees the new state if it asks the driver.
void TProgenySdkDriver::SetState(ProgenyDriverDxState New)
{
    if (New == state_) return;
    const ProgenyDriverDxState old = state_;
    LogSdkDriver(Format("Progeny driver state changed from '%s' to '%s'", ProgenyDriverDxStateName(uint8_t(old)),
               ProgenyDriverDxStateName(uint8_t(New))));
    state_ = New;
    if (OnStateChanged) OnStateChanged(this, old, New);
}

void TProgenySdkDriver::StepUp(ProgenyDriverDxState Target)
{
    // Kept in a member because a climb may pause at dsWaitingForReady. PollForReady later calls
    // RunUpSteps, which goes on to this same target. A target at or below the current state does
    // nothing; StepUp does not descend.
    upTarget_ = Target;
    RunUpSteps();
}

void TProgenySdkDriver::RunUpSteps()
{
    while (state_ < upTarget_)
        if (!StepUpOnce()) return;
}

// Does the work of the current state first and changes the state only on success, so a failed step
// leaves the driver where it stood and the next StepUp tries that step again. True lets RunUpSteps
// go on; false ends the climb, by failure or because the timer must take over.
bool TProgenySdkDriver::StepUpOnce()
{
    switch (state_) {
    case dsUnloaded:
        if (!LoadWrapper()) return false;
        SetState(dsLoaded);
        return true;
    case dsLoaded:
        if (!CreateWrapper()) return false;
        SetState(dsWrapperCreated);
        return true;
    case dsWrapperCreated:
        if (!InitializeLibrary()) return false;
        SetState(dsInitialized);
        return true;
    case dsInitialized:
        if (!SelectDevice()) return false;
        SetState(dsDeviceSelected);
        return true;
    case dsDeviceSelected:
        // Another device was asked for since the last selection: it is selected first.
        if (DeviceName != SelectedDeviceName) {
            // One step back, yet true, so the climb continues: with "VisionDX 500" selected and
            // "VisionDX 600" asked for, the states run dsDeviceSelected, dsInitialized,
            // dsDeviceSelected, dsWaitingForReady.
            SetState(dsInitialized);
            return true;
        }
        StartTimer();
        // Forgets the status told during an earlier wait, so the same status is told again in this
        // one.
        lastDeviceStatus_ = 0;
        SetState(dsWaitingForReady);
        return true;
    case dsDeviceReady: {
        LogSdkDriver("StartDeviceCapture");
        const int32_t code =
            sdkVersion_ == ProgenySdk2 ? libraryV2_->StartDeviceCapture(1) : libraryV1_->StartDeviceCapture(1);
        if (!CheckResult("Starting capture", code)) return false;
        SetState(dsCapturing);
        return true;
    }
    case dsCapturing:
        // Restarts the clock, so the image wait has its full time however long the device took to
        // become ready. The false returned below hands control to the timer.
        StartTimer();
        SetState(dsWaitingForImage);
        return false;
    default:
        // Waiting: the timer moves on.
        return false;
    }
}

// Runs to the end without a failure path: the results of the library's cancel calls are not looked
// at. Some steps skip states, so the descent may end below Target; a descent to dsWrapperCreated,
// for example, ends at dsLoaded.
void TProgenySdkDriver::StepDown(ProgenyDriverDxState Target)
{
    downTarget_ = Target;
    while (state_ > downTarget_) StepDownOnce();
}

void TProgenySdkDriver::StepDownOnce()
{
    switch (state_) {
    case dsImageReady:
    case dsCapturing:
        LogSdkDriver("CancelDeviceCapture");
        if (sdkVersion_ == ProgenySdk2 && libraryV2_)
            libraryV2_->CancelDeviceCapture();
        else if (libraryV1_)
            libraryV1_->CancelDeviceCapture();
        // A finished image goes straight back to the selected device, so the next exposure waits
        // for readiness afresh. A cancelled capture goes through dsDeviceReady, whose own step
        // stops the timer and frees the image.
        SetState(state_ == dsImageReady ? dsDeviceSelected : dsDeviceReady);
        return;
    case dsWaitingForImage:
        StopTimer();
        SetState(dsCapturing);
        return;
    case dsWaitingForReady:
    case dsDeviceReady:
        StopTimer();
        FreeImage();
        SetState(dsDeviceSelected);
        return;
    case dsDeviceSelected: SetState(dsInitialized); return;
    // Both states undo the same thing, the library object, so they share one step to dsLoaded. The
    // next climb asks the wrapper for a new object and initializes that.
    case dsInitialized:
    case dsWrapperCreated:
        ReleaseLibrary();
        SetState(dsLoaded);
        return;
    case dsLoaded:
        UnloadWrapper();
        SetState(dsUnloaded);
        return;
    default: SetState(dsUnloaded); return;
    }
}

bool TProgenySdkDriver::DetectProgenySdk(TFoundSdk& Found)
{
    LogSdkDriver("Detecting Progeny SDK version");
    // The device's SDK folder counts only as a full path to an existing folder.
    std::error_code error;
    const std::string sdkFolder =
        !SdkPath.empty() && fs::path(SdkPath).is_absolute() && fs::is_directory(SdkPath, error) ? SdkPath : std::string();
    const std::string folders[] = {sdkFolder, environment_.VendorFolder};
    // The generation is the outer loop and the folder the inner one, so SDK2 in the vendor folder
    // wins over SDK1 in the device's own folder. Within one generation the device's folder comes
    // first.
    for (const auto& [name, generation, label] :
         {std::tuple{ProgenySdk2FileName, ProgenySdk2, "SDK2"}, std::tuple{ProgenySdk1FileName, ProgenySdk1, "SDK1"}}) {
        for (const std::string& folder : folders) {
            const std::string file = FileIn(folder, name);
            if (file.empty()) continue;
            LogSdkDriver(Format("Progeny Device Suite %s detected: ", label) + file);
            Found = {file, LibraryVersionText(file), generation};
            return true;
        }
    }
    return false;
}

bool TProgenySdkDriver::LoadWrapper()
{
    // Detection runs only on the way up from dsUnloaded. A changed SdkPath therefore takes effect
    // after the driver has stepped down to dsUnloaded, not before.
    if (wrapperHandle_ != nullptr) return true;
    TFoundSdk sdk;
    if (!DetectProgenySdk(sdk)) {
        ShowErrorMsg("No Progeny SDK in PATH detected");
        return false;
    }
    // The wrapper loads the SDK: it is held to the same rule as every library the program loads.
    std::string problem;
    const int fd = OpenTrustedProgramFile(sdk.File, "library", problem);
    if (fd < 0) {
        ShowErrorMsg(problem);
        return false;
    }
    ::close(fd);
    // The wrapper's name is built from the SDK's version: "2.1.0" asks for
    // "ProgenySdkWrapper_2_1_0.so" in the wrapper folder. The match is exact, so 2.1.1 needs a
    // wrapper of its own.
    const std::string wrapper =
        (fs::path(environment_.WrapperFolder) /
         ("ProgenySdkWrapper_" + StringReplace(sdk.Version, ".", "_", rfReplaceAll) + ".so"))
            .string();
    std::error_code error;
    if (sdk.Version.empty() || !fs::is_regular_file(wrapper, error)) {
        ShowErrorMsg(Format("Progeny SDK version %s is not supported", sdk.Version));
        return false;
    }
    sdkVersion_ = sdk.Generation;
    sdkFile_ = sdk.File;
    LogSdkDriver(sdkVersion_ == ProgenySdk2 ? "Using Progeny Device Suite SDK V2" : "Using Progeny Device Suite SDK V1");
    LogSdkDriver("Loading Progeny library wrapper DLL: " + wrapper);
    std::string reason;
    void* handle = LoadPluginLibrary(wrapper, reason);
    if (handle == nullptr) {
        ShowErrorMsg(VendorLibraryProblem(wrapper, reason));
        return false;
    }
    // The entry is tested here, though CreateWrapper looks it up again, so that a file without it
    // is closed at once and the driver stays at dsUnloaded with no handle kept.
    if (::dlsym(handle, ProgenyFactoryName) == nullptr) {
        ShowErrorMsg(VendorLibraryProblem(wrapper, std::string("its entry ") + ProgenyFactoryName + " is missing"));
        ::dlclose(handle);
        return false;
    }
    wrapperHandle_ = handle;
    return true;
}

bool TProgenySdkDriver::CreateWrapper()
{
    LogSdkDriver("Loading Progeny wrapper interface");
    const auto create = reinterpret_cast<TCreateProgenySDKWin32Library>(::dlsym(wrapperHandle_, ProgenyFactoryName));
    IInterface* library = nullptr;
    if (create != nullptr) create(&library, sdkFile_.c_str());
    if (library == nullptr) return false;
    if (sdkVersion_ == ProgenySdk2)
        libraryV2_ = Supports<IProgenySDKWin32Library_V2>(library);
    else
        libraryV1_ = Supports<IProgenySDKWin32Library_V1>(library);
    // Gives back the reference the factory handed out. It must come after Supports, which takes
    // the reference the driver keeps; the other order could destroy the object before it is asked
    // for its interface.
    library->_Release();
    return sdkVersion_ == ProgenySdk2 ? bool(libraryV2_) : bool(libraryV1_);
}

bool TProgenySdkDriver::InitializeLibrary()
{
    LogSdkDriver("Initializing Progeny library");
    LogSdkDriver("InitializeWin32Library");
    // SDK2 is given this driver as the context that comes back to ImageCallback, so the driver
    // must stay at its address while the library lives; the class cannot be copied. SDK1 gets no
    // callback, and PollForImage asks it for the image instead.
    const int32_t code = sdkVersion_ == ProgenySdk2 ? libraryV2_->InitializeWin32Library(this, &ImageCallback)
                                                    : libraryV1_->InitializeWin32Library();
    if (code == 0) return true;
    ShowErrorMsg("Error initializing library ProgenySDKWin32");
    return false;
}

bool TProgenySdkDriver::SelectDevice()
{
    if (DeviceName.empty()) {
        ShowErrorMsg("Device not selected. Please select a device in the configuration dialog");
        return false;
    }
    // Recorded before the call, and kept even when it fails. That does no harm to a later attempt:
    // the state stays dsInitialized, and the next climb selects again whatever this name says.
    SelectedDeviceName = DeviceName;
    LogSdkDriver(Format("SelectDevice: %s", SelectedDeviceName));
    LogSdkDriver("SelectDevice");
    const std::u16string name = Utf8ToUtf16(SelectedDeviceName);
    const int32_t code =
        sdkVersion_ == ProgenySdk2 ? libraryV2_->SelectDevice(name.c_str(), 0) : libraryV1_->SelectDevice(name.c_str(), 0);
    return CheckResult("SelectDevice", code);
}

void TProgenySdkDriver::ReleaseLibrary()
{
    // Must happen before UnloadWrapper, because the objects' code lies in the wrapper and their
    // release would otherwise call into closed memory. The ladder keeps this order: the handle is
    // closed only from dsLoaded.
    libraryV1_.reset();
    libraryV2_.reset();
}

void TProgenySdkDriver::UnloadWrapper()
{
    LogSdkDriver("Unloading Progeny library wrapper DLL");
    if (wrapperHandle_ != nullptr) ::dlclose(wrapperHandle_);
    wrapperHandle_ = nullptr;
}

bool TProgenySdkDriver::CheckResult(const std::string& Operation, int32_t Code)
{
    // Code only tells that the call failed; the number and text shown come from the status asked
    // for next. The state is left alone, so each caller decides whether to step down.
    if (Code == 0) return true;
    auto status = std::make_unique<TProgenyStatusRecord>();
    int32_t statusCode = 0;
    if (sdkVersion_ == ProgenySdk2) {
        LogSdkDriver("GetLibraryStatus");
        statusCode = libraryV2_ ? libraryV2_->GetLibraryStatus(*status) : -1;
    } else {
        LogSdkDriver("GetServiceStatus");
        statusCode = libraryV1_ ? libraryV1_->GetServiceStatus(*status) : -1;
    }
    std::string message;
    // Reached when the status query fails too, or when there is no library object, which counts as
    // -1.
    if (statusCode != 0) {
        message = Format("Unknown error during '%s'", Operation);
    } else if (status->Code == -10) {
        message = Format("Exception during '%s': %s", Operation,
                         ProgenyWideText(status->ExceptionText, TProgenyStatusRecord::TextCapacity));
    } else {
        std::string text = ProgenyWideText(status->ErrorText, TProgenyStatusRecord::TextCapacity);
        // Trimmed before the test for emptiness, so an SDK2 text of nothing but blanks falls back
        // to the driver's own text for the code.
        if (sdkVersion_ == ProgenySdk2) text = Trim(text);
        message = !text.empty() ? Format("Error %d during '%s': %s", status->Code, Operation, text)
                                : ProgenyErrorText(status->Code, sdkVersion_);
    }
    ShowErrorMsg(message);
    return false;
}

void TProgenySdkDriver::StartTimer()
{
    // The timer is made once and then only switched on and off, while waitStart_ is renewed on
    // each start so that every wait is measured from its own beginning.
    if (!timer_) timer_ = environment_.MakeTimer([this] { OnTimer(); });
    waitStart_ = environment_.Now();
    timer_->SetEnabled(true);
}

void TProgenySdkDriver::StopTimer()
{
    if (timer_) timer_->SetEnabled(false);
}

void TProgenySdkDriver::FreeImage()
{
    // Cleared together because image_ points into imagePixels_.
    imagePixels_ = {};
    image_ = {};
}

// Error comes in two forms: with an empty ErrorText when the call failed and CheckResult has shown
// its message, or with a text the caller still has to show. Callers therefore show the text only
// when it is not empty.
TProgenySdkDriver::TDeviceStatus TProgenySdkDriver::ReadDeviceStatus(std::string& ErrorText)
{
    LogSdkDriver("GetDeviceStatus");
    int32_t status = 0;
    const int32_t code =
        sdkVersion_ == ProgenySdk2 ? libraryV2_->GetDeviceStatus(status) : libraryV1_->GetDeviceStatus(status);
    // The failed call has shown its error already.
    if (!CheckResult("Gettings device status", code)) return TDeviceStatus::Error;
    if (status == ProgenyStatusReady) return TDeviceStatus::Ready;
    if (status == ProgenyStatusCalibrationMissing) {
        ErrorText = ProgenyDeviceStatusText(status, sdkVersion_);
        return TDeviceStatus::Error;
    }
    // A status is told once, not on every poll that finds it again.
    if (status != lastDeviceStatus_) {
        lastDeviceStatus_ = status;
        if (OnMessage) OnMessage(this, ProgenyDeviceStatusText(status, sdkVersion_));
    }
    return TDeviceStatus::NotReady;
}

void TProgenySdkDriver::OnTimer()
{
    // A message box or a handler may let events run and bring the next tick inside this one. That
    // tick is dropped, or one wait could be polled and stepped down twice.
    if (inTimer_) return;
    const TTickGuard guard(inTimer_);
    switch (state_) {
    case dsWaitingForReady: PollForReady(); return;
    case dsWaitingForImage: PollForImage(); return;
    case dsImageReady:
        // This state is met here after an SDK2 image: ImageArrived leaves the timer running, and
        // the next tick delivers the copy outside the SDK's callback. The timer stops first so
        // that a slow handler is not followed by a queue of ticks.
        StopTimer();
        if (sdkVersion_ == ProgenySdk2 && OnImage) OnImage(this, &image_);
        StepDown(dsDeviceSelected);
        return;
    // A timer still running in a state without a wait switches itself off here.
    default: StopTimer(); return;
    }
}

void TProgenySdkDriver::PollForReady()
{
    std::string errorText;
    switch (ReadDeviceStatus(errorText)) {
    case TDeviceStatus::Ready:
        // Stopped before the climb resumes; the dsCapturing step starts it again with a new
        // waitStart_ if the target lies that far.
        StopTimer();
        SetState(dsDeviceReady);
        RunUpSteps();
        return;
    case TDeviceStatus::Error:
        // The descent comes before the message, so the driver is already at rest while the message
        // is shown. The time-out below keeps the same order.
        StepDown(dsDeviceSelected);
        if (!errorText.empty()) ShowErrorMsg(errorText);
        return;
    case TDeviceStatus::NotReady:
        if (environment_.Now() - waitStart_ > kReadyTimeout) {
            StepDown(dsDeviceSelected);
            ShowWarningMsg("Timeout waiting for device to become ready");
        }
        return;
    }
}

void TProgenySdkDriver::PollForImage()
{
    // Tested before the generations part, so it ends the wait for both, SDK2's silent callback
    // included. The descent runs through dsCapturing, which cancels the capture, and
    // dsDeviceReady.
    if (environment_.Now() - waitStart_ > kImageTimeout) {
        StepDown(dsDeviceSelected);
        ShowWarningMsg("Timeout waiting for image");
        return;
    }
    // SDK2 brings its image through the callback.
    if (sdkVersion_ == ProgenySdk2) return;
    LogSdkDriver("GetImageCompletedFlag");
    int32_t flag = 0;
    if (!CheckResult("GetImageCompletedFlag", libraryV1_->GetImageCompletedFlag(flag))) {
        StepDown(dsDeviceSelected);
        return;
    }
    if (flag == 0) return;
    StopTimer();
    // Set before the fetch so that the descent below takes the short step from dsImageReady to
    // dsDeviceSelected. It follows whether the fetch succeeds or not, so a failed image does not
    // leave the driver waiting.
    SetState(dsImageReady);
    FetchSdk1Image();
    StepDown(dsDeviceSelected);
}

void TProgenySdkDriver::FetchSdk1Image()
{
    LogSdkDriver("GetImageSize");
    TProgenySdk1ImageInfo info;
    if (!CheckResult("GetImageSize", libraryV1_->GetImageSize(info))) return;
    // The library may change the information later: the buffer keeps the size it was made for.
    const int32_t width = info.Width;
    const int32_t height = info.Height;
    const std::optional<size_t> bytes = ProgenyImageBytes(width, height);
    if (!bytes) {
        ShowErrorMsg(Format("Invalid image dimensions: %d/%d", width, height));
        return;
    }
    // Counted in 16-bit pixels, half the number of bytes. The vector owns the memory the SDK fills
    // and must outlive the filter call and the handler.
    std::vector<uint16_t> pixels(*bytes / sizeof(uint16_t));
    info.Pixels = pixels.data();
    info.BufferSize = static_cast<int32_t>(*bytes);
    LogSdkDriver("GetImage");
    if (!CheckResult("GetImage", libraryV1_->GetImage(info))) return;
    if (UseFilters) {
        LogSdkDriver("ApplyImageFilters");
        if (!CheckResult("ApplyImageFilters", libraryV1_->ApplyImageFilters(info, 16, 0))) return;
    }
    // The rows are packed: a width of 1200 gives 2400 bytes per row. The pixels die when this
    // method returns, so the handler must copy what it wants to keep.
    const TProgenyImageInfo image{0, width, height, 2 * width, 16, pixels.data(), static_cast<int32_t>(*bytes)};
    if (OnImage) OnImage(this, &image);
}

void TProgenySdkDriver::ImageCallback(void* Context, const TProgenyImageInfo* Image)
{
    // Nothing may unwind into the SDK's code.
    try {
        if (Context != nullptr) static_cast<TProgenySdkDriver*>(Context)->ImageArrived(Image);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TProgenySdkDriver::ImageArrived(const TProgenyImageInfo* Image)
{
    // An image that comes after a time-out or a cancel is dropped, and so is a second one before
    // the tick has delivered the first, which keeps the parked copy unchanged.
    if (state_ != dsWaitingForImage || Image == nullptr) return;
    FreeImage();
    // A copy of the description only; its pixels are still the SDK's, and the filters work on them
    // before they are copied below.
    TProgenyImageInfo sdkImage = *Image;
    if (UseFilters) {
        LogSdkDriver("ApplyImageFilters");
        if (!CheckResult("ApplyImageFilters", libraryV2_->ApplyImageFilters(sdkImage, sdkImage.BitsPerPixel))) return;
    }
    if (OnImage) {
        const std::optional<size_t> bytes = ProgenyImageBytes(sdkImage);
        if (!bytes) {
            // No image will reach the connection: the wait ends here rather than at the time-out.
            ShowErrorMsg(Format("Invalid image dimensions: %d/%d", sdkImage.Width, sdkImage.Height));
            // Stops at dsDeviceSelected, which keeps the library object alive: this code may be
            // running inside that library's callback.
            StepDown(dsDeviceSelected);
            return;
        }
        // The image is delivered at the next tick, after the callback has returned, so the driver
        // keeps its own pixels and does not rely on the SDK's buffer lasting that long.
        imagePixels_.assign(sdkImage.Pixels, sdkImage.Pixels + *bytes / sizeof(uint16_t));
        image_ = {sdkImage.Reserved, sdkImage.Width,       sdkImage.Height,
                  sdkImage.RowBytes, sdkImage.BitsPerPixel, imagePixels_.data(),
                  static_cast<int32_t>(*bytes)};
    }
    // Done even without an OnImage handler, when nothing was copied, so that the next tick still
    // ends the capture.
    SetState(dsImageReady);
}

void TProgenySdkDriver::GetDevices(std::vector<std::string>& List)
{
    List.clear();
    StepUp(dsInitialized);
    // The climb stopped short of an initialized library, and the list stays empty. A successful
    // call leaves the driver up, ready for a selection.
    if (state_ <= dsWrapperCreated) return;
    if (sdkVersion_ == ProgenySdk2)
        ListSdk2Devices(List);
    else
        ListSdk1Devices(List);
}

void TProgenySdkDriver::ListSdk1Devices(std::vector<std::string>& List)
{
    LogSdkDriver("GetDevices");
    auto devices = std::make_unique<PDK_WIN32_Devices>();
    devices->NamePointerCapacity = PDK_WIN32_Devices::NameRoomEntries;
    devices->NameBufferCapacity = PDK_WIN32_Devices::NameRoomChars;
    devices->NamePointers = devices->NameRoom;
    devices->Names = devices->NameTextRoom;
    // Declared out here because the record may point into them until ReadProgenyDeviceNames has
    // read the names. The first attempt uses the room within the record itself.
    std::vector<char16_t*> pointers;
    std::vector<char16_t> names;
    int32_t code = libraryV1_->GetDevices(*devices);
    if (code != 0) {
        const int32_t needed = devices->NeededSize;
        const bool roomy = needed > 0 && needed <= kMaxDeviceListRoom;
        // The buffer the SDK found too short is replaced by one of the size it asks for.
        if (roomy && devices->ErrorCode == -160) {
            names.assign(size_t(needed), u'\0');
            devices->Names = names.data();
            devices->NameBufferCapacity = needed;
        } else if (roomy && devices->ErrorCode == -170) {
            pointers.assign(size_t(needed), nullptr);
            devices->NamePointers = pointers.data();
            devices->NamePointerCapacity = needed;
        } else {
            CheckResult("GetDevices", code);
            return;
        }
        // One retry only, with one of the two buffers enlarged: if the other then proves too
        // short, the call ends with an error and an empty list.
        code = libraryV1_->GetDevices(*devices);
        if (!CheckResult("GetDevices", code)) return;
    }
    for (std::string& name : ReadProgenyDeviceNames(*devices)) List.push_back(std::move(name));
}

void TProgenySdkDriver::ListSdk2Devices(std::vector<std::string>& List)
{
    int32_t count = 0;
    if (libraryV2_->GetDeviceCount(count) != 0) return;
    for (int32_t i = 0; i < count; ++i) {
        std::u16string name;
        // A device whose name cannot be read is left out, so a position in List need not be the
        // SDK's index.
        if (libraryV2_->GetDeviceName(name, i) == 0) List.push_back(Utf16ToUtf8(name));
    }
}

void TProgenySdkDriver::SetDeviceOptions()
{
    StepUp(dsDeviceSelected);
    if (state_ <= dsInitialized) return;
    if (sdkVersion_ == ProgenySdk2) {
        // Only SDK2 is made to wait for a ready device before its dialog. The wait blocks in this
        // loop and leaves the state alone, so no handler hears of a state change.
        const uint64_t start = environment_.Now();
        for (;;) {
            std::string errorText;
            const TDeviceStatus status = ReadDeviceStatus(errorText);
            if (status == TDeviceStatus::Ready) break;
            if (status == TDeviceStatus::Error) {
                if (!errorText.empty()) ShowErrorMsg(errorText);
                return;
            }
            if (environment_.Now() - start > kOptionsReadyTimeout) {
                ShowErrorMsg("Device is not ready");
                return;
            }
            environment_.Wait(kOptionsPollInterval);
        }
    }
    LogSdkDriver("SetDeviceOptions");
    // The options dialog's answer tells nothing the driver acts on.
    if (sdkVersion_ == ProgenySdk2)
        libraryV2_->SetDeviceOptions();
    else
        libraryV1_->SetDeviceOptions();
}

void TProgenySdkDriver::InstallCalibration(const std::string& FileName)
{
    // Loading is enough, since it settles the SDK generation, and no device has to be connected.
    // With SDK2 and "VisionDX 600", a file "a.cal" lands in "Progeny/Sensors/600/a.cal" under the
    // common data folder; SDK1 has no such folder and gets the message below.
    StepUp(dsLoaded);
    if (state_ == dsUnloaded) return;
    const std::string folder = sdkVersion_ == ProgenySdk2 ? CalibrationFolderOf(DeviceName) : std::string();
    if (folder.empty()) {
        AppMessageDlg("Installing calibration files not implemented for this device and SDK", TMsgDlgType::mtInformation,
                      {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    LogSdkDriver("Installing calibration file to folder: " + folder);
    if (CopyFileRetry(FileName, IncludeTrailingPathDelimiter(folder) + ExtractFileName(FileName)))
        AppMessageDlg("Calibration file is installed", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
}

// ---- the library's driver ----

namespace {
std::unique_ptr<TProgenySdkDriver>& ProgenyDriverSlot()
{
    static std::unique_ptr<TProgenySdkDriver> driver;
    return driver;
}
}  // namespace

TProgenyDriverEnvironment& SharedProgenyDriverEnvironment()
{
    // The driver takes a copy when it is made, so a change here reaches only a driver created
    // afterwards.
    static TProgenyDriverEnvironment environment = DefaultProgenyDriverEnvironment();
    return environment;
}

TProgenySdkDriver* SharedProgenySdkDriver(bool Create)
{
    std::unique_ptr<TProgenySdkDriver>& driver = ProgenyDriverSlot();
    if (!driver && Create) driver = std::make_unique<TProgenySdkDriver>(SharedProgenyDriverEnvironment());
    return driver.get();
}

// The slot is empty afterwards, and a later call with Create true makes a new driver that starts
// at dsUnloaded.
void FreeSharedProgenySdkDriver() { ProgenyDriverSlot().reset(); }

}  // namespace orbenta::MxSensCygnus4
