// The list of the practice's workstations on the database settings dialog, with Add, Edit and
// Delete. Every change goes to the database at once, whatever the dialog around it does later.
// The list shows a name cut to 40 and a description cut to 80 characters; the database keeps the
// whole texts. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include <QWidget>

#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/Interface.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orbenta {

class TDbWorkstation;
class TObDbController;

// The lengths the list keeps of a workstation's texts, in characters.
inline constexpr int WorkstationListNameLength = 40;
inline constexpr int WorkstationListDescriptionLength = 80;

// Text cut to its first Length characters (whole characters, never a part of one).
std::string CutWorkstationText(const std::string& Text, int Length);

class TWorkstationsViewFrame : public QWidget {
public:
    // Disabled until Load.
    explicit TWorkstationsViewFrame(QWidget* Parent);

    // Lists the rows of the connected database's workstations; the buttons work exactly when the
    // backend keeps workstations. Errors of the storage reach the caller.
    void Load(TObDbController* Controller);
    // Empties the list, lets go of the database and disables the buttons.
    void Disable();

    // The button handlers; Edit and Delete do nothing without a selected row. A failing storage
    // call shows its message.
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();

    // The ID a row stands for.
    static int32_t WorkstationIdOf(const QTreeWidgetItem& Item);

    QTreeWidget* VtWorkstations;
    QPushButton* AddBtn;
    QPushButton* EditBtn;
    QPushButton* DelBtn;

private:
    void ShowWorkstation(QTreeWidgetItem& Item, const TDbWorkstation& Workstation);
    void EnableButtons(bool Enabled);

    TObDbController* controller_ = nullptr;
    IntfPtr<IO3DbWorkstationsConnection> workstations_;
};

}  // namespace orbenta
