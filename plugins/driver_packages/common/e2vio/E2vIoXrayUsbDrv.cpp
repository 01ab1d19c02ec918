/*
 * Drives an IO USB X-ray sensor as a ladder of states, from unloaded through found, opened and
 * armed to waiting for an exposure. ClimbTo and DescendTo set a target and walk there one rung at
 * a time; StepUp does the work of a rung and StepDown undoes it, so resources are released in
 * reverse order. Once waiting, a timer runs Poll, which reads the image, hands it to OnImage and
 * falls back to the parameters-set state, from where the owner climbs again for the next one. The
 * SDK's callbacks only set an atomic flag or queue a call, so the ladder itself moves in the
 * driver's own thread.
 */
#include "plugins/driver_packages/common/e2vio/E2vIoXrayUsbDrv.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <thread>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta::E2vIo {
namespace {

namespace fs = std::filesystem;

// The most a sensor image or its context may claim before anything is allocated for it.
constexpr int32_t MaxImageBytes = 256 * 1024 * 1024;

// Owned here: created by the first Shared() and deleted by FreeShared(), after which Shared()
// would create a new one. No lock guards it.
TE2vIoXrayUsbDriver* SharedDriver = nullptr;
// The driver the SDK's callbacks reach; set while one has a callback registered.
std::atomic<TE2vIoXrayUsbDriver*> CallbackTarget{nullptr};

// Fills the "%s" marks from left to right. Values beyond the last mark are ignored, and a mark
// without a value becomes empty text.
std::string Format(const char* Pattern, const std::string& A, const std::string& B = {}, const std::string& C = {})
{
    std::string text = Pattern;
    for (const std::string* value : {&A, &B, &C}) {
        const size_t at = text.find("%s");
        if (at == std::string::npos) break;
        text.replace(at, 2, *value);
    }
    return text;
}

// The milliseconds are cut to 32 bits and wrap after about 49.7 days, so times taken from here may
// only be compared by unsigned subtraction, as Poll does.
uint32_t SteadyTicks()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool IsFile(const std::string& Path)
{
    std::error_code error;
    // The link itself is examined, not what it points to, so a symbolic link is not accepted as a
    // calibration file. A missing path gives false instead of an exception.
    return fs::is_regular_file(fs::symlink_status(Path, error));
}

}  // namespace

std::string E2vIoStateName(int32_t State)
{
    // Indexed by the state's number, so a state added to the enumeration needs its name at the
    // same position here.
    static const char* names[] = {"exrUnloaded",        "exrLoaded",          "exrPluginCallbackRegistered",
                                  "exrDeviceFound",     "exrDeviceOpened",    "exrCalibrationChecked",
                                  "exrParametersset",   "exrArmed",           "exrWaitingForImage",
                                  "exrXrayDetected",    "exrLoadingImage",    "exrSensorUnplugged"};
    if (State >= 0 && State <= exrSensorUnplugged) return names[State];
    return std::to_string(State);
}

std::string E2vIoStateCaption(int32_t State)
{
    switch (State) {
    case exrUnloaded: return "Driver unloaded";
    case exrLoaded: return "Driver loaded";
    case exrDeviceFound: return "Device found";
    case exrDeviceOpened: return "Device opened";
    case exrCalibrationChecked: return "Calibration checked";
    case exrParametersset: return "Parameters set";
    case exrArmed: return "Armed";
    case exrWaitingForImage: return "Waiting for exposure";
    case exrLoadingImage: return "Loading image";
    // States without a caption of their own, such as exrXrayDetected, show as their number.
    default: return std::to_string(State);
    }
}

// mainThread_ belongs to the thread that constructs the driver, and plug events are queued to it.
// The driver must therefore be created in a thread that runs an event loop. TickCount and Pause
// are replaceable members, so time can be supplied from outside.
TE2vIoXrayUsbDriver::TE2vIoXrayUsbDriver() : TickCount(SteadyTicks), mainThread_(std::make_unique<QObject>())
{
    Pause = [](int32_t Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); };
}

TE2vIoXrayUsbDriver::~TE2vIoXrayUsbDriver()
{
    // The handlers go first, because the descent below changes states and would otherwise call
    // into owners that may be gone. Clearing readingImage_ keeps DescendTo from merely postponing
    // the descent, which would leave the library loaded and the callbacks registered.
    OnStateChanged = nullptr;
    OnImage = nullptr;
    readingImage_ = false;
    DescendTo(exrUnloaded);
    timer_.reset();
}

TE2vIoXrayUsbDriver& TE2vIoXrayUsbDriver::Shared()
{
    if (SharedDriver == nullptr) SharedDriver = new TE2vIoXrayUsbDriver();
    return *SharedDriver;
}

TE2vIoXrayUsbDriver* TE2vIoXrayUsbDriver::SharedIfAny() { return SharedDriver; }

void TE2vIoXrayUsbDriver::FreeShared()
{
    delete SharedDriver;
    SharedDriver = nullptr;
}

// ---- reporting ----

void TE2vIoXrayUsbDriver::Trace(const std::string& Text) { LogDevice(Text, llInfo); }

void TE2vIoXrayUsbDriver::ReportError(const std::string& Text)
{
    // LogOnly turns message boxes into log entries, for errors here and for warnings in Warn.
    if (LogOnly)
        LogDevice(Text, llError);
    else
        ShowErrorMsg(Text);
}

void TE2vIoXrayUsbDriver::Warn(const std::string& Text)
{
    if (LogOnly)
        LogDevice(Text, llWarning);
    else
        ShowWarningMsg(Text);
}

std::string TE2vIoXrayUsbDriver::SdkText()
{
    // Without a loaded library the entry is null and the text stays empty, so error messages can
    // append it in any state.
    if (sdk_.GetLastErrorText == nullptr) return {};
    std::array<char, 260> text{};
    if (sdk_.GetLastErrorText(text.data(), static_cast<int32_t>(text.size())) == 0) return {};
    // Ends the text even if the SDK filled the whole buffer.
    text.back() = '\0';
    return text.data();
}

// ---- the ladder ----

void TE2vIoXrayUsbDriver::SetState(int32_t State)
{
    if (State == state_) return;
    const int32_t old = state_;
    // Stored before the handler is called, so a handler that asks State() sees the new state.
    state_ = State;
    Trace(Format("%s state changed from '%s' to '%s'", sdkName_, E2vIoStateName(old), E2vIoStateName(State)));
    if (OnStateChanged) OnStateChanged(old, State);
}

int32_t TE2vIoXrayUsbDriver::ClimbTo(int32_t Target)
{
    // Returns the state reached, or 0 when a step fails. A failed climb is not rolled back: the
    // driver stays on the last rung it reached. If the state is already above the target nothing
    // happens and the higher state is returned, which is why some callers also look at state_.
    upper_ = Target;
    // A new selection is searched again.
    if (lastSelection_ >= 0 && SensorSelection != lastSelection_ && state_ > exrPluginCallbackRegistered &&
        state_ < exrSensorUnplugged) {
        // The plug callback does not depend on the selection, so its rung is kept and only the
        // search and what follows it are repeated.
        lower_ = exrPluginCallbackRegistered;
        Descend();
    }
    // Climbing ends at waiting; the states above it are entered only by Poll and by an unplug
    // event.
    while (state_ < upper_ && state_ < exrWaitingForImage)
        if (!StepUp()) return 0;
    return state_;
}

void TE2vIoXrayUsbDriver::DescendTo(int32_t Target)
{
    lower_ = Target;
    // Closing the sensor while ReadImage still uses its handle would pull it away in the middle of
    // the read. The target stays in lower_, and Poll descends after the image.
    if (readingImage_) {
        descentPending_ = true;
        return;
    }
    Descend();
}

void TE2vIoXrayUsbDriver::Descend()
{
    while (state_ > lower_) StepDown();
}

bool TE2vIoXrayUsbDriver::StepUp()
{
    // The state is raised only after a rung's work has succeeded, so StepDown undoes only what was
    // really done. The library's exceptions are handled inside the steps, except those of Load,
    // which pass through to the caller of ClimbTo.
    const int32_t from = state_;
    switch (from) {
    case exrUnloaded:
        if (!Load()) return false;
        SetState(exrLoaded);
        return true;
    case exrLoaded:
        // The result is ignored on purpose of the flow: a sensor works without plug events, and
        // StepDown unregisters only what plugCallbackRegistered_ confirms.
        RegisterPlugCallback();
        SetState(exrPluginCallbackRegistered);
        return true;
    case exrPluginCallbackRegistered:
        if (!FindSensor()) return false;
        SetState(exrDeviceFound);
        return true;
    case exrDeviceFound:
        if (!OpenSensor()) return false;
        SetState(exrDeviceOpened);
        return true;
    case exrDeviceOpened:
        if (!SkipCalibrationCheck && !CheckCalibration()) return false;
        // If the state has moved during the check, for instance through an unplug event, setting
        // the next rung would overwrite that newer state.
        if (state_ != from) return false;
        SetState(exrCalibrationChecked);
        return true;
    case exrCalibrationChecked:
        if (!SetParameters()) return false;
        SetState(exrParametersset);
        return true;
    case exrParametersset:
        if (!Arm()) return false;
        SetState(exrArmed);
        return true;
    case exrArmed:
        // The timer starts before the state is announced, so a handler of the change already finds
        // polling active.
        StartPolling();
        SetState(exrWaitingForImage);
        return true;
    default: return true;
    }
}

void TE2vIoXrayUsbDriver::StepDown()
{
    switch (state_) {
    case exrLoaded:
        Unload();
        SetState(exrUnloaded);
        break;
    case exrPluginCallbackRegistered:
        if (plugCallbackRegistered_) {
            Trace("Xray_UnregisterCallBack");
            sdk_.UnregisterCallBack(&TE2vIoXrayUsbDriver::PlugCallback);
            plugCallbackRegistered_ = false;
        }
        SetState(exrLoaded);
        break;
    case exrDeviceFound: SetState(exrPluginCallbackRegistered); break;
    case exrDeviceOpened:
        CloseSensor();
        SetState(exrDeviceFound);
        break;
    case exrCalibrationChecked: SetState(exrDeviceOpened); break;
    case exrParametersset: SetState(exrCalibrationChecked); break;
    case exrArmed:
        try {
            Trace("XRAY_DisarmDevice");
            // A failed disarm is reported, but the state still goes down; otherwise Descend would
            // try the same rung forever.
            if (sdk_.DisarmDevice(handle_) == 0) ReportError("Error disarming E2V sensor: " + SdkText());
        } catch (const std::exception& e) {
            ReportError(std::string("Exception disarming E2V sensor: ") + e.what());
        }
        SetState(exrParametersset);
        break;
    case exrWaitingForImage:
    case exrXrayDetected:
        StopPolling();
        SetState(exrArmed);
        break;
    // Skips the armed rung, since the shot has been used up; the next climb arms again from
    // exrParametersset.
    case exrLoadingImage: SetState(exrParametersset); break;
    case exrSensorUnplugged:
        // The device is gone, so with a zero handle CloseSensor leaves out the CloseDevice call.
        // Landing on the plug-callback rung makes the next climb search again.
        handle_ = 0;
        CloseSensor();
        SetState(exrPluginCallbackRegistered);
        break;
    default: SetState(exrUnloaded); break;
    }
}

// ---- the steps up ----

bool TE2vIoXrayUsbDriver::Load()
{
    if (library_ && library_->IsLoaded()) return true;
    if (!SdkPath.empty())
        Trace("Using SDK path: " + SdkPath);
    else
        Trace("SDK needs to be in PATH");
    // SdkPath only chooses among the installed SDKs.
    std::string wanted = fs::path(SdkPath).filename().string();
    // Only the last part of SdkPath counts, compared without regard to case with the folder or the
    // file name: "/opt/sdk/RSV3" selects the first SDK. A path ending in a slash has no last part
    // and expresses no wish.
    const auto names = [&](const char* Folder, const char* File) {
        return strcasecmp(wanted.c_str(), Folder) == 0 || strcasecmp(wanted.c_str(), File) == 0;
    };
    if (!wanted.empty() && !names(Rsv3SdkFolder, Rsv3SdkFile) && !names(E2vSdkFolder, E2vSdkFile)) {
        Trace("The SDK path names no installed SDK: " + SdkPath);
        wanted.clear();
    }
    const auto named = [&](const char* Folder, const char* File) { return wanted.empty() || names(Folder, File); };
    // Choice 0 allows RSV3, 1 allows E2V, and 2 allows both with RSV3 tried first. The path
    // narrows this further: choice 0 with a path ending in "e2vio" leaves neither, and the
    // exception below follows.
    const bool rsv3 = (SdkChoice == 0 || SdkChoice == 2) && named(Rsv3SdkFolder, Rsv3SdkFile);
    const bool e2v = (SdkChoice == 1 || SdkChoice == 2) && named(E2vSdkFolder, E2vSdkFile);
    bool tried = false;
    if (rsv3) tried = LoadSdk(Rsv3SdkFolder, Rsv3SdkFile, "RSV3", Rsv3Prefix);
    if (!tried && e2v) tried = LoadSdk(E2vSdkFolder, E2vSdkFile, "E2V", E2vPrefix);
    // Nothing usable was found, so the climb is broken off by an exception rather than by a false
    // result. Callers that must not fail, such as GetSdkName, catch it.
    if (!tried) {
        const std::string rsv3Path = TVendorLibrary(Rsv3SdkFolder, Rsv3SdkFile).Path();
        const std::string e2vPath = TVendorLibrary(E2vSdkFolder, E2vSdkFile).Path();
        switch (SdkChoice) {
        case 0: throw Exception(Format("No Dll found for interfacing with sensor ('%s')", rsv3Path));
        case 1: throw Exception(Format("No Dll found for interfacing with sensor ('%s')", e2vPath));
        case 2: throw Exception(Format("No Dll found for interfacing with sensor ('%s' or '%s')", e2vPath, rsv3Path));
        default: throw Exception("No Dll found for interfacing with sensor");
        }
    }
    // False here means that an SDK was found but refused for a missing entry. The other SDK is not
    // tried in that case.
    return library_ && library_->IsLoaded();
}

// False when the library is not installed or does not load; true when it was found (loaded, or
// refused for a missing entry, which is reported).
bool TE2vIoXrayUsbDriver::LoadSdk(const char* Folder, const char* File, const char* Sdk, const char* Prefix)
{
    auto library = std::make_unique<TVendorLibrary>(Folder, File);
    if (!library->IsInstalled()) return false;
    // Filled locally and copied to sdk_ only when complete, so the driver never works with a
    // half-filled table.
    TE2vIoSdk sdk;
    const std::string prefix = Prefix;
    struct TNamed {
        const char* Operation;
        void** Target;
    };
    const std::vector<TNamed> operations = {
        {"SearchDevices", reinterpret_cast<void**>(&sdk.SearchDevices)},
        {"GetDeviceInfo", reinterpret_cast<void**>(&sdk.GetDeviceInfo)},
        {"OpenDevice", reinterpret_cast<void**>(&sdk.OpenDevice)},
        {"CloseDevice", reinterpret_cast<void**>(&sdk.CloseDevice)},
        {"GetSensorInfo", reinterpret_cast<void**>(&sdk.GetSensorInfo)},
        {"SetSensorInfo", reinterpret_cast<void**>(&sdk.SetSensorInfo)},
        {"GetStatus", reinterpret_cast<void**>(&sdk.GetStatus)},
        {"GetParameters", reinterpret_cast<void**>(&sdk.GetParameters)},
        {"SetParameters", reinterpret_cast<void**>(&sdk.SetParameters)},
        {"ArmDevice", reinterpret_cast<void**>(&sdk.ArmDevice)},
        {"DisarmDevice", reinterpret_cast<void**>(&sdk.DisarmDevice)},
        {"WaitForImage", reinterpret_cast<void**>(&sdk.WaitForImage)},
        {"GetImageFileSize", reinterpret_cast<void**>(&sdk.GetImageFileSize)},
        {"GetContextualDatasSize", reinterpret_cast<void**>(&sdk.GetContextualDatasSize)},
        {"GetImageFile", reinterpret_cast<void**>(&sdk.GetImageFile)},
        {"GetLastError", reinterpret_cast<void**>(&sdk.GetLastError)},
        {"GetLastErrorText", reinterpret_cast<void**>(&sdk.GetLastErrorText)},
        {"RegisterCallBackPlugDevice", reinterpret_cast<void**>(&sdk.RegisterCallBackPlugDevice)},
        {"UnregisterCallBack", reinterpret_cast<void**>(&sdk.UnregisterCallBack)},
        {"RegisterDeviceCallback", reinterpret_cast<void**>(&sdk.RegisterDeviceCallback)},
        {"UnregisterDeviceCallback", reinterpret_cast<void**>(&sdk.UnregisterDeviceCallback)},
        {"LoadCorrectionImageFile", reinterpret_cast<void**>(&sdk.LoadCorrectionImageFile)},
        {"ApplyCorrectionToImage", reinterpret_cast<void**>(&sdk.ApplyCorrectionToImage)},
        {"AutoTest", reinterpret_cast<void**>(&sdk.AutoTest)},
    };
    std::vector<std::string> names;
    std::vector<TVendorLibrary::TEntry> entries;
    names.reserve(operations.size());
    // All names are built before the entries take their c_str() pointers, and the vector must not
    // change until Load has returned. For the second SDK this gives names such as
    // "XRay_OpenDevice".
    for (const TNamed& operation : operations) names.push_back(prefix + "_" + operation.Operation);
    for (size_t i = 0; i < operations.size(); ++i) entries.push_back({names[i].c_str(), operations[i].Target, false});
    if (!library->Load(entries)) {
        Trace(library->Problem());
        return false;
    }
    // Set before the check for missing entries, because its message names the library. The values
    // also outlive Unload.
    libraryPath_ = library->Path();
    sdkName_ = Sdk;
    prefix_ = Prefix;
    Trace("Loaded '" + libraryPath_ + "'");
    for (size_t i = 0; i < operations.size(); ++i)
        if (*operations[i].Target == nullptr) {
            ReportError(Format("Missing entry Point '%s' in DLL '%s'.", names[i], libraryPath_));
            return true;
        }
    sdk_ = sdk;
    library_ = std::move(library);
    // The folder is settled at load time; a later change of CalibrationFilesPath takes effect with
    // the next load.
    calFolder_ = CalibrationFolderSetting();
    Trace("Calibration files dir: " + calFolder_);
    return true;
}

std::string TE2vIoXrayUsbDriver::CalibrationFolderSetting() const
{
    // The SDK's own folder is the installation's and read-only: the calibration files live in the
    // common folder.
    std::string folder = CalibrationFilesPath.empty() ? SystemFolderPath(TSystemFolder::CommonData) + "/e2v"
                                                      : CalibrationFilesPath;
    // File names are appended directly to this folder, so it has to end in a slash: "/data/cal"
    // becomes "/data/cal/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

void TE2vIoXrayUsbDriver::Unload()
{
    if (!library_) return;
    Trace("Unloading " + libraryPath_);
    library_.reset();
    // Null entries instead of pointers into an unloaded library; SdkText relies on this.
    sdk_ = {};
}

bool TE2vIoXrayUsbDriver::RegisterPlugCallback()
{
    try {
        Trace("Xray_RegisterCallBackPlugDevice");
        // Stored before registering, since the SDK may call back from another thread before the
        // registration has returned.
        CallbackTarget.store(this);
        plugCallbackRegistered_ = sdk_.RegisterCallBackPlugDevice(&TE2vIoXrayUsbDriver::PlugCallback) != 0;
        if (!plugCallbackRegistered_) Trace("Xray_RegisterCallBackPlugDevice failed");
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    return true;
}

// Takes the first device of the search and learns its type, which later decides the set of
// parameters to send. An empty result is an error like a failed call, and both leave the state
// where it was.
bool TE2vIoXrayUsbDriver::FindSensor()
{
    try {
        Trace("XRAY_SearchDevices");
        std::vector<uint8_t> names(MaxSearchedDevices * DeviceNameSize, 0);
        int32_t count = MaxSearchedDevices;
        // The selection goes into the low bits of the mask: a large sensor (1) is searched with
        // 0x0F01, a small one (4) with 0x0F04. The count goes in as the room in the buffer and
        // comes back as the number found.
        if (sdk_.SearchDevices(names.data(), &count, SensorSelection | 0x0F00) == 0) {
            ReportError(Format("Error finding %s sensor: ", sdkName_) + SdkText());
            return false;
        }
        const std::vector<std::string> found = DecodeDeviceNames(names.data(), names.size(), count);
        if (found.empty()) {
            if ((SensorSelection & 0x0F00) == 0x0F00)
                ReportError("Sensor not detected");
            else if ((SensorSelection & 4) == 0)
                ReportError("Large sensor not detected");
            else
                ReportError("Small sensor not detected");
            return false;
        }
        Trace(std::to_string(found.size()) + " sensors found");
        for (size_t i = 0; i < found.size(); ++i)
            Trace(Format("%s sensor %s: %s", sdkName_, std::to_string(i + 1), found[i]));
        sensorName_ = found.front();
        Trace(Format("%s sensor used: %s", sdkName_, sensorName_));
        Trace(Format("XRAY_GetDeviceInfo(%s)", sensorName_));
        std::array<uint8_t, DeviceInfoSize> info{};
        if (sdk_.GetDeviceInfo(sensorName_.c_str(), info.data()) == 0) {
            ReportError(Format("Error getting %s device info: ", sdkName_) + SdkText());
            return false;
        }
        sensorType_ = DecodeDeviceInfo(info.data(), info.size()).SensorType;
        Trace("Used sensor type: " + E2vValueText(TE2vValue::SensorType, sensorType_));
        // Remembered only after a successful search; ClimbTo compares it with SensorSelection to
        // notice a change.
        lastSelection_ = SensorSelection;
        return true;
    } catch (const std::exception& e) {
        ReportError(Format("Exception finding %s sensor: ", sdkName_) + e.what());
        return false;
    }
}

bool TE2vIoXrayUsbDriver::OpenSensor()
{
    try {
        Trace(Format("XRAY_OpenDevice(%s)", sensorName_));
        if (sdk_.OpenDevice(sensorName_.c_str(), &handle_) == 0) {
            // Whatever the failed call left in the handle is discarded, so CloseSensor will not
            // try to close it.
            handle_ = 0;
            ReportError(Format("Error opening %s sensor: ", sdkName_) + SdkText());
            return false;
        }
        Trace("XRAY_GetSensorInfo");
        std::array<uint8_t, SensorInfoSize> info{};
        if (sdk_.GetSensorInfo(handle_, info.data()) == 0) {
            ReportError(Format("Error loading %s sensor info: ", sdkName_) + SdkText());
            // The state is still exrDeviceFound, whose step down closes nothing, so the handle has
            // to be released here.
            CloseSensor();
            return false;
        }
        sensorInfo_ = DecodeSensorInfo(info.data(), info.size());
        Trace("Xray_RegisterDeviceCallback");
        CallbackTarget.store(this);
        // A refused registration does not stop the climb. The flag tells Poll to ask the SDK for
        // an image on every tick instead of waiting for the exposure event.
        deviceCallbackRegistered_ = sdk_.RegisterDeviceCallback(handle_, &TE2vIoXrayUsbDriver::DeviceCallback) != 0;
        if (!deviceCallbackRegistered_) Trace("Xray_RegisterDeviceCallback failed");
        serial_ = SerialNumberOf(sensorInfo_);
        // Cleared first so the file of a previously opened sensor cannot stay in use. The first of
        // the three possible names that exists wins.
        calFile_.clear();
        for (const std::string& name : CalibrationFileNames(serial_))
            if (IsFile(calFolder_ + name)) {
                calFile_ = calFolder_ + name;
                break;
            }
        return true;
    } catch (const std::exception& e) {
        ReportError(Format("Exception opening %s sensor: ", sdkName_) + e.what());
        return false;
    }
}

// Neither a missing correction file nor one the SDK rejects stops the climb: the user is warned
// and images are taken uncorrected. Only an exception gives false. WarnIfNotCalibrated silences
// the first warning but not the second.
bool TE2vIoXrayUsbDriver::CheckCalibration()
{
    try {
        if (calFile_.empty()) {
            const std::array<std::string, 3> names = CalibrationFileNames(serial_);
            Trace(Format("Calibration file not found: %s, %s, %s", names[0], names[1], names[2]));
            if (WarnIfNotCalibrated) Warn("Sensor is not calibrated");
        } else {
            Trace("Loading calibration file: " + calFile_);
            if (sdk_.LoadCorrectionImageFile(handle_, calFile_.c_str()) == 0)
                Warn(Format("Error loading %s calibration file:", sdkName_) + SdkText() + "\r\n\r\n" + calFile_);
        }
        return true;
    } catch (const std::exception& e) {
        ReportError(Format("Exception checking %s calibration: ", sdkName_) + e.what());
        return false;
    }
}

bool TE2vIoXrayUsbDriver::SetParameters()
{
    try {
        if (sensorType_ == eDemoniac900) return SetSensorParameters(true);
        if (sensorType_ == eDemoniac600) return SetSensorParameters(false);
        // A sensor of another type keeps its own settings, and the climb goes on.
        Trace("Settings parameters of '" + std::to_string(sensorType_) + "' E2V sensor type not implemented");
        return true;
    } catch (const std::exception& e) {
        ReportError(std::string("Exception getting/setting parameters E2V sensor: ") + e.what());
        return false;
    }
}

// Reads the sensor's current block, merges the owner's overrides into it and sends the whole block
// back. Reading first matters because the SDK takes all parameters at once. Large must agree with
// sensorType_, as SetParameters ensures.
bool TE2vIoXrayUsbDriver::SetSensorParameters(bool Large)
{
    const std::string size = Large ? "900" : "600";
    Trace(Large ? "XRAY_GetParameters(XRAY_PARAM_DEMONIAC_900)" : "XRAY_GetParameters(XRAY_PARAM_DEMONIAC_600)");
    std::array<uint8_t, SensorParametersSize> block{};
    if (sdk_.GetParameters(handle_, block.data(), sensorType_) == 0) {
        ReportError(Format(Large ? "Error getting parameters of large %s sensor: "
                                 : "Error getting parameters of small %s sensor: ",
                           sdkName_) +
                    SdkText());
        return false;
    }
    TE2vSensorParameters& overrides = Large ? LargeSensorParams : SmallSensorParams;
    static const char* defaults[SensorParameterCount] = {
        "integer mode",         "integration time", "binning mode",
        "trigger mode",         "trigger level",    "chain offset selection",
        "manual chain offset selection", "autorearm", "gain"};
    // An override of -1 means that the owner has set no value, which the log records.
    for (int i = 0; i < SensorParameterCount; ++i)
        if (overrides.Value(i) == -1)
            Trace((Large || i == 0 ? sdkName_ : std::string("E2V")) + " " + size + " using default " + defaults[i]);
    const TE2vSensorParameters sent = ApplyOverrides(DecodeSensorParameters(block.data(), block.size()), overrides);
    block = EncodeSensorParameters(sent);
    Trace(Large ? "XRAY_SetParameters(XRAY_PARAM_DEMONIAC_900)" : "XRAY_SetParameters(XRAY_PARAM_DEMONIAC_600)");
    if (sdk_.SetParameters(handle_, block.data(), sensorType_) == 0) {
        ReportError((Large ? Format("Error setting parameters of large %s sensor: ", sdkName_)
                           : std::string("Error setting parameters of small E2V sensor: ")) +
                    SdkText());
        return false;
    }
    static const char* names[SensorParameterCount] = {"integer mode",           "integration time", "binning mode",
                                                       "trigger mode",           "trigger level",
                                                       "Chain Offset Selection", "Manual Chain Offset",
                                                       "Auto Rearm",             "Gain"};
    // Index i has to mean the same parameter in the names, in Value and in ParameterKind. The
    // trigger level is logged only for trigger mode 0, and the manual offset only when the offset
    // selection is 1.
    for (int i = 0; i < SensorParameterCount; ++i) {
        if (i == 4 && sent.TriggerMode != 0) continue;
        if (i == 6 && sent.ChainOffsetSelection != 1) continue;
        Trace(sdkName_ + " " + size + " '" + names[i] + "': " + E2vValueText(ParameterKind(i), sent.Value(i)));
    }
    return true;
}

bool TE2vIoXrayUsbDriver::Arm()
{
    try {
        // Blocks the calling thread for a second before every arming, so each image of a series
        // costs at least this time.
        Pause(1000);
        Trace("MaxArmTime=" + std::to_string(static_cast<int32_t>(MaxArmTime)));
        Trace("XRAY_ArmDevice");
        if (sdk_.ArmDevice(handle_, 0) == 0) {
            ReportError("Error arming E2V sensor: " + SdkText());
            return false;
        }
        // A flag left over from the previous exposure would make the first Poll leave the waiting
        // state at once. The timeout of MaxArmTime counts from the tick taken here.
        xrayDetected_.store(false);
        armTime_ = TickCount();
        return true;
    } catch (const std::exception& e) {
        ReportError(std::string("Exception arming E2V sensor: ") + e.what());
        return false;
    }
}

void TE2vIoXrayUsbDriver::StartPolling()
{
    // The timer is created on first use, in the thread that then runs Poll, and is reused
    // afterwards.
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(100);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { Poll(); });
    }
    polling_ = true;
    timer_->start();
}

void TE2vIoXrayUsbDriver::StopPolling()
{
    polling_ = false;
    if (timer_) timer_->stop();
}

bool TE2vIoXrayUsbDriver::IsPolling() const { return polling_; }

void TE2vIoXrayUsbDriver::CloseSensor()
{
    try {
        // The callback is unregistered while the handle is still valid, then the device is closed.
        // Flag and handle are reset, so a second call does nothing.
        if (deviceCallbackRegistered_) {
            Trace("Xray_UnRegisterDeviceCallback");
            sdk_.UnregisterDeviceCallback(handle_);
            deviceCallbackRegistered_ = false;
        }
        if (handle_ != 0) {
            Trace("XRAY_CloseDevice");
            if (sdk_.CloseDevice(handle_) == 0) ReportError(Format("Error closing %s sensor: ", sdkName_) + SdkText());
            handle_ = 0;
        }
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

// ---- waiting and reading ----

void TE2vIoXrayUsbDriver::Poll()
{
    // Each tick acts as a single shot: the timer rests during the work and is started again at the
    // end only if there is still something to wait for. A slow read or a message box therefore
    // cannot be interrupted by another Poll.
    StopPolling();
    if (state_ == exrWaitingForImage) {
        // A detected exposure takes precedence over the timeout, and once detected the timeout no
        // longer applies. The change of state also lets the code below ask for the image in this
        // same tick.
        if (xrayDetected_.load()) {
            // Handled here and not in DeviceCallback, so the state changes in the driver's thread.
            SetState(exrXrayDetected);
        } else if (static_cast<uint32_t>(TickCount() - armTime_) >= MaxArmTime) {
            // Unsigned subtraction keeps the timeout right across the wrap: armed at 4294967000
            // and read at 500 gives 796 ms. The sensor is disarmed before the message appears.
            DescendTo(exrDeviceOpened);
            ReportError("Timout waiting for x-ray");
            return;
        }
    } else if (state_ == exrSensorUnplugged) {
        DescendTo(exrPluginCallbackRegistered);
        return;
    }
    if ((deviceCallbackRegistered_ && state_ == exrXrayDetected) ||
        (!deviceCallbackRegistered_ && state_ == exrWaitingForImage)) {
        // With the device callback the exposure has already happened, so one long wait of up to
        // 3000 ms under a wait cursor is acceptable. Without it every tick asks, and 100 ms keeps
        // the thread responsive.
        bool ready = false;
        if (deviceCallbackRegistered_) {
            Trace("XRAY_WaitForImage");
            QApplication::setOverrideCursor(Qt::WaitCursor);
            ready = sdk_.WaitForImage(handle_, 3000) != 0;
            QApplication::restoreOverrideCursor();
        } else {
            ready = sdk_.WaitForImage(handle_, 100) != 0;
        }
        if (ready) {
            SetState(exrLoadingImage);
            ReadImage();
            // Set whether or not the read succeeded, so a failed image does not block the next
            // climb. A descent requested during the read, for instance by a handler of OnImage,
            // follows now and starts from this state.
            SetState(exrParametersset);
            if (descentPending_) {
                descentPending_ = false;
                Descend();
            }
            return;
        }
        // "No image yet" just leads to another tick. Any other error goes back to the opened
        // sensor, so the next climb sets the parameters and arms again.
        if (sdk_.GetLastError() != ErrorNoImageYet) {
            Trace("Error waiting for image: " + SdkText());
            DescendTo(exrDeviceOpened);
            return;
        }
    }
    if (state_ == exrWaitingForImage || state_ == exrXrayDetected || state_ == exrSensorUnplugged) {
        polling_ = true;
        if (timer_) timer_->start();
    }
}

void TE2vIoXrayUsbDriver::ReadImage()
{
    // While this is set, DescendTo only records its request. A request from before the read is
    // dropped by the next line.
    readingImage_ = true;
    descentPending_ = false;
    try {
        Trace("XRAY_GetImageFileSize");
        int32_t imageSize = 0;
        int32_t contextSize = 0;
        // Each check runs only when those before it passed, so one failure gives one message. Both
        // sizes come from the SDK and are limited before they are used for allocation.
        if (sdk_.GetImageFileSize(handle_, &imageSize) == 0) {
            ReportError("Error getting image size of E2V sensor: " + SdkText());
        } else if (Trace("XRAY_GetContextualDatasSize"), sdk_.GetContextualDatasSize(handle_, &contextSize) == 0) {
            ReportError("Error getting contextual data size of E2V sensor: " + SdkText());
        } else if (imageSize <= 0) {
            ReportError("Error loading image from E2V sensor: image buffer size must be larger then 0");
        } else if (contextSize <= 0) {
            ReportError("Error loading image from E2V sensor: contextual data buffer size must be larger then 0");
        } else if (imageSize > MaxImageBytes || contextSize > MaxImageBytes) {
            ReportError("Error loading image from E2V sensor: the SDK claims a buffer of more than 256 MiB");
        } else {
            std::vector<uint8_t> image(static_cast<size_t>(imageSize));
            std::vector<uint8_t> context(static_cast<size_t>(contextSize));
            if (sdk_.GetImageFile(handle_, image.data(), imageSize, context.data(), contextSize) == 0) {
                ReportError("Error loading image from E2V sensor: " + SdkText());
            } else if (OnImage) {
                // Binning is judged by the override for this sensor's type, and it halves both
                // sides and doubles the pixel size: 1300 x 1000 at 19.0 becomes 650 x 500 at 38.0.
                const bool binned = (sensorType_ == eDemoniac900 && LargeSensorParams.BinningMode == 1) ||
                                    (sensorType_ == eDemoniac600 && SmallSensorParams.BinningMode == 1);
                const int32_t width = binned ? sensorInfo_.Width / 2 : sensorInfo_.Width;
                const int32_t height = binned ? sensorInfo_.Height / 2 : sensorInfo_.Height;
                // Guards the copy below, which takes width * height * 2 bytes whatever size the
                // SDK reported; 650 x 500 pixels need 650000 bytes.
                if (!RawImageFits(image.size(), width, height)) {
                    ReportError("Error loading image from E2V sensor: the image of " + std::to_string(imageSize) +
                                " bytes is shorter than " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels");
                } else {
                    Trace("Loaded image with w=" + std::to_string(width) + " and h=" + std::to_string(height));
                    // The SDK's buffer is bytes; the samples are copied out aligned.
                    std::vector<uint16_t> samples(static_cast<size_t>(width) * static_cast<size_t>(height));
                    std::memcpy(samples.data(), image.data(), samples.size() * 2);
                    // The samples live only until this call returns, so a handler must copy what
                    // it wants to keep.
                    OnImage(samples.data(), width, height, binned ? 38.0 : 19.0);
                }
            }
        }
    } catch (const std::exception& e) {
        ReportError(std::string("Exception loading E2V image: ") + e.what());
    }
    readingImage_ = false;
}

// ---- callbacks ----

void TE2vIoXrayUsbDriver::DeviceCallback(int32_t Event, int32_t, int32_t)
{
    // May run in a thread of the SDK, so it touches nothing but the atomic flag; Poll acts on it
    // at its next tick.
    if (Event != 1) return;
    if (TE2vIoXrayUsbDriver* driver = CallbackTarget.load()) driver->xrayDetected_.store(true);
}

void TE2vIoXrayUsbDriver::PlugCallback(const uint8_t* Event, int32_t)
{
    TE2vIoXrayUsbDriver* driver = CallbackTarget.load();
    if (driver == nullptr || Event == nullptr) return;
    // Decoded into a value before returning, so the queued call does not depend on the SDK's
    // record. The call then runs in the thread of mainThread_, and is dropped by Qt if that object
    // is destroyed first.
    const TE2vPlugEvent event = DecodePlugEvent(Event, PlugEventSize);
    QMetaObject::invokeMethod(
        driver->mainThread_.get(), [driver, event] { driver->HandlePlugEvent(event); }, Qt::QueuedConnection);
}

void TE2vIoXrayUsbDriver::HandlePlugEvent(const TE2vPlugEvent& Event)
{
    // Plugging in is only logged; the sensor is searched at the next climb.
    if (Event.Event == 0) {
        Trace("E2V USB device plugged: " + Event.DeviceName);
    } else if (Event.Event == 1) {
        Trace("E2V USB device unplugged: " + Event.DeviceName);
        // Only marks the state and starts the timer; the actual descent follows in Poll, outside
        // this event.
        SetState(exrSensorUnplugged);
        StartPolling();
    }
}

// ---- the owners' operations ----

bool TE2vIoXrayUsbDriver::WithSensor(bool Large, int32_t Target, const std::function<bool()>& Work)
{
    // The selection can be switched freely once the driver is down at the loaded state. Work runs
    // only if the target was reached exactly, and on every way out the sensor is released before
    // the owner's selection returns. An exception is passed on after the same cleanup.
    DescendTo(exrLoaded);
    const uint16_t selection = SensorSelection;
    SensorSelection = Large ? 1 : 4;
    bool done = false;
    try {
        done = ClimbTo(Target) == Target && Work();
    } catch (...) {
        DescendTo(exrLoaded);
        SensorSelection = selection;
        throw;
    }
    DescendTo(exrLoaded);
    SensorSelection = selection;
    return done;
}

bool TE2vIoXrayUsbDriver::GetDeviceInfo(bool Large, TE2vDeviceInfo& Info)
{
    // Finding the device is enough for this call, so the sensor is not opened. Info stays
    // unchanged on failure.
    return WithSensor(Large, exrDeviceFound, [&] {
        std::array<uint8_t, DeviceInfoSize> block{};
        if (sdk_.GetDeviceInfo(sensorName_.c_str(), block.data()) == 0) {
            ReportError("Error getting device info of E2V sensor: " + SdkText());
            return false;
        }
        Info = DecodeDeviceInfo(block.data(), block.size());
        return true;
    });
}

bool TE2vIoXrayUsbDriver::GetSensorInfo(bool Large, TE2vSensorInfo& Info, std::string& CalibrationFile)
{
    return WithSensor(Large, exrDeviceOpened, [&] {
        Info = sensorInfo_;
        // Without an existing file the third possible name is given, the same one the calibration
        // dialog writes to.
        CalibrationFile = calFile_.empty() ? calFolder_ + CalibrationFileNames(serial_)[2] : calFile_;
        return true;
    });
}

bool TE2vIoXrayUsbDriver::ReadParameters(bool Large, TE2vSensorParameters& Parameters)
{
    // Stops below the rung that sends the overrides, so the values are those the sensor reports
    // before this driver changes them.
    return WithSensor(Large, exrDeviceOpened, [&] {
        Trace(Large ? "XRAY_GetParameters(XRAY_PARAM_DEMONIAC_900)" : "XRAY_GetParameters(XRAY_PARAM_DEMONIAC_600)");
        std::array<uint8_t, SensorParametersSize> block{};
        if (sdk_.GetParameters(handle_, block.data(), sensorType_) == 0) {
            ReportError(std::string(Large ? "Error getting parameters of large E2V sensor: "
                                          : "Error getting parameters of small E2V sensor: ") +
                        SdkText());
            return false;
        }
        Parameters = DecodeSensorParameters(block.data(), block.size());
        return true;
    });
}

bool TE2vIoXrayUsbDriver::ReadLargeSensorParameters(TE2vSensorParameters& Parameters)
{
    return ReadParameters(true, Parameters);
}

bool TE2vIoXrayUsbDriver::ReadSmallSensorParameters(TE2vSensorParameters& Parameters)
{
    return ReadParameters(false, Parameters);
}

std::string TE2vIoXrayUsbDriver::GetSdkName()
{
    try {
        // Loads the library if necessary. A driver already higher on the ladder is fine too, since
        // the climb then returns its higher state.
        if (ClimbTo(exrLoaded) != exrLoaded && state_ < exrLoaded) return {};
    } catch (const std::exception&) {
        return {};
    }
    if (strcasecmp(fs::path(libraryPath_).filename().c_str(), Rsv3SdkFile) == 0) return "RSV3";
    if (strcasecmp(fs::path(libraryPath_).filename().c_str(), E2vSdkFile) == 0) return "E2V";
    // Any other library is named by its file name without the extension.
    return fs::path(libraryPath_).stem().string();
}

bool TE2vIoXrayUsbDriver::ImportCalibrationFile(QWidget* Owner)
{
    // The library is loaded first because that sets calFolder_, where the file dialog opens. An
    // exception for a missing SDK is not caught here.
    if (ClimbTo(exrLoaded) == 0 && state_ < exrLoaded) return false;
    const QString file = QFileDialog::getOpenFileName(Owner, {}, QString::fromStdString(calFolder_),
                                                      "calibration files (*.raw *.cal *.ffc)");
    if (file.isEmpty()) return false;
    return ImportCalibrationFileFrom(file.toStdString());
}

bool TE2vIoXrayUsbDriver::ImportCalibrationFileFrom(const std::string& File)
{
    // Lets the import work before any library has been loaded.
    if (calFolder_.empty()) calFolder_ = CalibrationFolderSetting();
    std::error_code error;
    if (!IsFile(File)) {
        ReportError("The calibration file " + File + " is not a regular file");
        return false;
    }
    const fs::path source = fs::absolute(File, error);
    // A file already in the calibration folder needs no copy; false then comes without a message.
    // As calFolder_ ends in a slash, its parent_path() is the folder itself.
    if (strcasecmp(source.parent_path().string().c_str(), fs::path(calFolder_).parent_path().string().c_str()) == 0)
        return false;
    fs::create_directories(calFolder_, error);
    const fs::path target = fs::path(calFolder_) / source.filename();
    const fs::path temporary = target.string() + ".part";
    // A leftover from an interrupted import would make copy_file fail, as it does not overwrite by
    // default.
    fs::remove(temporary, error);
    // The copy goes to "name.part" and is then renamed, so a file of the same name is replaced
    // only by a complete one. The comma runs the rename first and then tests the error it set.
    if (!fs::copy_file(source, temporary, error) || (fs::rename(temporary, target, error), error)) {
        fs::remove(temporary, error);
        ReportError("The calibration file could not be copied to " + target.string() + ": " + error.message());
        return false;
    }
    ShowInfoMsg("Calibration file imported");
    return true;
}

}  // namespace orbenta::E2vIo
