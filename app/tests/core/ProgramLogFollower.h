// The started program's trace as a test follows it: the lines that reach the program's log file
// after the follower was made, without their prefix of time, process, area and level.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace orbenta::testing_support {

class TProgramLogFollower {
public:
    // Follows File (need not exist yet) from its present end.
    explicit TProgramLogFollower(std::string File) : file_(std::move(File))
    {
        struct stat st {};
        if (::stat(file_.c_str(), &st) == 0) offset_ = st.st_size;
    }

    // "<user data folder>/Orbenta/Logs/Orbenta.log".
    static std::string LogFileIn(const std::string& DataFolder) { return DataFolder + "/Orbenta/Logs/Orbenta.log"; }

    // The text of the next line; none after Timeout, or once Pid has ended and its lines are read.
    // The file is looked at again every Poll (a bench timing the line wants it short).
    std::optional<std::string> ReadLine(std::chrono::milliseconds Timeout, pid_t Pid = 0,
                                        std::chrono::milliseconds Poll = std::chrono::milliseconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + Timeout;
        for (;;) {
            const bool ended = Pid > 0 && Ended(Pid);
            if (std::optional<std::string> line = NextFromFile()) return line;
            if (ended || std::chrono::steady_clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(Poll);
        }
    }

    // The text of a line of the file: what follows "[<pid>] <area> <level>: ".
    static std::string TextOf(const std::string& Line)
    {
        const size_t process = Line.find("] ");
        const size_t colon = process == std::string::npos ? std::string::npos : Line.find(": ", process);
        return colon == std::string::npos ? Line : Line.substr(colon + 2);
    }

private:
    // A process that is gone or a zombie left for its parent to collect.
    static bool Ended(pid_t Pid)
    {
        std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    }

    std::optional<std::string> TakeLine()
    {
        const size_t nl = buffer_.find('\n');
        if (nl == std::string::npos) return std::nullopt;
        const std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return TextOf(line);
    }

    std::optional<std::string> NextFromFile()
    {
        if (std::optional<std::string> line = TakeLine()) return line;
        std::ifstream in(file_, std::ios::binary);
        if (!in) return std::nullopt;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size < offset_) offset_ = 0;  // rotated: the new file from its start
        if (size == offset_) return std::nullopt;
        in.seekg(offset_);
        std::string chunk(static_cast<size_t>(size - offset_), '\0');
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        chunk.resize(static_cast<size_t>(in.gcount()));
        offset_ += static_cast<std::streamoff>(chunk.size());
        buffer_ += chunk;
        return TakeLine();
    }

    std::string file_;
    std::streamoff offset_ = 0;
    std::string buffer_;
};

}  // namespace orbenta::testing_support
