/*
 * Maps resource names to script texts linked into the program, and lists the upgrade steps in
 * order. A new step needs its declaration, a row in the table and its start version in the list.
 */
#include "installers/db_setup/FbInstallerScripts.h"

#include "installers/common/ResourceText.h"

namespace orbenta {

// Generated from resources/db/firebird/Upgrade_<major>_<minor>.sql and Complete_1_6.sql.
std::string_view FbScript_Upgrade_1_0();
std::string_view FbScript_Upgrade_1_1();
std::string_view FbScript_Upgrade_1_2();
std::string_view FbScript_Upgrade_1_3();
std::string_view FbScript_Upgrade_1_4();
std::string_view FbScript_Upgrade_1_5();
std::string_view FbScript_Complete_1_6();

namespace {

struct TFbInstallerResource {
    std::string_view Name;
    std::string_view (*Text)();
};

// The completion script has a row here but no place among the step starts, since it belongs to no
// single step.
constexpr TFbInstallerResource kFbInstallerResources[] = {
    {"FBUPGRADEDB_1_0", &FbScript_Upgrade_1_0}, {"FBUPGRADEDB_1_1", &FbScript_Upgrade_1_1},
    {"FBUPGRADEDB_1_2", &FbScript_Upgrade_1_2}, {"FBUPGRADEDB_1_3", &FbScript_Upgrade_1_3},
    {"FBUPGRADEDB_1_4", &FbScript_Upgrade_1_4}, {"FBUPGRADEDB_1_5", &FbScript_Upgrade_1_5},
    {kFbCompletionScriptName, &FbScript_Complete_1_6},
};

}  // namespace

const std::vector<std::string>& FbUpgradeStepStarts()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> starts = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5"};
    return starts;
}

std::optional<std::string> FbInstallerScript(std::string_view Name)
{
    // Names are compared exactly, including case.
    for (const TFbInstallerResource& resource : kFbInstallerResources)
        if (resource.Name == Name) return ResourceBytesToText(resource.Text());
    return std::nullopt;
}

}  // namespace orbenta
