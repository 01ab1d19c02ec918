// A virtual X server (Xvfb) of the test's own, on a display it picks itself; stopped at the end.
#pragma once

#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/tests/ChildProcess.h"

namespace orbenta::testing_support {

class TVirtualDisplay {
public:
    explicit TVirtualDisplay(const std::string& Xvfb)
        : server_(std::make_unique<TChildProcess>(
              Xvfb, std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"}))
    {
        // The server names its display on its output once it accepts clients.
        if (const std::optional<std::string> number = server_->ReadLine(std::chrono::seconds(30));
            number && !number->empty())
            display_ = ":" + *number;
    }
    // Asked to end, so that it removes its socket and lock file.
    ~TVirtualDisplay()
    {
        if (!server_->Started()) return;
        ::kill(server_->Pid(), SIGTERM);
        server_->Wait();
    }
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    // ":<n>"; empty when the server did not start.
    const std::string& Display() const { return display_; }

private:
    std::unique_ptr<TChildProcess> server_;
    std::string display_;
};

}  // namespace orbenta::testing_support
