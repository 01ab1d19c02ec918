// The log of the replication programs: one process-wide manager that filters lines by level and
// category, formats them with time, level and indent, and hands them to one destination, usually
// a file per calendar month. A line that cannot be written is reported once through the error
// event and never raised into the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

// The time lines and files are stamped with; injectable so that a month's end can be tested.
using TLogClock = std::function<TDateTime()>;

class TLogDestination {
public:
    virtual ~TLogDestination() = default;
    virtual void WriteLine(const std::string& text) = 0;
    virtual void Clear() = 0;
};

// "<folder>/<prefix>-<yyyy>-<mm>.log"; each line opens the file, appends and closes it again.
class TLogFile final : public TLogDestination {
public:
    // Raises "TLogfile: parameter LogDir must be set" for an empty folder, "TLogFile: ..." when an
    // existing folder cannot be written, "TLogFile: Cannot create directory %s: %s" when a missing
    // one cannot be made.
    TLogFile(std::string folder, std::string prefix, TLogClock clock = Now);

    // Raises "Unexpected error: unable to write to log file:" with the file and the reason.
    void WriteLine(const std::string& text) override;
    void Clear() override;
    // The file of the month last written; empty before the first line.
    const std::string& FileName() const { return fileName_; }

private:
    // Rebuilds the name when the month changed; opens the file (a new one starts with its
    // "Log file created" line).
    int OpenCurrentFile(TDateTime now);
    [[noreturn]] void RaiseWriteError(int errorCode) const;

    std::string folder_;
    std::string prefix_;
    TLogClock clock_;
    uint16_t year_ = 10000;
    uint16_t month_ = 10000;
    std::string fileName_;
};

class TLogManager {
public:
    enum TLevel : int32_t { Low = 0, Normal = 1, Warning = 2, Error = 3 };

    explicit TLogManager(std::unique_ptr<TLogDestination> destination = nullptr, TLogClock clock = Now);

    // Frees the previous destination.
    void SetDestination(std::unique_ptr<TLogDestination> destination);
    void EnableCategory(int32_t category);
    void DisableCategory(int32_t category);
    // Category 0 always passes.
    bool IsCategoryEnabled(int32_t category) const;
    void SetMinLevel(int32_t level);
    int32_t MinLevel() const;

    // "<date time> <level, 11 wide>:<indent> <text>" to the destination, when the level reaches
    // the minimum and the category is enabled.
    void Log(const std::string& text, int32_t category, int32_t level);
    void Indent();
    void Unindent();

    // A line that could not be written (the manager's own report; further lines are dropped while
    // it runs). Without a handler the error goes to ShowErrorMsg.
    std::function<void(const std::string& message)> OnError;
    // After each line written.
    std::function<void(TLogManager&, const std::string& line, int32_t level)> OnLog;

    // "Low", "Normal", "Warning", "Error", otherwise "?%d?".
    static std::string LevelName(int32_t level);

private:
    void WriteLine(const std::string& line, int32_t level);

    TLogClock clock_;
    // Guards the destination and the settings below: any thread may log while another changes them.
    mutable std::mutex mutex_;
    std::unique_ptr<TLogDestination> destination_;
    std::string indent_;
    int32_t minLevel_ = 0;
    std::vector<int32_t> categories_;
    std::atomic<bool> reporting_{false};
};

}  // namespace orbenta
