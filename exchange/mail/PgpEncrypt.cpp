#include "exchange/mail/PgpEncrypt.h"

#include "exchange/mail/MailFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"

extern char** environ;

namespace orbenta {

namespace {

// Runs Arguments (Arguments[0] the program's path) with no input and its output discarded; true
// when it ended by itself within TimeLimit with exit status 0. A program still running at the
// limit is killed and reaped.
bool RunGpgWithinLimit(const std::vector<std::string>& Arguments, std::chrono::milliseconds TimeLimit)
{
    std::vector<char*> argv;
    for (const std::string& argument : Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;

    const auto deadline = std::chrono::steady_clock::now() + TimeLimit;
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool NonEmptyFile(const std::string& Path)
{
    struct stat info {};
    return ::stat(Path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

}  // namespace

std::string PgpEncryptFile(const std::string& PlainFile, const std::string& UserId, const std::string& GpgProgram,
                           std::chrono::milliseconds TimeLimit)
{
    if (::access(GpgProgram.c_str(), X_OK) != 0) {
        ShowErrorMsg("PGP is not installed properly.");
        return {};
    }
    // Beside the other files of the send, where what a mail program was left is cleaned up.
    const std::string output = NewMailFileName("OB", ".obp");
    // "--" ends the options: neither the user ID nor the file can be read as one.
    const bool ran = RunGpgWithinLimit({GpgProgram, "--batch", "--yes", "--no-tty", "--encrypt", "--recipient",
                                        UserId, "--output", output, "--", PlainFile},
                                       TimeLimit);
    if (!ran || !NonEmptyFile(output)) {
        ::unlink(output.c_str());
        LogGeneral("PGP encryption failed for " + PlainFile, 1);
        ShowErrorMsg("Error ocurred while executing PGP.");
        return {};
    }
    return output;
}

}  // namespace orbenta
