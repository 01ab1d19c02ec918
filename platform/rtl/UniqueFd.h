// The owner of one open file descriptor: closed when the owner goes, unless released.
#pragma once

#include <unistd.h>

#include <utility>

namespace orbenta {

class TUniqueFd {
public:
    TUniqueFd() = default;
    explicit TUniqueFd(int Fd) : fd_(Fd) {}
    TUniqueFd(TUniqueFd&& Other) noexcept : fd_(std::exchange(Other.fd_, -1)) {}
    TUniqueFd& operator=(TUniqueFd&& Other) noexcept
    {
        if (this != &Other) {
            Close();
            fd_ = std::exchange(Other.fd_, -1);
        }
        return *this;
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;
    ~TUniqueFd() { Close(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Gives the descriptor to the caller, who closes it.
    int Release() { return std::exchange(fd_, -1); }
    // Closes now; false when the close itself failed (a full disk may show only here). Nothing
    // open is no failure.
    bool Close()
    {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_ = -1;
};

}  // namespace orbenta
