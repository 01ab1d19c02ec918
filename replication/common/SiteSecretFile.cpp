/*
 * Opens the secret's file, checks it and reads it through the same descriptor, so that the file
 * checked is the file read even if its name is given to another meanwhile. Every failure ends in
 * an exception, never in an empty secret.
 */
#include "replication/common/SiteSecretFile.h"

#include <unistd.h>

#include <cerrno>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {

namespace {

constexpr size_t MaxSecretSize = 4096;

}  // namespace

std::string ReadSiteSecretFile(const std::string& fileName)
{
    int openError = 0;
    const int fd = OpenRegularFileForReading(fileName, MaxSecretSize, openError);
    if (fd < 0) throw Exception(Format("Cannot read the site secret file %s: %s", fileName, SysErrorMessage(openError)));
    // Whoever may change the secret may prove to be of the site.
    if (OthersMayChangeFile(fd)) {
        ::close(fd);
        throw Exception(Format("Cannot read the site secret file %s: %s", fileName, "other users may change it"));
    }
    std::string secret(MaxSecretSize + 1, '\0');
    const ssize_t size = ::read(fd, secret.data(), secret.size());
    // Taken before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (size < 0) throw Exception(Format("Cannot read the site secret file %s: %s", fileName, SysErrorMessage(error)));
    // The buffer shrinks to the bytes read; the loop then takes off all trailing line ends but
    // leaves blanks.
    secret.resize(static_cast<size_t>(size));
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    // A file holding nothing but line ends counts as empty too.
    if (secret.empty()) throw Exception(Format("Cannot read the site secret file %s: %s", fileName, "the file is empty"));
    return secret;
}

}  // namespace orbenta
