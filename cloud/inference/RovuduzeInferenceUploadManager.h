// The AI inference link: images of the open patient queued by key, at most MaxThreads uploads at a
// time, each on a thread of its own with its own client, and the outcome handed to the image
// entry on the main thread through the manager's message window. One request per image and no
// retry: an image whose item has gone is sent again when it is shown again.
//
// Thread rules: everything but the upload threads' own work runs on the main thread. A thread
// reads only its item's JPEG (which nothing changes while the item's progress is 1) and writes
// only its result and error text; it reports by posting its serial number to the window, and a
// stopped thread posts nothing. Stopping closes the thread's connection first, then waits for it.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud/inference/RovuduzeInferenceApi.h"
#include "cloud/inference/RovuduzeInferenceCfg.h"

namespace orbenta {

class TPhotoData;
class TRovuduzeInferenceUploadManager;

// What the manager needs of the main program.
class IRovuduzeInferenceHost {
public:
    virtual ~IRovuduzeInferenceHost() = default;
    // False when no patient is open; else its clinic, identifier (padded) and link identifier.
    virtual bool OpenPatient(int32_t& ClinicId, std::string& PatientId, std::string& PatientLinkId) = 0;
    // The open patient's image entry with that image identifier, or none.
    virtual TPhotoData* FindOpenPhoto(const std::string& ImageId) = 0;
    // The image as a JPEG export, with the image's display filters when Filtered. Raises with
    // the reason when the image cannot be loaded or exported.
    virtual std::string LoadExportJpeg(int32_t ClinicId, const std::string& PatientId,
                                       const std::string& PatientLinkId, const std::string& ImageId,
                                       bool Filtered) = 0;
};

// One queued image.
class TImageToAnalyzeRovuduze {
public:
    static constexpr uint8_t Waiting = 0;
    static constexpr uint8_t ThreadStarted = 1;
    static constexpr uint8_t Finished = 2;

    // The clinic in decimal, patient and image identifier without their padding, joined by ":".
    static std::string ItemKey(int32_t ClinicId, const std::string& PatientId, const std::string& ImageId);
    std::string Key() const { return ItemKey(ClinicId, PatientId, ImageId); }
    // Loads the JPEG through the host, once; raises what the host raises.
    void Prepare(IRovuduzeInferenceHost& Host);

    int32_t ClinicId = 0;
    std::string PatientId;
    std::string ImageId;
    std::string PatientLinkId;
    int32_t VNumber = 0;
    bool UploadFiltered = true;
    bool Prepared = false;
    uint8_t Progress = Waiting;
    std::string Jpeg;
};

class TRovuduzeInferenceUploadThread {
public:
    // Starts running at once, with a client of its own for the settings' address and key; CaFile
    // as the manager's.
    TRovuduzeInferenceUploadThread(TImageToAnalyzeRovuduze& Item, QObject& Window, const TRovuduzeInferenceCfg& Cfg,
                                   uint64_t Serial, const std::string& CaFile);
    // Stops the thread when it still runs.
    ~TRovuduzeInferenceUploadThread();
    TRovuduzeInferenceUploadThread(const TRovuduzeInferenceUploadThread&) = delete;
    TRovuduzeInferenceUploadThread& operator=(const TRovuduzeInferenceUploadThread&) = delete;

    // Sets the stop flag (once), closes the connection and waits until the thread has ended.
    void Stop();

    TImageToAnalyzeRovuduze& Item;  // not owned
    const uint64_t Serial;
    // Read on the main thread after the thread reported.
    std::unique_ptr<TRovuduzeInferenceCariesResult> Result;
    std::string ErrorText;

private:
    void Execute();

    QObject& window_;
    TRovuduzeInferenceApi api_;
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

class TRovuduzeInferenceUploadManager {
public:
    TRovuduzeInferenceUploadManager();
    // Deactivates (stopping every thread) and frees the queue.
    ~TRovuduzeInferenceUploadManager();
    TRovuduzeInferenceUploadManager(const TRovuduzeInferenceUploadManager&) = delete;
    TRovuduzeInferenceUploadManager& operator=(const TRovuduzeInferenceUploadManager&) = delete;

    // Not owned; none: nothing is queued.
    void SetHost(IRovuduzeInferenceHost* Host) { host_ = Host; }

    // Activating raises "Cannot activate Ravar UZ link: Base URL is not configured" or "... API key
    // is not configured" and stays inactive; deactivating stops every thread and empties the
    // queue. The current state again does nothing.
    void SetActive(bool Active);
    bool IsActive() const { return window_ != nullptr; }
    // Loads the settings; when active, starts what may start.
    void ReloadConfig();
    const TRovuduzeInferenceCfg& Cfg() const { return cfg_; }
    TRovuduzeInferenceCfg& Cfg() { return cfg_; }

    // Active, and the entry's small thumbnail is a grey image (8 bits per pixel).
    bool CanAnalyze(const TPhotoData* Record) const;
    // Active, autoanalyze, CanAnalyze, and an intra-oral sort position (0 to 9999 but 2) with
    // autoanalyze_io or a panoramic one (21000 to 21999) with autoanalyze_pan.
    bool IsAutoAnalyzed(const TPhotoData* Record) const;
    // Queues an image of the open patient once per stay in the queue, then starts what may start.
    void AddImage(const TPhotoData& Record);
    void AddImageIfAuto(const TPhotoData& Record);
    // Stops the patient's threads (no result of theirs lands) and drops its queued images.
    void RemovePatient(int32_t ClinicId, const std::string& PatientId);

    // Fired on the main thread when an image of the open patient has its outcome.
    std::function<void(TRovuduzeInferenceUploadManager& Sender, TPhotoData& Record)> OnResult;

    // What is queued and running, for the status display.
    size_t QueuedCount() const { return queue_.size(); }
    size_t ThreadCount() const { return threads_.size(); }

private:
    friend class TRovuduzeInferenceWindow;
    void StartThreads();
    // A thread's report, on the main thread.
    void ThreadFinished(uint64_t Serial);
    void StopAllThreads();

    IRovuduzeInferenceHost* host_ = nullptr;
    std::unique_ptr<QObject> window_;
    std::map<std::string, std::unique_ptr<TImageToAnalyzeRovuduze>> queue_;
    std::vector<std::unique_ptr<TRovuduzeInferenceUploadThread>> threads_;
    TRovuduzeInferenceCfg cfg_;
    uint64_t nextSerial_ = 1;
};

// The program's manager: created on request, none before.
TRovuduzeInferenceUploadManager* GetRovuduzeInferenceUploadManager(bool Create);
// Frees the program's manager (at the program's end).
void FreeRovuduzeInferenceUploadManager();

}  // namespace orbenta
