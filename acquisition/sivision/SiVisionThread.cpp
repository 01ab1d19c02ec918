/*
 * Hands one call at a time from Run to a worker thread and brings its answer back, with both sides
 * meeting in a shared block guarded by one mutex. A call passes from Pending to Running to
 * Finished; Run waits for the last and gives up at its timeout while the worker carries on. The
 * worker holds its own reference to the block, so it can outlive the object that started it.
 */
#include "acquisition/sivision/SiVisionThread.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace orbenta {

struct TSiVisionThread::TShared {
    mutable std::mutex Mutex;
    std::condition_variable Go, Done;
    std::function<HRESULT()> Call;
    bool Pending = false, Running = false, Finished = false, Failed = false, Quit = false;
    HRESULT Result = 0;
    std::string Raised;
};

TSiVisionThread::TSiVisionThread() : shared_(std::make_shared<TShared>())
{
    thread_ = std::thread([shared = shared_] { Loop(*shared); });
}

TSiVisionThread::~TSiVisionThread()
{
    bool busy = false;
    {
        std::lock_guard lock(shared_->Mutex);
        shared_->Quit = true;
        busy = shared_->Pending || shared_->Running;
    }
    shared_->Go.notify_one();
    // A call that never returns must not hold up the program's end; the worker owns what it uses.
    if (busy)
        thread_.detach();
    else
        thread_.join();
}

bool TSiVisionThread::Busy() const
{
    std::lock_guard lock(shared_->Mutex);
    return shared_->Pending || shared_->Running;
}

TSiVisionThread::TOutcome TSiVisionThread::Run(std::function<HRESULT()> Call, int32_t TimeoutMs, HRESULT& Result,
                                               std::string& Raised)
{
    std::unique_lock lock(shared_->Mutex);
    if (shared_->Pending || shared_->Running) return TOutcome::Busy;
    shared_->Call = std::move(Call);
    shared_->Pending = true;
    shared_->Finished = false;
    shared_->Go.notify_one();
    // Waiting releases the mutex so the worker can take the call. On a timeout Result and Raised
    // stay untouched, and Busy holds until the call ends.
    if (!shared_->Done.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] { return shared_->Finished; }))
        return TOutcome::TimedOut;
    Result = shared_->Result;
    Raised = shared_->Raised;
    return shared_->Failed ? TOutcome::Raised : TOutcome::Done;
}

void TSiVisionThread::Loop(TShared& Shared)
{
    std::unique_lock lock(Shared.Mutex);
    for (;;) {
        Shared.Go.wait(lock, [&] { return Shared.Pending || Shared.Quit; });
        // Pending is tested before Quit, so a call accepted before destruction still runs.
        if (!Shared.Pending) return;
        std::function<HRESULT()> call = std::move(Shared.Call);
        Shared.Pending = false;
        Shared.Running = true;
        // Unlocked during the call, so Busy, a second Run and the destructor do not block behind
        // it.
        lock.unlock();
        HRESULT result = 0;
        std::string raised;
        bool failed = false;
        try {
            result = call();
        } catch (const std::exception& error) {
            failed = true;
            raised = error.what();
        } catch (...) {
            failed = true;
            raised = "unknown exception";
        }
        call = nullptr;  // what the call captured is released here, before the answer
        lock.lock();
        Shared.Running = false;
        Shared.Finished = true;
        Shared.Failed = failed;
        Shared.Result = result;
        Shared.Raised = std::move(raised);
        Shared.Done.notify_one();
        // Quit seen here means the destructor found this call under way and detached the thread.
        if (Shared.Quit) return;
    }
}

}  // namespace orbenta
