/*
 * Passes the form to the global settings manager, testing the pointer on each call so that callers
 * need no check of their own.
 */
#include "app/roles/ui/RoleDialogPlacement.h"

#include "foundation/settings/ObSettingsMgrIntf.h"

namespace orbenta {

void RestorePlacement(QWidget* Form)
{
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(Form, 2, 2);
}

void StorePlacement(QWidget* Form)
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(Form);
}

}  // namespace orbenta
