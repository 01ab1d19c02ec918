/*
 * Converts and checks names as plain text, and stamps the dates of handed-over files.
 */
#include "links/programs/LinkPaths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace orbenta {

std::string LinkPathOf(const std::string& StoredPath)
{
    std::string path = StoredPath;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

bool IsPlainLinkName(const std::string& Key)
{
    return !Key.empty() && Key != "." && Key != ".." && Key.find_first_of("/\\") == std::string::npos;
}

void SetLinkFileDate(const std::string& File, TDateTime Time)
{
    // The clock reading is split as if it were UTC, then mktime rereads the same parts as local
    // time, so 10:00 stays 10:00.
    std::time_t seconds = static_cast<std::time_t>(DateTimeToUnix(Time));
    std::tm parts{};
    if (::gmtime_r(&seconds, &parts) == nullptr) return;
    // -1 lets mktime work out whether summer time applied on that date.
    parts.tm_isdst = -1;
    const std::time_t local = std::mktime(&parts);
    const timespec times[2] = {{local, 0}, {local, 0}};
    ::utimensat(AT_FDCWD, File.c_str(), times, 0);
}

}  // namespace orbenta
