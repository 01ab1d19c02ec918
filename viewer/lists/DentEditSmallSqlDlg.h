// The small clinic editor: creates a clinic, or completes the name of a clinic that has none.
// Main thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "model/storage_api/DbRecordConnections.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orbenta {

class TDbClinic;
class TDbConnection;

class TDentEditSmallSqlForm : public QDialog {
public:
    // Storage is the open database (it outlives the form).
    TDentEditSmallSqlForm(QWidget* Parent, TDbConnection& Storage);
    ~TDentEditSmallSqlForm() override;

    // The created clinic after OK (the caller owns it), or none. HideId hides the ID field, so the
    // database chooses the ID. Raises "Database does not support inserting data" without an insert
    // interface.
    std::unique_ptr<TDbClinic> NewClinic(bool HideId);
    // Names a clinic whose name is empty; the record stays the caller's and is written on OK.
    // Raises "Database does not support updating data" without an update interface.
    bool EditClinic(TDbClinic& Clinic);

    void OkBtnClick();

    QLineEdit* NameEdit;
    QLineEdit* DescriptionEdit;
    QLabel* IdLabel;
    QLineEdit* IdEdit;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    std::function<void()> OnHelp;

private:
    IntfPtr<IO3DbInsertConnection> insert_;
    IntfPtr<IO3DbUpdateConnection> update_;
    bool insertMode_ = false;
    TDbClinic* clinic_ = nullptr;  // the record written on OK
    std::unique_ptr<TDbClinic> created_;
};

}  // namespace orbenta
