// The cloud-analysis queue: decides which image the link analyses and when, and brings each
// outcome back to the program. It keeps the images in the order they were added, starts the link
// on the next one that is due (a one-second timer runs while it holds items), asks again by a
// growing pause for images the service has not finished with, and makes sure only one
// workstation of the practice works on an image: the image's analysis record names the
// workstation that claimed it. Results reach the open patient's image records through
// OnImageChanged, the stored records of other patients directly.
//
// Everything here, the link's state machine included, runs on the main thread: the link hands
// the ends of its network steps back to it, so the items' records are never touched elsewhere.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/secondopinion/SecondOpinionLink.h"
#include "model/records/SecondOpinionData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/DateTime.h"
#include "viewer/window/AnalysisOverlays.h"

class QTimer;

namespace orbenta {

class TDbImage2D;
class TDbPatient;
class TPatientData;
class TPhotoData;

// What the queue needs of the program around it; the main window implements it.
class ISoUploadHost {
public:
    virtual ~ISoUploadHost() = default;
    // The open storage's interfaces; none while no database is open.
    virtual IntfPtr<IO3DbReadConnection> ReadConnection() = 0;
    virtual IntfPtr<IO3DbUpdateConnection> UpdateConnection() = 0;
    // The open clinic and patient; none when no patient is open.
    virtual int32_t OpenClinicId() = 0;
    virtual TPatientData* OpenPatient() = 0;
    virtual std::string WorkstationName() = 0;
    // Whether another workstation changed the image since Current was read; Stored receives the
    // stored record (with its analysis record when it changed).
    virtual bool CheckIfImageHasChanged(TDbImage2D& Current, TDbImage2D& Stored) = 0;
};

class TSecondOpinionUploadManager;

// One queued image.
class TImageToAnalyze {
public:
    TImageToAnalyze();
    ~TImageToAnalyze();

    int32_t ClinicId = 0;
    std::string PatientId;
    std::string PatientLinkId;
    std::string ImageId;
    int32_t VNumber = 0;
    bool Retry = false;        // take the image again even after an error
    bool JpegVariant = false;  // upload images not stored as a plain DIB as JPEG
    std::unique_ptr<TDbPatient> Patient;
    std::unique_ptr<TDbImage2D> Image;
    TSecondOpinionData Analysis;  // the item's copy of the image's analysis record
    bool Loaded = false;
    TDateTime FirstAttempt = 0;  // 0: none
    TDateTime LastAttempt = 0;

    // "<clinic>:<link id>:v<version>"
    std::string ItemLabel() const;
    // Not loaded or never tried: due. Otherwise the whole minutes since the first attempt pick
    // the pause that must have passed since the last one: below 5 more than 30 s, below 30 more
    // than 300 s, below 60 more than 900 s, then more than 3600 s.
    bool IsDue(TDateTime Time) const;
    void MarkTried(TDateTime Time);
    // The states 0, 1, 8 and 9 need the image's data; 3 and 5 only for a retry.
    bool NeedsImageData(TSecondOpinionDataState State) const;
    // True when the item may be processed; false with the name of the workstation that has it.
    // Loads the patient and the image (with its data where needed) the first time; raises
    // "Patient \"<clinic>:<id>\" not found".
    bool Prepare(ISoUploadHost& Host, std::string& OtherWorkstation);
};

class TSecondOpinionUploadManager : public QObject, public ISoUploadManager {
public:
    explicit TSecondOpinionUploadManager(ISoUploadHost& Host);
    ~TSecondOpinionUploadManager() override;

    // On: activates the link (which reads the settings). Off: the timer stops, the link is
    // deactivated, the queue emptied.
    void SetActive(bool Value);
    bool IsLinkActive() override;
    const TSecondOpinionCfg& GetConfig() const { return link_->Config(); }
    void ReloadConfig() { link_->ReloadConfig(); }
    TSecondOpinionLink& Link() { return *link_; }

    // Active, and the record's small thumbnail exists with 8 bits per pixel.
    bool CanAnalyze(const TPhotoData& Record) override;
    // Active, automatic analysis on, CanAnalyze, and an intra-oral position (0 to 9999 but 2)
    // with "autoanalyze_io" or a panoramic one (21000 to 21999) with "autoanalyze_pan".
    bool IsAutoAnalyzed(const TPhotoData& Record);
    int32_t FindQueued(int32_t ClinicId, const std::string& PatientId, const std::string& ImageId) override;
    // Raises "Zezora Vidiviv Manager is not active". True when the image is (now) queued.
    bool AddImage(int32_t ClinicId, const std::string& PatientId, bool Force, bool Retry, int32_t VNumber,
                  const std::string& ImageId, const std::string& PatientLinkId);
    bool AddImage(int32_t ClinicId, const std::string& PatientId, const std::string& PatientSrcId,
                  const std::string& ImageId, int32_t VNumber, bool Mark, bool Force) override;
    // Queues the open patient's unfinished analyses that belong to this workstation.
    void QueueCurrentPatient();
    // Stops the link (after its running call) when it works on that patient, and drops the
    // patient's items.
    void RemovePatient(int32_t ClinicId, const std::string& PatientId);
    // The queue's pass (the timer's, and after adding).
    void ProcessQueue();

    // Its WorkStation is empty or ThisWorkstation (letter case ignored).
    static bool IsOwnedByThisWorkstation(const TSecondOpinionData& Data, const std::string& ThisWorkstation);
    bool IsOwnedByThisWorkstation(const TSecondOpinionData& Data);

    const std::vector<std::unique_ptr<TImageToAnalyze>>& Queue() const { return queue_; }
    const TImageToAnalyze* CurrentItem() const { return current_; }
    bool TimerActive() const;

    // The main window stores the record and repaints what shows it.
    std::function<void(TSecondOpinionUploadManager& Sender, TImageToAnalyze& Item, TPhotoData& Record)> OnImageChanged;
    std::function<void(TSecondOpinionUploadManager& Sender, const std::string& Text)> OnError;
    // The time the queue goes by (tests set their own).
    std::function<TDateTime()> Clock = [] { return Now(); };

private:
    void LinkStateChanged(TSecondOpinionLinkState OldState, TSecondOpinionLinkState NewState);
    void SyncAnalysisData();
    void Publish(TImageToAnalyze& Item);
    // The open patient's record of the image; none when that patient is not open or lacks it.
    TPhotoData* OpenRecordOf(const TImageToAnalyze& Item);
    // The stored record has changed and names another workstation now: that workstation's
    // analysis goes to the open record of the image.
    bool ClaimedElsewhere(TImageToAnalyze& Item);
    void RemoveItem(size_t Index);
    void EnqueueItem(int32_t ClinicId, const std::string& PatientId, const std::string& PatientLinkId,
                     const std::string& ImageId, int32_t VNumber, bool Retry);
    void TimerTick();

    ISoUploadHost& host_;
    std::unique_ptr<TSecondOpinionLink> link_;
    QTimer* timer_;
    std::vector<std::unique_ptr<TImageToAnalyze>> queue_;
    TImageToAnalyze* current_ = nullptr;
    bool changed_ = false;
};

}  // namespace orbenta
