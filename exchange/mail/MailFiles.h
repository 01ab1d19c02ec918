// The private folder the files of a send and received mails are written to, and the clean-up of
// what a mail program was left there. Main thread.
#pragma once

#include <chrono>
#include <string>

#include "platform/rtl/UniqueFd.h"

namespace orbenta {

// The folder the files of a send are written to: "mail" in the user's private temporary folder,
// made (mode 0700) when missing; raises when it cannot be made. Only sends leave named files there,
// so what a program took over and left behind can be found again.
std::string MailFilesFolder();
// A new empty file (mode 0600) in MailFilesFolder named Prefix + random characters + Ext.
std::string NewMailFileName(const std::string& Prefix, const std::string& Ext);
// A new file without a name in MailFilesFolder, open for reading and writing, for a received mail:
// nobody else can open it, and it goes when it is closed. Raises when it cannot be made.
TUniqueFd NewUnnamedMailFile();
// Removes the files of earlier sends older than MaxAge; nothing when the folder is not there.
void RemoveOldMailFiles(std::chrono::hours MaxAge = std::chrono::hours(24));

}  // namespace orbenta
