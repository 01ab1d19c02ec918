// The clinic edit dialog: creates a new clinic or edits one, including changing its clinic ID.
// It works only through the storage interfaces the storage controller hands out; a missing one
// disables the matching function. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "model/storage_api/DbRecordConnections.h"
#include "model/ui/DialogSupport.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace orbenta {

class TDbClinic;
class TDbConnection;

class TEditClinicSqlForm : public QDialog {
public:
    // Storage is the storage controller (it outlives the form); Gate decides the ID change.
    TEditClinicSqlForm(QWidget* Parent, TDbConnection& Storage, TFunctionGate Gate);
    ~TEditClinicSqlForm() override;

    // The new clinic after Save (owned by the caller), or none; none at once without the insert
    // interface. The name shows ProposedName at first; only the name is shown until "Advanced" is
    // pressed.
    std::unique_ptr<TDbClinic> ExecuteNew(const std::string& ProposedName = {});
    // A new clinic of that name and nothing else, stored at once: the clinic of a first start whose
    // dialog was closed without Save. None without the insert interface; a failure raises.
    std::unique_ptr<TDbClinic> InsertProposed(const std::string& ProposedName);
    // The edited clinic after Save, or none; none at once without the read interface. ClinicID
    // receives the clinic's ID and IdChanged whether it was changed, also after Cancel, since an
    // ID change is written at once.
    std::unique_ptr<TDbClinic> ExecuteEdit(int32_t& ClinicID, bool& IdChanged);

    void SaveBtnClick();
    void ModifyDentIdBtnClick();
    void mdchangedentiditemClick();
    void SelectDbPathBtnClick();
    void SelectFdbPathBtnClick();

    QLineEdit* ClinicNameEdit;
    QLineEdit* ClinicDescriptionEdit;
    QLineEdit* ClinicStreetEdit;
    QLineEdit* ClinicCityEdit;
    QLineEdit* ClinicZipEdit;
    QLineEdit* ClinicCountryEdit;
    QLineEdit* ClinicTelephoneEdit;
    QLineEdit* ClinicFaxEdit;
    QLineEdit* ClinicEmailEdit;
    QLineEdit* ClinicLocalDBEdit;
    QLineEdit* ClinicLocalFDBEdit;
    QLineEdit* ClinicLocIDEdit;
    QLineEdit* ClinicLocListEdit;
    QLineEdit* ClinicIDEdit;
    QLabel* TransportLogLabel;
    QPlainTextEdit* TransportLogMemo;
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;
    QToolButton* AdvancedBtn;
    QWidget* AdvancedPanel;
    QToolButton* SelectDbPathBtn;
    QToolButton* SelectFdbPathBtn;
    QPushButton* ModifyDentIdBtn;
    QMenu* ModifyDentIdMenu;
    QAction* mdchangedentiditem;

private:
    void FormCreate();
    void ShowAdvanced(bool Shown);
    void ClinicToView();
    void ViewToClinic();
    int32_t CountPatients();

    TFunctionGate gate_;
    IntfPtr<IO3DbReadConnection> read_;
    IntfPtr<IO3DbReadAdvancedConnection> readAdvanced_;
    IntfPtr<IO3DbUpdateConnection> update_;
    IntfPtr<IO3DbAdvancedUpdateConnection> advancedUpdate_;
    IntfPtr<IO3DbInsertConnection> insert_;
    std::unique_ptr<TDbClinic> clinic_;
    bool newMode_ = false;
    bool idChanged_ = false;
};

}  // namespace orbenta
