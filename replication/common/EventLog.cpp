/*
 * Sends single lines to syslog under the name given to the constructor, which decides once whether
 * they are echoed on standard error. openlog's settings belong to the whole process, so a second
 * TEventLog would replace the first one's name and options.
 */
#include "replication/common/EventLog.h"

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
    if (stream == nullptr || ::fstat(STDERR_FILENO, &info) != 0) return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    // Both numbers must match: a child process inherits the variable even when its standard error
    // was redirected elsewhere.
    return device == static_cast<unsigned long long>(info.st_dev) && inode == static_cast<unsigned long long>(info.st_ino);
}

}  // namespace

TEventLog::TEventLog(std::string source, bool echoOnStandardError) : source_(std::move(source))
{
    const bool echo = echoOnStandardError && !StandardErrorIsJournal();
    ::openlog(source_.c_str(), LOG_PID | (echo ? LOG_PERROR : 0), LOG_DAEMON);
}

TEventLog::~TEventLog() { ::closelog(); }

void TEventLog::WriteError(const std::string& text) { ::syslog(LOG_ERR, "%s", text.c_str()); }

void TEventLog::WriteInfo(const std::string& text) { ::syslog(LOG_INFO, "%s", text.c_str()); }

}  // namespace orbenta
