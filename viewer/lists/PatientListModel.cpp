/*
 * Turns a patient dataset into table rows for a view. Open takes a dataset without reading it;
 * FetchWindow then appends rows in windows to infos_, the store that the cell, search and sort
 * methods share. In a server-sorted list a search can replace the dataset with one that starts at
 * the wanted key, after which FetchWindowBefore puts the earlier rows in front. A list not sorted
 * by the server is searched and sorted among its loaded rows. sortKey_ decides how keys are built
 * and compared, so it must name the order in which a server-sorted dataset arrives. Row numbers
 * hold only until rows are inserted, removed, sorted or reopened.
 */
#include "viewer/lists/PatientListModel.h"

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QFont>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/PatientData.h"
#include "model/ui/DialogSupport.h"

namespace orbenta {

namespace {

// The position in both arrays is the column number, so they must stay in step with each other,
// with the cases in CellText and with the literal 8 used as column count below. Column 4, for
// example, has the tag pcBirthDate, the caption 250 and case 4 in CellText.
constexpr int32_t kTags[] = {pcStatus, pcPatientID, pcFirstName, pcLastName, pcBirthDate, pcChanged, pcSourceID, pcPhotoDb};
constexpr int32_t kCaptionIds[] = {1216, 161, 516, 517, 250, 170, 638, 144};

QDate ToQDate(TDateTime Date)
{
    // A TDateTime counts days from 30 December 1899 with the time of day as its fraction; floor
    // drops the time, so 45657.6 gives 31 December 2024.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(Date)));
}

QString ShortDate(TDateTime Date)
{
    // 0 stands for no date and shows as an empty cell.
    return Date == 0 ? QString() : QLocale().toString(ToQDate(Date), QLocale::ShortFormat);
}

bool StartsWithNoCase(const std::string& Text, const std::string& Prefix)
{
    return Q(Text).startsWith(Q(Prefix), Qt::CaseInsensitive);
}

int CompareNoCase(const std::string& A, const std::string& B)
{
    // This order follows the user's locale and ignores case, unlike the binary order that NotBelow
    // expects from the server. It therefore serves the local sort only.
    return QString::localeAwareCompare(Q(A).toCaseFolded(), Q(B).toCaseFolded());
}

}  // namespace

int32_t PatientColumnTag(int Column)
{
    return Column >= 0 && Column < 8 ? kTags[Column] : 0;
}

int PatientColumnOfTag(int32_t Tag)
{
    for (int column = 0; column < 8; ++column)
        if (kTags[column] == Tag) return column;
    return -1;
}

// Copies what the list needs, so a row does not depend on the record afterwards. ReadWindow relies
// on this, since it reads each row into the same TDbPatient.
void TPatientInfo::Fill(const TDbPatient& Patient)
{
    TPatientData& data = Patient.Data();
    StatusIndex = data.GetStatusIndex();
    PatientID = data.GetPatientID();
    PatientLink = data.PatientSrcID;
    PatientLinkPadded = PadIdKey30(PatientLink);
    SrcIDPadded = PadIdKey30(data.GetSrcPatientID());
    FirstName = data.GetFirstName();
    LastName = data.GetLastName();
    BirthDate = data.GetBirthDate();
    ChangedDate = data.GetChangedDate();
    PhotoDb = data.GetPhotoDb();
}

namespace {

// The order of day, month and year in a short date format: that of their first letters.
enum class TDateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// A letter counts in either case, whichever comes first. A missing letter gives npos, the largest
// size_t, and so ranks last: "M/d/yyyy" has month 0, day 2 and year 4 and is month first, while a
// format without any of the letters ends up day first.
TDateOrder DateOrderOf(const std::string& ShortDateFormat)
{
    const auto at = [&](char letter) {
        const size_t lower = ShortDateFormat.find(letter);
        const size_t upper = ShortDateFormat.find(char(letter - 'a' + 'A'));
        return std::min(lower, upper);
    };
    const size_t day = at('d'), month = at('m'), year = at('y');
    if (year < day && year < month) return TDateOrder::YearMonthDay;
    if (month < day) return TDateOrder::MonthDayYear;
    return TDateOrder::DayMonthYear;
}

}  // namespace

// Date is written only on success, as a whole number of days: 311224 in a day-first format gives
// 45657.
bool StrToDateLenient(const std::string& Text, TDateTime& Date, const TFormatSettings& Format)
{
    QString text = Q(Text).trimmed();
    const TDateOrder order = DateOrderOf(Format.ShortDateFormat);
    // Six or eight digits are a date typed without separators: they go before the fifth and then
    // the third character (311224 is 31/12/24). A year-first format reads them day first too.
    static const QRegularExpression packed(R"(^\d{6}(\d{2})?$)");
    // In a month-first format 123124 becomes 12/31/24. Eight digits typed year first are no date:
    // 20241231 becomes 20/24/1231, which fails the validity check for its month 24.
    if (packed.match(text).hasMatch()) text = text.left(2) + '/' + text.mid(2, 2) + '/' + text.mid(4);
    // The separators go into a character class, so they are escaped to keep "-" from forming a
    // range. The two separators of a date need not be the same.
    const QString separators = QRegularExpression::escape(QString("./-") + QChar(Format.DateSeparator));
    const QRegularExpression fields("^(\\d{1,4})[" + separators + "](\\d{1,2})[" + separators + "](\\d{1,4})$");
    const QRegularExpressionMatch m = fields.match(text);
    if (!m.hasMatch()) return false;
    const QString first = m.captured(1), second = m.captured(2), last = m.captured(3);
    QString day, month, year;
    if (first.size() == 4) {
        // yyyy-mm-dd whatever the format.
        year = first, month = second, day = last;
    } else if (order == TDateOrder::MonthDayYear) {
        month = first, day = second, year = last;
    } else {
        day = first, month = second, year = last;
    }
    // The pattern lets the outer fields have one to four digits because either may be the year;
    // here the day is held to two digits and the year to exactly two or four.
    if (day.size() > 2 || (year.size() != 2 && year.size() != 4)) return false;
    int yearNumber = year.toInt();
    if (year.size() == 2) {
        // Two-digit years: this century unless that lies in the future.
        const int century = QDate::currentDate().year() / 100 * 100;
        yearNumber += century;
        // In 2025, for example, "25" stays 2025 while "26" becomes 2026 and then 1926. Only the
        // year is compared, so a later day of the current year is accepted.
        if (yearNumber > QDate::currentDate().year()) yearNumber -= 100;
    }
    const QDate date(yearNumber, month.toInt(), day.toInt());
    // QDate rejects days that the month does not have, such as 30 February.
    if (!date.isValid()) return false;
    Date = static_cast<TDateTime>(QDate(1899, 12, 30).daysTo(date));
    return true;
}

bool StrToDateLenient(const std::string& Text, TDateTime& Date)
{
    return StrToDateLenient(Text, Date, ProgramFormatSettings());
}

TPatientListModel::TPatientListModel(QObject* Parent) : QAbstractTableModel(Parent) {}

// Reads no rows, so the caller or the view has to ask for the first window. The whole state is
// replaced between the reset signals, which makes the view drop its old indexes.
void TPatientListModel::Open(IntfPtr<IObDbDataSet> Rows, bool HasExtPatID, bool ServerSorted, int32_t SortKey,
                             TKeyedSelect KeyedSelect)
{
    beginResetModel();
    rows_ = std::move(Rows);
    keyedSelect_ = std::move(KeyedSelect);
    head_ = nullptr;
    headPending_ = false;
    infos_.clear();
    error_.clear();
    windowsRead_ = 0;
    hasExtPatID_ = HasExtPatID;
    serverSorted_ = ServerSorted;
    somePhotoDb_ = false;
    sortKey_ = SortKey;
    searchCaption_.clear();
    // An empty dataset is let go at once, so AtEnd holds without a window being read.
    if (rows_ && rows_->Eof()) rows_ = nullptr;
    endResetModel();
}

void TPatientListModel::Clear()
{
    // Sort key 0 belongs to no column, so no header is bold or shows a search caption;
    // hasExtPatID_ keeps its value.
    Open(nullptr, hasExtPatID_, false, 0);
}

// Rows read before a failure stay in Window, so callers must handle Window and Error together. The
// error text has at least its ": ", so an empty Error means that the read succeeded. A failed
// window is counted too.
void TPatientListModel::ReadWindow(IObDbDataSet& Rows, std::vector<TPatientInfo>& Window, std::string& Error)
{
    Window.reserve(kWindowRows);
    ++windowsRead_;
    try {
        TDbPatient patient;
        while (static_cast<int>(Window.size()) < kWindowRows && !Rows.Eof()) {
            Rows.ReadCurrent(patient);
            Window.emplace_back().Fill(patient);
            Rows.Next();
        }
    } catch (const std::exception& e) {
        Error = GetLangStr(945) + ": " + e.what();
    }
}

bool TPatientListModel::FetchWindow()
{
    if (!rows_) return false;
    std::vector<TPatientInfo> window;
    std::string error;
    ReadWindow(*rows_, window, error);
    // Eof is asked only after a read without error. Letting the dataset go here also keeps
    // FetchUntil from looping: each call adds rows or ends the dataset.
    const bool ended = !error.empty() || rows_->Eof();
    if (ended) rows_ = nullptr;  // frees the query and its transaction
    if (!error.empty()) {  // the error row ends the list
        head_ = nullptr;
        headPending_ = false;
    }
    const int first = static_cast<int>(infos_.size());
    // The error row is announced together with the window's rows: 30 rows and a failure insert 31.
    // error_ must be set before endInsertRows, because rowCount counts that row through it.
    const int added = static_cast<int>(window.size()) + (error.empty() ? 0 : 1);
    if (added == 0) return true;
    beginInsertRows({}, first, first + added - 1);
    for (TPatientInfo& info : window) {
        // The flag is only ever raised while rows come and go; Open resets it.
        somePhotoDb_ = somePhotoDb_ || info.PhotoDb > 0;
        infos_.push_back(std::move(info));
    }
    error_ = error;
    endInsertRows();
    return true;
}

// The loaded rows move down by the number returned, so a caller holding row numbers has to add it.
int TPatientListModel::FetchWindowBefore()
{
    if (headPending_) {
        // The select for the earlier rows runs once for each reopening, and only when they are
        // asked for. Without a dataset from it the list counts as complete at its start.
        headPending_ = false;
        head_ = keyedSelect_(ListKey(headKey_), true);
    }
    if (!head_) return 0;
    std::vector<TPatientInfo> window;
    std::string error;
    ReadWindow(*head_, window, error);
    // Rows read before a failure are still put in front below.
    if (!error.empty() || head_->Eof()) head_ = nullptr;
    if (!error.empty() && error_.empty()) {
        // The error row stands at the end of the list; nothing more is read.
        rows_ = nullptr;
        const int last = rowCount();
        beginInsertRows({}, last, last);
        error_ = error;
        endInsertRows();
    }
    const int added = static_cast<int>(window.size());
    if (added == 0) return 0;
    beginInsertRows({}, 0, added - 1);
    for (TPatientInfo& info : window) somePhotoDb_ = somePhotoDb_ || info.PhotoDb > 0;
    // The window arrives nearest first, so it is inserted backwards to keep the list ascending:
    // the keys 9, 8, 7 go in front of 10 as 7, 8, 9.
    infos_.insert(infos_.begin(), std::make_move_iterator(window.rbegin()), std::make_move_iterator(window.rend()));
    endInsertRows();
    return added;
}

// From an empty list, row 450 takes three windows, leaving up to 600 rows loaded. The error row is
// not a loaded row, so asking for it gives false.
bool TPatientListModel::FetchUntil(int Row)
{
    while (Row >= LoadedRows() && FetchWindow()) {
    }
    return Row < LoadedRows();
}

// The pointer goes into infos_ and is valid only until rows are added, removed, sorted or reset.
// The error row gives null.
const TPatientInfo* TPatientListModel::Info(int Row) const
{
    return Row >= 0 && Row < LoadedRows() ? &infos_[static_cast<size_t>(Row)] : nullptr;
}

int TPatientListModel::RowOfPatient(const std::string& PatientID) const
{
    for (int row = 0; row < LoadedRows(); ++row)
        if (infos_[static_cast<size_t>(row)].PatientID == PatientID) return row;
    return -1;
}

// Several fields are filled whatever the sort, but NotBelow and ListKey read just the one that
// belongs to sortKey_. Text that is no number gives status 0.
bool TPatientListModel::ServerKey(const std::string& Text, TPatientInfo& Key) const
{
    Key.StatusIndex = Q(Text).toInt();
    Key.FirstName = Key.LastName = Text;
    Key.SrcIDPadded = PadIdKey30(Text);
    // The server orders the link as stored text; a typed "V" means the key's "v".
    Key.PatientLink = !Text.empty() && Text[0] == 'V' ? "v" + Text.substr(1) : Text;
    switch (sortKey_) {
    case pcBirthDate: return StrToDateLenient(Text, Key.BirthDate);
    case pcChanged: return StrToDateLenient(Text, Key.ChangedDate);
    default: return true;
    }
}

// Nearest calls this in both directions: two rows have equal keys when neither is below the other.
bool TPatientListModel::NotBelow(const TPatientInfo& Info, const TPatientInfo& Key) const
{
    // The server's order: binary text, dates and numbers ascending, nulls (0, "") first.
    switch (sortKey_) {
    case pcFirstName: return Info.FirstName >= Key.FirstName;
    case pcLastName: return Info.LastName >= Key.LastName;
    case pcBirthDate: return Info.BirthDate >= Key.BirthDate;
    case pcChanged: return Info.ChangedDate >= Key.ChangedDate;
    case pcSourceID: return UnpadIdKey(Info.SrcIDPadded) >= UnpadIdKey(Key.SrcIDPadded);
    case pcStatus: return Info.StatusIndex >= Key.StatusIndex;
    case pcPatientID: return Info.PatientLink >= Key.PatientLink;
    default: return true;
    }
}

// The key holds a text, a date and a number in that order, and just the part for the sort column
// is set; the 0 in the status key fills the date's place. The values must match those compared in
// NotBelow, hence the unpadded source id.
TPatientListKey TPatientListModel::ListKey(const TPatientInfo& Key) const
{
    switch (sortKey_) {
    case pcFirstName: return {Key.FirstName};
    case pcLastName: return {Key.LastName};
    case pcBirthDate: return {{}, Key.BirthDate};
    case pcChanged: return {{}, Key.ChangedDate};
    case pcSourceID: return {UnpadIdKey(Key.SrcIDPadded)};
    case pcStatus: return {{}, 0, Key.StatusIndex};
    case pcPatientID: return {Key.PatientLink};
    default: return {};
    }
}

TPatientListModel::TReopen TPatientListModel::ReopenAt(const TPatientInfo& Key)
{
    if (!keyedSelect_) return TReopen::NoOrder;
    IntfPtr<IObDbDataSet> from = keyedSelect_(ListKey(Key), false);
    if (!from) return TReopen::NoOrder;
    // The current list is given up only after the new dataset has shown that it has a row, so an
    // unsuccessful search leaves rows and view as they were.
    if (from->Eof()) return TReopen::NoRow;
    beginResetModel();
    rows_ = std::move(from);
    head_ = nullptr;
    // From here AtStart is false, although the dataset for the rows before the key is not open
    // yet. headKey_ keeps the key for that later select.
    headPending_ = true;
    headKey_ = Key;
    infos_.clear();
    error_.clear();
    endResetModel();
    FetchWindow();
    return TReopen::Done;
}

// Take the status values 1, 3, 3, 5 walked from the start with key 3: without a patient id the
// answer is row 1. With one, rows 1 and 2 are compared, and at row 3 the search ends with -1
// because 3 is below 5.
int TPatientListModel::Nearest(const TPatientInfo& Key, const std::string& PatientID)
{
    // The server finds the key through its index; the list then starts there.
    switch (ReopenAt(Key)) {
    case TReopen::NoRow: return -1;
    case TReopen::Done:
        // The reopened list begins with the first row not below the key, so that is row 0.
        if (PatientID.empty()) return 0;
        break;
    case TReopen::NoOrder: break;  // walking the windows from the start
    }
    for (int row = 0;; ++row) {
        if (!FetchUntil(row)) return -1;
        // The reference is taken after FetchUntil, since loading a window can move the elements of
        // infos_.
        const TPatientInfo& info = infos_[static_cast<size_t>(row)];
        if (!NotBelow(info, Key)) continue;
        if (PatientID.empty() || info.PatientID == PatientID) return row;
        // Rows of an equal key follow one another; past them the patient is not there.
        if (NotBelow(Key, info) == false) return -1;
    }
}

// A patient not loaded yet may cause the list to be reopened, after which row numbers from before
// the call no longer apply. Stored must be the caller's own copy, not a pointer from Info, because
// reopening clears infos_ while the search still reads the key.
int TPatientListModel::Locate(const std::string& PatientID, const TPatientInfo* Stored)
{
    if (const int row = RowOfPatient(PatientID); row >= 0 || !serverSorted_ || !Stored) return row;
    return Nearest(*Stored, PatientID);
}

bool TPatientListModel::Matches(const TPatientInfo& Info, const std::string& Text) const
{
    TDateTime date = 0;
    switch (sortKey_) {
    case pcFirstName:
    // Sorting by either name searches both, so a row can match through the column that is not
    // sorted.
    case pcLastName: return StartsWithNoCase(Info.FirstName, Text) || StartsWithNoCase(Info.LastName, Text);
    case pcBirthDate:
        return StrToDateLenient(Text, date) && Info.BirthDate != 0 && std::floor(Info.BirthDate) == std::floor(date);
    case pcChanged:
        // Both sides are cut to whole days, so a change at 45657.6 is found by the date 45657.
        // Rows without a date never match.
        return StrToDateLenient(Text, date) && Info.ChangedDate != 0 &&
               std::floor(Info.ChangedDate) == std::floor(date);
    case pcPhotoDb: return Info.PhotoDb == Q(Text).toInt();
    case pcStatus: return Info.StatusIndex == Q(Text).toInt();
    case pcPatientID: return StartsWithNoCase(Info.PatientLink, Text);
    default: return false;
    }
}

// The two branches answer differently when nothing fits exactly: with the status values 1 and 5,
// typing 3 finds the row with 5 in a server-sorted list and -1 in a local one. The local branch
// reads no further windows.
int TPatientListModel::Find(const std::string& Text)
{
    if (!serverSorted_) {
        for (int row = 0; row < LoadedRows(); ++row)
            if (Matches(infos_[static_cast<size_t>(row)], Text)) return row;
        return -1;
    }
    TPatientInfo key;
    if (!ServerKey(Text, key)) return -1;
    return Nearest(key, {});
}

void TPatientListModel::SetSearchCaption(const std::string& Text)
{
    searchCaption_ = Text;
    // Only the sort column shows the search text, so just its header is redrawn.
    if (const int column = PatientColumnOfTag(sortKey_); column >= 0) emit headerDataChanged(Qt::Horizontal, column, column);
}

void TPatientListModel::SortLocal(int32_t Tag)
{
    sortKey_ = Tag;
    searchCaption_.clear();
    emit headerDataChanged(Qt::Horizontal, 0, 7);
    if (serverSorted_) return;
    const auto less = [Tag](const TPatientInfo& A, const TPatientInfo& B) {
        switch (Tag) {
        case pcStatus: return A.StatusIndex < B.StatusIndex;
        case pcPhotoDb: return A.PhotoDb < B.PhotoDb;
        case pcPatientID: return CompareNoCase(A.PatientLinkPadded, B.PatientLinkPadded) < 0;
        case pcFirstName: return CompareNoCase(A.FirstName, B.FirstName) < 0;
        case pcLastName: return CompareNoCase(A.LastName, B.LastName) < 0;
        case pcSourceID: return CompareNoCase(A.SrcIDPadded, B.SrcIDPadded) < 0;
        case pcBirthDate: return A.BirthDate < B.BirthDate;
        case pcChanged: return A.ChangedDate < B.ChangedDate;
        default: return false;
        }
    };
    emit layoutAboutToBeChanged();
    // A stable sort keeps the former order among equal rows: sorting by first name and then by
    // last name leaves first names in order within each last name.
    std::stable_sort(infos_.begin(), infos_.end(), less);
    emit layoutChanged();
}

// The row goes behind the loaded rows whatever the sort, and ahead of the error row if there is
// one.
int TPatientListModel::Append(const TDbPatient& Patient)
{
    const int row = LoadedRows();
    beginInsertRows({}, row, row);
    infos_.emplace_back().Fill(Patient);
    somePhotoDb_ = somePhotoDb_ || infos_.back().PhotoDb > 0;
    endInsertRows();
    return row;
}

void TPatientListModel::RemovePatientRow(int Row)
{
    // Info is null for the error row as well, so that row cannot be removed here.
    if (!Info(Row)) return;
    beginRemoveRows({}, Row, Row);
    infos_.erase(infos_.begin() + Row);
    endRemoveRows();
}

// The row keeps its place even if its sort value changed.
void TPatientListModel::RefillRow(int Row, const TDbPatient& Patient)
{
    if (!Info(Row)) return;
    infos_[static_cast<size_t>(Row)] = TPatientInfo();
    infos_[static_cast<size_t>(Row)].Fill(Patient);
    somePhotoDb_ = somePhotoDb_ || infos_[static_cast<size_t>(Row)].PhotoDb > 0;
    emit dataChanged(index(Row, 0), index(Row, columnCount() - 1));
}

// Changes the list's copy only; nothing is stored here. The whole row is reported because data
// returns the status under Qt::UserRole for every column.
void TPatientListModel::SetStatus(int Row, int32_t StatusIndex)
{
    if (!Info(Row)) return;
    infos_[static_cast<size_t>(Row)].StatusIndex = StatusIndex;
    emit dataChanged(index(Row, 0), index(Row, columnCount() - 1));
}

int TPatientListModel::rowCount(const QModelIndex& Parent) const
{
    // The table is flat, so a valid parent has no rows. The error row counts here but not in
    // LoadedRows.
    return Parent.isValid() ? 0 : LoadedRows() + (error_.empty() ? 0 : 1);
}

int TPatientListModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : 8;
}

QString TPatientListModel::CellText(const TPatientInfo& Info, int Column) const
{
    switch (Column) {
    case 1:
        if (!hasExtPatID_) return Q(UnpadIdKey(Info.PatientID));
        // A patient without a link shows the own id in angle brackets, which tells it from a real
        // link: "<17>" against "17".
        return Info.PatientLink.empty() ? "<" + Q(UnpadIdKey(Info.PatientID)) + ">" : Q(Info.PatientLink);
    case 2: return Q(Info.FirstName);
    case 3: return Q(Info.LastName);
    case 4: return ShortDate(Info.BirthDate);
    case 5: return ShortDate(Info.ChangedDate);
    case 6: return Q(UnpadIdKey(Info.SrcIDPadded));
    case 7: return QString::number(Info.PhotoDb);
    // Column 0 has no text; its status is available through Qt::UserRole.
    default: return {};
    }
}

QVariant TPatientListModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid()) return {};
    // The error row has to be handled before Info, which has no record for it. Its text is
    // repeated in columns 1 to 7, and it has no status.
    if (IsErrorRow(Index.row())) return Role == Qt::DisplayRole && Index.column() > 0 ? QVariant(Q(error_)) : QVariant();
    const TPatientInfo* info = Info(Index.row());
    if (!info) return {};
    if (Role == Qt::DisplayRole) return CellText(*info, Index.column());
    if (Role == Qt::UserRole) return info->StatusIndex;
    return {};
}

QVariant TPatientListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= 8) return {};
    const bool sortColumn = kTags[Section] == sortKey_;
    if (Role == Qt::DisplayRole)
        return sortColumn && !searchCaption_.empty() ? Q(searchCaption_) : Q(GetLangStr(kCaptionIds[Section]));
    if (Role == Qt::FontRole && sortColumn) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // Gives a view the tag of a header section, the value that SortLocal takes.
    if (Role == Qt::UserRole) return kTags[Section];
    return {};
}

}  // namespace orbenta
