// A USB camera at the far end of a pseudo-terminal, answering the camera's serial requests on a
// thread of its own: what a test's serial port reaches in place of the camera.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace orbenta::testing_support {

// A camera at the far end of a pseudo-terminal, answering the camera's requests.
class TFakeCamera {
public:
    explicit TFakeCamera(std::string Identity) : identity_(std::move(Identity))
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(0, ::grantpt(master_));
        EXPECT_EQ(0, ::unlockpt(master_));
        thread_ = std::thread([this] { Serve(); });
    }
    ~TFakeCamera()
    {
        stop_ = true;
        thread_.join();
        ::close(master_);
    }
    std::string TerminalName() const { return ::ptsname(master_); }

    std::atomic<char> SwitchAnswer{0x01};
    std::atomic<char> WriteAnswer{0x01};
    std::atomic<bool> On{false};
    std::string Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Delay, Sens, Thres (high byte first) and Enable as the camera holds them.
    std::string Pressure() const
    {
        std::lock_guard lock(mutex_);
        return pressure_;
    }

private:
    void Serve()
    {
        std::string pending;
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0 || !(fd.revents & POLLIN)) continue;
            char buffer[64];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            pending.append(buffer, static_cast<size_t>(n));
            while (!pending.empty()) {
                const char request = pending[0];
                if (request == '0' && pending.size() < 8) break;
                std::string reply;
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request);
                    if (request == 'v') reply = "\x02\x10" + identity_;
                    if (request == 'o' || request == 'p') {
                        reply = std::string(1, SwitchAnswer.load());
                        On = request == 'o';
                    }
                    if (request == '9') reply = pressure_;
                    if (request == '0') {
                        pressure_ = pending.substr(1, 7);
                        reply = std::string(1, WriteAnswer.load());
                        pending.erase(0, 7);
                    }
                }
                pending.erase(0, 1);
                if (!reply.empty()) {
                    EXPECT_EQ(static_cast<ssize_t>(reply.size()), ::write(master_, reply.data(), reply.size()));
                }
            }
        }
    }

    std::string identity_;
    int master_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string requests_;
    std::string pressure_{"\x01\x2C\x00\x64\x02\x00\x01", 7};
};

// Twenty identification characters: the configured reply and what the camera adds after it.
inline constexpr const char* CameraIdentity = "VistaCAM3HR-Rev2.07x";

}  // namespace orbenta::testing_support
