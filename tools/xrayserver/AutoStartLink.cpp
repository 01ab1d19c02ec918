#include "tools/xrayserver/AutoStartLink.h"

#include <cerrno>
#include <cstdlib>

#include "foundation/system/FileOperations.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

[[noreturn]] void RaiseShortcutError(int error)
{
    throw Exception("Cannot create shortcut: " + SysErrorMessage(error));
}

// A value of the string kind: a backslash doubled; the caller has refused control characters.
std::string DesktopStringValue(const std::string& text)
{
    std::string value;
    for (const char c : text) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

// The program as the one quoted argument of Exec: inside the quotes ", `, $ and \ get a backslash,
// "%" (a field code otherwise) is doubled, and then the whole is a string value.
std::string DesktopExecArgument(const std::string& program)
{
    std::string quoted = "\"";
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return DesktopStringValue(quoted + "\"");
}

bool HoldsControlCharacter(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

void DeleteXrayAutoStartFile(const std::string& file)
{
    if (!DeleteFileRetry(file)) throw Exception(Format("Error deleting \"%s\"", file));
}

}  // namespace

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

std::string XrayServerAutoStartFile(const std::string& Folder)
{
    return IncludeTrailingPathDelimiter(Folder) + XrayServerAutoStartName + ".desktop";
}

std::string XrayServerAutoStartEntry(const std::string& ServerFolder)
{
    // A line break in a value would end it and start a key of the folder name's choosing.
    if (HoldsControlCharacter(ServerFolder)) RaiseShortcutError(EINVAL);
    const std::string folder = ExcludeTrailingPathDelimiter(ServerFolder);
    const std::string program = IncludeTrailingPathDelimiter(folder) + XrayServerProgramName;
    return std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=" + XrayServerAutoStartName + "\n" +
           "Comment=" + XrayServerAutoStartName + "\n" + "Exec=" + DesktopExecArgument(program) + "\n" +
           "Path=" + DesktopStringValue(folder) + "\n" + "Terminal=false\n";
}

void InstallXrayServerAutoStart(const std::string& ServerFolder)
{
    const std::string entry = XrayServerAutoStartEntry(ServerFolder);
    DeleteXrayAutoStartFile(XrayServerAutoStartFile(UserAutoStartFolder()));
    const std::string folder = AllUsersAutoStartFolder();
    if (folder.empty() || !DirectoryExists(folder)) return;
    int error = 0;
    if (!TryWriteFileSafely(
            XrayServerAutoStartFile(folder),
            [&](int fd) { return WriteAllBytes(fd, entry.data(), entry.size()); }, error))
        RaiseShortcutError(error);
}

void RemoveXrayServerAutoStart()
{
    DeleteXrayAutoStartFile(XrayServerAutoStartFile(UserAutoStartFolder()));
    const std::string folder = AllUsersAutoStartFolder();
    if (folder.empty() || !DirectoryExists(folder)) return;
    DeleteXrayAutoStartFile(XrayServerAutoStartFile(folder));
}

}  // namespace orbenta
