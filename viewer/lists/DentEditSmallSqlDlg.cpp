/*
 * Edits a clinic's name, description and ID in one dialog for two jobs, told apart by insertMode_.
 * NewClinic and EditClinic point clinic_ at the record and run the dialog; OkBtnClick checks the
 * boxes, copies them into that record and writes it through the insert or update interface. The
 * dialog is accepted after the write has returned, so an accepted result means the record was
 * written. A failed check or write shows a message and leaves the dialog open.
 */
#include "viewer/lists/DentEditSmallSqlDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "model/records/DentistData.h"
#include "model/storage_api/DbConnection.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

TDentEditSmallSqlForm::TDentEditSmallSqlForm(QWidget* Parent, TDbConnection& Storage) : QDialog(Parent)
{
    insert_ = Storage.GetInterface<IO3DbInsertConnection>();
    update_ = Storage.GetInterface<IO3DbUpdateConnection>();
    setObjectName("DentEditSmallSqlForm");
    setWindowTitle(Q(GetLangStr(887)));
    auto* form = new QFormLayout;
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName("NameEdit");
    LimitToColumn(NameEdit, "CLINIC", "CLINICNAME");
    form->addRow(Q(GetLangStrColon(72)), NameEdit);
    DescriptionEdit = new QLineEdit(this);
    DescriptionEdit->setObjectName("DescriptionEdit");
    LimitToColumn(DescriptionEdit, "CLINIC", "DESCRIPTION");
    form->addRow(Q(GetLangStrColon(259)), DescriptionEdit);
    IdLabel = new QLabel(Q(GetLangStrColon(808)), this);
    IdEdit = new QLineEdit(this);
    IdEdit->setObjectName("IdEdit");
    form->addRow(IdLabel, IdEdit);
    auto* buttons = new QDialogButtonBox(this);
    // ActionRole keeps the button box from treating the button as an accept; OkBtnClick decides
    // whether the dialog closes.
    OkBtn = buttons->addButton(Q(GetLangStr(118)), QDialogButtonBox::ActionRole);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = buttons->addButton(Q(GetLangStr(119)), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = buttons->addButton(Q(GetLangStr(29)), QDialogButtonBox::HelpRole);
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setIcon(QIcon::fromTheme("help-contents"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (OnHelp) OnHelp();
    });
    RestoreFormPlacement(this);
}

TDentEditSmallSqlForm::~TDentEditSmallSqlForm() { StoreFormPlacement(this); }

std::unique_ptr<TDbClinic> TDentEditSmallSqlForm::NewClinic(bool HideId)
{
    if (!insert_) throw Exception("Database does not support inserting data");
    insertMode_ = true;
    IdLabel->setVisible(!HideId);
    IdEdit->setVisible(!HideId);
    IdEdit->clear();
    // created_ owns the record while clinic_ just points at it for OkBtnClick and is cleared once
    // the dialog has closed.
    created_ = std::make_unique<TDbClinic>();
    clinic_ = created_.get();
    const bool ok = exec() == QDialog::Accepted;
    clinic_ = nullptr;
    // A cancelled dialog drops the record, so the caller gets an empty pointer.
    if (!ok) created_.reset();
    return std::move(created_);
}

bool TDentEditSmallSqlForm::EditClinic(TDbClinic& Clinic)
{
    if (!update_) throw Exception("Database does not support updating data");
    insertMode_ = false;
    clinic_ = &Clinic;
    IdLabel->setVisible(true);
    IdEdit->setVisible(true);
    // The ID is shown but locked, as the record already exists under it. OkBtnClick parses this
    // text as well, and the number set here passes.
    IdEdit->setEnabled(false);
    IdEdit->setText(QString::number(Clinic.Data()->ClinicID));
    NameEdit->clear();
    DescriptionEdit->clear();
    const bool ok = exec() == QDialog::Accepted;
    clinic_ = nullptr;
    return ok;
}

void TDentEditSmallSqlForm::OkBtnClick()
{
    if (!clinic_) return;
    if (NameEdit->text().isEmpty()) {
        ShowErrorMsg(GetLangStr(885));
        return;
    }
    const std::string idText = Trim(S(IdEdit->text()));
    int32_t id = 0;
    // A blank ID passes in insert mode and leaves id at 0; otherwise the text must be a whole
    // number, so "abc" is refused in both modes.
    if (!(insertMode_ && idText.empty()) && !TryStrToInt(idText, id)) {
        ShowErrorMsg(GetLangStr(886));
        return;
    }
    TDentistData& d = *clinic_->Data();
    try {
        if (insertMode_) {
            d.ClinicID = id;
            d.ClinicName = S(NameEdit->text());
            d.Description = S(DescriptionEdit->text());
            int32_t newId = 0;
            // An id of 0, whether left blank or typed, asks the database to choose one; the ID
            // comes back in newId.
            insert_->InsertClinic(*clinic_, id == 0, newId);
            d.ClinicID = newId;
        } else {
            d.ClinicName = S(NameEdit->text());
            d.Description = S(DescriptionEdit->text());
            update_->UpdateClinic(*clinic_);
        }
    } catch (const std::exception& E) {
        // The boxes keep their texts after a failed write, so the user can correct them and press
        // OK again.
        ShowErrorMsg(Format(GetLangStr(884), S(IdEdit->text())) + ": " + E.what());
        IdEdit->selectAll();
        return;
    }
    accept();
}

}  // namespace orbenta
