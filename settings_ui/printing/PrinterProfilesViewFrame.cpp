#include "settings_ui/printing/PrinterProfilesViewFrame.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "exchange/print/PrinterProfile.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/ObDbDataSet.h"
#include "platform/rtl/Format.h"
#include "settings_ui/printing/EditPrinterProfForm.h"

namespace orbenta {

namespace {

constexpr int ProfileIdRole = Qt::UserRole;
constexpr int MaxListedNameLength = 80;

void AddProfileRow(QTreeWidget& Tree, int32_t Id, const std::string& Name)
{
    auto* row = new QTreeWidgetItem(&Tree, {QString::fromStdString(Name).left(MaxListedNameLength)});
    row->setData(0, ProfileIdRole, Id);
}

}  // namespace

TPrinterProfilesViewFrame::TPrinterProfilesViewFrame(QWidget* Owner, IO3DbPrinterProfilesConnection* Profiles,
                                                     std::function<void()> ProfilesChanged)
    : QWidget(Owner), profiles_(Profiles), profilesChanged_(std::move(ProfilesChanged))
{
    setObjectName("PrinterProfilesViewFrame");
    auto* layout = new QHBoxLayout(this);
    VtPrinterProfiles = new QTreeWidget(this);
    VtPrinterProfiles->setObjectName("VtPrinterProfiles");
    VtPrinterProfiles->setRootIsDecorated(false);
    VtPrinterProfiles->setColumnCount(1);
    layout->addWidget(VtPrinterProfiles, 1);
    auto* buttons = new QVBoxLayout;
    AddBtn = DialogButton("list-add", LangText(538), "AddBtn", this);
    EditBtn = DialogButton("document-properties", LangText(123, "..."), "EditBtn", this);
    DelBtn = DialogButton("list-remove", LangText(492), "DelBtn", this);
    for (QPushButton* b : {AddBtn, EditBtn, DelBtn}) {
        buttons->addWidget(b);
        b->setEnabled(profiles_ != nullptr);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(AddBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { AddBtnClick(); }); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { EditBtnClick(); }); });
    connect(VtPrinterProfiles, &QTreeWidget::itemDoubleClicked, this,
            [this] { ShowingErrors([this] { EditBtnClick(); }); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { DelBtnClick(); }); });
}

void TPrinterProfilesViewFrame::Fill()
{
    VtPrinterProfiles->setHeaderLabels({LangText(259)});
    VtPrinterProfiles->clear();
    if (profiles_ == nullptr) return;
    IntfPtr<IObDbDataSet> rows;
    profiles_->SelectPrinterProfiles(rows);
    for (; rows && !rows->Eof(); rows->Next()) {
        TDbPrinterProfile profile;
        rows->ReadCurrent(profile);
        AddProfileRow(*VtPrinterProfiles, profile.ProfileID, profile.ProfileName);
    }
}

bool TPrinterProfilesViewFrame::RunEditor(TPrinterProfile& Profile)
{
    TEditPrinterProfForm editor(this, profiles_);
    editor.SetProfile(Profile);
    return editor.exec() == QDialog::Accepted;
}

void TPrinterProfilesViewFrame::AddBtnClick()
{
    TDbPrinterProfile record;
    record.ProfileName = GetLangStr(543);
    profiles_->InsertPrinterProfile(record);
    TPrinterProfile profile(true);
    profile.LoadFromDb(record);
    RunEditor(profile);
    // A cancelled new profile stays stored as it was inserted; the list shows what was kept.
    profile.SaveToDb(record);
    AddProfileRow(*VtPrinterProfiles, record.ProfileID, record.ProfileName);
    ProfilesChangedNow();
}

void TPrinterProfilesViewFrame::EditBtnClick()
{
    QTreeWidgetItem* row = VtPrinterProfiles->currentItem();
    if (row == nullptr) return;
    TDbPrinterProfile record;
    profiles_->LoadPrinterProfile(row->data(0, ProfileIdRole).toInt(), true, record);
    TPrinterProfile profile(true);
    profile.LoadFromDb(record);
    if (RunEditor(profile)) row->setText(0, QString::fromStdString(profile.ProfileName).left(MaxListedNameLength));
    ProfilesChangedNow();
}

void TPrinterProfilesViewFrame::DelBtnClick()
{
    QTreeWidgetItem* row = VtPrinterProfiles->currentItem();
    if (row == nullptr) return;
    const std::string question = Format(GetLangStr(544), row->text(0).toStdString());
    if (AppMessageDlg(question, TMsgDlgType::mtConfirmation, mbOKCancel, 0) != mrOk) return;
    profiles_->DeletePrinterProfile(row->data(0, ProfileIdRole).toInt());
    delete row;
    ProfilesChangedNow();
}

void TPrinterProfilesViewFrame::ProfilesChangedNow()
{
    ReloadPrinterProfileNames(*profiles_);
    if (profilesChanged_) profilesChanged_();
}

}  // namespace orbenta
