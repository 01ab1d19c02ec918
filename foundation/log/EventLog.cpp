/*
 * Turns an event into one line of text with a priority and hands it to a sink, by default the
 * system log. The sink is opened by the first event, not by the constructor, and the destructor
 * closes it only if that happened. The single-text call is a list of one, so both ways of writing
 * share the same path.
 */
#include "foundation/log/EventLog.h"

#include <syslog.h>

#include <cerrno>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

class TSyslogSink : public TEventLogSink {
public:
    void Open(const std::string& Source) override
    {
        ident_ = Source;  // openlog keeps the pointer, not the text
        ::openlog(ident_.c_str(), LOG_PID, LOG_USER);
    }
    // The text is passed as an argument to "%s", so a percent sign in it is printed and not read
    // as a directive.
    bool Report(int Priority, const std::string& Text) override
    {
        ::syslog(Priority, "%s", Text.c_str());
        // syslog() returns no result, so with this sink the error dialog in WriteEventStrings is
        // not reached.
        return true;
    }
    void Close() override { ::closelog(); }

private:
    std::string ident_;
};

}  // namespace

std::unique_ptr<TEventLogSink> NewSyslogSink()
{
    return std::make_unique<TSyslogSink>();
}

int EventTypePriority(int32_t Type)
{
    switch (Type) {
    case etError: return LOG_ERR;
    case etWarning:
    case etAuditFailure: return LOG_WARNING;
    case etAuditSuccess: return LOG_NOTICE;
    // Takes etSuccess, etInformation and values outside the constants.
    default: return LOG_INFO;
    }
}

std::string FormatEventText(const std::vector<std::string>& Strings, int32_t EventId, int32_t Category)
{
    std::string text = Format("Event %d (category %d): ", EventId, Category);
    for (size_t i = 0; i < Strings.size(); ++i) {
        if (i > 0) text += " | ";
        text += Strings[i];
    }
    return text;
}

TObEventLog::TObEventLog(std::unique_ptr<TEventLogSink> Sink) : sink_(std::move(Sink)) {}

TObEventLog::~TObEventLog()
{
    if (registered_) sink_->Close();
}

void TObEventLog::WriteEvent(const std::string& Text, int32_t Type, int32_t EventId, int32_t Category)
{
    WriteEventStrings({Text}, EventId, Category, Type);
}

void TObEventLog::WriteEventStrings(const std::vector<std::string>& Strings, int32_t EventId, int32_t Category,
                                    int32_t Type)
{
    if (!registered_) {
        sink_->Open("Orbenta");
        // Set after Open returns: if Open throws, the next event tries again.
        registered_ = true;
    }
    if (!sink_->Report(EventTypePriority(Type), FormatEventText(Strings, EventId, Category)))
        MessageDlg("Unexpected error writing to Windows event log: " + SysErrorMessage(errno), TMsgDlgType::mtError,
                   {TMsgDlgBtn::mbOK}, 0);
}

}  // namespace orbenta
