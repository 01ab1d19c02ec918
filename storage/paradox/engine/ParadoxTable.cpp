/*
 * Serves cursors on Paradox tables that are held whole in memory, one shared copy per file in the
 * process. Opening a cursor joins the copy found in a registry or loads it; the cursor then walks
 * a private list of row ids, ordered by its index and cut to its range. Edits gather in the
 * cursor's own record buffer and pending blobs until Post builds a new image, writes it out and
 * puts it in place of the shared one. Post and Delete raise a generation number, which makes each
 * cursor rebuild its list at its next use. Rows are named by id because positions shift; shared
 * data is read and changed under its mutex, and moving needs browse state.
 */
#include "storage/paradox/engine/ParadoxTable.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "storage/paradox/engine/ParadoxBlobFile.h"
#include "storage/paradox/engine/ParadoxEngineError.h"
#include "storage/paradox/engine/ParadoxTableFile.h"

namespace orbenta {

namespace fs = std::filesystem;

// The rows of one table file, shared by every cursor of the process on it.
class TParadoxTableData {
public:
    // Recursive because methods call each other while they hold it: SetRange calls First, GetValue
    // calls GetBlob.
    std::recursive_mutex Mutex;
    std::string Folder;
    std::string DataPath;
    std::string IndexPath;  // empty for a table without key
    TParadoxTableImage Image;
    // Given at load and at insert, and kept when an edit moves the row, so cursors standing on
    // that row stay on it. They are not taken from the file: a new load numbers the rows afresh.
    std::vector<uint64_t> Ids;  // parallel to Image.Records
    // Starts at 1 because a cursor uses id 0 for "no current row".
    uint64_t NextId = 1;
    // Raised after each change to Image and Ids. It starts above the 0 of the caches that compare
    // with it, so their first use builds them.
    uint64_t Generation = 1;
    // Owner is compared by address; Holder is the text shown to a cursor that is refused.
    struct TLock {
        const TParadoxTable* Owner;
        std::string Holder;
    };
    // Keyed by row id, so a row has at most one lock. Edit adds it; Post, Cancel and Close take it
    // away.
    std::map<uint64_t, TLock> Locks;
    // Stored with each blob reference that a Post writes. It goes up by one per Post and, being 16
    // bits wide, returns to 0 after 65535.
    uint16_t BlobModification = 1;
    std::unique_ptr<TParadoxBlobFile> Blobs;  // none for a table without blob fields

    // A cache of Ids turned round, good for the generation noted in PositionsGeneration.
    std::unordered_map<uint64_t, size_t> PositionOfId;
    uint64_t PositionsGeneration = 0;

    // Where the row is in Image.Records; npos when it is gone.
    size_t PositionOf(uint64_t Id)
    {
        // Rebuilt in full at the first lookup after a change, since one insert or delete shifts
        // the positions of the rows behind it.
        if (PositionsGeneration != Generation) {
            PositionOfId.clear();
            for (size_t i = 0; i < Ids.size(); ++i) PositionOfId[Ids[i]] = i;
            PositionsGeneration = Generation;
        }
        auto it = PositionOfId.find(Id);
        return it == PositionOfId.end() ? std::string::npos : it->second;
    }
    // Key fields lead the record, so a key is its first KeyBytes bytes and one memcmp compares it.
    // A long integer (4 bytes) and an alpha of 10 give 14.
    size_t KeyBytes() const
    {
        size_t bytes = 0;
        for (int i = 0; i < Image.Header.KeyFields; ++i)
            bytes += static_cast<size_t>(ParadoxFieldBytes(Image.Header.Fields[static_cast<size_t>(i)]));
        return bytes;
    }
};

// One cursor's rows in the order it shows them: Ids lists them and Position is the reverse lookup.
// Generation tells which state of the shared data it was built from.
struct TParadoxTable::TView {
    uint64_t Generation = 0;
    std::vector<uint64_t> Ids;
    std::unordered_map<uint64_t, size_t> Position;
};

namespace {

using TLockGuard = std::lock_guard<std::recursive_mutex>;

// The file in Folder whose name is Name in any letter case; empty when there is none.
std::string FindFileIgnoringCase(const std::string& Folder, const std::string& Name)
{
    // The exact spelling is tried first, which saves the scan and wins when names differ only in
    // case. With the error code, a folder that cannot be opened yields an empty loop and so an
    // empty result.
    std::error_code error;
    if (fs::exists(fs::path(Folder) / Name, error)) return (fs::path(Folder) / Name).string();
    for (const auto& entry : fs::directory_iterator(Folder, error))
        if (SameText(entry.path().filename().string(), Name)) return entry.path().string();
    return {};
}

// Guards Registry() and must be held for as long as a slot of it is in use.
std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Weak pointers let a table's data go when its last cursor closes. The expired slot stays in the
// map and is filled again by the next Open of that file.
std::map<std::string, std::weak_ptr<TParadoxTableData>>& Registry()
{
    static std::map<std::string, std::weak_ptr<TParadoxTableData>> tables;
    return tables;
}

// Runs under the registry mutex. If reading the file raises, the slot stays unset and the next
// Open tries again.
std::shared_ptr<TParadoxTableData> LoadTable(const std::string& Folder, const std::string& DataPath)
{
    auto data = std::make_shared<TParadoxTableData>();
    data->Folder = Folder;
    data->DataPath = DataPath;
    data->Image = ReadParadoxTableFile(DataPath);
    const fs::path path(DataPath);
    const std::string stem = path.stem().string();
    const bool upper = path.extension().string() == ".DB";
    // Gives the companion file found in any letter case, or else the path a new one would get, its
    // extension following the data file: ORDERS.DB without an index gives ORDERS.PX, orders.db
    // gives orders.px.
    auto companion = [&](const char* Lower, const char* Upper) {
        std::string found = FindFileIgnoringCase(Folder, stem + Lower);
        return found.empty() ? (fs::path(Folder) / (stem + (upper ? Upper : Lower))).string() : found;
    };
    if (data->Image.Header.KeyFields > 0) data->IndexPath = companion(".px", ".PX");
    for (const TParadoxField& field : data->Image.Header.Fields)
        if (IsParadoxBlobType(field.Type)) {
            // All blob fields of a table share one file, so the first such field settles it.
            data->Blobs = std::make_unique<TParadoxBlobFile>(companion(".mb", ".MB"));
            break;
        }
    for (size_t i = 0; i < data->Image.Records.size(); ++i) data->Ids.push_back(data->NextId++);
    return data;
}

// Orders decoded values for secondary indexes and gives -1, 0 or 1. Nulls come before all other
// values and equal each other.
int CompareValues(const TParadoxValue& A, const TParadoxValue& B, bool CaseInsensitive)
{
    const bool aNull = std::holds_alternative<std::monostate>(A);
    const bool bNull = std::holds_alternative<std::monostate>(B);
    if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);
    auto number = [](const TParadoxValue& V, double& Out) {
        if (const auto* i = std::get_if<int64_t>(&V)) return Out = static_cast<double>(*i), true;
        if (const auto* d = std::get_if<double>(&V)) return Out = *d, true;
        return false;
    };
    double a = 0, b = 0;
    // Integers and doubles compare as numbers, so an integer key value can be matched against a
    // number field: 5 equals 5.0.
    if (number(A, a) && number(B, b)) return a < b ? -1 : (a > b ? 1 : 0);
    const auto* sa = std::get_if<std::string>(&A);
    const auto* sb = std::get_if<std::string>(&B);
    if (sa && sb) {
        const int c = CaseInsensitive ? CompareText(*sa, *sb) : sa->compare(*sb);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const auto* ba = std::get_if<TParadoxBytes>(&A);
    const auto* bb = std::get_if<TParadoxBytes>(&B);
    if (ba && bb) {
        const int c = ba->Data.compare(bb->Data);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Reached when the kinds do not match, such as text against a number. The order of the
    // variant's alternatives decides, so text sorts before numbers and the result is never 0.
    return A.index() < B.index() ? -1 : 1;
}

// Where each field starts in a record: fields of 4, 10 and 8 bytes give 0, 4 and 14.
std::vector<size_t> FieldOffsets(const std::vector<TParadoxField>& Fields)
{
    std::vector<size_t> offsets;
    size_t at = 0;
    for (const TParadoxField& field : Fields) {
        offsets.push_back(at);
        at += static_cast<size_t>(ParadoxFieldBytes(field));
    }
    return offsets;
}

[[noreturn]] void InvalidOperation(const std::string& Text, const std::string& Path = {})
{
    throw EDBEngineError(kParadoxErrorInvalidOperation, Text, Path);
}

// The image is passed apart from Data so that a caller can write new contents while Data still
// holds the old ones.
void WriteImage(TParadoxTableData& Data, const TParadoxTableImage& Image)
{
    WriteParadoxTableFiles(Data.DataPath, Data.IndexPath, Image);
}

}  // namespace

// LockHolder is what others read when they meet this cursor's lock, as in "clerk (process 4211)".
// A user id without an entry in the user database shows as "?".
TParadoxTable::TParadoxTable()
{
    const passwd* user = ::getpwuid(::getuid());
    LockHolder = Format("%s (process %d)", std::string(user && user->pw_name ? user->pw_name : "?"), static_cast<int>(::getpid()));
}

// The lock table holds this object's address, so its locks must go before it does. An exception
// leaving a destructor would end the process, hence the catch.
TParadoxTable::~TParadoxTable()
{
    try {
        Close();
    } catch (...) {
        // Closing only drops what the cursor held.
    }
}

// Does nothing on an open table. A folder inside TableName wins over DatabasePath and the
// extension is optional: "/data/Orders.DB" looks in /data for Orders.db in any letter case.
void TParadoxTable::Open()
{
    if (Active()) return;
    std::string folder = DatabasePath;
    std::string name = TableName;
    const fs::path named(TableName);
    if (named.has_parent_path()) {
        folder = named.parent_path().string();
        name = named.filename().string();
    }
    if (name.size() > 3 && SameText(name.substr(name.size() - 3), ".db")) name.resize(name.size() - 3);
    const std::string dataPath = FindFileIgnoringCase(folder, name + ".db");
    if (name.empty() || dataPath.empty())
        throw EDBEngineError(kParadoxErrorNotFound, "Table does not exist.", (fs::path(folder) / (name + ".db")).string());
    std::error_code error;
    // Different spellings of a path and links to it must lead to one key. Two copies of the same
    // table would each write out all of their own rows, and the later write would drop the rows of
    // the other.
    const std::string canonical = fs::weakly_canonical(dataPath, error).string();
    {
        // Held through the load as well, so two threads opening the same file cannot both load it.
        std::lock_guard guard(RegistryMutex());
        std::weak_ptr<TParadoxTableData>& slot = Registry()[canonical];
        data_ = slot.lock();
        if (!data_) {
            data_ = LoadTable(folder, dataPath);
            slot = data_;
        }
    }
    TLockGuard guard(data_->Mutex);
    pendingBlobs_.clear();
    // One slot per field, since Post and GetBlob index it by field number. A null slot means that
    // the blob was not changed.
    pendingBlobs_.resize(data_->Image.Header.Fields.size());
    // Must come before First, which refuses to move in any other state.
    state_ = TParadoxTableState::Browse;
    view_.reset();
    First();
}

// An edit that was not posted is dropped. Closing a closed cursor does nothing.
void TParadoxTable::Close()
{
    if (!Active()) return;
    {
        // The inner block releases the mutex before data_.reset(), which may destroy the data and
        // the mutex with it.
        TLockGuard guard(data_->Mutex);
        if (state_ == TParadoxTableState::Edit || state_ == TParadoxTableState::Insert) Cancel();
        for (auto it = data_->Locks.begin(); it != data_->Locks.end();)
            it = it->second.Owner == this ? data_->Locks.erase(it) : std::next(it);
    }
    data_.reset();
    view_.reset();
    state_ = TParadoxTableState::Inactive;
    current_ = 0;
    eof_ = bof_ = true;
    ranged_ = false;
}

std::string TParadoxTable::Folder() const
{
    CheckActive();
    return data_->Folder;
}

std::string TParadoxTable::DataFilePath() const
{
    CheckActive();
    return data_->DataPath;
}

void TParadoxTable::CheckActive() const
{
    if (!Active()) InvalidOperation(Format("Table '%s' is not open", TableName));
}

// Moving or searching during an edit would leave the buffer belonging to another row than
// current_, so the caller has to Post or Cancel first. Operation completes the message, as in
// "Cannot move".
void TParadoxTable::CheckBrowse(const char* Operation) const
{
    CheckActive();
    if (state_ != TParadoxTableState::Browse) InvalidOperation(Format("Cannot %s: the table '%s' is being edited", std::string(Operation), TableName));
}

void TParadoxTable::CheckEditing() const
{
    CheckActive();
    if (state_ != TParadoxTableState::Edit && state_ != TParadoxTableState::Insert)
        InvalidOperation(Format("Table '%s' is not in edit or insert mode", TableName));
}

int TParadoxTable::FieldCount() const
{
    CheckActive();
    return static_cast<int>(data_->Image.Header.Fields.size());
}

const TParadoxField& TParadoxTable::Field(int Index) const
{
    CheckActive();
    // The bounds check here also covers GetValue, SetValue, GetBlob and SetBlob: they call Field
    // before they use Index unchecked. A negative Index turns into a huge number and raises too.
    return data_->Image.Header.Fields.at(static_cast<size_t>(Index));
}

// Ignores letter case and gives -1 for an unknown name, where FieldByName raises.
int TParadoxTable::FindField(const std::string& Name) const
{
    CheckActive();
    const auto& fields = data_->Image.Header.Fields;
    for (size_t i = 0; i < fields.size(); ++i)
        if (SameText(fields[i].Name, Name)) return static_cast<int>(i);
    return -1;
}

int TParadoxTable::FieldByName(const std::string& Name) const
{
    const int index = FindField(Name);
    if (index < 0) InvalidOperation(Format("Field '%s' not found", Name), data_->DataPath);
    return index;
}

int TParadoxTable::KeyFieldCount() const
{
    CheckActive();
    return data_->Image.Header.KeyFields;
}

// Null stands for the order of the records themselves. The pointer leads into indexes_ and is good
// until AddIndex changes that vector.
const TParadoxTable::TIndexDef* TParadoxTable::ActiveIndex() const
{
    if (indexName_.empty()) return nullptr;
    for (const TIndexDef& index : indexes_)
        if (SameText(index.Name, indexName_)) return &index;
    return nullptr;
}

// The fields that the values of a search key or range stand for, in order. Without an index and
// without a primary key the list is empty, and ComparePrefix then finds every record equal.
std::vector<int> TParadoxTable::IndexFields() const
{
    if (const TIndexDef* index = ActiveIndex()) return index->Fields;
    std::vector<int> fields;
    for (int i = 0; i < KeyFieldCount(); ++i) fields.push_back(i);
    return fields;
}

// Compares two whole records in the active order. Under an index the fields are decoded first,
// since letter case cannot be ignored on the stored bytes.
int TParadoxTable::Compare(const std::string& A, const std::string& B) const
{
    const TIndexDef* index = ActiveIndex();
    if (!index) {
        // Field values are kept so that their bytes sort as the values.
        const size_t bytes = data_->KeyBytes();
        const int c = std::memcmp(A.data(), B.data(), bytes);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const auto& fields = data_->Image.Header.Fields;
    const std::vector<size_t> offsets = FieldOffsets(fields);
    const int codePage = data_->Image.Header.CodePage;
    for (int f : index->Fields) {
        const TParadoxField& field = fields[static_cast<size_t>(f)];
        const size_t at = offsets[static_cast<size_t>(f)];
        const size_t bytes = static_cast<size_t>(ParadoxFieldBytes(field));
        const int c = CompareValues(DecodeParadoxField(field, std::string_view(A).substr(at, bytes), codePage),
                                    DecodeParadoxField(field, std::string_view(B).substr(at, bytes), codePage),
                                    index->Options.CaseInsensitive);
        // The first field that differs decides. Descending turns the whole order round, so nulls
        // then come last.
        if (c != 0) return index->Options.Descending ? -c : c;
    }
    return 0;
}

// Tells whether Record lies before (-1), at (0) or after (1) Key in the cursor's order. Just the
// fields that Key has values for count: with an index on customer and date, the key {7} equals all
// rows of customer 7. Surplus values are ignored.
int TParadoxTable::ComparePrefix(const std::string& Record, const std::vector<TParadoxValue>& Key) const
{
    const TIndexDef* index = ActiveIndex();
    const std::vector<int> indexFields = IndexFields();
    const auto& fields = data_->Image.Header.Fields;
    const std::vector<size_t> offsets = FieldOffsets(fields);
    const int codePage = data_->Image.Header.CodePage;
    const size_t count = std::min(Key.size(), indexFields.size());
    for (size_t i = 0; i < count; ++i) {
        const size_t f = static_cast<size_t>(indexFields[i]);
        const TParadoxField& field = fields[f];
        const size_t bytes = static_cast<size_t>(ParadoxFieldBytes(field));
        const std::string_view stored = std::string_view(Record).substr(offsets[f], bytes);
        int c = 0;
        if (!index) {
            // The wanted value is brought into stored form so that the comparison follows the byte
            // order of the records. A value that does not fit the field therefore raises here.
            const std::string wanted = EncodeParadoxField(field, Key[i], codePage);
            c = stored.compare(wanted);
        } else {
            c = CompareValues(DecodeParadoxField(field, stored, codePage), Key[i], index->Options.CaseInsensitive);
            // Turned so that the sign speaks of places in the view, not of values. A range on a
            // descending index thus starts at the high value: with start 9 and end 3, a row with 5
            // lies after the start and before the end and is kept.
            if (index->Options.Descending) c = -c;
        }
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
}

// The caller holds the mutex. The list is reused until the shared generation moves on or view_ is
// reset, and a reference from an earlier call is dead once it is rebuilt.
TParadoxTable::TView& TParadoxTable::View()
{
    if (view_ && view_->Generation == data_->Generation) return *view_;
    auto view = std::make_unique<TView>();
    view->Generation = data_->Generation;
    const auto& records = data_->Image.Records;
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so rows with equal index values keep the order of the records, which is key order in
    // a keyed table.
    if (ActiveIndex())
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return Compare(records[a], records[b]) < 0; });
    for (size_t i : order) {
        // Both ends belong to the range: start {10} and end {20} keep 10, 20 and what lies
        // between.
        if (ranged_ && (ComparePrefix(records[i], rangeStart_) < 0 || ComparePrefix(records[i], rangeEnd_) > 0)) continue;
        view->Position[data_->Ids[i]] = view->Ids.size();
        view->Ids.push_back(data_->Ids[i]);
    }
    view_ = std::move(view);
    return *view_;
}

// Clears both end flags, so First and Last set theirs after this call.
void TParadoxTable::MoveTo(size_t Position)
{
    TView& view = View();
    current_ = view.Ids.at(Position);
    eof_ = bof_ = false;
}

// With no rows the cursor is at both ends at once, and id 0 matches no row.
void TParadoxTable::AfterEmptyMove()
{
    current_ = 0;
    eof_ = bof_ = true;
}

void TParadoxTable::First()
{
    CheckBrowse("move");
    TLockGuard guard(data_->Mutex);
    if (View().Ids.empty()) return AfterEmptyMove();
    MoveTo(0);
    bof_ = true;
}

void TParadoxTable::Last()
{
    CheckBrowse("move");
    TLockGuard guard(data_->Mutex);
    TView& view = View();
    if (view.Ids.empty()) return AfterEmptyMove();
    MoveTo(view.Ids.size() - 1);
    eof_ = true;
}

// On the last row the cursor stays where it is and just eof_ is set, so a loop sees the last row
// before it ends.
void TParadoxTable::Next()
{
    CheckBrowse("move");
    TLockGuard guard(data_->Mutex);
    TView& view = View();
    auto it = view.Position.find(current_);
    // The current row was deleted through another cursor or lies outside the range, so there is no
    // place to go on from.
    if (it == view.Position.end()) return First();
    if (it->second + 1 < view.Ids.size()) return MoveTo(it->second + 1);
    eof_ = true;
    bof_ = false;
}

// Mirrors Next: on the first row it stays and sets bof_, and from a row that is gone it goes to
// the last.
void TParadoxTable::Prior()
{
    CheckBrowse("move");
    TLockGuard guard(data_->Mutex);
    TView& view = View();
    auto it = view.Position.find(current_);
    if (it == view.Position.end()) return Last();
    if (it->second > 0) return MoveTo(it->second - 1);
    bof_ = true;
    eof_ = false;
}

bool TParadoxTable::IsEmpty()
{
    return RecordCount() == 0;
}

// Counts the rows of the view, so a range lowers the number.
int TParadoxTable::RecordCount()
{
    CheckActive();
    TLockGuard guard(data_->Mutex);
    return static_cast<int>(View().Ids.size());
}

// Counts from 1 in the view's order. 0 means a row being inserted, no current row, or one outside
// the range.
int TParadoxTable::RecNo()
{
    CheckActive();
    TLockGuard guard(data_->Mutex);
    if (state_ == TParadoxTableState::Insert) return 0;
    TView& view = View();
    auto it = view.Position.find(current_);
    return it == view.Position.end() ? 0 : static_cast<int>(it->second) + 1;
}

void TParadoxTable::SetRecNo(int Number)
{
    CheckBrowse("move");
    TLockGuard guard(data_->Mutex);
    TView& view = View();
    if (Number < 1 || static_cast<size_t>(Number) > view.Ids.size()) InvalidOperation(Format("Record number %d is out of range", Number));
    MoveTo(static_cast<size_t>(Number) - 1);
}

// Takes up what other cursors of the process have changed; the file is not read again. The current
// row is kept if the view still has it.
void TParadoxTable::Refresh()
{
    CheckBrowse("refresh");
    TLockGuard guard(data_->Mutex);
    TView& view = View();
    if (view.Position.find(current_) == view.Position.end()) First();
}

// The reference points into the shared image, which Post and Delete replace, so use it under the
// mutex and copy what must last.
const std::string& TParadoxTable::CurrentRecord() const
{
    const size_t at = data_->PositionOf(current_);
    if (current_ == 0 || at == std::string::npos) InvalidOperation("No current record.", data_->DataPath);
    return data_->Image.Records[at];
}

// What field reads work on: the edit buffer during an edit, else the current row. Without a row it
// is a record of zero bytes, as Append starts from, so reading an empty table does not raise.
std::string TParadoxTable::CurrentRecordOrBlank()
{
    if (state_ == TParadoxTableState::Edit || state_ == TParadoxTableState::Insert) return editRecord_;
    const size_t at = data_->PositionOf(current_);
    if (current_ == 0 || at == std::string::npos) return std::string(static_cast<size_t>(data_->Image.Header.RecordSize), '\0');
    return data_->Image.Records[at];
}

// The error carries three entries: the message, the table and the holder of the lock. A lock of
// this cursor itself passes.
void TParadoxTable::CheckNotLockedByOther(uint64_t RowId) const
{
    auto it = data_->Locks.find(RowId);
    if (it == data_->Locks.end() || it->second.Owner == this) return;
    throw EDBEngineError({{kParadoxErrorRecordLocked, "Record locked by another user."},
                          {kParadoxErrorRecordLocked, "Table: " + data_->DataPath},
                          {kParadoxErrorRecordLocked, "User: " + it->second.Holder}});
}

// Takes no lock, as the new row has no id before Post. current_ is left alone, so Cancel returns
// to the row the cursor was on.
void TParadoxTable::Append()
{
    CheckBrowse("append");
    TLockGuard guard(data_->Mutex);
    editRecord_.assign(static_cast<size_t>(data_->Image.Header.RecordSize), '\0');
    state_ = TParadoxTableState::Insert;
}

// A second call during an edit changes nothing, so values already set survive. The row stays
// locked against the Edit and Delete of other cursors until Post, Cancel or Close.
void TParadoxTable::Edit()
{
    CheckActive();
    if (state_ == TParadoxTableState::Edit || state_ == TParadoxTableState::Insert) return;
    TLockGuard guard(data_->Mutex);
    editRecord_ = CurrentRecord();
    CheckNotLockedByOther(current_);
    data_->Locks[current_] = {this, LockHolder};
    state_ = TParadoxTableState::Edit;
}

// Resets the slots but keeps their number, which must match the fields.
void TParadoxTable::ClearEdit()
{
    editRecord_.clear();
    for (auto& blob : pendingBlobs_) blob.reset();
    state_ = TParadoxTableState::Browse;
}

// Finds the lock by current_, so it has to run before current_ moves to another row.
void TParadoxTable::ReleaseLock()
{
    auto it = data_->Locks.find(current_);
    if (it != data_->Locks.end() && it->second.Owner == this) data_->Locks.erase(it);
}

// Nothing of an edit reaches the shared data or the files before Post, so dropping the buffer is
// enough.
void TParadoxTable::Cancel()
{
    CheckActive();
    if (state_ != TParadoxTableState::Edit && state_ != TParadoxTableState::Insert) return;
    TLockGuard guard(data_->Mutex);
    if (state_ == TParadoxTableState::Edit) ReleaseLock();
    ClearEdit();
}

// Works on copies and changes the shared data after the write has succeeded. When a step raises,
// as on a key violation, the cursor stays in its edit or insert state with buffer, pending blobs
// and lock, and the caller can correct the values and post again, or cancel.
void TParadoxTable::Post()
{
    CheckEditing();
    TLockGuard guard(data_->Mutex);
    TParadoxTableData& data = *data_;
    const auto& fields = data.Image.Header.Fields;
    const std::vector<size_t> offsets = FieldOffsets(fields);
    const int codePage = data.Image.Header.CodePage;
    std::string record = editRecord_;
    const bool inserting = state_ == TParadoxTableState::Insert;
    const uint64_t id = inserting ? 0 : current_;
    const size_t old = inserting ? std::string::npos : data.PositionOf(id);
    if (!inserting && old == std::string::npos) InvalidOperation("The record was deleted by another cursor.", data.DataPath);

    // The auto-increment counter is raised in this copy of the header, so a failed Post uses up no
    // number.
    TParadoxTableImage image;
    image.Header = data.Image.Header;
    image.HeaderBytes = data.Image.HeaderBytes;
    for (size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].Type != TParadoxFieldType::AutoInc || !inserting) continue;
        std::string_view bytes = std::string_view(record).substr(offsets[f], 4);
        if (std::holds_alternative<std::monostate>(DecodeParadoxField(fields[f], bytes, codePage))) {
            // An empty field takes the next number: with the counter at 41 the row gets 42.
            ++image.Header.AutoInc;
            record.replace(offsets[f], 4, EncodeParadoxField(fields[f], int64_t{image.Header.AutoInc}, codePage));
        } else {
            const int64_t given = std::get<int64_t>(DecodeParadoxField(fields[f], bytes, codePage));
            // A number given by the caller is kept and lifts the counter when it is higher: 100
            // makes the next row 101, while 5 leaves a counter of 41 alone.
            if (given > 0 && static_cast<uint64_t>(given) > image.Header.AutoInc) image.Header.AutoInc = static_cast<uint32_t>(given);
        }
    }

    // The row's place: key order for a keyed table, the end (or where it was) for others.
    std::vector<std::string> records = data.Image.Records;
    std::vector<uint64_t> ids = data.Ids;
    // The old version comes out before the search, or a row posted with its key unchanged would
    // collide with itself.
    if (old != std::string::npos) {
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(old));
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(old));
    }
    size_t place = inserting ? records.size() : old;
    if (data.Image.Header.KeyFields > 0) {
        const size_t keyBytes = data.KeyBytes();
        auto less = [&](const std::string& a, const std::string& b) { return std::memcmp(a.data(), b.data(), keyBytes) < 0; };
        // The binary search relies on the records being sorted by their key bytes. An equal key
        // can only stand at the place found: among 10, 20 and 30, posting 20 finds place 1 and is
        // refused, while 25 goes to place 2.
        place = static_cast<size_t>(std::lower_bound(records.begin(), records.end(), record, less) - records.begin());
        if (place < records.size() && std::memcmp(records[place].data(), record.data(), keyBytes) == 0)
            throw EDBEngineError(kParadoxErrorKeyViolation, "Key violation.", data.DataPath);
    }

    // Comes after the key check, so a key violation adds nothing to the blob file. Fields without
    // pending contents keep the reference already in the record.
    for (size_t f = 0; f < fields.size(); ++f) {
        if (!pendingBlobs_[f]) continue;
        const TParadoxField& field = fields[f];
        const std::string contents = IsParadoxMemoType(field.Type) ? Utf8ToParadoxText(*pendingBlobs_[f], codePage) : *pendingBlobs_[f];
        std::string bytes(static_cast<size_t>(ParadoxFieldBytes(field)), '\0');
        const size_t leader = static_cast<size_t>(field.Size);
        TParadoxBlobRef ref{0, static_cast<uint32_t>(contents.size()), data.BlobModification};
        if (!contents.empty()) {
            // Contents that fit in the leader live in the record with offset 0. Longer ones go to
            // the blob file whole and their start is repeated in the record: with a Size of 10, a
            // text of 5 bytes stays inside, while one of 300 is appended and its first 10 bytes
            // are kept here too.
            if (contents.size() > leader) {
                if (!data.Blobs) InvalidOperation("The table has no blob file", data.DataPath);
                ref = data.Blobs->Append(contents, data.BlobModification);
            }
            bytes.replace(0, std::min(leader, contents.size()), contents.substr(0, leader));
            WriteParadoxBlobRef(bytes, ref);
        }
        // Empty contents arrive here as zero bytes, which clears the field. The length replaced is
        // the field's own, so later fields do not shift.
        record.replace(offsets[f], bytes.size(), bytes);
    }

    // NextId is read here but raised after the write, so a failed insert takes no id.
    const uint64_t rowId = inserting ? data.NextId : id;
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(place), record);
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(place), rowId);
    image.Records = std::move(records);
    // The last step that can fail on the files; it must stay ahead of the changes to data below.
    WriteImage(data, image);

    if (inserting) ++data.NextId;
    data.Image = std::move(image);
    data.Ids = std::move(ids);
    // Marks the position cache and the views of all cursors on this table as out of date.
    ++data.Generation;
    ++data.BlobModification;
    if (!inserting) ReleaseLock();
    // The posted row becomes current even when it falls outside the range; RecNo is then 0 and
    // Next goes to the first row.
    current_ = rowId;
    eof_ = bof_ = false;
    ClearEdit();
}

// Like Post, writes a changed copy before it touches the shared rows, so a failed write leaves the
// row in place. A row that another cursor is editing is refused.
void TParadoxTable::Delete()
{
    CheckBrowse("delete");
    TLockGuard guard(data_->Mutex);
    TParadoxTableData& data = *data_;
    const size_t at = data.PositionOf(current_);
    if (current_ == 0 || at == std::string::npos) InvalidOperation("No current record.", data.DataPath);
    CheckNotLockedByOther(current_);
    TView& before = View();
    // Kept as a number because the view it comes from is replaced further down.
    const size_t position = before.Position.at(current_);

    TParadoxTableImage image;
    image.Header = data.Image.Header;
    image.HeaderBytes = data.Image.HeaderBytes;
    image.Records = data.Image.Records;
    image.Records.erase(image.Records.begin() + static_cast<std::ptrdiff_t>(at));
    WriteImage(data, image);

    data.Image = std::move(image);
    data.Ids.erase(data.Ids.begin() + static_cast<std::ptrdiff_t>(at));
    ++data.Generation;
    // The row after the deleted one becomes current, or the new last row.
    TView& view = View();
    if (view.Ids.empty()) return AfterEmptyMove();
    // The following row has moved up into the old position. Of 5 rows, deleting position 1 stays
    // at 1; deleting position 4 gives 3, the new last row.
    MoveTo(std::min(position, view.Ids.size() - 1));
}

// During an edit this gives the values set so far, not the stored ones.
TParadoxValue TParadoxTable::GetValue(int Index)
{
    CheckActive();
    TLockGuard guard(data_->Mutex);
    const TParadoxField& field = Field(Index);
    if (IsParadoxBlobType(field.Type)) {
        std::string contents = GetBlob(Index);
        // Empty contents and null are the same for a blob field.
        if (contents.empty()) return std::monostate{};
        if (IsParadoxMemoType(field.Type)) return contents;
        return TParadoxBytes{std::move(contents)};
    }
    // A named copy, since the view passed to the decoder below points into it.
    const std::string record = CurrentRecordOrBlank();
    const size_t at = FieldOffsets(data_->Image.Header.Fields)[static_cast<size_t>(Index)];
    return DecodeParadoxField(field, std::string_view(record).substr(at, static_cast<size_t>(ParadoxFieldBytes(field))),
                              data_->Image.Header.CodePage);
}

// For a blob field this reads the contents to find out.
bool TParadoxTable::IsNull(int Index)
{
    return std::holds_alternative<std::monostate>(GetValue(Index));
}

// Blob values wait in pendingBlobs_ as they were given; other values are encoded into the buffer
// at once, so one that does not fit raises here and not in Post.
void TParadoxTable::SetValue(int Index, const TParadoxValue& Value)
{
    CheckEditing();
    TLockGuard guard(data_->Mutex);
    const TParadoxField& field = Field(Index);
    if (IsParadoxBlobType(field.Type)) {
        if (std::holds_alternative<std::monostate>(Value)) return SetBlob(Index, {});
        if (const auto* text = std::get_if<std::string>(&Value)) return SetBlob(Index, *text);
        if (const auto* bytes = std::get_if<TParadoxBytes>(&Value)) return SetBlob(Index, bytes->Data);
        InvalidOperation(Format("The value does not fit the field '%s'", field.Name));
    }
    const size_t at = FieldOffsets(data_->Image.Header.Fields)[static_cast<size_t>(Index)];
    // The encoded value has to be exactly as long as the field, or the fields behind it would
    // shift.
    editRecord_.replace(at, static_cast<size_t>(ParadoxFieldBytes(field)), EncodeParadoxField(field, Value, data_->Image.Header.CodePage));
}

std::string TParadoxTable::GetBlob(int Index)
{
    CheckActive();
    TLockGuard guard(data_->Mutex);
    const TParadoxField& field = Field(Index);
    if (!IsParadoxBlobType(field.Type)) InvalidOperation(Format("Field '%s' is not a blob field", field.Name));
    const bool editing = state_ == TParadoxTableState::Edit || state_ == TParadoxTableState::Insert;
    // Contents set during this edit come before what the record refers to.
    if (editing && pendingBlobs_[static_cast<size_t>(Index)]) return *pendingBlobs_[static_cast<size_t>(Index)];
    const std::string record = CurrentRecordOrBlank();
    const size_t at = FieldOffsets(data_->Image.Header.Fields)[static_cast<size_t>(Index)];
    const std::string_view bytes = std::string_view(record).substr(at, static_cast<size_t>(ParadoxFieldBytes(field)));
    const TParadoxBlobRef ref = ReadParadoxBlobRef(bytes);
    if (ref.Length == 0) return {};
    if (ref.Offset != 0 && !data_->Blobs) InvalidOperation("The table has no blob file", data_->DataPath);
    const std::string leader(bytes.substr(0, static_cast<size_t>(field.Size)));
    // Offset 0 marks contents held in the record itself, which is how Post stores short ones, so
    // no blob file is needed for them.
    std::string contents = ref.Offset == 0 ? TParadoxBlobFile("").Read(ref, leader) : data_->Blobs->Read(ref, leader);
    return IsParadoxMemoType(field.Type) ? ParadoxTextToUtf8(contents, data_->Image.Header.CodePage) : contents;
}

// Memo text is held as UTF-8 and converted in Post. An empty string is a change as well and clears
// the field, unlike a null slot, which leaves it as it was.
void TParadoxTable::SetBlob(int Index, std::string Contents)
{
    CheckEditing();
    const TParadoxField& field = Field(Index);
    if (!IsParadoxBlobType(field.Type)) InvalidOperation(Format("Field '%s' is not a blob field", field.Name));
    pendingBlobs_[static_cast<size_t>(Index)] = std::make_unique<std::string>(std::move(Contents));
}

// Defines an index for this cursor alone, sorted in memory. Fields is a list such as "Customer;
// Date", with blanks around names and empty names skipped. An unknown name raises before indexes_
// changes.
void TParadoxTable::AddIndex(const std::string& Name, const std::string& Fields, TParadoxIndexOptions Options)
{
    CheckActive();
    TIndexDef index{Name, {}, Options};
    size_t start = 0;
    while (start <= Fields.size()) {
        // Without a further semicolon the name runs to the end of the text. "A;B" gives ends 1 and
        // 3; start then becomes 4 and the loop stops.
        const size_t end = std::min(Fields.find(';', start), Fields.size());
        const std::string name = Trim(Fields.substr(start, end - start));
        if (!name.empty()) index.Fields.push_back(FieldByName(name));
        start = end + 1;
    }
    if (index.Fields.empty()) InvalidOperation(Format("The index '%s' names no field", Name));
    // A new definition replaces one of the same name, so names stay unique; if it is the active
    // one, the view is dropped below.
    std::erase_if(indexes_, [&](const TIndexDef& other) { return SameText(other.Name, Name); });
    indexes_.push_back(std::move(index));
    if (SameText(indexName_, Name)) view_.reset();
}

// An empty name goes back to the order of the records. The current row stays current and just its
// number in the view may change.
void TParadoxTable::SetIndexName(const std::string& Name)
{
    CheckBrowse("change the index");
    if (!Name.empty() && std::none_of(indexes_.begin(), indexes_.end(), [&](const TIndexDef& i) { return SameText(i.Name, Name); }))
        InvalidOperation(Format("Index '%s' does not exist", Name), data_->DataPath);
    indexName_ = Name;
    // The range's values belong to the fields of the former index and would be compared with the
    // wrong ones.
    ranged_ = false;
    view_.reset();
}

// Start and End may name fewer values than the index has fields; each end then covers all rows
// that share those values. The cursor goes to the first row of the range.
void TParadoxTable::SetRange(std::vector<TParadoxValue> Start, std::vector<TParadoxValue> End)
{
    CheckBrowse("set a range");
    TLockGuard guard(data_->Mutex);
    rangeStart_ = std::move(Start);
    rangeEnd_ = std::move(End);
    ranged_ = true;
    view_.reset();
    First();
}

// Keeps the current row, now among all rows. After an empty range there is none, so the cursor
// goes to the first.
void TParadoxTable::CancelRange()
{
    CheckBrowse("cancel the range");
    TLockGuard guard(data_->Mutex);
    ranged_ = false;
    view_.reset();
    if (current_ == 0) First();
}

// Goes through the view in order and stops at the first match, so among equal rows the earliest
// wins. When nothing matches, the cursor stays where it was.
bool TParadoxTable::FindKey(const std::vector<TParadoxValue>& Key)
{
    CheckBrowse("search");
    TLockGuard guard(data_->Mutex);
    TView& view = View();
    for (size_t i = 0; i < view.Ids.size(); ++i) {
        const std::string& record = data_->Image.Records[data_->PositionOf(view.Ids[i])];
        const int c = ComparePrefix(record, Key);
        if (c == 0) {
            MoveTo(i);
            return true;
        }
        // Rows are in the order that ComparePrefix measures, so none after this one can match.
        if (c > 0) break;
    }
    return false;
}

// Goes to the first row at or after Key, or to the last when all lie before it: among 10, 20 and
// 30, 15 finds 20, while 40 ends on 30 with eof_ set.
void TParadoxTable::FindNearest(const std::vector<TParadoxValue>& Key)
{
    CheckBrowse("search");
    TLockGuard guard(data_->Mutex);
    TView& view = View();
    for (size_t i = 0; i < view.Ids.size(); ++i)
        if (ComparePrefix(data_->Image.Records[data_->PositionOf(view.Ids[i])], Key) >= 0) return MoveTo(i);
    Last();
}

// Post and Delete have already handed their data to the system; this makes it reach the disk, file
// by file.
void TParadoxTable::FlushBuffers()
{
    CheckActive();
    TLockGuard guard(data_->Mutex);
    for (const std::string& path : {data_->DataPath, data_->IndexPath, data_->Blobs ? data_->Blobs->Path() : std::string()}) {
        if (path.empty()) continue;
        TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.Get() < 0) {
            // An index or blob file may not exist yet, which is no error; the data file must.
            if (errno == ENOENT && path != data_->DataPath) continue;
            RaiseParadoxWriteError(path, errno);
        }
        if (::fsync(fd.Get()) != 0) RaiseParadoxWriteError(path, errno);
    }
}

}  // namespace orbenta
