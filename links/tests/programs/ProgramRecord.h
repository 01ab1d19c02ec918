// What the argument-recording stand-in program (ArgvRecorder.cpp) wrote: its working folder and
// its arguments, read once the program has finished the file.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orbenta::testing_support {

struct TProgramRecord {
    std::string Folder;
    std::vector<std::string> Arguments;
};

// The record at Path once it exists (the program renames it into place complete); none when it
// has not come within the timeout.
inline std::optional<TProgramRecord> WaitForProgramRecord(const std::string& Path,
                                                          std::chrono::seconds Timeout = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + Timeout;
    while (!std::filesystem::exists(Path)) {
        if (std::chrono::steady_clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(Path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TProgramRecord record;
    bool first = true;
    for (size_t start = 0; start < text.size();) {
        const size_t end0 = text.find('\0', start);
        const std::string part = text.substr(start, end0 - start);
        if (first)
            record.Folder = part;
        else
            record.Arguments.push_back(part);
        first = false;
        if (end0 == std::string::npos) break;
        start = end0 + 1;
    }
    return record;
}

}  // namespace orbenta::testing_support
