/*
 * Uploads queued images on worker threads and brings the outcomes back to the main thread.
 * AddImage queues an image, StartThreads exports it and gives it a thread, and the thread runs the
 * request and posts its serial number to the manager's window. ThreadFinished looks the thread up,
 * fills the image's record, calls OnResult, drops the queue entry and starts waiting ones. Queue
 * and thread list are used without locks, so the manager's methods belong on the main thread. A
 * thread refers to its queue entry and must be stopped before that entry is freed.
 */
#include "cloud/inference/RovuduzeInferenceUploadManager.h"

#include <QMetaObject>

#include <algorithm>

#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PhotoData.h"
#include "model/records/RovuduzeInferenceData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/ui/MainThreadDispatcher.h"

namespace orbenta {

// The manager's message window: the threads' reports arrive here, on the main thread, and are
// dropped with the window when the manager deactivates.
class TRovuduzeInferenceWindow : public QObject {
public:
    explicit TRovuduzeInferenceWindow(TRovuduzeInferenceUploadManager& Manager) : manager_(Manager)
    {
        setObjectName("RovuduzeInferenceWindow");
    }
    // Takes a serial number and not a pointer, because the thread object may be gone by the time
    // the report arrives.
    void Deliver(uint64_t Serial) { manager_.ThreadFinished(Serial); }

private:
    TRovuduzeInferenceUploadManager& manager_;
};

namespace {

std::string ItemText(const TImageToAnalyzeRovuduze& Item)
{
    return Format("%d:%s:v%d", Item.ClinicId, Item.PatientLinkId, Item.VNumber);
}

void Log(const std::string& Text) { LogLink(Text, llInfo); }

std::unique_ptr<TRovuduzeInferenceUploadManager>& GlobalManager()
{
    static std::unique_ptr<TRovuduzeInferenceUploadManager> manager;
    return manager;
}

}  // namespace

// ---- queue item ------------------------------------------------------------------------------

std::string TImageToAnalyzeRovuduze::ItemKey(int32_t ClinicId, const std::string& PatientId, const std::string& ImageId)
{
    // Identifies an image in the queue; AddImage's duplicate check depends on the same image
    // giving the same text.
    return Format("%d:%s:%s", ClinicId, UnpadIdKey(PatientId), UnpadIdKey(ImageId));
}

void TImageToAnalyzeRovuduze::Prepare(IRovuduzeInferenceHost& Host)
{
    // Runs on the caller's thread before the upload starts, so the worker needs just the finished
    // bytes. An empty export raises before Prepared is set, and StartThreads then drops the item.
    Jpeg = Host.LoadExportJpeg(ClinicId, PatientId, PatientLinkId, ImageId, UploadFiltered);
    if (Jpeg.empty()) throw Exception("The image could not be exported as JPEG");
    Prepared = true;
}

// ---- upload thread -----------------------------------------------------------------------------

TRovuduzeInferenceUploadThread::TRovuduzeInferenceUploadThread(TImageToAnalyzeRovuduze& Item, QObject& Window,
                                                               const TRovuduzeInferenceCfg& Cfg, uint64_t Serial,
                                                               const std::string& CaFile)
    : Item(Item), Serial(Serial), window_(Window)
{
    api_.SetBaseUrl(Cfg.BaseUrl);
    api_.ApiKey = Cfg.ApiKey;
    api_.Http().CaFile = CaFile;
    // The links log belongs to the main thread: the exchange's lines are handed over.
    api_.OnLog = [](const std::string& Text) { QueueToMainThread([Text] { Log(Text); }); };
    // Started last, since Execute may use the service object, the item and the window at once.
    thread_ = std::thread([this] { Execute(); });
}

// Destroying a std::thread that is still joinable ends the program, so the destructor stops and
// joins too.
TRovuduzeInferenceUploadThread::~TRovuduzeInferenceUploadThread() { Stop(); }

void TRovuduzeInferenceUploadThread::Stop()
{
    // The exchange lets the request be cancelled just once, however often Stop is called; the join
    // then waits for Execute to return. The flag is set before the join so that a cancelled upload
    // normally posts no report.
    if (!stopped_.exchange(true)) api_.Stop();
    if (thread_.joinable()) thread_.join();
}

void TRovuduzeInferenceUploadThread::Execute()
{
    // An exception leaving a thread function would end the program, so the failure is kept as
    // text. The main thread reads Result and ErrorText after joining.
    try {
        Result = api_.AnalyzeCaries(Item.Jpeg.data(), Item.Jpeg.size());
    } catch (const std::exception& error) {
        ErrorText = error.what();
    }
    if (stopped_.load()) return;
    auto* window = static_cast<TRovuduzeInferenceWindow*>(&window_);
    const uint64_t serial = Serial;
    // Captures the window and the number, not this, as the thread object may be freed before the
    // call runs. The queued connection runs it on the window's thread, and destroying the window
    // discards calls still pending.
    QMetaObject::invokeMethod(window, [window, serial] { window->Deliver(serial); }, Qt::QueuedConnection);
}

// ---- manager -----------------------------------------------------------------------------------

TRovuduzeInferenceUploadManager::TRovuduzeInferenceUploadManager() = default;

TRovuduzeInferenceUploadManager::~TRovuduzeInferenceUploadManager()
{
    SetActive(false);
    queue_.clear();
}

void TRovuduzeInferenceUploadManager::SetActive(bool Active)
{
    if (Active == IsActive()) return;
    if (Active) {
        Log("Activating RovuduzeInference link");
        // Both settings are checked before the window exists, so a refused activation has started
        // nothing.
        if (cfg_.BaseUrl.empty())
            throw Exception(Format("Cannot activate %s link: Base URL is not configured", RovuduzeInferenceServiceName));
        if (cfg_.ApiKey.empty())
            throw Exception(Format("Cannot activate %s link: API key is not configured", RovuduzeInferenceServiceName));
        window_ = std::make_unique<TRovuduzeInferenceWindow>(*this);
        StartThreads();
        return;
    }
    Log("Stopping Rovuduze Inference upload threads");
    // The order matters: threads refer to queue items and to the window, so they are joined before
    // either is freed.
    StopAllThreads();
    Log("Rovuduze Inference threads stopped");
    queue_.clear();
    window_.reset();
}

void TRovuduzeInferenceUploadManager::StopAllThreads()
{
    while (!threads_.empty()) {
        threads_.back()->Stop();
        threads_.pop_back();
    }
}

void TRovuduzeInferenceUploadManager::ReloadConfig()
{
    // Threads already running go on with the key they were given, and queued images keep their own
    // filter choice. A raised MaxThreads takes effect at once; a lowered one stops no running
    // upload.
    LoadRovuduzeInferenceCfg(cfg_);
    if (IsActive()) StartThreads();
}

bool TRovuduzeInferenceUploadManager::CanAnalyze(const TPhotoData* Record) const
{
    if (!IsActive() || Record == nullptr || Record->Thumbnail == nullptr) return false;
    const TLockedDib thumbnail(Record->Thumbnail);
    // Judges by the thumbnail's depth: 8 bits per pixel passes, a 24-bit thumbnail does not.
    return thumbnail && thumbnail.Info() != nullptr && thumbnail.Info()->biBitCount == 8;
}

bool TRovuduzeInferenceUploadManager::IsAutoAnalyzed(const TPhotoData* Record) const
{
    if (!IsActive() || !cfg_.autoanalyze || !CanAnalyze(Record)) return false;
    const int32_t position = Record->PocketIndex;
    // Positions 0 to 9999 except 2 follow autoanalyze_io, and 21000 to 21999 follow
    // autoanalyze_pan. So 21500 needs the second switch, while 2 and 10000 are never sent
    // automatically.
    const bool intraOral = position >= 0 && position <= 9999 && position != 2;
    const bool panoramic = position >= 21000 && position <= 21999;
    return (cfg_.autoanalyze_io && intraOral) || (cfg_.autoanalyze_pan && panoramic);
}

void TRovuduzeInferenceUploadManager::AddImage(const TPhotoData& Record)
{
    if (!IsActive() || host_ == nullptr || !CanAnalyze(&Record)) return;
    int32_t clinicId = 0;
    std::string patientId;
    std::string linkId;
    // Takes images of the open patient alone; the same call yields the link identifier that the
    // export needs.
    if (!host_->OpenPatient(clinicId, patientId, linkId) || Record.PatientId != patientId) return;
    const std::string key = TImageToAnalyzeRovuduze::ItemKey(Record.ClinicId, Record.PatientId, Record.ImageId);
    // An entry stays queued while its upload runs, so asking again for a waiting or running image
    // changes nothing.
    if (queue_.count(key) != 0) return;
    auto item = std::make_unique<TImageToAnalyzeRovuduze>();
    item->ClinicId = Record.ClinicId;
    item->VNumber = Record.VNumber;
    item->ImageId = Record.ImageId;
    item->PatientId = Record.PatientId;
    item->PatientLinkId = linkId;
    // Fixed at queueing time, so a later settings change does not alter this image.
    item->UploadFiltered = cfg_.UploadFiltered;
    queue_.emplace(key, std::move(item));
    StartThreads();
}

void TRovuduzeInferenceUploadManager::AddImageIfAuto(const TPhotoData& Record)
{
    if (IsActive() && IsAutoAnalyzed(&Record)) AddImage(Record);
}

void TRovuduzeInferenceUploadManager::StartThreads()
{
    if (!IsActive() || host_ == nullptr) return;
    // Starts waiting images until the limit is reached: with MaxThreads 2 and three images, the
    // third waits for a ThreadFinished. The signed comparison makes a negative limit start none;
    // an unsigned one would turn it into a huge number.
    for (auto entry = queue_.begin(); entry != queue_.end() && static_cast<int64_t>(threads_.size()) < cfg_.MaxThreads;) {
        TImageToAnalyzeRovuduze& item = *entry->second;
        if (item.Progress != TImageToAnalyzeRovuduze::Waiting) {
            ++entry;
            continue;
        }
        try {
            if (!item.Prepared) item.Prepare(*host_);
            threads_.push_back(std::make_unique<TRovuduzeInferenceUploadThread>(item, *window_, cfg_, nextSerial_++, cfg_.cafile));
            // Set once the thread exists; from then on later passes skip the entry, which stays in
            // the queue because the thread refers to it.
            item.Progress = TImageToAnalyzeRovuduze::ThreadStarted;
            ++entry;
        } catch (const std::exception& error) {
            // An image that cannot be sent must not hold up the images queued after it.
            LogLink(Format("Rovuduze Inference: image dropped from the queue (%s): %s", ItemText(item), error.what()),
                    llWarning);
            entry = queue_.erase(entry);
        }
    }
}

void TRovuduzeInferenceUploadManager::ThreadFinished(uint64_t Serial)
{
    if (!IsActive()) return;
    const auto found = std::find_if(threads_.begin(), threads_.end(),
                                    [Serial](const auto& Thread) { return Thread->Serial == Serial; });
    // A thread stopped and freed meanwhile: its report is dropped.
    if (found == threads_.end()) return;
    // Taken out of the list first, which frees its slot and keeps it from being stopped a second
    // time if OnResult removes the patient or switches the link off.
    std::unique_ptr<TRovuduzeInferenceUploadThread> thread = std::move(*found);
    threads_.erase(found);
    thread->Stop();  // it has ended already: this only joins it
    TImageToAnalyzeRovuduze& item = thread->Item;
    // OnResult may close the patient or switch the link off, freeing the item.
    const std::string key = item.Key();
    // The entry remains queued until after OnResult; being no longer Waiting, it is not started
    // again by a StartThreads call in between.
    item.Progress = TImageToAnalyzeRovuduze::Finished;
    Log(Format("Rovuduze Inference upload thread finished (%s)", ItemText(item)));

    int32_t clinicId = 0;
    std::string patientId;
    std::string linkId;
    // The user may have changed patients during the upload. The outcome is then discarded, but the
    // entry is still removed below.
    if (host_ != nullptr && host_->OpenPatient(clinicId, patientId, linkId) && clinicId == item.ClinicId &&
        patientId == item.PatientId) {
        if (TPhotoData* record = host_->FindOpenPhoto(item.ImageId)) {
            TObRovuduzeInferenceData& data = *record->Inference;
            if (thread->Result) {
                SetFromResult(data, *thread->Result);
            } else {
                data.ClearTensors();
                data.State = TObRovuduzeInferenceData::StateFailed;
                data.ErrorText = thread->ErrorText.empty() ? "Unknown error" : thread->ErrorText;
                Log(thread->ErrorText.empty() ? std::string("Upload thread no result and no exception")
                                              : "Upload thread exception: " + thread->ErrorText);
            }
            if (OnResult) OnResult(*this, *record);
        }
    }
    thread.reset();
    // Erasing by key does nothing if OnResult has already emptied the queue, where using item
    // would touch freed memory.
    queue_.erase(key);
    StartThreads();
}

void TRovuduzeInferenceUploadManager::RemovePatient(int32_t ClinicId, const std::string& PatientId)
{
    // Threads go before their queue entries, which they refer to. Counting down keeps the indices
    // still to be visited valid after an erase.
    for (size_t i = threads_.size(); i-- > 0;) {
        const TImageToAnalyzeRovuduze& item = threads_[i]->Item;
        if (item.ClinicId != ClinicId || item.PatientId != PatientId) continue;
        Log(Format("Stopping Rovuduze Inference upload thread (%s)", ItemText(item)));
        threads_[i]->Stop();
        threads_.erase(threads_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (auto entry = queue_.begin(); entry != queue_.end();) {
        if (entry->second->ClinicId == ClinicId && entry->second->PatientId == PatientId)
            entry = queue_.erase(entry);
        else
            ++entry;
    }
}

TRovuduzeInferenceUploadManager* GetRovuduzeInferenceUploadManager(bool Create)
{
    // With Create false a missing manager gives null, so callers can ask without bringing one into
    // being.
    if (!GlobalManager() && Create) GlobalManager() = std::make_unique<TRovuduzeInferenceUploadManager>();
    return GlobalManager().get();
}

// The destructor deactivates the link, so this waits for running uploads to end. A later call with
// Create true makes a new manager.
void FreeRovuduzeInferenceUploadManager() { GlobalManager().reset(); }

}  // namespace orbenta
