/*
 * Shows the clinics as rows of a tree and turns button clicks into calls on the storage
 * interfaces. Execute fills the list, runs the dialog modally and returns the ID held by the
 * current row. The selection is the shared state: handlers take their clinic from it, and a change
 * of it runs ClinicSelected, which refreshes the patient count in the status bar. Steps that reach
 * storage run inside RunStep, so a failure is shown and the dialog stays usable. Setting the
 * default and deleting also pass the gate and are logged once done.
 */
#include "model/ui/DentistListSqlDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbConnection.h"
#include "model/ui/EditClinicSqlDlg.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Item data slot in column 0 that holds the clinic ID as a number; SelectedID and the handlers
// read it there instead of parsing the text of column 1.
constexpr int IdRole = Qt::UserRole;
// Longest name shown in a row, in QString characters; it shortens the display and leaves the
// stored name alone.
constexpr int MaxListName = 50;

// The language text with its first "&" and every "." removed (a menu item's text as a caption).
std::string CaptionOf(std::string Text)
{
    // Just the first "&" goes, while every "." does: "&Clinics & more..." becomes "Clinics &
    // more".
    if (const size_t amp = Text.find('&'); amp != std::string::npos) Text.erase(amp, 1);
    std::erase(Text, '.');
    return Text;
}

// The button belongs to Owner, its Qt parent, which deletes it; callers keep the returned pointer
// for enabling and connecting and must not delete it.
QPushButton* AddButton(QWidget* Owner, QBoxLayout* Layout, const char* Name, const std::string& Text)
{
    auto* button = new QPushButton(Q(Text), Owner);
    button->setObjectName(Name);
    Layout->addWidget(button);
    return button;
}

}  // namespace

// The interfaces are fetched before FormCreate because it enables Add, Delete and Set default by
// testing these pointers.
TDentistListSqlForm::TDentistListSqlForm(QWidget* Parent, TDbConnection& Storage, TCustomIniFile& ProgramSettings,
                                         TFunctionGate Gate)
    : QDialog(Parent), storage_(Storage), settings_(ProgramSettings), gate_(std::move(Gate))
{
    read_ = Storage.GetInterface<IO3DbReadConnection>();
    readAdvanced_ = Storage.GetInterface<IO3DbReadAdvancedConnection>();
    insert_ = Storage.GetInterface<IO3DbInsertConnection>();
    update_ = Storage.GetInterface<IO3DbUpdateConnection>();
    delete_ = Storage.GetInterface<IO3DbDeleteConnection>();
    FormCreate();
}

// The placement is stored in the destructor's body, while the widget still exists, and so however
// the dialog was closed.
TDentistListSqlForm::~TDentistListSqlForm() { StoreFormPlacement(this); }

void TDentistListSqlForm::FormCreate()
{
    setObjectName("DentistListSqlForm");
    setWindowTitle(Q(CaptionOf(GetLangStr(258))));
    ClinicListVt = new QTreeWidget(this);
    ClinicListVt->setObjectName("ClinicListVt");
    ClinicListVt->setRootIsDecorated(false);
    ClinicListVt->setColumnCount(2);
    ClinicListVt->setHeaderLabels({Q(GetLangStr(72)), Q(GetLangStr(344))});

    auto* side = new QVBoxLayout;
    OpenBtn = AddButton(this, side, "OpenBtn", GetLangStr(141));
    OpenBtn->setDefault(true);
    CancelBtn = AddButton(this, side, "CancelBtn", GetLangStr(119));
    HelpBtn = AddButton(this, side, "HelpBtn", GetLangStr(29));
    side->addSpacing(12);
    AddBtn = AddButton(this, side, "AddBtn", GetLangStr(538) + "...");
    EditBtn = AddButton(this, side, "EditBtn", GetLangStr(123) + "...");
    DeleteBtn = AddButton(this, side, "DeleteBtn", GetLangStr(12));
    SetDefaultBtn = AddButton(this, side, "SetDefaultBtn", GetLangStr(505));
    side->addStretch();
    HelpBtn->setIcon(QIcon::fromTheme("help-contents"));

    auto* body = new QHBoxLayout;
    body->addWidget(ClinicListVt, 1);
    body->addLayout(side);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(StatusBar);

    // An interface that storage does not provide is a null pointer, and its button stays disabled
    // for the life of the form; the handlers test the pointer again because they are public and
    // can be called without the button.
    AddBtn->setEnabled(static_cast<bool>(insert_));
    DeleteBtn->setEnabled(static_cast<bool>(delete_));
    SetDefaultBtn->setEnabled(static_cast<bool>(readAdvanced_));

    connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(SetDefaultBtn, &QPushButton::clicked, this, [this] { SetDefaultBtnClick(); });
    connect(ClinicListVt, &QTreeWidget::itemDoubleClicked, this, [this] { ClinicListViewClinicListVtDblClick(); });
    // Connected before any row exists, so the selection made by LoadClinics already fills the
    // status bar.
    connect(ClinicListVt, &QTreeWidget::currentItemChanged, this, [this] { ClinicSelected(); });
    RestoreFormPlacement(this);
}

QTreeWidgetItem* TDentistListSqlForm::AddRow(const std::string& Name, int32_t ID)
{
    // Constructing the item with the tree as parent appends it as the last row and gives the tree
    // ownership.
    auto* item = new QTreeWidgetItem(ClinicListVt);
    item->setText(0, Q(Name).left(MaxListName));
    item->setText(1, QString::number(ID));
    item->setData(0, IdRole, ID);
    return item;
}

// Rebuilds the list from storage and selects the row whose ID is SelectID; if none matches, no row
// is selected here. Storage errors pass to the caller, which is why Execute wraps the call in
// RunStep.
void TDentistListSqlForm::LoadClinics(int32_t SelectID)
{
    ClinicListVt->clear();
    if (!read_) return;
    // The data set may be null, which counts as an empty list; Next has to follow ReadCurrent, as
    // the record is read from the current position.
    for (IntfPtr<IObDbDataSet> clinics = read_->ClinicsLoad(); clinics && !clinics->Eof(); clinics->Next()) {
        TDbClinic clinic;
        clinics->ReadCurrent(clinic);
        QTreeWidgetItem* item = AddRow(clinic.Data()->ClinicName, clinic.Data()->ClinicID);
        if (clinic.Data()->ClinicID == SelectID) ClinicListVt->setCurrentItem(item);
    }
}

int32_t TDentistListSqlForm::SelectedID() const
{
    const QTreeWidgetItem* item = ClinicListVt->currentItem();
    return item ? item->data(0, IdRole).toInt() : 0;
}

bool TDentistListSqlForm::Execute(int32_t& ClinicID)
{
    // Remembered for DeleteBtnClick, which refuses to delete the default clinic; 1 applies when
    // the ini has no entry.
    defaultClinicID_ = settings_.ReadInteger("Dbase", "DentistID", 1);
    bool loaded = RunStep([&] { LoadClinics(ClinicID); });
    // The order matters: after a failed load the dialog is never opened, and the selection counts
    // only once the dialog was accepted. The rows outlive exec, so SelectedID still works here.
    const bool chosen = loaded && exec() == QDialog::Accepted && SelectedID() != 0;
    ClinicID = chosen ? SelectedID() : 0;
    return chosen;
}

void TDentistListSqlForm::OpenBtnClick()
{
    // Without a selection the dialog stays open, so accepting it this way means there is a clinic
    // to return.
    if (SelectedID() != 0) accept();
}

void TDentistListSqlForm::ClinicListViewClinicListVtDblClick() { OpenBtnClick(); }

void TDentistListSqlForm::HelpBtnClick()
{
    if (OnHelp) OnHelp();
}

// Needs readAdvanced_ to be set; both callers test it first.
int32_t TDentistListSqlForm::PatientCount(int32_t ClinicID)
{
    // Held in a local so that the hourglass is released on return and also when the query throws.
    IntfPtr<IInterface> hourglass = AutoHourGlass();
    return readAdvanced_->ClinicPatientCount(ClinicID);
}

void TDentistListSqlForm::ClinicSelected()
{
    // Cleared first, so the count of the previous clinic does not remain when nothing is selected
    // or the query fails.
    StatusBar->clearMessage();
    const int32_t id = SelectedID();
    if (id == 0 || !readAdvanced_) return;
    RunStep([&] { StatusBar->showMessage(Q(Format("%d patients", PatientCount(id)))); });
}

void TDentistListSqlForm::SetDefaultBtnClick()
{
    const int32_t id = SelectedID();
    if (id == 0 || !readAdvanced_) return;
    RunStep([&] {
        // A clinic without patients ends the step here, before the gate is asked, so neither a
        // message nor a log record follows.
        if (PatientCount(id) <= 0) return;
        const std::string attempt = Format("Set default clinic %d", id);
        if (!GateFunction(gate_, FuncClinicDatabase, id, attempt)) return;
        settings_.WriteInteger("Dbase", "DentistID", id);
        // The file is written before the member changes and the success is logged; if writing
        // throws, defaultClinicID_ keeps the old clinic and no "done" record appears.
        settings_.UpdateFile();
        defaultClinicID_ = id;
        LogGatedChange(FuncClinicDatabase, id, attempt);
        ShowInfoMsg(GetLangStr(506) + " " + std::to_string(id) + ".");
    });
}

void TDentistListSqlForm::AddBtnClick()
{
    if (!insert_) return;
    RunStep([&] {
        TEditClinicSqlForm editor(this, storage_, gate_);
        std::unique_ptr<TDbClinic> clinic = editor.ExecuteNew();
        if (!clinic) return;
        // Making the new row current also triggers ClinicSelected through the tree's signal.
        ClinicListVt->setCurrentItem(AddRow(clinic->Data()->ClinicName, clinic->Data()->ClinicID));
    });
}

void TDentistListSqlForm::EditBtnClick()
{
    QTreeWidgetItem* item = ClinicListVt->currentItem();
    if (!item) return;
    RunStep([&] {
        int32_t id = item->data(0, IdRole).toInt();
        // Two results come back from the editor: a record if the user saved, and idChanged if the
        // ID was changed in storage, which holds even when the editor was then cancelled.
        bool idChanged = false;
        TEditClinicSqlForm editor(this, storage_, gate_);
        std::unique_ptr<TDbClinic> clinic = editor.ExecuteEdit(id, idChanged);
        if (clinic) item->setText(0, Q(clinic->Data()->ClinicName).left(MaxListName));
        // With a cancelled editor and an ID changed from 3 to 12, the name stays but the row must
        // take 12, or later actions would address clinic 3.
        if (clinic || idChanged) {
            item->setData(0, IdRole, id);
            item->setText(1, QString::number(id));
            // Called directly because the current row is still the same one, so the tree sends no
            // signal.
            ClinicSelected();
        }
    });
}

void TDentistListSqlForm::DeleteBtnClick()
{
    QTreeWidgetItem* item = ClinicListVt->currentItem();
    if (!item || !delete_) return;
    RunStep([&] {
        const int32_t id = item->data(0, IdRole).toInt();
        const std::string attempt = Format("Delete clinic %d", id);
        // The gate comes before the other checks, so a refused attempt is logged whatever state
        // the clinic is in.
        if (!GateFunction(gate_, FuncClinicDatabase, id, attempt)) return;
        if (id == defaultClinicID_) {
            ShowErrorMsg(GetLangStr(115));
            return;
        }
        if (read_) {
            IntfPtr<IObDbDataSet> patients = read_->SelectPatientList(id);
            // One patient is enough to block the deletion; the first one found is named in the
            // message.
            if (patients && !patients->Eof()) {
                TDbPatient patient;
                patients->ReadCurrent(patient);
                std::string caption;
                FormatPatientCaptionByRights(patient.Data().PatientSrcID, patient.Data().FirstName,
                                             patient.Data().LastName, caption, 0);
                ShowErrorMsg(Format(GetLangStr(116), caption));
                return;
            }
        }
        TDbClinic clinic;
        if (read_) read_->ClinicLoad(id, clinic);
        if (AppMessageDlg(Format(GetLangStr(117), clinic.Data()->ClinicName), TMsgDlgType::mtConfirmation, mbOKCancel,
                          0) != mrOk)
            return;
        // Storage goes first: if it throws, the row stays and no "done" record is written.
        delete_->DeleteClinic(id);
        LogGatedChange(FuncClinicDatabase, id, attempt);
        // Taken before the row is deleted, since the item cannot be looked up afterwards.
        const int index = ClinicListVt->indexOfTopLevelItem(item);
        delete item;
        const int count = ClinicListVt->topLevelItemCount();
        // Selects the row that moved into the gap, or the new last one: of four rows, deleting
        // index 1 selects index 1 again, deleting index 3 leaves a count of 3 and selects index 2.
        if (count > 0) ClinicListVt->setCurrentItem(ClinicListVt->topLevelItem(index < count ? index : count - 1));
    });
}

}  // namespace orbenta
