/*
 * Reads a zip archive's directory into a list of entries and extracts the chosen ones below a
 * destination folder. SetArchiveFileName must come first: it finds the end record itself, then
 * lets libzip open the archive and describe each entry. Extract picks entries by FileSpecs and
 * hands them one by one to ExtractEntry, which writes each file under a temporary name and renames
 * it when its content is complete. The Cancel flag, set by questions or from callbacks, is checked
 * between the steps and ends the batch. Totals and the open destination folder travel through the
 * calls in one batch record.
 */
#include "installers/common/Zip.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/util/ZipSupport.h"
#include "installers/common/InstallerLog.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/MessageLoop.h"

namespace orbenta {
namespace fs = std::filesystem;

namespace {

constexpr size_t kZipEndRecordSize = 22;
constexpr size_t kZipLongestComment = 65535;
// The progress position that stands for a finished batch.
constexpr int kZipScale = 65535;
constexpr int32_t kZipLogCategory = 0;

// Little-endian: the bytes 34 12 give 0x1234. The caller makes sure that both bytes exist.
uint16_t ZipLe16(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

uint32_t ZipLe32(const std::string& bytes, size_t at)
{
    return static_cast<uint32_t>(ZipLe16(bytes, at)) | static_cast<uint32_t>(ZipLe16(bytes, at + 2)) << 16;
}

bool ZipHasEndSignature(const std::string& bytes, size_t at)
{
    return bytes.compare(at, 4, "PK\x05\x06", 4) == 0;
}

// The entry's name in the destination, "/" between folders, or empty when it must not be
// written: absolute, with a drive, or climbing out with "..". Backslashes count as separators,
// as the archive may come from a system that writes them.
std::string ZipSafeRelativeName(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name[0] == '/') return {};
    // Any second character ":" is taken as a drive, so "C:x" and "C:/x" are both refused.
    if (name.size() >= 2 && name[1] == ':') return {};
    std::string safe;
    size_t start = 0;
    // Empty and "." parts vanish, so "./a//b" becomes "a/b" and "docs/" becomes "docs". A ".."
    // refuses the whole name even where it would stay inside, as in "a/../b".
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") return {};
        if (!part.empty() && part != ".") safe += (safe.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return safe;
}

// The folder Relative ("/" between its parts; empty: Root itself) below the open folder Root,
// opened part by part and never through a link, the missing parts made when Create: what a link
// in the destination names is never reached. -1 with errno set (ELOOP or ENOTDIR for a link or a
// file in the way).
int ZipOpenFolderBelow(int Root, const std::string& Relative, bool Create)
{
    // Works on a duplicate, so that each step can close the folder it leaves while Root stays open
    // for the next entry. An empty Relative returns this duplicate, which the caller owns like any
    // other result.
    int current = ::fcntl(Root, F_DUPFD_CLOEXEC, 0);
    size_t start = 0;
    while (current >= 0 && start < Relative.size()) {
        size_t end = Relative.find('/', start);
        if (end == std::string::npos) end = Relative.size();
        const std::string part = Relative.substr(start, end - start);
        start = end + 1;
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(current, part.c_str(), flags);
        // EEXIST is accepted because another process may have made the part in the meantime. The
        // second open uses the same flags, so a link put there is still refused.
        if (next < 0 && errno == ENOENT && Create && (::mkdirat(current, part.c_str(), 0777) == 0 || errno == EEXIST))
            next = ::openat(current, part.c_str(), flags);
        // close may change errno, and callers choose their message by it.
        const int error = errno;
        ::close(current);
        current = next;
        errno = error;
    }
    return current;
}

// A new empty file of ours in the open folder Folder, named so that nobody else can have made it;
// its name goes to Name. -1 with errno set.
int ZipCreateTemporary(int Folder, std::string& Name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t random = 0;
        // Without random bytes the name is derived from the attempt number, so that each try still
        // has a different name.
        if (::getrandom(&random, sizeof random, 0) != sizeof random) random = static_cast<uint32_t>(attempt) * 2654435761u;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", random);
        Name = std::string(".obzip.") + suffix;
        // O_EXCL makes the open fail when the name exists in any form, a link included. Mode 0600
        // keeps the unfinished content to this user until the final mode is set.
        const int fd = ::openat(Folder, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The process's file creation mask, read without changing it (umask() would change it for every
// thread for a moment).
mode_t ZipProcessUmask()
{
    std::ifstream status("/proc/self/status");
    // The kernel writes the mask in octal, so "Umask: 0022" has to be read with base 8 to give
    // 022.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:")) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    // Used when the status file cannot be read or has no such line.
    return 022;
}

// The archive opened for reading; none when it cannot be read, or when libzip cannot be loaded
// (logged, as the archive cannot be read without it).
zip_t* OpenWithLibZip(const fs::path& path)
{
    try {
        int error = 0;
        // ZIP_CHECKCONS asks libzip for stricter consistency checks, so an archive whose headers
        // disagree fails here and not in the middle of a batch.
        return LibZip().Open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    } catch (const Exception& failure) {
        InstallerLogLine(failure.Message, kZipLogCategory);
        return nullptr;
    }
}

std::string ZipErrorText(zip_error_t* error)
{
    return error ? LibZip().ErrorStrerror(error) : "unknown error";
}

}  // namespace

// The running figures of one Extract call, made anew for each call and passed down by reference.
struct TZip::TBatch {
    int64_t Count = 0;
    // The sum of the sizes the directory declares for the selected entries; it is the full amount
    // for the progress display.
    int64_t Bytes = 0;
    // Bytes written so far. It is set back when an entry's content is thrown away for a new
    // password or a wrong size.
    int64_t Done = 0;
    int64_t Skipped = 0;
    // Files that got their final name; folders are not counted.
    int64_t Written = 0;
    fs::path Root;
    // The destination, opened once: every entry is placed below this folder.
    TUniqueFd RootFolder;
};

// The record is the last 22 bytes of an archive without a comment. Behind it may follow a
// comment of up to 65535 bytes, so the search goes backwards from the end through that much; a
// signature counts only where its record and the comment length it gives fit into the file, so
// that signature bytes inside a comment do not end the search too early.
bool FindZipEndRecord(const std::string& Tail, int64_t FileSize, TZipEndRecord& Record, std::string& Comment)
{
    if (Tail.size() < kZipEndRecordSize || FileSize < static_cast<int64_t>(Tail.size())) return false;
    // Turns positions in the tail into positions in the file. For a file of 100000 bytes the tail
    // holds 65557 and starts at 34443, so a record at 65535 in the tail lies at 99978, 22 bytes
    // before the end.
    const int64_t tailStart = FileSize - static_cast<int64_t>(Tail.size());
    for (size_t at = Tail.size() - kZipEndRecordSize;; --at) {
        if (ZipHasEndSignature(Tail, at)) {
            const uint16_t commentLength = ZipLe16(Tail, at + 20);
            // A record at 968 with a comment of 10 bytes fits a tail of 1000, as 968 + 22 + 10 =
            // 1000. A comment length of 11 would not fit, and the search would go on backwards.
            if (at + kZipEndRecordSize + commentLength <= Tail.size()) {
                Record.DiskNumber = ZipLe16(Tail, at + 4);
                Record.DirectoryDisk = ZipLe16(Tail, at + 6);
                Record.DiskEntries = ZipLe16(Tail, at + 8);
                Record.TotalEntries = ZipLe16(Tail, at + 10);
                Record.DirectorySize = ZipLe32(Tail, at + 12);
                Record.DirectoryOffset = ZipLe32(Tail, at + 16);
                Record.CommentLength = commentLength;
                Record.Offset = tailStart + static_cast<int64_t>(at);
                Comment = Tail.substr(at + kZipEndRecordSize, commentLength);
                return true;
            }
        }
        // Tested before the decrement, as the unsigned position would wrap around below 0.
        if (at == 0) return false;
    }
}

TZip::TZip() = default;

TZip::~TZip()
{
    Close();
}

void TZip::Close()
{
    // Discard closes the archive without writing anything back to it. Clearing the pointer
    // afterwards lets Close be called again, as the destructor does.
    if (archive_) LibZip().Discard(archive_);
    archive_ = nullptr;
}

void TZip::SetArchiveFileName(const std::string& FileName)
{
    // The former archive and its entries are given up before the new name is checked, so a call
    // that throws does not leave the old list behind under the new name.
    Close();
    entries_.clear();
    comment_.clear();
    multiDisk_ = false;
    archiveFileName_ = FileName;
    std::error_code ec;
    const fs::path path = fs::absolute(FileName, ec);
    if (ec || !fs::is_directory(path.parent_path(), ec)) throw EZipError("Unable to access the selected drive!");
    // A missing archive is created as an empty one: the signature and 18 zero bytes, together the
    // 22 bytes of an end record. It then passes through the same reading as an existing file and
    // ends with no entries.
    if (!fs::exists(path, ec)) {
        std::ofstream created(path, std::ios::binary);
        created.write("PK\x05\x06", 4);
        created.write(std::string(kZipEndRecordSize - 4, '\0').data(), kZipEndRecordSize - 4);
        if (!created.flush()) throw EZipError(Format("Unable to create \n\"%s\"", FileName));
    }

    const std::string notValid = Format("\"%s\"\nis not a valid Zip file.", FileName);
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    // A file that cannot be opened gets the size -1 and fails the next test like one that is too
    // short.
    const int64_t size = in ? static_cast<int64_t>(in.tellg()) : -1;
    if (size < static_cast<int64_t>(kZipEndRecordSize)) throw EZipError(notValid);
    // The record and its longest comment take at most 22 + 65535 = 65557 bytes, so no more than
    // that is read even from a large archive.
    const int64_t tailSize = std::min<int64_t>(size, kZipEndRecordSize + kZipLongestComment);
    std::string tail(static_cast<size_t>(tailSize), '\0');
    in.seekg(size - tailSize);
    in.read(tail.data(), tailSize);
    TZipEndRecord record;
    if (!in || !FindZipEndRecord(tail, size, record, comment_)) throw EZipError(notValid);
    if (record.DiskNumber > 1000 || record.DirectoryDisk > 1000) throw EZipError(notValid);
    multiDisk_ = record.DiskNumber != 0 || record.DirectoryDisk != 0;

    // An archive without entries is never opened with libzip, so archive_ stays null for it.
    if (record.TotalEntries > 0 && !multiDisk_) {
        archive_ = OpenWithLibZip(path);
        if (!archive_) throw EZipError("Error reading CentralFileHeader.");
        const zip_int64_t count = LibZip().GetNumEntries(archive_, 0);
        // Every index adds exactly one entry, in libzip's order. ExtractEntry relies on this, as
        // it uses one number both for entries_ and for libzip.
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            LibZip().StatInit(&stat);
            if (LibZip().StatIndex(archive_, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !stat.name) {
                // The entries gathered so far go as well, so that no partial list remains after
                // the exception.
                Close();
                entries_.clear();
                throw EZipError("Error reading CentralFileHeader.");
            }
            TZipEntry entry;
            entry.Name = stat.name;
            entry.Size = stat.size;
            entry.CompressedSize = stat.comp_size;
            entry.Time = stat.mtime;
            entry.Crc = stat.crc;
            // The encryption method has a meaning only when libzip marks the field as valid.
            entry.Encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
            if (entry.Encrypted) entry.EncryptionMethod = stat.encryption_method;
            entry.IsFolder = !entry.Name.empty() && entry.Name.back() == '/';
            zip_uint8_t system = 0;
            zip_uint32_t attributes = 0;
            const int got = LibZip().FileGetExternalAttributes(archive_, static_cast<zip_uint64_t>(i), 0, &system,
                                                               &attributes);
            if (got == 0 && system == ZIP_OPSYS_UNIX) {
                // A Unix system stores the file mode in the upper 16 bits: 0x81A40000 gives
                // 0100644, a regular file with mode 0644, and 0xA1FF0000 gives 0120777, a link.
                const mode_t mode = static_cast<mode_t>(attributes >> 16);
                entry.IsLink = S_ISLNK(mode);
                entry.UnixMode = mode & 07777;
            }
            entries_.push_back(entry);
        }
    } else if (record.TotalEntries > 0) {
        // A multi-disk archive is only listed by its count; extraction refuses it.
        entries_.resize(record.TotalEntries);
    }
    if (OnContentsChanged) OnContentsChanged(*this);
}

// A pattern may match the whole name or just the part after the last slash, so "*.txt" finds
// "docs/a.txt". Letter case is ignored, and no patterns at all select every entry.
bool TZip::Matches(const std::string& name) const
{
    if (FileSpecs.empty()) return true;
    const std::string fileName = name.substr(name.find_last_of('/') + 1);
    for (const std::string& spec : FileSpecs) {
        // "*.*" is handled here because fnmatch would demand a dot and miss a name such as
        // "README".
        if (spec == "*.*" || spec == "*") return true;
        if (::fnmatch(spec.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
        if (::fnmatch(spec.c_str(), fileName.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
}

// Without a handler the question is logged and answered with Cancel, so a run with nobody to ask
// stops instead of overwriting or keeping something unconfirmed.
TModalResult TZip::Ask(const std::string& text, TMsgDlgButtons buttons)
{
    if (OnQuestion) return OnQuestion(text, buttons);
    InstallerLogLine(text + " (answered: Cancel)", kZipLogCategory);
    return mrCancel;
}

bool TZip::AskPassword(const std::string& prompt, std::string& answer)
{
    if (OnPassword) return OnPassword(prompt, answer);
    InstallerLogLine(prompt + " (answered: Cancel)", kZipLogCategory);
    return false;
}

bool TZip::ShouldReplace(const TZipEntry& entry, const std::string& target)
{
    // With none of these options set, an existing file is replaced without a question.
    if ((Options & (ZipReplaceOlderOnly | ZipReplaceOlderToo | ZipAskBeforeReplace)) == 0) return true;
    struct stat existing {};
    // A target changed at 100 is older than an entry with time 200; equal times do not count as
    // older, and neither does a target that cannot be examined.
    const bool older = ::stat(target.c_str(), &existing) == 0 && existing.st_mtime < entry.Time;
    // An older target is replaced without a question under either option. Other cases come to the
    // question when asking is on, and otherwise the existing file stays.
    if ((Options & (ZipReplaceOlderOnly | ZipReplaceOlderToo)) && older) return true;
    if ((Options & ZipAskBeforeReplace) == 0) return false;
    const TModalResult answer =
        Ask(Format(older ? "\"%s\" is older than the zipped file.\nOverwrite this file? ..."
                         : "\"%s\" is the same age or newer than the zipped file.\nDo you really want to overwrite "
                           "this file? ...",
                   target),
            mbYesNoCancel);
    // No keeps this one file and lets the batch go on, while Cancel stops the batch as well.
    if (answer == mrCancel) Cancel = true;
    return answer == mrYes;
}

// Runs after each written piece. Handling messages here is what lets the user cancel in the middle
// of a large file.
void TZip::Progress(TBatch& batch, const std::string& name, int64_t bytes)
{
    batch.Done += bytes;
    if (OnZEDProgressEvent) OnZEDProgressEvent(*this, name, batch.Done, batch.Bytes);
    // 50 of 200 bytes give 50 * 65535 / 200 = 16383. The test for a positive total avoids a
    // division by zero when the selected entries are all empty.
    if (ProgressView && ShowProgressDialog && batch.Bytes > 0)
        ProgressView->SetProgressPosition(static_cast<int>(std::min<int64_t>(batch.Done, batch.Bytes) * kZipScale / batch.Bytes));
    ProcessMessages();
}

int TZip::Extract()
{
    // A cancellation belongs to one call, so what remains from the last one is cleared before
    // anything can look at it.
    Cancel = false;
    if (entries_.empty()) {
        FileSpecs.clear();
        return 0;
    }
    if (multiDisk_)
        throw EZipError(
            "Cannot Add, Delete or Extract from a multiple disk Zip file...\nMerge this Zip file onto the hard disk "
            "before retrying.");
    std::error_code ec;
    const std::string destination =
        DestinationFolder.empty() ? fs::absolute(archiveFileName_, ec).parent_path().string() : DestinationFolder;
    if (!fs::is_directory(destination, ec))
        throw EZipError(Format("Unable to extract files to:\n\"%s\"\nThis folder does not exist.", destination));

    TBatch batch;
    batch.Root = fs::canonical(destination, ec);
    // The folder stays open for the whole batch, so the entries keep going to this very folder
    // even if its path is renamed or replaced meanwhile.
    batch.RootFolder = TUniqueFd(::open(batch.Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!batch.RootFolder.Valid())
        throw EZipError(Format("Unable to extract files to:\n\"%s\"\n%s", destination, SysErrorMessage(errno)));
    std::vector<int64_t> selected;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!Matches(entries_[i].Name)) continue;
        selected.push_back(static_cast<int64_t>(i));
        batch.Bytes += static_cast<int64_t>(entries_[i].Size);
    }
    batch.Count = static_cast<int64_t>(selected.size());
    // Checked on the declared sizes before the first file is written; ReadEntryInto then holds
    // each entry to its declared size, so the total cannot be passed later.
    if (static_cast<uint64_t>(batch.Bytes) > MaxTotalBytes)
        throw EZipError(Format("The files to extract would take %d bytes, more than the %d bytes allowed.", batch.Bytes,
                               static_cast<int64_t>(MaxTotalBytes)));
    const bool showing = ProgressView && ShowProgressDialog;
    if (showing) {
        ProgressView->SetProgressPosition(0);
        ProgressView->ShowProgress();
    }
    try {
        for (const int64_t index : selected) {
            // A skipped entry returns true and the batch goes on; false means that it has been
            // cancelled.
            if (!ExtractEntry(index, batch.Root.string(), batch) || Cancel) break;
        }
    } catch (...) {
        // The dialog and the patterns are reset on this way out too, so an exception leaves
        // neither an open dialog nor patterns that would narrow the next call.
        if (showing) ProgressView->HideProgress();
        FileSpecs.clear();
        throw;
    }
    if (OnZEDEndBatchEvent) OnZEDEndBatchEvent(*this, batch.Skipped, batch.Count, batch.Bytes);
    if (showing) ProgressView->HideProgress();
    FileSpecs.clear();
    return static_cast<int>(batch.Written);
}

// Copies the entry's content to the open file and reports how that ended; cleaning up is left to
// the caller. On WriteFailed the reason is in errno, which the caller must save before its next
// call.
TZip::TZipRead TZip::ReadEntryInto(zip_file_t* file, int out, const TZipEntry& entry, TBatch& batch)
{
    char buffer[65536];
    uint64_t total = 0;
    for (;;) {
        // One byte more than the directory declares is enough to tell a mismatch: an entry never
        // inflates beyond its declared size.
        const uint64_t room = entry.Size - total + 1;
        // For a declared size of 10, room is 1 once 10 bytes have come. A read of 0 then confirms
        // the size, while one more byte makes the total 11 and gives SizeMismatch.
        const zip_int64_t got = LibZip().Fread(file, buffer, std::min<uint64_t>(sizeof buffer, room));
        if (got < 0) {
            const bool damaged = LibZip().ErrorCodeZip(LibZip().FileGetError(file)) == ZIP_ER_CRC;
            if (damaged && entry.Encrypted) return TZipRead::WrongPassword;
            if (!damaged) {
                InstallerLogLine(Format("\"%s\": %s", entry.Name, ZipErrorText(LibZip().FileGetError(file))),
                                 kZipLogCategory);
                return TZipRead::Dropped;
            }
            const TModalResult answer =
                Ask(Format("\"%s\" may be corrupted (CRC error).\nExtract this file anyway? ...", entry.Name),
                    mbYesNoCancel);
            if (answer == mrCancel) Cancel = true;
            // Yes keeps the bytes written so far as the file's content in spite of the failed
            // checksum.
            return answer == mrYes ? TZipRead::Complete : TZipRead::Dropped;
        }
        if (got == 0) return total == entry.Size ? TZipRead::Complete : TZipRead::SizeMismatch;
        total += static_cast<uint64_t>(got);
        if (total > entry.Size) return TZipRead::SizeMismatch;
        // write may take fewer bytes than offered, so it is repeated for the rest of the piece.
        for (zip_int64_t written = 0; written < got;) {
            const ssize_t put = ::write(out, buffer + written, static_cast<size_t>(got - written));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                // A write of 0 bytes sets no errno, so one is supplied for the caller's message.
                if (put == 0) errno = ENOSPC;
                return TZipRead::WriteFailed;
            }
            written += put;
        }
        Progress(batch, entry.Name, got);
        if (Cancel) return TZipRead::Dropped;
    }
}

// Handles one entry from its events to the final rename. It returns false to stop the batch and
// true to go on, also after a skipped entry; failures that would probably meet the next entries
// too, such as a failed write, are thrown instead.
bool TZip::ExtractEntry(int64_t index, const std::string& destination, TBatch& batch)
{
    const TZipEntry& entry = entries_[static_cast<size_t>(index)];
    if (OnZEDBeginFileEvent)
        OnZEDBeginFileEvent(*this, entry.Name, static_cast<int64_t>(entry.Size), batch.Count, batch.Bytes);
    if (ProgressView && ShowProgressDialog) ProgressView->SetProgressLabel(entry.Name);
    ProcessMessages();
    if (Cancel) return false;

    const std::string relative = ZipSafeRelativeName(entry.Name);
    const bool recreate = (Options & ZipRecreateFolders) != 0;
    const char* const outside = "its name leads outside the destination folder";
    // Counts the entry as skipped and logs the reason, if there is one. An empty reason is for
    // cases the user has decided or that have been logged already.
    auto skip = [&](const std::string& why) {
        if (!why.empty()) InstallerLogLine(Format("\"%s\" was not extracted: %s", entry.Name, why), kZipLogCategory);
        ++batch.Skipped;
        return true;
    };
    // A part of the name that is a link or a file, or that this system cannot hold, fails this
    // entry alone.
    auto folderFailure = [&](int Error) {
        return Error == ELOOP || Error == ENOTDIR ? std::string(outside) : SysErrorMessage(Error);
    };
    if (entry.IsFolder) {
        // Without ZipRecreateFolders a folder entry does nothing and is not counted as skipped.
        if (recreate && !relative.empty()) {
            const TUniqueFd made(ZipOpenFolderBelow(batch.RootFolder.Get(), relative, true));
            if (!made.Valid()) return skip(folderFailure(errno));
        }
        return true;
    }
    if (relative.empty() || entry.IsLink) return skip(outside);
    if (entry.Size > MaxEntryBytes)
        return skip(Format("it would take %d bytes, more than the %d bytes allowed", static_cast<int64_t>(entry.Size),
                           static_cast<int64_t>(MaxEntryBytes)));
    const fs::path inArchive(relative);
    // For "docs/a.txt" the file goes to the folder "docs" when folders are recreated, and
    // otherwise as "a.txt" straight into the destination.
    const std::string folderName = recreate ? inArchive.parent_path().string() : std::string();
    const std::string fileName = inArchive.filename().string();
    const fs::path target = fs::path(destination) / (recreate ? inArchive : inArchive.filename());
    const TUniqueFd folder(ZipOpenFolderBelow(batch.RootFolder.Get(), folderName, recreate));
    if (!folder.Valid()) return skip(folderFailure(errno));
    struct stat existing {};
    // The name itself is examined and not what a link points to, so a link of that name also
    // counts as an existing file.
    if (::fstatat(folder.Get(), fileName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !ShouldReplace(entry, target.string())) {
        skip("");
        return !Cancel;
    }

    // An encryption libzip cannot undo is refused before a password is asked for: libzip's failed
    // opening of such an entry keeps what it allocated for it until the process ends.
    if (entry.Encrypted && !LibZip().EncryptionMethodSupported(entry.EncryptionMethod, 0))
        return skip("Encryption method not supported");

    // The archive's password first, then as often as the user gives one. A wrong password that
    // passes the one-byte check of the encryption header shows as a CRC error of the entry.
    std::string password = Password;
    std::string prompt = Format("A new password is required for \"%s\"", entry.Name);
    std::string temporary;
    TUniqueFd out;
    zip_file_t* file = nullptr;
    bool keep = true;
    for (;;) {
        if (entry.Encrypted && password.empty()) {
            if (!AskPassword(prompt, password) || password.empty()) {
                // Anything but Yes ends the batch, including the Cancel that Ask gives when there
                // is no handler.
                if (Ask("No password was entered so the file will not be extracted...\nDo you wish to continue "
                        "extracting other files?",
                        mbYesNo) != mrYes) {
                    Cancel = true;
                    return false;
                }
                return skip("");
            }
        }
        file = LibZip().FopenIndexEncrypted(archive_, static_cast<zip_uint64_t>(index), 0,
                                         entry.Encrypted ? password.c_str() : nullptr);
        if (!file) {
            const int code = LibZip().ErrorCodeZip(LibZip().GetError(archive_));
            if (entry.Encrypted && (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)) {
                // The refused password left its error in the archive; it is cleared before the
                // next try.
                LibZip().ErrorClear(archive_);
                password.clear();
                prompt = "Password is invalid, please retry ...";
                continue;
            }
            return skip(ZipErrorText(LibZip().GetError(archive_)));
        }
        // The temporary file lies in the target's own folder, so the later rename stays within one
        // file system and puts the finished file in place in one step.
        out = TUniqueFd(ZipCreateTemporary(folder.Get(), temporary));
        if (!out.Valid()) {
            LibZip().Fclose(file);
            throw EZipError(Format("Unable to create \n\"%s\"", target.string()));
        }
        // Kept so that the bytes of a rejected attempt do not count twice: if 1000 bytes were
        // written before the checksum failed, the next attempt starts again from the old figure.
        const int64_t doneBefore = batch.Done;
        TZipRead read = TZipRead::Dropped;
        try {
            read = ReadEntryInto(file, out.Get(), entry, batch);
        } catch (...) {
            // A callback that throws leaves no open entry and no temporary file behind.
            LibZip().Fclose(file);
            out.Close();
            ::unlinkat(folder.Get(), temporary.c_str(), 0);
            throw;
        }
        if (read == TZipRead::WrongPassword) {
            LibZip().Fclose(file);
            out.Close();
            ::unlinkat(folder.Get(), temporary.c_str(), 0);
            batch.Done = doneBefore;
            password.clear();
            prompt = "Password is invalid, please retry ...";
            continue;
        }
        if (read == TZipRead::WriteFailed) {
            // Saved first, because closing the entry and removing the file may change errno.
            const int error = errno;
            LibZip().Fclose(file);
            ::unlinkat(folder.Get(), temporary.c_str(), 0);
            throw EZipError(Format("Unable to write \"%s\": %s", target.string(), SysErrorMessage(error)));
        }
        if (read == TZipRead::SizeMismatch) {
            LibZip().Fclose(file);
            out.Close();
            ::unlinkat(folder.Get(), temporary.c_str(), 0);
            batch.Done = doneBefore;
            skip(Format("its content does not have the %d bytes the archive's directory declares",
                        static_cast<int64_t>(entry.Size)));
            return !Cancel;
        }
        keep = read == TZipRead::Complete;
        break;
    }
    LibZip().Fclose(file);
    if (keep) {
        // The archive's permission bits pass through the mask like those of a newly created file:
        // 0777 with mask 022 gives 0755, and an entry without a mode gets 0666, thus 0644.
        // Set-user-ID and similar bits are cut off by 0777.
        const mode_t mask = ZipProcessUmask();
        ::fchmod(out.Get(), (entry.UnixMode ? entry.UnixMode & 0777 : 0666) & ~mask);
        // Access and modification time both become the entry's time, which ShouldReplace compares
        // when the archive is extracted again.
        const timespec times[2] = {{entry.Time, 0}, {entry.Time, 0}};
        ::futimens(out.Get(), times);
    }
    // Closed before the rename, since a delayed write error may show only here and must keep the
    // file from getting its final name.
    const bool closed = out.Close();
    // The tests stop at the first failure, so the rename is tried only for complete content that
    // was closed without an error. It replaces an existing file, or a link itself and not its
    // target.
    if (!keep || !closed || ::renameat(folder.Get(), temporary.c_str(), folder.Get(), fileName.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder.Get(), temporary.c_str(), 0);
        // A name this system cannot hold fails its entry alone.
        if (keep && error == ENAMETOOLONG) return skip(SysErrorMessage(error));
        if (keep) throw EZipError(Format("Unable to write \"%s\": %s", target.string(), SysErrorMessage(error)));
        skip("");
        return !Cancel;
    }
    // Counted only after the rename, when the file is there under its final name.
    ++batch.Written;
    return !Cancel;
}

}  // namespace orbenta
