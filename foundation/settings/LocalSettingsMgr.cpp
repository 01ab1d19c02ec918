/*
 * Finds the folders for machine-wide and per-user settings and keeps named value lists in them,
 * one .dat file per name and scope. Activating the settings manager works out and creates the
 * folders, moving the common one below the user's data when the machine-wide one is unusable. The
 * values manager asks it for a folder on each operation, so it works only while the settings
 * manager is active. Loading reads a bounded regular file into a fresh list, saving builds the
 * whole content in memory before replacing the file, and copying between scopes works on the files
 * themselves.
 */
#include "foundation/settings/LocalSettingsMgr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "foundation/base/HvxApp.h"
#include "foundation/system/FileOperations.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/util/TextUtils.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {

namespace {

constexpr const char* ProductFolder = "Orbenta";
// Where versions before kept the user's settings, below the user data folder.
constexpr const char* OldUserFolder = "Halvernix/Orbenta";
// The common folder of a single user when the machine-wide one cannot be used.
constexpr const char* PrivateCommonFolder = "Orbenta/Common";
// Together with SharingPause this bounds the wait in LoadFile: 9 attempts with 150 ms after each
// make 1350 ms before it gives up.
constexpr int SharingAttempts = 9;
constexpr auto SharingPause = std::chrono::milliseconds(150);
// Far beyond any list of settings; a bigger file is not one.
constexpr int64_t MaxValuesFileBytes = int64_t{256} << 20;

const char* ScopeWord(bool User) { return User ? "user" : "common"; }

// Error is an errno value. The text serves both as an exception message and, through
// CommonFolderProblem, as the reason logged when the common folder is replaced.
std::string CreateFolderError(const std::string& Folder, bool User, int Error)
{
    return std::string("Error creating Orbenta ") + ScopeWord(User) + " settings directory\r\n\r\n" + Folder +
           "\r\n\r\n" + std::strerror(Error);
}

// Creates Folder with its parents (group-shared below a group-shared folder); raises the
// activation error with the system's reason.
void EnsureSettingsFolder(const std::string& Folder, bool User)
{
    if (const int error = MakeFolders(Folder); error != 0) throw Exception(CreateFolderError(Folder, User, error));
    LogDatabase(std::string(User ? "User" : "Common") + " settings directory: " + Folder, 1);
}

// Why the machine-wide settings folder cannot serve this user; empty when it can.
std::string CommonFolderProblem(const std::string& Folder)
{
    // The reason is returned rather than raised, because SetActive answers it by switching folders
    // instead of failing.
    if (const int error = MakeFolders(Folder); error != 0) return CreateFolderError(Folder, false, error);
    std::string error;
    if (!CheckFolderWritable(Folder, error)) return "Orbenta common settings directory is not writable: " + error;
    return {};
}

// The whole .dat file; raises EFOpenError when it cannot be read as one.
std::string ReadValuesFile(const std::string& Path)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(Path, MaxValuesFileBytes, error);
    if (fd < 0) throw EFOpenError::ForFile(Path, SysErrorMessage(error));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        // The size is checked again while reading, since a file can grow after it was opened.
        // Exactly 268435456 bytes (256 MiB) still pass; one more byte raises EFBIG. The test comes
        // before the append, so the string does not grow past the limit.
        if (n < 0 || static_cast<int64_t>(bytes.size()) + n > MaxValuesFileBytes) {
            // Saved before the close below, which may overwrite errno.
            error = n < 0 ? errno : EFBIG;
            ::close(fd);
            throw EFOpenError::ForFile(Path, SysErrorMessage(error));
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

// --- TFileStreamExt ----------------------------------------------------------------------------

const std::string& TFileStreamExt::Prepare(const std::string& FileName, uint16_t Mode)
{
    // Reading never needs write access, so another user's file can be read.
    if ((Mode & 0x02) == 0) return FileName;
    // Open-or-create: make the file exist first, so that the stream below only opens.
    const int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Kept at once, because building the message may change errno before the comparisons
        // below.
        const int error = errno;
        const std::string text = "Cannot create file \"" + FileName + "\". " + std::strerror(error);
        // Busy files get their own exception type, so that a caller can wait and retry, as
        // LoadFile does for EFSharingError, instead of treating the failure as final.
        if (error == EBUSY || error == ETXTBSY) throw EFSharingError(text);
        throw EFCreateError(text);
    }
    ::close(fd);
    return FileName;
}

// Prepare runs while the base class argument is evaluated, so in a writing mode the file exists
// before TFileStream opens it. It is created without O_TRUNC, so existing content is kept. Bit
// 0x02 of Mode alone decides between read-write and read-only; the other bits are not passed on.
TFileStreamExt::TFileStreamExt(const std::string& FileName, uint16_t Mode)
    : TFileStream(Prepare(FileName, Mode), (Mode & 0x02) != 0 ? fmOpenReadWrite : fmOpenRead)
{
}

// --- TLocalSettingsMgr -------------------------------------------------------------------------

TLocalSettingsMgr::TLocalSettingsMgr(std::string SettingsName) : settingsName_(std::move(SettingsName)) {}

// The name becomes part of the folder paths at activation, so a change while active would leave
// them pointing to the old name. Deactivate, rename, then activate again.
void TLocalSettingsMgr::SetSettingsName(const std::string& Name)
{
    if (active_) throw Exception("LocalSettingsMgr: Settingsname can only be set when inactive");
    settingsName_ = Name;
}

// Setting the current state again does nothing, so the folders are not worked out anew. Activation
// raises when a folder cannot be created or the common one cannot be written; the manager then
// stays inactive, and the folder getters raise although some path fields are already filled.
void TLocalSettingsMgr::SetActive(bool Value)
{
    if (Value == active_) return;
    if (!Value) {
        ClearFolders();
        active_ = false;
        return;
    }
    // An empty name shares the folder "default" with a manager explicitly named "default".
    const std::string subFolder = settingsName_.empty() ? "default" : settingsName_;
    commonBase_ = SystemFolderPath(TSystemFolder::CommonData);
    commonProduct_ = commonBase_;
    commonDir_ = commonProduct_ + "/" + subFolder;
    userBase_ = SystemFolderPath(TSystemFolder::UserData);
    userProduct_ = userBase_ + "/" + ProductFolder;
    // The result of FolderMovedFrom is what counts as the user folder from here on; it is given
    // the old location, the new one and the base that both lie under.
    userDir_ = FolderMovedFrom(userBase_ + "/" + OldUserFolder + "/" + subFolder, userProduct_ + "/" + subFolder,
                               userBase_);

    // A single user trying the program has no machine-wide folder (or no right to it): the
    // settings of "all users" then stay with this user, and the program goes on.
    if (const std::string problem = CommonFolderProblem(commonDir_); !problem.empty()) {
        // With user data in U and no settings name, common settings go to
        // U/Orbenta/Common/default, next to the user's own new folder U/Orbenta/default. The two
        // scopes thus keep separate files even when one user holds both.
        commonBase_ = SystemFolderPath(TSystemFolder::UserData) + "/" + PrivateCommonFolder;
        commonProduct_ = commonBase_;
        const std::string fallback = commonProduct_ + "/" + subFolder;
        CoreLogMessage("The machine-wide settings folder cannot be used (" + problem + "); the common settings of " +
                           "this user are kept in " + fallback,
                       0, 1);
        commonDir_ = fallback;
    }
    // Also creates the fallback folder, which nothing has made so far. For a usable machine-wide
    // folder it repeats the earlier creation and adds the log line.
    EnsureSettingsFolder(commonDir_, false);
    EnsureSettingsFolder(userDir_, true);
    // This check covers the fallback too, and here a failure is final: there is no third place to
    // try.
    std::string error;
    if (!CheckFolderWritable(commonDir_, error))
        throw Exception("Orbenta common settings directory is not writable: " + error);
    // Set last, so that the getters hand out paths only after both folders exist and the common
    // one has proved writable.
    active_ = true;
}

// Guards the folder getters, and through TLocalPersistentValuesMgr the file operations as well.
void TLocalSettingsMgr::CheckActive() const
{
    if (!active_) throw Exception("Local Settings manager should be active");
}

std::string TLocalSettingsMgr::GetCommonDir() const
{
    CheckActive();
    return commonDir_;
}

std::string TLocalSettingsMgr::GetUserDir() const
{
    CheckActive();
    return userDir_;
}

void TLocalSettingsMgr::ClearFolders()
{
    commonBase_.clear();
    commonProduct_.clear();
    commonDir_.clear();
    userBase_.clear();
    userProduct_.clear();
    userDir_.clear();
}

// --- TLocalPersistentValuesMgr -----------------------------------------------------------------

TLocalPersistentValuesMgr::TLocalPersistentValuesMgr(TLocalSettingsMgr* LocalSettings, bool OwnsLocalSettings)
    : localSettings_(LocalSettings), ownsLocalSettings_(OwnsLocalSettings)
{
}

// When the settings manager is not owned, it must outlive this object, which calls it for each
// path and each activity check.
TLocalPersistentValuesMgr::~TLocalPersistentValuesMgr()
{
    if (ownsLocalSettings_) delete localSettings_;
}

void TLocalPersistentValuesMgr::CheckActive() const { localSettings_->CheckActive(); }

// Raises when the settings manager is inactive, since both folder getters check that. CopyScope
// has no check of its own and relies on this one.
std::string TLocalPersistentValuesMgr::GetFileName(const std::string& Name, bool User) const
{
    const std::string folder = User ? localSettings_->GetUserDir() : localSettings_->GetCommonDir();
    return folder + "/" + MakeFileNameSafe(Name) + ".dat";
}

bool TLocalPersistentValuesMgr::CommonFileExists(const std::string& Name) const
{
    CheckActive();
    return std::filesystem::exists(GetFileName(Name, false));
}

bool TLocalPersistentValuesMgr::UserFileExists(const std::string& Name) const
{
    CheckActive();
    return std::filesystem::exists(GetFileName(Name, true));
}

void TLocalPersistentValuesMgr::LoadCommon(const std::string& Name, IntfPtr<IPersistentValues>& Values) const
{
    CheckActive();
    LoadFile(Name, false, Values);
}

void TLocalPersistentValuesMgr::LoadUser(const std::string& Name, IntfPtr<IPersistentValues>& Values) const
{
    CheckActive();
    LoadFile(Name, true, Values);
}

void TLocalPersistentValuesMgr::SaveCommon(const std::string& Name, IPersistentValues* Values) const
{
    CheckActive();
    SaveFile(Name, false, Values);
}

void TLocalPersistentValuesMgr::SaveUser(const std::string& Name, IPersistentValues* Values) const
{
    CheckActive();
    SaveFile(Name, true, Values);
}

// Values is replaced by a fresh list before the file is looked at, so the caller's earlier content
// is gone even when the load then fails. A missing or empty file is no error and leaves that fresh
// list.
void TLocalPersistentValuesMgr::LoadFile(const std::string& Name, bool User, IntfPtr<IPersistentValues>& Values) const
{
    if (Name.empty())
        throw Exception(std::string("Cannot load local ") + ScopeWord(User) +
                        " settings without specifying section");
    const std::string path = GetFileName(Name, User);
    const std::string prefix = std::string("Error loading Orbenta local ") + ScopeWord(User) + " settings '" + path + "'";
    for (int attempt = 0; attempt < SharingAttempts; ++attempt) {
        try {
            Values = PvFactory().CreateValues("");
            if (!std::filesystem::exists(path)) return;
            // The common folder is shared: the file is read as one another user may have put in
            // place (no links, FIFOs or devices, a bounded size), and only read.
            TStringStream stream(ReadValuesFile(path));
            // An empty file, such as one just created, counts as a list without values and is not
            // given to the loader, which might reject it.
            if (stream.Size() > 0) {
                try {
                    Values->LoadFromFileStream(stream);
                } catch (const Exception& e) {
                    // Unreadable content is logged and the load still succeeds with a new list, so
                    // one damaged file does not stop the program and no half-loaded values remain.
                    // The next save under this name replaces the damaged file.
                    CoreLogMessage("Exception loading persistent values from '" + path + "': \r\n" + e.Message, 0, 1);
                    Values = PvFactory().CreateValues("");
                }
            }
            return;
        } catch (const EFSharingError&) {
            // Only a sharing error leads to another round; it needs its own handler ahead of the
            // general one, which ends the load at once.
            std::this_thread::sleep_for(SharingPause);
        } catch (const Exception& e) {
            throw Exception(prefix + "\r\n\r\n" + e.Message);
        }
    }
    throw ELocalLockSettingsError(prefix + ", file is locked by another user ");
}

// Null Values means nothing to save: the existing file stays as it is, and even an empty Name is
// then accepted without an error.
void TLocalPersistentValuesMgr::SaveFile(const std::string& Name, bool User, IPersistentValues* Values) const
{
    if (Values == nullptr) return;
    if (Name.empty())
        throw Exception(std::string("Cannot save local ") + ScopeWord(User) + " settings without specifying section");
    const std::string path = GetFileName(Name, User);
    try {
        // The whole list first, so that a failing value never leaves a part of a file behind;
        // then the file is replaced in one rename (no sharing conflicts to retry on here).
        TMemoryStream content;
        // A failure here leaves the old file untouched, since the path is not written until the
        // next statement.
        Values->SaveToFileStream(content);
        WriteFileSafely(path, std::string_view(static_cast<const char*>(content.Memory()),
                                               static_cast<size_t>(content.Size())));
    } catch (const Exception& e) {
        throw Exception(std::string("Error updating Orbenta local ") + ScopeWord(User) + " settings '" + path +
                        "'\r\n\r\n" + e.Message);
    }
}

// Makes the target scope match the source. A source file is copied over; without one, a target
// file is deleted, so the target does not keep values the source lacks. When neither exists
// nothing is done and ResultWithoutFiles is returned.
bool TLocalPersistentValuesMgr::CopyScope(const std::string& Name, bool FromUser, bool ResultWithoutFiles) const
{
    const std::string source = GetFileName(Name, FromUser);
    const std::string target = GetFileName(Name, !FromUser);
    if (std::filesystem::exists(source)) return CopyFileRetry(source, target);
    if (std::filesystem::exists(target)) return DeleteFileRetry(target);
    return ResultWithoutFiles;
}

// With no file in either scope this returns true, while CopyUserToCommon returns false; callers
// that test the result must not treat the two alike.
bool TLocalPersistentValuesMgr::CopyCommonToUser(const std::string& Name) const { return CopyScope(Name, false, true); }

bool TLocalPersistentValuesMgr::CopyUserToCommon(const std::string& Name) const { return CopyScope(Name, true, false); }

}  // namespace orbenta
