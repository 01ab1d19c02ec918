// The patient properties dialog: creates a patient or edits one through the storage interfaces of
// the open database, and changes a patient's ID (the link ID where the database keeps linked IDs).
// Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/storage_api/DbRecordConnections.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace orbenta {

class TDbConnection;
class TDbPatient;

// The program settings the patient dialogs follow; the caller fills them from the program's.
struct TPatientFormSettings {
    bool Perform11Test = false;        // Settings / Perform11Test
    bool AutoCreatePatientID = true;   // Settings / AutoCreatePatientID
    bool EnableDeletePhotos = true;    // Settings / EnableDeletePhotos
    int32_t StartupSplitMode = 6;      // Options / StartupSplitMode
    int32_t DefDentition = 1;          // Options / DefDentition
    // The codes that mean male and female (common settings, Options / GenderCodesMale and
    // GenderCodesFemale), offered in the gender box.
    std::string GenderCodesMale = "m";
    std::string GenderCodesFemale = "f;v;k";
};

class TEditPatientSqlForm : public QDialog {
public:
    // Storage is the open database (it outlives the form).
    TEditPatientSqlForm(QWidget* Parent, TDbConnection& Storage, const TPatientFormSettings& Settings);
    ~TEditPatientSqlForm() override;

    // The new patient after OK (the caller owns it), or none; none at once without an insert
    // interface.
    std::unique_ptr<TDbPatient> NewPatient(int32_t ClinicID);
    // The edited patient after OK, or none; none at once without a read interface. PatientID
    // receives the patient's current ID and IdChanged whether it was changed, also after Cancel,
    // since an ID change is written at once.
    std::unique_ptr<TDbPatient> EditPatient(int32_t ClinicID, std::string& PatientID, bool& IdChanged);

    void OkBtnClick();
    void ChangePatientIdClick();

    QLineEdit* FirstNameEdit;
    QLineEdit* LastNameEdit;
    QLineEdit* OrderNumberEdit;
    QLineEdit* StreetEdit;
    QLineEdit* ZipEdit;
    QLineEdit* CityEdit;
    QLineEdit* CountryEdit;
    QLineEdit* TelephoneEdit;
    QLineEdit* FaxEdit;
    QLineEdit* EmailEdit;
    QLineEdit* SsnEdit;
    QComboBox* StatusCombo;
    QComboBox* GenderCombo;
    QLineEdit* BirthDateEdit;
    QTabWidget* Pages;
    QPlainTextEdit* NotesMemo;
    QPlainTextEdit* DiagnoseMemo;
    QLineEdit* VetNhsbEdit;
    QLineEdit* VetChipEdit;
    QLineEdit* VetHdEdit;
    QLineEdit* VetDoctorEdit;
    QLineEdit* VetGgwEdit;
    QGroupBox* IdentificationBox;
    QLineEdit* ClinicIdEdit;
    QLineEdit* PatientIdEdit;
    QLineEdit* SourceIdEdit;
    QPushButton* ChangeIdBtn;
    QMenu* ChangeIdMenu;
    QAction* ChangePatientIdItem;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FormCreate();
    void PatientToView();
    void ViewToPatient();
    // Asks for a free ID when the database does not make one, then inserts; false when the
    // user cancelled the ID prompt.
    bool InsertPatient();
    // The ID typed for the insert that failed last is not refused as taken: its answer may have
    // been lost after the patient was stored, and the insert run again finds that patient.
    bool AskNewPatientId();
    // An edit box for a text column of the patient, checked against its length on OK.
    QLineEdit* NewPatientEdit(const char* Name, const char* Column, int32_t LabelText);
    // False after telling the user of the first box whose text is longer than its column keeps;
    // that box gets the focus with the characters beyond the limit selected.
    bool TextsFitTheirColumns();
    void ChangeLinkId();
    void ChangeOwnId();

    TPatientFormSettings settings_;
    IntfPtr<IObDbProperties> properties_;
    IntfPtr<IO3DbReadConnection> read_;
    IntfPtr<IO3DbUpdateConnection> update_;
    IntfPtr<IO3DbUpdatePatientIdConnection> updateId_;
    IntfPtr<IO3DbInsertConnection> insert_;
    IntfPtr<IO3DbPatientLinkConnection> link_;
    bool hasExtPatID_ = false;
    bool newMode_ = false;
    int32_t clinicId_ = 0;
    std::unique_ptr<TDbPatient> patient_;
    std::string openedPatientId_;
    std::string typedId_;   // the answer of the last ID prompt
    std::string failedId_;  // the ID typed for the insert that failed last
    bool idChanged_ = false;
    bool ssnEdited_ = false;
    // The boxes whose texts go to the patient's text columns: the box, the column's length in
    // characters and the language text of its label.
    struct TColumnBox {
        QLineEdit* Edit;
        int32_t Length;
        int32_t LabelText;
    };
    std::vector<TColumnBox> columnBoxes_;
};

}  // namespace orbenta
