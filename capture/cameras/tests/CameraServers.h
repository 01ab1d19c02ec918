// The camera tests' imaging server (camera_servers.py) as a child of the test: its port, and the
// lines it prints about what it received.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "foundation/tests/ChildProcess.h"

namespace orbenta::testing_support {

class TCameraServer {
public:
    explicit TCameraServer(const std::vector<std::string>& Arguments) : process_(OB_PYTHON3, WithScript(Arguments))
    {
        const std::optional<std::string> first = process_.ReadLine(std::chrono::seconds(30));
        if (!first || first->rfind("PORT ", 0) != 0) {
            ADD_FAILURE() << "the camera server did not start: " << first.value_or("(no output)");
            return;
        }
        port_ = std::stoi(first->substr(5));
    }

    int Port() const { return port_; }
    void Command(const std::string& Line) { EXPECT_TRUE(process_.WriteLine(Line)) << Line; }

    // The next line it prints that starts with Prefix (earlier lines are kept in Seen()); empty
    // when none comes within the time.
    std::string Expect(const std::string& Prefix, std::chrono::milliseconds Timeout = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + Timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "";
            const std::optional<std::string> line = process_.ReadLine(left);
            if (!line) return "";
            seen_.push_back(*line);
            if (line->rfind(Prefix, 0) == 0) return *line;
        }
    }
    const std::vector<std::string>& Seen() const { return seen_; }

private:
    static std::vector<std::string> WithScript(std::vector<std::string> Arguments)
    {
        Arguments.insert(Arguments.begin(), OB_CAMERA_SERVERS);
        return Arguments;
    }

    TChildProcess process_;
    int port_ = 0;
    std::vector<std::string> seen_;
};

}  // namespace orbenta::testing_support
