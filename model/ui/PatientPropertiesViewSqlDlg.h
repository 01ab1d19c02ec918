// The read-only view of one patient's fields, with the notes and the diagnosis on pages of their
// own. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace orbenta {

class TDbPatient;

class TPatientPropertiesSqlForm : public QDialog {
public:
    explicit TPatientPropertiesSqlForm(QWidget* Parent);
    ~TPatientPropertiesSqlForm() override;

    // Fills the view from Patient (the caller's) and shows it modally.
    void ShowPatient(const TDbPatient& Patient);
    // Fills the view without showing it.
    void LoadPatient(const TDbPatient& Patient);

    QLabel* DentistIDValueLabel;
    QLabel* PatientIDValueLabel;
    QLabel* SourceIDValueLabel;
    QLabel* FirstLastValueLabel;
    QLabel* OrderNumberValueLabel;
    QLabel* AddressValueLabel;
    QLabel* ZipCityValueLabel;
    QLabel* TelephoneValueLabel;
    QLabel* FaxValueLabel;
    QLabel* EmailValueLabel;
    QLabel* SsnNumberValueLabel;
    QLabel* GenderValueLabel;
    QLabel* BirthdateValueLabel;
    QLabel* CountryValueLabel;
    QLabel* StatusIndexValueLabel;
    QTabWidget* NotesPageControl;
    QWidget* RegistrationPage;
    QWidget* patnotespage;
    QWidget* patdiagnosepage;
    QPlainTextEdit* NotesMemo;
    QPlainTextEdit* DiagnoseMemo;
    QPushButton* CloseBtn;

private:
    void FormCreate();
};

// The text of a patient status: 300 "Treated", 350 "Untreated", 400 "Undiagnosed", 700 "Casus",
// -999 "Undefined" (language texts); empty for any other value.
std::string PatientStatusText(int32_t StatusIndex);

}  // namespace orbenta
