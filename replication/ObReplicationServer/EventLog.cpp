/*
 * Sends error lines to syslog, choosing once, when the log is opened, whether they are echoed on
 * standard error too.
 */
#include "replication/ObReplicationServer/EventLog.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace orbenta {

namespace {

// systemd names the journal's stream in JOURNAL_STREAM as "<device>:<inode>".
bool StandardErrorIsJournal()
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    struct stat info{};
    // The variable can be inherited after standard error was redirected, so its presence proves
    // nothing. "8:1234" counts only if descriptor 2 has device 8 and inode 1234.
    if (stream == nullptr || ::fstat(STDERR_FILENO, &info) != 0) return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    return device == static_cast<unsigned long long>(info.st_dev) && inode == static_cast<unsigned long long>(info.st_ino);
}

}  // namespace

TEventLog::TEventLog(std::string source) : source_(std::move(source))
{
    ::openlog(source_.c_str(), LOG_PID | (StandardErrorIsJournal() ? 0 : LOG_PERROR), LOG_DAEMON);
}

TEventLog::~TEventLog() { ::closelog(); }

// The fixed "%s" keeps percent signs in the text from being read as format directives.
void TEventLog::WriteError(const std::string& text) { ::syslog(LOG_ERR, "%s", text.c_str()); }

}  // namespace orbenta
