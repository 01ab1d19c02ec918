// Acquisition through an imaging program registered for VDDS-media: as the calling practice
// program, the acquisition object opens the patient in the imaging program and hands every image
// the imaging program takes for that patient, as an exported file, to its owner. A thread of its
// own runs the imaging program's commands (through a TVddsController of its own) and reports
// states, images and log lines; these reach the owner's handlers on the main thread, in the order
// they were reported. Created, started, stopped and destroyed on the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "links/vdds/VddsController.h"
#include "platform/rtl/DateTime.h"

class QObject;

namespace orbenta {

enum TVddsAcquisitionState : uint8_t {
    vdaNone = 0,
    vdaStopping = 1,
    vdaStarting = 2,
    vdaRetrievingImageList = 3,
    vdaOpeningPatient = 4,
    vdaWaitingForImages = 5,
    vdaImageAcquired = 6,
    vdaError = 7,
};

// "vdaNone" ... "vdaError"; any other value as its decimal number.
std::string VddsAcquisitionStateName(uint8_t State);

// What the thread sends to the imaging program.
struct TVddsAcquisitionPatientParams {
    std::string Pvs;  // the calling practice program's name
    std::string Bvs;  // the imaging program's section in VDDS_MMI.INI
    int32_t PrxNr = 1;
    std::string PatId;
    std::string LastName;
    std::string FirstName;
    std::string Sex;
    TDateTime Birthday = 0;
    bool UseNew = true;           // the imaging program's "NEW" mode where it offers it
    bool ReturnImageList = true;  // MAKEMMOS: the image list with the reply to the patient transfer
    // Not touched by Clear. Polling here never depends on the foreground window: the imaging
    // program's window is no window of ours to compare with, so the check always passes.
    bool PollOnlyInForeground = false;
    void* ForegroundWindow = nullptr;

    // The values after creation (the last two are kept).
    void Clear();
};

// One new image: its description in the imaging program and the file it exported.
struct TVddsAcquisitionImgInfo {
    std::string MmoId;
    std::string TypeName;
    int32_t TypeNr = 0;
    std::string Teeth;
    TDateTime Date = 0;  // 0 when the description has no date
    std::string FileName;
    std::string Comment;  // XRAYCOMMENT

    static TVddsAcquisitionImgInfo FromDescription(const TVddsImageInfo& Description, std::string FileName);
};

// How the thread's controller is set up besides what it takes itself (the work folder, the clock;
// tests make the waits short).
using TVddsControllerSetup = std::function<void(TVddsController&)>;

// The thread's reports, in the order the thread makes them: a state, an image, a log line.
struct TVddsAcquisitionReports {
    std::function<void(uint8_t State)> State;
    std::function<void(TVddsAcquisitionImgInfo Image)> Image;
    std::function<void(const std::string& Text)> Log;
};

// Opens the patient and watches for new images until it is terminated; see the acquisition
// object. Its pauses end early when it is terminated.
class TVddsAcquisitionThread {
public:
    // Checks the parameters and reads the imaging program's registration in the caller's thread
    // (raising "No VDDS imaging program selected for acquisition", "Vozeduz program '%s' is not
    // registered for VDDS", "No VDDS practice management program selected as caller for
    // acquisition" and the controller's activation errors), then starts the thread.
    TVddsAcquisitionThread(const TVddsAcquisitionPatientParams& Params, int32_t FirstWaitTime, int32_t PollInterval,
                           TVddsAcquisitionReports Reports, const TVddsControllerSetup& Setup);
    // Terminates and waits for the end.
    ~TVddsAcquisitionThread();
    TVddsAcquisitionThread(const TVddsAcquisitionThread&) = delete;
    TVddsAcquisitionThread& operator=(const TVddsAcquisitionThread&) = delete;

    bool Running() const { return running_; }
    bool Terminated() const { return terminated_; }
    // Marks the thread terminated; its current pause ends at once.
    void Terminate();
    // Waits for the end of the thread.
    void WaitFor();
    // The message of the failure that ended the thread; empty otherwise.
    std::string ErrorText() const;

private:
    void Execute();
    void Run();
    // Exports Images (their files) and reports each; nothing when Images is empty.
    void DeliverNewImages(const std::vector<TVddsImageInfo>& Images);
    // A pause that ends early when the thread is terminated.
    void Pause(int32_t Milliseconds);
    void PostLog(const std::string& Text) const;

    TVddsController controller_;
    TBvsRegisterInfo registerInfo_;
    TVddsTransferPatientDataParams transferParams_;
    bool returnImageList_;
    int32_t firstWaitTime_;
    int32_t pollInterval_;
    TVddsAcquisitionReports reports_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::string errorText_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> running_{true};
    std::thread thread_;
};

class TVddsAcquisiton {
public:
    TVddsAcquisiton();
    // Clears the handlers, stops and lets the thread go.
    ~TVddsAcquisiton();
    TVddsAcquisiton(const TVddsAcquisiton&) = delete;
    TVddsAcquisiton& operator=(const TVddsAcquisiton&) = delete;

    uint8_t State() const { return state_; }
    uint8_t TargetUp() const { return targetUp_; }
    uint8_t TargetDown() const { return targetDown_; }
    TVddsAcquisitionPatientParams PatientParams;
    int32_t FirstWaitTime = 5000;  // milliseconds after the patient was opened before the first poll
    int32_t PollInterval = 2000;   // milliseconds between polls and between status checks
    // The thread's controller is set up with it before it is used.
    TVddsControllerSetup ControllerSetup;

    std::function<void(TVddsAcquisiton& Sender, uint8_t OldState, uint8_t NewState)> OnStateChanged;
    std::function<void(TVddsAcquisiton& Sender, const TVddsAcquisitionImgInfo& Image)> OnImage;
    std::function<void(TVddsAcquisiton& Sender, const std::string& Text)> OnError;

    // Starts from state 0 towards Target (above 0): state 2, then the thread; back to 0 when the
    // thread cannot be created (the reason logged and shown). In any other state only the target
    // is kept.
    void Start(uint8_t Target);
    // Down to Target: from a state above 1 and above Target through 1 to 0, waiting for the
    // thread's end.
    void Stop(uint8_t Target);
    // Logs and reports a change.
    void SetState(uint8_t New);

private:
    bool StartThread();
    void StopThread();
    // On the main thread, from the thread's reports.
    void StateReported(uint8_t State);
    void ImageReported(const TVddsAcquisitionImgInfo& Image);

    uint8_t state_ = vdaNone;
    uint8_t targetUp_ = vdaNone;
    uint8_t targetDown_ = vdaNone;
    // Carries the thread's reports to the main thread; made on the first start.
    std::unique_ptr<QObject> window_;
    std::unique_ptr<TVddsAcquisitionThread> thread_;
    uint32_t run_ = 0;  // raised by every start and stop: a report of an earlier run is dropped
};

}  // namespace orbenta
