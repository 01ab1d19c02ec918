// What the tests of the small tools share: running a tool as its user would (not as root: when
// the tests run as root, as the unprivileged user 65534, to whom the test gives its folder) and
// reading everything it writes.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/tests/ChildProcess.h"

namespace orbenta::testing_support {

inline constexpr uid_t ToolTestUser = 65534;

// The start of a command that runs a program as the tool's user; empty when not root.
inline std::vector<std::string> AsToolUser()
{
    if (::geteuid() != 0) return {};
    const std::string id = std::to_string(ToolTestUser);
    return {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
}

// Gives the folder and everything in it to the tool's user (when the tests run as root).
inline void GiveToToolUser(const std::filesystem::path& Folder)
{
    if (::geteuid() != 0) return;
    ::lchown(Folder.c_str(), ToolTestUser, ToolTestUser);
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(Folder, error), end; !error && it != end; it.increment(error))
        ::lchown(it->path().c_str(), ToolTestUser, ToolTestUser);
}

// The program started as the tool's user, standard error merged into its output.
inline std::unique_ptr<TChildProcess> StartAsToolUser(const std::string& Program, const std::vector<std::string>& Arguments)
{
    std::vector<std::string> command = AsToolUser();
    command.push_back(Program);
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    auto child = std::make_unique<TChildProcess>(command.front(),
                                                 std::vector<std::string>(command.begin() + 1, command.end()), true);
    EXPECT_TRUE(child->Started()) << Program;
    return child;
}

struct TToolRun {
    int ExitCode = -1;
    // Every line it wrote, joined with "\n".
    std::string Output;
};

// Reads the rest of the child's output (each line within a minute) and waits for its end.
inline TToolRun FinishToolRun(TChildProcess& Child)
{
    TToolRun run;
    bool first = true;
    while (const std::optional<std::string> line = Child.ReadLine(std::chrono::minutes(1))) {
        run.Output += (first ? "" : "\n") + *line;
        first = false;
    }
    run.ExitCode = Child.Wait();
    return run;
}

// Runs the program to its end with nothing on its standard input.
inline TToolRun RunAsToolUser(const std::string& Program, const std::vector<std::string>& Arguments)
{
    const std::unique_ptr<TChildProcess> child = StartAsToolUser(Program, Arguments);
    child->CloseInput();
    return FinishToolRun(*child);
}

}  // namespace orbenta::testing_support
