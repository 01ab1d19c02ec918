// Pseudo-terminal pairs and stand-ins for the pedal's devices in the pedal tests.
#pragma once

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>

#include "viewer/window/FootPedal.h"

namespace orbenta::testing {

// A pseudo-terminal pair: the pedal opens the terminal side by its path, the test plays the
// device on the other side.
class TPtyPair {
public:
    // path_ is filled only after openpty succeeds, so an empty path is the failure mark that Ok()
    // tests, and both descriptors stay -1 for the destructor to skip.
    TPtyPair() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) == 0) path_ = ttyname(slave_);
    }
    ~TPtyPair() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    // The pair owns two raw descriptors. A copy would close the same numbers a second time,
    // perhaps after they had been given to another file.
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }

    // Sends Bytes as the device and waits until the terminal side holds them.
    bool Send(const std::string& Bytes) {
        if (write(master_, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size())) return false;
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int Queued = 0;
        // FIONREAD counts the bytes waiting unread on the terminal side, including any left over
        // from an earlier Send. The loop gives up after five seconds, so a test fails instead of
        // hanging.
        while (ioctl(slave_, FIONREAD, &Queued) == 0 && Queued < static_cast<int>(Bytes.size())) {
            if (std::chrono::steady_clock::now() > End) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// A serial port whose modem lines the test sets.
class TFakePedalPort final : public IPedalPort {
public:
    // The state lives outside the port, so a test can still set and inspect it after handing the
    // port over. It must outlive the port, which holds only a reference.
    struct TState {
        bool Open = false;
        bool OpenFails = false;
        TPedalPortSettings Settings;
        bool Dtr = false;
        bool Rts = false;
        TModemLines Lines;
        std::string Data;
        int32_t Opens = 0;
    };
    explicit TFakePedalPort(TState& State) : s_(State) {}
    bool Open(const TPedalPortSettings& Settings, bool Dtr, bool Rts) override {
        // Counted before the failure check, so refused attempts show up in Opens too. A refused
        // open leaves the other fields as they were.
        ++s_.Opens;
        if (s_.OpenFails) return false;
        s_.Open = true;
        s_.Settings = Settings;
        s_.Dtr = Dtr;
        s_.Rts = Rts;
        return true;
    }
    void Close() override { s_.Open = false; }
    bool IsOpen() const override { return s_.Open; }
    std::string Read(int32_t MaxBytes) override {
        // Takes from the front and removes what it hands out: with "abcde" and a limit of 3,
        // successive reads give "abc", "de" and then "".
        const std::string Part = s_.Data.substr(0, static_cast<size_t>(MaxBytes));
        s_.Data.erase(0, Part.size());
        return Part;
    }
    TModemLines ModemLines() override { return s_.Lines; }

private:
    TState& s_;
};

class TFakeJoysticks final : public IPedalJoysticks {
public:
    explicit TFakeJoysticks(std::deque<std::optional<uint32_t>>& Buttons) : buttons_(Buttons) {}
    std::optional<uint32_t> ReadButtons(int32_t Index) override {
        LastIndex = Index;
        if (buttons_.empty()) return std::nullopt;
        const auto Value = buttons_.front();
        // The last entry is never removed, so it repeats for good: {1, 0} reads as 1, 0, 0 and so
        // on. Only a queue that is empty from the start gives nullopt.
        if (buttons_.size() > 1) buttons_.pop_front();
        return Value;
    }
    int32_t FindByVidPid(uint16_t, uint16_t) override { return -1; }
    std::string Name(int32_t) override { return {}; }
    int32_t LastIndex = -1;

private:
    std::deque<std::optional<uint32_t>>& buttons_;
};

}  // namespace orbenta::testing
