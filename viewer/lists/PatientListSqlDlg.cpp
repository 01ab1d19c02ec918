/*
 * Runs the modal patient picker around TPatientsListViewFrame, which holds the rows and the focus,
 * while the form adds the buttons, the prompts and the database writes. SelectPatient sets clinic
 * and patient, connects the frame and calls exec; the first show event then queues LoadList.
 * Buttons, double clicks and the Delete key end in the same click methods, which work on the
 * frame's focused row and bring the list in line after the database has changed. clinicId_ is
 * shared by these steps and follows a clinic switch, so the caller gets it back even after Cancel.
 */
#include "viewer/lists/PatientListSqlDlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbConnection.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/lists/PatientListModel.h"
#include "viewer/lists/PatientsListViewFrame.h"
#include "viewer/lists/SelDentSmallSql.h"

namespace orbenta {

namespace {

// Deleting patients ("Patient-Delete").
constexpr int32_t FuncDeletePatient = 2003;
// Masks for TPatientsListViewFrame::Connect, which hides a column whose tag bit is missing. 510
// has the bits 2 to 256 set; 478 is 510 - 32, so the column with tag 32 is hidden.
constexpr int32_t AllColumns = 510;
constexpr int32_t AllButSourceId = 478;

// The stored values in the order of their sort keys.
constexpr int32_t kSortKeys[] = {pcFirstName, pcLastName, pcBirthDate, pcPatientID, pcChanged, pcSourceID, pcPhotoDb,
                                 pcStatus};
// Position of pcPatientID in kSortKeys. Positions are what the settings hold, so reordering the
// table would change the meaning of values already saved.
constexpr int32_t kStoredPatientId = 3;

QPushButton* AddButton(QWidget* Owner, QVBoxLayout* Column, const char* Name, const std::string& Text, const char* Icon)
{
    auto* button = new QPushButton(Q(Text), Owner);
    button->setObjectName(Name);
    if (Icon) button->setIcon(QIcon::fromTheme(Icon));
    Column->addWidget(button);
    return button;
}

}  // namespace

// A value outside the table, such as -1 or 8, gives pcPatientID, so an odd setting still yields a
// usable key; 1 gives pcLastName.
int32_t PatientSortKeyOfStored(int32_t Stored)
{
    return Stored >= 0 && Stored < int32_t(std::size(kSortKeys)) ? kSortKeys[Stored] : pcPatientID;
}

// Searches the same table backwards; a key that is not in it is stored as 3, which reads back as
// pcPatientID.
int32_t StoredOfPatientSortKey(int32_t SortKey)
{
    for (int32_t stored = 0; stored < int32_t(std::size(kSortKeys)); ++stored)
        if (kSortKeys[stored] == SortKey) return stored;
    return kStoredPatientId;
}

TPatientListSqlForm::TPatientListSqlForm(QWidget* Parent, TDbConnection& Storage, const TPatientFormSettings& Settings)
    : QDialog(Parent), storage_(Storage), settings_(Settings)
{
    // These pointers can be empty when the database does not offer an interface, so the methods
    // test them before use.
    read_ = Storage.GetInterface<IO3DbReadConnection>();
    readAdvanced_ = Storage.GetInterface<IO3DbReadAdvancedConnection>();
    insert_ = Storage.GetInterface<IO3DbInsertConnection>();
    update_ = Storage.GetInterface<IO3DbUpdateConnection>();
    delete_ = Storage.GetInterface<IO3DbDeleteConnection>();
    setObjectName("PatientListSqlForm");
    Frame = new TPatientsListViewFrame(this);
    Frame->setObjectName("Frame");
    auto* side = new QVBoxLayout;
    SelectBtn = AddButton(this, side, "SelectBtn", GetLangStr(136), "dialog-ok");
    SelectBtn->setDefault(true);
    CancelBtn = AddButton(this, side, "CancelBtn", GetLangStr(119), "dialog-cancel");
    HelpBtn = AddButton(this, side, "HelpBtn", GetLangStr(29), "help-contents");
    side->addSpacing(12);
    AddBtn = AddButton(this, side, "AddBtn", GetLangStr(538) + "...", "list-add");
    EditBtn = AddButton(this, side, "EditBtn", GetLangStr(123) + "...", "document-properties");
    DeleteBtn = AddButton(this, side, "DeleteBtn", GetLangStr(12), "edit-delete");
    side->addSpacing(12);
    SelectClinicBtn = AddButton(this, side, "SelectClinicBtn", GetLangStr(663), "go-home");
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Frame, 1);
    layout->addLayout(side);

    connect(SelectBtn, &QPushButton::clicked, this, [this] { SelectBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (OnHelp) OnHelp();
    });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(SelectClinicBtn, &QPushButton::clicked, this, [this] { SelectClinicBtnClick(); });
    // The double-clicked row is already the current one, so SelectBtnClick finds it through the
    // frame and the arguments are not needed.
    Frame->OnOpenPatient = [this](int32_t, int) { SelectBtnClick(); };
    Frame->OnListKey = [this](int32_t ClinicID, Qt::KeyboardModifiers Shift, int Key, int Row) {
        // With the button disabled, the Delete key is passed on to OnPatientKey like other keys.
        if (Key == Qt::Key_Delete && DeleteBtn->isEnabled()) {
            DeleteBtnClick();
            return;
        }
        if (OnPatientKey) OnPatientKey(*this, ClinicID, Shift, Key, Row);
    };
    RestoreFormPlacement(this);
}

TPatientListSqlForm::~TPatientListSqlForm() { StoreFormPlacement(this); }

bool TPatientListSqlForm::SelectPatient(bool ShowSourceId, int32_t& ClinicID, std::string& PatientID)
{
    clinicId_ = ClinicID;
    patientId_ = PatientID;
    // Makes the next show event load the list again, so the same form can serve several calls.
    listLoaded_ = false;
    Frame->Connect(storage_, ShowSourceId ? AllColumns : AllButSourceId, true);
    AddBtn->setEnabled(static_cast<bool>(insert_));
    // Needs both the program setting and the user's right. DeleteBtnClick and the Delete key test
    // the button's state, so this is the one place that decides.
    DeleteBtn->setEnabled(settings_.EnableDeletePhotos && IsRoleFunctionAllowed(FuncDeletePatient));
    ShowCaption();
    // The frame keeps its rows after exec returns, so the focused patient can still be read here.
    const bool chosen = exec() == QDialog::Accepted && Frame->GetFocusedInfo();
    PatientID = chosen ? Frame->GetFocusedInfo()->PatientID : std::string();
    ClinicID = clinicId_;
    // Before a load, loadedSortKey_ would belong to an earlier call. The key is stored after
    // Cancel too, and a clinic switch, which loads by pcPatientID, can be what changed it.
    if (listLoaded_ && Frame->SortKey() != loadedSortKey_) StoreSortKey(Frame->SortKey());
    return chosen;
}

// The list is read once the dialog shows, so a large clinic does not keep it from appearing.
void TPatientListSqlForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (listLoaded_) return;
    // Set before the timer fires, so another show event in the meantime queues no second load.
    listLoaded_ = true;
    QTimer::singleShot(0, this, [this] { RunStep([this] { LoadList(); }); });
}

void TPatientListSqlForm::LoadList()
{
    loadedSortKey_ = ReadStoredSortKey();
    Frame->LoadPatients(clinicId_, patientId_, loadedSortKey_);
}

void TPatientListSqlForm::ShowCaption()
{
    std::string name;
    if (read_) {
        TDbClinic clinic;
        read_->ClinicLoad(clinicId_, clinic);
        name = clinic.Data()->ClinicName;
    }
    setWindowTitle(Q(GetLangStr(332) + " " + name));
}

int32_t TPatientListSqlForm::ReadStoredSortKey() const
{
    // With no settings manager, no file or no value, 1 stays and the list is sorted by pcLastName;
    // a stored value out of range ends at pcPatientID instead.
    int32_t stored = 1;
    if (ObSettingsMgr)
        if (std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER))
            stored = ini->ReadInteger("Settings", "LastPatientSort", 1);
    return PatientSortKeyOfStored(stored);
}

void TPatientListSqlForm::StoreSortKey(int32_t SortKey) const
{
    if (!ObSettingsMgr) return;
    std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
    if (!ini) return;
    ini->WriteInteger("Settings", "LastPatientSort", StoredOfPatientSortKey(SortKey));
    // Ini classes that buffer their writes bring them to the file only with this call.
    ini->UpdateFile();
}

void TPatientListSqlForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        if (OnHelp) OnHelp();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TPatientListSqlForm::SelectBtnClick()
{
    // With no focused row the dialog stays open.
    if (Frame->GetFocusedInfo()) accept();
}

void TPatientListSqlForm::AddBtnClick()
{
    if (!insert_) return;
    RunStep([this] {
        TEditPatientSqlForm editor(this, storage_, settings_);
        // NewPatient returns null when no patient was created; the list then stays as it is.
        if (std::unique_ptr<TDbPatient> patient = editor.NewPatient(clinicId_)) Frame->AddPatient(*patient);
    });
}

void TPatientListSqlForm::EditBtnClick()
{
    const TPatientInfo* info = Frame->GetFocusedInfo();
    if (!info) return;
    // The ID is copied because info points into the model, whose row is refilled below.
    RunStep([this, id = info->PatientID] {
        std::string patientId = id;
        bool idChanged = false;
        TEditPatientSqlForm editor(this, storage_, settings_);
        std::unique_ptr<TDbPatient> saved = editor.EditPatient(clinicId_, patientId, idChanged);
        if (saved) {
            Frame->RefillFocused(*saved);
        } else if (idChanged && read_) {
            // The change was written at once: the row shows what is stored now.
            TDbPatient stored;
            if (read_->SelectPatient(clinicId_, patientId, stored, true)) Frame->RefillFocused(stored);
        }
        // The old ID no longer exists in the database, whether or not the rest of the edit was
        // saved.
        if (idChanged) patientId_ = patientId;
        Frame->RefreshFocused();
    });
}

// Asks the database for the number if it can tell, otherwise steps through the 2D images and
// counts them. With neither interface the result is 0, and DeleteBtnClick then asks one question
// instead of two.
int32_t TPatientListSqlForm::CountImages(const std::string& PatientID) const
{
    if (readAdvanced_) return readAdvanced_->PatientImageCount(clinicId_, PatientID);
    int32_t count = 0;
    if (read_)
        for (IntfPtr<IObDbDataSet> images = read_->SelectPatientImages2D(clinicId_, PatientID, 0); images && !images->Eof();
             images->Next())
            ++count;
    return count;
}

void TPatientListSqlForm::DeleteBtnClick()
{
    if (!DeleteBtn->isEnabled() || !delete_) return;
    const TPatientInfo* focused = Frame->GetFocusedInfo();
    if (!focused) return;
    // A copy, since DeleteFocused removes the row that focused points to while the values are
    // still in use.
    const TPatientInfo info = *focused;
    const int row = Frame->Tree()->currentIndex().row();
    // The lambda refers to local variables, so it has to finish before this method returns.
    RunStep([&] {
        std::string caption;
        FormatPatientCaptionByRights(info.PatientLink, info.FirstName, info.LastName, caption, 0);
        if (AppMessageDlg(Format(GetLangStr(106), caption), TMsgDlgType::mtConfirmation,
                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel}, 0) != mrYes)
            return;
        const int32_t images = CountImages(info.PatientID);
        // A patient with images needs a second Yes: with 3 images both questions appear, with 0
        // just the first. Any other answer leaves before something has changed.
        if (images >= 1 &&
            AppMessageDlg(Format(GetLangStr(1213), caption, images) + ".\n\n" + GetLangStr(1214), TMsgDlgType::mtConfirmation,
                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
            return;
        // The order matters: the hook runs while the patient still exists, and the row goes last,
        // so an exception from DeletePatient leaves it in the list.
        if (OnBeforeDeletePatient) OnBeforeDeletePatient(*this, clinicId_, row);
        delete_->DeletePatient(clinicId_, info.PatientID, info.PatientLink);
        Frame->DeleteFocused();
    });
}

void TPatientListSqlForm::SelectClinicBtnClick()
{
    RunStep([this] {
        TSelDentSmallSqlDlg clinics(this, storage_);
        // The dialog works on a copy, so cancelling it leaves clinicId_ and the list untouched.
        int32_t clinicId = clinicId_;
        if (!clinics.SelectClinic(clinicId)) return;
        clinicId_ = clinicId;
        patientId_.clear();
        Frame->LoadPatients(clinicId_, std::string(), pcPatientID);
        ShowCaption();
    });
}

}  // namespace orbenta
