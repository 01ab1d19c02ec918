// The IO USB intra-oral sensor through either of its two SDKs, as a ladder of states: ClimbTo
// takes the sensor step by step from the unloaded library up to armed and waiting for an exposure,
// DescendTo takes it back down. While waiting, a 100 ms poll sees the exposure, reads the raw
// image and hands it to OnImage. One shared instance per library (Shared); main thread only. The
// SDK's callbacks, from whatever thread the SDK calls them on, only set an atomic flag (exposure)
// or post the plug event to the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/driver_packages/common/e2vio/E2vIoRecords.h"
#include "plugins/driver_packages/common/e2vio/E2vIoSdk.h"

class QObject;
class QTimer;
class QWidget;

namespace orbenta {
class TVendorLibrary;
}

namespace orbenta::E2vIo {

enum TE2vIoXrayState : int32_t {
    exrUnloaded = 0,
    exrLoaded = 1,
    exrPluginCallbackRegistered = 2,
    exrDeviceFound = 3,
    exrDeviceOpened = 4,
    exrCalibrationChecked = 5,
    exrParametersset = 6,
    exrArmed = 7,
    exrWaitingForImage = 8,
    exrXrayDetected = 9,
    exrLoadingImage = 10,
    exrSensorUnplugged = 11,
};

// "exrUnloaded" ...; another value as its number.
std::string E2vIoStateName(int32_t State);
// The calibration dialog's caption of a state ("Driver unloaded" ...); the number for the others.
std::string E2vIoStateCaption(int32_t State);

class TE2vIoXrayUsbDriver {
public:
    TE2vIoXrayUsbDriver();
    ~TE2vIoXrayUsbDriver();
    TE2vIoXrayUsbDriver(const TE2vIoXrayUsbDriver&) = delete;
    TE2vIoXrayUsbDriver& operator=(const TE2vIoXrayUsbDriver&) = delete;

    // The library's instance, made on first use; freed (down to unloaded) by FreeShared.
    static TE2vIoXrayUsbDriver& Shared();
    static TE2vIoXrayUsbDriver* SharedIfAny();
    static void FreeShared();

    // ---- settings, set by the owner before climbing ----
    // Names an installed SDK (its folder below the vendor folder or its library's name) to take;
    // it is never a folder that code is loaded from. Empty: as SdkChoice says.
    std::string SdkPath;
    // Empty: "e2v" in the installation's common folder.
    std::string CalibrationFilesPath;
    uint8_t SdkChoice = 2;  // 0 only RSV3, 1 only E2V, 2 both (RSV3 first)
    bool LogOnly = false;
    uint16_t SensorSelection = 255;
    bool SkipCalibrationCheck = false;
    bool WarnIfNotCalibrated = true;
    uint32_t MaxArmTime = 180000;
    TE2vSensorParameters LargeSensorParams;
    TE2vSensorParameters SmallSensorParams;

    // Fired after every change of state; the owner installs it while it uses the driver.
    std::function<void(int32_t OldState, int32_t NewState)> OnStateChanged;
    // Each image read: Width x Height samples row by row, valid during the call; micrometres.
    std::function<void(const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize)> OnImage;
    // The clock of the arm time-out and the arming pause; the tests give their own.
    std::function<uint32_t()> TickCount;
    std::function<void(int32_t Milliseconds)> Pause;

    // The state reached, or 0 when a step failed. No installed SDK raises Exception.
    int32_t ClimbTo(int32_t Target);
    void DescendTo(int32_t Target);
    // One tick of the poll (the timer's work while waiting for an image).
    void Poll();
    bool IsPolling() const;

    bool GetDeviceInfo(bool Large, TE2vDeviceInfo& Info);
    bool GetSensorInfo(bool Large, TE2vSensorInfo& Info, std::string& CalibrationFile);
    bool ReadLargeSensorParameters(TE2vSensorParameters& Parameters);
    bool ReadSmallSensorParameters(TE2vSensorParameters& Parameters);
    // The flat-field calibration of 12 images for the large or the small sensor; true when it
    // finished.
    bool Calibrate(QWidget* Owner, bool Large);
    // Asks for a calibration file and copies it into the calibration folder.
    bool ImportCalibrationFile(QWidget* Owner);
    // The same for a chosen file: only a regular file outside the calibration folder is copied.
    bool ImportCalibrationFileFrom(const std::string& File);
    std::string GetSdkName();

    int32_t State() const { return state_; }
    // The folder in use, ending with "/".
    const std::string& CalibrationFolder() const { return calFolder_; }
    // The sensor's calibration file found on opening; empty when none.
    const std::string& CalibrationFile() const { return calFile_; }
    uint64_t SerialNumber() const { return serial_; }
    const TE2vSensorInfo& SensorInfo() const { return sensorInfo_; }
    const std::string& SensorName() const { return sensorName_; }
    const std::string& LibraryPath() const { return libraryPath_; }

    // The SDK's callbacks (any thread).
    static void DeviceCallback(int32_t Event, int32_t Value2, int32_t Value3);
    static void PlugCallback(const uint8_t* Event, int32_t Value);

private:
    void SetState(int32_t State);
    void Climb();
    void Descend();
    bool StepUp();
    void StepDown();
    bool Load();
    bool LoadSdk(const char* Folder, const char* File, const char* Sdk, const char* Prefix);
    void Unload();
    bool RegisterPlugCallback();
    bool FindSensor();
    bool OpenSensor();
    bool CheckCalibration();
    bool SetParameters();
    bool SetSensorParameters(bool Large);
    bool Arm();
    void StartPolling();
    void StopPolling();
    void CloseSensor();
    void ReadImage();
    void HandlePlugEvent(const TE2vPlugEvent& Event);
    bool WithSensor(bool Large, int32_t Target, const std::function<bool()>& Work);
    bool ReadParameters(bool Large, TE2vSensorParameters& Parameters);

    void ReportError(const std::string& Text);
    void Warn(const std::string& Text);
    static void Trace(const std::string& Text);
    std::string SdkText();
    std::string CalibrationFolderSetting() const;

    int32_t state_ = exrUnloaded;
    int32_t upper_ = exrUnloaded;
    int32_t lower_ = exrUnloaded;
    std::unique_ptr<TVendorLibrary> library_;
    TE2vIoSdk sdk_;
    std::string libraryPath_;
    std::string sdkName_;
    std::string prefix_;
    std::string calFolder_;
    int32_t lastSelection_ = -1;
    std::string sensorName_;
    int32_t sensorType_ = 0;
    TE2vSensorInfo sensorInfo_;
    uint64_t serial_ = 0;
    std::string calFile_;
    uint32_t handle_ = 0;
    uint32_t armTime_ = 0;
    bool deviceCallbackRegistered_ = false;
    bool plugCallbackRegistered_ = false;
    std::atomic<bool> xrayDetected_{false};
    bool readingImage_ = false;
    bool descentPending_ = false;
    bool polling_ = false;
    std::unique_ptr<QTimer> timer_;
    // The main thread's receiver of posted plug events; gone with the driver, and its posts with it.
    std::unique_ptr<QObject> mainThread_;
};

}  // namespace orbenta::E2vIo
