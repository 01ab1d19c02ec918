#include "app/mainwindow/PatientSyncFile.h"

#include <QDir>
#include <QProcess>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/log/LogFile.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

const char* const CommandPrefix = "%OBCMD%=";

// The file holds one short line; anything larger is no synchronisation file (a sparse file of
// gigabytes must not stall the poll).
constexpr int64_t MaxSyncFileSize = 64 * 1024;

bool IsSafeValue(const std::string& Value)
{
    for (unsigned char c : Value)
        if (c == '|' || c < 0x20 || c == 0x7f) return false;
    return true;
}

// Whether the line is one of the two patient commands ("newpat" with its values, "closepat").
bool IsPatientCommand(const std::string& Line)
{
    if (!Line.starts_with(CommandPrefix)) return false;
    const std::string command = Line.substr(std::char_traits<char>::length(CommandPrefix));
    return command == "closepat" || command.starts_with("newpat|");
}

// The first line of the open file (without its line break), and the file's status as read; none
// when reading fails.
std::optional<std::string> ReadFirstLine(int Fd, struct stat& Info)
{
    if (::fstat(Fd, &Info) != 0) return std::nullopt;
    std::string text(static_cast<size_t>(MaxSyncFileSize), '\0');
    size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t n = ::read(Fd, text.data() + filled, text.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    text.resize(filled);
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The login name of User, else its number.
std::string SyncUserName(uid_t User)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(User, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        return found->pw_name;
    return std::to_string(User);
}

// Why the name cannot be taken: another user's entry lies there in a sticky folder, which lets
// only that user (or the folder's owner) remove or replace it; empty otherwise.
std::string SyncNameBlocker(const std::string& FileName)
{
    struct stat entry {};
    if (::lstat(FileName.c_str(), &entry) != 0 || entry.st_uid == ::geteuid()) return {};
    std::filesystem::path folder = std::filesystem::path(FileName).parent_path();
    if (folder.empty()) folder = ".";
    struct stat parent {};
    if (::stat(folder.c_str(), &parent) != 0 || (parent.st_mode & S_ISVTX) == 0 || parent.st_uid == ::geteuid())
        return {};
    return std::string(S_ISLNK(entry.st_mode) ? "A link" : "A file") + " of the user " + SyncUserName(entry.st_uid) +
           " lies at this name, and in this folder only its owner may remove it.";
}

// Whether a process other than this one runs Executable.
bool OtherInstanceRuns(const std::filesystem::path& Executable)
{
    std::error_code ec;
    const std::string own = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid == own || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (linkError) continue;
        LogLink("Checking process \"" + exe.string() + "\"", llInfo);
        if (exe == Executable) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> PatientSyncLine(const std::optional<TSyncPatient>& Patient)
{
    if (!Patient) return std::string(CommandPrefix) + "closepat";
    for (const std::string* value : {&Patient->PatientID, &Patient->FirstName, &Patient->LastName})
        if (!IsSafeValue(*value)) return std::nullopt;
    return std::string(CommandPrefix) + "newpat|50~" + std::to_string(Patient->ClinicID) + "|100~" +
           Patient->PatientID + "|101~" + Patient->FirstName + "|102~" + Patient->LastName;
}

bool WritePatientSyncFile(const std::string& FileName, const std::optional<TSyncPatient>& Patient, std::string& Error)
{
    const std::optional<std::string> line = PatientSyncLine(Patient);
    if (!line) {
        Error = "The patient's ID or name holds \"|\" or a control character and cannot be synchronized.";
        return false;
    }
    // The file usually lies in a folder others write too: a link or another user's file in its
    // place is replaced, never written through; a new file is 0660 in a folder shared by a group.
    const std::string text = *line + "\r\n";
    int error = 0;
    if (!TryWriteFileSafely(FileName, [&](int Fd) { return WriteAllBytes(Fd, text.data(), text.size()); }, error)) {
        LogLink("Synchronization file not written: " + FileName + ": " + std::strerror(error), llWarning);
        Error = "Error writing synchronization file:\r\n\r\n" + FileName;
        // A link planted in a shared sticky folder blocks the name for good: the user is told whose
        // it is, so that it can be removed or another file chosen.
        if (const std::string blocker = SyncNameBlocker(FileName); !blocker.empty()) {
            LogLink(blocker, llWarning);
            Error += "\r\n\r\n" + blocker;
        }
        return false;
    }
    return true;
}

bool StartSlaveInstance(const std::string& WorkingFolder, std::string& Error)
{
    const std::filesystem::path executable = ExecutablePath();
    if (executable.empty()) {
        Error = "Error starting the second instance:\r\n\r\nthe program's own file cannot be read";
        return false;
    }
    LogLink("Looking for exe \"" + executable.string() + "\"", llInfo);
    if (OtherInstanceRuns(executable)) {
        LogLink("Other app found, not starting it.", llInfo);
        return true;
    }
    const QStringList arguments{"-dde", "-skipdbcheck"};
    LogLink("Starting \"" + executable.string() + " -dde -skipdbcheck\"", llInfo);
    const QString folder = QDir(QString::fromStdString(WorkingFolder)).exists() ? QString::fromStdString(WorkingFolder)
                                                                                 : QDir::homePath();
    if (!QProcess::startDetached(QString::fromStdString(executable.string()), arguments, folder)) {
        Error = "Error starting " + executable.string() + " -dde -skipdbcheck";
        return false;
    }
    return true;
}

TPatientSyncReader::TPatientSyncReader(TDispatch Dispatch, TReport Report)
    : dispatch_(std::move(Dispatch)), report_(std::move(Report))
{
}

bool TPatientSyncReader::Poll(const std::string& FileName)
{
    if (reading_) return false;
    reading_ = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{reading_};

    if (FileName.empty()) return true;
    // Opened once, and everything after comes from that descriptor: what a link there names is
    // never read, and a file put in place after the check is not the one read.
    int error = 0;
    const TUniqueFd fd(OpenRegularFileForReading(FileName, MaxSyncFileSize, error));
    if (!fd.Valid()) {
        if (error == ENOENT) return true;
        // What stands there is not read; its time only keeps the refusal to once per change.
        struct stat refused {};
        if (::lstat(FileName.c_str(), &refused) != 0 || !Changed(refused.st_mtim)) return true;
        lastHandled_ = refused.st_mtim;
        if (error == ELOOP || error == EINVAL || error == EFBIG) {
            LogLink("Synchronization file refused (a link, not a regular file, or larger than " +
                        std::to_string(MaxSyncFileSize) + " bytes): " + FileName,
                    llInfo);
            return true;
        }
        report_("Error reading synchronization file:\r\n" + FileName);
        return true;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !Changed(info.st_mtim)) return true;
    lastHandled_ = info.st_mtim;
    const std::optional<std::string> line = ReadFirstLine(fd.Get(), info);
    if (!line) {
        report_("Error reading synchronization file:\r\n" + FileName);
        return true;
    }
    // The time of what was read, should the file have been rewritten in place meanwhile.
    lastHandled_ = info.st_mtim;
    // A file any user may rewrite would let any user drive this workstation.
    if ((info.st_mode & S_IWOTH) != 0) {
        LogLink("Synchronization file refused (writable by others): " + FileName, llInfo);
        return true;
    }
    LogLink("Handling link data from synchronization file: " + FileName, llInfo);
    if (!IsPatientCommand(*line)) {
        LogLink("Synchronization file holds no patient command; ignored.", llInfo);
        return true;
    }
    dispatch_(*line);
    return true;
}

bool TPatientSyncReader::Changed(const timespec& Time) const
{
    return !lastHandled_ || lastHandled_->tv_sec != Time.tv_sec ||
           (lastHandled_->tv_nsec >= 0 && lastHandled_->tv_nsec != Time.tv_nsec);
}

void TPatientSyncReader::SetLastHandledSeconds(int64_t Seconds)
{
    lastHandled_ = timespec{static_cast<time_t>(Seconds), -1};
}

std::optional<int64_t> TPatientSyncReader::LastHandledSeconds() const
{
    if (!lastHandled_) return std::nullopt;
    return static_cast<int64_t>(lastHandled_->tv_sec);
}

}  // namespace orbenta
