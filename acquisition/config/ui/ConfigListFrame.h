// What the pages of the hardware configuration dialog share: the list of records (one node per
// record, sortable by column), the edit panel over an edit copy of the selected record, the
// buttons New, Delete, Save and Cancel, the edit states, the question before unsaved changes are
// lost, the location filter and the change reports to the next page.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace orbenta {

class TObject;

enum TConfigChange { ccAdded = 0, ccChanged = 1, ccDeleted = 2 };

// The records an owning list holds, as pointers to T.
template <class T, class U>
std::vector<T*> PointersOf(const std::vector<std::unique_ptr<U>>& Owned)
{
    std::vector<T*> pointers;
    pointers.reserve(Owned.size());
    for (const auto& record : Owned) pointers.push_back(record.get());
    return pointers;
}

class TConfigListFrame : public QWidget {
public:
    // Edit states: nothing selected, the selected record unchanged, changed, a new record not yet
    // stored (pages whose New only drafts one), being stored.
    enum TEditState { esNone = 0, esSelected = 1, esChanged = 2, esNew = 3, esStoring = 4 };
    using TChangeEvent = std::function<void(TConfigListFrame& Sender, TObject* Record, TConfigChange Kind)>;

    TEditState EditState() const { return state_; }
    // Stores the changed edit copy, with Ask after the question (Yes stores, No drops the changes,
    // Cancel answers false). True when nothing is changed; false while a save runs.
    bool SaveChanges(bool Ask);
    // Empties the list and the records.
    void ClearAll();
    // Saves without asking and refills when the filter changes.
    void SetLocationFilter(bool Enabled, const std::string& LocationID);
    // The record of the current node; nullptr when none.
    TObject* Selected() const { return selected_; }
    // Makes Record's node current (nothing when it is not listed).
    void Select(TObject* Record);

    TChangeEvent OnChange;

    QLabel* HintLabel;
    QTreeWidget* List;
    QWidget* EditPanel;
    QPushButton* NewBtn;
    QPushButton* DeleteBtn;
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;

protected:
    TConfigListFrame(const std::vector<int>& HeaderTexts, int HintText, QWidget* Parent);

    // ---- what a page tells ----
    virtual std::vector<TObject*> Records() const = 0;
    virtual std::string LocationOf(TObject* Record) const = 0;
    // Whether Record is listed: it passes the location filter (and a page's own filters).
    virtual bool Listed(TObject* Record) const { return PassesFilter(LocationOf(Record)); }
    virtual void FillNode(QTreeWidgetItem& Node, TObject* Record) const = 0;
    // Whether A sorts before B by Column (ascending).
    virtual bool Less(int Column, TObject* A, TObject* B) const = 0;
    virtual bool HasMissingDriver(TObject* Record) const = 0;
    // The edit copy takes the selected record's values, and the panel shows it. Pages that draft
    // new records are also given nullptr: the edit copy is emptied.
    virtual void CopyToEdit(TObject* Record) = 0;
    virtual void ShowEdit() = 0;
    virtual std::string EditName() const = 0;
    virtual std::string NameOf(TObject* Record) const = 0;
    // Writes the edit copy and gives the selected record its values.
    virtual void StoreEdit() = 0;
    // A new record, stored and kept by the page (made from the edit copy on a page that drafts
    // new records); nullptr when the user gave up.
    virtual TObject* CreateRecord() = 0;
    // Removes the record from the storage and the page's records, and frees it.
    virtual void DestroyRecord(TObject* Record) = 0;
    virtual void ClearRecords() = 0;

    // ---- for the pages ----
    // Gives column i Parts[i] of Whole parts of the list's width (0: what the others leave), never
    // less than its heading needs: where the headings need more, the list scrolls sideways.
    void SpreadColumns(int Whole, const std::vector<int>& Parts);
    // New only drafts a record in the edit copy (state 3), stored by Save; a save that fails
    // while the user moves to another record keeps the draft or edit in front.
    bool DraftNew = false;
    // The first edit moves state 1 to 2.
    void Modified();
    void Report(TObject* Record, TConfigChange Kind);
    // Saves without asking, then lists the records that pass the filter and selects the first.
    void Refill();
    // A new record's node, made current.
    void AddNode(TObject* Record);
    void RemoveNode(TObject* Record);
    void RepaintNode(TObject* Record);
    // The selected record's values again in the edit copy; state 1 (a draft is emptied: state 0).
    void ReloadEdit();
    // Reports the record deleted, then removes its node and destroys it.
    void Drop(TObject* Record);
    // The records of the nodes, in list order.
    std::vector<TObject*> ListedRecords() const;
    // Makes the first listed record that Matches current.
    void SelectFirst(const std::function<bool(TObject* Record)>& Matches);
    bool FilterEnabled() const { return filterEnabled_; }
    const std::string& FilterID() const { return filterID_; }
    bool PassesFilter(const std::string& LocationID) const;
    QVBoxLayout* EditLayout;

private:
    class TNode;
    QTreeWidgetItem* NodeOf(TObject* Record) const;
    void SetState(TEditState State);
    void CurrentChanged(QTreeWidgetItem* Current, QTreeWidgetItem* Previous);
    void NewClicked();
    void DeleteClicked();
    void SaveClicked();
    void CancelClicked();
    void HeaderClicked(int Column);
    void PaintSortColumn();
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    TEditState state_ = esNone;
    TObject* selected_ = nullptr;
    bool moving_ = false;
    bool filterEnabled_ = false;
    std::string filterID_;
    int sortColumn_ = -1;
    bool descending_ = false;
};

}  // namespace orbenta
