// The user-roles configuration: the unlock password (page General) and the function-by-role grid
// (page Enabled functions), edited on a private copy of the configuration that reaches the role
// manager, and the database, only when OK passes every check.
#pragma once

#include <QDialog>

#include "app/roles/UserRoleConfig.h"

class QLineEdit;
class QTableView;
class QTabWidget;

namespace orbenta {

class TRoleMgr;
class TUserRolesGridModel;

// What PasswordEdit shows for the stored password; left as it is, the stored digest stays.
inline constexpr const char* PasswordPlaceholder = "*****************";

// The first failed check of the edited roles, as the error text; empty when all pass: 7000 for an
// empty role name, 7006 unless exactly one role is the default, 7004 for an external ID that two
// entries share (lists split at ";", entries as written, letters of any case alike).
std::string CheckRoleSettings(const TRoleConfiguration& Configuration);

class TConfigUserRolesForm : public QDialog {
public:
    // Binds the role functions to the edit copy; the caller binds them back when done.
    TConfigUserRolesForm(TRoleMgr& Roles, QWidget* Owner);
    ~TConfigUserRolesForm() override;

    QLineEdit* PasswordEdit() const { return passwordEdit_; }
    QTableView* FunctionsGrid() const { return functionsGrid_; }
    QTabWidget* PageControl() const { return pageControl_; }
    // Stores and closes when every check passes; otherwise shows why and stays open.
    void accept() override;

private:
    void LoadCopy();
    void BuildGrid();
    void Save();

    TRoleMgr& roles_;
    TRoleConfiguration copy_;
    TUserRolesGridModel* model_ = nullptr;
    QTabWidget* pageControl_;
    QLineEdit* passwordEdit_;
    QTableView* functionsGrid_;
};

}  // namespace orbenta
