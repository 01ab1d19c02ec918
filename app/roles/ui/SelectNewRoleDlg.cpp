/*
 * Shows the role names in a one-column table whose row number is the role ID. The constructor
 * fills the table and marks the current role; Enter or a double click accepts, and the caller then
 * reads the marked row through SelectedRole.
 */
#include "app/roles/ui/SelectNewRoleDlg.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/roles/UserRoleConfig.h"
#include "foundation/lang/HvxLang.h"

namespace orbenta {

TSelectNewRoleForm::TSelectNewRoleForm(const TRoleConfiguration& Configuration, TRoleID Current, QWidget* Owner)
    : QDialog(Owner), grid_(new QTableWidget(RoleCount, 1, this))
{
    setObjectName("SelectNewRoleForm");
    setWindowTitle(QString::fromStdString(GetLangStr(1927)));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    grid_->setObjectName("RoleGrid");
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);  // the column follows the width
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int row = 0; row < RoleCount; ++row) {
        // Role names are the administrator's text: plain, never markup.
        auto* item = new QTableWidgetItem(QString::fromStdString("- " + Configuration.Roles[row].RoleName + " -"));
        grid_->setItem(row, 0, item);
    }
    // A role ID beyond the last row falls back to row 0, so some row is marked from the start.
    grid_->setCurrentCell(Current < RoleCount ? Current : 0, 0);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    // Comes after the table is in the layout, because the size hint is taken once and then frozen.
    setFixedSize(sizeHint());
}

TRoleID TSelectNewRoleForm::SelectedRole() const
{
    // The table reports -1 when no cell is current; that becomes role 0.
    const int row = grid_->currentRow();
    return static_cast<TRoleID>(row >= 0 && row < RoleCount ? row : 0);
}

void TSelectNewRoleForm::keyPressEvent(QKeyEvent* Event)
{
    // QDialog answers Enter by clicking a default button, and this dialog has none, so both Enter
    // keys accept here.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(Event);  // Escape rejects
}

}  // namespace orbenta
