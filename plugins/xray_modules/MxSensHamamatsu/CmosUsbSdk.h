// The CMOS USB intra-oral sensor SDK: a state ladder over the maker's USB library (CmosUsbIntf.h),
// loaded by full path from the installation's vendor folder of the SDK. The blocking image read
// runs on an acquisition thread that reads the exposed image and then a dark image; a 100 ms
// timer on the main thread watches the thread, checks the size of what arrived, subtracts the
// dark image and hands the result to the connection through OnImage.
//
// The thread writes only its own results and the image and dark buffers; it hands them over
// through atomics (results before ImageDetected, Finished last, with release and acquire order).
// Everything else runs on the main thread. One SDK serves the module library (GlobalCmosUsbSdk).
#pragma once

#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugins/xray_modules/MxSensHamamatsu/CmosUsbIntf.h"

namespace orbenta::MxSensHamamatsu {

enum TCmosUsbState : uint8_t {
    cusUnloaded = 0,
    cusLoaded = 1,
    cusDevicesOpened = 2,
    cusDeviceSelected = 3,
    cusWaitingForAcquisition = 4,
    cusImageDetected = 5,
};

// "cusLoaded" ...; the decimal number for any other value.
std::string CmosUsbStateName(int32_t State);
// The text of a library error code (empty for 0).
std::string CmosUsbErrorText(int32_t Code);

// Where the pixels begin in a received frame.
inline constexpr int32_t CmosPixelOffset = 14;
inline constexpr double CmosPixelSize = 19.5;

// The geometry of a received frame: by its size (3,012,016 bytes small, 4,435,616 large), else by
// the selected sensor; Expected = Width x Height x 2 + 16.
struct TCmosFrameGeometry {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Expected = 0;
    bool SizeKnown = false;
};
TCmosFrameGeometry CmosFrameGeometry(int32_t Received, bool LargeSensorSelected);

// Zeroes the bytes of Image from Received up to Expected (bounded by Size); the count zeroed.
int32_t ZeroMissingBytes(uint8_t* Image, size_t Size, int32_t Received, int32_t Expected);

// Result := complement of (mode 0) the image pixel, (1) the dark pixel, (2) image - dark clamped
// at 0; the pixels begin at byte CmosPixelOffset of both inputs, the first input row becomes the
// last result row. False (nothing written) when the inputs or the result cannot hold the frame.
bool SubtractCmosDark(const uint8_t* Image, size_t ImageSize, const uint8_t* Dark, size_t DarkSize, uint8_t Mode,
                      int32_t Width, int32_t Height, uint16_t* Result, size_t ResultPixels);

// One opened sensor.
struct TCmosUsbSensorInfo {
    int32_t Handle = -1;
    int32_t Pipe = -1;
    uint16_t SensorId = 0;
    uint8_t SensorType = 0;  // bit 7 set: large sensor
    uint8_t SensorExtra = 0;
    bool IsSmallSensor() const { return (SensorType & 0x80) == 0; }
    bool IsLargeSensor() const { return !IsSmallSensor(); }
};

// What the acquisition thread and the SDK share; the thread keeps it (and the buffers) alive for
// as long as it runs.
struct TCmosAcquisition {
    TCmosUsbEntries Entries;
    int32_t Handle = -1;
    TCmosAcqParams Params;
    std::shared_ptr<std::vector<uint8_t>> ImageBuffer, DarkBuffer;
    std::atomic<int32_t> ImageResult{0};
    std::atomic<int32_t> DarkResult{0};
    std::atomic<int32_t> ImageSize{0};
    std::atomic<bool> ImageDetected{false};
    std::atomic<bool> Finished{false};
    std::mutex Mutex;
    std::condition_variable Ended;
};

// The thread of one exposure: reads the image, then (when that succeeded) the dark image.
class TCmosUsbSdkAcqThread {
public:
    explicit TCmosUsbSdkAcqThread(std::shared_ptr<TCmosAcquisition> Shared);
    // Joins a thread that ended; one that was given up is left to end on its own.
    ~TCmosUsbSdkAcqThread();
    TCmosUsbSdkAcqThread(const TCmosUsbSdkAcqThread&) = delete;
    TCmosUsbSdkAcqThread& operator=(const TCmosUsbSdkAcqThread&) = delete;

    const TCmosAcquisition& Shared() const { return *shared_; }
    bool Finished() const { return shared_->Finished.load(std::memory_order_acquire); }
    // Waits at most Milliseconds for the end; whether it ended (then joined).
    bool WaitFor(int32_t Milliseconds);
    // Waits for the end without limit (tests).
    void Wait();

private:
    static void Execute(const std::shared_ptr<TCmosAcquisition>& Shared);
    std::shared_ptr<TCmosAcquisition> shared_;
    std::thread thread_;
};

class TCmosUsbSdk {
public:
    // LibraryFolder: the folder of the vendor library.
    explicit TCmosUsbSdk(std::string LibraryFolder);
    ~TCmosUsbSdk();
    TCmosUsbSdk(const TCmosUsbSdk&) = delete;
    TCmosUsbSdk& operator=(const TCmosUsbSdk&) = delete;

    void ClimbTo(TCmosUsbState Target);
    void DescendTo(TCmosUsbState Target);
    TCmosUsbState State() const { return state_; }

    // Opens the sensors and requests the first of the size asked for; false (and back to
    // cusLoaded) when there is none.
    bool SelectSensorBySize(bool Large);

    // One tick of the 100 ms timer.
    void TimerTick();
    bool TimerActive() const { return timer_.isActive(); }

    const std::vector<TCmosUsbSensorInfo>& Sensors() const { return sensors_; }
    int32_t SelectedIndex() const { return selectedIndex_; }
    const TCmosUsbSensorInfo* Selected() const;
    int32_t RequestedIndex = 0;
    // The thread of the current exposure; none before the first.
    TCmosUsbSdkAcqThread* Thread() const { return thread_.get(); }
    const TCmosAcqParams& AcqParams() const { return acqParams_; }
    int32_t BufferSize() const { return bufferSize_; }
    const uint8_t* ImageBufferData() const { return imageBuffer_ ? imageBuffer_->data() : nullptr; }
    const uint8_t* ResultBufferData() const { return reinterpret_cast<const uint8_t*>(resultBuffer_.data()); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const std::string& LoadProblem() const { return loadProblem_; }
    bool IsLoaded() const { return lib_ != nullptr; }

    // Settings, written by the connection before each exposure.
    std::string SdkPath;  // names an installed SDK only; the search path is never changed
    uint8_t AcqMode = 2;
    uint16_t XrayThreshold = 440;
    uint16_t EndThreshold = 437;
    int32_t IntegrationTime = 750;
    uint16_t ProductId = 0x4400;
    uint8_t SubtractMode = 2;
    // How long a cancelled read may take to end.
    int32_t CancelWaitMs = 5000;

    std::function<void(TCmosUsbSdk&, TCmosUsbState OldState, TCmosUsbState NewState)> OnStateChanged;
    std::function<void(TCmosUsbSdk&, const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize,
                       bool& Rearm)>
        OnImage;

private:
    void StepUp();
    void StepDown();
    void SetState(TCmosUsbState New);
    bool LoadSdk();
    void UnloadSdk();
    bool OpenDevices();
    void CloseDevices();
    bool SelectDevice();
    bool AllocateBuffers();
    void FreeBuffers();
    void StartAcquisitionThread();
    void CancelAcquisition();
    // The received frame made whole, dark-subtracted and handed to OnImage; Rearm as it answered.
    void HandleImage(const TCmosAcquisition& Shared, bool& Rearm);

    std::string libraryFolder_;
    void* lib_ = nullptr;
    // A read that never ended runs inside the library: it is never unloaded then.
    bool abandonedRead_ = false;
    TCmosUsbEntries usb_;
    std::string loadProblem_;
    std::vector<TCmosUsbSensorInfo> sensors_;
    int32_t selectedIndex_ = -1;
    TCmosAcqParams acqParams_;
    std::shared_ptr<std::vector<uint8_t>> imageBuffer_, darkBuffer_;
    std::vector<uint16_t> resultBuffer_;
    int32_t bufferSize_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<TCmosUsbSdkAcqThread> thread_;
    QTimer timer_;
    TCmosUsbState state_ = cusUnloaded;
    TCmosUsbState targetUp_ = cusUnloaded;
    TCmosUsbState targetDown_ = cusUnloaded;
};

TCmosUsbSdk& GlobalCmosUsbSdk();
bool CmosUsbSdkExists();
void ReleaseCmosUsbSdk();
// Tests: the vendor folder the next global SDK loads from (the module's vendor folder by default).
std::string& CmosUsbLibraryFolder();

}  // namespace orbenta::MxSensHamamatsu
