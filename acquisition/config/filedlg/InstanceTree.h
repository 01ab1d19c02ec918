// The device lists of the file-based X-ray configuration dialogs: one node per device instance,
// kept sorted, and sorted anew on a header click as the hardware dialog's lists are (a new column
// ascending, the same column the other way round, the sort column painted #F7F7F7).
// Main thread only.
#pragma once

#include <QTreeWidget>

#include <functional>

#include "acquisition/interfaces/MxIntf.h"

namespace orbenta {

class TInstanceTree;

// A node holds its device instance for as long as it is listed.
class TInstanceNode : public QTreeWidgetItem {
public:
    explicit TInstanceNode(IntfPtr<IXrayDeviceInstance> Device) : Instance(std::move(Device)) {}
    bool operator<(const QTreeWidgetItem& Other) const override;

    const IntfPtr<IXrayDeviceInstance> Instance;
};

class TInstanceTree : public QTreeWidget {
public:
    // Whether A sorts before B by Column, ascending.
    using TLess = std::function<bool(int Column, IXrayDeviceInstance& A, IXrayDeviceInstance& B)>;
    // Sets a node's texts (and pictures, check boxes) from its instance.
    using TFill = std::function<void(TInstanceNode& Node)>;

    TInstanceTree(const QStringList& Headers, TLess Less, TFill Fill, QWidget* Parent);

    // A node for Instance, appended and filled; the list is sorted again.
    TInstanceNode* AddNode(const IntfPtr<IXrayDeviceInstance>& Instance);
    // The node of exactly this object; nullptr when it is not listed.
    TInstanceNode* NodeOf(const IXrayDeviceInstance* Instance) const;
    TInstanceNode* NodeAt(int Index) const;
    // The instance of the first selected node; nullptr without one.
    IXrayDeviceInstance* SelectedInstance() const;
    // Makes Node the current, selected node and scrolls it into view (nothing for nullptr).
    void SelectNode(QTreeWidgetItem* Node);
    // Deletes Node; the node after it, else the one before it, becomes selected and focused.
    void DeleteSelectingNeighbour(QTreeWidgetItem* Node);
    // Every node filled again, then sorted.
    void Repaint();
    // What a click on the header of Column does.
    void SortByColumn(int Column);
    // What a click on the header of a column not sorted by does.
    void SortAscending(int Column);
    void Resort();
    bool Less(int Column, const TInstanceNode& A, const TInstanceNode& B) const;

private:
    void PaintSortColumn();

    TLess less_;
    TFill fill_;
    int sortColumn_ = -1;
    bool descending_ = false;
};

}  // namespace orbenta
