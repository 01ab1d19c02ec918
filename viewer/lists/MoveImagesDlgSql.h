// The tool window that moves images of the open patient to another patient: the user picks the
// destination clinic and patient, then drops images on the drop panel; each is moved in the
// database after a confirmation and the move is written to the user log.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Interface.h"

class QByteArray;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;

namespace orbenta {

class TDbConnection;
class TClinicListView;
class TPatientsListViewFrame;

// An image as drag sources hand it over (status view boxes, image windows, the photo list).
struct TDraggedImage {
    static constexpr const char* MimeType = "application/x-orbenta-image";
    int32_t ClinicID = 0;
    std::string PatientID;    // padded key form
    std::string PatientLink;  // the patient's display id
    std::string ImageID;
    int32_t VNumber = 0;
    std::string ImageGuid;

    // "v<number>" when the number is not 0, else the unpadded image id.
    std::string DisplayId() const;
    void Write(QMimeData& Data) const;
    // False when the data holds no image of this form, or one that does not parse.
    static bool Read(const QMimeData& Data, TDraggedImage& Image);
};

struct TPatientInfo;

// A recording of the open patient dragged from another list of the window (the CT list), which the
// window that offers such drags describes and moves itself.
struct TDroppedRecording {
    std::string Name;  // shown in the confirmation
    int32_t ClinicID = 0;
    std::string PatientID;  // the open patient's
};
struct TRecordingDrops {
    std::string MimeType;  // empty: no recordings are accepted
    // What the drag's data names; none when it is no recording of the open patient.
    std::function<std::optional<TDroppedRecording>(const QByteArray& Data)> Describe;
    // The move to the destination patient of clinic ClinicID, whose own file-database folder
    // (possibly empty) is ClinicFilesFolder; true when it was moved.
    std::function<bool(const QByteArray& Data, int32_t ClinicID, const std::string& ClinicFilesFolder,
                       const TPatientInfo& Target)>
        Move;
};

// Raises "Database does not support moving images" when the database cannot move images.
void CheckMoveImagesSupported(TDbConnection& Database);

class TMoveImagesSqlForm : public QWidget {
public:
    // Database outlives the window; the clinic list starts on ClinicID.
    TMoveImagesSqlForm(QWidget* Parent, TDbConnection& Database, int32_t ClinicID);
    ~TMoveImagesSqlForm() override;

    // Moves the image to the focused destination patient, after the checks and the confirmation.
    // True when it was moved.
    bool DropImage(const TDraggedImage& Image);
    // The same for a recording in RecordingDrops' form.
    bool DropRecording(const QByteArray& Data);
    TRecordingDrops RecordingDrops;

    // The main window's part after a move: closing the image where it is shown and taking it off
    // the open patient's list. NewImageID and NewVNumber are the image's keys at its new place.
    std::function<void(const TDraggedImage& Image, const std::string& NewImageID, int32_t NewVNumber)> OnImageMoved;
    // A double click on a destination patient: the main window switches to that clinic and patient.
    std::function<bool(int32_t ClinicID)> GotoDentist;
    std::function<void(int32_t ClinicID, const std::string& PatientID)> OpenPatient;
    // Goes with the window.
    std::function<void()> OnDestroyed;

    TClinicListView* ClinicList;
    TPatientsListViewFrame* PatientList;
    QLineEdit* ClinicEdit;
    QLineEdit* DatabaseEdit;
    QLineEdit* PatientEdit;
    QLabel* DropPanel;
    QPushButton* CloseBtn;
    QPushButton* HelpBtn;
    std::function<void()> OnHelp;

    // Loads the focused clinic's patients.
    void ClinicSelected();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void PatientSelected();
    void PatientDblClick();

    TDbConnection& database_;
    IntfPtr<IO3DbReadConnection> read_;
    IntfPtr<IO3DbReadAdvancedConnection> readAdvanced_;
    IntfPtr<IO3DbMoveImageConnection> move_;
    // The destination patient when it is not the patient of ClinicID and PatientID (after the
    // error box), confirmed with Name shown.
    const TPatientInfo* ConfirmedTarget(int32_t ClinicID, const std::string& PatientID, const std::string& Name);

    int32_t clinicId_ = 0;
    std::string clinicFilesFolder_;
};

}  // namespace orbenta
