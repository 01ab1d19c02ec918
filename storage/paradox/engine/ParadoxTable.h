// A cursor on one Paradox 7 table of a folder, as the storage backend uses tables: open, walk
// forwards and backwards, record numbers, append, edit, post, cancel and delete rows, read and
// write blobs, the primary key order, secondary indexes kept in memory, ranges and key searches.
//
// All cursors of the process on one table file share its rows, held in memory and written to
// the files whenever a row is posted or deleted (the engine is for one program at a time: the
// connection's folder lock keeps other programs out). Editing a row locks it for the cursor
// until Post or Cancel; another cursor's Edit or Delete of that row raises EDBEngineError
// kParadoxErrorRecordLocked, whose third entry names the holder. A cursor is used by one thread
// at a time; cursors on one table may live on different threads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage/paradox/engine/ParadoxFormat.h"

namespace orbenta {

class TParadoxTableData;

enum class TParadoxTableState { Inactive, Browse, Edit, Insert };

struct TParadoxIndexOptions {
    bool CaseInsensitive = false;
    bool Descending = false;
};

class TParadoxTable {
public:
    TParadoxTable();
    ~TParadoxTable();
    TParadoxTable(const TParadoxTable&) = delete;
    TParadoxTable& operator=(const TParadoxTable&) = delete;

    // The folder of the table and its name, with or without ".db" (found in any letter case); a
    // name with a folder of its own uses that folder. Set while closed.
    std::string DatabasePath;
    std::string TableName;
    // Who this cursor is, as another cursor's locked-row error names it; the user and the
    // process unless set.
    std::string LockHolder;

    // Raises EDBEngineError kParadoxErrorNotFound for a missing table, kParadoxErrorCorruptFile
    // for a damaged one.
    void Open();
    // Cancels an edit first.
    void Close();
    bool Active() const { return state_ != TParadoxTableState::Inactive; }
    TParadoxTableState State() const { return state_; }
    // The folder the table's files are in (set once open).
    std::string Folder() const;
    // The data file's path (set once open).
    std::string DataFilePath() const;

    int FieldCount() const;
    const TParadoxField& Field(int Index) const;
    // -1 when there is no such field (names match in any letter case).
    int FindField(const std::string& Name) const;
    // Raises EDBEngineError "Field '<name>' not found" when there is none.
    int FieldByName(const std::string& Name) const;
    int KeyFieldCount() const;

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty();
    // The rows of the active index within the range.
    int RecordCount();
    // 1 for the first row of the active index within the range; 0 without a current row.
    int RecNo();
    void SetRecNo(int Number);
    // Shows what other cursors changed meanwhile, staying on the current row where it remains.
    void Refresh();

    // A new row (every field null); posted in key order.
    void Append();
    void Edit();
    // Raises EDBEngineError kParadoxErrorKeyViolation when another row has the key; the cursor
    // stays in its state then, as on a failed write, so the caller may cancel.
    void Post();
    void Cancel();
    void Delete();

    TParadoxValue GetValue(int Index);
    TParadoxValue GetValue(const std::string& Name) { return GetValue(FieldByName(Name)); }
    // In Edit or Insert state.
    void SetValue(int Index, const TParadoxValue& Value);
    void SetValue(const std::string& Name, const TParadoxValue& Value) { SetValue(FieldByName(Name), Value); }
    bool IsNull(int Index);
    // A blob field's contents (memo texts as UTF-8); written on Post.
    std::string GetBlob(int Index);
    void SetBlob(int Index, std::string Contents);

    // A secondary index over Fields ("A;B"), kept in memory; an existing name is replaced.
    void AddIndex(const std::string& Name, const std::string& Fields, TParadoxIndexOptions Options = {});
    // "" is the primary key; raises for an unknown name. Cancels the range, keeps the row.
    void SetIndexName(const std::string& Name);
    const std::string& IndexName() const { return indexName_; }
    // The fields of the active index.
    std::vector<int> IndexFields() const;

    // Rows whose leading index fields lie between Start and End (each compared over its own
    // length), in index order. Goes to the first row of the range.
    void SetRange(std::vector<TParadoxValue> Start, std::vector<TParadoxValue> End);
    void CancelRange();
    // The first row whose leading index fields equal Key; false (the row unchanged) when none.
    bool FindKey(const std::vector<TParadoxValue>& Key);
    // The first row at or after Key; the last row when none is.
    void FindNearest(const std::vector<TParadoxValue>& Key);

    // Forces the table's files to disk (they are written at every post already).
    void FlushBuffers();

private:
    struct TIndexDef {
        std::string Name;
        std::vector<int> Fields;
        TParadoxIndexOptions Options;
    };
    struct TView;

    void CheckActive() const;
    void CheckBrowse(const char* Operation) const;
    void CheckEditing() const;
    const std::string& CurrentRecord() const;
    std::string CurrentRecordOrBlank();
    TView& View();
    void MoveTo(size_t Position);
    void AfterEmptyMove();
    int Compare(const std::string& A, const std::string& B) const;
    int ComparePrefix(const std::string& Record, const std::vector<TParadoxValue>& Key) const;
    const TIndexDef* ActiveIndex() const;
    void ReleaseLock();
    void CheckNotLockedByOther(uint64_t RowId) const;
    void ClearEdit();

    std::shared_ptr<TParadoxTableData> data_;
    TParadoxTableState state_ = TParadoxTableState::Inactive;
    uint64_t current_ = 0;  // the row's id; 0 none
    bool eof_ = true;
    bool bof_ = true;
    std::string editRecord_;
    std::vector<std::unique_ptr<std::string>> pendingBlobs_;
    std::vector<TIndexDef> indexes_;
    std::string indexName_;
    bool ranged_ = false;
    std::vector<TParadoxValue> rangeStart_;
    std::vector<TParadoxValue> rangeEnd_;
    std::unique_ptr<TView> view_;
};

}  // namespace orbenta
