// What the X-ray server tests share: SQLite's own shell as the judge of the databases, and
// programs run as a user who is not root.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orbenta::testing_support {

struct TXrayProgramRun {
    int ExitCode = -1;
    // Standard output and error, lines joined with "\n".
    std::string Output;
};

// Runs Program with Arguments to its end (at most a minute).
TXrayProgramRun RunXrayTestProgram(const std::string& Program, const std::vector<std::string>& Arguments);

// The sqlite3 shell's output of Sql on Database (rows as "a|b", one a line); a failure of the
// shell fails the test.
std::string SqliteShell(const std::string& Database, const std::string& Sql);

// The users the programs run as when the tests run as root (ids nobody else uses): the user whose
// server is stopped, and another one.
inline constexpr uid_t XrayTestUser = 61521;
inline constexpr uid_t XrayOtherUser = 61522;

bool RunningAsRoot();
// The start of a command that runs a program as Uid (when the tests run as root); empty otherwise.
std::vector<std::string> AsXrayTestUser(uid_t Uid);

}  // namespace orbenta::testing_support
