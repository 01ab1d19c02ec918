/*
 * Appends lines to a program log file that several threads and processes may share. Write formats
 * the text first, then under a mutex opens the file, appends, closes it and renames it once it has
 * reached the size limit. Failures end the call quietly, so a caller never learns that a line was
 * lost.
 */
#include "foundation/log/ProgramLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "foundation/util/SystemFolders.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {

namespace {

std::string TimeStamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Both parts come from the same clock reading, so seconds and milliseconds belong together.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    // The reentrant form is needed because Write calls this before taking the mutex.
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
    return text;
}

// Escape sequences and other control characters would act on a terminal that shows the file.
char Printable(char C)
{
    const auto u = static_cast<unsigned char>(C);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text intact.
    return (u < 0x20 && C != '\t') || u == 0x7F ? '?' : C;
}

std::string Lines(const std::string& Prefix, const std::string& Text)
{
    std::string out = Prefix;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one break: "a\r\nb" gives two prefixed lines, not three. A break at
            // the end of the text adds a line holding just the prefix.
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
            out += '\n';
            out += Prefix;
            continue;
        }
        out += Printable(c);
    }
    out += '\n';
    return out;
}

int OpenForAppending(const std::string& Path)
{
    // O_NOFOLLOW refuses a symbolic link as the file itself, and O_NONBLOCK keeps the open from
    // waiting on a FIFO without a reader. A new file is open to its owner only.
    return ::open(Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
}

}  // namespace

std::string LogKindName(int32_t Kind)
{
    switch (Kind) {
    case 0: return "Message";
    case 1: return "DB";
    case 2: return "Util";
    case 3: return "Link";
    case 4: return "Xray";
    case 5: return "Gfx";
    // 6 has no name and becomes "Kind6".
    case 7: return "Rep";
    case 8: return "Video";
    default: return "Kind" + std::to_string(Kind);
    }
}

std::string LogSeverityName(int32_t Severity)
{
    switch (Severity) {
    case 0: return "trace";
    case 1: return "info";
    case 2: return "warning";
    case 3: return "error";
    default: return "level" + std::to_string(Severity);
    }
}

TProgramLogFile::TProgramLogFile(std::string Path, int64_t MaxBytes) : path_(std::move(Path)), maxBytes_(MaxBytes) {}

std::string TProgramLogFile::DefaultPath()
{
    return SystemFolderPath(TSystemFolder::UserData) + "/Orbenta/Logs/Orbenta.log";
}

void TProgramLogFile::Write(const std::string& Text, int32_t Kind, int32_t Severity) noexcept
{
    try {
        const std::string prefix = TimeStamp() + " [" + std::to_string(::getpid()) + "] " + LogKindName(Kind) + " " +
                                   LogSeverityName(Severity) + ": ";
        const std::string bytes = Lines(prefix, Text);
        const std::lock_guard<std::mutex> lock(mutex_);
        // Opened for each line: another process of the user may have rotated the file meanwhile.
        int fd = OpenForAppending(path_);
        if (fd < 0 && errno == ENOENT) {
            const size_t slash = path_.rfind('/');
            // Without a slash, or with only the leading one, there is no folder to create.
            if (slash == std::string::npos || slash == 0 || MakeFolders(path_.substr(0, slash)) != 0) return;
            fd = OpenForAppending(path_);
        }
        if (fd < 0) return;
        struct stat st {};
        // A FIFO or device in its place is neither written nor waited for.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return;
        }
        const bool written = WriteAllBytes(fd, bytes.data(), bytes.size()) == 0;
        // st_size was read before the write, so the new bytes are added: with a limit of 1000, 950
        // plus 60 counts as full.
        const bool full = written && st.st_size + static_cast<int64_t>(bytes.size()) >= maxBytes_;
        ::close(fd);
        // Replaces an earlier ".1" file, so one old generation is kept.
        if (full) ::rename(path_.c_str(), (path_ + ".1").c_str());
    } catch (...) {
        // Out of memory while formatting: the line is dropped, the caller goes on.
    }
}

}  // namespace orbenta
