/*
 * Lets the user pick a source patient in the embedded frame and moves that patient's images to the
 * target given at construction. Both move buttons go through RunMove, which runs MoveImages as a
 * guarded step and then refreshes the open patient if the counter shows that something moved.
 * MoveImages checks the choice, asks for confirmation, moves image by image and finally offers to
 * remove a source that the storage reports as empty. The dialog closes after either button.
 */
#include "settings_ui/patients/MoveImagesFromPatientForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

#include "exchange/import/ImportObdWizardForm.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/ui/DialogParts.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/ui/DialogSupport.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta {

namespace {

constexpr int32_t TextMoveSelected = 1721;
constexpr int32_t TextMoveAll = 1722;
constexpr int32_t TextCaption = 1723;
constexpr int32_t TextClose = 371;
constexpr int32_t TextRemoveEmptiedSource = 1724;
constexpr int32_t TextFileDatabaseNotMoved = 2148;

}  // namespace

TMoveImagesFromPatientForm::TMoveImagesFromPatientForm(QWidget* Parent, TMoveImagesTarget Target)
    : QDialog(Parent), target_(std::move(Target))
{
    setObjectName("MoveImagesFromPatientForm");
    setWindowTitle(LangText(TextCaption));
    TDbConnection* storage = target_.Storage;
    // The frame asks for the storage through a function; the pointer is captured by value, so the
    // lambda does not depend on the local variable.
    PatientFrame = new TSelectPatientFrame(this, [storage] { return storage; });
    PatientFrame->ThumbListBox->SetMultiSelect(true);
    // The open patient is the target, never a source.
    PatientFrame->LeaveOut = [this](int32_t ClinicID, const std::string& PatientID) {
        // Both parts must match: the same PatientID in another clinic is a different patient and
        // stays available as a source.
        return ClinicID == target_.ClinicID && PatientID == target_.PatientID;
    };
    MoveSelectedBtn = DialogButton("go-next", LangText(TextMoveSelected), "MoveSelectedBtn", this);
    MoveAllBtn = DialogButton("go-last", LangText(TextMoveAll), "MoveAllBtn", this);
    CloseBtn = DialogButton("window-close", LangText(TextClose), "CloseBtn", this);
    MoveAllBtn->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MoveSelectedBtn);
    buttons->addWidget(MoveAllBtn);
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PatientFrame, 1);
    layout->addLayout(buttons);
    connect(MoveSelectedBtn, &QPushButton::clicked, this, [this] { MoveSelectedBtnClick(); });
    connect(MoveAllBtn, &QPushButton::clicked, this, [this] { MoveAllBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    RestoreFormPlacement(this);
}

TMoveImagesFromPatientForm::~TMoveImagesFromPatientForm() { StoreFormPlacement(this); }

// The frame is started before exec, which blocks until the dialog closes. Close gives the rejected
// result, 0.
int TMoveImagesFromPatientForm::Execute(int32_t ClinicID, const std::string& SearchText)
{
    PatientFrame->Start(SearchText, ClinicID);
    return exec();
}

// The result names the button used, not the outcome: it is the same when the confirmation was
// declined or nothing was moved.
void TMoveImagesFromPatientForm::MoveSelectedBtnClick()
{
    RunMove(false);
    done(mrYes);
}

void TMoveImagesFromPatientForm::MoveAllBtnClick()
{
    RunMove(true);
    done(mrAll);
}

// The count is a member so that it outlives a failure inside MoveImages. If the third of five
// images fails, moved_ is 2 and the open patient is still refreshed.
void TMoveImagesFromPatientForm::RunMove(bool All)
{
    moved_ = 0;
    RunStep([&] { MoveImages(All); });
    // Also after a failure: the images moved before it are the open patient's.
    if (moved_ > 0 && target_.RefreshPatient) target_.RefreshPatient();
}

void TMoveImagesFromPatientForm::MoveImages(bool All)
{
    const TSearchPatient* source = PatientFrame->SelectedPatient();
    const TDentInfo* clinic = PatientFrame->SelectedClinic();
    TO3PhotoListBox* thumbs = PatientFrame->ThumbListBox;
    if (source == nullptr || clinic == nullptr) return;
    // Only "Move selected" needs a selection; "Move all" ignores it.
    if (!All && thumbs->SelectedPhotos().empty()) return;
    // Checked again here although the frame leaves the target out, since moving a patient's images
    // onto the same patient must not start.
    if (clinic->ClinicID == target_.ClinicID && source->PatientID == target_.PatientID) return;
    if (AppMessageDlg(GetLangStr(TextFileDatabaseNotMoved), TMsgDlgType::mtConfirmation, mbYesNo, 0) != mrYes) return;
    TDbConnection* storage = target_.Storage;
    if (storage == nullptr) return;
    const IntfPtr<IO3DbMoveImageConnection> move = storage->GetInterface<IO3DbMoveImageConnection>();
    if (!move) return;
    const IntfPtr<IO3DbReadConnection> read = storage->GetInterface<IO3DbReadConnection>();
    // The read and delete interfaces serve only the removal offer; a storage without them can
    // still move images.
    const IntfPtr<IO3DbDeleteConnection> remove = storage->GetInterface<IO3DbDeleteConnection>();
    // Copies: the frame's records go with their thumbnails.
    const int32_t sourceClinic = clinic->ClinicID;
    const std::string sourceId = source->PatientID;
    const std::string sourceLink = source->PatientSrcID;
    // Taken once before the loop, because removing thumbnails changes the list's own selection.
    // The pointers are only compared afterwards, never followed.
    const std::vector<TPhotoData*> selected = thumbs->SelectedPhotos();
    // Runs from the end because RemoveItem shifts the rows behind it: with rows 0 to 3, removing 2
    // moves 3 down, but 1 and 0, still to come, keep their places.
    for (int index = thumbs->Count() - 1; index >= 0; --index) {
        TPhotoData* photo = thumbs->GetItem(index);
        if (!All && std::find(selected.begin(), selected.end(), photo) == selected.end()) continue;
        std::string newImageId;
        int32_t newVNumber = 0;
        // A failure ends the move here: the images moved before stay moved.
        move->MoveImageToPatient(sourceClinic, sourceId, photo->ImageId, photo->VNumber, target_.ClinicID,
                                 target_.PatientID, true, true, newImageId, newVNumber);
        // Logged after the move, when the new key is known, and before RemoveItem, because photo
        // belongs to the list and must not be read once its row is gone.
        LogMoveImage(sourceClinic, {sourceId, sourceLink}, {photo->ImageId, photo->VNumber}, target_.ClinicID,
                     {target_.PatientID, target_.PatientLink}, {newImageId, newVNumber});
        thumbs->RemoveItem(index);
        ++moved_;
    }
    // The storage is asked instead of counting thumbnails, so the offer depends on what is stored
    // there now. Images left unselected make the query return rows, and the source is then kept
    // without a question.
    if (read && remove) {
        const IntfPtr<IObDbDataSet> rest = read->SelectPatientImages2D(sourceClinic, sourceId, rmSmallThumbnail);
        if (!rest || rest->Eof()) OfferSourceRemoval(sourceClinic, sourceId, sourceLink);
    }
}

// No is the default button, so pressing Enter without reading keeps the patient. The caller has
// already made sure that the delete interface exists, which is why it is used here without a test.
void TMoveImagesFromPatientForm::OfferSourceRemoval(int32_t ClinicID, const std::string& PatientID,
                                                    const std::string& PatientLink)
{
    if (AppMessageDlgEx(GetLangStr(TextRemoveEmptiedSource), TMsgDlgType::mtConfirmation, mbYesNo, 0,
                        TMsgDlgBtn::mbNo) != mrYes)
        return;
    const IntfPtr<IO3DbDeleteConnection> remove = target_.Storage->GetInterface<IO3DbDeleteConnection>();
    remove->DeletePatient(ClinicID, PatientID, PatientLink);
}

}  // namespace orbenta
