// A virtual X server (Xvfb) of the test's own, on a display it picks itself; stopped at the end.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/tests/ChildProcess.h"

#ifndef OB_XDPYINFO
#define OB_XDPYINFO "/usr/bin/xdpyinfo"
#endif

namespace orbenta::testing_support {

class TVirtualDisplay {
public:
    // Screen: "<width>x<height>x<depth>".
    explicit TVirtualDisplay(const std::string& Xvfb, const std::string& Screen = "320x240x24")
        : server_(std::make_unique<TChildProcess>(
              Xvfb, std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", Screen}))
    {
        // The server names its display on its output once it listens.
        if (const std::optional<std::string> number = server_->ReadLine(std::chrono::seconds(30));
            number && !number->empty())
            display_ = ":" + *number;
        if (!display_.empty() && !ServesClients()) display_.clear();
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
    // An earlier server of the same display number may still hold the display's abstract socket
    // while it ends, and clients try that socket first: the display is handed out once a client
    // (xdpyinfo) has been served on it.
    bool ServesClients() const
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            TChildProcess probe(OB_XDPYINFO, {"-display", display_}, true);
            probe.CloseInput();
            while (probe.ReadLine(std::chrono::seconds(10))) {
            }
            if (probe.Wait() == 0) return true;
            ::usleep(50000);
        }
        return false;
    }

    std::unique_ptr<TChildProcess> server_;
    std::string display_;
};

}  // namespace orbenta::testing_support
