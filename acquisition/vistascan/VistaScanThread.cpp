/*
 * Runs a poll loop that sleeps on one mutex and condition variable, woken by Activate and
 * Terminate through atomic flags. Each turn pauses, waits to be active, asks for a status and then
 * blocks until the owner's event loop has run onStatus_. The owner's thread must therefore keep
 * processing events, and Terminate does so itself before it joins.
 */
#include "acquisition/vistascan/VistaScanThread.h"

#include <pthread.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace orbenta {

// thread_ is the last member declared, so the flags, the mutex and the callbacks exist before Run
// starts using them.
TVistaScanThread::TVistaScanThread(QObject* Context, int32_t (*GetStatus)(), std::function<void()> OnStatus,
                                   std::function<void()> OnTerminate, std::chrono::milliseconds Pause)
    : context_(Context), getStatus_(GetStatus), onStatus_(std::move(OnStatus)), onTerminate_(std::move(OnTerminate)),
      pause_(Pause), thread_([this] { Run(); })
{
}

TVistaScanThread::~TVistaScanThread() { Terminate(); }

void TVistaScanThread::Activate()
{
    {
        // Set under the mutex, as in Terminate, or the notify could fall between Run's check of
        // the flag and its sleep and be lost.
        const std::lock_guard lock(mutex_);
        active_ = true;
    }
    wake_.notify_all();
}

void TVistaScanThread::Deactivate() { active_ = false; }

void TVistaScanThread::Terminate()
{
    {
        const std::lock_guard lock(mutex_);
        terminated_ = true;
    }
    wake_.notify_all();
    // The thread may be waiting for the owner to take a status.
    while (!finished_) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (thread_.joinable()) thread_.join();
}

void TVistaScanThread::Run()
{
    pthread_setname_np(pthread_self(), "VistaScanThread");
    for (bool first = true;; first = false) {
        {
            std::unique_lock lock(mutex_);
            // A short wait between polls keeps an idle scanner from costing a processor.
            if (!first) wake_.wait_for(lock, pause_, [this] { return terminated_.load(); });
            wake_.wait(lock, [this] { return active_ || terminated_; });
            if (terminated_) break;
        }
        const int32_t status = getStatus_();
        status_ = status;
        // The status that ends the loop stays readable in status_ but is neither counted nor
        // handed to onStatus_.
        if ((status & VistaScanStatusErrorBit) != 0 || status < 0) break;
        ++pollCount_;
        if (active_ && context_) {
            QMetaObject::invokeMethod(
                context_.data(),
                [this] {
                    if (!terminated_ && onStatus_) onStatus_();
                },
                Qt::BlockingQueuedConnection);
        }
    }
    const bool ended = !terminated_;
    finished_ = true;
    // The owner hears of an end it did not ask for.
    if (ended && context_ && onTerminate_) QMetaObject::invokeMethod(context_.data(), onTerminate_, Qt::QueuedConnection);
}

}  // namespace orbenta
