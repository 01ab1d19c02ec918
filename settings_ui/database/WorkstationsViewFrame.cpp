/*
 * Lists the workstations in a two-column tree and turns the buttons into storage calls. Load takes
 * the interface from the controller and fills the tree; Disable empties it and lets go of both. No
 * records are kept here: an item carries its workstation's ID as hidden data, which editing and
 * deleting read back. After a successful change only the item concerned is added, refilled or
 * removed, without reading the whole list again.
 */
#include "settings_ui/database/WorkstationsViewFrame.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <memory>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/ObDbController.h"
#include "model/storage_api/ObDbDataSet.h"
#include "settings_ui/database/WorkstationsEditForm.h"

namespace orbenta {

namespace {

QString WsListText(const std::string& Text) { return QString::fromStdString(Text); }

// Runs a storage call of a button; its failure is shown, the list stays as it was.
template <class F>
void WsGuarded(F Call)
{
    // The calls come from Qt signal handlers, and Qt does not support exceptions passing through
    // its signal delivery, so they have to end here.
    try {
        Call();
    } catch (const std::exception& Error) {
        ShowErrorMsg(Error.what());
    }
}

}  // namespace

// Counts Unicode code points, not bytes, so a cut cannot split a UTF-8 sequence or a surrogate
// pair. With Length 3, "Büro" (four code points, five bytes) becomes "Bür", while "Bür" itself
// comes back unchanged. Nothing marks the cut.
std::string CutWorkstationText(const std::string& Text, int Length)
{
    const std::u32string whole = QString::fromStdString(Text).toStdU32String();
    if (static_cast<int>(whole.size()) <= Length) return Text;
    return QString::fromStdU32String(whole.substr(0, static_cast<size_t>(Length))).toStdString();
}

TWorkstationsViewFrame::TWorkstationsViewFrame(QWidget* Parent) : QWidget(Parent)
{
    setObjectName("WorkstationsViewFrame");
    VtWorkstations = new QTreeWidget(this);
    VtWorkstations->setObjectName("VtWorkstations");
    VtWorkstations->setColumnCount(2);
    VtWorkstations->setRootIsDecorated(false);
    VtWorkstations->setSelectionMode(QAbstractItemView::SingleSelection);
    VtWorkstations->header()->setStretchLastSection(true);
    AddBtn = new QPushButton(QIcon::fromTheme("list-add"), WsListText(GetLangStr(538)), this);
    AddBtn->setObjectName("AddBtn");
    EditBtn = new QPushButton(QIcon::fromTheme("document-properties"), WsListText(GetLangStrDots(123)), this);
    EditBtn->setObjectName("EditBtn");
    DelBtn = new QPushButton(QIcon::fromTheme("list-remove"), WsListText(GetLangStr(492)), this);
    DelBtn->setObjectName("DelBtn");

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(AddBtn);
    buttons->addWidget(EditBtn);
    buttons->addWidget(DelBtn);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(VtWorkstations, 1);
    layout->addLayout(buttons);

    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    // There is no interface until Load supplies one, so the buttons start disabled.
    Disable();
}

void TWorkstationsViewFrame::Load(TObDbController* Controller)
{
    VtWorkstations->setHeaderLabels({WsListText(GetLangStr(72)), WsListText(GetLangStr(259))});
    VtWorkstations->clear();
    controller_ = Controller;
    // Dropped before the test below, so that loading with no controller or an unconnected one
    // cannot leave the previous database's interface in use.
    workstations_ = nullptr;
    if (Controller != nullptr && Controller->IsConnected())
        workstations_ = Controller->GetInterface<IO3DbWorkstationsConnection>();
    EnableButtons(static_cast<bool>(workstations_));
    if (!workstations_) return;
    IntfPtr<IObDbDataSet> rows;
    // Not guarded as the button handlers are: a failure here goes to the caller of Load.
    workstations_->SelectWorkstations(rows);
    // An empty rows pointer simply leaves the list empty.
    for (; rows && !rows->Eof(); rows->Next()) {
        TDbWorkstation workstation;
        rows->ReadCurrent(workstation);
        // The tree given as parent owns the item and appends it, so the reference stays valid
        // after this statement.
        ShowWorkstation(*new QTreeWidgetItem(VtWorkstations), workstation);
    }
}

void TWorkstationsViewFrame::Disable()
{
    VtWorkstations->clear();
    workstations_ = nullptr;
    controller_ = nullptr;
    EnableButtons(false);
}

int32_t TWorkstationsViewFrame::WorkstationIdOf(const QTreeWidgetItem& Item)
{
    // Must match the column and role ShowWorkstation writes. An item without that data would give
    // 0.
    return Item.data(0, Qt::UserRole).toInt();
}

void TWorkstationsViewFrame::AddBtnClick()
{
    if (!workstations_) return;
    WsGuarded([this] {
        TWorkstationsEditForm form(this, controller_);
        if (const std::unique_ptr<TDbWorkstation> added = form.Add()) {
            auto* item = new QTreeWidgetItem(VtWorkstations);
            ShowWorkstation(*item, *added);
            VtWorkstations->setCurrentItem(item);
        }
    });
}

void TWorkstationsViewFrame::EditBtnClick()
{
    QTreeWidgetItem* item = VtWorkstations->currentItem();
    // An item can stay current after it was deselected, so both are tested; otherwise the button
    // could act on a row that is not highlighted.
    if (!workstations_ || item == nullptr || !item->isSelected()) return;
    WsGuarded([this, item] {
        TWorkstationsEditForm form(this, controller_);
        // Only the ID goes to the form, which reads the full row from the database. The shortened
        // list texts thus never get written back.
        if (const std::unique_ptr<TDbWorkstation> edited = form.Edit(WorkstationIdOf(*item)))
            ShowWorkstation(*item, *edited);
    });
}

void TWorkstationsViewFrame::DelBtnClick()
{
    QTreeWidgetItem* item = VtWorkstations->currentItem();
    if (!workstations_ || item == nullptr || !item->isSelected()) return;
    WsGuarded([this, item] {
        // The database comes first: if it refuses, the exception skips the next line and the row
        // stays listed. Deleting the item also takes it out of the tree.
        workstations_->DeleteWorkstation(WorkstationIdOf(*item));
        delete item;
    });
}

void TWorkstationsViewFrame::ShowWorkstation(QTreeWidgetItem& Item, const TDbWorkstation& Workstation)
{
    Item.setData(0, Qt::UserRole, Workstation.WorkstationID);
    // Shortened for display only; the record keeps its full texts.
    Item.setText(0, WsListText(CutWorkstationText(Workstation.WorkstationName, WorkstationListNameLength)));
    Item.setText(1, WsListText(CutWorkstationText(Workstation.Description, WorkstationListDescriptionLength)));
}

void TWorkstationsViewFrame::EnableButtons(bool Enabled)
{
    AddBtn->setEnabled(Enabled);
    EditBtn->setEnabled(Enabled);
    DelBtn->setEnabled(Enabled);
}

}  // namespace orbenta
