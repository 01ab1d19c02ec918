/*
 * Lets the user pick one clinic from a two-column tree, or create one and pick that. SelectClinic
 * fills the tree from the read interface, sorts it, focuses the caller's clinic and runs the
 * dialog; the chosen ID is then read back from the focused row. Each row carries its ID as item
 * data, which both focusing and reading use, so the shown texts serve for display only. Rows are
 * appended unsorted, so Sort has to follow each filling or addition, and it also colours the
 * cells.
 */
#include "viewer/lists/SelDentSmallSql.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "model/records/DentistData.h"
#include "model/storage_api/DbConnection.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Exceptions.h"
#include "viewer/lists/ClinicTreeItem.h"
#include "viewer/lists/DentEditSmallSqlDlg.h"

namespace orbenta {

namespace {

// Longest clinic name shown, in characters; a name of 60 is cut to its first 50 in the list, while
// the record keeps it whole.
constexpr int NameLimit = 50;

}  // namespace

TSelDentSmallSqlDlg::TSelDentSmallSqlDlg(QWidget* Parent, TDbConnection& Storage) : QDialog(Parent), storage_(Storage)
{
    // Either interface may come back empty: without read_ SelectClinic raises, without insert_ the
    // dialog still works but offers no new clinic.
    read_ = Storage.GetInterface<IO3DbReadConnection>();
    insert_ = Storage.GetInterface<IO3DbInsertConnection>();
    setObjectName("SelDentSmallSqlDlg");
    setWindowTitle(Q(GetLangStr(662)));
    ClinicList = new QTreeWidget(this);
    ClinicList->setObjectName("ClinicList");
    ClinicList->setRootIsDecorated(false);
    ClinicList->setHeaderLabels({Q(GetLangStr(246)), Q(GetLangStr(344))});
    ClinicList->setColumnWidth(0, 194);
    ClinicList->setColumnWidth(1, 100);
    // Sorted by HeaderClick, not by the header's own toggling.
    ClinicList->header()->setSectionsClickable(true);
    // The header has to be clickable to send sectionClicked at all, which is what drives
    // HeaderClick.
    ClinicList->header()->setSortIndicatorShown(false);
    auto* buttons = new QDialogButtonBox(this);
    // ActionRole keeps the button box from accepting by itself, so OkBtnClick can first check that
    // a row is focused.
    OkBtn = buttons->addButton(Q(GetLangStr(118)), QDialogButtonBox::ActionRole);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = buttons->addButton(Q(GetLangStr(119)), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName("CancelBtn");
    NewBtn = buttons->addButton(Q(GetLangStr(337)), QDialogButtonBox::ActionRole);
    NewBtn->setObjectName("NewBtn");
    NewBtn->setIcon(QIcon::fromTheme("list-add"));
    NewBtn->setVisible(static_cast<bool>(insert_));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ClinicList);
    layout->addWidget(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(NewBtn, &QPushButton::clicked, this, [this] { NewBtnClick(); });
    connect(ClinicList, &QTreeWidget::itemDoubleClicked, this, [this] { OkBtnClick(); });
    connect(ClinicList->header(), &QHeaderView::sectionClicked, this, [this](int Column) { HeaderClick(Column); });
    RestoreFormPlacement(this);
}

// Stored on destruction, so the placement is kept whether the dialog ended with OK or Cancel.
TSelDentSmallSqlDlg::~TSelDentSmallSqlDlg() { StoreFormPlacement(this); }

void TSelDentSmallSqlDlg::AddRow(const std::string& Name, int32_t ClinicID)
{
    auto* item = new TClinicTreeItem;
    item->setText(0, Q(Name).left(NameLimit));
    item->setText(1, QString::number(ClinicID));
    // The number is kept apart from the text so that FocusedId and Focus need not parse column 1.
    item->setData(0, ClinicIdRole, ClinicID);
    ClinicList->addTopLevelItem(item);
}

bool TSelDentSmallSqlDlg::SelectClinic(int32_t& ClinicID)
{
    if (!read_) throw Exception("DB does not implement IO3DbReadConnection");
    ClinicList->clear();
    // A null data set ends the loop at once and leaves the list empty. Each round uses a fresh
    // record, so no value of the previous clinic can linger.
    for (IntfPtr<IObDbDataSet> clinics = read_->ClinicsLoad(); clinics && !clinics->Eof(); clinics->Next()) {
        TDbClinic clinic;
        clinics->ReadCurrent(clinic);
        AddRow(clinic.Data()->ClinicName, clinic.Data()->ClinicID);
    }
    Sort();
    Focus(ClinicID);
    // On cancel the caller's ClinicID stays as it was.
    if (exec() != QDialog::Accepted) return false;
    ClinicID = FocusedId();
    return true;
}

int32_t TSelDentSmallSqlDlg::FocusedId() const
{
    const QTreeWidgetItem* item = ClinicList->currentItem();
    // 0 stands for no focused row; SelectClinic does not meet it by way of OkBtnClick, which
    // accepts only with a current item.
    return item ? item->data(0, ClinicIdRole).toInt() : 0;
}

void TSelDentSmallSqlDlg::OkBtnClick()
{
    if (ClinicList->currentItem()) accept();
}

void TSelDentSmallSqlDlg::NewBtnClick()
{
    // The button is hidden in this case, but the method is public and can be called without it.
    if (!insert_) return;
    RunStep([this] {
        TDentEditSmallSqlForm editor(this, storage_);
        std::unique_ptr<TDbClinic> clinic = editor.NewClinic(true);
        // No record came back from the editor, so the list and its focus stay unchanged.
        if (!clinic) return;
        AddRow(clinic->Data()->ClinicName, clinic->Data()->ClinicID);
        Sort();
        Focus(clinic->Data()->ClinicID);
    });
}

void TSelDentSmallSqlDlg::Focus(int32_t ClinicID)
{
    // If no row has the ID, the current row is left as it is.
    for (int i = 0; i < ClinicList->topLevelItemCount(); ++i)
        if (ClinicList->topLevelItem(i)->data(0, ClinicIdRole).toInt() == ClinicID)
            ClinicList->setCurrentItem(ClinicList->topLevelItem(i));
}

void TSelDentSmallSqlDlg::HeaderClick(int Column)
{
    // The order is worked out before sortColumn_ is overwritten, since it depends on the previous
    // column. From the initial ascending column 0, clicks on 0, 0, 1, 0 give descending,
    // ascending, ascending, ascending.
    sortOrder_ = Column == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortColumn_ = Column;
    Sort();
}

void TSelDentSmallSqlDlg::Sort()
{
    // Sorts just this once, as the tree's automatic sorting is not switched on; rows added later
    // stay at the end until the next call.
    ClinicList->sortItems(sortColumn_, sortOrder_);
    const QBrush list = ClinicList->palette().brush(QPalette::Base);
    // Both columns are painted in every row, because the column sorted before must lose its colour
    // and new rows have none yet.
    for (int i = 0; i < ClinicList->topLevelItemCount(); ++i)
        for (int column = 0; column < 2; ++column)
            ClinicList->topLevelItem(i)->setBackground(column, column == ClinicList->sortColumn() ? QBrush(ClinicSortColumnColor) : list);
}

}  // namespace orbenta
