/*
 * Collects the entries for a new replication service instance and passes them to the caller's
 * install handler. The constructor fills the fields from a proposal and wires the buttons; the
 * folder button offers a browser whose result goes through SharedFolderChosen. OkBtnClick builds a
 * fresh TNewInstanceEntry from the fields and runs the checks and install_ as one RunStep, so a
 * throw from either keeps the dialog open with the typed text intact.
 */
#include "replication/ObReplicationServerCfg/NewObServiceForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/ui/BrowseFolder.h"
#include "platform/rtl/SysUtils.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

TNewObServiceForm::TNewObServiceForm(QWidget* Owner, const TNewInstanceEntry& Proposal, TInstallHandler Install)
    : QDialog(Owner), install_(std::move(Install))
{
    setObjectName("NewObServiceForm");
    setWindowTitle("Create Orbenta Replication service");
    // The fields have this dialog as parent, so Qt deletes them with it; the raw member pointers
    // own nothing.
    InstanceNameEdit = new QLineEdit(Q(Proposal.InstanceName), this);
    InstanceNameEdit->setObjectName("InstanceNameEdit");
    DescriptionEdit = new QLineEdit(Q(Proposal.Description), this);
    DescriptionEdit->setObjectName("DescriptionEdit");
    PortEdit = new QLineEdit(QString::number(Proposal.Port), this);
    PortEdit->setObjectName("PortEdit");
    SharedFolderEdit = new QLineEdit(Q(Proposal.SharedFolder), this);
    SharedFolderEdit->setObjectName("SharedFolderEdit");
    SelectServerFolderBtn = new QToolButton(this);
    SelectServerFolderBtn->setObjectName("SelectServerFolderBtn");
    SelectServerFolderBtn->setIcon(QIcon::fromTheme("folder-open"));
    OkBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), Q(GetLangStr(118)), this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), Q(GetLangStr(119)), this);
    CancelBtn->setObjectName("CancelBtn");
    // Push buttons in a QDialog are auto-default; without this, Enter could press Cancel while it
    // has the focus, instead of OK.
    CancelBtn->setAutoDefault(false);

    auto* name = new QVBoxLayout;
    name->addWidget(InstanceNameEdit);
    name->addWidget(new QLabel("(Leave empty for default instance)", this));
    auto* folder = new QHBoxLayout;
    folder->addWidget(SharedFolderEdit, 1);
    folder->addWidget(SelectServerFolderBtn);
    auto* form = new QFormLayout;
    form->addRow("Cfg Instance name:", name);
    form->addRow("Description:", DescriptionEdit);
    form->addRow("Port:", PortEdit);
    form->addRow("Shared folder:", folder);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // OkBtnClick is connected bare because it calls RunStep itself and needs the result; the
    // folder handler has no such guard and gets one here.
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SelectServerFolderBtn, &QToolButton::clicked, this, [this] { RunStep([this] { SelectServerFolderBtnClick(); }); });
}

void TNewObServiceForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // An empty name already stands for the default instance, so typing starts at the shared folder
    // instead.
    if (InstanceNameEdit->text().isEmpty()) SharedFolderEdit->setFocus();
}

void TNewObServiceForm::SelectServerFolderBtnClick()
{
    TBrowseFolder browser;
    browser.Title = "Select shared folder";
    const std::string start = S(SharedFolderEdit->text());
    // The lambda holds its own copy of the start path, as it runs later, from within Execute.
    browser.OnInitialized = [start](QFileDialog* Browser, int32_t) { TBrowseFolder::SetSelectionPath(Browser, start); };
    if (browser.Execute(this)) SharedFolderChosen(browser.Path);
}

void TNewObServiceForm::SharedFolderChosen(const std::string& Folder)
{
    if (!Folder.empty()) SharedFolderEdit->setText(Q(Folder));
}

void TNewObServiceForm::OkBtnClick()
{
    // RunStep tells whether the body ran to its end. Each throw below skips install_ and makes the
    // result false, so accept is not reached.
    const bool installed = RunStep([this] {
        TNewInstanceEntry entry;
        entry.InstanceName = Trim(S(InstanceNameEdit->text()));
        entry.Description = S(DescriptionEdit->text());
        entry.SharedFolder = Trim(S(SharedFolderEdit->text()));
        if (entry.SharedFolder.empty()) throw Exception("Shared folder not set");
        bool number = false;
        // toInt clears the flag unless the whole text is a number: " 8080 " gives 8080 after
        // trimming, while "80a" or an empty field raises the error.
        entry.Port = PortEdit->text().trimmed().toInt(&number);
        if (!number) throw Exception("Port must be a valid integer value");
        install_(entry);
    });
    if (installed) accept();
}

}  // namespace orbenta
