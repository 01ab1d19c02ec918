// The transport import wizard: one patient package of a received transport package goes into the
// local archive. Page 0 shows what arrived, page 1 asks where the images go (a patient found or
// created from the package, a patient the user picks, the open patient), page 2 lets the user pick
// the clinic and patient, page 3 tells how many images were imported and skipped. Images whose GUID
// the target patient already has are skipped, so importing a package again stores nothing twice.
//
// A clinic or patient is only created after the user confirms it in a box naming it: a package
// from outside must not add records to the archive unseen.
//
// The caller owns the package and the patient package; the wizard takes over the image data blocks
// it stores. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/records/DentistData.h"
#include "platform/rtl/DateTime.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QComboBox;
class QTreeWidget;

namespace orbenta {

class IImportObdHost;
class TDbConnection;
class TO3BitmapWindow;
class TO3PhotoListBox;
class TPatientData;
class TPatientPkg;
class TPhoto;
class TPhotoData;
class TPhotoTransport;

// One clinic of the patient selection page.
struct TDentInfo {
    int32_t ClinicID = 0;
    std::string ClinicName;
    std::string LocalDbPath;
};

// One patient of the patient selection page.
struct TSearchPatient {
    std::string PatientID;
    std::string PatientSrcID;
    std::string FirstName;
    std::string LastName;
    TDateTime BirthDate = 0;
    std::string BirthDateText;  // short date format; empty when the date is 0
    int32_t PhotoDb = 0;
};

// Page 0: the package as received.
class TObdViewImagesFrame : public QWidget {
public:
    explicit TObdViewImagesFrame(QWidget* Parent);
    ~TObdViewImagesFrame() override;
    void ShowPackage(const TPhotoTransport& Transport, TPatientPkg& Package);
    void PhotoListBoxClick();

    QLineEdit* FromEdit;
    QLineEdit* PatientEdit;
    QLineEdit* BirthDateEdit;
    QLineEdit* ZipEdit;
    QPlainTextEdit* NotesMemo;
    TO3PhotoListBox* PhotoListBox;
    TO3BitmapWindow* ImageWindow;

private:
    TPatientPkg* package_ = nullptr;
};

// Page 1: where the images go.
class TInsertOptionsFrame : public QWidget {
public:
    explicit TInsertOptionsFrame(QWidget* Parent);
    QRadioButton* AutoCreatePatBtn;
    QRadioButton* SelectExistingPatBtn;
    QRadioButton* CurrentPatientPatBtn;
};

// Page 2: the clinic and patient the user picks (also the source patient of the image move).
class TSelectPatientFrame : public QWidget {
public:
    TSelectPatientFrame(QWidget* Parent, IImportObdHost& Host);
    // Storage: the open storage, none before the database is open.
    TSelectPatientFrame(QWidget* Parent, std::function<TDbConnection*()> Storage);
    ~TSelectPatientFrame() override;
    // Starts on the package's last name and the workstation's clinic.
    void ShowPackage(const TPatientPkg& Package);
    // Clears the lists, sets the search text and loads the clinics once the page is on screen,
    // choosing ClinicId's.
    void Start(const std::string& SearchText, int32_t ClinicId);
    // Loads the clinics once the page is on screen (posted by Start).
    void LoadClinics();
    void DentistCboChange();
    void PatFilterEditChange();
    void PatientsGridChange();
    // Rebuilds the grid from the search text; the patient with KeepPatientID stays selected.
    void ApplyFilter(const std::string& KeepPatientID);

    const TDentInfo* SelectedClinic() const;
    const TSearchPatient* SelectedPatient() const;

    QComboBox* DentistCbo;
    QLineEdit* PatFilterEdit;
    QLineEdit* CurPatientEdit;
    QTreeWidget* PatientsGrid;
    TO3PhotoListBox* ThumbListBox;
    // A patient the list leaves out (none when unset).
    std::function<bool(int32_t ClinicID, const std::string& PatientID)> LeaveOut;

private:
    std::function<TDbConnection*()> storage_;
    int32_t preselectedClinic_ = 1;
    std::vector<TDentInfo> clinics_;
    std::vector<TSearchPatient> patients_;
    std::vector<std::unique_ptr<TPhotoData>> thumbnails_;
};

// Page 3: the result.
class TImagesInsertedFrame : public QWidget {
public:
    explicit TImagesInsertedFrame(QWidget* Parent);
    QLabel* ImportedLbl;
    QLabel* SkippedLbl;
};

class TImportObdWizardForm : public QDialog {
public:
    TImportObdWizardForm(QWidget* Owner, IImportObdHost& Host);
    ~TImportObdWizardForm() override;

    // Starts at page 0 with both counts 0, shows the wizard modally; true when it was closed with
    // OK from page 3.
    bool SetTransport(TPhotoTransport& Transport, TPatientPkg& Package);

    int32_t Page() const { return page_; }
    int32_t InsertedCount() const { return inserted_; }
    int32_t SkippedCount() const { return skipped_; }

    void NextBtnClick();
    void BackBtnClick();
    void CancelBtnClick();
    void UpdateButtons();

    // The steps of an import (public for the main window's own checks in tests).
    bool FindOrCreateClinic();
    // The package's patient opened: the stored one when its number, names and birth date agree
    // (case and accents apart), else, after asking, a new one; or the user chooses one, or none.
    enum class TFoundPatient { Opened, Choose, None };
    TFoundPatient FindOrCreatePatient(const TPatientData& Patient);
    bool ImportIntoCurrentPatient();

    QPushButton* NextBtn;
    QPushButton* BackBtn;
    QPushButton* CancelBtn;
    TObdViewImagesFrame* ViewImagesFrame;
    TInsertOptionsFrame* InsertOptionsFrame;
    TSelectPatientFrame* SelectPatientFrame;
    TImagesInsertedFrame* ImagesInsertedFrame;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void ShowPage();
    bool InsertImages();
    void AddTransportNote();

    IImportObdHost& host_;
    QStackedWidget* pages_;
    TPhotoTransport* transport_ = nullptr;
    TPatientPkg* package_ = nullptr;
    int32_t page_ = 0;
    int32_t inserted_ = 0;
    int32_t skipped_ = 0;
};

}  // namespace orbenta
