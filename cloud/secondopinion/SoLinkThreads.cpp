/*
 * Runs queued steps one at a time on a worker thread and records how each ended. Start marks a
 * step as started and puts its address in the worker's queue; Loop takes it out and calls Run,
 * which executes it, turns exceptions into failure fields, reports to OnFinished and then marks it
 * ended. The queue owns nothing, so a step must exist until it has ended. Each subclass
 * contributes an Execute that turns its input fields into output fields.
 */
#include "cloud/secondopinion/SoLinkThreads.h"

#include <atomic>
#include <cstdio>
#include <exception>

#include "cloud/secondopinion/SecondOpinionApi.h"
#include "cloud/secondopinion/SecondOpinionLink.h"
#include "cloud/secondopinion/SoPostImageParameters.h"
#include "cloud/secondopinion/SoResponseCache.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/TextUtils.h"
#include "model/records/DbImage2D.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The first step gets 1, so 0 is not handed out as a serial.
uint64_t NextStepSerial()
{
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

// Removes the file when it goes out of scope, whatever the upload did.
class TTempFileGuard {
public:
    explicit TTempFileGuard(std::string Name) : name_(std::move(Name)) {}
    ~TTempFileGuard() { std::remove(name_.c_str()); }
    TTempFileGuard(const TTempFileGuard&) = delete;
    TTempFileGuard& operator=(const TTempFileGuard&) = delete;

private:
    std::string name_;
};

}  // namespace

// The thread starts running Loop right here. It uses the lock, the signal and the queue, so
// thread_ must stay the last member declared: members are constructed in declaration order.
TSoWorker::TSoWorker() : thread_([this] { Loop(); }) {}

TSoWorker::~TSoWorker()
{
    {
        // Set under the lock, because a change made between the worker's check and its sleep would
        // go unnoticed and join would wait forever.
        const std::lock_guard guard(lock_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TSoWorker::Queue(TSoThread& Step)
{
    {
        const std::lock_guard guard(lock_);
        queue_.push_back(&Step);
    }
    wake_.notify_all();
}

void TSoWorker::Loop()
{
    for (;;) {
        TSoThread* step = nullptr;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return ending_ || !queue_.empty(); });
            // An empty queue after waking means that ending_ is set. Steps still queued at that
            // moment are run first, one per pass.
            if (queue_.empty()) return;
            step = queue_.front();
            queue_.pop_front();
        }
        // Runs without the lock, so Queue does not have to wait for a long step.
        step->Run();
    }
}

TSoThread::TSoThread(TSecondOpinionApi& Client, TSoWorker& Worker)
    : Serial(NextStepSerial()), Api(Client), worker_(Worker)
{
}

TSoThread::~TSoThread() { WaitFor(); }

void TSoThread::Start()
{
    {
        const std::lock_guard guard(lock_);
        // Set before queueing, so that a WaitFor right after Start already blocks.
        started_ = true;
    }
    worker_.Queue(*this);
}

// Must not be called from OnFinished for the same step: the step counts as ended only after that
// callback returns, so the wait would never finish.
void TSoThread::WaitFor()
{
    std::unique_lock guard(lock_);
    endedSignal_.wait(guard, [this] { return !started_ || ended_; });
}

bool TSoThread::Finished()
{
    const std::lock_guard guard(lock_);
    return ended_;
}

void TSoThread::Run()
{
    // An exception leaving a thread's function would end the whole program, so it is kept in the
    // step instead.
    try {
        Execute();
    } catch (const std::exception& e) {
        Failed = true;
        FailedWithException = true;
        FailureMessage = e.what();
    } catch (...) {
        Failed = true;
        FailureMessage = "Unknown exception";
    }
    // Handed back before it counts as ended, so that whoever waits for the end (deactivation,
    // freeing) knows that nothing of the step's own is touched any more.
    if (worker_.OnFinished) worker_.OnFinished(*this);
    MarkEnded();
}

void TSoThread::MarkEnded()
{
    {
        const std::lock_guard guard(lock_);
        ended_ = true;
    }
    endedSignal_.notify_all();
}

void TSoPostImageThread::Start()
{
    const char* problem = Extension.empty()      ? "Image extension is not set"
                          : PatientLinkId.empty() ? "Patient link ID is not set"
                          : AcquisitionTime == 0  ? "Image creation date is not set"
                          : StudyDate == 0        ? "Study date is not set"
                                                  : nullptr;
    // Thrown in the caller's thread before anything is queued, so the step stays unstarted and
    // WaitFor returns at once.
    if (problem != nullptr) throw Exception(std::string("Cannot upload image to Zezora Vidiviv: ") + problem);
    // Made here so that the step keeps the identifier; Execute fills a local parameters object,
    // and one created there would be lost with it.
    if (RequestId.empty()) RequestId = LowerCase(NewGuidStr(true, true));
    TSoThread::Start();
}

void TSoPostImageThread::Execute()
{
    TSoPostImageParameters parameters;
    parameters.SetExtension(Extension);
    parameters.RequestId = RequestId;
    parameters.OfficeId = OfficeId;
    parameters.PatientId = PatientLinkId;
    parameters.PatientName = PatientName;
    parameters.PatientBirthDate = BirthDate;
    parameters.AcquisitionDate = AcquisitionTime;
    parameters.StudyDate = StudyDate;
    Status = Api.PostImage(parameters, Reply);
}

void TPostImageToAmazonThread::Execute()
{
    const std::string file = GetUniqueTempFileName("", "." + Extension);
    // Created before saving, so a partly written file is also removed when the save fails and the
    // next line throws.
    const TTempFileGuard removeAfterwards(file);
    if (!TSecondOpinionLink::SaveImageToFile(file, Data, DataKind, DataFlags))
        throw Exception(Format("Cannot save image to file (%s)", file));
    TStringList fields;
    fields.SetText(Fields);
    Status = Api.UploadToPresignedUrl(file, UploadUrl, nullptr, fields, StatusText);
}

void TSoGetImageThread::Execute() { Status = Api.RequestImageResult(IngestionId, Reply); }

void TSoCreateResponseCacheThread::Execute() { Block = BuildResponseCacheFromJson(Reply, Orientation); }

}  // namespace orbenta
