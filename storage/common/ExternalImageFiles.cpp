/*
 * Keeps image files in step with the database rows that name them. Write puts new content into a
 * pending file beside its target, and the other changes are only queued; CommitLevel carries them
 * out once the outermost transaction has committed, and RollbackLevel drops them. With a root and
 * row queries set, a locked journal per writer records what is planned. When a writer dies its
 * lock falls away, and the next writer finishes or clears what it left by asking the committed
 * rows. Loading and the replication checksum read the files directly.
 */
#include "storage/common/ExternalImageFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <random>
#include <set>

#include "foundation/util/LogCategories.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/GlobalMemory.h"
#include "foundation/util/BufferCrc.h"
#include "storage/common/ImageFileJournal.h"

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
    // ENOENT is the one failure passed back as -1, so callers can treat a missing image as an
    // ordinary case while a file that cannot be read still raises.
    if (fd >= 0 || error == ENOENT) return fd;
    throw EObDbException(Format("Cannot read image file %s: %s", FileName, SysErrorMessage(error)));
}

// Reads up to Count bytes at Target; answers how many the file had.
size_t ReadUpTo(int Fd, char* Target, size_t Count, const std::string& FileName)
{
    size_t got = 0;
    // One read may deliver less than asked for or be interrupted by a signal, so the loop goes on
    // until Count bytes are there or a read of 0 marks the end of the file.
    while (got < Count) {
        const ssize_t n = ::read(Fd, Target + got, Count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EObDbException(Format("Cannot read image file %s: %s", FileName, SysErrorMessage(errno)));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

std::mt19937_64& Random()
{
    // Each thread seeds its own generator once, so no lock is needed around it.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return random;
}

// A name beside FileName that no other writer picks, of a writer without journal.
std::string PendingNameWithoutWriter(const std::string& FileName)
{
    // The shift drops one bit, so the 64-bit random value fits a signed int64_t without turning
    // negative.
    return FileName + Format(".pending-%x", static_cast<int64_t>(Random()() >> 1));
}

// A pending file without writer may be a live writer's of an older release for as long as a
// transaction can take; after this it is a dead one's.
constexpr time_t kWriterlessPendingAge = 60 * 60;

// A journal is a few names per file of one transaction: a larger one is no journal of ours.
constexpr int64_t kMaxJournalBytes = 16 << 20;

std::function<void(int32_t)>& StepHook()
{
    // One hook serves the whole process; while it is empty, CallStepHook does nothing.
    static std::function<void(int32_t)> hook;
    return hook;
}

void CallStepHook(int32_t Step)
{
    // Step is -1 when the journal is on disk before the commit, 0 right after a journaled commit,
    // and 1, 2 and so on after each step that Apply has run.
    if (StepHook()) StepHook()(Step);
}

// The seconds since 1970 (UTC) of a local time.
time_t LocalTimeToEpoch(TDateTime Local)
{
    // The local clock time is first taken as if it were UTC, only to split it into its parts;
    // mktime then reads those parts in the local zone. In a zone two hours ahead of UTC, 14:30
    // local is split as 14:30 and comes back as the epoch second of 12:30 UTC.
    const time_t asIfUtc = static_cast<time_t>(DateTimeToUnix(Local));
    std::tm parts{};
    gmtime_r(&asIfUtc, &parts);
    // -1 lets mktime work out whether daylight saving time applied on that date; the 0 from
    // gmtime_r would force standard time.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

bool Exists(const std::string& Path)
{
    std::error_code ec;
    // The link itself is looked at and not its target, so a dangling symbolic link counts as
    // existing and its name as taken.
    return fs::exists(fs::symlink_status(Path, ec));
}

// Renames From to To unless To exists: 0 or the errno.
int RenameNoReplace(const std::string& From, const std::string& To)
{
    if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL and ENOSYS mean that the file system or kernel does not know the flag; any other
    // error, EEXIST among them, is the real answer.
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
// another's file: then the content is written into the target the safe writer's way. A failure
// raises; the pending file then goes too, unless KeepOnFailure (a dead writer's file that a row
// needs stays for a later try).
void PutInPlace(const std::string& Pending, const std::string& Target, bool KeepOnFailure = false)
{
    // The pending file lies in the target's own folder, so this rename stays on one file system
    // and readers see either the old content or the new, not a mixture.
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
    if (!KeepOnFailure) ::unlink(Pending.c_str());
    throw EObDbException(Format("Failed saving image file %s", Target) + "\r\n\r\n" + SysErrorMessage(error));
}

void RemoveLeftFile(const std::string& FileName)
{
    if (::unlink(FileName.c_str()) == 0) {
        LogDatabase("Removed the image file a dead writer left: " + FileName, llInfo);
        return;
    }
    // A file that is already gone is the wanted result, and other failures are only logged so that
    // the remaining files still get their turn.
    if (errno != ENOENT)
        LogDatabase(Format("Cannot delete image file %s: %s", FileName, SysErrorMessage(errno)), llInfo);
}

// A dead writer's pending file that no journal accounts for: it is put in place when its target
// is missing and a committed row names it, else removed. A file still being written goes.
void FinishLeftPending(const std::string& Pending, const TPendingFileName& Name, const TImageFileRows& Rows)
{
    // When the target exists the pending file loses, because without a journal entry nothing tells
    // which of the two contents the committed row belongs to.
    if (!Name.Partial && !Exists(Name.Target) && Rows.NamesFile(Name.Target)) {
        PutInPlace(Pending, Name.Target, true);
        LogDatabase("Put in place the image file a dead writer left pending: " + Name.Target, llInfo);
        return;
    }
    RemoveLeftFile(Pending);
}

// Carries out one step of a dead writer's journal as far as the committed rows ask for it.
void FinishJournalEntry(const TImageFileJournal::TEntry& Entry, const std::optional<std::string>& Token,
                        const TImageFileRows& Rows)
{
    using TKind = TImageFileJournal::TKind;
    // A step that was already carried out has no From any more, so going through the same journal
    // a second time changes nothing.
    if (!Exists(Entry.From)) return;
    if (Entry.Kind == TKind::Put) {
        // A new name is needed once a row names it; a file replaced under its own name only when
        // the row is the one the writer's transaction left.
        const bool needed = Exists(Entry.To) ? Token && Rows.LeftBy(*Token, Entry.Row) : Rows.NamesFile(Entry.To);
        if (!needed) {
            RemoveLeftFile(Entry.From);
            return;
        }
        PutInPlace(Entry.From, Entry.To, true);
        LogDatabase("Put in place the image file a dead writer left pending: " + Entry.To, llInfo);
        return;
    }
    // The other steps were to follow the commit: carried out only when the rows say it happened.
    if (!Token) return;
    if (Entry.Kind == TKind::Remove) {
        // A row may have come to name the file again since then, and in that case it stays.
        if (!Rows.NamesFile(Entry.From)) RemoveLeftFile(Entry.From);
        return;
    }
    // Moves only when the rows have fully changed over: To is free, a row names To and no row
    // names From any longer. While one row still needs the old name, the file stays where it is.
    if (Exists(Entry.To) || !Rows.NamesFile(Entry.To) || Rows.NamesFile(Entry.From)) return;
    int error = MakeFolders(fs::path(Entry.To).parent_path().string());
    if (error == 0) error = RenameNoReplace(Entry.From, Entry.To);
    if (error != 0)
        LogDatabase(Format("Cannot move image file %s to %s: %s", Entry.From, Entry.To, SysErrorMessage(error)),
                    llInfo);
    else
        LogDatabase(Format("Moved the image file %s a dead writer left to %s", Entry.From, Entry.To), llInfo);
}

// The pending files in Folder, with what their names say.
std::vector<std::pair<std::string, TPendingFileName>> PendingFilesIn(const std::string& Folder)
{
    // The names are gathered before anyone acts on them, so callers can rename and delete in the
    // folder without disturbing the iteration.
    std::vector<std::pair<std::string, TPendingFileName>> found;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder, ec)) {
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        const std::string path = entry.path().string();
        if (std::optional<TPendingFileName> name = ParsePendingFileName(path)) found.emplace_back(path, *name);
    }
    return found;
}

// Finished also covers a journal that is not there. Alive and Failed both tell the caller to leave
// that writer's pending files alone.
enum class TJournalState { Alive, Finished, Failed };

// Finishes the journal of WriterID when its writer is dead, and removes it then.
TJournalState FinishJournal(const std::string& Root, const std::string& WriterID, const TImageFileRows& Rows)
{
    const std::string path = ImageJournalFile(Root, WriterID);
    // O_NOFOLLOW refuses a symbolic link under the journal's name, and O_NONBLOCK keeps the open
    // from waiting on a special file, which the S_ISREG test below then turns away.
    TUniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.Valid()) return errno == ENOENT ? TJournalState::Finished : TJournalState::Failed;
    // A writer holds this lock from StartJournal to EndJournal, and the kernel drops it when the
    // process ends. Getting it therefore shows that the writer is gone; a failure is taken as a
    // sign of life.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return TJournalState::Alive;
    // Another writer may have finished and removed it between the open and the lock.
    struct stat opened {}, named {};
    if (::fstat(fd.Get(), &opened) != 0 || ::lstat(path.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev)
        return TJournalState::Finished;
    if (!S_ISREG(opened.st_mode)) return TJournalState::Failed;
    std::string bytes;
    if (const int error = ReadAllBytes(fd.Get(), kMaxJournalBytes, bytes); error != 0) {
        LogDatabase(Format("Cannot read the image files' journal %s: %s", path, SysErrorMessage(error)), llInfo);
        return TJournalState::Failed;
    }
    const TImageFileJournal journal = ParseImageFileJournal(bytes, Root, WriterID);
    try {
        std::set<std::string> folders;
        // The journal's entries must come before the search for leftover pending files. A
        // replacement whose target exists can be recognised only through its entry and the token;
        // FinishLeftPending would delete it.
        for (const TImageFileJournal::TEntry& entry : journal.Entries) {
            FinishJournalEntry(entry, journal.CommitToken, Rows);
            // Pending files lie beside their targets, so the folders of the Put entries are the
            // ones to search.
            if (entry.Kind == TImageFileJournal::TKind::Put) folders.insert(fs::path(entry.To).parent_path().string());
        }
        // What the writer had not journaled yet never was committed.
        for (const std::string& folder : folders)
            for (const auto& [pending, name] : PendingFilesIn(folder))
                if (name.WriterID == WriterID) FinishLeftPending(pending, name, Rows);
    } catch (const std::exception& e) {
        LogDatabase(Format("The image files a dead writer left (journal %s) stay for a later try: %s", path,
                           std::string(e.what())),
                    llInfo);
        return TJournalState::Failed;
    }
    // A sticky shared folder lets only its owner remove it: emptied it asks for nothing more.
    if (::unlink(path.c_str()) != 0 && ::ftruncate(fd.Get(), 0) != 0)
        LogDatabase(Format("Cannot delete the image files' journal %s: %s", path, SysErrorMessage(errno)), llInfo);
    return TJournalState::Finished;
}

// True when the file's status last changed more than Seconds ago.
bool UnchangedFor(const std::string& FileName, time_t Seconds)
{
    struct stat st {};
    // The status change time is used because Write sets the modification time to the image's own
    // date, which may be years back. With 3600 seconds, a file last changed at 10:00:00 counts as
    // left behind from 11:00:01. A file that cannot be looked at answers false and is kept.
    return ::lstat(FileName.c_str(), &st) == 0 && st.st_ctime + Seconds < ::time(nullptr);
}

}  // namespace

bool LoadImageFile(const std::string& FileName, TDbImageBlob& Blob)
{
    // Blob's handle and size are set only at the very end, so a missing or empty file, which
    // answers false, or an exception leaves them as they were.
    TUniqueFd fd(OpenImageFile(FileName));
    if (fd.Get() < 0) return false;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        throw EObDbException(Format("Cannot read image file %s: %s", FileName, SysErrorMessage(errno)));
    if (st.st_size == 0) return false;
    // The size at this moment bounds both the block and the read: bytes appended to the file later
    // are not taken in.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(st.st_size));
    if (!block) throw EOutOfMemory();
    size_t got = 0;
    try {
        got = ReadUpTo(fd.Get(), static_cast<char*>(GlobalLock(block)), static_cast<size_t>(st.st_size), FileName);
        GlobalUnlock(block);
    } catch (...) {
        // The block must be unlocked before it is freed, and nobody else knows of it yet, so it
        // would leak if the exception left without this.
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
        // The parameter Format hides the function Format in this body, so the message is joined
        // with +. An empty file ends here too, and Image keeps what it had.
        LogDatabase("Image file does not exist: " + FileName, llInfo);
        return false;
    }
    Image.SetBitmap(Kind, blob);
    return true;
}

uint32_t ReplicationChecksumOfFile(const std::string& FileName)
{
    TUniqueFd fd(OpenImageFile(FileName));
    // A missing file answers 0, whereas an empty one goes on and gets the checksum of no bytes.
    if (fd.Get() < 0) return 0;
    std::string head(ReplicationChecksumBytes, '\0');
    // Cutting head to the bytes really read keeps its zero filling out of the checksum when the
    // file is shorter than ReplicationChecksumBytes.
    head.resize(ReadUpTo(fd.Get(), head.data(), head.size(), FileName));
    return ReplicationImageChecksum(head);
}

TImageFileChanges::~TImageFileChanges()
{
    // Changes still queued when the object goes count as rolled back: their pending files are
    // deleted and the targets stay untouched.
    Discard();
    EndJournal();
}

void TImageFileChanges::SetStepHook(std::function<void(int32_t Step)> Hook) { StepHook() = std::move(Hook); }

void TImageFileChanges::SetJournal(const std::string& Root, TImageFileRows Rows)
{
    // Must run before root_ changes, because EndJournal builds the path of the file to delete from
    // root_.
    if (Root != root_) EndJournal();
    root_ = Root;
    rows_ = std::move(Rows);
}

// Both queries are needed to judge what a dead writer left. CommitToken may be missing;
// CommitLevel then records an empty token.
bool TImageFileChanges::Journaled() const { return !root_.empty() && rows_.NamesFile && rows_.LeftBy; }

void TImageFileChanges::StartJournal()
{
    // Later writes of the same transaction share the journal that the first one opened.
    if (journalFd_ >= 0) return;
    const std::string folder = ImageJournalFolder(root_);
    if (const int error = MakeFolders(folder); error != 0)
        throw EObDbException(Format("Cannot create images folder '%s'", folder) + "\r\n\r\n" + SysErrorMessage(error));
    for (;;) {
        // Sixteen hexadecimal digits and the closing zero.
        char id[17];
        std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(Random()()));
        const std::string path = ImageJournalFile(root_, id);
        TUniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666));
        // O_EXCL lets just one writer create a given name, so a collision means drawing another ID
        // and not sharing a journal.
        if (!fd.Valid() && errno == EEXIST) continue;
        int error = fd.Valid() ? ShareNewFileWithFolderGroup(fd.Get(), path) : errno;
        if (error == 0 && ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) error = errno;
        if (error != 0) {
            // A valid descriptor means this call created the file, so it may delete it again.
            if (fd.Valid()) ::unlink(path.c_str());
            throw EObDbException(Format("Cannot write the image files' journal %s: %s", path, SysErrorMessage(error)));
        }
        // Both members are set only after creation and locking have succeeded, so journalFd_ >= 0
        // stands for a locked journal belonging to writerID_. Release keeps the descriptor, and
        // with it the lock, open until EndJournal.
        writerID_ = id;
        journalFd_ = fd.Release();
        return;
    }
}

void TImageFileChanges::AppendJournal(const std::string& Record, bool Sync)
{
    int error = WriteAllBytes(journalFd_, Record.data(), Record.size());
    // The sync covers the whole file, so the records Write appended without one reach the disk
    // together with the commit record at the latest.
    if (error == 0 && Sync && ::fdatasync(journalFd_) != 0) error = errno;
    if (error != 0)
        throw EObDbException(Format("Cannot write the image files' journal %s: %s", ImageJournalFile(root_, writerID_),
                                    SysErrorMessage(error)));
}

void TImageFileChanges::EndJournal() noexcept
{
    // The next transaction looks through its folders anew, since other writers may have died in
    // the meantime.
    finishedFolders_.clear();
    if (journalFd_ < 0) return;
    // Removed while still locked: no other writer takes it for a dead one's meanwhile.
    ::unlink(ImageJournalFile(root_, writerID_).c_str());
    ::close(journalFd_);
    journalFd_ = -1;
    writerID_.clear();
}

std::string TImageFileChanges::NewPendingName(const std::string& Target)
{
    if (journalFd_ < 0) return PendingNameWithoutWriter(Target);
    // The sequence number keeps two pending files apart when one transaction writes the same
    // target twice.
    return PendingFileName(Target, writerID_, ++sequence_);
}

void TImageFileChanges::FinishDeadWriters() noexcept
{
    if (!Journaled()) return;
    std::error_code ec;
    std::vector<std::string> writers;
    for (const fs::directory_entry& entry : fs::directory_iterator(ImageJournalFolder(root_), ec)) {
        const fs::path name = entry.path().filename();
        if (name.extension() != ".journal") continue;
        const std::string id = name.stem().string();
        // IDs are collected first, because finishing a writer deletes its journal from the very
        // folder being listed. This object's own journal is left out.
        if (id != writerID_) writers.push_back(id);
    }
    for (const std::string& id : writers) {
        try {
            FinishJournal(root_, id, rows_);
        } catch (const std::exception& e) {
            LogDatabase(e.what(), llInfo);
        }
    }
}

void TImageFileChanges::FinishDeadWritersIn(const std::string& Folder) noexcept
{
    try {
        for (const auto& [pending, name] : PendingFilesIn(Folder)) {
            if (!name.WriterID.empty()) {
                if (name.WriterID == writerID_) continue;
                // Finishing the journal may already have placed or deleted this pending file,
                // hence the second look. One that is still there belongs to a writer without a
                // journal and is judged by the rows alone.
                if (FinishJournal(root_, name.WriterID, rows_) != TJournalState::Finished || !Exists(pending)) continue;
            } else if (!UnchangedFor(pending, kWriterlessPendingAge)) {
                continue;
            }
            FinishLeftPending(pending, name, rows_);
        }
    } catch (const std::exception& e) {
        LogDatabase(Format("The image files dead writers left in %s stay for a later try: %s", Folder,
                           std::string(e.what())),
                    llInfo);
    }
}

void TImageFileChanges::CommitLevel(const std::function<void()>& Commit, const std::function<int32_t()>& Depth)
{
    // The steps to follow the commit and the commit token are on disk before the commit: a writer
    // that dies after it leaves a journal the next one finishes.
    const bool journaled = journalFd_ >= 0 && !steps_.empty() && Depth() == 1;
    // Depth 1 before the commit means that this commit ends the whole transaction; at depth 2 or
    // more nothing is recorded yet. Only Write opens a journal, so a transaction that just removes
    // or renames files has none.
    if (journaled) {
        std::string records;
        using TKind = TImageFileJournal::TKind;
        for (const TStep& step : steps_) {
            switch (step.Kind) {
            case TStepKind::Remove: records += JournalEntryRecord({TKind::Remove, step.From, {}, {}}); break;
            case TStepKind::Rename: records += JournalEntryRecord({TKind::Rename, step.From, step.To, {}}); break;
            case TStepKind::Move: records += JournalEntryRecord({TKind::Move, step.From, step.To, {}}); break;
            // Write has already recorded the pending files, and the two folder steps are not
            // journaled, so no other writer completes them.
            case TStepKind::PutInPlace:
            case TStepKind::MoveFolderFiles:
            case TStepKind::RemoveFolderTree: break;
            }
        }
        // Steps and token go out in one synced append. If this fails it raises before Commit runs,
        // so no commit goes ahead without its record.
        AppendJournal(records + JournalCommitRecord(rows_.CommitToken ? rows_.CommitToken() : std::string()), true);
        CallStepHook(-1);
    }
    try {
        Commit();
    } catch (...) {
        // Depth 0 after an exception means that the transaction is over while its outcome is
        // uncertain. The files must then suit the old rows as well as the new ones.
        if (Depth() == 0) ApplyKeepingOld();
        throw;
    }
    // An inner level has ended: its steps wait for the outermost commit, as an outer rollback can
    // still undo the rows.
    if (Depth() != 0) return;
    if (journaled) CallStepHook(0);
    Apply();
}

void TImageFileChanges::RollbackLevel(const std::function<void()>& Rollback, const std::function<int32_t()>& Depth)
{
    try {
        Rollback();
    } catch (...) {
        // The steps are dropped once no level is left, even when Rollback itself raised; at a
        // deeper level they stay queued.
        if (Depth() == 0) Discard();
        throw;
    }
    if (Depth() == 0) Discard();
}

void TImageFileChanges::Discard() noexcept
{
    // Pending files are the only trace on disk that queued steps have left so far; the other kinds
    // are simply forgotten.
    for (const TStep& step : steps_)
        if (step.Kind == TStepKind::PutInPlace) ::unlink(step.From.c_str());
    steps_.clear();
    EndJournal();
}

void TImageFileChanges::ApplyKeepingOld() noexcept
{
    std::vector<TStep> steps;
    steps.swap(steps_);
    // A hard link gives the one file its new name beside the old one, so a row finds it under
    // either. A name that already exists is left as it is.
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
                // Linking a folder's files into that same folder would only meet their own names.
                if (step.From == step.To) break;
                for (const fs::directory_entry& entry : fs::directory_iterator(step.From, ec))
                    if (entry.is_regular_file(ec)) linkAs(entry.path().string(), (fs::path(step.To) / entry.path().filename()).string());
                break;
            }
            // Nothing is deleted here, because the old rows may still be the valid ones.
            case TStepKind::Remove:
            case TStepKind::RemoveFolderTree: break;
            }
        } catch (const std::exception& e) {
            LogDatabase(e.what(), llInfo);
        }
    }
    EndJournal();
}

void TImageFileChanges::Write(const std::string& FileName, const TDbImageBlob& Blob,
                              std::optional<TDateTime> FileTime, TImageWriteKind Kind, const std::string& Row)
{
    if (!Blob.Handle || BlobByteCount(Blob) == 0) {
        // An image without bytes is stored as no file at all, and that removal waits for the
        // commit like any other.
        Remove(FileName);
        return;
    }
    const std::string folder = fs::path(FileName).parent_path().string();
    if (const int error = MakeFolders(folder); error != 0)
        throw EObDbException(Format("Cannot create images folder '%s'", folder) + "\r\n\r\n" + SysErrorMessage(error));
    if (Journaled()) {
        // Each folder is searched once per transaction, however many images are written into it.
        if (std::find(finishedFolders_.begin(), finishedFolders_.end(), folder) == finishedFolders_.end()) {
            finishedFolders_.push_back(folder);
            FinishDeadWritersIn(folder);
        }
        // Must come before NewPendingName, which puts the writer ID into the name only when a
        // journal is open.
        StartJournal();
    }
    const size_t count = BlobByteCount(Blob);
    const void* bytes = GlobalLock(Blob.Handle);
    if (!bytes) throw EObDbException("Cannot get memory pointer of image");
    const std::string pending = NewPendingName(FileName);
    int error = 0;
    const bool written = TryWriteFileSafely(
        pending,
        [&](int Fd) {
            if (const int failed = WriteAllBytes(Fd, bytes, count); failed != 0) return failed;
            if (!FileTime) return 0;
            // UTIME_OMIT leaves the access time alone and the second entry sets the modification
            // time. This has to follow the writing, which would otherwise replace it with the
            // current time.
            const timespec times[2] = {{0, UTIME_OMIT}, {LocalTimeToEpoch(*FileTime), 0}};
            return ::futimens(Fd, times) == 0 ? 0 : errno;
        },
        error);
    GlobalUnlock(Blob.Handle);
    if (!written) {
        // Kind decides only the wording of the error.
        if (Kind == TImageWriteKind::Insert)
            throw EObDbException(Format("Failed saving image file %s", FileName) + "\r\n\r\n" + SysErrorMessage(error));
        throw EObDbException("Unexpected: Error writing image to file: " + SysErrorMessage(error) + "\r\n\r\n" + FileName);
    }
    if (journalFd_ >= 0) {
        try {
            // Recorded only once the pending file is complete, so an entry does not point to
            // half-written content. No sync is needed yet, as nothing has been committed.
            AppendJournal(JournalEntryRecord({TImageFileJournal::TKind::Put, pending, FileName, Row}), false);
        } catch (...) {
            ::unlink(pending.c_str());
            // No step has been queued for the file at this point, so Discard would not find it.
            throw;
        }
    }
    // The target keeps its old content until Apply or ApplyKeepingOld runs this step.
    steps_.push_back({TStepKind::PutInPlace, pending, FileName});
}

void TImageFileChanges::Remove(const std::string& FileName) { steps_.push_back({TStepKind::Remove, FileName, {}}); }

void TImageFileChanges::Rename(const std::string& From, const std::string& To)
{
    // Unlike Move, this step replaces a file that already has the name To.
    steps_.push_back({TStepKind::Rename, From, To});
}

void TImageFileChanges::Move(const std::string& From, const std::string& To)
{
    if (!Exists(From)) return;
    // Raising now lets the caller still roll back. Apply tests again without replacing, because
    // the name can be taken between here and the commit.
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
    // Emptied before anything runs, so a failure that raises below cannot leave steps behind for a
    // second run.
    steps.swap(steps_);
    std::optional<std::string> failure;
    // The rows are already committed, so one failure must not stop the other steps. Each is
    // logged, and the first is kept to be raised at the end.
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
                // A missing source is passed over without an error, as for Move.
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
                    // Subfolders stay behind, but a symbolic link to a folder is moved as the link
                    // it is.
                    if (entry.is_directory(ec) && !entry.is_symlink(ec)) continue;
                    const fs::path target = fs::path(step.To) / entry.path().filename();
                    // A single file that cannot be moved is only logged and does not make Apply
                    // raise, unlike a target folder that cannot be made.
                    if (::rename(entry.path().c_str(), target.c_str()) != 0)
                        LogDatabase(Format("Cannot move image file %s to %s: %s", entry.path().string(),
                                           target.string(), SysErrorMessage(errno)),
                                    llInfo);
                }
                break;
            }
            case TStepKind::RemoveFolderTree: {
                std::error_code ec;
                // remove_all does not count a missing folder as an error, so only a real failure
                // sets ec.
                fs::remove_all(step.From, ec);
                if (ec) fail(Format("Cannot delete images folder %s: %s", step.From, ec.message()));
                break;
            }
            }
        } catch (const std::exception& e) {
            fail(e.what());
        }
        CallStepHook(static_cast<int32_t>(i + 1));
    }
    // The journal goes even when a step failed, so failed steps are not tried again from it.
    EndJournal();
    // Raised after the commit: the caller learns of the failure, but the rows stay changed.
    if (failure) throw EObDbException(*failure);
}

}  // namespace orbenta
