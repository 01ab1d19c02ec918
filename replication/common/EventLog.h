// The replication programs' report to the system log (syslog, which the journal collects) under
// the program's name: failures that their own log cannot take (start-up, the log file itself) and
// a run's start and end. A service echoes each line on standard error when that is not the
// journal already, so that a service started by hand shows why it ended; a console program
// prints its own lines and asks for no echo.
#pragma once

#include <string>

namespace orbenta {

class TEventLog {
public:
    // Source: the name the lines carry (the service name).
    explicit TEventLog(std::string source, bool echoOnStandardError = true);
    ~TEventLog();
    TEventLog(const TEventLog&) = delete;
    TEventLog& operator=(const TEventLog&) = delete;

    // Any thread.
    void WriteError(const std::string& text);
    void WriteInfo(const std::string& text);

private:
    // openlog keeps this pointer: the text lives as long as the log.
    std::string source_;
};

}  // namespace orbenta
