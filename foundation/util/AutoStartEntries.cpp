#include "foundation/util/AutoStartEntries.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/util/SystemFolders.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

std::string UserAutoStartFolder()
{
    return IncludeTrailingPathDelimiter(SystemFolderPath(TSystemFolder::UserConfig)) + "autostart";
}

std::string AllUsersAutoStartFolder()
{
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/etc/xdg";
    // The first absolute entry: relative ones are ignored, as the XDG rules ask.
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string entry = list.substr(start, end - start);
        if (!entry.empty() && entry.front() == PathDelim) return IncludeTrailingPathDelimiter(entry) + "autostart";
        start = end + 1;
    }
    return {};
}

std::string DesktopStringValue(const std::string& Text)
{
    std::string value;
    for (const char c : Text) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

std::string DesktopExecArgument(const std::string& Program)
{
    std::string quoted = "\"";
    for (const char c : Program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return DesktopStringValue(quoted + "\"");
}

bool HoldsControlCharacter(const std::string& Text)
{
    for (const char c : Text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

}  // namespace orbenta
