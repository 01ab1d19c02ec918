/*
 * Makes and clears the files of the mail code in one "mail" folder under the temporary folder.
 * Both functions that create files go through MailFilesFolder, which makes the folder on demand
 * and raises on failure, while RemoveOldMailFiles neither creates it nor reports errors.
 */
#include "exchange/mail/MailFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

std::string MailFilesFolder()
{
    const std::string folder = SystemFolderPath(TSystemFolder::Temp) + "/mail";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw Exception("Cannot create folder \"" + folder + "\". " + std::strerror(errno));
    // An existing entry passes the mkdir check whatever it is. lstat does not follow links, so a
    // symbolic link named "mail" is refused like a plain file.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw Exception("Cannot create folder \"" + folder + "\". Not a folder");
    return folder;
}

std::string NewMailFileName(const std::string& Prefix, const std::string& Ext)
{
    std::string name = MailFilesFolder() + "/" + Prefix + "XXXXXX" + Ext;
    // Replaces the six X in place and needs the length of what follows them: with Ext ".txt" that
    // is 4.
    const int fd = ::mkstemps(name.data(), int(Ext.size()));
    if (fd < 0) throw Exception("Cannot create file \"" + name + "\". " + std::strerror(errno));
    ::close(fd);
    return name;
}

TUniqueFd NewUnnamedMailFile()
{
    const std::string folder = MailFilesFolder();
    TUniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd.Valid()) return fd;
    // A file system without unnamed files: a named one, removed at once.
    std::string name = folder + "/receivedXXXXXX";
    fd = TUniqueFd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.Valid()) throw Exception("Cannot create a file in \"" + folder + "\". " + std::strerror(errno));
    ::unlink(name.c_str());
    return fd;
}

void RemoveOldMailFiles(std::chrono::hours MaxAge)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::path(SystemFolderPath(TSystemFolder::Temp)) / "mail";
    if (!fs::is_directory(fs::symlink_status(folder, error))) return;
    const auto oldest = fs::file_time_type::clock::now() - MaxAge;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // Kept apart from error, which the loop condition tests, so that trouble with one file
        // does not end the clean-up.
        std::error_code ignored;
        if (!entry->is_regular_file(ignored) || entry->is_symlink(ignored)) continue;
        if (entry->last_write_time(ignored) < oldest) fs::remove(entry->path(), ignored);
    }
}

}  // namespace orbenta
