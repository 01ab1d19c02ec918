// The cloud-analysis link: takes one image at a time through the image-analysis service. It
// posts the image's metadata (which gives an upload slot), uploads the image file to the
// pre-signed address, asks for the result until the service has one, and builds the image's
// analysis cache from it, writing every outcome into the image's analysis record.
//
// Threads: the four network steps run one at a time on the link's one worker thread (see
// SoLinkThreads.h). The state machine, the image's analysis record, the settings and the events
// OnStateChange and OnError stay on the main thread: each step's end is handed back there, and the
// next step is taken from there. A settings reload that comes while a step uses the REST client
// waits until that step has been handed back. The access token is shared with the other
// workstations through the token file of the shared Config folder.
//
// The upload queue owns the link and is the only caller of Start and Stop. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cloud/secondopinion/SecondOpinionCfg.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

class QObject;
class QSocketNotifier;

namespace orbenta {

class TDbImage2D;
class TDbPatient;
class TSecondOpinionApi;
class TSecondOpinionData;
class TSoThread;
class TSoWorker;

enum class TSecondOpinionLinkState : uint8_t {
    solstNone = 0,
    solstStartPostImageThread = 1,
    solstPostImageThreadExecuting = 2,
    solstPostImageThreadDone = 3,
    solstPostImageCheckResponse = 4,
    solstPostImageOk = 5,
    solstStartPostImageToAmazonThread = 6,
    solstPostImageToAmazonThreadExecuting = 7,
    solstPostImageToAmazonThreadDone = 8,
    solstPostImageToAmazonCheckResponse = 9,
    solstPostImageToAmazonOk = 10,
    solstUploadError = 11,
    solstStartGetImageThread = 12,
    solstGetImageThreadExecuting = 13,
    solstGetImageThreadDone = 14,
    solstGetImageCheckResponse = 15,
    solstAnalyzeReady = 16,
    solstNotProcessed = 17,
    solstAnalyzeNotReady = 18,
    solstAnalysisInterimResult = 19,  // never entered
    solstAnalyzeError = 20,
    solstStartCreateResponseCacheThread = 21,
    solstCreateResponseCacheThreadExecuting = 22,
    solstCreateResponseCacheThreadDone = 23,
    solstResponseCacheCreated = 24,
    solstResponseCacheCreationFailed = 25,
};

// The state's name as the enumeration spells it ("solstNone"); "solst<n>" outside the table.
std::string SoLinkStateName(TSecondOpinionLinkState State);

class TSecondOpinionLink {
public:
    TSecondOpinionLink();
    ~TSecondOpinionLink();
    TSecondOpinionLink(const TSecondOpinionLink&) = delete;
    TSecondOpinionLink& operator=(const TSecondOpinionLink&) = delete;

    // On: logs, loads the settings and creates the hidden message window. Off: a current step's
    // end is detached (it then changes nothing), every step object is freed once its call has
    // ended, the window goes. The state is kept.
    void SetActive(bool Value);
    bool IsActive() const;
    void EnsureActive();
    // States 1 to 10, 12 to 15 and 21 to 23.
    bool IsBusy() const;

    // Reads the settings and gives the REST client address, identifiers, secret, CA file and the
    // program's proxy. While a step runs, the client is given them when that step has ended.
    void LoadConfig();
    void ReloadConfig() { LoadConfig(); }
    const TSecondOpinionCfg& Config() const { return cfg_; }
    TSecondOpinionApi& Api() { return *api_; }

    // Starts the analysis of the image (records owned by the caller, kept alive until the link
    // rests). Raises "Zezora Vidiviv image upload: image is not allocated" for an image below
    // state 2 without encoded data and "Zezora Vidiviv link busy" while busy.
    void Start(TDbPatient& Patient, TDbImage2D& Image);
    // Asks the running step's end to go to state 0 without looking at its reply; with Wait, waits
    // until the step's call has ended and takes that end at once.
    void Stop(bool Wait);
    void SetState(TSecondOpinionLinkState Value);
    TSecondOpinionLinkState State() const { return state_; }
    bool StopRequested() const { return stopRequested_; }

    // "jpg" for stored kind 1, "bmp" for 0, 2, 3, 4 and 6, empty for any other.
    static std::string ImageFileExtension(int32_t Kind);
    // Writes the encoded image as the upload file of its kind (JPEG as stored, others as a BMP
    // file), replacing a file of that name. False for a kind without a file form; a JPEG without
    // bytes and data that cannot be decoded raise.
    static bool SaveImageToFile(const std::string& FileName, const std::vector<uint8_t>& Data, int32_t Kind,
                                uint32_t Flags);

    // This workstation's name, which Start writes into the image's record (set by the queue).
    std::function<std::string()> WorkstationName;
    // Run on the main thread.
    std::function<void(TSecondOpinionLink& Sender, TSecondOpinionLinkState OldState,
                       TSecondOpinionLinkState NewState)>
        OnStateChange;
    std::function<void(TSecondOpinionLink& Sender, const std::string& Text)> OnError;

private:
    void StateChanged(TSecondOpinionLinkState OldState);
    void ThreadTerminated(uint64_t Serial);
    void StartStep(std::unique_ptr<TSoThread> Step, TSecondOpinionLinkState Executing);
    void RetireCurrent();
    void FreeRetiredThreads();
    void ApplyConfig();
    TSecondOpinionData& Analysis() const;
    void FailTo11(const std::string& Message);
    void FailTo20(const std::string& Message);
    void FailThread(const TSoThread& Step);

    void StartPostImageThread();
    void PostImageThreadDone();
    void CheckPostImageResponse();
    void StartUploadThread();
    void UploadThreadDone();
    void CheckUploadResponse();
    void StartGetImageThread();
    void GetImageThreadDone();
    void CheckGetImageResponse();
    void StartCacheThread();
    void CacheThreadDone();

    // Token handlers of the REST client, run on the worker thread inside a step.
    void LoadCachedToken();
    void SaveCachedToken(const std::string& Reply);
    // Hands a log line or work from the worker thread to the main thread, in order.
    void PostToMain(std::function<void()> Work);
    // Runs on the main thread what the worker handed over.
    void DrainHandOver();

    TSecondOpinionLinkState state_ = TSecondOpinionLinkState::solstNone;
    std::unique_ptr<TSecondOpinionApi> api_;
    TSecondOpinionCfg cfg_;
    bool configPending_ = false;
    TDbPatient* patient_ = nullptr;
    TDbImage2D* image_ = nullptr;
    std::string uploadUrl_;
    TStringList uploadFields_;
    std::unique_ptr<TSoWorker> worker_;
    std::unique_ptr<TSoThread> current_;
    std::vector<std::unique_ptr<TSoThread>> retired_;
    std::unique_ptr<QObject> window_;
    // The hand-over from the worker: a queue under a lock of our own, and an event counter whose
    // notifier wakes the main thread, so the work itself never travels through the event loop.
    std::mutex handOverLock_;
    std::deque<std::function<void()>> handOver_;
    int wakeFd_ = -1;
    QSocketNotifier* wakeNotifier_ = nullptr;  // owned by the window
    bool stopRequested_ = false;
    int32_t conflictRetries_ = 0;
    int32_t maxWaitForNotProcessed_ = 10;
    // What the token handlers use on the worker: set on the main thread before each step starts.
    std::string tokenFile_;
    TDateTime tokenTime_ = 0;
};

}  // namespace orbenta
