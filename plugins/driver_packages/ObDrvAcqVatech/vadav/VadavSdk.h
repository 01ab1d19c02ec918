// The VADAV sensor object: owns a table of each of the two sensor libraries and climbs or
// descends a chain of states, from the enumerator loaded to a processed image. It chooses the
// sensor whose interface library is configured, keeps the sensor's ini files safe by backups,
// and turns the libraries' callbacks, which run on their threads, into messages handled on the
// main thread. A callback only sets the pending error, asks the library to stop and posts; it
// reaches an object only when its user parameter is one of the live objects. One object exists
// at a time in the package; the dialogs share it.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavEnumSdkFunctions.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavIntfSdkFunctions.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavRecords.h"

namespace orbenta::VatechVadav {

enum TVadavSdkState : int32_t {
    vdsNone = 0,
    vdsEnumLibLoaded,
    vdsEnumerated,
    vdsSensorSelected,
    vdsSensorSdkLoaded,
    vdsSensorInitialized,
    vdsSensorConnected,
    vdsAcquisitionStarted,
    vdsExposingImage,
    vdsImageAcquired,
    vdsCalibratingImage,
    vdsImageCalibrated,
    vdsProcessingImage,
    vdsImageProcessed,
};
// "vdsNone" ... "vdsImageProcessed", else the number.
std::string VadavSdkStateName(int32_t State);

// The messages the callbacks post to the object.
enum TVadavMessage : int32_t {
    vmAbort = 0x8001,
    vmExposureProgress = 0x8003,
    vmFrameReceived = 0x8004,
    vmCalibrated = 0x8006,
    vmProcessed = 0x8008,
};

// The sensors the enumerator lists.
class TVadavSensorInfoList {
public:
    void Clear() { items_.clear(); }
    void Add(TVadavSensorInfo Info) { items_.push_back(std::move(Info)); }
    size_t Count() const { return items_.size(); }
    const TVadavSensorInfo& operator[](size_t Index) const { return items_.at(Index); }

private:
    std::vector<TVadavSensorInfo> items_;
};

// The folder the interface library writes its log to: one of the user's, created when missing
// (the library's own folder is read-only).
std::string VadavLogFolder();

class TVadavSdk {
public:
    // Both libraries bound from the vendor folder, each behind its log wrapper.
    TVadavSdk();
    // The tables given; owned when told to.
    TVadavSdk(TVadavIntfSdkFunctions* Intf, bool OwnsIntf, TVadavEnumSdkFunctions* Enum, bool OwnsEnum);
    ~TVadavSdk();
    TVadavSdk(const TVadavSdk&) = delete;
    TVadavSdk& operator=(const TVadavSdk&) = delete;

    void MoveUpTo(int32_t State);
    // Also switches the showing of pending errors on.
    void MoveDownTo(int32_t State);
    int32_t State() const { return state_; }
    // The connected sensors; the object returns to a state below vdsEnumerated it was in.
    void GetSensors(TVadavSensorInfoList& List);

    TVadavEnumSdkFunctions& EnumTable() { return *enum_; }

    // The configured interface library: the sensor whose library path matches is used, the
    // first one when empty.
    std::string IntfDllPath;
    // Counted from 0 into the ini file's "IPReIndex" list.
    int32_t ImageProcessingModeIndex = 3;
    bool BackupSensorIniF = false;

    std::function<void(TVadavSdk&, int32_t OldState, int32_t NewState)> OnStateChanged;
    // The processed image (Width x Height 16-bit samples); Again asks for the next one with the
    // libraries kept loaded. PixelSize in micrometres, 0 when the ini file gives none.
    std::function<void(TVadavSdk&, const uint16_t* Image, int32_t Width, int32_t Height, double PixelSize,
                       bool& Again)>
        OnImage;
    std::function<void(TVadavSdk&, int32_t Value)> OnProgress;

    // What initialising read from the sensor's ini file.
    double PixelSpacingX() const { return pixelSpacingX_; }
    double PixelSpacingY() const { return pixelSpacingY_; }
    int32_t CropLeft() const { return crop_[0]; }
    int32_t CropTop() const { return crop_[1]; }
    int32_t CropRight() const { return crop_[2]; }
    int32_t CropBottom() const { return crop_[3]; }
    int32_t ImageProcessingMode() const { return processingMode_; }
    const std::string& SecondIniFile() const { return secondIniFile_; }

    // From the libraries' callbacks (any thread, the live objects' lock held): the pending error
    // and the messages. Ask is called to clear the record's continue word.
    void CallbackEvent(TVadavCallbackKind Kind, const TVadavCallbackRecord& Event, const std::function<void()>& Stop);

private:
    void StepUp();
    void StepDown();
    void SetState(int32_t State);
    bool Enumerate();
    bool SelectSensor();
    bool LoadSensorSdk();
    void Initialise();
    bool Connect();
    bool StartCalibration();
    bool StartProcessing();
    std::string ReadIni(const std::string& Key, const std::string& Default);
    void RestoreBackups();
    void MakeBackups();
    void FreeBuffers();

    void Post(int32_t Message, int32_t Value);
    void HandleMessage(int32_t Message, int32_t Value);
    void SetPendingError(const std::string& Text);
    void ClearPendingError();
    void ReportPendingError();

    TVadavIntfSdkFunctions* intf_;
    bool ownsIntf_;
    TVadavEnumSdkFunctions* enum_;
    bool ownsEnum_;
    bool enumWide_ = false;
    bool intfWide_ = false;
    int32_t state_ = vdsNone;
    int32_t target_ = vdsNone;
    int32_t stop_ = vdsNone;

    std::vector<uint8_t> records_;
    std::vector<TVadavSensorInfo> sensors_;
    int32_t chosen_ = -1;
    std::string calibrationFolder_;
    std::string sensorIniFile_;
    std::string secondIniFile_;
    std::string serialId_;

    int32_t frameWidth_ = 0, frameHeight_ = 0;
    int32_t imageWidth_ = 0, imageHeight_ = 0;
    std::vector<uint16_t> frame_;
    std::vector<uint16_t> image_;
    double pixelSpacingX_ = 0, pixelSpacingY_ = 0;
    int32_t crop_[4] = {0, 0, 0, 0};
    std::string ipReIndex_;
    int32_t processingMode_ = 0;

    int32_t acqHandle_ = 0, calHandle_ = 0, ipHandle_ = 0;

    std::mutex errorLock_;
    bool pendingError_ = false;
    std::string pendingErrorText_;
    bool showPendingErrors_ = true;

    // The message window: created on the first connection; guarded by the live objects' lock.
    std::unique_ptr<QObject> notifier_;
};

// The package's one sensor object; none until made.
TVadavSdk* LibraryVadavSdk();
// The package's object, made when there is none.
TVadavSdk& PrepareLibraryVadavSdk();
// Replaces it (none frees it).
void SetLibraryVadavSdk(std::unique_ptr<TVadavSdk> Sdk);

}  // namespace orbenta::VatechVadav
