// The status poller of a worklist request: a thread that asks the X-ray server for the status of
// one worklist item at a fixed interval and tells the status window of each change, and of a
// failure, by events posted to the window (the window's queue is the only way back to it).
//
// Thread rule: the poller makes only GetWorkListItemStatus calls, each under the API object's
// CallLock; the window makes its own calls only while no poller runs. ErrorText is written by the
// poller and read by the window only after a TPollFailedEvent arrived or the poller was stopped.
#pragma once

#include <QEvent>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class QObject;

namespace orbenta::MxSensRemote {

class TXrayServerApi;

// The worklist item's status changed.
class TPollStatusEvent : public QEvent {
public:
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(QEvent::User + 2);
    explicit TPollStatusEvent(int32_t Status) : QEvent(EventType), Status(Status) {}
    const int32_t Status;
};

// Polling failed; the poller's ErrorText says why. The poller has ended its loop.
class TPollFailedEvent : public QEvent {
public:
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(QEvent::User + 3);
    TPollFailedEvent() : QEvent(EventType) {}
};

class TAsyncPollStatus {
public:
    // Starts polling at once. Window receives the events and outlives the poller; Api outlives
    // it. Interval in milliseconds.
    TAsyncPollStatus(QObject* Window, uint32_t Interval, int32_t WorklistItemId, TXrayServerApi& Api);
    // Wakes the thread and waits for it to end.
    ~TAsyncPollStatus();
    TAsyncPollStatus(const TAsyncPollStatus&) = delete;
    TAsyncPollStatus& operator=(const TAsyncPollStatus&) = delete;

    // Ends the wait between two polls at once; the loop stops.
    void Wake();
    const std::string& ErrorText() const { return errorText_; }

private:
    void Execute();

    const uint32_t interval_;
    const int32_t worklistItemId_;
    QObject* const window_;
    TXrayServerApi& api_;
    int32_t lastStatus_ = 0;
    std::string errorText_;
    std::mutex wakeMutex_;
    std::condition_variable wakeEvent_;
    bool woken_ = false;
    std::thread thread_;
};

}  // namespace orbenta::MxSensRemote
