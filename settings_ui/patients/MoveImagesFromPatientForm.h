// The dialog that moves 2D images stored under the wrong patient into the open patient: the user
// picks a clinic and a source patient (with a search filter), sees the source's images and moves
// the selected ones or all of them; a source left without images may then be removed. The moves
// are the storage's (IO3DbMoveImageConnection); each is written to the user log. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QPushButton;

namespace orbenta {

class TDbConnection;
class TSelectPatientFrame;

// What the dialog needs of the main window.
struct TMoveImagesTarget {
    TDbConnection* Storage = nullptr;  // the storage controller; outlives the dialog
    // The open patient of the current clinic, which receives the images.
    int32_t ClinicID = 0;
    std::string PatientID;    // padded key form
    std::string PatientLink;  // the displayed patient id
    // Reads the open patient again once images were moved (also when a later one failed).
    std::function<void()> RefreshPatient;
};

class TMoveImagesFromPatientForm : public QDialog {
public:
    TMoveImagesFromPatientForm(QWidget* Parent, TMoveImagesTarget Target);
    ~TMoveImagesFromPatientForm() override;

    // Starts on SearchText with ClinicID chosen once the clinics are read, and shows the dialog
    // modally; the modal result (mrYes after "Move selected", mrAll after "Move all").
    int Execute(int32_t ClinicID, const std::string& SearchText);

    // Move the selected or all listed images of the chosen source patient; then the dialog closes.
    void MoveSelectedBtnClick();
    void MoveAllBtnClick();

    TSelectPatientFrame* PatientFrame;  // DentistCbo, PatFilterEdit, PatientsGrid, CurPatientEdit, ThumbListBox
    QPushButton* MoveSelectedBtn;
    QPushButton* MoveAllBtn;
    QPushButton* CloseBtn;

private:
    // The move, its error shown; the open patient is read again when any image was moved.
    void RunMove(bool All);
    void MoveImages(bool All);
    // After the last image left: offers to remove the source patient.
    void OfferSourceRemoval(int32_t ClinicID, const std::string& PatientID, const std::string& PatientLink);

    TMoveImagesTarget target_;
    int moved_ = 0;  // images moved by the last move
};

}  // namespace orbenta
