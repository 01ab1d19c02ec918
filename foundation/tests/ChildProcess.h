// A helper program started by a test with posix_spawn (no shell), talking through pipes: its
// standard input is ours to write and close, its standard output ours to read line by line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace orbenta::testing_support {

#ifdef OB_FOUNDATION_TEST_HELPER
// The helper program of the foundation tests (foundation/tests/helper).
inline std::string FoundationTestHelper()
{
    return OB_FOUNDATION_TEST_HELPER;
}
#endif

class TChildProcess {
public:
    // Starts Program with Arguments; Started() tells whether it runs. With MergeErrors its
    // standard error comes through the same pipe as its standard output.
    TChildProcess(const std::string& program, const std::vector<std::string>& arguments, bool MergeErrors = false)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (MergeErrors) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // A group of its own, so that what it starts in turn (a session bus wrapper's bus and
        // program) ends with it when it is killed instead of living on.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~TChildProcess()
    {
        CloseInput();
        Kill();
        if (output_ >= 0) ::close(output_);
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // The next line of its output without the line end; none at its end or after the time-out.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const size_t nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd fd{output_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[256];
            const ssize_t n = ::read(output_, chunk, sizeof(chunk));
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Writes Line and a line end to its input; false when it cannot take them.
    bool WriteLine(const std::string& Line)
    {
        const std::string text = Line + "\n";
        size_t written = 0;
        while (input_ >= 0 && written < text.size()) {
            const ssize_t n = ::write(input_, text.data() + written, text.size() - written);
            if (n <= 0) return false;
            written += static_cast<size_t>(n);
        }
        return written == text.size();
    }

    // Closing its input is how a test tells the helper to go on.
    void CloseInput()
    {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }

    // Ends it and whatever of its group still runs.
    void Kill()
    {
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    // Its exit code; -1 when it did not end normally.
    int Wait()
    {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
};

}  // namespace orbenta::testing_support
