/*
 * Runs each role dialog as a modal local object and hands its outcome to the role manager or back
 * to the caller. Cancelling the role list or the password prompt returns before the manager is
 * changed.
 */
#include "app/roles/ui/RoleDialogs.h"

#include <QLineEdit>

#include <memory>

#include "app/roles/UserRoleMgr.h"
#include "app/roles/ui/ConfigImageDeleteDlg.h"
#include "app/roles/ui/ConfigUserRolesDlg.h"
#include "app/roles/ui/EnableSelectRoleDlg.h"
#include "app/roles/ui/SelectNewRoleDlg.h"
#include "foundation/base/HvxApp.h"

namespace orbenta {

bool SelectRoleDialog(TRoleMgr& Roles, QWidget* Owner)
{
    TSelectNewRoleForm form(Roles.Configuration(), Roles.GetRole(), Owner);
    if (form.exec() != QDialog::Accepted) return false;
    Roles.LogOnUser(form.SelectedRole());
    return true;
}

bool RunUnlockRolesDialog(TRoleMgr& Roles, QWidget* Owner)
{
    TEnableSelectRoleForm form(Owner);
    if (form.exec() != QDialog::Accepted) return false;
    return Roles.UnlockWithPassword(form.PasswordEdit()->text().toStdString());
}

bool RunUserRolesDialog(TRoleMgr& Roles, QWidget* Owner)
{
    // Read before the form exists, because the form works on the same manager.
    const TRoleID previous = Roles.GetRole();
    bool stored = false;
    // A std::exception from the form is shown and ends here, so the two calls below still run and
    // stored stays false.
    try {
        TConfigUserRolesForm form(Roles, Owner);
        stored = form.exec() == QDialog::Accepted;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    // Linking comes first, so the forced role change meets functions that are already bound.
    Roles.Configuration().LinkFunctions(Roles.Functions());
    Roles.SetRole(previous, true);
    return stored;
}

int EditImageDeleteSettings(QWidget* Owner, TFuncSettingsImageDelete& Settings)
{
    TConfigImageDeleteForm form(Settings, Owner);
    return form.exec();
}

}  // namespace orbenta
