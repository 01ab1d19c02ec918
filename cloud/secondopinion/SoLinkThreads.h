// The network steps of the cloud-analysis link, each one call of the REST client. A step object
// holds copies of its inputs and receives its outputs; the link's one worker thread runs the
// steps one after the other from a queue, so the REST client is only ever used by that thread
// while a step runs. When a step ends, the worker hands it back to the main thread (the link's
// OnTerminate), where the link reads its outputs and takes the next step.
//
// Thread rules: a step is made, started and freed on the main thread and executed on the
// worker; its outputs are read on the main thread only after it was handed back. Its owner calls
// WaitFor before freeing it (the subclass's fields are gone before the base's destructor could
// wait); a step never frees itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class TSecondOpinionApi;
class TSoThread;

// The worker thread with its queue of started steps. OnFinished runs on the worker thread after
// each step's Execute has ended.
class TSoWorker {
public:
    TSoWorker();
    // Runs what was queued, then ends the thread.
    ~TSoWorker();
    TSoWorker(const TSoWorker&) = delete;
    TSoWorker& operator=(const TSoWorker&) = delete;

    void Queue(TSoThread& Step);
    std::function<void(TSoThread& Step)> OnFinished;

private:
    void Loop();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<TSoThread*> queue_;
    bool ending_ = false;
    std::thread thread_;
};

class TSoThread {
public:
    // Api is the link's client, Worker the link's worker; neither owned.
    TSoThread(TSecondOpinionApi& Api, TSoWorker& Worker);
    // Waits for a started step to end, as a last guard; owners wait first (see above).
    virtual ~TSoThread();
    TSoThread(const TSoThread&) = delete;
    TSoThread& operator=(const TSoThread&) = delete;

    // Queues the step on the worker.
    virtual void Start();
    // Blocks until a started step has ended; at once for one never started.
    void WaitFor();
    bool Finished();

    // Called by the worker: Execute with its failure kept, then the step counts as ended.
    void Run();

    // After the end: the failure's message; FailedWithException false means it ended with
    // something that is not an exception object.
    bool Failed = false;
    bool FailedWithException = false;
    std::string FailureMessage;

    // Told apart by number, so that a step handed back late is recognised as no longer current
    // without touching a freed object.
    const uint64_t Serial;
    // Set by the link: run on the main thread when the step has been handed back.
    std::function<void(TSoThread& Step)> OnTerminate;

protected:
    virtual void Execute() = 0;
    TSecondOpinionApi& Api;

private:
    void MarkEnded();

    TSoWorker& worker_;
    std::mutex lock_;
    std::condition_variable endedSignal_;
    bool started_ = false;
    bool ended_ = false;
};

// The image post.
class TSoPostImageThread : public TSoThread {
public:
    using TSoThread::TSoThread;
    // Raises "Cannot upload image to Zezora Vidiviv: " and the first missing input; gives an
    // empty request identifier a new one first.
    void Start() override;

    std::string Extension, OfficeId, PatientLinkId, PatientName, RequestId;
    TDateTime BirthDate = 0, AcquisitionTime = 0, StudyDate = 0;
    int32_t Status = 0;
    std::string Reply;

protected:
    void Execute() override;
};

// The upload of the image file to the pre-signed address.
class TPostImageToAmazonThread : public TSoThread {
public:
    using TSoThread::TSoThread;

    std::string Extension;
    std::vector<uint8_t> Data;  // the encoded image, a copy
    int32_t DataKind = 0;
    uint32_t DataFlags = 0;
    std::string Fields;  // "name=value" lines
    std::string UploadUrl;
    int32_t Status = 0;
    std::string StatusText;

protected:
    void Execute() override;
};

// The image query.
class TSoGetImageThread : public TSoThread {
public:
    using TSoThread::TSoThread;

    std::string IngestionId;
    int32_t Status = 0;
    std::string Reply;

protected:
    void Execute() override;
};

// The analysis cache built from the query reply.
class TSoCreateResponseCacheThread : public TSoThread {
public:
    using TSoThread::TSoThread;

    std::string Reply;
    int32_t Orientation = 0;
    std::vector<uint8_t> Block;  // taken by the link

protected:
    void Execute() override;
};

}  // namespace orbenta
