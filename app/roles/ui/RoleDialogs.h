// The modal dialogs around the role manager: the role selection list, the password prompt that
// unlocks role editing, the user-roles configuration with its grid of functions and roles, and the
// editor of the image-deletion period. Every text comes from the language tables. Main thread only.
#pragma once

class QWidget;

namespace orbenta {

class TRoleMgr;
class TFuncSettingsImageDelete;

// The role selection list, centred on Owner, the current role marked; OK logs the user on with the
// marked role (not forced), anything else keeps the role. True on OK.
bool SelectRoleDialog(TRoleMgr& Roles, QWidget* Owner);

// The password prompt; on OK the role manager's unlock check decides (it shows the error itself).
// True when the user is now logged on as riAdmin by the password.
bool RunUnlockRolesDialog(TRoleMgr& Roles, QWidget* Owner);

// The user-roles configuration. Whatever the result, even after a failure, the role functions
// are bound to the configuration in force again and the role that was current before is set
// again, forced, so that every listener refreshes. True when a configuration was stored.
bool RunUserRolesDialog(TRoleMgr& Roles, QWidget* Owner);

// The image-deletion period dialog; the QDialog result (Accepted stores the days).
int EditImageDeleteSettings(QWidget* Owner, TFuncSettingsImageDelete& Settings);

}  // namespace orbenta
