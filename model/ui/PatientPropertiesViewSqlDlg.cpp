#include "model/ui/PatientPropertiesViewSqlDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/PatientData.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

namespace {

// A value label: texts from the database are shown as plain text.
QLabel* AddValue(QFormLayout* Form, QWidget* Owner, const char* LabelName, int32_t TextId, const char* ValueName)
{
    auto* label = new QLabel(Q(GetLangStrColon(TextId)), Owner);
    label->setObjectName(LabelName);
    auto* value = new QLabel(Owner);
    value->setObjectName(ValueName);
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Form->addRow(label, value);
    return value;
}

// A and B joined by Separator, the separator only when both are present.
std::string Joined(const std::string& A, const std::string& Separator, const std::string& B)
{
    if (A.empty()) return B;
    if (B.empty()) return A;
    return A + Separator + B;
}

}  // namespace

std::string PatientStatusText(int32_t StatusIndex)
{
    switch (StatusIndex) {
    case 300: return GetLangStr(1223);
    case 350: return GetLangStr(1444);
    case 400: return GetLangStr(1224);
    case 700: return GetLangStr(1504);
    case -999: return GetLangStr(1221);
    default: return {};
    }
}

TPatientPropertiesSqlForm::TPatientPropertiesSqlForm(QWidget* Parent) : QDialog(Parent) { FormCreate(); }

TPatientPropertiesSqlForm::~TPatientPropertiesSqlForm() { StoreFormPlacement(this); }

void TPatientPropertiesSqlForm::FormCreate()
{
    setObjectName("PatientPropertiesSqlForm");
    setWindowTitle(Q(GetLangStr(155)));
    auto* form = new QFormLayout;
    DentistIDValueLabel = AddValue(form, this, "DentistIDLabel", 344, "DentistIDValueLabel");
    PatientIDValueLabel = AddValue(form, this, "PatientIDLabel", 161, "PatientIDValueLabel");
    SourceIDValueLabel = AddValue(form, this, "SourceIDLabel", 335, "SourceIDValueLabel");
    FirstLastValueLabel = AddValue(form, this, "FirstLastLabel", 154, "FirstLastValueLabel");
    OrderNumberValueLabel = AddValue(form, this, "OrderNumberLabel", 879, "OrderNumberValueLabel");
    AddressValueLabel = AddValue(form, this, "AddressLabel", 157, "AddressValueLabel");
    ZipCityValueLabel = AddValue(form, this, "ZipCityLabel", 158, "ZipCityValueLabel");
    TelephoneValueLabel = AddValue(form, this, "TelephoneLabel", 160, "TelephoneValueLabel");
    FaxValueLabel = AddValue(form, this, "FaxLabel", 261, "FaxValueLabel");
    EmailValueLabel = AddValue(form, this, "EmailLabel", 262, "EmailValueLabel");
    SsnNumberValueLabel = AddValue(form, this, "SsnNumberLabel", 342, "SsnNumberValueLabel");
    GenderValueLabel = AddValue(form, this, "GenderLabel", 437, "GenderValueLabel");
    BirthdateValueLabel = AddValue(form, this, "BirthdateLabel", 250, "BirthdateValueLabel");
    CountryValueLabel = AddValue(form, this, "CountryLabel", 263, "CountryValueLabel");
    StatusIndexValueLabel = AddValue(form, this, "StatusIndexLabel", 1215, "StatusIndexValueLabel");

    NotesPageControl = new QTabWidget(this);
    NotesPageControl->setObjectName("NotesPageControl");
    RegistrationPage = new QWidget(NotesPageControl);
    RegistrationPage->setObjectName("RegistrationPage");
    patnotespage = new QWidget(NotesPageControl);
    patnotespage->setObjectName("patnotespage");
    patdiagnosepage = new QWidget(NotesPageControl);
    patdiagnosepage->setObjectName("patdiagnosepage");
    NotesMemo = new QPlainTextEdit(patnotespage);
    NotesMemo->setObjectName("NotesMemo");
    NotesMemo->setReadOnly(true);
    DiagnoseMemo = new QPlainTextEdit(patdiagnosepage);
    DiagnoseMemo->setObjectName("DiagnoseMemo");
    DiagnoseMemo->setReadOnly(true);
    // The veterinary labels with their values, left empty in this view.
    auto* registration = new QFormLayout(RegistrationPage);
    for (const char* name : {"VetNhsbNumberLabel", "VetChipNumberLabel", "VetHdNumberLabel", "VetDoctorLabel",
                             "VetGgwNumberLabel"}) {
        auto* label = new QLabel(RegistrationPage);
        label->setObjectName(name);
        registration->addRow(label, new QLabel(RegistrationPage));
    }
    (new QVBoxLayout(patnotespage))->addWidget(NotesMemo);
    (new QVBoxLayout(patdiagnosepage))->addWidget(DiagnoseMemo);
    NotesPageControl->addTab(RegistrationPage, Q(GetLangStr(1518)));
    NotesPageControl->addTab(patnotespage, Q(GetLangStr(143)));
    NotesPageControl->addTab(patdiagnosepage, Q(GetLangStr(1133)));
    NotesPageControl->setTabVisible(0, false);
    NotesPageControl->setCurrentIndex(1);

    CloseBtn = new QPushButton(Q(GetLangStr(371)), this);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(NotesPageControl, 1);
    layout->addLayout(buttons);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    RestoreFormPlacement(this);
}

void TPatientPropertiesSqlForm::LoadPatient(const TDbPatient& Patient)
{
    const TPatientData& p = Patient.Data();
    DentistIDValueLabel->setText(QString::number(p.DentistID));
    PatientIDValueLabel->setText(Q(UnpadIdKey(p.PatientID)));
    SourceIDValueLabel->setText(Q(UnpadIdKey(p.SrcPatientID)));
    FirstLastValueLabel->setText(Q(Joined(p.FirstName, ",", p.LastName)));
    OrderNumberValueLabel->setText(Q(p.OrderNumber));
    AddressValueLabel->setText(Q(p.Street));
    ZipCityValueLabel->setText(Q(Joined(p.Zip, " ", p.City)));
    TelephoneValueLabel->setText(Q(p.Telephone));
    FaxValueLabel->setText(Q(p.Fax));
    EmailValueLabel->setText(Q(p.Email));
    SsnNumberValueLabel->setText(Q(p.Ssn));
    GenderValueLabel->setText(Q(p.Gender));
    BirthdateValueLabel->setText(
        p.BirthDate == 0 ? QString() : Q(FormatDateTime(DefaultFormatSettings().ShortDateFormat, p.BirthDate)));
    CountryValueLabel->setText(Q(p.Country));
    StatusIndexValueLabel->setText(Q(PatientStatusText(p.StatusIndex)));
    NotesMemo->setPlainText(Q(p.Notes));
    DiagnoseMemo->setPlainText(Q(p.Diagnose));
}

void TPatientPropertiesSqlForm::ShowPatient(const TDbPatient& Patient)
{
    LoadPatient(Patient);
    exec();
}

}  // namespace orbenta
