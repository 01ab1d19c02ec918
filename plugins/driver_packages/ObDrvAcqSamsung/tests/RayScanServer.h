// The RayScan server's stand-in (rayscan_server.py) as a child of the test: its port, scripted by
// its arguments, and the requests it received.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "foundation/tests/ChildProcess.h"

namespace orbenta::testing_support {

class TRayScanServer {
public:
    explicit TRayScanServer(std::vector<std::string> Replies) : process_(OB_PYTHON3, WithScript(std::move(Replies)))
    {
        const std::optional<std::string> first = process_.ReadLine(std::chrono::seconds(30));
        if (!first || first->rfind("PORT ", 0) != 0) {
            ADD_FAILURE() << "the RayScan server did not start: " << first.value_or("(no output)");
            return;
        }
        port_ = std::stoi(first->substr(5));
    }

    int Port() const { return port_; }

    // The request targets received so far (path and query as sent), waiting up to Timeout for
    // at least Count of them.
    std::vector<std::string> Requests(size_t Count, std::chrono::milliseconds Timeout = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + Timeout;
        while (requests_.size() < Count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const std::optional<std::string> line = process_.ReadLine(left);
            if (!line) break;
            if (line->rfind("GET ", 0) == 0) requests_.push_back(line->substr(4));
        }
        return requests_;
    }

private:
    static std::vector<std::string> WithScript(std::vector<std::string> Replies)
    {
        Replies.insert(Replies.begin(), OB_RAYSCAN_SERVER);
        return Replies;
    }

    TChildProcess process_;
    int port_ = 0;
    std::vector<std::string> requests_;
};

}  // namespace orbenta::testing_support
