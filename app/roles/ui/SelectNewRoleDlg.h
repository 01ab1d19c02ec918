// The role selection list: five rows, "- <role name> -", of the configuration in force.
#pragma once

#include <QDialog>

#include "app/roles/UserRoleConst.h"

class QTableWidget;

namespace orbenta {

class TRoleConfiguration;

class TSelectNewRoleForm : public QDialog {
public:
    TSelectNewRoleForm(const TRoleConfiguration& Configuration, TRoleID Current, QWidget* Owner);

    TRoleID SelectedRole() const;
    QTableWidget* RoleGrid() const { return grid_; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QTableWidget* grid_;
};

}  // namespace orbenta
