/*
 * Runs an acquisition session on a worker thread and brings its results to the main thread. Start
 * creates the worker, whose Run opens the patient, finds new images and has DeliverNewImages
 * export them. The worker does not call the owner's handlers itself: its reports are queued on
 * window_, and states and images count only while their run number still equals run_. Stopping
 * sets terminated_, which cancels a waiting command and ends pauses, then joins the thread and
 * raises run_. After an error the state stays at vdaError until Stop brings it back to vdaNone,
 * and only from there does Start begin again.
 */
#include "links/vdds/VddsAcquisition.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// Indexed by the state's number, so the order must follow TVddsAcquisitionState exactly; a state
// inserted in the enum needs its name at the same place here.
constexpr const char* StateNames[] = {"vdaNone",           "vdaStopping",         "vdaStarting",      "vdaRetrievingImageList",
                                      "vdaOpeningPatient", "vdaWaitingForImages", "vdaImageAcquired", "vdaError"};

void AcquisitionLog(const std::string& Text) { LogDevice(Text, llInfo); }

// Identity is the MMOID alone, compared exactly and with case. A changed comment or date on a
// known image does not make it new.
bool Listed(const TVddsImageInfoList& List, const std::string& MmoId)
{
    for (int32_t i = 0; i < List.Count(); ++i)
        if (List[i].MMOID == MmoId) return true;
    return false;
}

std::vector<TVddsImageInfo> AllOf(const TVddsImageInfoList& List)
{
    std::vector<TVddsImageInfo> images;
    for (int32_t i = 0; i < List.Count(); ++i) images.push_back(List[i]);
    return images;
}

}  // namespace

std::string VddsAcquisitionStateName(uint8_t State)
{
    return State < std::size(StateNames) ? StateNames[State] : std::to_string(State);
}

void TVddsAcquisitionPatientParams::Clear()
{
    Pvs.clear();
    Bvs.clear();
    PrxNr = 1;
    PatId.clear();
    LastName.clear();
    FirstName.clear();
    Sex.clear();
    Birthday = 0;
    UseNew = true;
    ReturnImageList = true;
}

TVddsAcquisitionImgInfo TVddsAcquisitionImgInfo::FromDescription(const TVddsImageInfo& Description, std::string FileName)
{
    TVddsAcquisitionImgInfo info;
    info.MmoId = Description.MMOID;
    info.TypeName = Description.TYPE;
    info.TypeNr = Description.TYPENR;
    info.Teeth = Description.TEETH;
    info.Date = Description.DateTime;
    info.FileName = std::move(FileName);
    info.Comment = Description.XRAYCOMMENT;
    return info;
}

// ---- the thread ----

TVddsAcquisitionThread::TVddsAcquisitionThread(const TVddsAcquisitionPatientParams& Params, int32_t FirstWaitTime,
                                               int32_t PollInterval, TVddsAcquisitionReports Reports,
                                               const TVddsControllerSetup& Setup)
    : returnImageList_(Params.ReturnImageList),
      firstWaitTime_(FirstWaitTime),
      pollInterval_(PollInterval),
      reports_(std::move(Reports))
{
    // Setup comes first, so it can choose the work folder before SetActive creates it. OnWait and
    // Clock.Sleep are assigned afterwards and replace whatever Setup put there, since stopping
    // depends on them.
    if (Setup) Setup(controller_);
    controller_.SetActive(true);
    // A stop cancels a running command at its next status check, and ends every pause at once.
    controller_.OnWait = [this](TVddsController&, bool& Cancel) {
        // With OnWait set, the controller does not sleep between its READY checks, so the pause
        // here is what paces them. A stop during the pause is seen on the next call, which cancels
        // the command.
        Cancel = terminated_;
        if (!Cancel) Pause(pollInterval_);
    };
    controller_.Clock.Sleep = [this](int32_t Milliseconds) { Pause(Milliseconds); };
    if (Params.Bvs.empty()) throw Exception("No VDDS imaging program selected for acquisition");
    // Needs the active controller from above. The entry is read once and used for the whole
    // session, so a later change in the registry takes effect with the next start.
    if (!controller_.ReadBvsRegisterInfo(Params.Bvs, registerInfo_))
        throw Exception(Format("Vozeduz program '%s' is not registered for VDDS", Params.Bvs));
    if (Params.Pvs.empty()) throw Exception("No VDDS practice management program selected as caller for acquisition");
    transferParams_.PVS = Params.Pvs;
    transferParams_.BVS = Params.Bvs;
    transferParams_.PRXNR = std::to_string(Params.PrxNr);
    transferParams_.PATID = Params.PatId;
    transferParams_.LASTNAME = Params.LastName;
    transferParams_.FIRSTNAME = Params.FirstName;
    transferParams_.SEX = Params.Sex;
    transferParams_.BIRTHDAY = Params.Birthday;
    transferParams_.INFO = false;
    transferParams_.MAKEMMOS = Params.ReturnImageList;
    AcquisitionLog(Params.ReturnImageList ? "Return imagelist with open patient" : "Do not return imagelist with open patient");
    AcquisitionLog(registerInfo_.SupportNew ? "Vdds application is supporting 'NEW'" : "Vdds application does not support 'NEW'");
    // "NEW" goes out only when the program offers it and the caller wants it. Run later reads the
    // chosen mode back from DATE, so the field must not be changed in between.
    if (registerInfo_.SupportNew && Params.UseNew) {
        AcquisitionLog("Using VDDS 'NEW'");
        transferParams_.DATE = "NEW";
    } else {
        AcquisitionLog("Not using VDDS 'NEW'");
        transferParams_.DATE.clear();
    }
    transferParams_.PVSIMP = false;
    // The thread starts last, when everything Run reads is filled in. An exception further up
    // therefore leaves no thread behind that would have to be joined.
    thread_ = std::thread([this] { Execute(); });
}

TVddsAcquisitionThread::~TVddsAcquisitionThread()
{
    Terminate();
    WaitFor();
}

void TVddsAcquisitionThread::Terminate()
{
    {
        // The flag is atomic, but it is set under the mutex so that it cannot change between the
        // check in Pause and the start of its wait. Otherwise the notification could be missed and
        // the pause would run its full length.
        const std::lock_guard lock(mutex_);
        terminated_ = true;
    }
    wake_.notify_all();
}

void TVddsAcquisitionThread::WaitFor()
{
    if (thread_.joinable()) thread_.join();
}

std::string TVddsAcquisitionThread::ErrorText() const
{
    const std::lock_guard lock(mutex_);
    return errorText_;
}

void TVddsAcquisitionThread::Pause(int32_t Milliseconds)
{
    std::unique_lock lock(mutex_);
    // The predicate makes spurious wakeups continue the wait, and a pause begun after termination
    // returns at once. A negative time counts as 0.
    wake_.wait_for(lock, std::chrono::milliseconds(std::max(Milliseconds, 0)), [this] { return terminated_.load(); });
}

void TVddsAcquisitionThread::PostLog(const std::string& Text) const
{
    if (!Text.empty()) reports_.Log(Text);
}

// Nothing may escape from a thread function, as that would end the whole process, so every failure
// becomes a vdaError report. The text is stored before the report is made, because the main thread
// fetches it through ErrorText when the report arrives.
void TVddsAcquisitionThread::Execute()
{
    try {
        Run();
    } catch (const std::exception& e) {
        {
            const std::lock_guard lock(mutex_);
            errorText_ = e.what();
        }
        reports_.State(vdaError);
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            errorText_ = "Unknown error in the VDDS acquisition";
        }
        reports_.State(vdaError);
    }
    running_ = false;
}

// Two ways to find new images. In the "NEW" mode the transfer's own reply lists them, and the
// thread ends after delivering them once. Otherwise a first list serves as the baseline, and
// polling reports what each later list adds. The baseline is the transfer's reply when
// returnImageList_ is set, or else a separate request made before the patient is opened, so images
// taken after that request count as new.
void TVddsAcquisitionThread::Run()
{
    const bool useNew = transferParams_.DATE == "NEW";
    TVddsImageDescriptionsRequestParams descriptions;
    descriptions.AssignFromTransferParams(transferParams_);
    descriptions.PVSIMP = false;
    descriptions.THUMBNAILS = false;
    TVddsImageInfoList current;
    if (useNew || returnImageList_) {
        reports_.State(vdaOpeningPatient);
        if (useNew) reports_.State(vdaWaitingForImages);
        PostLog("VDDS: opening patient");
        // The user works in the imaging program while the patient transfer runs.
        const bool timeout = controller_.TimeoutEnabled;
        controller_.TimeoutEnabled = false;
        try {
            controller_.TransferPatientData(registerInfo_, transferParams_, &current);
        } catch (...) {
            // The controller's own setting is put back on failure too, so later commands keep
            // their time limit.
            controller_.TimeoutEnabled = timeout;
            throw;
        }
        controller_.TimeoutEnabled = timeout;
    } else {
        reports_.State(vdaRetrievingImageList);
        PostLog("VDDS: retrieving image list");
        controller_.RequestImageDescriptions(registerInfo_, descriptions, current);
        // A cancelled command returns normally with an empty list. This check keeps that list from
        // being taken for a real answer, and the same holds after the other commands in this
        // method.
        if (terminated_) return;
        reports_.State(vdaOpeningPatient);
        PostLog("VDDS: opening patient");
        controller_.TransferPatientData(registerInfo_, transferParams_, nullptr);
    }
    if (terminated_) return;
    if (useNew) {
        DeliverNewImages(AllOf(current));
        return;
    }
    reports_.State(vdaWaitingForImages);
    Pause(firstWaitTime_);
    while (!terminated_) {
        // Each round compares with the round before, not with the first list. With A and B in the
        // previous list and A, B and C in the current one, only C is delivered, and in the next
        // round C is already known.
        const TVddsImageInfoList previous = current;
        PostLog("VDDS: retrieving image list");
        controller_.RequestImageDescriptions(registerInfo_, descriptions, current);
        if (terminated_) return;
        std::vector<TVddsImageInfo> fresh;
        for (int32_t i = 0; i < current.Count(); ++i)
            if (!Listed(previous, current[i].MMOID)) fresh.push_back(current[i]);
        DeliverNewImages(fresh);
        Pause(pollInterval_);
    }
}

void TVddsAcquisitionThread::DeliverNewImages(const std::vector<TVddsImageInfo>& Images)
{
    if (Images.empty()) return;
    reports_.State(vdaImageAcquired);
    TVddsImageRequestParams request;
    request.PVS = transferParams_.PVS;
    for (const TVddsImageInfo& image : Images) {
        PostLog(Format("VDDS: found new image '%s'", image.MMOID));
        // Ids go in the order of Images, since the returned paths are matched to them by position
        // alone.
        request.MmoIds.push_back(image.MMOID);
    }
    std::vector<std::string> paths;
    controller_.RequestImages(registerInfo_, request, paths);
    // Must come before the size check: a cancelled request yields no paths, and a normal stop
    // would otherwise be reported as a mismatch.
    if (terminated_) return;
    // Reading the paths ends at the first empty one. If three images are requested and the second
    // has no path, only one path arrives and none of the three is reported.
    if (paths.size() != Images.size()) throw Exception("Mismatch between images requested and images received");
    for (size_t i = 0; i < Images.size(); ++i) reports_.Image(TVddsAcquisitionImgInfo::FromDescription(Images[i], paths[i]));
    reports_.State(vdaWaitingForImages);
}

// ---- the acquisition object ----

TVddsAcquisiton::TVddsAcquisiton() = default;

TVddsAcquisiton::~TVddsAcquisiton()
{
    // The handlers go first, so the state changes made by Stop no longer reach an owner that may
    // itself be in destruction.
    OnStateChanged = nullptr;
    OnImage = nullptr;
    OnError = nullptr;
    Stop(vdaNone);
    // The thread posts to window_ through a plain pointer, so it must have ended before the window
    // is destroyed.
    thread_.reset();
    // Reports still queued go with the window.
    window_.reset();
}

void TVddsAcquisiton::Start(uint8_t Target)
{
    targetUp_ = Target;
    if (state_ != vdaNone || Target == vdaNone) return;
    SetState(vdaStarting);
    if (!StartThread()) SetState(vdaNone);
}

void TVddsAcquisiton::Stop(uint8_t Target)
{
    targetDown_ = Target;
    // Any target below the current state leads all the way to vdaNone: Stop(3) in state 5 ends at
    // 0, while Stop(5) in state 3 only keeps the target. A Stop called from the handler during
    // vdaStopping returns here.
    if (targetDown_ >= state_ || state_ <= vdaStopping) return;
    SetState(vdaStopping);
    StopThread();
    SetState(vdaNone);
}

void TVddsAcquisiton::SetState(uint8_t New)
{
    if (New == state_) return;
    const uint8_t old = state_;
    AcquisitionLog(Format("state changed from '%s' to '%s'", VddsAcquisitionStateName(old), VddsAcquisitionStateName(New)));
    // Set before the handler runs, so State() already gives the new value inside it.
    state_ = New;
    if (OnStateChanged) OnStateChanged(*this, old, New);
}

bool TVddsAcquisiton::StartThread()
{
    if (thread_ && thread_->Running()) return true;
    try {
        thread_.reset();
        if (!window_) window_ = std::make_unique<QObject>();
        // Queued on the window, the reports run on the main thread in the order they were made;
        // those of a thread that was stopped since are dropped (they would undo the stop), and so
        // are those still queued when the window goes.
        QObject* window = window_.get();
        // The number is captured by the state and image reports. If this run is 1, stopping it
        // makes run_ 2, and its reports still in the queue no longer match.
        const uint32_t run = ++run_;
        TVddsAcquisitionReports reports;
        reports.State = [this, window, run](uint8_t State) {
            QMetaObject::invokeMethod(
                window, [this, run, State] { if (run == run_) StateReported(State); }, Qt::QueuedConnection);
        };
        reports.Image = [this, window, run](TVddsAcquisitionImgInfo Image) {
            QMetaObject::invokeMethod(
                window, [this, run, Image = std::move(Image)] { if (run == run_) ImageReported(Image); },
                Qt::QueuedConnection);
        };
        reports.Log = [window](const std::string& Text) {
            QMetaObject::invokeMethod(window, [Text] { AcquisitionLog(Text); }, Qt::QueuedConnection);
        };
        thread_ = std::make_unique<TVddsAcquisitionThread>(PatientParams, FirstWaitTime, PollInterval,
                                                            std::move(reports), ControllerSetup);
        return true;
    } catch (const std::exception& e) {
        AcquisitionLog(e.what());
        ShowErrorMsg(e.what());
        return false;
    }
}

void TVddsAcquisiton::StopThread()
{
    if (!thread_ || thread_->Terminated()) return;
    thread_->Terminate();
    thread_->WaitFor();
    // Raised after the join, when the thread can make no more reports, so everything it queued
    // carries an old number.
    ++run_;
}

void TVddsAcquisiton::StateReported(uint8_t State)
{
    // OnError runs while State() still gives the state before the failure. If the handler throws,
    // the error state is set all the same before the exception goes on.
    if (State == vdaError && OnError && thread_) {
        try {
            OnError(*this, thread_->ErrorText());
        } catch (...) {
            SetState(State);
            throw;
        }
    }
    SetState(State);
}

void TVddsAcquisiton::ImageReported(const TVddsAcquisitionImgInfo& Image)
{
    AcquisitionLog("Image acquired: " + Image.FileName);
    if (OnImage) OnImage(*this, Image);
}

}  // namespace orbenta
