// The package's one binding of the vendor's Trophy acquisition library (acquisition.so in the
// installation's vendor folder "trophy", or in the installed SDK folder a device names): a state
// machine from unloaded to initialized, the XML command exchange, the device inventory, the
// acquisition with its 2D, 3D and asynchronous results, and the information of each image file.
// Results leave only through the events. Main thread only; the polling timer ticks through the
// event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "acquisition/loader/VendorLibrary.h"
#include "platform/rtl/Object.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyImageInfo.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyInventory.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyXml.h"

class QTimer;

namespace orbenta::ObDrvAcqKodak {

class TTrophyTaskQueueDriver;

inline constexpr const char* TrophyAcquisitionFile = "acquisition.so";

enum TTrophyAcqState : uint8_t {
    tasUnloaded = 0,
    tasLoaded = 1,
    tasInitialized = 2,
    tasAcquiring = 3,
    tasLoadingImages = 4,
    tasStartReconstTask = 5,
    tasWaitReconstructTask = 6,
    tasAsyncstarted = 7,
    tasAsyncImageDetected = 8,
};

// "tasUnloaded" ... "tasAsyncImageDetected"; another value as its decimal number.
std::string TrophyAcqStateName(uint8_t State);

struct TAcquireImagesParameters {
    TPatientInfo Patient;
    TStudyInfo Study;  // only its id is sent
    std::string SensorType;
    std::string DeviceId;      // empty = look it up
    std::string LineId;        // empty = look it up
    std::string OutputFolder;  // empty = "TrophyAcq" in the private temporary folder
};

struct TImageDetectedItem {
    std::string FileName;  // without folder
    int64_t FileTime = 0;  // modification time in nanoseconds
};

class TImageDetectedList {
public:
    void Add(std::string FileName, int64_t FileTime) { items_.push_back({std::move(FileName), FileTime}); }
    void Clear() { items_.clear(); }
    // By name, any letter case; null when absent.
    TImageDetectedItem* Find(const std::string& FileName);
    int Count() const { return static_cast<int>(items_.size()); }

private:
    std::vector<TImageDetectedItem> items_;
};

class TTrophyAcqDriver : public TObject {
public:
    static constexpr int TimerIntervalMs = 1000;

    TTrophyAcqDriver();
    ~TTrophyAcqDriver() override;
    TTrophyAcqDriver(const TTrophyAcqDriver&) = delete;
    TTrophyAcqDriver& operator=(const TTrophyAcqDriver&) = delete;

    // The device's "SdkLocation": the name of an installed SDK folder under the vendor folder;
    // empty, or anything else, means "trophy".
    std::string SdkLocation;
    // The task queue used; the package's shared one when null.
    TTrophyTaskQueueDriver* TaskQueue = nullptr;

    std::function<void(TTrophyAcqDriver* Sender, const std::string& FileName, const std::string& AssociatedData,
                       const TImageInfo& ImageInfo)>
        OnImage;
    std::function<void(TTrophyAcqDriver* Sender, const std::string& FileName, const TImageInfo& ImageInfo)> OnVideo;
    std::function<void(TTrophyAcqDriver* Sender, const std::string& Folder, bool Reconstructed)> OnVolume;
    std::function<void(TTrophyAcqDriver* Sender, uint8_t OldState, uint8_t NewState)> OnStateChange;
    std::function<void(TTrophyAcqDriver* Sender, const std::string& Text)> OnStatusText;

    uint8_t State() const { return state_; }
    uint8_t StopState() const { return stopState_; }

    // Raises to "tasInitialized"; true when reached.
    bool EnsureInitialized();
    // Records the stop state and lowers the current state to it.
    void SetStopState(uint8_t State);

    // One command: raises to "tasInitialized", sends Request and checks the answer's status;
    // SaveInput/SaveOutput keep the request/answer as "Input.xml"/"Output.xml".
    bool ExecuteCommand(const std::string& Request, pugi::xml_document& Document, pugi::xml_node& Acquisition,
                        bool SaveInput, bool SaveOutput);
    bool QueryDevices(const std::string& SensorType, TQueryDevices& Devices);
    bool QueryLines(const std::string& DeviceId, TQueryLineDevices& Lines);
    // DeviceId := the first device serving SensorType; LineId := its first line listing it.
    bool FindDeviceAndLine(const std::string& SensorType, std::string& DeviceId, std::string& LineId);

    // The acquisition: blocking hands the results on before it returns, non-blocking arms the
    // polling of the image folder. True when this call initialized the library and went on to
    // send the request; false when it refused or found no device and line.
    bool AcquireImages(const TAcquireImagesParameters& Parameters, bool NonBlocking);
    // Hands on what an answer lists; SensorType empty = decided by the list.
    bool ProcessAcquisitionOutput(const pugi::xml_node& Acquisition, const std::string& SensorType, bool TaskQueueOk);
    // Processes the last "Output.xml" once more.
    void ReloadLastOutput();
    // The part of ReloadLastOutput after the file was read: its status, then its results.
    void ProcessSavedOutput(const std::string& Text, bool TaskQueueOk);
    void TimerTick();
    void PollProgress(bool& GoOn);
    void DetectNewImages();
    void ReconstructionFailed();

    // Fills Info from the library's answer; Info stays as it is when anything fails.
    bool QueryImageFileInformation(const std::string& FileName, TImageInfo& Info);

    // Where the last acquisition's files lie, and its reconstruction task.
    const std::string& ImageOutputFolder() const { return imageOutputFolder_; }
    const std::string& TaskId() const { return taskId_; }
    bool TimerActive() const;
    const TImageDetectedList* DetectedList() const { return detected_.get(); }

private:
    struct TEntries;

    void SetState(uint8_t New);
    void RaiseState();
    void LowerState();
    bool LoadSdk();
    void UnloadSdk();
    bool InitSdk();
    void ReleaseSdk();
    bool RunAcquisitionXml(const std::string& Request, std::string& Response);
    void StartTimer();
    void StopTimer();
    TTrophyTaskQueueDriver& Queue();
    bool TaskQueueAvailable();
    void AddRequestInformation(pugi::xml_node Acquisition, const TAcquireImagesParameters& Parameters) const;
    bool StartReconstruction(const std::vector<TTrophyOutputFile>& Files);
    void HandOnImages(const std::vector<TTrophyOutputFile>& Files);
    void HandOnVolumes(const std::string& OutputPath);
    std::string SdkFolderName() const;

    std::unique_ptr<TVendorLibrary> library_;
    std::unique_ptr<TEntries> entries_;
    uint8_t state_ = tasUnloaded;
    uint8_t targetState_ = tasInitialized;
    uint8_t stopState_ = tasUnloaded;
    bool suspendTaskQueue_ = true;
    std::string taskId_;
    std::string imageOutputFolder_;
    std::string reconstructionFolder_;
    std::unique_ptr<QTimer> timer_;
    int32_t lastProgress_ = 0;
    std::unique_ptr<TImageDetectedList> detected_;
};

}  // namespace orbenta::ObDrvAcqKodak
