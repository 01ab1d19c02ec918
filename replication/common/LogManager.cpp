/*
 * Turns a message into one line of text and appends it to a monthly file. Log applies the category
 * and level filters, formats the line and passes it to the private WriteLine, which calls the
 * destination under mutex_; TLogFile then opens, appends and closes the month's file for that one
 * line. A failed write comes back as an exception, which the manager reports after releasing the
 * mutex. TLogFile has no lock of its own and relies on the manager's when threads share it.
 */
#include "replication/common/LogManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "foundation/base/HvxApp.h"
#include "foundation/util/IsoDates.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {

namespace {

// Writes all of text; false with errno set otherwise.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so each pass goes on at the first byte not yet
        // written; a call interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Creates and deletes a file of a new name in folder.
void CheckLogFolderWritable(const std::string& folder)
{
    const std::string probe = (std::filesystem::path(folder) / (TGUID::NewGuid().ToString() + ".txt")).string();
    // O_EXCL and a fresh GUID name ensure that the probe never opens, and then deletes, a file
    // that was there before.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw Exception(Format("Cannot create file \"%s\". %s", probe, SysErrorMessage(errno)));
    ::close(fd);
    ::unlink(probe.c_str());
}

}  // namespace

// --- TLogFile ---------------------------------------------------------------------------------

TLogFile::TLogFile(std::string folder, std::string prefix, TLogClock clock)
    : folder_(std::move(folder)), prefix_(std::move(prefix)), clock_(std::move(clock))
{
    if (folder_.empty()) throw Exception("TLogfile: parameter LogDir must be set");
    std::error_code error;
    if (std::filesystem::is_directory(folder_, error)) {
        try {
            CheckLogFolderWritable(folder_);
        } catch (const Exception& e) {
            throw Exception("TLogFile: " + e.Message);
        }
    } else if (const int code = MakeFolders(folder_); code != 0) {
        throw Exception(Format("TLogFile: Cannot create directory %s: %s", folder_, SysErrorMessage(code)));
    }
}

int TLogFile::OpenCurrentFile(TDateTime now)
{
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(now, year, month, day);
    // year_ and month_ start at 10000, which no decoded date yields, so the first call builds the
    // name: prefix ObService in March 2025 gives ObService-2025-03.log.
    if (year != year_ || month != month_) {
        year_ = year;
        month_ = month;
        fileName_ = (std::filesystem::path(folder_) / Format("%s-%d-%.2d.log", prefix_, year, month)).string();
    }
    // A link put in place of the log is never followed.
    int fd = ::open(fileName_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    // Only a missing file goes on to be created; any other failure, such as a link or a folder
    // under that name, returns -1 with errno left for the caller's message.
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = ::open(fileName_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fd;
    if (!WriteAll(fd, "Log file created: " + FormatDateTime("ddddd tt", now) + "\n")) {
        // close may change errno, so the reason of the failed write is put back afterwards.
        const int code = errno;
        ::close(fd);
        errno = code;
        return -1;
    }
    return fd;
}

void TLogFile::RaiseWriteError(int errorCode) const
{
    throw Exception("Unexpected error: unable to write to log file:\r\n\r\n" + fileName_ + "\r\n\r\n" +
                    SysErrorMessage(errorCode));
}

void TLogFile::WriteLine(const std::string& text)
{
    const int fd = OpenCurrentFile(clock_());
    if (fd < 0) RaiseWriteError(errno);
    const bool written = WriteAll(fd, text + "\n");
    const int code = errno;
    ::close(fd);
    if (!written) RaiseWriteError(code);
}

// Empties the current month's file only. A file created by this very call loses its heading line
// as well, and later lines follow without a new one.
void TLogFile::Clear()
{
    const int fd = OpenCurrentFile(clock_());
    if (fd < 0) RaiseWriteError(errno);
    const int result = ::ftruncate(fd, 0);
    const int code = errno;
    ::close(fd);
    if (result != 0) RaiseWriteError(code);
}

// --- TLogManager ------------------------------------------------------------------------------

TLogManager::TLogManager(std::unique_ptr<TLogDestination> destination, TLogClock clock)
    : clock_(std::move(clock)), destination_(std::move(destination))
{
}

void TLogManager::SetDestination(std::unique_ptr<TLogDestination> destination)
{
    std::lock_guard lock(mutex_);
    destination_ = std::move(destination);
}

void TLogManager::EnableCategory(int32_t category)
{
    std::lock_guard lock(mutex_);
    // A category is kept once however often it is enabled, and a single DisableCategory turns it
    // off.
    if (std::find(categories_.begin(), categories_.end(), category) == categories_.end())
        categories_.push_back(category);
}

void TLogManager::DisableCategory(int32_t category)
{
    std::lock_guard lock(mutex_);
    std::erase(categories_, category);
}

bool TLogManager::IsCategoryEnabled(int32_t category) const
{
    if (category == 0) return true;
    std::lock_guard lock(mutex_);
    return std::find(categories_.begin(), categories_.end(), category) != categories_.end();
}

void TLogManager::SetMinLevel(int32_t level)
{
    std::lock_guard lock(mutex_);
    minLevel_ = level;
}

int32_t TLogManager::MinLevel() const
{
    std::lock_guard lock(mutex_);
    return minLevel_;
}

std::string TLogManager::LevelName(int32_t level)
{
    switch (level) {
        case Low: return "Low";
        case Normal: return "Normal";
        case Warning: return "Warning";
        case Error: return "Error";
        default: return Format("?%d?", level);
    }
}

void TLogManager::Log(const std::string& text, int32_t category, int32_t level)
{
    // This check locks mutex_ itself, so it has to come before the lock below: the mutex is not
    // recursive.
    if (!IsCategoryEnabled(category)) return;
    std::string indent;
    {
        std::lock_guard lock(mutex_);
        if (!destination_ || level < minLevel_) return;
        indent = indent_;
    }
    // The level name is filled to 11 places: Warning gets four blanks in front. With one indent
    // step, three blanks follow the colon.
    const std::string line =
        Format("%s %11s:%s %s", DateTimeToIsoStr(clock_()), LevelName(level), indent, text);
    WriteLine(line, level);
}

void TLogManager::WriteLine(const std::string& line, int32_t level)
{
    // While a report runs, lines of other threads are dropped too.
    if (reporting_) return;
    std::string error;
    bool failed = false;
    {
        std::lock_guard lock(mutex_);
        if (!destination_) return;
        try {
            destination_->WriteLine(line);
        } catch (const std::exception& e) {
            failed = true;
            const auto* own = dynamic_cast<const Exception*>(&e);
            error = own ? own->Message : e.what();
        }
    }
    // The mutex is released by now: OnError and OnLog may call Log, which would otherwise deadlock
    // on its own thread.
    if (failed) {
        // Lines logged while the report runs (the report itself, too) are dropped, not reported again.
        if (reporting_.exchange(true)) return;
        if (OnError)
            OnError(error);
        else
            ShowErrorMsg(error);
        reporting_ = false;
    } else if (OnLog) {
        OnLog(*this, line, level);
    }
}

void TLogManager::Indent()
{
    std::lock_guard lock(mutex_);
    indent_ += "  ";
}

void TLogManager::Unindent()
{
    std::lock_guard lock(mutex_);
    if (indent_.size() >= 2) indent_.resize(indent_.size() - 2);
}

}  // namespace orbenta
