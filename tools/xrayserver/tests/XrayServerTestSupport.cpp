/*
 * Runs a child program to its end and keeps its output and exit code; the SQLite helper builds on
 * that, and a command prefix lets programs run without root's rights.
 */
#include "tools/xrayserver/tests/XrayServerTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>

#include "foundation/tests/ChildProcess.h"

namespace orbenta::testing_support {

TXrayProgramRun RunXrayTestProgram(const std::string& Program, const std::vector<std::string>& Arguments)
{
    TXrayProgramRun run;
    TChildProcess child(Program, Arguments, true);
    if (!child.Started()) {
        ADD_FAILURE() << "cannot start " << Program;
        // The exit code stays -1 here, so callers that expect 0 fail as well.
        return run;
    }
    // Closed before reading, so that a program that reads its input meets the end instead of
    // waiting.
    child.CloseInput();
    std::vector<std::string> lines;
    while (const std::optional<std::string> line = child.ReadLine(std::chrono::minutes(1))) lines.push_back(*line);
    for (size_t i = 0; i < lines.size(); ++i) run.Output += (i ? "\n" : "") + lines[i];
    run.ExitCode = child.Wait();
    return run;
}

std::string SqliteShell(const std::string& Database, const std::string& Sql)
{
    const TXrayProgramRun run = RunXrayTestProgram(OB_SQLITE3_SHELL, {"-batch", "-bail", Database, Sql});
    EXPECT_EQ(0, run.ExitCode) << Sql << "\n" << run.Output;
    return run.Output;
}

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

std::vector<std::string> AsXrayTestUser(uid_t Uid)
{
    // Only root may switch to other ids, so without root no prefix is added.
    if (!RunningAsRoot()) return {};
    const std::string id = std::to_string(Uid);
    return {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
}

}  // namespace orbenta::testing_support
