#include "cloud/secondopinion/SoTokenFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace orbenta {

namespace {

constexpr off_t SoTokenFileLimit = 64 * 1024;
constexpr auto SoLockRetryPause = std::chrono::milliseconds(250);
constexpr auto SoLockRetryLimit = std::chrono::seconds(5);

class TFd {
public:
    explicit TFd(int Fd) : fd_(Fd) {}
    ~TFd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Takes the lock, trying again while another holder has it; false when it stays taken or the
// lock fails otherwise.
bool LockWithRetry(int Fd, int Operation)
{
    const auto end = std::chrono::steady_clock::now() + SoLockRetryLimit;
    for (;;) {
        if (::flock(Fd, Operation | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(SoLockRetryPause);
    }
}

bool IsRegularFile(int Fd, struct stat& Info) { return ::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode); }

}  // namespace

bool ReadSoTokenFile(const std::string& FileName, std::string& Text)
{
    Text.clear();
    const TFd file(::open(FileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || !IsRegularFile(file.Get(), info) || info.st_size > SoTokenFileLimit) return false;
    if (!LockWithRetry(file.Get(), LOCK_SH)) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Text.clear();
            return false;
        }
        if (n == 0) return true;
        Text.append(buffer, static_cast<size_t>(n));
        if (static_cast<off_t>(Text.size()) > SoTokenFileLimit) {
            Text.clear();
            return false;
        }
    }
}

bool WriteSoTokenFile(const std::string& FileName, const std::string& Text)
{
    const TFd file(::open(FileName.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0660));
    struct stat info {};
    if (file.Get() < 0 || !IsRegularFile(file.Get(), info)) return false;
    // Whatever the umask, the practice's group shares the file and nobody else reads the token;
    // a file another user of the group made is theirs to set.
    if (info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0660 && ::fchmod(file.Get(), 0660) != 0) return false;
    if (!LockWithRetry(file.Get(), LOCK_EX)) return false;
    // Emptied only under the lock, so that a reader never sees the file cut short.
    if (::ftruncate(file.Get(), 0) != 0) return false;
    size_t written = 0;
    while (written < Text.size()) {
        const ssize_t n = ::write(file.Get(), Text.data() + written, Text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace orbenta
