/*
 * Each call opens the ini file that the host's link names, moves one window's placement between
 * file and form, and lets the file go again; nothing is cached between calls.
 */
#include "plugins/xray_modules/common/FormPlacement.h"

#include <exception>
#include <string>

#include "foundation/ui/FormPlacementUi.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxModuleBase {
namespace {

std::string UserIniFileName()
{
    std::string name;
    // Without a link the name stays empty, which both callers take as having nowhere to keep
    // placements.
    if (IConfigLink* link = PluginLink()) link->GetUserIniFileName(name);
    return name;
}

}  // namespace

void RestoreModuleFormPlacement(QWidget& Form, int32_t HAlign, int32_t VAlign)
{
    const std::string name = UserIniFileName();
    if (name.empty()) return;
    try {
        const TMemIniFile ini(name);
        LoadFormPlacementDef(&ini, &Form, HAlign, VAlign);
    } catch (const std::exception& e) {
        LogDevice(std::string("Window placement not restored: ") + e.what(), 1);
    }
}

void StoreModuleFormPlacement(const QWidget& Form)
{
    const std::string name = UserIniFileName();
    if (name.empty()) return;
    try {
        TMemIniFile ini(name);
        SaveFormPlacement(&ini, &Form);
        // TMemIniFile collects changes in memory; without this call the placement would not reach
        // the file.
        ini.UpdateFile();
    } catch (const std::exception& e) {
        LogDevice(std::string("Window placement not kept: ") + e.what(), 1);
    }
}

}  // namespace orbenta::MxModuleBase
