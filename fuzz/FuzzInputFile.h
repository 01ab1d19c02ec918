// The fuzz input as a file, for readers that take a file name: one memory file for the whole
// run, named by its descriptor, whose contents each input replaces.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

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

// A private folder of the run under the temporary folder ("<Prefix>-XXXXXX"), removed with
// everything in it when the run ends.
class TScratchFolder {
public:
    explicit TScratchFolder(const char* Prefix) : Path(Make(Prefix)) {}
    ~TScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::filesystem::path Path;

private:
    static std::filesystem::path Make(const char* Prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(Prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }
};

// For readers that want a regular file of a given name (they refuse links or look for the name):
// Name in a private folder of the run, removed when the run ends; each input replaces it.
inline const std::string& WriteNamedInputFile(const char* Name, const uint8_t* data, size_t size)
{
    static const TScratchFolder folder("ob-fuzz");
    static const std::string path = (folder.Path / Name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace orbenta::fuzzing
