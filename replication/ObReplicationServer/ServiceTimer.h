// A repeating timer of the service: once started, calls OnTimer every interval on a thread of its
// own until stopped; Start again counts the interval from then. OnTimer must not call Start or
// Stop and should only hand its work on (to the server's service thread).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orbenta {

class TServiceTimer {
public:
    TServiceTimer(std::chrono::milliseconds interval, std::function<void()> onTimer);
    // Stops and joins the timer's thread.
    ~TServiceTimer();
    TServiceTimer(const TServiceTimer&) = delete;
    TServiceTimer& operator=(const TServiceTimer&) = delete;

    void Start();
    void Stop();
    bool Enabled() const;

private:
    void Loop();

    const std::chrono::milliseconds interval_;
    const std::function<void()> onTimer_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool enabled_ = false;
    bool quit_ = false;
    std::chrono::steady_clock::time_point due_;
    std::thread thread_;
};

}  // namespace orbenta
