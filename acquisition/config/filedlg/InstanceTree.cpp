/*
 * Shows device instances as a flat list whose texts and order come from two callbacks given to the
 * constructor. Adding or repainting fills the nodes through fill_ and ends in Resort; Qt's sort
 * then calls the nodes' operator<, which leads back through the tree to less_. The sort column and
 * direction are kept here, with -1 for a list not sorted yet.
 */
#include "acquisition/config/filedlg/InstanceTree.h"

#include <QBrush>
#include <QHeaderView>

namespace orbenta {

namespace {

const QColor kSortColumnColour(0xF7, 0xF7, 0xF7);

}  // namespace

bool TInstanceNode::operator<(const QTreeWidgetItem& Other) const
{
    const auto* tree = static_cast<const TInstanceTree*>(treeWidget());
    // sortColumn() is the widget's own value, which sortItems sets before it compares. The casts
    // require that the tree holds nothing but TInstanceNode items, so add rows through AddNode.
    return tree->Less(tree->sortColumn(), *this, static_cast<const TInstanceNode&>(Other));
}

TInstanceTree::TInstanceTree(const QStringList& Headers, TLess Less, TFill Fill, QWidget* Parent)
    : QTreeWidget(Parent), less_(std::move(Less)), fill_(std::move(Fill))
{
    setColumnCount(static_cast<int>(Headers.size()));
    setHeaderLabels(Headers);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int Column) { SortByColumn(Column); });
}

bool TInstanceTree::Less(int Column, const TInstanceNode& A, const TInstanceNode& B) const
{
    return less_(Column, *A.Instance, *B.Instance);
}

TInstanceNode* TInstanceTree::AddNode(const IntfPtr<IXrayDeviceInstance>& Instance)
{
    auto* node = new TInstanceNode(Instance);
    // The tree owns the node from here on. The sort below may change its row but not its address,
    // so the returned pointer stays valid until the node is deleted.
    addTopLevelItem(node);
    fill_(*node);
    Resort();
    return node;
}

TInstanceNode* TInstanceTree::NodeOf(const IXrayDeviceInstance* Instance) const
{
    // Compares object addresses, not device IDs.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (NodeAt(i)->Instance.get() == Instance) return NodeAt(i);
    return nullptr;
}

TInstanceNode* TInstanceTree::NodeAt(int Index) const { return static_cast<TInstanceNode*>(topLevelItem(Index)); }

IXrayDeviceInstance* TInstanceTree::SelectedInstance() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : static_cast<TInstanceNode*>(selected.first())->Instance.get();
}

void TInstanceTree::SelectNode(QTreeWidgetItem* Node)
{
    if (Node == nullptr) return;
    setCurrentItem(Node);
    Node->setSelected(true);
    scrollToItem(Node);
}

void TInstanceTree::DeleteSelectingNeighbour(QTreeWidgetItem* Node)
{
    if (Node == nullptr) return;
    const int index = indexOfTopLevelItem(Node);
    // The neighbour is chosen before the delete, while the index still fits. Of three nodes,
    // deleting index 2 finds nothing at 3 and takes 1; deleting the only node finds neither and
    // selects nothing.
    QTreeWidgetItem* next = topLevelItem(index + 1);
    if (next == nullptr) next = topLevelItem(index - 1);
    delete Node;
    SelectNode(next);
    if (next != nullptr) setFocus();
}

void TInstanceTree::Repaint()
{
    for (int i = 0; i < topLevelItemCount(); ++i) fill_(*NodeAt(i));
    Resort();
}

void TInstanceTree::SortByColumn(int Column)
{
    // Must be worked out before sortColumn_ changes. Clicks on columns 0, 0 and 1 give ascending,
    // descending, ascending.
    descending_ = Column == sortColumn_ && !descending_;
    sortColumn_ = Column;
    Resort();
}

void TInstanceTree::SortAscending(int Column)
{
    sortColumn_ = Column;
    descending_ = false;
    Resort();
}

void TInstanceTree::Resort()
{
    // Until a column is chosen the nodes keep the order in which they were added.
    if (sortColumn_ < 0) return;
    QTreeWidgetItem* current = currentItem();
    sortItems(sortColumn_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The current row may have moved out of view by the sort.
    if (current != nullptr) scrollToItem(current);
    PaintSortColumn();
}

void TInstanceTree::PaintSortColumn()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        for (int column = 0; column < columnCount(); ++column)
            NodeAt(i)->setBackground(column, column == sortColumn_ ? QBrush(kSortColumnColour) : QBrush());
}

}  // namespace orbenta
