// The service manager's stand-in for tests: a private dbus-daemon of the test and the fake
// manager program on it (OB_FAKE_SYSTEMD_BUS), which notes every call it answers.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>

#include "foundation/tests/ChildProcess.h"

namespace orbenta::testing_support {

class TFakeSystemd {
public:
    // Starts both with the bus socket in folder; Address() stays empty when either fails.
    explicit TFakeSystemd(const std::string& folder)
    {
        bus_.emplace("/usr/bin/dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--print-address=1",
                                                                       "--address=unix:path=" + folder + "/bus"});
        const std::string address = bus_->ReadLine(std::chrono::seconds(30)).value_or("");
        if (address.empty()) return;
        fake_.emplace(OB_FAKE_SYSTEMD_BUS, std::vector<std::string>{address});
        if (fake_->ReadLine(std::chrono::seconds(30)).value_or("") == "READY") address_ = address;
    }

    const std::string& Address() const { return address_; }

    // The calls the manager received so far, until the one starting with last.
    std::vector<std::string> CallsUntil(const std::string& last)
    {
        std::vector<std::string> calls;
        while (auto line = fake_->ReadLine(std::chrono::seconds(30))) {
            calls.push_back(*line);
            if (line->rfind(last, 0) == 0) break;
        }
        return calls;
    }

private:
    std::optional<TChildProcess> bus_;
    std::optional<TChildProcess> fake_;
    std::string address_;
};

}  // namespace orbenta::testing_support
