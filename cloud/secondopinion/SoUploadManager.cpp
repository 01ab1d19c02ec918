/*
 * Queues images for analysis and feeds them one at a time to the link, which does the transfer.
 * AddImage claims the image for this workstation in the database, queues it and calls
 * ProcessQueue, which a one-second timer then repeats while items remain. The link's state changes
 * only copy the analysis into the current item and set changed_; ProcessQueue publishes it later,
 * to the open patient's record or to the database. current_ points into queue_, so it has to be
 * cleared whenever its item goes.
 */
#include "cloud/secondopinion/SoUploadManager.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

namespace {

using D = TSecondOpinionDataState;

// Date-times count in days, so a difference times this gives seconds.
constexpr double SecondsPerDay = 24.0 * 60 * 60;

// Throws instead of returning null, so callers can use the result without a test; UpdateOf does
// the same for writing.
IntfPtr<IO3DbReadConnection> ReadOf(ISoUploadHost& Host)
{
    IntfPtr<IO3DbReadConnection> read = Host.ReadConnection();
    if (!read) throw Exception("Zezora Vidiviv: no database is open");
    return read;
}

IntfPtr<IO3DbUpdateConnection> UpdateOf(ISoUploadHost& Host)
{
    IntfPtr<IO3DbUpdateConnection> update = Host.UpdateConnection();
    if (!update) throw Exception("Zezora Vidiviv: no database is open");
    return update;
}

// Clinic and patient must both match, and an open patient with an empty id counts as none.
bool IsOpenPatient(ISoUploadHost& Host, int32_t ClinicId, const std::string& PatientId)
{
    const TPatientData* open = Host.OpenPatient();
    return open != nullptr && !open->PatientID.empty() && Host.OpenClinicId() == ClinicId &&
           open->PatientID == PatientId;
}

// The image data of a record stored in another form than a plain DIB, as JPEG of quality 90.
void ReencodeAsJpeg(TDbImage2D& Image)
{
    const TDbImageBlob blob = Image.GetImageBitmap();
    if (blob.Format == StoredFormatDib || blob.Format == StoredFormatDib2) return;
    HGLOBAL dib = nullptr;
    size_t dibSize = 0;
    // On failure here or in the compression below, the image keeps its stored form and flags.
    if (!GetExpandedDib(blob.Flags, blob.Handle, BlobByteCount(blob), dibSize, blob.Format, dib, true, 2)) return;
    TCompressionSetting setting;
    MakeCompressionParams(CompressionJpeg, 90, setting);
    // An upright file: the link uploads a JPEG as it lies.
    TPhotoData& photo = Image.PhotoData();
    const uint32_t flags = photo.Flags | ImageFlagNormalRows | ImageFlagJpegData;
    size_t size = 0;
    HGLOBAL jpeg = CompressDibToStoredJpeg(dib, setting.Quality, flags, size, 2);
    // Freed before the result is tested, so that a failed compression releases it as well.
    GlobalFree(dib);
    if (jpeg == nullptr) return;
    // The flags change only once the JPEG exists, so that flags and data keep describing each
    // other.
    photo.Flags = flags;
    TDbImageBlob encoded;
    encoded.Kind = DbBlobImage;
    encoded.Handle = jpeg;
    encoded.Size = static_cast<int32_t>(size);
    encoded.Format = StoredFormatJpeg;
    Image.SetImageBitmap(encoded);
}

}  // namespace

// ---- TImageToAnalyze ----------------------------------------------------------------------------

TImageToAnalyze::TImageToAnalyze() = default;
TImageToAnalyze::~TImageToAnalyze() = default;

// Gives for example "3:P17:v2". It is built from PatientLinkId, not the PatientId used as key, and
// serves messages only; items are found by FindQueued's key.
std::string TImageToAnalyze::ItemLabel() const
{
    return std::to_string(ClinicId) + ":" + PatientLinkId + ":v" + std::to_string(VNumber);
}

// The pause between attempts grows with the time since the first one: 30 seconds during the first
// 5 minutes, then 5 minutes, from half an hour on 15 minutes, and after an hour one hour. First
// tried at 10:00:00 and last at 10:01:30, an item checked at 10:07:00 is 7 minutes old, so its
// pause is 300 seconds; 330 have passed and it is due. An item not loaded yet is due at once.
bool TImageToAnalyze::IsDue(TDateTime Time) const
{
    if (!Loaded || FirstAttempt == 0) return true;
    const double minutes = std::floor((Time - FirstAttempt) * 24 * 60);
    const double pause = minutes < 5 ? 30 : minutes < 30 ? 300 : minutes < 60 ? 900 : 3600;
    return (Time - LastAttempt) * SecondsPerDay > pause;
}

// FirstAttempt is set once and then kept, since IsDue derives the growing pause from it.
void TImageToAnalyze::MarkTried(TDateTime Time)
{
    if (FirstAttempt == 0) FirstAttempt = Time;
    LastAttempt = Time;
}

// An analysis that ended in an error needs the pixels only if a retry was asked for; in the states
// not listed the record alone is loaded.
bool TImageToAnalyze::NeedsImageData(TSecondOpinionDataState State) const
{
    switch (State) {
    case D::sodastNone:
    case D::sodastImageUploading:
    case D::sodastQueued:
    case D::sodastProcessing: return true;
    case D::sodastImageUploadError:
    case D::sodastImageAnalyzeError: return Retry;
    default: return false;
    }
}

// Makes the item ready for the link. False means that another workstation owns the image, whose
// name is then in OtherWorkstation; a missing patient or database raises. A loaded item is not
// read again: only a stored record that has changed and now belongs to someone else turns it away.
bool TImageToAnalyze::Prepare(ISoUploadHost& Host, std::string& OtherWorkstation)
{
    OtherWorkstation.clear();
    const std::string workstation = Host.WorkstationName();
    if (Loaded) {
        TDbImage2D stored(GlobalLangManager.get());
        if (Host.CheckIfImageHasChanged(*Image, stored) &&
            !TSecondOpinionUploadManager::IsOwnedByThisWorkstation(*stored.PhotoData().SecondOpinion, workstation)) {
            OtherWorkstation = stored.PhotoData().SecondOpinion->WorkStation;
            return false;
        }
        return true;
    }
    Patient = std::make_unique<TDbPatient>();
    Image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
    TPatientData& patient = Patient->Data();
    patient.DentistID = ClinicId;
    patient.PatientID = PatientId;
    const IntfPtr<IO3DbReadConnection> read = ReadOf(Host);
    // The open patient's data spare a database read; otherwise the patient must exist in the
    // database.
    if (IsOpenPatient(Host, ClinicId, PatientId)) {
        const TPatientData& open = *Host.OpenPatient();
        patient.PatientSrcID = open.PatientSrcID;
        patient.FirstName = open.FirstName;
        patient.LastName = open.LastName;
        patient.BirthDate = open.BirthDate;
    } else if (!read->SelectPatient(ClinicId, PatientId, *Patient, false)) {
        throw Exception(Format("Patient \"%d:%s\" not found", ClinicId, PatientId));
    }
    Analysis.Clear();
    // The record is read without pixels first, so that ownership and state are known before the
    // much larger image data is fetched.
    read->SelectImage2D(ClinicId, PatientId, ImageId, *Image, rmFullRecord);
    const TSecondOpinionData& analysis = *Image->PhotoData().SecondOpinion;
    if (!TSecondOpinionUploadManager::IsOwnedByThisWorkstation(analysis, workstation)) {
        OtherWorkstation = analysis.WorkStation;
        return false;
    }
    if (NeedsImageData(analysis.State)) {
        read->SelectImage2D(ClinicId, PatientId, ImageId, *Image, rmFullRecord | rmImageData);
        if (JpegVariant) ReencodeAsJpeg(*Image);
    }
    // Set last, so an item that was refused or failed on the way doesn't count as loaded.
    Loaded = true;
    return true;
}

// ---- TSecondOpinionUploadManager --------------------------------------------------------------

TSecondOpinionUploadManager::TSecondOpinionUploadManager(ISoUploadHost& Host)
    : host_(Host), link_(std::make_unique<TSecondOpinionLink>()), timer_(new QTimer(this))
{
    setObjectName("SoUploadManager");
    timer_->setInterval(1000);
    timer_->setSingleShot(false);
    connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
    link_->WorkstationName = [this] { return host_.WorkstationName(); };
    link_->OnStateChange = [this](TSecondOpinionLink&, TSecondOpinionLinkState Old, TSecondOpinionLinkState New) {
        LinkStateChanged(Old, New);
    };
    link_->OnError = [this](TSecondOpinionLink&, const std::string& Text) {
        if (OnError) OnError(*this, Text);
    };
}

TSecondOpinionUploadManager::~TSecondOpinionUploadManager()
{
    // The link's state changes while it stops must not reach a half-destroyed queue.
    link_->OnStateChange = nullptr;
    link_->OnError = nullptr;
    SetActive(false);
}

// When switching off, the link stops before current_ and the queue are dropped, because it was
// started with references to the current item's patient and image and its callbacks use that item.
void TSecondOpinionUploadManager::SetActive(bool Value)
{
    if (Value == link_->IsActive()) return;
    if (Value) {
        link_->SetActive(true);
        return;
    }
    timer_->stop();
    link_->SetActive(false);
    current_ = nullptr;
    queue_.clear();
}

bool TSecondOpinionUploadManager::IsLinkActive() { return link_->IsActive(); }

bool TSecondOpinionUploadManager::TimerActive() const { return timer_->isActive(); }

// The thumbnail's bit depth decides, so the full image need not be loaded; only 8 bits per pixel
// qualify.
bool TSecondOpinionUploadManager::CanAnalyze(const TPhotoData& Record)
{
    if (!IsLinkActive() || Record.Thumbnail == nullptr) return false;
    const TLockedDib thumbnail(Record.Thumbnail);
    return thumbnail && thumbnail.Info() != nullptr && thumbnail.Info()->biBitCount == 8;
}

bool TSecondOpinionUploadManager::IsAutoAnalyzed(const TPhotoData& Record)
{
    const TSecondOpinionCfg& cfg = GetConfig();
    if (!IsLinkActive() || !cfg.autoanalyze || !CanAnalyze(Record)) return false;
    const int32_t position = Record.PocketIndex;
    // Each range has its own switch. With autoanalyze_io set, index 3 qualifies but 2 does not;
    // 21000 to 21999 depend on autoanalyze_pan.
    return (cfg.autoanalyze_io && position >= 0 && position <= 9999 && position != 2) ||
           (cfg.autoanalyze_pan && position >= 21000 && position <= 21999);
}

// Clinic, patient and image id form the key; version number and link id are not compared. The
// index holds only until the queue changes, and -1 means not queued.
int32_t TSecondOpinionUploadManager::FindQueued(int32_t ClinicId, const std::string& PatientId,
                                                const std::string& ImageId)
{
    for (size_t i = 0; i < queue_.size(); ++i) {
        const TImageToAnalyze& item = *queue_[i];
        if (item.ClinicId == ClinicId && item.PatientId == PatientId && item.ImageId == ImageId)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// An empty name means nobody has claimed the image, so any workstation may take it. Case is
// ignored: "WS-1" and "ws-1" are the same owner.
bool TSecondOpinionUploadManager::IsOwnedByThisWorkstation(const TSecondOpinionData& Data,
                                                           const std::string& ThisWorkstation)
{
    return Data.WorkStation.empty() || AnsiLowerCase(Data.WorkStation) == AnsiLowerCase(ThisWorkstation);
}

bool TSecondOpinionUploadManager::IsOwnedByThisWorkstation(const TSecondOpinionData& Data)
{
    return IsOwnedByThisWorkstation(Data, host_.WorkstationName());
}

// True when the image was queued, or was queued already and is now marked for retry; false for a
// plain duplicate or, without Force, an image another workstation owns. Database errors propagate
// and leave the queue as it was.
bool TSecondOpinionUploadManager::AddImage(int32_t ClinicId, const std::string& PatientId, bool Force, bool Retry,
                                           int32_t VNumber, const std::string& ImageId,
                                           const std::string& PatientLinkId)
{
    if (!IsLinkActive()) throw Exception("Zezora Vidiviv Manager is not active");
    if (const int32_t index = FindQueued(ClinicId, PatientId, ImageId); index >= 0) {
        TImageToAnalyze& item = *queue_[static_cast<size_t>(index)];
        // The waiting item only gets the mark; it keeps its place and its pause.
        if (Retry) {
            item.Retry = true;
            return true;
        }
        LogLink(Format("Image (%s) is already in Zezora Vidiviv queue", item.ItemLabel()), 1);
        return false;
    }
    TDbImage2D stored(GlobalLangManager.get());
    ReadOf(host_)->SelectImage2D(ClinicId, PatientId, ImageId, stored, rmFullRecord);
    TSecondOpinionData& analysis = *stored.PhotoData().SecondOpinion;
    if (!Force && !IsOwnedByThisWorkstation(analysis)) return false;
    // An analysis already under way keeps its state and only gets a new command time; only a fresh
    // image becomes queued.
    if (analysis.State != D::sodastNone)
        analysis.LastCmdTm = Clock();
    else
        analysis.SetState(D::sodastQueued);
    analysis.WorkStation = host_.WorkstationName();
    // The claim is stored before the item is queued, so that other workstations reading the record
    // see the owner before work begins here.
    UpdateOf(host_)->UpdateImage2D(stored, true, false, false);
    EnqueueItem(ClinicId, PatientId, PatientLinkId, ImageId, VNumber, Retry);
    ProcessQueue();
    return true;
}

bool TSecondOpinionUploadManager::AddImage(int32_t ClinicId, const std::string& PatientId,
                                           const std::string& PatientSrcId, const std::string& ImageId,
                                           int32_t VNumber, bool Mark, bool Force)
{
    // The arguments change places: Mark is passed as Retry and PatientSrcId as the link id.
    return AddImage(ClinicId, PatientId, Force, Mark, VNumber, ImageId, PatientSrcId);
}

// Doesn't look for duplicates; AddImage has done so with FindQueued. The upload variant is read
// here, so a later change of the configuration doesn't affect items already queued.
void TSecondOpinionUploadManager::EnqueueItem(int32_t ClinicId, const std::string& PatientId,
                                              const std::string& PatientLinkId, const std::string& ImageId,
                                              int32_t VNumber, bool Retry)
{
    auto item = std::make_unique<TImageToAnalyze>();
    item->ClinicId = ClinicId;
    item->PatientId = PatientId;
    item->PatientLinkId = PatientLinkId;
    item->ImageId = ImageId;
    item->VNumber = VNumber;
    item->Retry = Retry;
    item->JpegVariant = GetConfig().uploadvariant == 1;
    LogLink(Format("Adding image (%s) to Zezora Vidiviv queue", item->ItemLabel()), 1);
    queue_.push_back(std::move(item));
}

void TSecondOpinionUploadManager::QueueCurrentPatient()
{
    TPatientData* open = host_.OpenPatient();
    if (!IsLinkActive() || open == nullptr || open->PatientID.empty() || host_.OpenClinicId() == 0) return;
    // Adding processes the queue, which may change the list's records: the keys are taken first.
    struct TKey {
        std::string ImageId;
        int32_t VNumber;
    };
    std::vector<TKey> keys;
    for (int32_t i = 0; i < open->Photos.Count(); ++i) {
        const TPhotoData& photo = *open->Photos.GetPhotoData(i);
        switch (photo.SecondOpinion->State) {
        case D::sodastImageUploading:
        case D::sodastImageUploaded:
        case D::sodastImageAnalyzed:
        case D::sodastQueued:
        case D::sodastProcessing:
        case D::sodastImageUploadedAndNotProcessed:
        case D::sodastImageAnalysisNotReady:
            // Images claimed by another workstation are left to it.
            if (IsOwnedByThisWorkstation(*photo.SecondOpinion)) keys.push_back({photo.ImageId, photo.VNumber});
            break;
        default: break;
        }
    }
    const int32_t clinic = host_.OpenClinicId();
    const std::string patientId = open->PatientID, linkId = open->PatientSrcID;
    for (const TKey& key : keys) {
        // Caught for each image, so that one failure is reported and the rest are still queued.
        try {
            AddImage(clinic, patientId, false, false, key.VNumber, key.ImageId, linkId);
        } catch (const std::exception& e) {
            if (OnError) OnError(*this, e.what());
        }
    }
}

void TSecondOpinionUploadManager::RemovePatient(int32_t ClinicId, const std::string& PatientId)
{
    // The link works on the item's own patient and image, so it must be stopped before the item is
    // destroyed below.
    if (link_->IsBusy() && current_ != nullptr && current_->ClinicId == ClinicId && current_->PatientId == PatientId) {
        link_->Stop(true);
        current_ = nullptr;
    }
    // Runs backwards, so that erasing an entry doesn't shift those still to be visited.
    for (size_t i = queue_.size(); i-- > 0;) {
        const TImageToAnalyze& item = *queue_[i];
        if (item.ClinicId != ClinicId || item.PatientId != PatientId) continue;
        if (current_ == &item) current_ = nullptr;
        queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The pointer belongs to the open patient's list and must not be kept beyond changes to it. Null
// means that this patient isn't open or the list lacks the image.
TPhotoData* TSecondOpinionUploadManager::OpenRecordOf(const TImageToAnalyze& Item)
{
    if (!IsOpenPatient(host_, Item.ClinicId, Item.PatientId)) return nullptr;
    TPatientData& open = *host_.OpenPatient();
    const int index = open.Photos.IndexOf(Item.ImageId);
    return index >= 0 ? open.Photos.GetPhotoData(index) : nullptr;
}

// Checks the stored record again, since another workstation may have taken the image during the
// run. If so, the open patient's record receives that workstation's analysis, so that it shows the
// current owner's state; stopping the link or dropping the item is left to the caller.
bool TSecondOpinionUploadManager::ClaimedElsewhere(TImageToAnalyze& Item)
{
    if (!Item.Image) return false;
    TDbImage2D stored(GlobalLangManager.get());
    if (!host_.CheckIfImageHasChanged(*Item.Image, stored)) return false;
    const TSecondOpinionData& analysis = *stored.PhotoData().SecondOpinion;
    if (IsOwnedByThisWorkstation(analysis)) return false;
    if (TPhotoData* record = OpenRecordOf(Item)) record->SecondOpinion->Assign(analysis, false);
    return true;
}

// Hands on the analysis in one of two ways. With a listener and the image in the open patient's
// list, the record is updated and the listener called, with no database write here; when there is
// no listener or the patient isn't open, the database record is updated.
void TSecondOpinionUploadManager::Publish(TImageToAnalyze& Item)
{
    // The copy follows the image's record here: publishing a copy from before the run (or an
    // empty one, before the first state change) would write an outdated analysis.
    if (Item.Image) Item.Analysis.Assign(*Item.Image->PhotoData().SecondOpinion, true);
    TPhotoData* record = OnImageChanged ? OpenRecordOf(Item) : nullptr;
    if (record != nullptr) {
        record->SecondOpinion->Assign(Item.Analysis, false);
        OnImageChanged(*this, Item, *record);
        return;
    }
    Item.Retry = false;
    // Reached with a listener and the patient open only if the list lacks the image; nothing is
    // written then.
    if (OnImageChanged && IsOpenPatient(host_, Item.ClinicId, Item.PatientId)) return;
    // Read afresh, so that only the analysis is replaced and other changes stored meanwhile
    // survive.
    TDbImage2D stored(GlobalLangManager.get());
    ReadOf(host_)->SelectImage2D(Item.ClinicId, Item.PatientId, Item.ImageId, stored, rmFullRecord);
    stored.PhotoData().SecondOpinion->Assign(Item.Analysis, false);
    UpdateOf(host_)->UpdateImage2D(stored, true, false, false);
}

void TSecondOpinionUploadManager::RemoveItem(size_t Index)
{
    LogLink(Format("Removing image (%s) from Zezora Vidiviv queue", queue_[Index]->ItemLabel()), 1);
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(Index));
}

// One step of the queue: publish the progress of a running item, or finish the last one and start
// the next that is due. It starts at most one item, and each path leaves the timer running exactly
// when items remain.
void TSecondOpinionUploadManager::ProcessQueue()
{
    if (queue_.empty()) {
        timer_->stop();
        return;
    }
    if (link_->IsBusy()) {
        if (current_ != nullptr && changed_) {
            try {
                if (ClaimedElsewhere(*current_))
                    link_->Stop(false);
                else
                    Publish(*current_);
            } catch (const std::exception& e) {
                if (OnError) OnError(*this, Format("Error analyzing image %s: %s", current_->ItemLabel(), e.what()));
            }
            // Cleared after a failure too, so the same error isn't reported every second; the next
            // state change tries again.
            changed_ = false;
        }
        timer_->start();
        return;
    }
    // The link is idle here, so a current item means that its run has ended. The search goes on
    // from its place: with A, B, C queued and B finished, C is looked at next and A waits for a
    // later call, so early items can't starve the later ones.
    size_t start = 0;
    if (current_ != nullptr) {
        const auto found = std::find_if(queue_.begin(), queue_.end(), [this](const auto& I) { return I.get() == current_; });
        if (found != queue_.end()) {
            start = static_cast<size_t>(found - queue_.begin());
            bool keep = false;
            try {
                if (!ClaimedElsewhere(*current_)) {
                    Publish(*current_);
                    // The service has no result yet in these states, so the item stays queued and
                    // IsDue spaces its next attempts.
                    keep = link_->State() == TSecondOpinionLinkState::solstNotProcessed ||
                           link_->State() == TSecondOpinionLinkState::solstAnalyzeNotReady;
                }
            } catch (const std::exception& e) {
                if (OnError) OnError(*this, Format("Error analyzing image %s: %s", current_->ItemLabel(), e.what()));
            }
            if (keep)
                ++start;
            else
                RemoveItem(start);
        }
        current_ = nullptr;
    }
    const TDateTime now = Clock();
    // The index advances only past items that aren't due, since a removal brings the next one to
    // the same place.
    for (size_t i = start; i < queue_.size();) {
        TImageToAnalyze& item = *queue_[i];
        if (!item.IsDue(now)) {
            ++i;
            continue;
        }
        // Set before the start, because state changes of the link are credited to current_.
        current_ = &item;
        item.MarkTried(now);
        changed_ = false;
        try {
            std::string other;
            if (item.Prepare(host_, other)) {
                LogLink(Format("Processing image (%s) in Zezora Vidiviv queue", item.ItemLabel()), 1);
                TSecondOpinionData& analysis = *item.Image->PhotoData().SecondOpinion;
                // Published before the link starts, so the image shows as in work without waiting
                // for the first state change.
                if (analysis.State == D::sodastNone || analysis.State == D::sodastQueued) {
                    analysis.SetState(D::sodastProcessing);
                    Publish(item);
                }
                analysis.LastCmdTm = now;
                link_->Start(*item.Patient, *item.Image);
                break;
            }
            LogLink(Format("Removing image (%s) in Zezora Vidiviv queue, because it is processed by workstation '%s'",
                           item.ItemLabel(), other),
                    1);
            current_ = nullptr;
            queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
        } catch (const std::exception& e) {
            // Copied first, because removing the entry destroys the object that item refers to.
            const std::string label = item.ItemLabel();
            current_ = nullptr;
            RemoveItem(i);
            if (OnError) OnError(*this, Format("Error analyzing image %s: %s", label, e.what()));
        }
    }
    // The timer runs only while there is work.
    if (queue_.empty())
        timer_->stop();
    else
        timer_->start();
}

void TSecondOpinionUploadManager::TimerTick()
{
    // Stopped so that no further tick arrives during processing; ProcessQueue starts it again if
    // items remain, and with an inactive link it stays off.
    timer_->stop();
    if (IsLinkActive()) ProcessQueue();
}

// Needs a current item with a loaded image. Only a different state counts as a change, and it is
// merely noted: ProcessQueue does the publishing, outside the link's callback.
void TSecondOpinionUploadManager::SyncAnalysisData()
{
    const TSecondOpinionData& analysis = *current_->Image->PhotoData().SecondOpinion;
    if (analysis.State == current_->Analysis.State) return;
    current_->Analysis.Assign(analysis, true);
    changed_ = true;
}

void TSecondOpinionUploadManager::LinkStateChanged(TSecondOpinionLinkState OldState,
                                                   TSecondOpinionLinkState NewState)
{
    if (current_ != nullptr && current_->Image) {
        SyncAnalysisData();
        // The first state change uses up the retry mark, so a retry request counts once.
        current_->Retry = false;
    }
    LogLink(SoLinkStateName(OldState) + " to " + SoLinkStateName(NewState), 1);
}

}  // namespace orbenta
