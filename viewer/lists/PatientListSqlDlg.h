// The patient selection dialog: the patient list of one clinic, where the user picks a patient,
// adds, edits and deletes patients and switches the clinic. The list's sort key is kept per user
// ("LastPatientSort"). Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "model/storage_api/DbRecordConnections.h"
#include "viewer/lists/EditPatientSqlDlg.h"

class QPushButton;

namespace orbenta {

class TDbConnection;
class TPatientsListViewFrame;

// The sort key (a column tag) of a stored "LastPatientSort" value, and the value stored for a key.
int32_t PatientSortKeyOfStored(int32_t Stored);
int32_t StoredOfPatientSortKey(int32_t SortKey);

class TPatientListSqlForm : public QDialog {
public:
    // Storage is the open database (it outlives the form); Settings are the program's.
    TPatientListSqlForm(QWidget* Parent, TDbConnection& Storage, const TPatientFormSettings& Settings);
    ~TPatientListSqlForm() override;

    // Shows the clinic's patients (with the source ID column when ShowSourceId) with PatientID
    // selected. True when the user chose a patient: PatientID receives it; otherwise PatientID is
    // emptied. ClinicID receives the clinic shown last, also after Cancel.
    bool SelectPatient(bool ShowSourceId, int32_t& ClinicID, std::string& PatientID);

    void SelectBtnClick();
    void AddBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    void SelectClinicBtnClick();

    TPatientsListViewFrame* Frame;
    QPushButton* SelectBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    QPushButton* AddBtn;
    QPushButton* EditBtn;
    QPushButton* DeleteBtn;
    QPushButton* SelectClinicBtn;

    // A key stroke on a row (the main window opens the patient under the cursor on the space bar).
    std::function<void(TPatientListSqlForm& Form, int32_t ClinicID, Qt::KeyboardModifiers Shift, int& Key, int Row)>
        OnPatientKey;
    // Before a patient is deleted (the main window closes it when it is the open one).
    std::function<void(TPatientListSqlForm& Form, int32_t ClinicID, int Row)> OnBeforeDeletePatient;
    std::function<void()> OnHelp;

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void LoadList();
    void ShowCaption();
    int32_t ReadStoredSortKey() const;
    void StoreSortKey(int32_t SortKey) const;
    int32_t CountImages(const std::string& PatientID) const;

    TDbConnection& storage_;
    TPatientFormSettings settings_;
    IntfPtr<IO3DbReadConnection> read_;
    IntfPtr<IO3DbReadAdvancedConnection> readAdvanced_;
    IntfPtr<IO3DbInsertConnection> insert_;
    IntfPtr<IO3DbUpdateConnection> update_;
    IntfPtr<IO3DbDeleteConnection> delete_;
    int32_t clinicId_ = 0;
    std::string patientId_;
    int32_t loadedSortKey_ = 0;
    bool listLoaded_ = false;
};

}  // namespace orbenta
