/*
 * Runs Paradox table work so that a disk-full error from the engine gets one second attempt. On
 * that error the free space is compared with a minimum, a filler file in the folder is created or
 * removed, and the operation runs again; a second failure goes to the caller. Blob streams,
 * opening and posting share this recovery. A blob stream holds the whole blob in memory and hands
 * it to the table only in Flush, which needs the table in Edit or Insert state. The rest copies
 * records, picks the image table for new data and retries edits of locked rows.
 */
#include "storage/paradox/BdeUtils.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/settings/ObjectSettings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "storage/paradox/ParadoxFolders.h"
#include "storage/paradox/engine/ParadoxEngineError.h"

namespace orbenta {

namespace {

// Immediate retries of an edit that failed for another reason than a lock.
constexpr int kImmediateEditRetries = 3;

// Changes the volume's free space by the size of the filler: a call that finds the file deletes
// it, the next one creates it again. That shift is what differs between the first and the second
// attempt of an operation.
void ToggleFillerFile(const std::string& Folder)
{
    const std::string path = IncludeTrailingPathDelimiter(Folder) + kParadoxFillerName;
    if (::unlink(path.c_str()) == 0) return;
    // Only a missing file leads on to creating one; any other reason, such as missing rights, is
    // raised.
    if (errno != ENOENT) throw EFCreateError::ForFile(path, SysErrorMessage(errno));
    // O_EXCL makes the open fail if the name has appeared since the unlink, so an existing file or
    // link is never written to.
    TUniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.Get() < 0) throw EFCreateError::ForFile(path, SysErrorMessage(errno));
    // Real zeros are written because a file merely extended to its length could be sparse and take
    // up no space.
    const std::string zeros(1 << 20, '\0');
    for (uint64_t done = 0; done < kParadoxFillerBytes; done += zeros.size()) {
        if (const int error = WriteAllBytes(fd.Get(), zeros.data(), zeros.size())) {
            // A partial filler must not stay: the next call would take it for a complete one and
            // free less than expected.
            fd = TUniqueFd();
            ::unlink(path.c_str());
            throw EFCreateError::ForFile(path, SysErrorMessage(error));
        }
    }
}

// Whether the error is a disk-full error worth a second try; raises it again when the disk
// really is full.
void RecoverFromDiskFull(const std::string& Folder, const EDBEngineError& Error, TParadoxFreeSpaceQuery FreeSpace)
{
    // Without a folder the free space cannot be asked, so the check is skipped and the filler goes
    // to the current directory.
    if (!Folder.empty() && FreeSpace(Folder) < kParadoxMinFreeBytes) throw Error;
    ToggleFillerFile(Folder.empty() ? std::string(".") : Folder);
}

std::mt19937_64& ProgramRandom()
{
    // One generator per thread, seeded on first use, so that callers need no lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

}  // namespace

uint64_t ParadoxFreeDiskBytes(const std::string& Folder)
{
    struct statvfs status {};
    if (::statvfs(Folder.c_str(), &status) != 0)
        throw Exception(Format("Cannot ask for the free space of '%s': %s", Folder, SysErrorMessage(errno)));
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4096000. The cast comes first so that the product is computed in 64 bits.
    return static_cast<uint64_t>(status.f_bavail) * status.f_frsize;
}

void RunWithDiskFullRecovery(const std::string& Folder, const std::function<void()>& Operation, TParadoxFreeSpaceQuery FreeSpace)
{
    try {
        Operation();
        return;
    } catch (const EDBEngineError& error) {
        if (error.FirstErrorCode() != kParadoxErrorDiskFull) throw;
        RecoverFromDiskFull(Folder, error, FreeSpace);
    }
    // Outside the try, so a second disk-full error is not caught again. Operation must bear being
    // run anew after a failed first run.
    Operation();
}

// ---- blob streams ----

TBlobStreamEx::TBlobStreamEx(std::string Folder, TParadoxTable& Table, int Field, TBlobStreamMode Mode, TParadoxFreeSpaceQuery FreeSpace)
    : folder_(std::move(Folder)), table_(Table), field_(Field), mode_(Mode), freeSpace_(FreeSpace)
{
    // A stream opened with bmWrite starts empty and does not read the old blob; the other modes
    // load it whole, once.
    if (mode_ != TBlobStreamMode::bmWrite) contents_ = Recovered([&] { return table_.GetBlob(field_); });
}

TBlobStreamEx::~TBlobStreamEx()
{
    try {
        Flush();
    } catch (...) {
        // A destructor cannot report; callers that must know call Flush themselves.
    }
}

// Returns only when a second attempt is worthwhile. Errors other than disk-full leave as a plain
// Exception with just the message, so a handler for EDBEngineError does not see them.
void TBlobStreamEx::HandleBlobError(const EDBEngineError& Error)
{
    if (Error.FirstErrorCode() != kParadoxErrorDiskFull) throw Exception(Error.Message);
    RecoverFromDiskFull(folder_, Error, freeSpace_);
}

template <class F>
auto TBlobStreamEx::Recovered(F Operation) -> decltype(Operation())
{
    try {
        return Operation();
    } catch (const EDBEngineError& error) {
        HandleBlobError(error);
    }
    return Operation();
}

int64_t TBlobStreamEx::Read(void* Buffer, int64_t Count)
{
    // Seek may have put the position past the end; that reads as end of data, not as an error.
    if (Count <= 0 || position_ >= static_cast<int64_t>(contents_.size())) return 0;
    const int64_t n = std::min<int64_t>(Count, static_cast<int64_t>(contents_.size()) - position_);
    std::memcpy(Buffer, contents_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TBlobStreamEx::Write(const void* Buffer, int64_t Count)
{
    if (mode_ == TBlobStreamMode::bmRead) throw EStreamError("Cannot write to a blob opened for reading");
    if (Count <= 0) return 0;
    // Fills the gap left by a seek past the end: with 4 bytes held and the position at 6, writing
    // 2 bytes gives 8, of which bytes 4 and 5 are zero.
    if (position_ > static_cast<int64_t>(contents_.size())) contents_.resize(static_cast<size_t>(position_), '\0');
    const size_t at = static_cast<size_t>(position_);
    const size_t n = static_cast<size_t>(Count);
    if (at + n > contents_.size()) contents_.resize(at + n);
    std::memcpy(contents_.data() + at, Buffer, n);
    position_ += Count;
    written_ = true;
    return Count;
}

int64_t TBlobStreamEx::Seek(int64_t Offset, TSeekOrigin Origin)
{
    const int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : (Origin == TSeekOrigin::soCurrent ? position_ : Size());
    // Only a negative result is refused, and the old position is then kept. A position past the
    // end is allowed.
    if (base + Offset < 0) throw EStreamError("Invalid stream position");
    position_ = base + Offset;
    return position_;
}

void TBlobStreamEx::SetSize(int64_t NewSize)
{
    if (mode_ == TBlobStreamMode::bmRead) throw EStreamError("Cannot write to a blob opened for reading");
    if (NewSize < 0) throw EStreamError("Invalid stream size");
    // The position stays where it was, even if it now lies past the new end.
    contents_.resize(static_cast<size_t>(NewSize), '\0');
    written_ = true;
}

int64_t TBlobStreamEx::CopyFromStream(TStream& Source, int64_t Count)
{
    // A Count of 0 means the whole source from its start, wherever it stands; any other count is
    // read from its current position.
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    std::string buffer(static_cast<size_t>(std::max<int64_t>(Count, 0)), '\0');
    Source.ReadBuffer(buffer.data(), Count);
    WriteBuffer(buffer.data(), Count);
    return Count;
}

void TBlobStreamEx::Flush()
{
    // A new write stream gives the field its contents even when nothing was written: it empties it.
    if (mode_ == TBlobStreamMode::bmRead || (!written_ && mode_ == TBlobStreamMode::bmReadWrite)) return;
    // Outside Edit and Insert nothing is stored and written_ stays set, so a later Flush can still
    // store the contents.
    if (!table_.Active() || (table_.State() != TParadoxTableState::Edit && table_.State() != TParadoxTableState::Insert)) return;
    table_.SetBlob(field_, contents_);
    written_ = false;
    // The contents are stored now, so a bmWrite stream loses its rule of storing even when
    // unwritten. Otherwise the destructor's Flush would store them a second time, into whichever
    // record is then being edited.
    mode_ = TBlobStreamMode::bmReadWrite;
}

// ---- datasets ----

namespace {

void OpenOrPostDataSetChecked(TParadoxTable& Table, bool Open, TParadoxFreeSpaceQuery FreeSpace)
{
    auto operation = [&] { Open ? Table.Open() : Table.Post(); };
    try {
        operation();
        return;
    } catch (const EDBEngineError& error) {
        if (error.FirstErrorCode() != kParadoxErrorDiskFull) throw;
        // The table's folder: its own folder when its name carries one, else the database's.
        const std::filesystem::path named(Table.TableName);
        // For a table named "/srv/data/images.db" this gives "/srv/data".
        const std::string folder = named.has_parent_path() ? ExcludeTrailingPathDelimiter(named.parent_path().string())
                                                            : ExcludeTrailingPathDelimiter(Table.DatabasePath);
        RecoverFromDiskFull(folder, error, FreeSpace);
    }
    operation();
}

}  // namespace

void OpenDataSetChecked(TParadoxTable& Table, TParadoxFreeSpaceQuery FreeSpace)
{
    OpenOrPostDataSetChecked(Table, true, FreeSpace);
}

void PostDataSetChecked(TParadoxTable& Table, TParadoxFreeSpaceQuery FreeSpace)
{
    OpenOrPostDataSetChecked(Table, false, FreeSpace);
}

void CloseBdeDataSet(TParadoxTable& Table)
{
    Table.Close();
}

// Destination must be in Edit or Insert state, or the blobs are silently not stored. The loop
// counts Destination's fields but walks Source's by index and matches them by name, so with 3
// fields against 5 only the first 3 of Source are copied.
void CopyTableFieldValues(TParadoxTable& Destination, TParadoxTable& Source)
{
    for (int i = 0; i < Destination.FieldCount(); ++i) {
        if (i >= Source.FieldCount())
            throw Exception(Format("Field index out of range: %d in table '%s'", i, Source.TableName));
        const TParadoxField& field = Source.Field(i);
        const int target = Destination.FieldByName(field.Name);
        if (IsParadoxBlobType(field.Type)) {
            TBlobStreamEx from(Source.Folder(), Source, i, TBlobStreamMode::bmRead);
            TBlobStreamEx to(Destination.Folder(), Destination, target, TBlobStreamMode::bmWrite);
            to.CopyFromStream(from, 0);
            // Called here because the destructor would swallow an error.
            to.Flush();
        } else {
            Destination.SetValue(target, Source.GetValue(i));
        }
    }
}

// An engine error is shown to the user rather than raised, and the result is true in that case
// too.
bool BdeSaveChanges(TParadoxTable& Table)
{
    if (!Table.Active()) return true;
    try {
        Table.FlushBuffers();
    } catch (const EDBEngineError& error) {
        AppMessageDlg(Format("Unexpected error: Unable to 'SaveChanges' on table %s:\r\n%s", Table.TableName, error.Message),
                      TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    return true;
}

// ---- the image-data table of a new patient ----

std::vector<int64_t> ParadoxImageTableRunningWeights(const std::vector<int64_t>& Sizes)
{
    // The smaller a table, the larger its weight; the 1 keeps the largest from weighing nothing.
    // Sizes 10, 4 and 7 weigh 2, 14 and 8, so the running sums are 2, 16 and 24.
    int64_t largest = 0;
    for (int64_t size : Sizes) largest = std::max(largest, size);
    std::vector<int64_t> sums;
    int64_t sum = 0;
    for (int64_t size : Sizes) {
        sum += 2 * (largest - size + 1);
        sums.push_back(sum);
    }
    return sums;
}

int PickParadoxImageTable(const std::vector<int64_t>& Sizes, bool Weighted, int Draw)
{
    if (Sizes.empty()) throw Exception("The Paradox database has no image tables");
    const int count = static_cast<int>(Sizes.size());
    // The first of equally small tables wins, and Draw is not used.
    if (!Weighted) return static_cast<int>(std::min_element(Sizes.begin(), Sizes.end()) - Sizes.begin());
    const std::vector<int64_t> sums = ParadoxImageTableRunningWeights(Sizes);
    // Draw runs from 0 to count - 1 and selects a multiple of the mean weight. With the sums 2, 16
    // and 24 the targets are 8, 16 and 24, which pick tables 1, 1 and 2.
    const int64_t target = static_cast<int64_t>(static_cast<double>(sums.back()) / count * (Draw + 1));
    for (int i = 0; i < count; ++i)
        if (sums[static_cast<size_t>(i)] >= target) return i;
    return count - 1;
}

int ChooseParadoxImageTable(const std::string& Folder, int Count, bool Weighted)
{
    if (Count <= 0) throw Exception("The Paradox database has no image tables");
    // Blob files by their name in any letter case.
    std::map<std::string, int64_t> sizes;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives no entries instead of an
    // exception, and every table then counts as having no blob file.
    for (const auto& entry : std::filesystem::directory_iterator(Folder, error)) {
        std::error_code sizeError;
        const auto bytes = entry.file_size(sizeError);
        if (!sizeError) sizes[AnsiLowerCase(entry.path().filename().string())] = static_cast<int64_t>(bytes);
    }
    std::vector<int64_t> tableSizes;
    for (int i = 0; i < Count; ++i) {
        auto it = sizes.find(AnsiLowerCase(MakeParadoxTableName(i, Count) + ".mb"));
        // -1 ranks a table without a blob file below one whose file is empty, so it is preferred.
        tableSizes.push_back(it == sizes.end() ? -1 : it->second);
    }
    const int draw = static_cast<int>(std::uniform_int_distribution<int>(0, Count - 1)(ProgramRandom()));
    return PickParadoxImageTable(tableSizes, Weighted, draw);
}

// ---- row locks ----

void EditWithLockRetry(TParadoxTable& Table, const std::string& Message, bool Interactive, bool ConnectionInteractive)
{
    // The counter covers the whole call and lock errors do not reset it. Other errors are retried
    // at once, without a pause, and the fourth is raised.
    for (int immediate = 0;;) {
        try {
            Table.Edit();
            return;
        } catch (const EDBEngineError& error) {
            if (error.FirstErrorCode() != kParadoxErrorRecordLocked) {
                if (++immediate > kImmediateEditRetries) throw;
                continue;
            }
            // A locked row is retried only by asking the user, so both flags must allow a dialog.
            // There is no limit: the loop goes on until the edit succeeds or the user declines.
            if (!Interactive || !ConnectionInteractive) throw;
            const std::string text = Message.empty() ? Format("Table '%s' is locked by:", Table.TableName) : Message;
            // The text about the lock's holder is taken from the third error entry; with fewer
            // entries that line of the question stays blank.
            const std::string holder = error.ErrorCount() >= 3 ? error.Errors[2].Message : std::string();
            if (!ConfirmRetry(text + "\r\n" + holder)) throw;
        }
    }
}

}  // namespace orbenta
