// The clinic list: choose the clinic to work in, add, edit and delete clinics, and set the
// default clinic of the program's start. Works only through the storage interfaces the storage
// controller hands out; a missing one disables the matching button. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

#include "model/storage_api/DbRecordConnections.h"
#include "model/ui/DialogSupport.h"

class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace orbenta {

class TCustomIniFile;
class TDbConnection;

class TDentistListSqlForm : public QDialog {
public:
    // Storage is the storage controller; ProgramSettings the program's settings ini, which holds
    // the default clinic ("DentistID" of section "Dbase"). Both outlive the form. Gate decides
    // deleting a clinic, changing its ID and setting the default.
    TDentistListSqlForm(QWidget* Parent, TDbConnection& Storage, TCustomIniFile& ProgramSettings, TFunctionGate Gate);
    ~TDentistListSqlForm() override;

    // ClinicID in: the clinic to select; out: the chosen one (0 when none). True when a clinic was
    // chosen with Open or a double click.
    bool Execute(int32_t& ClinicID);

    // The application core's context help; the Help button does nothing without it.
    std::function<void()> OnHelp;

    void OpenBtnClick();
    void AddBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    void SetDefaultBtnClick();
    void HelpBtnClick();
    void ClinicListViewClinicListVtDblClick();
    void ClinicSelected();

    // The list of clinics: name and ID.
    QTreeWidget* ClinicListVt;
    QPushButton* OpenBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    QPushButton* AddBtn;
    QPushButton* EditBtn;
    QPushButton* DeleteBtn;
    QPushButton* SetDefaultBtn;
    QStatusBar* StatusBar;

private:
    void FormCreate();
    void LoadClinics(int32_t SelectID);
    // The selected clinic's ID; 0 without a selection.
    int32_t SelectedID() const;
    QTreeWidgetItem* AddRow(const std::string& Name, int32_t ID);
    int32_t PatientCount(int32_t ClinicID);

    TDbConnection& storage_;
    TCustomIniFile& settings_;
    TFunctionGate gate_;
    IntfPtr<IO3DbReadConnection> read_;
    IntfPtr<IO3DbReadAdvancedConnection> readAdvanced_;
    IntfPtr<IO3DbInsertConnection> insert_;
    IntfPtr<IO3DbUpdateConnection> update_;
    IntfPtr<IO3DbDeleteConnection> delete_;
    int32_t defaultClinicID_ = 1;
};

}  // namespace orbenta
