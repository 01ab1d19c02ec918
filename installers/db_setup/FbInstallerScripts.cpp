#include "installers/db_setup/FbInstallerScripts.h"

#include "installers/common/ResourceText.h"

namespace orbenta {

// Generated from resources/db/firebird/Upgrade_<major>_<minor>.sql.
std::string_view FbUpgradeScript_1_0();
std::string_view FbUpgradeScript_1_1();
std::string_view FbUpgradeScript_1_2();
std::string_view FbUpgradeScript_1_3();
std::string_view FbUpgradeScript_1_4();
std::string_view FbUpgradeScript_1_5();

namespace {

struct TFbInstallerResource {
    std::string_view Name;
    std::string_view (*Text)();
};

constexpr TFbInstallerResource kFbInstallerResources[] = {
    {"FBUPGRADEDB_1_0", &FbUpgradeScript_1_0}, {"FBUPGRADEDB_1_1", &FbUpgradeScript_1_1},
    {"FBUPGRADEDB_1_2", &FbUpgradeScript_1_2}, {"FBUPGRADEDB_1_3", &FbUpgradeScript_1_3},
    {"FBUPGRADEDB_1_4", &FbUpgradeScript_1_4}, {"FBUPGRADEDB_1_5", &FbUpgradeScript_1_5},
};

}  // namespace

const std::vector<std::string>& FbUpgradeStepStarts()
{
    static const std::vector<std::string> starts = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5"};
    return starts;
}

std::optional<std::string> FbInstallerScript(std::string_view Name)
{
    for (const TFbInstallerResource& resource : kFbInstallerResources)
        if (resource.Name == Name) return ResourceBytesToText(resource.Text());
    return std::nullopt;
}

}  // namespace orbenta
