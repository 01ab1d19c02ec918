/*
 * Edits one clinic record in a form that serves two modes, a new clinic and an existing one.
 * ExecuteNew and ExecuteEdit set the mode, put a fresh record into clinic_, copy it to the fields
 * with ClinicToView and run the dialog. Saving copies the fields back with ViewToClinic and stores
 * the record, and the dialog closes only if that succeeded. On acceptance clinic_ is moved out to
 * the caller, so each run has to create it anew. Changing the clinic's ID is a separate, gated
 * action that takes effect at once, independent of Save.
 */
#include "model/ui/EditClinicSqlDlg.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <string_view>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// An edit for a text of the clinic record, taking no more than its column holds.
QLineEdit* NewClinicEdit(QWidget* Owner, const char* Name, std::string_view Column)
{
    auto* edit = new QLineEdit(Owner);
    edit->setObjectName(Name);
    // Limited on creation, before ClinicToView puts any text in.
    LimitToColumn(edit, "CLINIC", Column);
    return edit;
}

QLineEdit* AddEdit(QFormLayout* Form, QWidget* Owner, const char* Name, std::string_view Column,
                   const std::string& Label)
{
    QLineEdit* edit = NewClinicEdit(Owner, Name, Column);
    Form->addRow(Q(Label), edit);
    return edit;
}

// An edit with a folder button beside it.
QLineEdit* AddFolderEdit(QFormLayout* Form, QWidget* Owner, const char* Name, std::string_view Column,
                         const std::string& Label, QToolButton*& Button, const char* ButtonName)
{
    // The row layout has no parent yet; adding it to the form below passes ownership on.
    auto* row = new QHBoxLayout;
    QLineEdit* edit = NewClinicEdit(Owner, Name, Column);
    // Button is a reference to the form's member, which FormCreate later connects, so it must be
    // set here.
    Button = new QToolButton(Owner);
    Button->setObjectName(ButtonName);
    Button->setIcon(QIcon::fromTheme("folder-open"));
    row->addWidget(edit);
    row->addWidget(Button);
    Form->addRow(Q(Label), row);
    return edit;
}

}  // namespace

// Interfaces that storage lacks stay null; the Execute methods test them and set up the buttons to
// match. FormCreate builds the widgets once, and the mode is applied later on each run.
TEditClinicSqlForm::TEditClinicSqlForm(QWidget* Parent, TDbConnection& Storage, TFunctionGate Gate)
    : QDialog(Parent), gate_(std::move(Gate)), clinic_(std::make_unique<TDbClinic>())
{
    read_ = Storage.GetInterface<IO3DbReadConnection>();
    readAdvanced_ = Storage.GetInterface<IO3DbReadAdvancedConnection>();
    update_ = Storage.GetInterface<IO3DbUpdateConnection>();
    advancedUpdate_ = Storage.GetInterface<IO3DbAdvancedUpdateConnection>();
    insert_ = Storage.GetInterface<IO3DbInsertConnection>();
    FormCreate();
}

// Counterpart to RestoreFormPlacement, which runs in the Execute methods and not in the
// constructor.
TEditClinicSqlForm::~TEditClinicSqlForm() { StoreFormPlacement(this); }

void TEditClinicSqlForm::FormCreate()
{
    setObjectName("EditClinicSqlForm");
    setWindowTitle(Q(GetLangStr(1021)));
    auto* top = new QFormLayout;
    ClinicNameEdit = AddEdit(top, this, "ClinicNameEdit", "CLINICNAME", GetLangStrColon(72));
    // What a first user need not decide waits behind "Advanced" in a new clinic.
    AdvancedBtn = new QToolButton(this);
    AdvancedBtn->setObjectName("AdvancedBtn");
    AdvancedBtn->setText(Q(GetLangStr(1093)));
    AdvancedBtn->setCheckable(true);
    AdvancedBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    AdvancedBtn->setArrowType(Qt::RightArrow);
    AdvancedPanel = new QWidget(this);
    AdvancedPanel->setObjectName("AdvancedPanel");
    auto* form = new QFormLayout(AdvancedPanel);
    form->setContentsMargins(0, 0, 0, 0);
    // The parent for everything behind "Advanced", so that hiding the panel hides all of these
    // fields in one step.
    QWidget* const panel = AdvancedPanel;
    ClinicDescriptionEdit = AddEdit(form, panel, "ClinicDescriptionEdit", "DESCRIPTION", GetLangStrColon(259));
    ClinicStreetEdit = AddEdit(form, panel, "ClinicStreetEdit", "STREET", GetLangStrColon(157));
    ClinicCityEdit = AddEdit(form, panel, "ClinicCityEdit", "CITY", GetLangStrColon(265));
    ClinicZipEdit = AddEdit(form, panel, "ClinicZipEdit", "ZIP", GetLangStrColon(264));
    ClinicCountryEdit = AddEdit(form, panel, "ClinicCountryEdit", "COUNTRY", GetLangStrColon(263));
    ClinicTelephoneEdit = AddEdit(form, panel, "ClinicTelephoneEdit", "TELEPHONE", GetLangStrColon(160));
    ClinicFaxEdit = AddEdit(form, panel, "ClinicFaxEdit", "FAX", GetLangStrColon(261));
    ClinicEmailEdit = AddEdit(form, panel, "ClinicEmailEdit", "EMAIL", GetLangStrColon(262));
    ClinicLocalDBEdit = AddFolderEdit(form, panel, "ClinicLocalDBEdit", "LOCALDBPATH", GetLangStr(361), SelectDbPathBtn,
                                      "SelectDbPathBtn");
    ClinicLocalFDBEdit =
        AddFolderEdit(form, panel, "ClinicLocalFDBEdit", "LOCALFDBPATH", GetLangStr(962), SelectFdbPathBtn,
                      "SelectFdbPathBtn");
    // The location ID is a number (an integer column), checked when the clinic is saved.
    ClinicLocIDEdit = new QLineEdit(panel);
    ClinicLocIDEdit->setObjectName("ClinicLocIDEdit");
    form->addRow(QStringLiteral("Clinic location ID:"), ClinicLocIDEdit);
    ClinicLocListEdit = AddEdit(form, panel, "ClinicLocListEdit", "CLINICLOCLIST", "Clinic location list:");

    auto* idRow = new QHBoxLayout;
    ClinicIDEdit = new QLineEdit(panel);
    ClinicIDEdit->setObjectName("ClinicIDEdit");
    // Read-only because the ID is changed through mdchangedentiditemClick alone, with its gate and
    // patient check.
    ClinicIDEdit->setReadOnly(true);
    ModifyDentIdBtn = new QPushButton(QStringLiteral("..."), panel);
    ModifyDentIdBtn->setObjectName("ModifyDentIdBtn");
    ModifyDentIdMenu = new QMenu(this);
    ModifyDentIdMenu->setObjectName("ModifyDentIdMenu");
    mdchangedentiditem = ModifyDentIdMenu->addAction(Q(GetLangStr(1226) + "..."));
    mdchangedentiditem->setObjectName("mdchangedentiditem");
    idRow->addWidget(ClinicIDEdit);
    idRow->addWidget(ModifyDentIdBtn);
    form->addRow(Q(GetLangStrColon(344)), idRow);

    TransportLogLabel = new QLabel(Q(GetLangStrColon(319)), panel);
    TransportLogLabel->setObjectName("TransportLogLabel");
    TransportLogMemo = new QPlainTextEdit(panel);
    TransportLogMemo->setObjectName("TransportLogMemo");
    TransportLogMemo->setReadOnly(true);
    form->addRow(TransportLogLabel, TransportLogMemo);

    SaveBtn = new QPushButton(Q(GetLangStr(964)), this);
    SaveBtn->setObjectName("SaveBtn");
    SaveBtn->setDefault(true);
    CancelBtn = new QPushButton(Q(GetLangStr(119)), this);
    CancelBtn->setObjectName("CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(AdvancedBtn, 0, Qt::AlignLeft);
    layout->addWidget(AdvancedPanel);
    layout->addLayout(buttons);
    // A first start shows only the name: the dialog is no narrower than its title.
    ShowWholeTitle(*this);
    // A toggle also refits the window, since the panel takes up or frees most of its height;
    // ShowAdvanced by itself leaves the size alone.
    connect(AdvancedBtn, &QToolButton::toggled, this, [this](bool Shown) {
        ShowAdvanced(Shown);
        adjustSize();
    });

    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ModifyDentIdBtn, &QPushButton::clicked, this, [this] { ModifyDentIdBtnClick(); });
    connect(mdchangedentiditem, &QAction::triggered, this, [this] { mdchangedentiditemClick(); });
    connect(SelectDbPathBtn, &QToolButton::clicked, this, [this] { SelectDbPathBtnClick(); });
    connect(SelectFdbPathBtn, &QToolButton::clicked, this, [this] { SelectFdbPathBtnClick(); });
}

// Sets arrow and panel together but not the button's checked state, so ExecuteEdit can show the
// panel while the button itself is hidden.
void TEditClinicSqlForm::ShowAdvanced(bool Shown)
{
    AdvancedBtn->setArrowType(Shown ? Qt::DownArrow : Qt::RightArrow);
    AdvancedPanel->setVisible(Shown);
}

// Returns the stored clinic with its new ID, or null when it was cancelled or storage cannot
// insert. ProposedName fills the name field and can be changed by the user.
std::unique_ptr<TDbClinic> TEditClinicSqlForm::ExecuteNew(const std::string& ProposedName)
{
    if (!insert_) return nullptr;
    newMode_ = true;
    // A new clinic has no ID to change until it is inserted.
    ModifyDentIdBtn->setVisible(false);
    // Set explicitly because an earlier ExecuteEdit on the same form may have disabled it.
    SaveBtn->setEnabled(true);
    AdvancedBtn->setVisible(true);
    AdvancedBtn->setChecked(false);
    // Needed besides setChecked, which sends no toggled signal when the button is already
    // unchecked, as on the first run.
    ShowAdvanced(false);
    clinic_ = std::make_unique<TDbClinic>();
    clinic_->Data()->ClinicName = ProposedName;
    ClinicToView();
    // Placed once the mode decided what shows.
    RestoreFormPlacement(this);
    if (exec() != QDialog::Accepted) return nullptr;
    // Leaves clinic_ null, so nothing may read the record until the next run creates another.
    return std::move(clinic_);
}

// Inserts a clinic by name without showing the dialog or touching clinic_. There is no RunStep
// here: a storage error reaches the caller as an exception.
std::unique_ptr<TDbClinic> TEditClinicSqlForm::InsertProposed(const std::string& ProposedName)
{
    if (!insert_) return nullptr;
    auto clinic = std::make_unique<TDbClinic>();
    clinic->Data()->ClinicName = ProposedName;
    int32_t id = 0;
    insert_->InsertClinic(*clinic, true, id);
    clinic->Data()->ClinicID = id;
    return clinic;
}

// ClinicID goes in as the clinic to load and comes out as its current ID. Null means nothing was
// saved, yet IdChanged can still be true, so callers must look at both.
std::unique_ptr<TDbClinic> TEditClinicSqlForm::ExecuteEdit(int32_t& ClinicID, bool& IdChanged)
{
    IdChanged = false;
    if (!read_) return nullptr;
    newMode_ = false;
    idChanged_ = false;
    AdvancedBtn->setVisible(false);
    ShowAdvanced(true);
    // Changing the ID needs its own storage interface; without it the button is hidden.
    ModifyDentIdBtn->setVisible(static_cast<bool>(advancedUpdate_));
    // Without the update interface the form is for viewing; the disabled button also keeps
    // SaveBtnClick from using a null update_.
    SaveBtn->setEnabled(static_cast<bool>(update_));
    clinic_ = std::make_unique<TDbClinic>();
    // Not wrapped in RunStep: if loading fails, the exception leaves before the dialog opens and
    // the caller handles it.
    read_->ClinicLoad(ClinicID, *clinic_);
    ClinicToView();
    RestoreFormPlacement(this);
    const bool saved = exec() == QDialog::Accepted;
    // Read before the move below empties clinic_, and before the test for a cancelled dialog,
    // because an ID change is already in storage by then.
    ClinicID = clinic_->Data()->ClinicID;
    IdChanged = idChanged_;
    if (!saved) return nullptr;
    return std::move(clinic_);
}

void TEditClinicSqlForm::ClinicToView()
{
    const TDentistData& d = *clinic_->Data();
    ClinicNameEdit->setText(Q(d.ClinicName));
    ClinicDescriptionEdit->setText(Q(d.Description));
    ClinicStreetEdit->setText(Q(d.Street));
    ClinicCityEdit->setText(Q(d.City));
    ClinicZipEdit->setText(Q(d.Zip));
    ClinicCountryEdit->setText(Q(d.Country));
    ClinicTelephoneEdit->setText(Q(d.Telephone));
    ClinicFaxEdit->setText(Q(d.Fax));
    ClinicEmailEdit->setText(Q(d.Email));
    ClinicLocalDBEdit->setText(Q(d.LocalDbPath));
    ClinicLocalFDBEdit->setText(Q(d.LocalFDbPath));
    // A location ID of 0 stands for none and shows as an empty field; ViewToClinic turns an empty
    // field back into 0.
    ClinicLocIDEdit->setText(d.ClinicLocID == 0 ? QString() : QString::number(d.ClinicLocID));
    ClinicLocListEdit->setText(Q(d.ClinicLocList));
    ClinicIDEdit->setText(QString::number(d.ClinicID));
    TransportLogMemo->setPlainText(Q(d.TransportLog));
}

// Copies the editable fields only. ClinicID and TransportLog keep the values in the record, as
// their widgets are read-only.
void TEditClinicSqlForm::ViewToClinic()
{
    TDentistData& d = *clinic_->Data();
    d.ClinicName = S(ClinicNameEdit->text());
    d.Description = S(ClinicDescriptionEdit->text());
    d.Street = S(ClinicStreetEdit->text());
    d.City = S(ClinicCityEdit->text());
    d.Zip = S(ClinicZipEdit->text());
    d.Country = S(ClinicCountryEdit->text());
    d.Telephone = S(ClinicTelephoneEdit->text());
    d.Fax = S(ClinicFaxEdit->text());
    d.Email = S(ClinicEmailEdit->text());
    d.LocalDbPath = S(ClinicLocalDBEdit->text());
    d.LocalFDbPath = S(ClinicLocalFDBEdit->text());
    // Spaces are dropped first: " 12 " gives 12 and a field of blanks gives 0. An error from the
    // conversion ends the save in SaveBtnClick before anything is stored.
    const std::string locId = Trim(S(ClinicLocIDEdit->text()));
    d.ClinicLocID = locId.empty() ? 0 : StrToInt(locId);
    d.ClinicLocList = S(ClinicLocListEdit->text());
}

// Runs as one step: an exception from the conversion, the name check or storage is shown, accept
// is not reached, and the user's input stays in the fields.
void TEditClinicSqlForm::SaveBtnClick()
{
    RunStep([this] {
        ViewToClinic();
        if (newMode_) {
            // Trimmed for the test alone, so a name of blanks is refused while an accepted name is
            // stored as typed. Throwing lets RunStep show the message.
            if (Trim(clinic_->Data()->ClinicName).empty()) throw Exception(GetLangStr(885));
            int32_t id = 0;
            insert_->InsertClinic(*clinic_, true, id);
            // Storage reports the new ID through id; it has to be in the record because the caller
            // lists the clinic from it.
            clinic_->Data()->ClinicID = id;
        } else {
            // Uses the record's current ClinicID, which mdchangedentiditemClick has already
            // updated if the ID was changed in this run.
            update_->UpdateClinic(*clinic_);
        }
        accept();
    });
}

void TEditClinicSqlForm::ModifyDentIdBtnClick()
{
    // The point (0, height) is the button's lower left corner, so the menu opens just beneath it.
    ModifyDentIdMenu->popup(ModifyDentIdBtn->mapToGlobal(QPoint(0, ModifyDentIdBtn->height())));
}

// Takes the count from storage when the advanced interface is there and otherwise walks the
// patient list. The second way needs read_, which the caller ensures by requiring one of the two.
int32_t TEditClinicSqlForm::CountPatients()
{
    const int32_t id = clinic_->Data()->ClinicID;
    if (readAdvanced_) return readAdvanced_->ClinicPatientCount(id);
    int32_t count = 0;
    for (IntfPtr<IObDbDataSet> patients = read_->SelectPatientList(id); patients && !patients->Eof(); patients->Next())
        ++count;
    return count;
}

void TEditClinicSqlForm::mdchangedentiditemClick()
{
    // Leaves early unless the ID can be changed and the patients can be counted, as the check
    // below depends on that count.
    if (!advancedUpdate_ || (!read_ && !readAdvanced_)) return;
    RunStep([this] {
        const int32_t oldId = clinic_->Data()->ClinicID;
        const std::string attempt = Format("Change clinic ID %d", oldId);
        // Asked before the patients are counted, so a refusal is logged under the old ID and no
        // query runs.
        if (!GateFunction(gate_, FuncClinicDatabase, oldId, attempt)) return;
        const int32_t count = CountPatients();
        // An ID is changed only while the clinic has no patients; otherwise the message gives
        // their number and the step ends before asking for a new ID.
        if (count > 0) {
            ShowErrorMsg(Format(GetLangStr(1227), count));
            return;
        }
        QInputDialog input(this);
        input.setObjectName("InputQuery");
        input.setWindowTitle(Q(GetLangStr(1226)));
        input.setLabelText(Q(GetLangStr(1228)));
        input.setTextValue(QString::number(oldId));
        input.setOkButtonText(Q(GetLangStr(118)));
        input.setCancelButtonText(Q(GetLangStr(119)));
        // Cancelling or clearing the field leaves the ID as it was, without a message.
        if (input.exec() != QDialog::Accepted || input.textValue().isEmpty()) return;
        const int32_t newId = StrToInt(Trim(S(input.textValue())));
        // Everything after this relies on its success: if it throws, neither the log nor the form
        // shows a change.
        advancedUpdate_->UpdateClinicID(oldId, newId);
        // Logged under the new ID, since the old one no longer names this clinic; the text keeps
        // both, as in "Change clinic ID 3 to 12".
        LogGatedChange(FuncClinicDatabase, newId, Format("Change clinic ID %d to %d", oldId, newId));
        clinic_->Data()->ClinicID = newId;
        ClinicIDEdit->setText(QString::number(newId));
        // Tells ExecuteEdit to report the change even if the user now cancels, because storage
        // already has it.
        idChanged_ = true;
    });
}

void TEditClinicSqlForm::SelectDbPathBtnClick()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select database path"),
                                                             ClinicLocalDBEdit->text(), QFileDialog::ShowDirsOnly);
    // A cancelled folder dialog returns an empty string, and the path in the field is then kept. A
    // chosen folder goes into the field and reaches the record on Save.
    if (!folder.isEmpty()) ClinicLocalDBEdit->setText(folder);
}

void TEditClinicSqlForm::SelectFdbPathBtnClick()
{
    // Opens at the path now in the field, so a second choice starts from the first.
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select file database path"),
                                                             ClinicLocalFDBEdit->text(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty()) ClinicLocalFDBEdit->setText(folder);
}

}  // namespace orbenta
