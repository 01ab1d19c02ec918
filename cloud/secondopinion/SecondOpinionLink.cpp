/*
 * Takes one image at a time through post, upload, query and the building of the response cache, as
 * a state machine on the main thread. SetState calls StateChanged, which does the next short piece
 * at once or starts a step on the worker. When a step ends, its serial comes back through the
 * handOver_ queue, and ThreadTerminated moves the state from executing to done. The done methods
 * copy the step's results into the image's analysis record and the check methods judge that
 * record, so Start can resume from stored replies.
 */
#include "cloud/secondopinion/SecondOpinionLink.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstdio>

#include "cloud/secondopinion/SecondOpinionApi.h"
#include "cloud/secondopinion/SoLinkThreads.h"
#include "cloud/secondopinion/SoTokenFile.h"
#include "foundation/net/HttpProxy.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/util/IsoDates.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/ImageFileHelpers.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/records/SecondOpinionData.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

namespace {

using S = TSecondOpinionLinkState;
using D = TSecondOpinionDataState;

// Indexed by the numeric value of the state, so the order must follow the enumeration. IsBusy and
// the names FailTo11 and FailTo20 count the same way: 11 is solstUploadError, 20 is
// solstAnalyzeError.
constexpr std::array<const char*, 26> SoLinkStateNames{
    "solstNone",
    "solstStartPostImageThread",
    "solstPostImageThreadExecuting",
    "solstPostImageThreadDone",
    "solstPostImageCheckResponse",
    "solstPostImageOk",
    "solstStartPostImageToAmazonThread",
    "solstPostImageToAmazonThreadExecuting",
    "solstPostImageToAmazonThreadDone",
    "solstPostImageToAmazonCheckResponse",
    "solstPostImageToAmazonOk",
    "solstUploadError",
    "solstStartGetImageThread",
    "solstGetImageThreadExecuting",
    "solstGetImageThreadDone",
    "solstGetImageCheckResponse",
    "solstAnalyzeReady",
    "solstNotProcessed",
    "solstAnalyzeNotReady",
    "solstAnalysisInterimResult",
    "solstAnalyzeError",
    "solstStartCreateResponseCacheThread",
    "solstCreateResponseCacheThreadExecuting",
    "solstCreateResponseCacheThreadDone",
    "solstResponseCacheCreated",
    "solstResponseCacheCreationFailed",
};

// How long a result may be asked again for an image posted before: 30 minutes.
constexpr double SoRepostAfterDays = 30.0 / (24 * 60);

// The shared Config folder with a trailing delimiter; empty without a data folder.
std::string SoSharedConfigFolder()
{
    // The cast gives null without a manager or with one of another class. The empty folder then
    // turns the token file off in StartStep.
    auto* settings = dynamic_cast<TObSettingsMgr*>(ObSettingsMgr);
    return settings != nullptr ? settings->GetConfigFolder() : std::string();
}

std::unique_ptr<TCustomIniFile> OpenSoCommonIni()
{
    if (ObSettingsMgr == nullptr) throw Exception("Zezora Vidiviv settings: no settings manager");
    return ObSettingsMgr->OpenDbIni("commoncfg", GROUP_COMMONSETTINGS);
}

void WriteNewFile(const std::string& FileName, const std::vector<uint8_t>& Data)
{
    // Creates the file or fails: O_EXCL refuses a name that exists, so SaveImageToFile removes the
    // old file first. Only the owner may read or write the new one.
    const int fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw EFCreateError::ForFile(FileName, SysErrorMessage(errno));
    size_t written = 0;
    // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from where it stopped.
    while (written < Data.size()) {
        const ssize_t n = ::write(fd, Data.data() + written, Data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Kept before close, which may change errno.
            const int error = errno;
            ::close(fd);
            throw EWriteError(Format("Cannot write file \"%s\". %s", FileName, SysErrorMessage(error)));
        }
        written += static_cast<size_t>(n);
    }
    ::close(fd);
}

// A block of its own with the bytes, for the decoders.
HGLOBAL BlockOf(const std::vector<uint8_t>& Data)
{
    // The caller owns the block and frees it with GlobalFree.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, Data.size());
    if (block == nullptr) throw EOutOfMemory();
    if (!Data.empty()) {
        std::copy(Data.begin(), Data.end(), static_cast<uint8_t*>(GlobalLock(block)));
        GlobalUnlock(block);
    }
    return block;
}

}  // namespace

std::string SoLinkStateName(TSecondOpinionLinkState State)
{
    const auto index = static_cast<size_t>(State);
    // A value past the table still gets a usable name: 26 gives "solst26".
    return index < SoLinkStateNames.size() ? SoLinkStateNames[index] : "solst" + std::to_string(index);
}

TSecondOpinionLink::TSecondOpinionLink() : api_(std::make_unique<TSecondOpinionApi>())
{
    // Both handlers run on the thread that makes the call, which is the worker while a step runs.
    // They therefore use only what StartStep prepared, and hand log lines and settings over to the
    // main thread.
    api_->OnTokenNeeded = [this](TSecondOpinionApi&) { LoadCachedToken(); };
    api_->OnTokenReceived = [this](TSecondOpinionApi&, const std::string& Reply) { SaveCachedToken(Reply); };
}

// Waits for a running step, since the steps hold references to the client and the worker that are
// about to go.
TSecondOpinionLink::~TSecondOpinionLink() { SetActive(false); }

// window_ doubles as the mark of an active link.
bool TSecondOpinionLink::IsActive() const { return window_ != nullptr; }

void TSecondOpinionLink::EnsureActive()
{
    if (!window_) SetActive(true);
}

void TSecondOpinionLink::SetActive(bool Value)
{
    if (Value == IsActive()) return;
    if (Value) {
        LogLink("Activating Zezora Vidiviv link", 1);
        window_ = std::make_unique<QObject>();
        window_->setObjectName("SoLinkWindow");
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ < 0) throw Exception("Zezora Vidiviv link: " + SysErrorMessage(errno));
        // Owned by window_ and deleted with it; wakeNotifier_ is only a second pointer to it.
        wakeNotifier_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, window_.get());
        // Runs DrainHandOver on the main thread when the eventfd becomes readable. With window_ as
        // the context, the connection ends with the window.
        QObject::connect(wakeNotifier_, &QSocketNotifier::activated, window_.get(), [this] { DrainHandOver(); });
        worker_ = std::make_unique<TSoWorker>();
        worker_->OnFinished = [this](TSoThread& Step) {
            // The serial is handed over and not the step, because the step may be retired and
            // freed before the main thread gets to the message.
            const uint64_t serial = Step.Serial;
            PostToMain([this, serial] { ThreadTerminated(serial); });
        };
        LoadConfig();
        return;
    }
    LogLink("Deactivating Zezora Vidiviv link", 1);
    // Without a current step, ThreadTerminated ignores any end still in the queue.
    // FreeRetiredThreads then blocks until the running call is over, and only after that may the
    // worker go.
    RetireCurrent();
    LogLink("Freeing Zezora Vidiviv link threads", 1);
    FreeRetiredThreads();
    LogLink("Zezora Vidiviv link threads freed", 1);
    worker_.reset();
    // What the worker handed over before it ended (log lines, the token's time) is still taken;
    // the ends of detached steps change nothing.
    DrainHandOver();
    // The notifier goes with the window and must be gone before the descriptor it watches is
    // closed.
    window_.reset();
    wakeNotifier_ = nullptr;
    ::close(wakeFd_);
    wakeFd_ = -1;
    // Settings that waited for a step's end can be applied now, as no step is left.
    if (configPending_) ApplyConfig();
}

bool TSecondOpinionLink::IsBusy() const
{
    const auto s = static_cast<int>(state_);
    // States by number: 1 to 10 are post and upload, 12 to 15 the query, 21 to 23 the cache. In
    // 11, 17 to 20, 24 and 25 the link rests, and a new Start is allowed.
    return (s >= 1 && s <= 10) || (s >= 12 && s <= 15) || (s >= 21 && s <= 23);
}

void TSecondOpinionLink::LoadConfig()
{
    // A failed read is only logged; what cfg_ holds is applied all the same.
    try {
        LoadSecondOpinionCfg(cfg_);
    } catch (const std::exception& e) {
        LogLink(std::string("Zezora Vidiviv settings cannot be read: ") + e.what(), 2);
    }
    configPending_ = true;
    // The client is in the worker's hands while a step runs: the settings follow at its end.
    if (!current_ || current_->Finished()) ApplyConfig();
}

// May run only while no step uses the client. LoadConfig, ThreadTerminated and SetActive each make
// sure of that before they call it.
void TSecondOpinionLink::ApplyConfig()
{
    configPending_ = false;
    api_->SetBaseUrl(cfg_.baseurl);
    api_->OrganizationId = cfg_.organizationid;
    api_->SetClientId(cfg_.clientid);
    api_->SetClientSecret(cfg_.clientsecret);
    api_->SetCaFile(cfg_.cafile);
    maxWaitForNotProcessed_ = cfg_.maxwaitfornotprocessed;
    // A failure here leaves the client with the proxy it had, and the other settings stay applied.
    try {
        THttpProxyUtils proxy;
        THttpProxyParams params;
        proxy.InitHttpProxy(params, cfg_.baseurl);
        api_->SetProxy(params);
    } catch (const std::exception& e) {
        LogLink(e.what(), 1);
    }
}

// Valid only after Start has set image_. The link keeps plain pointers to patient and image, so
// both must outlive the run.
TSecondOpinionData& TSecondOpinionLink::Analysis() const { return *image_->PhotoData().SecondOpinion; }

void TSecondOpinionLink::Start(TDbPatient& Patient, TDbImage2D& Image)
{
    TSecondOpinionData& analysis = *Image.PhotoData().SecondOpinion;
    if (static_cast<int>(analysis.State) < 2 && !Image.HasImageBitmap())
        throw Exception("Zezora Vidiviv image upload: image is not allocated");
    // Tested before patient_ and image_ are replaced, because a running step's results go to the
    // image they point to.
    if (IsBusy()) throw Exception("Zezora Vidiviv link busy");
    EnsureActive();
    FreeRetiredThreads();
    patient_ = &Patient;
    image_ = &Image;
    stopRequested_ = false;
    // One more post after a conflict belongs to each image, not to the link's whole run.
    conflictRetries_ = 0;
    if (WorkstationName) analysis.WorkStation = WorkstationName();
    const TDateTime lastCommand = analysis.LastCmdTm;
    switch (analysis.State) {
    case D::sodastNone:
    case D::sodastImageUploadError:
    case D::sodastQueued:
    case D::sodastProcessing:
        // A new post starts with an empty request identifier. The step takes it in, and
        // PostImageThreadDone stores the one the step ends with.
        analysis.RequestID.clear();
        SetState(S::solstStartPostImageThread);
        break;
    case D::sodastImageUploading:
        // The reply of the post is in the record, so it is judged again and the upload follows
        // without a second post. The branch below does the same with the stored status of the
        // upload.
        if (analysis.LastCommand == TSecondOpinionCommand::soCmdImagePostToSecondOpinion) {
            SetState(S::solstPostImageCheckResponse);
        } else if (analysis.LastCommand == TSecondOpinionCommand::soCmdImagePostToAmazon) {
            SetState(S::solstPostImageToAmazonCheckResponse);
        } else {
            analysis.RequestID.clear();
            SetState(S::solstStartPostImageThread);
        }
        break;
    case D::sodastImageUploaded:
    case D::sodastImageAnalysisCached:
    case D::sodastImageUploadedAndNotProcessed:
    case D::sodastImageAnalysisNotReady:
        SetState(S::solstStartGetImageThread);
        break;
    case D::sodastImageAnalyzed:
        // The reply of the query is stored too, so only the cache is still to be built.
        SetState(S::solstStartCreateResponseCacheThread);
        break;
    case D::sodastImageAnalyzeError:
        // An error 20 minutes after the last command (0.0139 day against 0.0208) leads to another
        // query; after 40 minutes the image is posted anew.
        if (Now() - lastCommand <= SoRepostAfterDays) {
            SetState(S::solstStartGetImageThread);
        } else {
            analysis.RequestID.clear();
            SetState(S::solstStartPostImageThread);
        }
        break;
    default:
        break;  // 7: the analysis cannot go further; the link stays idle
    }
}

void TSecondOpinionLink::Stop(bool Wait)
{
    // A running call is not broken off. The flag takes effect at the next state change, so without
    // Wait the link remains busy until the step has ended.
    stopRequested_ = true;
    if (!current_ || !Wait) return;
    current_->WaitFor();
    // The end is taken now rather than when its hand-over arrives, so the caller finds the link
    // at rest; the hand-over then finds nothing to do.
    ThreadTerminated(current_->Serial);
}

void TSecondOpinionLink::SetState(TSecondOpinionLinkState Value)
{
    // Setting the current state again does nothing: no notice is sent and no step starts twice.
    if (Value == state_) return;
    const TSecondOpinionLinkState old = state_;
    state_ = Value;
    // Runs the follow-up at once, and that may call SetState in turn. When SetState returns,
    // state_ can be several states further on and a new step may be running, so callers should do
    // their storing before the call.
    StateChanged(old);
}

void TSecondOpinionLink::StateChanged(TSecondOpinionLinkState OldState)
{
    if (OnStateChange) OnStateChange(*this, OldState, state_);
    // Tested after OnStateChange, so a handler that calls Stop is obeyed before the next piece of
    // work begins. solstNone is left out, or the change to it would be diverted as well.
    if (stopRequested_ && state_ != S::solstNone) {
        SetState(S::solstNone);
        return;
    }
    switch (state_) {
    case S::solstNone: conflictRetries_ = 0; break;
    case S::solstStartPostImageThread: StartPostImageThread(); break;
    case S::solstPostImageThreadDone: PostImageThreadDone(); break;
    case S::solstPostImageCheckResponse: CheckPostImageResponse(); break;
    // This state and the other "Ok" states do no work; they let OnStateChange report the milestone
    // before the next step starts.
    case S::solstPostImageOk: SetState(S::solstStartPostImageToAmazonThread); break;
    case S::solstStartPostImageToAmazonThread: StartUploadThread(); break;
    case S::solstPostImageToAmazonThreadDone: UploadThreadDone(); break;
    case S::solstPostImageToAmazonCheckResponse: CheckUploadResponse(); break;
    case S::solstPostImageToAmazonOk: SetState(S::solstStartGetImageThread); break;
    case S::solstUploadError:
        // Sets the data state for callers that stored only a message, such as FailThread.
        Analysis().SetState(D::sodastImageUploadError);
        if (OnError) OnError(*this, Utf8ToAnsi(Analysis().ErrorMessage));
        break;
    case S::solstStartGetImageThread: StartGetImageThread(); break;
    case S::solstGetImageThreadDone: GetImageThreadDone(); break;
    case S::solstGetImageCheckResponse: CheckGetImageResponse(); break;
    case S::solstAnalyzeReady: SetState(S::solstStartCreateResponseCacheThread); break;
    case S::solstAnalyzeError:
        Analysis().SetState(D::sodastImageAnalyzeError);
        if (OnError) OnError(*this, Utf8ToAnsi(Analysis().ErrorMessage));
        break;
    case S::solstStartCreateResponseCacheThread: StartCacheThread(); break;
    case S::solstCreateResponseCacheThreadDone: CacheThreadDone(); break;
    case S::solstResponseCacheCreationFailed:
        Analysis().SetState(D::sodastImageAnalysisCacheError);
        if (OnError) OnError(*this, Utf8ToAnsi(Analysis().ErrorMessage));
        break;
    default: break;  // a step runs, or the link rests
    }
}

void TSecondOpinionLink::ThreadTerminated(uint64_t Serial)
{
    // Drops the end of a step that was retired or replaced meanwhile, and any end that arrives
    // once the link is inactive.
    if (!current_ || current_->Serial != Serial || !IsActive()) return;
    // Between two steps the client is free. Done before the state moves, so that the next step
    // already runs with the new settings.
    if (configPending_) ApplyConfig();
    // After a waiting Stop the state is solstNone when the queued end arrives, so no case matches
    // and nothing happens.
    switch (state_) {
    case S::solstPostImageThreadExecuting: SetState(S::solstPostImageThreadDone); break;
    case S::solstPostImageToAmazonThreadExecuting: SetState(S::solstPostImageToAmazonThreadDone); break;
    case S::solstGetImageThreadExecuting: SetState(S::solstGetImageThreadDone); break;
    case S::solstCreateResponseCacheThreadExecuting: SetState(S::solstCreateResponseCacheThreadDone); break;
    default: break;
    }
}

void TSecondOpinionLink::RetireCurrent()
{
    // Leaves current_ empty. The step lives on in retired_, where the done methods read its
    // results through retired_.back().
    if (current_) retired_.push_back(std::move(current_));
}

void TSecondOpinionLink::FreeRetiredThreads()
{
    // A step's own fields go before its base waits: the call must have ended before the object is
    // freed at all. The steps run on the worker, never on this thread.
    for (const std::unique_ptr<TSoThread>& step : retired_) step->WaitFor();
    retired_.clear();
}

void TSecondOpinionLink::StartStep(std::unique_ptr<TSoThread> Step, TSecondOpinionLinkState Executing)
{
    // What the token handlers need, read here on the main thread for the step's run.
    const std::string folder = SoSharedConfigFolder();
    tokenFile_ = folder.empty() ? std::string() : folder + SoTokenFileName;
    // 0 stands for no known time of issue, and LoadCachedToken then leaves the stored token alone.
    tokenTime_ = 0;
    if (!tokenFile_.empty()) {
        try {
            tokenTime_ = IsoStrToDateTime(OpenSoCommonIni()->ReadString(SoCfgSection, "timeoftoken", ""), false);
        } catch (const std::exception& e) {
            LogLink(std::string("Error loading SO token: ") + e.what(), 1);
        }
    }
    current_ = std::move(Step);
    // The step may end before the next line runs. That is harmless, since its end waits in the
    // queue until this thread is back in its event loop, and by then the state is the executing
    // one.
    current_->Start();
    SetState(Executing);
}

void TSecondOpinionLink::FailTo11(const std::string& Message)
{
    // The record is complete before the state changes, because OnStateChange and OnError run
    // inside SetState and may read it.
    Analysis().ErrorMessage = Message;
    Analysis().SetState(D::sodastImageUploadError);
    SetState(S::solstUploadError);
}

void TSecondOpinionLink::FailTo20(const std::string& Message)
{
    // The counterpart for the time after the upload: the data state becomes an analysis error, so
    // a Start within 30 minutes queries again instead of posting.
    Analysis().ErrorMessage = Message;
    Analysis().SetState(D::sodastImageAnalyzeError);
    SetState(S::solstAnalyzeError);
}

void TSecondOpinionLink::FailThread(const TSoThread& Step)
{
    // Sets no data state itself; entering solstUploadError does that in StateChanged.
    Analysis().ErrorMessage = Step.FailedWithException ? Step.FailureMessage : "Unknown exception";
    SetState(S::solstUploadError);
}

void TSecondOpinionLink::StartPostImageThread()
{
    try {
        // The finished step is freed here and not in its done method, which still needs its
        // results.
        RetireCurrent();
        FreeRetiredThreads();
        if (!image_->HasImageBitmap()) throw Exception("Image is not allocated");
        const TPatientData& patient = patient_->Data();
        auto step = std::make_unique<TSoPostImageThread>(*api_, *worker_);
        // Without an office identifier in the settings, the patient's DentistID is sent as text.
        step->OfficeId = cfg_.officeid.empty() ? std::to_string(patient.DentistID) : cfg_.officeid;
        // Empty for a format that ImageFileExtension does not know.
        step->Extension = ImageFileExtension(image_->GetImageBitmap().Format);
        step->PatientLinkId = patient.PatientSrcID;
        FormatPatientCaptionByRights(patient.PatientSrcID, patient.FirstName, patient.LastName, step->PatientName, 0);
        step->BirthDate = patient.BirthDate;
        step->AcquisitionTime = image_->GetCreatedTime();
        step->StudyDate = Now();
        step->RequestId = Analysis().RequestID;
        StartStep(std::move(step), S::solstPostImageThreadExecuting);
    } catch (const std::exception& e) {
        FailTo11(e.what());
    }
}

void TSecondOpinionLink::PostImageThreadDone()
{
    try {
        RetireCurrent();
        // The reference holds only until SetState. The chain it sets off reaches
        // StartUploadThread, which frees the retired steps, so everything needed is copied into
        // the record before that.
        auto& step = static_cast<TSoPostImageThread&>(*retired_.back());
        if (step.Failed) return FailThread(step);
        TSecondOpinionData& analysis = Analysis();
        analysis.PostResponseCode = step.Status;
        analysis.PostResponse = step.Reply;
        analysis.LastCommand = TSecondOpinionCommand::soCmdImagePostToSecondOpinion;
        analysis.RequestID = step.RequestId;
        SetState(S::solstPostImageCheckResponse);
    } catch (const std::exception& e) {
        FailTo11(e.what());
    }
}

void TSecondOpinionLink::CheckPostImageResponse()
{
    try {
        TSecondOpinionData& analysis = Analysis();
        // The first 409 of a run is answered by one more post with an empty RequestID. The second
        // finds conflictRetries_ at 1 and goes on to EvaluateImageResponse, which turns it into an
        // error message.
        if (analysis.PostResponseCode == 409 && conflictRetries_ == 0) {
            analysis.RequestID.clear();
            SetState(S::solstStartPostImageThread);
            conflictRetries_ = 1;
            return;
        }
        uploadUrl_.clear();
        std::string ingestion, message;
        // Judges the reply stored in the record, so this also works when Start resumes here. It
        // fills uploadFields_ and uploadUrl_ for the upload step.
        if (api_->EvaluateImageResponse(analysis.PostResponseCode, analysis.PostResponse, uploadFields_, uploadUrl_,
                                        ingestion, message)) {
            analysis.IngestionID = ingestion;
            analysis.SetState(D::sodastImageUploading);
            SetState(S::solstPostImageOk);
        } else {
            // Only the message is stored; the change to solstUploadError sets the data state.
            analysis.ErrorMessage = message;
            SetState(S::solstUploadError);
        }
    } catch (const std::exception& e) {
        FailTo11(e.what());
    }
}

void TSecondOpinionLink::StartUploadThread()
{
    try {
        RetireCurrent();
        FreeRetiredThreads();
        // Tested again because the upload comes after the post's reply, and the image is fetched
        // anew.
        if (!image_->HasImageBitmap()) throw Exception("Image is not allocated");
        const TDbImageBlob blob = image_->GetImageBitmap();
        auto step = std::make_unique<TPostImageToAmazonThread>(*api_, *worker_);
        step->Extension = ImageFileExtension(blob.Format);
        const size_t count = BlobByteCount(blob);
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(blob.Handle));
        // The step gets its own copy of the bytes, so the worker does not depend on the image's
        // memory block, which is unlocked again right after.
        if (bytes != nullptr) step->Data.assign(bytes, bytes + count);
        GlobalUnlock(blob.Handle);
        step->DataKind = blob.Format;
        step->DataFlags = blob.Flags;
        // The fields travel as one text of "name=value" lines, copied so that the worker does not
        // share uploadFields_.
        step->Fields = uploadFields_.Text();
        step->UploadUrl = uploadUrl_;
        StartStep(std::move(step), S::solstPostImageToAmazonThreadExecuting);
    } catch (const std::exception& e) {
        FailTo11(e.what());
    }
}

void TSecondOpinionLink::UploadThreadDone()
{
    try {
        RetireCurrent();
        auto& step = static_cast<TPostImageToAmazonThread&>(*retired_.back());
        if (step.Failed) return FailThread(step);
        TSecondOpinionData& analysis = Analysis();
        analysis.PostAmResponseCode = step.Status;
        analysis.PostAmResponse = step.StatusText;
        analysis.LastCommand = TSecondOpinionCommand::soCmdImagePostToAmazon;
        SetState(S::solstPostImageToAmazonCheckResponse);
    } catch (const std::exception& e) {
        FailTo11(e.what());
    }
}

void TSecondOpinionLink::CheckUploadResponse()
{
    try {
        TSecondOpinionData& analysis = Analysis();
        std::string message;
        // Success is any status from 200 to 299; the message is "Error code" and the number
        // otherwise.
        if (!api_->EvaluateUploadResponse(analysis.PostAmResponseCode, analysis.PostAmResponse, message))
            return FailTo11(message);
        analysis.SetState(D::sodastImageUploaded);
        SetState(S::solstPostImageToAmazonOk);
    } catch (const std::exception& e) {
        FailTo11(e.what());
    }
}

void TSecondOpinionLink::StartGetImageThread()
{
    try {
        RetireCurrent();
        FreeRetiredThreads();
        auto step = std::make_unique<TSoGetImageThread>(*api_, *worker_);
        // Comes from the record, where CheckPostImageResponse put it, so the query also works in a
        // later run without a new post.
        step->IngestionId = Analysis().IngestionID;
        StartStep(std::move(step), S::solstGetImageThreadExecuting);
    } catch (const std::exception& e) {
        FailTo20(e.what());
    }
}

void TSecondOpinionLink::GetImageThreadDone()
{
    try {
        RetireCurrent();
        auto& step = static_cast<TSoGetImageThread&>(*retired_.back());
        // The image is uploaded already: a failed query is an analysis error, and the retry only
        // asks again.
        if (step.Failed) return FailTo20(step.FailedWithException ? step.FailureMessage : "Unknown exception");
        TSecondOpinionData& analysis = Analysis();
        analysis.GetImgResponseCode = step.Status;
        analysis.GetImgResponse = step.Reply;
        analysis.LastCommand = TSecondOpinionCommand::soCmdGetImage;
        SetState(S::solstGetImageCheckResponse);
    } catch (const std::exception& e) {
        FailTo20(e.what());
    }
}

void TSecondOpinionLink::CheckGetImageResponse()
{
    try {
        TSecondOpinionData& analysis = Analysis();
        std::unique_ptr<TSoImageResponseGetEndpoints> result;
        std::string message;
        const TSoImageResultOutcome outcome =
            api_->EvaluateImageResult(analysis.GetImgResponseCode, analysis.GetImgResponse, result, message);
        // With the default of 10 minutes the limit is 10/1440, about 0.0069 day: a last command 12
        // minutes ago (0.0083) is too long, one 5 minutes ago is not. A time of 0 never counts as
        // too long.
        const bool waitedTooLong =
            analysis.LastCmdTm != 0 && Now() - analysis.LastCmdTm > maxWaitForNotProcessed_ / (24.0 * 60);
        switch (outcome) {
        case TSoImageResultOutcome::NotProcessed:
            // Past the limit the upload itself is taken as failed, so the next Start posts the
            // image again. Before it the link rests in solstNotProcessed, and a later Start
            // repeats the query.
            if (waitedTooLong) {
                analysis.ErrorMessage = "Zezora Vidiviv data upload was not complete or corrupt";
                analysis.SetState(D::sodastImageUploadError);
                SetState(S::solstUploadError);
            } else {
                analysis.ErrorMessage.clear();
                analysis.SetState(D::sodastImageUploadedAndNotProcessed);
                SetState(S::solstNotProcessed);
            }
            break;
        case TSoImageResultOutcome::Duplicate:
            // Unlike the case above, the time-out is an analysis error here, so a Start within 30
            // minutes of the last command still queries rather than posts.
            if (waitedTooLong) return FailTo20("Time-out waiting for processing Zezora Vidiviv data");
            analysis.ErrorMessage.clear();
            analysis.SetState(D::sodastImageUploadedAndNotProcessed);
            SetState(S::solstNotProcessed);
            break;
        case TSoImageResultOutcome::Completed:
            analysis.ErrorMessage.clear();
            analysis.SetState(D::sodastImageAnalyzed);
            SetState(S::solstAnalyzeReady);
            break;
        case TSoImageResultOutcome::NotReady:
            analysis.ErrorMessage.clear();
            // Nothing here asks again by itself; the next Start with this data state repeats the
            // query.
            analysis.SetState(D::sodastImageAnalysisNotReady);
            SetState(S::solstAnalyzeNotReady);
            break;
        case TSoImageResultOutcome::Rejected:
            analysis.SetState(D::sodastImageAnalyzeError);
            analysis.ErrorMessage = "Analysis rejected";
            SetState(S::solstAnalyzeError);
            break;
        case TSoImageResultOutcome::Error:
            analysis.SetState(D::sodastImageAnalyzeError);
            analysis.ErrorMessage = message;
            SetState(S::solstAnalyzeError);
            break;
        }
    } catch (const std::exception& e) {
        FailTo20(e.what());
    }
}

void TSecondOpinionLink::StartCacheThread()
{
    try {
        RetireCurrent();
        FreeRetiredThreads();
        auto step = std::make_unique<TSoCreateResponseCacheThread>(*api_, *worker_);
        // The step works on a copy of the stored reply, so a failed cache can be built again
        // without asking the service.
        step->Reply = Analysis().GetImgResponse;
        step->Orientation = Analysis().NewOrientation;
        StartStep(std::move(step), S::solstCreateResponseCacheThreadExecuting);
    } catch (const std::exception& e) {
        Analysis().ErrorMessage = e.what();
        Analysis().SetState(D::sodastImageAnalysisCacheError);
        SetState(S::solstUploadError);
    }
}

void TSecondOpinionLink::CacheThreadDone()
{
    try {
        RetireCurrent();
        auto& step = static_cast<TSoCreateResponseCacheThread&>(*retired_.back());
        TSecondOpinionData& analysis = Analysis();
        if (step.Failed) {
            // The data state follows from solstResponseCacheCreationFailed in StateChanged, which
            // also calls OnError.
            analysis.ErrorMessage = step.FailedWithException ? step.FailureMessage : "Unknown exception";
            return SetState(S::solstResponseCacheCreationFailed);
        }
        analysis.LastCommand = TSecondOpinionCommand::soCmdCreateCache;
        analysis.SetResponseBlock(std::move(step.Block));
        // A moved-from container may hold anything; this leaves it empty for certain.
        step.Block.clear();
        analysis.ErrorMessage.clear();
        analysis.SetState(D::sodastImageAnalysisCached);
        SetState(S::solstResponseCacheCreated);
    } catch (const std::exception& e) {
        Analysis().ErrorMessage = e.what();
        Analysis().SetState(D::sodastImageAnalysisCacheError);
        SetState(S::solstUploadError);
    }
}

void TSecondOpinionLink::PostToMain(std::function<void()> Work)
{
    {
        // The lock covers only the queue. The work is in the queue before the descriptor is
        // written, so the main thread finds it when it wakes.
        const std::lock_guard guard(handOverLock_);
        handOver_.push_back(std::move(Work));
    }
    const uint64_t one = 1;
    // A full counter still wakes the main thread, which takes the whole queue.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void TSecondOpinionLink::DrainHandOver()
{
    uint64_t count = 0;
    // Resets the counter before the queue is emptied. Work posted after the last look at the queue
    // raises it again and wakes the thread once more; the other order could lose that signal.
    [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
    for (;;) {
        std::function<void()> work;
        {
            const std::lock_guard guard(handOverLock_);
            if (handOver_.empty()) return;
            // Taken out under the lock but run after its release, so long work does not hold up
            // the worker in PostToMain.
            work = std::move(handOver_.front());
            handOver_.pop_front();
        }
        // Caught for each piece of work, so that one failure does not keep the rest of the queue
        // from running.
        try {
            work();
        } catch (const std::exception& e) {
            LogLink(std::string("Zezora Vidiviv link: ") + e.what(), 1);
        }
    }
}

void TSecondOpinionLink::LoadCachedToken()
{
    try {
        std::string text;
        // Returning without a token is no error: EnsureToken then asks the service for one.
        if (tokenFile_.empty() || !ReadSoTokenFile(tokenFile_, text)) return;
        // Without a known time the text is not used, because ParseToken takes 0 as now and would
        // give an old token a full new lifetime.
        if (!text.empty() && tokenTime_ != 0) api_->ParseToken(text, tokenTime_);
    } catch (const std::exception& e) {
        const std::string line = std::string("Error loading SO token: ") + e.what();
        // The line is copied into the work, since it is logged later on the main thread.
        PostToMain([line] { LogLink(line, 1); });
    }
}

void TSecondOpinionLink::SaveCachedToken(const std::string& Reply)
{
    // The folder is not created here; if it is missing, the token stays in memory only.
    if (tokenFile_.empty() || !DirectoryExists(ExtractFilePath(tokenFile_))) return;
    if (!WriteSoTokenFile(tokenFile_, Reply)) return;
    // Taken now and not in the handed-over work, which may run later and would make the token look
    // younger than it is.
    const TDateTime received = Now();
    // The settings belong to the main thread.
    PostToMain([received] {
        try {
            const std::unique_ptr<TCustomIniFile> ini = OpenSoCommonIni();
            ini->WriteString(SoCfgSection, "timeoftoken", DateTimeToIsoStr(received));
            ini->UpdateFile();
            LogLink("SO token retrieved", 1);
        } catch (const std::exception& e) {
            LogLink(std::string("Error saving SO token: ") + e.what(), 1);
        }
    });
}

// Kind 1 is stored as JPEG and passed on as it is; the kinds named "bmp" are those SaveImageToFile
// expands to a bitmap. An empty text marks a kind that cannot be saved.
std::string TSecondOpinionLink::ImageFileExtension(int32_t Kind)
{
    switch (Kind) {
    case 1: return "jpg";
    case 0:
    case 2:
    case 3:
    case 4:
    case 6: return "bmp";
    default: return "";
    }
}

bool TSecondOpinionLink::SaveImageToFile(const std::string& FileName, const std::vector<uint8_t>& Data, int32_t Kind,
                                         uint32_t Flags)
{
    // Returns before anything is touched, so an existing file of that name survives an unknown
    // kind.
    if (ImageFileExtension(Kind).empty()) return false;
    std::remove(FileName.c_str());
    if (Kind == 1) {
        if (Data.empty()) throw Exception("Image handle is not valid: " + SysErrorMessage(EINVAL));
        // The bytes already form a JPEG file and are written unchanged, without another
        // compression.
        WriteNewFile(FileName, Data);
        return true;
    }
    const HGLOBAL block = BlockOf(Data);
    HGLOBAL dib = nullptr;
    size_t dibSize = 0;
    const bool expanded = GetExpandedDib(Flags, block, Data.size(), dibSize, Kind, dib, true, 1);
    // Freed before the result is looked at, so the raise below does not leave it allocated.
    GlobalFree(block);
    if (!expanded || dib == nullptr) {
        throw Exception(Kind == 3                ? "Could not decompress zipped image"
                        : Kind == 4 || Kind == 6 ? "Could not decompress Jpeg2000 image"
                                                 : Format("Cannot save image to file (%s)", FileName));
    }
    const int32_t error = SaveDibToBitmapFile(dib, FileName, false, 0);
    // The expanded image belongs to this method and is freed before the error is raised.
    GlobalFree(dib);
    if (error != 0) throw Exception(Format("Cannot save image to file (%s)", FileName));
    return true;
}

}  // namespace orbenta
