/*
 * Lets the user create a patient or change a stored one, including the patient's ID. NewPatient
 * and EditPatient set the mode, prepare patient_ and fill the boxes with PatientToView; the OK
 * handler checks the boxes, then ViewToPatient copies them back and the record is inserted or
 * updated before the dialog closes. An ID change takes another path: it is written at once from
 * the menu, stays written if the dialog is then cancelled, and is reported through idChanged_.
 * hasExtPatID_ decides whether the ID shown and typed is the link ID or the patient key.
 */
#include "viewer/lists/EditPatientSqlDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <string_view>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/TextColumnLengths.h"
#include "model/ui/DialogSupport.h"
#include "model/ui/PatientStatusMark.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "viewer/lists/GetStrDg.h"
#include "viewer/lists/PatientListModel.h"
#include "viewer/lists/PatientsListViewFrame.h"

namespace orbenta {

namespace {

// An edit box for a text of the patient record, taking no more than its column holds.
QLineEdit* NewEdit(QWidget* Owner, const char* Name, std::string_view Table, std::string_view Column)
{
    auto* edit = new QLineEdit(Owner);
    edit->setObjectName(Name);
    LimitToColumn(edit, Table, Column);
    return edit;
}

// Characters as the database counts them (code points, not UTF-16 units).
int32_t CharacterCount(const QString& Text) { return int32_t(Text.toUcs4().size()); }

// A box that shows an ID the dialog does not write.
QLineEdit* NewReadOnlyEdit(QWidget* Owner, const char* Name)
{
    auto* edit = new QLineEdit(Owner);
    edit->setObjectName(Name);
    edit->setReadOnly(true);
    return edit;
}

// Two edits on one row of the form ("First, Last", "ZIP, City").
void AddPair(QFormLayout* Form, const std::string& Label, QLineEdit* Left, QLineEdit* Right)
{
    auto* row = new QHBoxLayout;
    row->addWidget(Left);
    row->addWidget(Right, 2);
    Form->addRow(Q(Label), row);
}

// The status box (19 pixels wide) in front of the status name, as the patient list draws it.
QIcon StatusIcon(int32_t Status)
{
    QPixmap box(19, 14);
    QPainter painter(&box);
    DrawStatusIndexBox(painter, box.rect(), Status);
    // The painter must let go of the pixmap before the icon copies it.
    painter.end();
    return QIcon(box);
}

// A "v" answer keeps its letter in front of the padded rest; any other answer is padded.
std::string PadTypedId(const std::string& Answer)
{
    // The part after the v is padded without it: for "v12" the 12 is padded, and the v then
    // replaces a leading blank, so the key keeps its width.
    if (Answer.empty() || Answer[0] != 'v') return PadIdKey30(Answer);
    std::string padded = PadIdKey30(Answer.substr(1));
    if (!padded.empty() && padded[0] == ' ')
        padded[0] = 'v';
    else
        padded.insert(0, "v");  // a rest as wide as the key keeps all its characters
    return padded;
}

// A memo's text with the line breaks stored patient texts use (carriage return, line feed), as
// other workstations and the thumbnail captions read them.
std::string MemoText(const QPlainTextEdit& Memo)
{
    // toPlainText separates lines with a line feed alone, so the replacement cannot double a
    // carriage return.
    return S(Memo.toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

}  // namespace

TEditPatientSqlForm::TEditPatientSqlForm(QWidget* Parent, TDbConnection& Storage, const TPatientFormSettings& Settings)
    : QDialog(Parent), settings_(Settings)
{
    // A database may lack some of these interfaces; the pointers are then empty and are tested on
    // the paths that lead to their use.
    properties_ = Storage.GetInterface<IObDbProperties>();
    read_ = Storage.GetInterface<IO3DbReadConnection>();
    update_ = Storage.GetInterface<IO3DbUpdateConnection>();
    updateId_ = Storage.GetInterface<IO3DbUpdatePatientIdConnection>();
    insert_ = Storage.GetInterface<IO3DbInsertConnection>();
    link_ = Storage.GetInterface<IO3DbPatientLinkConnection>();
    // Without the properties interface the patient key counts as the ID.
    hasExtPatID_ = properties_ && properties_->HasExtPatID();
    FormCreate();
}

TEditPatientSqlForm::~TEditPatientSqlForm() { StoreFormPlacement(this); }

void TEditPatientSqlForm::FormCreate()
{
    setObjectName("EditPatientSqlForm");
    setWindowTitle(Q(GetLangStr(155)));
    auto* form = new QFormLayout;
    FirstNameEdit = NewPatientEdit("FirstNameEdit", "FIRST_NAME", 154);
    LastNameEdit = NewPatientEdit("LastNameEdit", "LAST_NAME", 154);
    AddPair(form, GetLangStrColon(154), FirstNameEdit, LastNameEdit);
    OrderNumberEdit = NewPatientEdit("OrderNumberEdit", "ORDERNUMBER", 879);
    form->addRow(Q(GetLangStrColon(879)), OrderNumberEdit);
    StreetEdit = NewPatientEdit("StreetEdit", "STREET", 157);
    form->addRow(Q(GetLangStrColon(157)), StreetEdit);
    ZipEdit = NewPatientEdit("ZipEdit", "ZIP", 158);
    CityEdit = NewPatientEdit("CityEdit", "CITY", 158);
    AddPair(form, GetLangStrColon(158), ZipEdit, CityEdit);
    CountryEdit = NewPatientEdit("CountryEdit", "COUNTRY", 263);
    form->addRow(Q(GetLangStrColon(263)), CountryEdit);
    TelephoneEdit = NewPatientEdit("TelephoneEdit", "TELEPHONE", 160);
    form->addRow(Q(GetLangStrColon(160)), TelephoneEdit);
    FaxEdit = NewPatientEdit("FaxEdit", "FAX", 261);
    form->addRow(Q(GetLangStrColon(261)), FaxEdit);
    EmailEdit = NewPatientEdit("EmailEdit", "EMAIL", 262);
    form->addRow(Q(GetLangStrColon(262)), EmailEdit);
    SsnEdit = NewPatientEdit("SsnEdit", "SSNNUMBER", 342);
    form->addRow(Q(GetLangStrColon(342)), SsnEdit);
    StatusCombo = new QComboBox(this);
    StatusCombo->setObjectName("StatusCombo");
    StatusCombo->setIconSize(QSize(19, 14));
    // The value travels as item data, which PatientToView searches and ViewToPatient reads, so
    // neither depends on the order or wording of the entries.
    for (int32_t value : TPatientsListViewFrame::StatusValues())
        StatusCombo->addItem(StatusIcon(value), Q(TPatientsListViewFrame::StatusText(value)), value);
    form->addRow(Q(GetLangStrColon(1215)), StatusCombo);
    GenderCombo = new QComboBox(this);
    GenderCombo->setObjectName("GenderCombo");
    // Free text is allowed beside the listed codes. This has to come before lineEdit(), which
    // returns null for a box that is not editable.
    GenderCombo->setEditable(true);
    const int32_t genderLength = GetTextColumnLength("PATIENT", "GENDER");
    columnBoxes_.push_back({GenderCombo->lineEdit(), genderLength, 437});
    // The codes the settings name for male and female; one longer than the column could never be
    // stored, so it is not offered.
    for (const std::string& code : PrefixListItems(settings_.GenderCodesMale + ";" + settings_.GenderCodesFemale))
        if (GenderCombo->findText(Q(code)) < 0 && CharacterCount(Q(code)) <= genderLength)
            GenderCombo->addItem(Q(code));
    form->addRow(Q(GetLangStrColon(437)), GenderCombo);
    BirthDateEdit = new QLineEdit(this);
    BirthDateEdit->setObjectName("BirthDateEdit");
    form->addRow(Q(GetLangStrColon(250)), BirthDateEdit);

    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    NotesMemo = new QPlainTextEdit(this);
    NotesMemo->setObjectName("NotesMemo");
    Pages->addTab(NotesMemo, Q(GetLangStr(143)));
    DiagnoseMemo = new QPlainTextEdit(this);
    DiagnoseMemo->setObjectName("DiagnoseMemo");
    Pages->addTab(DiagnoseMemo, Q(GetLangStr(1133)));
    auto* registration = new QWidget(this);
    auto* registrationForm = new QFormLayout(registration);
    VetNhsbEdit = NewEdit(registration, "VetNhsbEdit", "PATIENTVETINFO", "NHSBNUMBER");
    VetChipEdit = NewEdit(registration, "VetChipEdit", "PATIENTVETINFO", "CHIPNUMBER");
    VetHdEdit = NewEdit(registration, "VetHdEdit", "PATIENTVETINFO", "HDNUMBER");
    VetDoctorEdit = NewEdit(registration, "VetDoctorEdit", "PATIENTVETINFO", "VETDOCTOR");
    VetGgwEdit = NewEdit(registration, "VetGgwEdit", "PATIENTVETINFO", "GGWNUMBER");
    for (QLineEdit* edit : {VetNhsbEdit, VetChipEdit, VetHdEdit, VetDoctorEdit, VetGgwEdit}) registrationForm->addRow(edit);
    // The page starts hidden, yet its boxes are loaded and saved like the others, so stored vet
    // numbers survive an edit.
    Pages->setTabVisible(Pages->addTab(registration, Q(GetLangStr(1518))), false);

    IdentificationBox = new QGroupBox(Q(GetLangStr(343)), this);
    IdentificationBox->setObjectName("IdentificationBox");
    auto* idForm = new QFormLayout(IdentificationBox);
    ClinicIdEdit = NewReadOnlyEdit(IdentificationBox, "ClinicIdEdit");
    PatientIdEdit = NewReadOnlyEdit(IdentificationBox, "PatientIdEdit");
    SourceIdEdit = NewReadOnlyEdit(IdentificationBox, "SourceIdEdit");
    idForm->addRow(Q(GetLangStrColon(344)), ClinicIdEdit);
    auto* idRow = new QHBoxLayout;
    ChangeIdBtn = new QPushButton(QStringLiteral("..."), IdentificationBox);
    ChangeIdBtn->setObjectName("ChangeIdBtn");
    ChangeIdMenu = new QMenu(this);
    ChangePatientIdItem = ChangeIdMenu->addAction(Q(GetLangStr(665)));
    ChangePatientIdItem->setObjectName("ChangePatientIdItem");
    ChangeIdBtn->setMenu(ChangeIdMenu);
    idRow->addWidget(PatientIdEdit);
    idRow->addWidget(ChangeIdBtn);
    idForm->addRow(Q(GetLangStrColon(161)), idRow);
    idForm->addRow(Q(GetLangStrColon(335)), SourceIdEdit);

    auto* buttons = new QDialogButtonBox(this);
    // ActionRole leaves the closing to OkBtnClick, which may refuse.
    OkBtn = buttons->addButton(Q(GetLangStr(118)), QDialogButtonBox::ActionRole);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = buttons->addButton(Q(GetLangStr(119)), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName("CancelBtn");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Pages);
    layout->addWidget(IdentificationBox);
    layout->addWidget(buttons);

    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ChangePatientIdItem, &QAction::triggered, this, [this] { ChangePatientIdClick(); });
    // textEdited reports typing and not setText, so filling the box from the record does not count
    // as an edit.
    connect(SsnEdit, &QLineEdit::textEdited, this, [this] { ssnEdited_ = true; });
    RestoreFormPlacement(this);
}

// A number shown when the dialog opens counts as not edited, so a stored number that fails the
// test does not block other changes. The flag is not cleared when the dialog is activated again
// after a message box: a number edited and refused would otherwise pass on the next OK.
void TEditPatientSqlForm::showEvent(QShowEvent* Event)
{
    ssnEdited_ = false;
    QDialog::showEvent(Event);
}

std::unique_ptr<TDbPatient> TEditPatientSqlForm::NewPatient(int32_t ClinicID)
{
    // No dialog appears when the database cannot insert.
    if (!insert_) return nullptr;
    newMode_ = true;
    idChanged_ = false;
    clinicId_ = ClinicID;
    // With an empty opening ID, ViewToPatient gives a new patient an empty SrcPatientID.
    openedPatientId_.clear();
    IdentificationBox->setVisible(false);
    OkBtn->setEnabled(true);
    patient_ = std::make_unique<TDbPatient>();
    // A startup split mode of 0 becomes 1; other modes are taken over, narrowed to a byte.
    patient_->Data().LastView.SplitType = uint8_t(settings_.StartupSplitMode == 0 ? 1 : settings_.StartupSplitMode);
    PatientToView();
    if (exec() != QDialog::Accepted) return nullptr;
    // Ownership goes to the caller, which leaves patient_ empty until the next opening.
    return std::move(patient_);
}

std::unique_ptr<TDbPatient> TEditPatientSqlForm::EditPatient(int32_t ClinicID, std::string& PatientID, bool& IdChanged)
{
    IdChanged = false;
    if (!read_) return nullptr;
    newMode_ = false;
    idChanged_ = false;
    clinicId_ = ClinicID;
    openedPatientId_ = PatientID;
    IdentificationBox->setVisible(true);
    // With link IDs a change needs the update and link interfaces; with patient keys it needs the
    // ID interface and a database that permits the change. ChangePatientIdClick repeats the test.
    ChangeIdBtn->setVisible(hasExtPatID_ ? update_ && link_ : updateId_ && properties_ && properties_->CanChangePatientID());
    // Without an update interface the dialog serves as a viewer.
    OkBtn->setEnabled(static_cast<bool>(update_));
    patient_ = std::make_unique<TDbPatient>();
    // The record read here is the one written on OK, so fields without a box are carried along.
    read_->SelectPatient(ClinicID, PatientID, *patient_, false);
    PatientToView();
    const bool saved = exec() == QDialog::Accepted;
    // Both results are set before the test of saved: an ID changed through the menu is already in
    // the database, and after Cancel the caller still has to find the patient under it.
    PatientID = patient_->Data().PatientID;
    IdChanged = idChanged_;
    if (!saved) return nullptr;
    return std::move(patient_);
}

void TEditPatientSqlForm::PatientToView()
{
    const TPatientData& d = patient_->Data();
    ClinicIdEdit->setText(QString::number(clinicId_));
    PatientIdEdit->setText(Q(hasExtPatID_ ? d.PatientSrcID : UnpadIdKey(d.PatientID)));
    SourceIdEdit->setText(Q(UnpadIdKey(d.SrcPatientID)));
    int statusItem = StatusCombo->findData(d.StatusIndex);
    // A status that is not in the list is shown as the entry for -999.
    StatusCombo->setCurrentIndex(statusItem < 0 ? StatusCombo->findData(-999) : statusItem);
    FirstNameEdit->setText(Q(d.FirstName));
    LastNameEdit->setText(Q(d.LastName));
    OrderNumberEdit->setText(Q(d.OrderNumber));
    StreetEdit->setText(Q(d.Street));
    ZipEdit->setText(Q(d.Zip));
    CityEdit->setText(Q(d.City));
    CountryEdit->setText(Q(d.Country));
    TelephoneEdit->setText(Q(d.Telephone));
    FaxEdit->setText(Q(d.Fax));
    EmailEdit->setText(Q(d.Email));
    SsnEdit->setText(Q(d.Ssn));
    // SsnFlag locks the box; with no typing possible, ssnEdited_ stays false and OK skips the test
    // of the number.
    SsnEdit->setReadOnly(d.SsnFlag);
    // "ddddd" stands for the short date format. A date of 0 gives an empty box, which
    // ViewToPatient turns back into 0.
    BirthDateEdit->setText(d.BirthDate == 0 ? QString() : Q(FormatDateTime("ddddd", d.BirthDate, ProgramFormatSettings())));
    GenderCombo->setEditText(Q(d.Gender));
    NotesMemo->setPlainText(Q(d.Notes));
    DiagnoseMemo->setPlainText(Q(d.Diagnose));
    VetNhsbEdit->setText(Q(d.VetNhsbNumber));
    VetChipEdit->setText(Q(d.VetChipNumber));
    VetHdEdit->setText(Q(d.VetHdNumber));
    VetDoctorEdit->setText(Q(d.VetDoctor));
    VetGgwEdit->setText(Q(d.VetGgwNumber));
}

void TEditPatientSqlForm::ViewToPatient()
{
    TPatientData& d = patient_->Data();
    if (newMode_) d.DentistID = clinicId_;
    // The source ID takes the ID the patient had on opening: after a change from 12 to 15 it holds
    // the key of 12.
    if (newMode_ || idChanged_) d.SrcPatientID = openedPatientId_;
    d.FirstName = S(FirstNameEdit->text());
    d.LastName = S(LastNameEdit->text());
    d.OrderNumber = S(OrderNumberEdit->text());
    d.Street = S(StreetEdit->text());
    d.Zip = S(ZipEdit->text());
    d.City = S(CityEdit->text());
    d.Country = S(CountryEdit->text());
    d.Telephone = S(TelephoneEdit->text());
    d.Fax = S(FaxEdit->text());
    d.Email = S(EmailEdit->text());
    d.Ssn = S(SsnEdit->text());
    d.StatusIndex = StatusCombo->currentData().toInt();
    d.Gender = S(GenderCombo->currentText());
    // A blank text clears the date. OkBtnClick has already refused a text that is no date; if one
    // got here, neither branch would run and the old date would stay.
    const std::string birthDate = S(BirthDateEdit->text());
    TDateTime date = 0;
    if (birthDate.empty())
        d.BirthDate = 0;
    else if (StrToDateLenient(birthDate, date))
        d.BirthDate = date;
    d.Notes = MemoText(*NotesMemo);
    d.Diagnose = MemoText(*DiagnoseMemo);
    d.VetNhsbNumber = S(VetNhsbEdit->text());
    d.VetChipNumber = S(VetChipEdit->text());
    d.VetHdNumber = S(VetHdEdit->text());
    d.VetDoctor = S(VetDoctorEdit->text());
    d.VetGgwNumber = S(VetGgwEdit->text());
    if (settings_.DefDentition == 0) d.ShowChildStatus = true;
}

void TEditPatientSqlForm::OkBtnClick()
{
    // Nothing can be written without the update interface, so OK then ends like Cancel.
    if (!newMode_ && !update_) {
        reject();
        return;
    }
    const std::string ssn = S(SsnEdit->text());
    // The number is tested when the setting asks for it, the box is not empty and the user has
    // typed in it since the dialog was shown.
    if (settings_.Perform11Test && !ssn.empty() && ssnEdited_ && !Is11TestValid(ssn)) {
        ShowErrorMsg(Format(GetLangStr(1686), ssn));
        return;
    }
    const std::string birthDate = S(BirthDateEdit->text());
    TDateTime date = 0;
    // Tested here because ViewToPatient passes over an unreadable date without a message.
    if (!birthDate.empty() && !StrToDateLenient(birthDate, date)) {
        ShowErrorMsg(GetLangStr(109) + ": " + birthDate);
        return;
    }
    if (FirstNameEdit->text().isEmpty() && LastNameEdit->text().isEmpty()) {
        ShowErrorMsg(GetLangStr(191));
        return;
    }
    // The checks end here, before patient_ is touched, so a refused text has changed nothing in
    // the record.
    if (!TextsFitTheirColumns()) return;
    RunStep([this] {
        if (!newMode_) {
            ViewToPatient();
            // An update that throws does not reach accept, so the dialog is not closed as saved.
            update_->UpdatePatient(*patient_, 1, true);
            accept();
            return;
        }
        try {
            // False means the user cancelled the ID prompt; the dialog then stays open with its
            // boxes unchanged. EAbort, by contrast, closes it as cancelled.
            if (InsertPatient()) accept();
        } catch (const EAbort&) {
            reject();
        }
    });
}

QLineEdit* TEditPatientSqlForm::NewPatientEdit(const char* Name, const char* Column, int32_t LabelText)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(Name);
    // The box gets no length limit here; the entry gives TextsFitTheirColumns the box, its column
    // length and the label for the message.
    columnBoxes_.push_back({edit, GetTextColumnLength("PATIENT", Column), LabelText});
    return edit;
}

// A text cut to its column would be stored without a word, so the user hears of it before
// anything is written and decides what to keep.
bool TEditPatientSqlForm::TextsFitTheirColumns()
{
    for (const TColumnBox& box : columnBoxes_) {
        const int32_t count = CharacterCount(box.Edit->text());
        if (count <= box.Length) continue;
        std::string message = Format("%s: the database keeps at most %d characters; this text has %d.",
                                     GetLangStr(box.LabelText), box.Length, count);
        // The gender box is recognised by its inner line edit; its message also lists the codes on
        // offer, since one of those would fit.
        if (box.Edit == GenderCombo->lineEdit() && GenderCombo->count() > 0) {
            std::string codes;
            for (int i = 0; i < GenderCombo->count(); ++i) codes += (i ? ", " : "") + S(GenderCombo->itemText(i));
            message += Format(" Codes: %s", codes);
        }
        ShowErrorMsg(message);
        box.Edit->setFocus();
        // What would not fit, counted in the box's UTF-16 units.
        const QString text = box.Edit->text();
        int keep = 0;
        // Steps over Length characters. For a length of 2 and a text of one surrogate pair
        // followed by a and b, keep goes 0, 2, 3, and the selection covers the b at unit 3.
        for (int32_t n = 0; n < box.Length && keep < text.size(); ++n) keep += text.at(keep).isHighSurrogate() ? 2 : 1;
        box.Edit->setSelection(keep, int(text.size()) - keep);
        // Stops at the first box that is too long; the next OK finds the next one.
        return false;
    }
    return true;
}

bool TEditPatientSqlForm::AskNewPatientId()
{
    // Asks until the answer is usable or the prompt is cancelled. An empty answer brings the
    // prompt back without a message.
    for (;;) {
        std::string answer;
        if (!InputStringDialog(this, GetLangStr(633), GetLangStrColon(161), false, answer,
                               hasExtPatID_ ? GetTextColumnLength("PATIENT", "PATIENTLINK") : 0))
            return false;
        if (answer.empty()) continue;
        std::string found;
        // A link ID is looked up as typed and a patient key in padded form, the same forms that go
        // into the record below. A missing interface counts as not found.
        const bool exists = hasExtPatID_ ? link_ && link_->GetPatientIDByLink(clinicId_, answer, found)
                                         : read_ && read_->PatientExists(clinicId_, PadIdKey30(answer));
        // The ID of the last failed insert passes even if it exists, so a retry with it goes on to
        // the insert, which decides.
        if (exists && answer != failedId_) {
            ShowErrorMsg(Format(GetLangStr(634), answer));
            continue;
        }
        typedId_ = answer;
        if (hasExtPatID_)
            patient_->Data().PatientSrcID = answer;
        else
            patient_->Data().PatientID = PadIdKey30(answer);
        return true;
    }
}

bool TEditPatientSqlForm::InsertPatient()
{
    // The ID is settled before ViewToPatient, so a cancelled prompt leaves the boxes uncopied.
    if (!settings_.AutoCreatePatientID && !AskNewPatientId()) return false;
    ViewToPatient();
    std::string patientId;
    int32_t photoDb = 0;
    // The ID flag is added when the settings leave the ID to the database; ipoTouchChanged is set
    // in both cases.
    const uint8_t options = settings_.AutoCreatePatientID ? ipoBackendSuppliesID | ipoTouchChanged : ipoTouchChanged;
    try {
        insert_->InsertPatient(*patient_, options, patientId, photoDb);
    } catch (const std::exception&) {
        // Remembers the typed ID for the next prompt, where it is let through; with automatic IDs
        // there is nothing to remember. The exception goes on to the caller.
        failedId_ = settings_.AutoCreatePatientID ? std::string() : typedId_;
        throw;
    }
    // The ID reported by the insert replaces the one in the record, so the caller gets the key the
    // patient was stored under.
    patient_->Data().PatientID = patientId;
    patient_->Data().PhotoDb = photoDb;
    return true;
}

void TEditPatientSqlForm::ChangePatientIdClick()
{
    // A new patient has no stored ID to change.
    if (newMode_) return;
    RunStep([this] {
        if (hasExtPatID_) {
            if (update_ && link_) ChangeLinkId();
        } else if (updateId_ && properties_ && properties_->CanChangePatientID()) {
            ChangeOwnId();
        }
    });
}

void TEditPatientSqlForm::ChangeLinkId()
{
    TPatientData& d = patient_->Data();
    const std::string oldLink = d.PatientSrcID;
    // The prompt starts with the current link, so confirming it unchanged ends without a write.
    std::string answer = oldLink;
    const std::string prompt = GetLangStr(667) + "='" + oldLink + "'\n" + GetLangStr(668);
    // An empty answer would leave the patient without the ID its practice program knows it by.
    if (!InputStringDialog(this, GetLangStr(666), prompt, false, answer, GetTextColumnLength("PATIENT", "PATIENTLINK")) ||
        answer.empty() || answer == oldLink)
        return;
    std::string otherId;
    // A link that already leads to a patient of this clinic is refused, and the message names that
    // patient's ID.
    if (link_->GetPatientIDByLink(clinicId_, answer, otherId)) {
        ShowErrorMsg(Format("Patient with link ID '%s' already exists (PatientLinkID=%s, PatientID=%s)", answer, answer,
                            UnpadIdKey(otherId)));
        return;
    }
    // The link goes into a fresh copy of the stored record, so this write carries none of the
    // unsaved texts in the boxes. Those wait for OK.
    TDbPatient stored;
    read_->SelectPatient(clinicId_, d.PatientID, stored, false);
    stored.Data().PatientSrcID = answer;
    update_->UpdatePatient(stored, 1, true);
    // Logged after the update, so a write that throws leaves no entry.
    LogLinkId(clinicId_, {d.PatientID, oldLink}, answer);
    // Without this a later OK would write the old link back, as it saves patient_ with the link it
    // holds.
    d.PatientSrcID = answer;
    PatientIdEdit->setText(Q(answer));
    // Makes ViewToPatient record the opening ID as the source ID and EditPatient report the
    // change.
    idChanged_ = true;
}

// The storage controller writes the user-log records of the ID change with the change itself.
void TEditPatientSqlForm::ChangeOwnId()
{
    TPatientData& d = patient_->Data();
    const std::string shown = UnpadIdKey(d.PatientID);
    std::string answer = shown;
    const std::string prompt = GetLangStr(667) + "='" + shown + "'\n" + GetLangStr(668);
    // An empty answer would rename the patient to a blank ID.
    if (!InputStringDialog(this, GetLangStr(666), prompt, false, answer) || answer.empty()) return;
    const std::string newId = PadTypedId(answer);
    // Both sides are padded keys, so an answer that pads to the current key changes nothing.
    if (newId == d.PatientID) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on leaving the method, also when the ID update throws.
    struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    updateId_->UpdatePatientID(clinicId_, d.PatientID, newId);
    // The record takes the new key after the write has succeeded, so a later OK updates the
    // patient under that key.
    d.PatientID = newId;
    PatientIdEdit->setText(Q(UnpadIdKey(newId)));
    idChanged_ = true;
}

}  // namespace orbenta
