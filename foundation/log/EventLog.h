// The system's event log, here the system log (syslog): the program's start and stop while the
// database log keeps the user log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log/LogFile.h"

namespace orbenta {

// Where events go. The default writes to syslog; tests install one that records.
class TEventLogSink {
public:
    virtual ~TEventLogSink() = default;
    // Registers the event source under its name.
    virtual void Open(const std::string& Source) = 0;
    // Reports one event with a syslog priority; false with errno set when it could not be
    // reported.
    virtual bool Report(int Priority, const std::string& Text) = 0;
    virtual void Close() = 0;
};

// syslog(3) with the identity "Orbenta", the process id and the user facility.
std::unique_ptr<TEventLogSink> NewSyslogSink();

// The syslog priority of an event type: error LOG_ERR, warning and audit failure LOG_WARNING,
// audit success LOG_NOTICE, success and information LOG_INFO.
int EventTypePriority(int32_t Type);

// The text an event carries: "Event <id> (category <category>): " and its texts joined by " | ".
std::string FormatEventText(const std::vector<std::string>& Strings, int32_t EventId, int32_t Category);

class TObEventLog : public THvxInterfacedObject, public IObEventLog {
public:
    // The sink defaults to syslog.
    explicit TObEventLog(std::unique_ptr<TEventLogSink> Sink = NewSyslogSink());
    ~TObEventLog() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IObEventLog>(this, iid, obj); }

    // Registers the source "Orbenta" at first use (released with the object) and reports the
    // event; a failure shows "Unexpected error writing to Windows event log: " + the system text
    // in the standard error dialog.
    void WriteEvent(const std::string& Text, int32_t Type, int32_t EventId, int32_t Category) override;
    void WriteEventStrings(const std::vector<std::string>& Strings, int32_t EventId, int32_t Category,
                           int32_t Type) override;

private:
    std::unique_ptr<TEventLogSink> sink_;
    bool registered_ = false;
};

}  // namespace orbenta
