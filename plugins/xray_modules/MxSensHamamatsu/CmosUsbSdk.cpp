/*
 * Takes one exposure at a time from a USB sensor by moving state_ up and down a ladder of states,
 * one rung per step. ClimbTo loads the library, opens and selects a sensor, then starts the read
 * thread and the timer; DescendTo undoes the same rungs in reverse. TimerTick ends an exposure:
 * once the thread has finished it lets HandleImage build and deliver the frame, then either climbs
 * again for another exposure or closes the sensors. The library entries, buffers and selected
 * sensor belong to particular rungs, so code that uses them relies on the state already reached.
 * The free functions at the top hold the frame arithmetic and need no sensor.
 */
#include "plugins/xray_modules/MxSensHamamatsu/CmosUsbSdk.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensHamamatsu {

namespace {

constexpr int32_t kTimerIntervalMs = 100;
// Both sizes follow from the dimensions below: 1000 x 1506 x 2 + 16 = 3,012,016, and 1300 x 1706 x
// 2 + 16 = 4,435,616, which is CmosBufferSize. A change to a width or height has to keep these
// sums equal, or CmosFrameGeometry pairs a known size with the wrong Expected.
constexpr int32_t kSmallFrameBytes = 3'012'016;
constexpr int32_t kSmallWidth = 1000, kSmallHeight = 1506;
constexpr int32_t kLargeWidth = 1300, kLargeHeight = 1706;

void CmosLog(const std::string& Text) { LogDevice(Text, llInfo); }

// Lets LoadSdk fill entries of different function types from one table, since dlsym returns a
// plain void*. This relies on function and data pointers having the same size and form, as POSIX
// systems with dlsym provide.
template <typename T>
void** CmosSlot(T& Entry)
{
    return reinterpret_cast<void**>(&Entry);
}

}  // namespace

std::string CmosUsbStateName(int32_t State)
{
    static const std::map<int32_t, const char*> names = {
        {0, "cusUnloaded"},       {1, "cusLoaded"},
        {2, "cusDevicesOpened"},  {3, "cusDeviceSelected"},
        {4, "cusWaitingForAcquisition"}, {5, "cusImageDetected"}};
    const auto found = names.find(State);
    return found != names.end() ? std::string(found->second) : Format("%d", State);
}

std::string CmosUsbErrorText(int32_t Code)
{
    switch (Code) {
    case 0: return {};
    case 3: return "Data size is incorrect";
    case 5: return "The specified device handle is invalid";
    case 9: return "Shortage of memory for this command";
    case 17: return "Semaphore timeout";
    case 65: return "The command was received during reading image data out";
    default: return Format("Unknown error %s (%4x)", SysErrorMessage(Code), Code);
    }
}

TCmosFrameGeometry CmosFrameGeometry(int32_t Received, bool LargeSensorSelected)
{
    TCmosFrameGeometry geometry;
    // An exact size match outranks the selected sensor: 3,012,016 bytes give 1000 x 1506 even when
    // a large sensor is selected. For any other count, such as 3,000,000, the selection decides
    // and SizeKnown stays false.
    const bool large = Received == CmosBufferSize || (Received != kSmallFrameBytes && LargeSensorSelected);
    geometry.SizeKnown = Received == CmosBufferSize || Received == kSmallFrameBytes;
    geometry.Width = large ? kLargeWidth : kSmallWidth;
    geometry.Height = large ? kLargeHeight : kSmallHeight;
    geometry.Expected = geometry.Width * geometry.Height * 2 + 16;
    return geometry;
}

int32_t ZeroMissingBytes(uint8_t* Image, size_t Size, int32_t Received, int32_t Expected)
{
    // Both ends are clamped to the buffer, so a negative count starts at 0 and an Expected beyond
    // the buffer stops at its end. With Received 3,000,000 and Expected 3,012,016 the last 12,016
    // bytes are zeroed; when Received is at or above Expected nothing is touched.
    const size_t from = static_cast<size_t>(std::clamp<int64_t>(Received, 0, static_cast<int64_t>(Size)));
    const size_t to = static_cast<size_t>(std::clamp<int64_t>(Expected, 0, static_cast<int64_t>(Size)));
    if (to <= from) return 0;
    std::memset(Image + from, 0, to - from);
    return static_cast<int32_t>(to - from);
}

bool SubtractCmosDark(const uint8_t* Image, size_t ImageSize, const uint8_t* Dark, size_t DarkSize, uint8_t Mode,
                      int32_t Width, int32_t Height, uint16_t* Result, size_t ResultPixels)
{
    if (Width <= 0 || Height <= 0) return false;
    const size_t pixels = static_cast<size_t>(Width) * static_cast<size_t>(Height);
    // The pixels start at byte 14 while a full frame is pixels x 2 + 16 bytes, so the last 2 bytes
    // of a frame are not needed here. For the small sensor, needed is 3,012,014.
    const size_t needed = CmosPixelOffset + pixels * 2;
    if (ResultPixels < pixels) return false;
    // Only the inputs a mode reads have to be large enough: mode 0 ignores Dark and mode 1 ignores
    // Image, so the unused one may be null or short. Every mode other than 0 and 1 takes the
    // subtraction path and needs both.
    if (Mode != 1 && ImageSize < needed) return false;
    if (Mode != 0 && DarkSize < needed) return false;
    // Rows of words from byte CmosPixelOffset on (not aligned for 16-bit reads: copied in words).
    const auto word = [](const uint8_t* Row, int32_t X) {
        uint16_t value = 0;
        std::memcpy(&value, Row + static_cast<size_t>(X) * 2, 2);
        return value;
    };
    const size_t rowBytes = static_cast<size_t>(Width) * 2;
    for (int32_t y = 0; y < Height; ++y) {
        // Rows are written bottom up: with Height 1506, input row 0 lands in result row 1505 and
        // input row 1505 in result row 0.
        uint16_t* row = Result + static_cast<size_t>(Height - 1 - y) * static_cast<size_t>(Width);
        const size_t first = CmosPixelOffset + static_cast<size_t>(y) * rowBytes;
        // One loop per mode, so that each runs on the processor's vectors.
        if (Mode == 0 || Mode == 1) {
            const uint8_t* source = (Mode == 0 ? Image : Dark) + first;
            for (int32_t x = 0; x < Width; ++x) row[x] = static_cast<uint16_t>(~word(source, x));
        } else {
            const uint8_t* image = Image + first;
            const uint8_t* dark = Dark + first;
            // The difference clamped at 0 (a saturating subtraction on the vectors).
            for (int32_t x = 0; x < Width; ++x) {
                const uint16_t bright = word(image, x), black = word(dark, x);
                // The clamp comes before the complement. Image 5000 and dark 1200 give 3800,
                // stored as 61735; image 1000 and dark 1200 give 0, stored as 65535. Without the
                // clamp the second case would wrap to 65336 and come out as 199, the opposite end
                // of the scale.
                row[x] = static_cast<uint16_t>(~static_cast<uint16_t>(bright > black ? bright - black : 0));
            }
        }
    }
    return true;
}

// ---- the acquisition thread ----

TCmosUsbSdkAcqThread::TCmosUsbSdkAcqThread(std::shared_ptr<TCmosAcquisition> Shared) : shared_(std::move(Shared))
{
    // The lambda captures its own shared_ptr and not this, so the thread can outlive the object
    // that started it once the destructor detaches it.
    thread_ = std::thread([shared = shared_] { Execute(shared); });
}

TCmosUsbSdkAcqThread::~TCmosUsbSdkAcqThread()
{
    if (!thread_.joinable()) return;
    // A blocking library read cannot be interrupted from here, so joining an unfinished thread
    // could hang the main thread. Once Finished is set the thread has only its notify left, and
    // the join is short.
    if (Finished())
        thread_.join();
    else
        thread_.detach();  // it holds what it uses; see TCmosAcquisition
}

// Runs on the acquisition thread and reaches everything through Shared. ImageDetected is set after
// a failed read too, so it means that the first read returned; ImageResult tells whether there is
// an image.
void TCmosUsbSdkAcqThread::Execute(const std::shared_ptr<TCmosAcquisition>& Shared)
{
    TCmosAcquisition& s = *Shared;
    int32_t size = 0;
    const int32_t result = s.Entries.HPK_GetXrayImage(s.Handle, s.ImageBuffer->data(), &size, &s.Params);
    s.ImageResult.store(result, std::memory_order_relaxed);
    s.ImageSize.store(size, std::memory_order_relaxed);
    // The release store comes after the result and size, so a reader that sees ImageDetected with
    // acquire also sees both values, although they were stored relaxed.
    s.ImageDetected.store(true, std::memory_order_release);
    if (result == 0) {
        int32_t darkSize = 0;
        // The dark read copies the parameters of the exposure and changes just the mode, so both
        // frames share the same integration time. A failure is kept in DarkResult and does not
        // spoil the image already read.
        TCmosAcqParams dark = s.Params;
        dark.Mode = CmosAcqModeDark;
        s.DarkResult.store(s.Entries.HPK_GetXrayImage(s.Handle, s.DarkBuffer->data(), &darkSize, &dark),
                           std::memory_order_relaxed);
    }
    {
        // Finished changes under the mutex so that a waiter cannot check it, find it false and
        // then miss the notify before it goes to sleep.
        std::lock_guard<std::mutex> lock(s.Mutex);
        s.Finished.store(true, std::memory_order_release);
    }
    s.Ended.notify_all();
}

// On timeout the thread stays joinable and running, and the caller decides what becomes of it. A
// negative time counts as 0, which makes the call a plain check. On success the thread is joined,
// so a later Wait or destructor has nothing left to join.
bool TCmosUsbSdkAcqThread::WaitFor(int32_t Milliseconds)
{
    {
        std::unique_lock<std::mutex> lock(shared_->Mutex);
        if (!shared_->Ended.wait_for(lock, std::chrono::milliseconds(std::max(Milliseconds, 0)),
                                     [this] { return Finished(); }))
            return false;
    }
    if (thread_.joinable()) thread_.join();
    return true;
}

void TCmosUsbSdkAcqThread::Wait()
{
    {
        std::unique_lock<std::mutex> lock(shared_->Mutex);
        shared_->Ended.wait(lock, [this] { return Finished(); });
    }
    if (thread_.joinable()) thread_.join();
}

// ---- the SDK ----

TCmosUsbSdk::TCmosUsbSdk(std::string LibraryFolder) : libraryFolder_(std::move(LibraryFolder))
{
    timer_.setInterval(kTimerIntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { TimerTick(); });
}

TCmosUsbSdk::~TCmosUsbSdk()
{
    // The callbacks go first, because the descent below changes state several times and would
    // otherwise call into an owner that may itself be closing down.
    OnStateChanged = nullptr;
    OnImage = nullptr;
    // An image being handled is dropped: the timer that would hand it over goes with the SDK.
    if (state_ == cusImageDetected) state_ = cusWaitingForAcquisition;
    DescendTo(cusUnloaded);
    timer_.stop();
    FreeBuffers();
    thread_.reset();
}

const TCmosUsbSensorInfo* TCmosUsbSdk::Selected() const
{
    return selectedIndex_ >= 0 && selectedIndex_ < static_cast<int32_t>(sensors_.size())
               ? &sensors_[static_cast<size_t>(selectedIndex_)]
               : nullptr;
}

// Climbs until Target is reached or a step fails; after a failure the state stays on the last rung
// that succeeded, so callers check State() for the outcome. A Target at or below the current state
// changes nothing.
void TCmosUsbSdk::ClimbTo(TCmosUsbState Target)
{
    targetUp_ = Target;
    StepUp();
}

void TCmosUsbSdk::DescendTo(TCmosUsbState Target)
{
    targetDown_ = Target;
    StepDown();
}

// Sets RequestedIndex, which SelectDevice reads on the next rung; a sensor that is already
// selected stays selected until the ladder comes down and climbs again. Opening succeeds even with
// no sensor attached, so an empty list is handled by the loop finding nothing.
bool TCmosUsbSdk::SelectSensorBySize(bool Large)
{
    ClimbTo(cusDevicesOpened);
    if (state_ > cusLoaded) {
        for (size_t i = 0; i < sensors_.size(); ++i)
            if (Large ? sensors_[i].IsLargeSensor() : sensors_[i].IsSmallSensor()) {
                RequestedIndex = static_cast<int32_t>(i);
                return true;
            }
    }
    DescendTo(cusLoaded);
    return false;
}

// Does one rung, then calls itself, reading state_ and targetUp_ afresh each time because an
// OnStateChanged handler may have moved either.
void TCmosUsbSdk::StepUp()
{
    if (state_ >= targetUp_) return;
    switch (state_) {
    case cusUnloaded:
        if (!LoadSdk()) return;
        SetState(cusLoaded);
        break;
    case cusLoaded:
        if (!OpenDevices()) return;
        SetState(cusDevicesOpened);
        break;
    case cusDevicesOpened:
        if (!SelectDevice()) return;
        SetState(cusDeviceSelected);
        break;
    case cusDeviceSelected:
        // Order matters here: the thread receives the buffers when it starts, so they must exist
        // first, and the timer needs a thread to watch. This is the top rung a climb can reach;
        // cusImageDetected is entered from the timer.
        if (!AllocateBuffers()) return;
        StartAcquisitionThread();
        timer_.start();
        SetState(cusWaitingForAcquisition);
        return;
    default:
        return;
    }
    StepUp();
}

void TCmosUsbSdk::StepDown()
{
    if (state_ <= targetDown_) return;
    switch (state_) {
    case cusLoaded:
        UnloadSdk();
        SetState(cusUnloaded);
        return;
    case cusDevicesOpened:
        // The sensors are closed while the library is still loaded, one rung before UnloadSdk
        // clears the entries that CloseDevices calls. FreeBuffers drops this object's references
        // to the image and dark buffers; a detached thread keeps its own.
        CloseDevices();
        FreeBuffers();
        SetState(cusLoaded);
        break;
    case cusDeviceSelected:
        selectedIndex_ = 0;
        SetState(cusDevicesOpened);
        break;
    case cusWaitingForAcquisition:
        // The cancel runs while the sensor is still selected, since CancelAcquisition takes its
        // handle from Selected().
        timer_.stop();
        CancelAcquisition();
        SetState(cusDeviceSelected);
        break;
    default:
        // cusImageDetected: the timer hands the image over first.
        return;
    }
    StepDown();
}

void TCmosUsbSdk::SetState(TCmosUsbState New)
{
    if (New == state_) return;
    const TCmosUsbState old = state_;
    // The state is stored before the callback runs, so a handler that asks State() or moves the
    // ladder works from the new state.
    state_ = New;
    CmosLog(Format("CMOS USB state changed from '%s' to '%s'", CmosUsbStateName(old), CmosUsbStateName(New)));
    if (OnStateChanged) OnStateChanged(*this, old, New);
}

bool TCmosUsbSdk::LoadSdk()
{
    if (lib_ != nullptr) return true;
    const std::string path = (std::filesystem::path(libraryFolder_) / CmosUsbLibraryFile).string();
    if (!SdkPath.empty()) CmosLog("SDK folder setting ignored, the library loads from " + libraryFolder_);
    try {
        CmosLog("Loading " + std::string(CmosUsbLibraryFile));
        std::error_code error;
        std::string reason = "it is not installed";
        lib_ = std::filesystem::is_regular_file(path, error) ? LoadPluginLibrary(path, reason) : nullptr;
        if (lib_ == nullptr) throw Exception(VendorLibraryProblem(path, reason));
        CmosLog(Format("Loaded '%s'", path));
        const std::pair<const char*, void**> entries[] = {
            {"USB_OpenDevice", CmosSlot(usb_.USB_OpenDevice)},
            {"USB_OpenTargetDevice", CmosSlot(usb_.USB_OpenTargetDevice)},
            {"USB_CloseDevice", CmosSlot(usb_.USB_CloseDevice)},
            {"USB_OpenPipe", CmosSlot(usb_.USB_OpenPipe)},
            {"HPK_GetXrayImage", CmosSlot(usb_.HPK_GetXrayImage)},
            {"HPK_GetTrigPdData", CmosSlot(usb_.HPK_GetTrigPdData)},
            {"HPK_GetSensorInformation", CmosSlot(usb_.HPK_GetSensorInformation)},
            {"HPK_StopTrigPdData", CmosSlot(usb_.HPK_StopTrigPdData)},
            {"HPK_ForceTrigAndGetDummy", CmosSlot(usb_.HPK_ForceTrigAndGetDummy)},
            {"HPK_AbortBulkPipe", CmosSlot(usb_.HPK_AbortBulkPipe)}};
        // All entries must resolve or the load fails as a whole. The table is cleared before the
        // library closes, so no pointer into unmapped code remains in usb_.
        for (const auto& [name, target] : entries) {
            *target = ::dlsym(lib_, name);
            if (*target == nullptr) {
                const std::string text = Format("Missing entry point '%s' in DLL '%s'.", name, path);
                usb_ = {};
                ::dlclose(std::exchange(lib_, nullptr));
                loadProblem_ = text;
                ShowErrorMsg(text);
                return false;
            }
        }
    } catch (const std::exception& e) {
        usb_ = {};
        if (lib_ != nullptr) ::dlclose(std::exchange(lib_, nullptr));
        loadProblem_ = Format("Error loading CmosUsb SDK (%s): %s", CmosUsbLibraryFile, e.what());
        ShowErrorMsg(loadProblem_);
        return false;
    }
    loadProblem_.clear();
    return true;
}

void TCmosUsbSdk::UnloadSdk()
{
    if (lib_ == nullptr) return;
    CmosLog(Format("Unloading %s", CmosUsbLibraryFile));
    usb_ = {};
    // The detached thread may still be executing inside the library, and unmapping it would crash
    // the process. The handle is dropped without dlclose, so IsLoaded() turns false while the code
    // stays mapped.
    if (abandonedRead_) {
        CmosLog("A read that did not end keeps the library loaded");
        lib_ = nullptr;
        return;
    }
    ::dlclose(std::exchange(lib_, nullptr));
}

// Opens sensors until the library reports no further one; finding none still counts as success. A
// sensor whose pipe or information query failed is listed all the same, so that CloseDevices
// closes its handle. Its SensorType stays 0, which IsSmallSensor reads as small.
bool TCmosUsbSdk::OpenDevices()
{
    sensors_.clear();
    try {
        for (;;) {
            CmosLog(Format("USB_OpenDevice(PID=%.4x)", static_cast<int32_t>(ProductId)));
            const int32_t handle = usb_.USB_OpenDevice(ProductId);
            if (handle == -1) break;
            TCmosUsbSensorInfo sensor;
            sensor.Handle = handle;
            CmosLog("USB_OpenPipe");
            sensor.Pipe = usb_.USB_OpenPipe(handle);
            if (sensor.Pipe == -1) {
                ShowErrorMsg("Could not open pipe to sensor");
            } else {
                uint8_t info16[16] = {};
                uint8_t info24[24] = {};
                CmosLog("HPK_GetSensorInformation");
                const int32_t code = usb_.HPK_GetSensorInformation(handle, info16, info24);
                if (code != 0) {
                    ShowErrorMsg("Error retrieving sensor information: " + CmosUsbErrorText(code));
                } else {
                    std::memcpy(&sensor.SensorId, info24 + 16, 2);
                    sensor.SensorType = info24[18];
                    sensor.SensorExtra = info24[19];
                }
            }
            sensors_.push_back(sensor);
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(Format("Error opening CMOS Usb devices: %s", e.what()));
        return false;
    }
    return true;
}

void TCmosUsbSdk::CloseDevices()
{
    for (const TCmosUsbSensorInfo& sensor : sensors_) {
        CmosLog("USB_CloseDevice");
        usb_.USB_CloseDevice(sensor.Handle);
    }
    sensors_.clear();
    selectedIndex_ = -1;
}

bool TCmosUsbSdk::SelectDevice()
{
    selectedIndex_ = -1;
    int32_t index = -1;
    // With two sensors, a request of 1 picks the second, a negative request picks the first, and a
    // request of 2 fails and leaves the climb at cusDevicesOpened.
    if (RequestedIndex >= 0 && RequestedIndex < static_cast<int32_t>(sensors_.size()))
        index = RequestedIndex;
    else if (RequestedIndex < 0 && !sensors_.empty())
        index = 0;
    if (index < 0) return false;
    selectedIndex_ = index;
    const TCmosUsbSensorInfo& sensor = sensors_[static_cast<size_t>(index)];
    CmosLog(Format(sensor.IsSmallSensor() ? "Sensor size #1 selected (%s) " : "Sensor size #2 selected (%s) ",
               Format("%.2x%.4x", static_cast<int32_t>(sensor.SensorType), static_cast<int32_t>(sensor.SensorId))));
    return true;
}

bool TCmosUsbSdk::AllocateBuffers()
{
    try {
        // Buffers take the largest frame whatever sensor is selected, and existing ones are kept,
        // so a rearmed exposure allocates nothing. The result holds 4,435,616 / 2 = 2,217,808
        // words, enough for the 1300 x 1706 = 2,217,800 pixels of a large frame.
        bufferSize_ = CmosBufferSize;
        if (!imageBuffer_) {
            CmosLog("Allocating image buffer");
            imageBuffer_ = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(CmosBufferSize));
        }
        if (!darkBuffer_) {
            CmosLog("Allocating dark image buffer");
            darkBuffer_ = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(CmosBufferSize));
        }
        if (resultBuffer_.empty()) {
            CmosLog("Allocating subtracted image buffer");
            resultBuffer_.assign(static_cast<size_t>(CmosBufferSize) / 2, 0);
        }
    } catch (const std::bad_alloc&) {
        ShowErrorMsg("Error acquiring acquisition buffers: out of memory");
        return false;
    }
    return true;
}

void TCmosUsbSdk::FreeBuffers()
{
    if (imageBuffer_) CmosLog("Freeing image buffer");
    if (darkBuffer_) CmosLog("Freeing dark image buffer");
    if (!resultBuffer_.empty()) CmosLog("Freeing subtracted image buffer");
    imageBuffer_.reset();
    darkBuffer_.reset();
    resultBuffer_ = {};
    bufferSize_ = 0;
}

void TCmosUsbSdk::StartAcquisitionThread()
{
    // Built anew from the current settings for each exposure, so a setting changed during a read
    // takes effect on the next one. The copy in acqParams_ is kept because CancelAcquisition
    // passes it to the library again.
    acqParams_ = {};
    acqParams_.Mode = AcqMode;
    acqParams_.XrayThreshold = XrayThreshold;
    acqParams_.EndThreshold = EndThreshold;
    acqParams_.IntegrationTime = IntegrationTime;
    CmosLog(Format("HPK_GetXrayImage (XrayThreshold=%d, EndThreshold=%d, IntegrationTime=%d)", int32_t{XrayThreshold},
               int32_t{EndThreshold}, IntegrationTime));
    thread_.reset();
    auto shared = std::make_shared<TCmosAcquisition>();
    // The thread gets a copy of the entry table, so clearing usb_ during an unload does not pull
    // the pointers away from a read still in progress.
    shared->Entries = usb_;
    shared->Handle = Selected() != nullptr ? Selected()->Handle : -1;
    shared->Params = acqParams_;
    shared->ImageBuffer = imageBuffer_;
    shared->DarkBuffer = darkBuffer_;
    thread_ = std::make_unique<TCmosUsbSdkAcqThread>(std::move(shared));
}

// Asks the library to end the blocking read, then waits for the thread on the main thread. An
// error code from either call is shown but does not stop the sequence, because the wait decides
// whether the read really ended.
void TCmosUsbSdk::CancelAcquisition()
{
    if (!thread_) return;
    const int32_t handle = Selected() != nullptr ? Selected()->Handle : -1;
    CmosLog("HPK_AbortBulkPipe");
    int32_t code = usb_.HPK_AbortBulkPipe(handle);
    if (code != 0) ShowErrorMsg("Error canceling image acquisition: " + CmosUsbErrorText(code));
    CmosLog("HPK_ForceTrigAndGetDummy");
    // The dummy frame goes into a buffer of its own: the thread may still be writing the image one.
    std::vector<uint8_t> dummy(static_cast<size_t>(CmosBufferSize));
    int32_t size = 0;
    code = usb_.HPK_ForceTrigAndGetDummy(handle, dummy.data(), &size, &acqParams_);
    if (code != 0) ShowErrorMsg("Error canceling image acquisition: " + CmosUsbErrorText(code));
    if (!thread_->WaitFor(CancelWaitMs)) {
        // Set before thread_ is reset below, which detaches the unfinished thread; UnloadSdk reads
        // the flag later and leaves the library mapped.
        abandonedRead_ = true;
        ShowErrorMsg(Format("Error canceling image acquisition: the sensor's read did not end within %d ms",
                            CancelWaitMs));
    }
    thread_.reset();
}

// Called from TimerTick after the thread finished with a good image result, so the buffers have no
// writer and relaxed loads suffice: the acquire load of Finished already ordered them.
void TCmosUsbSdk::HandleImage(const TCmosAcquisition& Shared, bool& Rearm)
{
    const int32_t received = Shared.ImageSize.load(std::memory_order_relaxed);
    // Has no effect if an earlier tick announced the image during the dark read. While this state
    // lasts StepDown does nothing, so a DescendTo from inside OnImage cannot free the buffer being
    // handed over.
    SetState(cusImageDetected);
    CmosLog(Format("Image imacquired with buffersize=%d", received));
    const TCmosUsbSensorInfo* selected = Selected();
    const TCmosFrameGeometry geometry = CmosFrameGeometry(received, selected != nullptr && selected->IsLargeSensor());
    width_ = geometry.Width;
    height_ = geometry.Height;
    if (received == CmosBufferSize)
        CmosLog("S11685 sensor (large)");
    else if (geometry.SizeKnown)
        CmosLog("S11684 sensor (small)");
    else {
        CmosLog("Image transferred has wrong size");
        if (received < geometry.Expected) {
            CmosLog(Format("Image transferred is too small (%d bytes missing)", geometry.Expected - received));
            // The image buffer is reused between exposures, so the missing tail could still hold
            // pixels of an earlier frame. Zeroed pixels become 65535 after the complement, in mode
            // 0 as well as mode 2.
            ZeroMissingBytes(imageBuffer_->data(), imageBuffer_->size(), received, geometry.Expected);
            CmosLog("Replacing missing pixels with black");
        } else {
            // Extra bytes are left where they are; the geometry limits how much of the buffer is
            // read.
            CmosLog(Format("Image transferred is too large (%d bytes extra)", received - geometry.Expected));
        }
    }
    uint8_t mode = SubtractMode;
    if (mode != 0 && Shared.DarkResult.load(std::memory_order_relaxed) != 0) {
        CmosLog("Dark image could not be read (" + CmosUsbErrorText(Shared.DarkResult.load(std::memory_order_relaxed)) +
            "): the image is used without dark subtraction");
        mode = 0;
    }
    CmosLog("Subtracting images");
    if (!SubtractCmosDark(imageBuffer_->data(), imageBuffer_->size(), darkBuffer_->data(), darkBuffer_->size(), mode,
                          width_, height_, resultBuffer_.data(), resultBuffer_.size()))
        return;
    // The pixels stay in resultBuffer_, which the next exposure overwrites and a descent to
    // cusLoaded clears, so a handler that wants them later has to copy them. If the subtraction
    // was refused above, this is not reached and Rearm stays false.
    if (OnImage) OnImage(*this, resultBuffer_.data(), width_, height_, CmosPixelSize, Rearm);
}

void TCmosUsbSdk::TimerTick()
{
    if (state_ != cusWaitingForAcquisition && state_ != cusImageDetected) {
        timer_.stop();
        return;
    }
    if (!thread_) {
        timer_.stop();
        return;
    }
    if (!thread_->Finished()) {
        // The image is in but the dark frame is still being read: the change is announced now and
        // the timer keeps running until Finished.
        if (thread_->Shared().ImageDetected.load(std::memory_order_acquire)) SetState(cusImageDetected);
        return;
    }
    // Stopped before the image is handled, so that no further tick handles the same frame if a
    // handler runs an event loop. Wait returns promptly because Finished is already set; it joins
    // the thread.
    timer_.stop();
    thread_->Wait();
    bool rearm = false;
    const TCmosAcquisition& shared = thread_->Shared();
    const int32_t result = shared.ImageResult.load(std::memory_order_relaxed);
    if (result != 0) {
        ShowErrorMsg("Error acquiring image: " + CmosUsbErrorText(result));
    } else {
        try {
            HandleImage(shared, rearm);
        } catch (const std::exception& e) {
            LogDevice(std::string("The image handler failed: ") + e.what(), llWarning);
        }
    }
    // Needed on every path, failures included: neither StepUp nor StepDown moves from
    // cusImageDetected, so the ladder would be stuck there. A rearm then climbs one rung with the
    // sensor still open; otherwise the sensors close and the library stays loaded for the next
    // exposure.
    SetState(cusDeviceSelected);
    if (rearm)
        ClimbTo(cusWaitingForAcquisition);
    else
        DescendTo(cusLoaded);
}

namespace {
std::unique_ptr<TCmosUsbSdk>& SdkSlot()
{
    static std::unique_ptr<TCmosUsbSdk> sdk;
    return sdk;
}
}  // namespace

// The default folder is looked up once, on first use. The SDK copies the string when it is
// constructed, so a change here reaches the next one created after ReleaseCmosUsbSdk, not the
// current one.
std::string& CmosUsbLibraryFolder()
{
    static std::string folder = MxModuleBase::ModuleVendorFolder(CmosUsbSdkName);
    return folder;
}

TCmosUsbSdk& GlobalCmosUsbSdk()
{
    if (!SdkSlot()) SdkSlot() = std::make_unique<TCmosUsbSdk>(CmosUsbLibraryFolder());
    return *SdkSlot();
}

bool CmosUsbSdkExists() { return SdkSlot() != nullptr; }

// Destroys the SDK, which cancels a running exposure and invalidates references obtained from
// GlobalCmosUsbSdk. A later call to that function builds a fresh one; CmosUsbSdkExists lets
// callers check without creating it.
void ReleaseCmosUsbSdk() { SdkSlot().reset(); }

}  // namespace orbenta::MxSensHamamatsu
