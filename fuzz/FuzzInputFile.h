// The fuzz input as a file, for readers that take a file name: one memory file for the whole
// run, named by its descriptor, whose contents each input replaces.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace orbenta::fuzzing {

inline const std::string& InputFile()
{
    static const std::string path = [] {
        const int fd = memfd_create("fuzz-input", 0);
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

// Replaces the memory file's contents with the input and returns its path.
inline const std::string& WriteInputFile(const uint8_t* data, size_t size)
{
    const std::string& path = InputFile();
    const int fd = std::stoi(path.substr(path.rfind('/') + 1));
    if (ftruncate(fd, 0) != 0) return path;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    return path;
}

}  // namespace orbenta::fuzzing
