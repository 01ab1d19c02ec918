// The list of one clinic's patients: a tree view over the lazy patient model, sorted by the
// server when the database can (else locally), with type-to-find on the sort column, the status
// box and its pop-up menu, and a status bar with the image count and the image database.
#pragma once

#include <QTreeView>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Interface.h"
#include "viewer/lists/PatientListModel.h"

class QLabel;
class QMenu;
class QTimer;

namespace orbenta {

class TDbConnection;

class TPatientsListViewFrame : public QWidget {
public:
    explicit TPatientsListViewFrame(QWidget* Parent = nullptr);
    ~TPatientsListViewFrame() override;

    // Shows the columns whose tags are in ColumnMask and takes the database's interfaces.
    void Connect(TDbConnection& Database, int32_t ColumnMask, bool StatusEditable);
    // SortKey 0 means the patient id.
    void LoadPatients(int32_t ClinicID, const std::string& PatientID, int32_t SortKey);
    void Clear();
    const TPatientInfo* AddPatient(const TDbPatient& Patient);
    void DeleteFocused();
    void RefreshFocused();
    // The focused row shows the patient's values anew (after it was edited).
    void RefillFocused(const TDbPatient& Patient);
    const TPatientInfo* GetFocusedInfo() const;
    void SetSortKey(int32_t Key);

    int32_t SortKey() const { return model_.SortKey(); }
    int32_t ClinicID() const { return clinicId_; }
    const std::string& SearchText() const { return searchText_; }
    QTreeView* Tree() const { return tree_; }
    TPatientListModel& Model() { return model_; }
    QLabel* ImageCountPanel() const { return countPanel_; }
    QLabel* PhotoDbPanel() const { return photoDbPanel_; }
    QMenu* StatusMenu() const { return statusMenu_; }

    // The status values of the pop-up menu in its order (the box of a value is
    // DrawStatusIndexBox's).
    static const std::vector<int32_t>& StatusValues();
    // The name of a status value, as the pop-up menu shows it.
    static std::string StatusText(int32_t StatusIndex);

    // Events to the owner: a double click on a row, a key stroke on a row that type-to-find does
    // not take, every change of the focused row.
    std::function<void(int32_t ClinicID, int Row)> OnOpenPatient;
    std::function<void(int32_t ClinicID, Qt::KeyboardModifiers Shift, int Key, int Row)> OnListKey;
    std::function<void()> OnSelectionChange;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Reload(int32_t SortKey);
    // Reads windows while the view stands at the last row read.
    void FetchAtEnd();
    // Reads the window before the first row read while the view stands at the top, keeping the
    // rows in view where they are.
    void FetchAtStart();
    void FocusRow(int Row, bool KeepSearch);
    bool HandleKey(class QKeyEvent& Key);
    void SetSearchText(const std::string& Text);
    void OnCurrentChanged();
    void ShowImageCount();
    void ChooseStatus(int32_t Value);
    void UpdateSortColumnLook(int32_t OldKey);

    TPatientListModel model_;
    QTreeView* tree_;
    QLabel* countPanel_;
    QLabel* photoDbPanel_;
    QMenu* statusMenu_;
    QTimer* countTimer_;
    IntfPtr<IObDbProperties> properties_;
    IntfPtr<IO3DbReadConnection> read_;
    IntfPtr<IO3DbSelectPatientListConnection> selectList_;
    IntfPtr<IO3DbReadAdvancedConnection> readAdvanced_;
    IntfPtr<IO3DbUpdateConnection> update_;
    bool hasExtPatID_ = false;
    bool statusEditable_ = false;
    int32_t columnMask_ = 0;
    int32_t clinicId_ = 0;
    std::string focusedPatientId_;
    std::string searchText_;
    int statusMenuRow_ = -1;
    bool moving_ = false;
};

}  // namespace orbenta
