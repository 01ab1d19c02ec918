// The layer the Paradox backend puts around its tables: blob streams, opening and posting that
// retry once after a disk-full error of the engine when the disk has room, copying a row between
// tables, flushing a table, editing a row with the locked-row question, and the choice of the
// image-data table for a new patient.
//
// The engine of ours never reports a full disk that is not full, so nothing corrects the
// system's free-space query; the retry stays: a disk-full error on a disk with at least
// kParadoxMinFreeBytes free is retried once after the filler file of the folder was toggled.
// Caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Streams.h"
#include "storage/paradox/engine/ParadoxTable.h"

namespace orbenta {

class EDBEngineError;

// Below it a disk-full error is genuine.
inline constexpr uint64_t kParadoxMinFreeBytes = 10000000;
// "$Filler.dat" in the table's folder: created with this many zero bytes, or deleted.
inline constexpr uint64_t kParadoxFillerBytes = 8388608;
inline constexpr const char* kParadoxFillerName = "$Filler.dat";

// The bytes free for this user on the file system of Folder; raises when it cannot be asked.
using TParadoxFreeSpaceQuery = uint64_t (*)(const std::string& Folder);
uint64_t ParadoxFreeDiskBytes(const std::string& Folder);

// Runs Operation; on an engine error kParadoxErrorDiskFull checks the free space of Folder
// (below kParadoxMinFreeBytes: the error again), toggles the filler file and runs it once more.
// Any other exception, and a second failure, pass on.
void RunWithDiskFullRecovery(const std::string& Folder, const std::function<void()>& Operation,
                             TParadoxFreeSpaceQuery FreeSpace = ParadoxFreeDiskBytes);

enum class TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// A stream over one blob field of the current row. Read mode holds the contents as they were;
// write mode starts empty (read-write with the contents) and gives the field what was written
// when it goes (or at Flush), for the table's next Post. An engine error while the contents are
// read is recovered once as above; other engine errors become plain exceptions with their text.
class TBlobStreamEx : public TStream {
public:
    TBlobStreamEx(std::string Folder, TParadoxTable& Table, int Field, TBlobStreamMode Mode,
                  TParadoxFreeSpaceQuery FreeSpace = ParadoxFreeDiskBytes);
    ~TBlobStreamEx() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(contents_.size()); }
    void SetSize(int64_t NewSize) override;

    // Copies Count bytes from Source, or with 0 the whole of Source from its start, through one
    // buffer of that size; the count.
    int64_t CopyFromStream(TStream& Source, int64_t Count);
    // Gives the field what was written (write modes).
    void Flush();

private:
    void HandleBlobError(const EDBEngineError& Error);
    template <class F>
    auto Recovered(F Operation) -> decltype(Operation());

    std::string folder_;
    TParadoxTable& table_;
    int field_;
    TBlobStreamMode mode_;
    TParadoxFreeSpaceQuery freeSpace_;
    std::string contents_;
    int64_t position_ = 0;
    bool written_ = false;
};

// Opens the table, or posts its current row, with the recovery above on the table's folder.
void OpenDataSetChecked(TParadoxTable& Table, TParadoxFreeSpaceQuery FreeSpace = ParadoxFreeDiskBytes);
void PostDataSetChecked(TParadoxTable& Table, TParadoxFreeSpaceQuery FreeSpace = ParadoxFreeDiskBytes);
void CloseBdeDataSet(TParadoxTable& Table);

// Copies the current row of Source into the current row of Destination (in insert or edit
// state) by field position, each to the field of Destination with the same name (an error when
// it has none); blobs through blob streams on each table's folder.
void CopyTableFieldValues(TParadoxTable& Destination, TParadoxTable& Source);

// Forces an open table's changes to disk; a failure is shown in an error box. Always true.
bool BdeSaveChanges(TParadoxTable& Table);

// The image-data table for a new patient's images among Count tables of Folder: the one with the
// smallest blob file, or, weighted, one drawn with weights favouring small blob files. A table
// whose blob file cannot be opened counts as size -1. Raises when Count is not positive.
int ChooseParadoxImageTable(const std::string& Folder, int Count, bool Weighted);
// The same over the blob file sizes, with Draw (0 to the count less one) as the random draw of
// the weighted choice.
int PickParadoxImageTable(const std::vector<int64_t>& Sizes, bool Weighted, int Draw);
// The running sums of the weights 2 x (largest - size + 1).
std::vector<int64_t> ParadoxImageTableRunningWeights(const std::vector<int64_t>& Sizes);

// Puts the current row into edit state. When another user holds its lock: with Interactive and
// a connection that may ask (ConnectionInteractive), asks whether to retry, with Message (empty:
// "Table '<name>' is locked by:") and the holder; Retry tries again, Cancel raises the engine
// error; otherwise the error is raised at once. Other engine errors are retried a few times at
// once, then raised.
void EditWithLockRetry(TParadoxTable& Table, const std::string& Message, bool Interactive, bool ConnectionInteractive);

}  // namespace orbenta
