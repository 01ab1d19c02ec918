/*
 * Checks the names and the entries already in the folder first, asks at most once about replacing,
 * and only then writes, each file through a temporary file that is renamed. WriteExportFiles opens
 * the folder once and the later calls work relative to that handle, so checks and writes meet the
 * same folder even if its path changes meanwhile. System errors travel as errno values to
 * RaiseSaveError, which adds the path and the reason. IsImageGuidText stands apart, for callers
 * that build names from a GUID.
 */
#include "model/ui/ImageExportFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/util/TextUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/UniqueFd.h"

namespace orbenta {

namespace {

// The caller makes sure that From + Count lies within Text; there is no bounds check here.
bool IsHex(const std::string& Text, size_t From, size_t Count)
{
    for (size_t i = From; i < From + Count; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(Text[i]))) return false;
    return true;
}

[[noreturn]] void RaiseSaveError(const std::string& Folder, const std::string& Name, int Error)
{
    throw Exception(Format("Cannot save image to file (%s)", Folder + "/" + Name) + ": " + std::strerror(Error));
}

// A NUL is refused too, because c_str() would end the name there and a different file would be
// meant.
bool IsPlainName(const std::string& Name)
{
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
           Name.find('\0') == std::string::npos;
}

bool WriteAll(int Fd, const std::string& Bytes)
{
    size_t done = 0;
    while (done < Bytes.size()) {
        // write() may take fewer bytes than asked, so the loop goes on from done; an interrupted
        // call is simply repeated.
        const ssize_t n = ::write(Fd, Bytes.data() + done, Bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Gives the temporary file its name: replacing an existing entry only when Replace, else failing
// with EEXIST when one appeared since the check.
bool MoveIntoPlace(int Dir, const std::string& Temporary, const std::string& Name, bool Replace)
{
    if (Replace) return ::renameat(Dir, Temporary.c_str(), Dir, Name.c_str()) == 0;
    if (::renameat2(Dir, Temporary.c_str(), Dir, Name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link fails on an existing name as well.
    if (::linkat(Dir, Temporary.c_str(), Dir, Name.c_str(), 0) != 0) return false;
    ::unlinkat(Dir, Temporary.c_str(), 0);
    return true;
}

void WriteOne(int Dir, const std::string& Folder, const TExportFile& File, bool Replace)
{
    const std::string temporary = "." + File.Name + "." + NewGuidStr(true, true) + ".part";
    TUniqueFd out(::openat(Dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.Get() < 0) RaiseSaveError(Folder, File.Name, errno);
    // Kept in a variable because the unlinkat below may change errno before the error is raised.
    int error = 0;
    // A write that returns 0 need not set errno, hence EIO as the fallback.
    if (!WriteAll(out.Get(), File.Bytes)) error = errno ? errno : EIO;
    // Closed before the rename, since some file systems report a failed write only at close.
    if (!out.Close() && error == 0) error = errno;
    if (error == 0 && !MoveIntoPlace(Dir, temporary, File.Name, Replace)) error = errno;
    if (error != 0) {
        ::unlinkat(Dir, temporary.c_str(), 0);
        RaiseSaveError(Folder, File.Name, error);
    }
}

}  // namespace

bool IsImageGuidText(const std::string& Guid)
{
    std::string text = Guid;
    // One pair of braces is taken off: 38 characters become 36, 34 become 32.
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
    if (text.size() == 32) return IsHex(text, 0, 32);
    if (text.size() != 36) return false;
    // The dashes split the 36 characters into groups that start at 0, 9, 14, 19 and 24.
    for (size_t dash : {8u, 13u, 18u, 23u})
        if (text[dash] != '-') return false;
    return IsHex(text, 0, 8) && IsHex(text, 9, 4) && IsHex(text, 14, 4) && IsHex(text, 19, 4) && IsHex(text, 24, 12);
}

bool WriteExportFiles(const std::string& Folder, const std::vector<TExportFile>& Files,
                      const TConfirmOverwrite& ConfirmOverwrite)
{
    TUniqueFd dir(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) throw Exception(Format("Cannot save image to file (%s)", Folder) + ": " + std::strerror(errno));
    std::vector<std::string> existing;
    for (const TExportFile& file : Files) {
        if (!IsPlainName(file.Name)) throw Exception(Format("Cannot save image to file (%s)", file.Name));
        struct stat entry {};
        if (::fstatat(dir.Get(), file.Name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) RaiseSaveError(Folder, file.Name, errno);
            continue;
        }
        if (!S_ISREG(entry.st_mode))
            throw Exception(Format("Cannot save image to file (%s)", Folder + "/" + file.Name) +
                            ": not a regular file");
        existing.push_back(file.Name);
    }
    // Without a ConfirmOverwrite function, existing files count as refused.
    if (!existing.empty() && !(ConfirmOverwrite && ConfirmOverwrite(existing))) return false;
    for (const TExportFile& file : Files) {
        // Only a name the question listed may be replaced. The names in Files must differ: a
        // second file under the same new name would fail with EEXIST.
        const bool replace = std::find(existing.begin(), existing.end(), file.Name) != existing.end();
        WriteOne(dir.Get(), Folder, file, replace);
    }
    return true;
}

}  // namespace orbenta
