// The service's report of failures that its own log cannot take (start-up, the log file itself):
// error lines to the system log (syslog, which the journal collects) under the service's name,
// and the same line on standard error when that is not the journal already, so that a service
// started by hand shows why it ended.
#pragma once

#include <string>

namespace orbenta {

class TEventLog {
public:
    // Source: the name the lines carry (the service name).
    explicit TEventLog(std::string source);
    ~TEventLog();
    TEventLog(const TEventLog&) = delete;
    TEventLog& operator=(const TEventLog&) = delete;

    // Any thread.
    void WriteError(const std::string& text);

private:
    // openlog keeps this pointer: the text lives as long as the log.
    std::string source_;
};

}  // namespace orbenta
