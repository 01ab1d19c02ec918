/*
 * Runs the callback on its own thread, which sleeps on a condition variable and, after each wake,
 * reads afresh the state that the other methods changed under the mutex.
 */
#include "replication/ObReplicationServer/ServiceTimer.h"

namespace orbenta {

TServiceTimer::TServiceTimer(std::chrono::milliseconds interval, std::function<void()> onTimer)
    : interval_(interval), onTimer_(std::move(onTimer))
{
    thread_ = std::thread([this] { Loop(); });
}

TServiceTimer::~TServiceTimer()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TServiceTimer::Start()
{
    {
        std::lock_guard lock(mutex_);
        enabled_ = true;
        due_ = std::chrono::steady_clock::now() + interval_;
    }
    changed_.notify_all();
}

void TServiceTimer::Stop()
{
    {
        std::lock_guard lock(mutex_);
        enabled_ = false;
    }
    changed_.notify_all();
}

bool TServiceTimer::Enabled() const
{
    std::lock_guard lock(mutex_);
    return enabled_;
}

void TServiceTimer::Loop()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!enabled_) {
            changed_.wait(lock);
            continue;
        }
        changed_.wait_until(lock, due_);
        // Woken by a change (or spuriously): look again at what holds now.
        if (quit_ || !enabled_ || std::chrono::steady_clock::now() < due_) continue;
        // Counted from the due time, not from now, so lateness does not add up: due at 200 ms and
        // woken at 230, the next call is due at 400.
        due_ += interval_;
        // The callback runs unlocked, so Stop neither waits for it nor ends one already running.
        lock.unlock();
        onTimer_();
        lock.lock();
    }
}

}  // namespace orbenta
