#include "plugins/xray_modules/MxSensRemote/AsyncPollStatus.h"

#include <QCoreApplication>

#include <chrono>
#include <exception>

#include "plugins/xray_modules/MxSensRemote/XrayServerApi.h"

namespace orbenta::MxSensRemote {

TAsyncPollStatus::TAsyncPollStatus(QObject* Window, uint32_t Interval, int32_t WorklistItemId, TXrayServerApi& Api)
    : interval_(Interval), worklistItemId_(WorklistItemId), window_(Window), api_(Api), thread_([this] { Execute(); })
{
}

TAsyncPollStatus::~TAsyncPollStatus()
{
    Wake();
    thread_.join();
}

void TAsyncPollStatus::Wake()
{
    {
        const std::lock_guard lock(wakeMutex_);
        woken_ = true;
    }
    wakeEvent_.notify_all();
}

void TAsyncPollStatus::Execute()
{
    try {
        for (;;) {
            errorText_.clear();
            const int32_t status = api_.GetWorkListItemStatus(worklistItemId_, errorText_);
            // A first status of 0 is the one the window starts from: not told.
            if (status != lastStatus_) {
                QCoreApplication::postEvent(window_, new TPollStatusEvent(status));
                lastStatus_ = status;
            }
            std::unique_lock lock(wakeMutex_);
            if (wakeEvent_.wait_for(lock, std::chrono::milliseconds(interval_), [this] { return woken_; })) return;
        }
    } catch (const std::exception& e) {
        errorText_ = e.what();
        QCoreApplication::postEvent(window_, new TPollFailedEvent());
    }
}

}  // namespace orbenta::MxSensRemote
