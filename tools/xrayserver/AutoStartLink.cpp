/*
 * Builds the desktop entry's text, writes it for all users and deletes entries again. Installing
 * composes the text, deletes the user's own entry and then writes the all-users file; removing
 * deletes both. Failures leave as Exception, raised through the two small helpers.
 */
#include "tools/xrayserver/AutoStartLink.h"

#include <cerrno>

#include "foundation/system/FileOperations.h"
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

void DeleteXrayAutoStartFile(const std::string& file)
{
    if (!DeleteFileRetry(file)) throw Exception(Format("Error deleting \"%s\"", file));
}

}  // namespace

std::string XrayServerAutoStartFile(const std::string& Folder)
{
    return IncludeTrailingPathDelimiter(Folder) + XrayServerAutoStartName + ".desktop";
}

std::string XrayServerAutoStartEntry(const std::string& ServerFolder)
{
    // A line break in the folder would end its line in the entry and begin another key, so it is
    // refused before any text is made.
    if (HoldsControlCharacter(ServerFolder)) RaiseShortcutError(EINVAL);
    // With or without its trailing delimiter a folder gives the same entry: /opt/x and /opt/x/
    // both become the folder /opt/x.
    const std::string folder = ExcludeTrailingPathDelimiter(ServerFolder);
    const std::string program = IncludeTrailingPathDelimiter(folder) + XrayServerProgramName;
    return std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=" + XrayServerAutoStartName + "\n" +
           "Comment=" + XrayServerAutoStartName + "\n" + "Exec=" + DesktopExecArgument(program) + "\n" +
           "Path=" + DesktopStringValue(folder) + "\n" + "Terminal=false\n";
}

void InstallXrayServerAutoStart(const std::string& ServerFolder)
{
    // Composed first, so that a refused folder raises while the user's entry is still there.
    const std::string entry = XrayServerAutoStartEntry(ServerFolder);
    DeleteXrayAutoStartFile(XrayServerAutoStartFile(UserAutoStartFolder()));
    const std::string folder = AllUsersAutoStartFolder();
    // Without an all-users folder the call ends with neither an entry nor an error.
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
