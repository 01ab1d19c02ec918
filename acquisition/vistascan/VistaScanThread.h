// The scanner's status poll: a thread of its own asks the library's Get_Status over and over while
// it is active and hands each status to the owner's thread, waiting until the owner has handled
// it. It stops for good on a status with bit 28 (the scanner stopped with an error) or a negative
// one (a hardware error), and when it is terminated; the owner then hears OnTerminate once.
//
// Made and driven from the owner's thread (the thread of Context); Status and PollCount may be
// read from any thread.
#pragma once

#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class QObject;

namespace orbenta {

inline constexpr int32_t VistaScanStatusErrorBit = 1 << 28;

class TVistaScanThread {
public:
    // Made inactive: nothing is polled before Activate. Pause: the wait between two polls.
    TVistaScanThread(QObject* Context, int32_t (*GetStatus)(), std::function<void()> OnStatus,
                     std::function<void()> OnTerminate,
                     std::chrono::milliseconds Pause = std::chrono::milliseconds(10));
    // Terminate.
    ~TVistaScanThread();
    TVistaScanThread(const TVistaScanThread&) = delete;
    TVistaScanThread& operator=(const TVistaScanThread&) = delete;

    // Active and resumed.
    void Activate();
    // Only clears Active: the thread waits at its next turn.
    void Deactivate();
    bool Active() const { return active_; }
    // Ends the thread and waits for it, handling the owner's events meanwhile so that a status on
    // its way is taken (and dropped).
    void Terminate();

    int32_t Status() const { return status_; }
    int32_t GetPollCount() const { return pollCount_; }
    bool Finished() const { return finished_; }

private:
    void Run();

    QPointer<QObject> context_;
    int32_t (*getStatus_)();
    std::function<void()> onStatus_;
    std::function<void()> onTerminate_;
    std::chrono::milliseconds pause_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> active_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int32_t> status_{0};
    std::atomic<int32_t> pollCount_{0};
    std::thread thread_;
};

}  // namespace orbenta
