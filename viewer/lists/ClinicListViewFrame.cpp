#include "viewer/lists/ClinicListViewFrame.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "model/records/DentistData.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/Exceptions.h"
#include "viewer/lists/ClinicTreeItem.h"

namespace orbenta {

TClinicListView::TClinicListView(QWidget* Parent) : QWidget(Parent)
{
    setObjectName("ClinicListView");
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("ClinicListVt");
    tree_->setColumnCount(2);
    tree_->setRootIsDecorated(false);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setColumnWidth(1, 90);
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionsClickable(true);
    tree_->header()->setSortIndicatorShown(true);
    tree_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    SetSortColumn(0, Qt::AscendingOrder);
    connect(tree_->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        // The sort column reverses its order; another column sorts ascending.
        const bool same = Column == tree_->sortColumn();
        const Qt::SortOrder order = same && tree_->header()->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        SetSortColumn(Column, same ? tree_->header()->sortIndicatorOrder() : order);
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
        if (OnClinicSelected) OnClinicSelected();
    });
}

void TClinicListView::Connect(TDbConnection& Database) { read_ = Database.GetInterface<IO3DbReadConnection>(); }

void TClinicListView::Load(int32_t ClinicID)
{
    Clear();
    tree_->setHeaderLabels({QString::fromStdString(GetLangStr(246)), QString::fromStdString(GetLangStr(344))});
    if (!read_) throw Exception("DB does not implement IO3DbReadConnection");
    IntfPtr<IObDbDataSet> rows = read_->ClinicsLoad();
    TDbClinic clinic;
    const QSignalBlocker quiet(tree_);
    for (; rows && !rows->Eof(); rows->Next()) {
        rows->ReadCurrent(clinic);
        AddClinic(clinic.Data()->ClinicName, clinic.Data()->ClinicID, false);
    }
    tree_->sortItems(tree_->sortColumn(), tree_->header()->sortIndicatorOrder());
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        if (item->data(0, ClinicIdRole).toInt() == ClinicID) {
            tree_->setCurrentItem(item);
            tree_->scrollToItem(item);
            break;
        }
    }
    TintSortColumn();
    if (OnClinicSelected) OnClinicSelected();
}

std::optional<TClinicListView::TClinicRow> TClinicListView::GetSelectedClinic() const
{
    const QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) return std::nullopt;
    return TClinicRow{item->text(0).toStdString(), item->data(0, ClinicIdRole).toInt()};
}

void TClinicListView::AddClinic(const std::string& Name, int32_t ID, bool Select)
{
    tree_->setSortingEnabled(false);
    auto* item = new TClinicTreeItem(tree_);
    item->setText(0, QString::fromStdString(Name).left(50));
    item->setText(1, QString::number(ID));
    item->setData(0, ClinicIdRole, ID);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    if (Select) tree_->setCurrentItem(item);
    TintSortColumn();
}

void TClinicListView::DeleteSelected()
{
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) return;
    const int index = tree_->indexOfTopLevelItem(item);
    QTreeWidgetItem* next = tree_->topLevelItem(index + 1);
    if (next == nullptr) next = tree_->topLevelItem(index - 1);
    delete item;
    tree_->setCurrentItem(next);
}

void TClinicListView::RefreshSelected() { tree_->viewport()->update(); }

void TClinicListView::Clear() { tree_->clear(); }

int TClinicListView::SortColumn() const { return tree_->sortColumn(); }

void TClinicListView::SetSortColumn(int Column, Qt::SortOrder Order)
{
    tree_->header()->setSortIndicator(Column, Order);
    tree_->sortItems(Column, Order);
    TintSortColumn();
}

void TClinicListView::TintSortColumn()
{
    const int sorted = tree_->sortColumn();
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        for (int column = 0; column < 2; ++column)
            tree_->topLevelItem(i)->setBackground(column, column == sorted ? QBrush(ClinicSortColumnColor) : QBrush());
}

bool TClinicListView::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == tree_ && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // Moves the sort column, wrapping round at both ends.
            const int column = (SortColumn() + (key == Qt::Key_Left ? -1 : 1) + 2) % 2;
            SetSortColumn(column, Qt::AscendingOrder);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace orbenta
