// The small clinic picker: a list of every clinic by name and ID, sorted by the column the user
// chose, with a button that creates a clinic. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>

#include "model/storage_api/DbRecordConnections.h"

class QPushButton;
class QTreeWidget;

namespace orbenta {

class TDbConnection;

class TSelDentSmallSqlDlg : public QDialog {
public:
    // Storage is the open database (it outlives the dialog).
    TSelDentSmallSqlDlg(QWidget* Parent, TDbConnection& Storage);
    ~TSelDentSmallSqlDlg() override;

    // Shows every clinic with ClinicID's row focused; on OK with a focused row ClinicID receives
    // that row's ID and the result is true. Raises "DB does not implement IO3DbReadConnection"
    // without a read interface.
    bool SelectClinic(int32_t& ClinicID);

    void OkBtnClick();
    void NewBtnClick();
    // A click on a column's header: the sort column again reverses the order, another sorts by it
    // ascending.
    void HeaderClick(int Column);

    QTreeWidget* ClinicList;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* NewBtn;

private:
    void AddRow(const std::string& Name, int32_t ClinicID);
    int32_t FocusedId() const;
    void Focus(int32_t ClinicID);
    // Sorts by the sort column and gives its cells their background.
    void Sort();

    TDbConnection& storage_;
    IntfPtr<IO3DbReadConnection> read_;
    IntfPtr<IO3DbInsertConnection> insert_;
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace orbenta
