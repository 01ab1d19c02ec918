// The rows of the patient list: a table model over a clinic's patient dataset that reads the
// dataset in windows of 200 rows as the view scrolls to them, so a clinic of 100,000 patients
// opens with one window read. A failed read ends the list with one row whose cells show the
// error; the rows read so far stay.
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/ObDbDataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Interface.h"

namespace orbenta {

class TDbPatient;

// Column tags: the sort key of a column and its bit in the column mask.
inline constexpr int32_t pcStatus = 128;
inline constexpr int32_t pcPatientID = 256;
inline constexpr int32_t pcFirstName = 2;
inline constexpr int32_t pcLastName = 4;
inline constexpr int32_t pcBirthDate = 8;
inline constexpr int32_t pcChanged = 16;
inline constexpr int32_t pcSourceID = 32;
inline constexpr int32_t pcPhotoDb = 64;

// The tag of a column (0..7) and the column of a tag (-1 for none).
int32_t PatientColumnTag(int Column);
int PatientColumnOfTag(int32_t Tag);

struct TPatientInfo {
    int32_t StatusIndex = -999;
    std::string PatientID;
    std::string PatientLink;
    std::string PatientLinkPadded;
    std::string SrcIDPadded;
    std::string FirstName;
    std::string LastName;
    TDateTime BirthDate = 0;
    TDateTime ChangedDate = 0;
    int32_t PhotoDb = 0;

    void Fill(const TDbPatient& Patient);
};

// A date typed by the user, in the order of Format's short date format: day, month and year (month
// first for a month-first format) separated by ".", "/", "-" or the format's date separator, the
// year of two digits (in this century or the last) or four; "yyyy-mm-dd" in any format; six or
// eight digits without separators (311224, 31122024), read day first unless the format is month
// first. False when no date.
bool StrToDateLenient(const std::string& Text, TDateTime& Date, const TFormatSettings& Format);
// The same in the program's format (ProgramFormatSettings).
bool StrToDateLenient(const std::string& Text, TDateTime& Date);

class TPatientListModel : public QAbstractTableModel {
public:
    static constexpr int kWindowRows = 200;

    explicit TPatientListModel(QObject* Parent = nullptr);

    // The server's list split at a key of the sort column (SelectPatientListFrom).
    using TKeyedSelect = std::function<IntfPtr<IObDbDataSet>(const TPatientListKey& Key, bool Below)>;

    // Starts over with a dataset (none: an empty list). ServerSorted: the rows arrive ordered by
    // the sort key ascending, so finding a row may read further windows instead of scanning.
    // With KeyedSelect a find on such a list reopens it at the key instead.
    void Open(IntfPtr<IObDbDataSet> Rows, bool HasExtPatID, bool ServerSorted, int32_t SortKey,
              TKeyedSelect KeyedSelect = {});
    void Clear();

    // The number of windows read from the datasets since Open.
    int WindowsRead() const { return windowsRead_; }
    bool AtEnd() const { return !rows_; }
    // No rows before the first one read are left to read (a list reopened at a key has some).
    bool AtStart() const { return !headPending_ && !head_; }
    // Reads windows until Row is loaded or the dataset ends; false when it ended before.
    bool FetchUntil(int Row);

    const TPatientInfo* Info(int Row) const;
    bool IsErrorRow(int Row) const { return !error_.empty() && Row == static_cast<int>(infos_.size()); }
    int LoadedRows() const { return static_cast<int>(infos_.size()); }
    bool SomePhotoDb() const { return somePhotoDb_; }
    int32_t SortKey() const { return sortKey_; }
    bool ServerSorted() const { return serverSorted_; }
    // The typed search text replaces the sort column's caption while it is not empty.
    void SetSearchCaption(const std::string& Text);

    // The row of the first patient that the typed text finds by the sort key, -1 for none.
    // A server-sorted list finds the first row not below the key (reopened there, or without a
    // keyed select reading windows up to it); a local list the first loaded row that matches.
    int Find(const std::string& Text);
    // The row of a patient id among the loaded rows, -1 for none.
    int RowOfPatient(const std::string& PatientID) const;
    // The row of a patient: among the loaded rows, else, in a server-sorted list, by the
    // patient's stored values, as a find does; -1 for none.
    int Locate(const std::string& PatientID, const TPatientInfo* Stored);

    // Sorts the loaded rows by a column's tag ascending (a list sorted by the server is not).
    void SortLocal(int32_t Tag);
    int Append(const TDbPatient& Patient);
    void RemovePatientRow(int Row);
    // The row shows the patient's values anew.
    void RefillRow(int Row, const TDbPatient& Patient);
    void SetStatus(int Row, int32_t StatusIndex);

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    // The list asks for windows itself (FetchWindow) as its view reaches the last read row: a
    // tree view would otherwise read one more window at every layout.
    bool canFetchMore(const QModelIndex&) const override { return false; }
    // Reads the next window; false when the dataset had ended.
    bool FetchWindow();
    // Reads the window before the first row read; the number of rows it put in front.
    int FetchWindowBefore();

private:
    QString CellText(const TPatientInfo& Info, int Column) const;
    // The server key of a typed text for the sort key; false when it finds nothing (no date).
    bool ServerKey(const std::string& Text, TPatientInfo& Key) const;
    // Info is not below Key in the server's order of the sort key.
    bool NotBelow(const TPatientInfo& Info, const TPatientInfo& Key) const;
    // The first row not below Key (with PatientID: that patient among the rows of Key's value),
    // reading windows up to it; -1 for none.
    int Nearest(const TPatientInfo& Key, const std::string& PatientID);
    enum class TReopen { Done, NoRow, NoOrder };
    // Reopens the list at Key: the rows from the first one not below it, those before it read when
    // asked for. Without such a row, or without a keyed select for the sort, the list stays.
    TReopen ReopenAt(const TPatientInfo& Key);
    TPatientListKey ListKey(const TPatientInfo& Key) const;
    // Reads up to a window of Rows into Window; a read error into error_, ending every dataset.
    void ReadWindow(IObDbDataSet& Rows, std::vector<TPatientInfo>& Window, std::string& Error);
    bool Matches(const TPatientInfo& Info, const std::string& Text) const;

    IntfPtr<IObDbDataSet> rows_;
    TKeyedSelect keyedSelect_;
    // The rows before the first one read, nearest first; opened as the view first asks for them.
    IntfPtr<IObDbDataSet> head_;
    bool headPending_ = false;
    TPatientInfo headKey_;
    std::vector<TPatientInfo> infos_;
    std::string error_;
    int windowsRead_ = 0;
    bool hasExtPatID_ = false;
    bool serverSorted_ = false;
    bool somePhotoDb_ = false;
    int32_t sortKey_ = 0;
    std::string searchCaption_;
};

}  // namespace orbenta
