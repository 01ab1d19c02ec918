/*
 * Answers the version checks with fixed values and passes the other questions to the file system,
 * the resource reader and the message dialog. Failure is told in different ways: the temp
 * functions raise, LoadDllString gives an empty string, and CheckFolderWritable gives false with a
 * text.
 */
#include "foundation/system/SystemQueries.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "foundation/util/SystemFolders.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"
#include "platform/win/PeResources.h"

namespace orbenta {

bool IsWin2000OrLater()
{
    return true;
}

bool IsVistaOrLater()
{
    return true;
}

std::string GetWindowsDir()
{
    return {};
}

std::string GetTempDir()
{
    const std::string folder = SystemFolderPath(TSystemFolder::Temp);
    if (folder.empty() || !DirectoryExists(folder)) throw Exception("GetTempPath failed: " + SysErrorMessage(errno));
    return folder;
}

std::string GetTempFileNameInTemp()
{
    const std::string folder = GetTempDir();
    std::string name = folder + "/XXXXXX.tmp";
    // The 4 is the length of ".tmp", which mkstemps keeps while it overwrites the six X in name
    // itself. The file stays on disk for the caller to remove.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) throw Exception("GetTempFileName(" + folder + ") failed: " + SysErrorMessage(errno));
    ::close(fd);
    return name;
}

std::string LoadDllString(const std::string& LibraryName, int32_t Id)
{
    if (Id < 0) return {};
    return FindPeStringInFile(LibraryName, static_cast<uint32_t>(Id)).value_or(std::string());
}

bool CheckFolderWritable(const std::string& Folder, std::string& ErrorText)
{
    const std::string probe = IncludeTrailingPathDelimiter(Folder) + NewGuidStr(false, false) + ".txt";
    // Really creating a file also finds what permission bits do not show, such as a read-only
    // mount. O_EXCL keeps an existing file from being opened and then deleted.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ErrorText = EFCreateError::ForFile(probe, SysErrorMessage(errno)).Message;
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

void ShowTaskModalError(const std::string& Text)
{
    MessageBoxDlg(Text, "error", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

}  // namespace orbenta
