// The DCam intra-oral sensor driver: a state ladder over the maker's camera and image-file
// libraries (DcamIntf.h), loaded by full path from the installation's vendor folder of the SDK.
// It climbs one state at a time from unloaded to capturing and back, polls the library every
// 500 ms while the sensor is open, saves each exposure as a TIFF file in the user's private
// temporary folder and reports it through OnImageFile.
//
// One driver serves the whole module library (GlobalHamamatsuDriver). Main thread only: the
// library's capture fills the buffer on its own, the poll timer runs on the main thread.
#pragma once

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/xray_modules/MxSensHamamatsu/DcamIntf.h"

namespace orbenta::MxSensHamamatsu {

enum THamamatsuState : uint8_t {
    hsUnloaded = 0,
    hsLoaded = 1,
    hsInitialized = 2,
    hsOpened = 3,
    hsCapturing = 4,
    hsTransferringimage = 5,
};

// "hsLoaded" ...; "Unknown Hamamatsu state %d" for any other value.
std::string HamamatsuStateName(int32_t State);

// The value names of the driver (log lines and the settings frame); the decimal number for a
// value without a name.
std::string BinningName(int32_t Value);
std::string TriggerModeName(int32_t Value);
std::string TriggerPolarityName(int32_t Value);
std::string DriveModeName(int32_t Value);
std::string ModelNameLong(int32_t Value);
std::string ModelNameShort(int32_t Value);
std::string CcdTypeName(int32_t Value);

// The list positions of the settings frame.
int32_t ModelToListPosition(int32_t Model);
int32_t ListPositionToModel(int32_t Position);
int32_t CcdTypeToListPosition(int32_t CcdType);
int32_t ListPositionToCcdType(int32_t Position);
int32_t TriggerModeToListPosition(int32_t Mode);
int32_t ListPositionToTriggerMode(int32_t Position);
// 1 for models 1 and 5, else 0.
int32_t CcdTypeOfModel(int32_t Model);

// The camera library's and the image library's texts of their error codes.
std::string DcamErrorText(int32_t Code);
std::string DcamImgErrorText(int32_t Code);

// What the driver takes from its surroundings.
struct THamamatsuEnvironment {
    // The folder of the two vendor libraries.
    std::string LibraryFolder;
    // Milliseconds of a steady clock.
    std::function<uint64_t()> Now;
    // The folder the exposure's TIFF file is written to (private to the user).
    std::string WorkFolder;
};
// The module's vendor folder, the steady clock, the user's private temporary folder.
THamamatsuEnvironment DefaultHamamatsuEnvironment();

class THamamatsuDriver {
public:
    explicit THamamatsuDriver(THamamatsuEnvironment Environment = DefaultHamamatsuEnvironment());
    ~THamamatsuDriver();
    THamamatsuDriver(const THamamatsuDriver&) = delete;
    THamamatsuDriver& operator=(const THamamatsuDriver&) = delete;

    void ClimbTo(THamamatsuState Target);
    void DescendTo(THamamatsuState Target);
    THamamatsuState State() const { return state_; }
    THamamatsuState PreviousState() const { return previousState_; }

    // Loads the libraries quietly and answers whether the camera library configures CCD types
    // (else model numbers).
    bool SupportsCcdType();
    // Why the libraries could not be loaded last time; empty after a successful load.
    const std::string& LoadProblem() const { return loadProblem_; }

    // Each requires hsInitialized; a failed or missing call gives an empty text.
    std::string GetDriverVersion();
    std::string GetFirmwareVersion();
    std::string GetUnitType();
    std::string GetUnitSerialNumber();
    std::string GetUnitVersion();
    std::string GetSensorSerialNumber();

    // Raises "Driver must be in state '%s' or higher (currently in '%s')" below State.
    void RequireState(THamamatsuState Required) const;

    // Success as it is; otherwise the camera library's last error as "Error '%s' during operation
    // '%s'" in the device log, raised or shown as asked (nothing for code 0), and false.
    bool CheckDcam(bool Success, const std::string& Operation, bool RaiseOnError, bool ShowOnError);
    // The same for the image library; never raises, shows every error but code 0.
    bool CheckDcamImg(bool Success, const std::string& Operation);

    // One tick of the poll timer (the timer calls it every 500 ms while enabled).
    void PollTimerTick();
    bool PollTimerActive() const { return pollTimer_.isActive(); }

    // The frame buffer while the sensor is armed; none otherwise.
    const void* ImageBits() const { return buffer_.get(); }
    int32_t FrameBytes() const { return frameBytes_; }
    const std::string& TiffFileName() const { return tiffFileName_; }
    const TDcamEntries& Entries() const { return dcam_; }

    // Settings; the module writes them before climbing to hsCapturing.
    std::string SdkPath;  // names an installed SDK only; the search path is never changed
    bool QuietLoad = false;
    int32_t Binning = 0;
    int32_t CaptureTimeout = 90000;
    int32_t DriveMode = 1;
    int32_t DriveModeParam = 3000;
    int32_t Gain = 1;
    int32_t ModelNumber = 0;
    int32_t CcdType = 0;
    int32_t Offset = 10;
    int32_t TriggerMode = 2;
    int32_t TriggerPolarity = 1;
    bool CloseAfterImage = true;
    bool Save8Bit = false;

    int32_t BitsPerPixel = 0;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;

    // A saved exposure: its file and the pixel size in micrometres.
    std::function<void(THamamatsuDriver&, const std::string& FileName, double PixelSize)> OnImageFile;
    // The raw frame instead of a file (none by default).
    std::function<void(THamamatsuDriver&, const void* Buffer, int32_t Width, int32_t BytesPerLine, int32_t Height,
                       double PixelSize)>
        OnImageData;
    std::function<void(THamamatsuDriver&, THamamatsuState NewState, THamamatsuState OldState)> OnStateChanged;

private:
    void StepUp();
    void StepDown();
    void SetState(THamamatsuState New);
    bool LoadLibraries();
    void UnloadLibraries();
    // Configures the sensor and arms the capture (step 4); raises on a failed call.
    void ConfigureAndCapture();
    void FreeBuffer();
    // A fresh file for the exposure, created by this user alone; its name.
    std::string PrepareTiffFile();
    std::string UnitInformation(int32_t Kind, const std::string& LogName);
    std::string TextOf(TDcamGetText Entry);

    THamamatsuEnvironment environment_;
    TDcamEntries dcam_;
    void* camLib_ = nullptr;
    void* imgLib_ = nullptr;
    std::string loadProblem_;
    std::unique_ptr<uint8_t[]> buffer_;
    int32_t frameBytes_ = 0;
    std::string tiffFileName_;
    THamamatsuState state_ = hsUnloaded;
    THamamatsuState previousState_ = hsUnloaded;
    THamamatsuState targetUp_ = hsUnloaded;
    THamamatsuState targetDown_ = hsUnloaded;
    uint64_t captureStart_ = 0;
    QTimer pollTimer_;
};

// The module library's driver; created on first use, freed by ReleaseHamamatsuDriver.
THamamatsuDriver& GlobalHamamatsuDriver();
bool HamamatsuDriverExists();
void ReleaseHamamatsuDriver();
// Tests: the environment the next global driver is made with.
THamamatsuEnvironment& HamamatsuDriverEnvironment();

}  // namespace orbenta::MxSensHamamatsu
