#include "app/roles/ui/DirectoryPickDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"

namespace orbenta {

TDirectoryPickDlg::TDirectoryPickDlg(TAdsiMgr& Directory, std::string Kind, QWidget* Parent)
    : QDialog(Parent), directory_(Directory), kind_(std::move(Kind))
{
    setObjectName("DirectoryPickDlg");
    setWindowTitle(QString::fromStdString(directory_.ContainerDn()));
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName("SearchEdit");
    SearchBtn = new QPushButton(QIcon::fromTheme("edit-find"), QString::fromStdString(GetLangStr(320)), this);
    SearchBtn->setObjectName("SearchBtn");
    ResultList = new QListWidget(this);
    ResultList->setObjectName("ResultList");
    ResultList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QString::fromStdString(GetLangStr(118)), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QString::fromStdString(GetLangStr(119)), QDialogButtonBox::RejectRole);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(SearchEdit);
    searchRow->addWidget(SearchBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(ResultList);
    layout->addWidget(buttons);
    connect(SearchBtn, &QPushButton::clicked, this, &TDirectoryPickDlg::Search);
    connect(SearchEdit, &QLineEdit::returnPressed, this, &TDirectoryPickDlg::Search);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ResultList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    SearchBtn->setAutoDefault(false);
}

void TDirectoryPickDlg::Search()
{
    found_ = directory_.FindObjects(kind_, SearchEdit->text().toStdString());
    ResultList->clear();
    for (const TAdsiMgr::TFoundObject& object : found_) {
        // Directory texts are shown as they are, never as markup.
        auto* item = new QListWidgetItem(QString::fromStdString(object.Name + " (" + object.Dn + ")"), ResultList);
        item->setToolTip(QString::fromStdString(object.ObjectClass));
    }
}

int32_t PickDirectoryObject(TAdsiMgr& Directory, const std::string& Kind, std::string& Dn, std::string& ObjectClass,
                            std::string& Name, QWidget* Owner)
{
    Dn.clear();
    ObjectClass.clear();
    Name.clear();
    if (!Directory.Connected()) return PickFailed;
    TDirectoryPickDlg dialog(Directory, Kind, Owner);
    if (dialog.exec() != QDialog::Accepted) return 1;
    const QModelIndexList selected = dialog.ResultList->selectionModel()->selectedRows();
    if (selected.size() != 1) {
        ShowErrorMsg("Select only 1 item");
        return 1;
    }
    const TAdsiMgr::TFoundObject& object = dialog.Found().at(static_cast<std::size_t>(selected.front().row()));
    Dn = object.Dn;
    ObjectClass = object.ObjectClass;
    Name = object.Name;
    return 0;
}

int32_t BrowseDomainTree(TAdsiMgr& Directory, QWidget* Owner, std::string& Domain)
{
    Domain.clear();
    QStringList domains;
    for (const std::string& domain : Directory.NamingDomains()) domains << QString::fromStdString(domain);
    if (domains.isEmpty()) return PickFailed;
    bool chosen = false;
    const QString domain = QInputDialog::getItem(Owner, QString(), QString(), domains, 0, false, &chosen);
    if (!chosen) return 1;
    Domain = domain.toStdString();
    return 0;
}

}  // namespace orbenta
