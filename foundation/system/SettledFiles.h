// Files another program writes into a folder, taken only once they are complete: a folder is
// read through its open descriptor, and a file counts only when it is a regular file (no link,
// FIFO or device), not hidden, and its size and time stood still from one look to the next, as
// the writer may still be at work on a file that changed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orbenta {

// The entries of the open folder Fd (without "." and ".."), read through a copy of the
// descriptor; none when it cannot be read.
std::vector<std::string> FolderEntryNames(int Fd);

struct TSettledFile {
    std::string Name;
    off_t Size = 0;
    int64_t Time = 0;  // modification time in nanoseconds
};

class TSettledFileScan {
public:
    explicit TSettledFileScan(std::string Mask) : mask_(std::move(Mask)) {}

    // One look at the open folder Fd: its regular, not hidden files matching the mask (letter
    // case ignored) whose size and time are those of the previous look, in the order listed.
    std::vector<TSettledFile> Scan(int Fd);
    // The next look starts afresh: every file must stand still once more.
    void Forget() { lastLook_.clear(); }

private:
    struct TSeen {
        off_t Size;
        int64_t Time;
    };
    std::string mask_;
    std::map<std::string, TSeen> lastLook_;
};

}  // namespace orbenta
