// The program's own log file: every trace line of every area, whether or not its area is switched
// on in the log window, with time, process, area and level, so that a user (or support) can
// follow what happened after the fact. Kept in ${XDG_DATA_HOME:-~/.local/share}/Orbenta/Logs.
//
// One physical line per line of the text, each with the full prefix: a text from outside cannot
// pass for a line of its own. The file is the user's alone (0600) and never reached through a
// link; past a size bound it is renamed to "<name>.1" (replacing the older one), so it never grows
// without end. Several processes of the user may append to the same file. Writing never fails
// towards the caller: a line that cannot be written is dropped.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace orbenta {

class TProgramLogFile {
public:
    // Path is the file; MaxBytes the size at which it is rotated.
    explicit TProgramLogFile(std::string Path, int64_t MaxBytes = DefaultMaxBytes);

    // "<user data>/Orbenta/Logs/Orbenta.log".
    static std::string DefaultPath();
    static constexpr int64_t DefaultMaxBytes = int64_t{4} << 20;

    // Appends Text as lines "yyyy-mm-dd hh:nn:ss.zzz [<pid>] <area> <level>: <line>".
    void Write(const std::string& Text, int32_t Kind, int32_t Severity) noexcept;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int64_t maxBytes_;
    std::mutex mutex_;
};

// The area's name in the log file: "Message" for 0, then the log menu's names ("DB", "Util",
// "Link", "Xray", "Gfx", "Rep", "Video"); "Kind<n>" for others.
std::string LogKindName(int32_t Kind);
// "trace", "info", "warning", "error"; "level<n>" for others.
std::string LogSeverityName(int32_t Severity);

}  // namespace orbenta
