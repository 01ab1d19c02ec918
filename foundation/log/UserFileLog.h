// The user log in monthly text files: one file per workstation and month in the "Logs" folder of
// the shared server folder, so that workstations never write the same file.
//
// File form: single-byte text (the platform's ANSI code page), lines ended by CR LF. A new file
// starts with "Log file created: <yyyy-mm-dd HH:nn:ss>". Each record is one line of TAB-separated
// KEY=VALUE fields (TS, VS, CN, UN, LN, PI, OP, SRC, ID1, TX, ST, ET, then the Extra lines); a
// field with an empty value is left out. Each record opens the file, appends its whole line with
// one write to a file opened for appending, and closes it, so processes sharing a file never mix
// their lines and no workstation holds a log file open.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/log/LogFile.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

// The default file-name pattern: "[<computer>[-<caption>]] <year>-<month>.log".
inline constexpr const char* DefaultLogFileNamePattern = "\\[%COMPUTERNAME%[-%CAPTION%]\\] %YEAR%-%MONTH%.log";

// Expands a file-name pattern for the date Date. Environment references %NAME% are expanded
// first (ExpandEnvVars); then "\" makes the next character literal; "%NAME%" is the environment
// variable NAME, else (letter case ignored) Caption (made file-name safe), Year (four digits),
// Month and Day (two digits), ComputerName (the system's computer name); any other name raises
// "Variable "%s" not found". "[...]" is kept only when a variable inside it had a value; "["
// inside a block raises "Unexpected optional block start '[' (position: %d)" and "]" outside one
// "Unexpected optional block end ']' (position: %d)" (1-based positions). An unfinished variable
// or block at the end is dropped.
std::string ExpandLogFileName(const std::string& Pattern, const std::string& Caption, TDateTime Date);
std::string ExpandLogFileName(const std::string& Pattern, const std::string& Caption);

// The record's line without its line end. Control characters inside a value (a line break in a
// text, say) become blanks, so that a value can never start a line or a field of its own.
std::string FormatUserLogLine(const TUserLogRecord& Record, TDateTime Time, const std::string& ComputerName,
                              const std::string& UserName, const std::string* LoginName, uint32_t ProcessId);

class TObUserFileLogBase : public THvxInterfacedObject, public IObUserLog {
public:
    // An empty LogFolder raises EFileLog "No log folder set"; one that cannot be created raises
    // EFileLog "Unable to create logs folder: " + folder. The file name is the expanded Pattern
    // (DefaultLogFileNamePattern when empty) made file-name safe; when the expansion fails, or
    // gives no usable name ("", "." or ".."), "Error expanding Orbenta log filename format (%s): "
    // with the pattern and the reason is reported through ShowErrorMsg and the name becomes
    // "[<computer>] <year>-<month>.log". The name stays fixed for the object's life.
    TObUserFileLogBase(const std::string& LogFolder, const std::string& Pattern, const std::string& Caption);

    // The "Logs" folder of ServerFolder: EFileLog "No server folder configured" for an empty one,
    // "server folder does not exist: " + folder for a missing one.
    static IntfPtr<IObUserLog> CreateOnServer(const std::string& ServerFolder, const std::string& Pattern,
                                              const std::string& Caption);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IObUserLog>(this, iid, obj); }

    // Appends the record's line; a failure shows "Unexpected error: unable to write to log file:"
    // + CR LF + the path + CR LF CR LF + the reason in the standard error dialog (none while the
    // application terminates). The record is lost then; nothing is retried.
    void WriteRecord(const TUserLogRecord& Record) override;
    bool IsDatabaseLog() override { return false; }

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    std::string computerName_;
    std::string userName_;
    uint32_t processId_;
};

class TObUserFileLog : public TObUserFileLogBase {
public:
    using TObUserFileLogBase::TObUserFileLogBase;
};

}  // namespace orbenta
