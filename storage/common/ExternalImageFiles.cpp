#include "storage/common/ExternalImageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <random>

#include "foundation/util/LogCategories.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/GlobalMemory.h"
#include "foundation/util/BufferCrc.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

// A record's block holds at most this many bytes (its size is a 32-bit number).
constexpr int64_t kMaxImageFileBytes = std::numeric_limits<int32_t>::max();

// The descriptor of the regular file, -1 for a missing one; other failures raise.
int OpenImageFile(const std::string& FileName)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(FileName, kMaxImageFileBytes, error);
    if (fd >= 0 || error == ENOENT) return fd;
    throw EObDbException(Format("Cannot read image file %s: %s", FileName, SysErrorMessage(error)));
}

// Reads up to Count bytes at Target; answers how many the file had.
size_t ReadUpTo(int Fd, char* Target, size_t Count, const std::string& FileName)
{
    size_t got = 0;
    while (got < Count) {
        const ssize_t n = ::read(Fd, Target + got, Count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EObDbException(Format("Cannot read image file %s: %s", FileName, SysErrorMessage(errno)));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// A name beside FileName that no other writer picks.
std::string PendingName(const std::string& FileName)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return FileName + Format(".pending-%x", static_cast<int64_t>(random() >> 1));
}

// The seconds since 1970 (UTC) of a local time.
time_t LocalTimeToEpoch(TDateTime Local)
{
    const time_t asIfUtc = static_cast<time_t>(DateTimeToUnix(Local));
    std::tm parts{};
    gmtime_r(&asIfUtc, &parts);
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

bool Exists(const std::string& Path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(Path, ec));
}

// Renames From to To unless To exists: 0 or the errno.
int RenameNoReplace(const std::string& From, const std::string& To)
{
    if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: checked first, which only a writer racing in between defeats.
    if (Exists(To)) return EEXIST;
    return ::rename(From.c_str(), To.c_str()) == 0 ? 0 : errno;
}

std::string DestinationExists(const std::string& To)
{
    return Format("Cannot move image file to %s ", To) + "\r\n\r\nDestination file exists";
}

// Puts the finished pending file in place of Target. A sticky shared folder lets no user replace
// another's file: then the content is written into the target the safe writer's way.
void PutInPlace(const std::string& Pending, const std::string& Target)
{
    if (::rename(Pending.c_str(), Target.c_str()) == 0) return;
    int error = errno;
    if (error == EPERM || error == EACCES) {
        std::string content;
        TUniqueFd fd(OpenImageFile(Pending));
        if (fd.Get() >= 0) error = ReadAllBytes(fd.Get(), kMaxImageFileBytes, content);
        if (error == 0 || error == EPERM || error == EACCES) {
            if (TryWriteFileSafely(
                    Target, [&](int Fd) { return WriteAllBytes(Fd, content.data(), content.size()); }, error)) {
                ::unlink(Pending.c_str());
                return;
            }
        }
    }
    ::unlink(Pending.c_str());
    throw EObDbException(Format("Failed saving image file %s", Target) + "\r\n\r\n" + SysErrorMessage(error));
}

}  // namespace

bool LoadImageFile(const std::string& FileName, TDbImageBlob& Blob)
{
    TUniqueFd fd(OpenImageFile(FileName));
    if (fd.Get() < 0) return false;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        throw EObDbException(Format("Cannot read image file %s: %s", FileName, SysErrorMessage(errno)));
    if (st.st_size == 0) return false;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(st.st_size));
    if (!block) throw EOutOfMemory();
    size_t got = 0;
    try {
        got = ReadUpTo(fd.Get(), static_cast<char*>(GlobalLock(block)), static_cast<size_t>(st.st_size), FileName);
        GlobalUnlock(block);
    } catch (...) {
        GlobalUnlock(block);
        GlobalFree(block);
        throw;
    }
    // A file cut short meanwhile gives the bytes it still had.
    if (got == 0) {
        GlobalFree(block);
        return false;
    }
    Blob.Handle = block;
    Blob.Size = static_cast<int32_t>(got);
    return true;
}

bool LoadImageFileInto(TDbImage2D& Image, const std::string& FileName, uint8_t Kind, int32_t Format)
{
    TDbImageBlob blob;
    blob.Kind = Kind;
    blob.Format = Format;
    if (!LoadImageFile(FileName, blob)) {
        LogDatabase("Image file does not exist: " + FileName, llInfo);
        return false;
    }
    Image.SetBitmap(Kind, blob);
    return true;
}

uint32_t ReplicationChecksumOfFile(const std::string& FileName)
{
    TUniqueFd fd(OpenImageFile(FileName));
    if (fd.Get() < 0) return 0;
    std::string head(ReplicationChecksumBytes, '\0');
    head.resize(ReadUpTo(fd.Get(), head.data(), head.size(), FileName));
    return ReplicationImageChecksum(head);
}

TImageFileChanges::~TImageFileChanges() { Discard(); }

void TImageFileChanges::CommitLevel(const std::function<void()>& Commit, const std::function<int32_t()>& Depth)
{
    try {
        Commit();
    } catch (...) {
        if (Depth() == 0) ApplyKeepingOld();
        throw;
    }
    if (Depth() == 0) Apply();
}

void TImageFileChanges::RollbackLevel(const std::function<void()>& Rollback, const std::function<int32_t()>& Depth)
{
    try {
        Rollback();
    } catch (...) {
        if (Depth() == 0) Discard();
        throw;
    }
    if (Depth() == 0) Discard();
}

void TImageFileChanges::Discard() noexcept
{
    for (const TStep& step : steps_)
        if (step.Kind == TStepKind::PutInPlace) ::unlink(step.From.c_str());
    steps_.clear();
}

void TImageFileChanges::ApplyKeepingOld() noexcept
{
    std::vector<TStep> steps;
    steps.swap(steps_);
    auto linkAs = [](const std::string& From, const std::string& To) {
        if (!Exists(From)) return;
        const int error = MakeFolders(fs::path(To).parent_path().string());
        if (error != 0 || (::link(From.c_str(), To.c_str()) != 0 && errno != EEXIST))
            LogDatabase(Format("Cannot link image file %s as %s: %s", From, To, SysErrorMessage(error ? error : errno)),
                        llInfo);
    };
    for (const TStep& step : steps) {
        try {
            switch (step.Kind) {
            case TStepKind::PutInPlace: PutInPlace(step.From, step.To); break;
            case TStepKind::Rename:
            case TStepKind::Move: linkAs(step.From, step.To); break;
            case TStepKind::MoveFolderFiles: {
                std::error_code ec;
                if (step.From == step.To) break;
                for (const fs::directory_entry& entry : fs::directory_iterator(step.From, ec))
                    if (entry.is_regular_file(ec)) linkAs(entry.path().string(), (fs::path(step.To) / entry.path().filename()).string());
                break;
            }
            case TStepKind::Remove:
            case TStepKind::RemoveFolderTree: break;
            }
        } catch (const std::exception& e) {
            LogDatabase(e.what(), llInfo);
        }
    }
}

void TImageFileChanges::Write(const std::string& FileName, const TDbImageBlob& Blob,
                              std::optional<TDateTime> FileTime, TImageWriteKind Kind)
{
    if (!Blob.Handle || BlobByteCount(Blob) == 0) {
        Remove(FileName);
        return;
    }
    const std::string folder = fs::path(FileName).parent_path().string();
    if (const int error = MakeFolders(folder); error != 0)
        throw EObDbException(Format("Cannot create images folder '%s'", folder) + "\r\n\r\n" + SysErrorMessage(error));
    const size_t count = BlobByteCount(Blob);
    const void* bytes = GlobalLock(Blob.Handle);
    if (!bytes) throw EObDbException("Cannot get memory pointer of image");
    const std::string pending = PendingName(FileName);
    int error = 0;
    const bool written = TryWriteFileSafely(
        pending,
        [&](int Fd) {
            if (const int failed = WriteAllBytes(Fd, bytes, count); failed != 0) return failed;
            if (!FileTime) return 0;
            const timespec times[2] = {{0, UTIME_OMIT}, {LocalTimeToEpoch(*FileTime), 0}};
            return ::futimens(Fd, times) == 0 ? 0 : errno;
        },
        error);
    GlobalUnlock(Blob.Handle);
    if (!written) {
        if (Kind == TImageWriteKind::Insert)
            throw EObDbException(Format("Failed saving image file %s", FileName) + "\r\n\r\n" + SysErrorMessage(error));
        throw EObDbException("Unexpected: Error writing image to file: " + SysErrorMessage(error) + "\r\n\r\n" + FileName);
    }
    steps_.push_back({TStepKind::PutInPlace, pending, FileName});
}

void TImageFileChanges::Remove(const std::string& FileName) { steps_.push_back({TStepKind::Remove, FileName, {}}); }

void TImageFileChanges::Rename(const std::string& From, const std::string& To)
{
    steps_.push_back({TStepKind::Rename, From, To});
}

void TImageFileChanges::Move(const std::string& From, const std::string& To)
{
    if (!Exists(From)) return;
    if (Exists(To)) throw EObDbException(DestinationExists(To));
    steps_.push_back({TStepKind::Move, From, To});
}

void TImageFileChanges::MoveFolderFiles(const std::string& FromFolder, const std::string& ToFolder)
{
    steps_.push_back({TStepKind::MoveFolderFiles, FromFolder, ToFolder});
}

void TImageFileChanges::RemoveFolderTree(const std::string& Folder)
{
    steps_.push_back({TStepKind::RemoveFolderTree, Folder, {}});
}

void TImageFileChanges::Apply()
{
    std::vector<TStep> steps;
    steps.swap(steps_);
    std::optional<std::string> failure;
    auto fail = [&](std::string Message) {
        LogDatabase(Message, llInfo);
        if (!failure) failure = std::move(Message);
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const TStep& step = steps[i];
        try {
            switch (step.Kind) {
            case TStepKind::PutInPlace: PutInPlace(step.From, step.To); break;
            case TStepKind::Remove:
                if (::unlink(step.From.c_str()) != 0 && errno != ENOENT)
                    fail(Format("Cannot delete image file %s: %s", step.From, SysErrorMessage(errno)));
                break;
            case TStepKind::Rename:
                if (Exists(step.From) && ::rename(step.From.c_str(), step.To.c_str()) != 0)
                    fail(Format("Cannot rename image file %s to %s: %s", step.From, step.To, SysErrorMessage(errno)));
                break;
            case TStepKind::Move: {
                if (!Exists(step.From)) break;
                const std::string folder = fs::path(step.To).parent_path().string();
                int error = MakeFolders(folder);
                if (error == 0) error = RenameNoReplace(step.From, step.To);
                if (error == EEXIST)
                    fail(DestinationExists(step.To));
                else if (error != 0)
                    fail(Format("Error moving image file to %s: ", step.To) + SysErrorMessage(error));
                break;
            }
            case TStepKind::MoveFolderFiles: {
                // Folder names that differ only in letter case are two folders here.
                std::error_code ec;
                if (step.From == step.To || !fs::is_directory(fs::symlink_status(step.From, ec))) break;
                if (const int error = MakeFolders(step.To); error != 0) {
                    fail(Format("Cannot create images folder '%s'", step.To) + "\r\n\r\n" + SysErrorMessage(error));
                    break;
                }
                for (const fs::directory_entry& entry : fs::directory_iterator(step.From, ec)) {
                    if (entry.is_directory(ec) && !entry.is_symlink(ec)) continue;
                    const fs::path target = fs::path(step.To) / entry.path().filename();
                    if (::rename(entry.path().c_str(), target.c_str()) != 0)
                        LogDatabase(Format("Cannot move image file %s to %s: %s", entry.path().string(),
                                           target.string(), SysErrorMessage(errno)),
                                    llInfo);
                }
                break;
            }
            case TStepKind::RemoveFolderTree: {
                std::error_code ec;
                fs::remove_all(step.From, ec);
                if (ec) fail(Format("Cannot delete images folder %s: %s", step.From, ec.message()));
                break;
            }
            }
        } catch (const std::exception& e) {
            fail(e.what());
        }
    }
    if (failure) throw EObDbException(*failure);
}

}  // namespace orbenta
