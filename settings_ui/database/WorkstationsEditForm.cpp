/*
 * Puts one workstation row into a modal dialog and stores it while the dialog is still up. Adding
 * and editing both end in Run, which fills the two fields, lends the row to the OK handler through
 * workstation_ and waits in exec. The handler copies the texts into that same row, calls the
 * storage and closes the dialog only once the call has returned. A caller therefore gets a row
 * back only after the database has taken it.
 */
#include "settings_ui/database/WorkstationsEditForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/ObDbController.h"

namespace orbenta {

namespace {

QString WsEditText(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

TWorkstationsEditForm::TWorkstationsEditForm(QWidget* Owner, TObDbController* Controller) : QDialog(Owner)
{
    setObjectName("WorkstationsEditForm");
    // Never translated: the text of the form itself.
    setWindowTitle("?Workstation properties");
    // Asked for once: a form built without a connection keeps an empty interface, even if the
    // controller connects later.
    if (Controller != nullptr && Controller->IsConnected())
        workstations_ = Controller->GetInterface<IO3DbWorkstationsConnection>();

    WorkstationNameLabel = new QLabel(WsEditText(GetLangStr(993)), this);
    WorkstationNameEdit = new QLineEdit(this);
    WorkstationNameEdit->setObjectName("WorkstationNameEdit");
    WorkstationDescriptionLabel = new QLabel(WsEditText(GetLangStrColon(259)), this);
    WorkstationDescriptionEdit = new QLineEdit(this);
    WorkstationDescriptionEdit->setObjectName("WorkstationDescriptionEdit");
    WorkstationNameLabel->setBuddy(WorkstationNameEdit);
    WorkstationDescriptionLabel->setBuddy(WorkstationDescriptionEdit);
    OKBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), WsEditText(GetLangStr(118)), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), WsEditText(GetLangStr(119)), this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton(QIcon::fromTheme("help-contents"), WsEditText(GetLangStr(29)), this);
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setEnabled(false);

    auto* fields = new QFormLayout;
    fields->addRow(WorkstationNameLabel, WorkstationNameEdit);
    fields->addRow(WorkstationDescriptionLabel, WorkstationDescriptionEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    WorkstationNameEdit->setMinimumWidth(320);

    // OK is not wired to accept, because OKBtnClick must be able to keep the dialog open after a
    // failed write. Cancel has nothing to undo and rejects directly.
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

TWorkstationsEditForm::~TWorkstationsEditForm()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

std::unique_ptr<TDbWorkstation> TWorkstationsEditForm::Add()
{
    if (!workstations_) return nullptr;
    return Run(std::make_unique<TDbWorkstation>(), true);
}

std::unique_ptr<TDbWorkstation> TWorkstationsEditForm::Edit(int32_t WorkstationID)
{
    if (!workstations_) return nullptr;
    auto workstation = std::make_unique<TDbWorkstation>();
    // Read before the dialog shows and outside any try block: an exception leaves Edit with no
    // dialog opened, and the unique_ptr frees the row.
    workstations_->SelectWorkstation(WorkstationID, *workstation);
    return Run(std::move(workstation), false);
}

std::unique_ptr<TDbWorkstation> TWorkstationsEditForm::Run(std::unique_ptr<TDbWorkstation> Workstation, bool Adding)
{
    // A borrowed pointer: the Workstation parameter owns the row for as long as exec runs, so
    // OKBtnClick can write through it.
    workstation_ = Workstation.get();
    adding_ = Adding;
    WorkstationNameEdit->setText(WsEditText(Workstation->WorkstationName));
    WorkstationDescriptionEdit->setText(WsEditText(Workstation->Description));
    const bool confirmed = exec() == QDialog::Accepted;
    // Cleared before ownership passes to the caller; a later OKBtnClick then finds no row and
    // returns.
    workstation_ = nullptr;
    if (!confirmed) return nullptr;
    return Workstation;
}

void TWorkstationsEditForm::OKBtnClick()
{
    if (workstation_ == nullptr || !workstations_) return;
    workstation_->WorkstationName = WorkstationNameEdit->text().toStdString();
    workstation_->Description = WorkstationDescriptionEdit->text().toStdString();
    try {
        if (adding_) {
            int32_t id = 0;
            // If this throws, adding_ and the row stay in place, so the next OK reads the fields
            // again and retries the insert.
            workstations_->InsertWorkstation(*workstation_, id);
            workstation_->WorkstationID = id;
        } else {
            workstations_->UpdateWorkstation(*workstation_);
        }
    } catch (const std::exception& Error) {
        ShowErrorMsg(Error.what());
        // Skips accept, which would end exec and lose the typed texts.
        return;
    }
    accept();
}

}  // namespace orbenta
