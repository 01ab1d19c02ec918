/*
 * Maps resource names to the SQL Server scripts linked into the program, one for creating a
 * database and one for each upgrade step, and lists the steps in order. The list and the table are
 * separate, so a new step has to be entered in both.
 */
#include "installers/db_setup/MsSqlInstallerScripts.h"

#include "installers/common/ResourceText.h"

namespace orbenta {

// Generated from resources/db/sqlserver/<name>.sql.
std::string_view MsSqlScript_Create_6_0();
std::string_view MsSqlScript_Upgrade_1_0();
std::string_view MsSqlScript_Upgrade_1_1();
std::string_view MsSqlScript_Upgrade_1_2();
std::string_view MsSqlScript_Upgrade_1_3();
std::string_view MsSqlScript_Upgrade_2_0();
std::string_view MsSqlScript_Upgrade_2_1();
std::string_view MsSqlScript_Upgrade_2_2();
std::string_view MsSqlScript_Upgrade_3_0();
std::string_view MsSqlScript_Upgrade_4_0();
std::string_view MsSqlScript_Upgrade_5_0();
std::string_view MsSqlScript_Upgrade_5_1();

namespace {

struct TMsSqlInstallerResource {
    std::string_view Name;
    std::string_view (*Text)();
};

// The part after the prefix is the start version with an underscore for the point: start "2.1"
// belongs to "MSSQLUPGRADEDB_2_1". The creation script is named by a version too, but is no step
// and so is missing from the list of starts.
constexpr TMsSqlInstallerResource kMsSqlInstallerResources[] = {
    {"MSSQLCREATEDB_6_0", &MsSqlScript_Create_6_0},   {"MSSQLUPGRADEDB_1_0", &MsSqlScript_Upgrade_1_0},
    {"MSSQLUPGRADEDB_1_1", &MsSqlScript_Upgrade_1_1}, {"MSSQLUPGRADEDB_1_2", &MsSqlScript_Upgrade_1_2},
    {"MSSQLUPGRADEDB_1_3", &MsSqlScript_Upgrade_1_3}, {"MSSQLUPGRADEDB_2_0", &MsSqlScript_Upgrade_2_0},
    {"MSSQLUPGRADEDB_2_1", &MsSqlScript_Upgrade_2_1}, {"MSSQLUPGRADEDB_2_2", &MsSqlScript_Upgrade_2_2},
    {"MSSQLUPGRADEDB_3_0", &MsSqlScript_Upgrade_3_0}, {"MSSQLUPGRADEDB_4_0", &MsSqlScript_Upgrade_4_0},
    {"MSSQLUPGRADEDB_5_0", &MsSqlScript_Upgrade_5_0}, {"MSSQLUPGRADEDB_5_1", &MsSqlScript_Upgrade_5_1},
};

}  // namespace

const std::vector<std::string>& MsSqlUpgradeStepStarts()
{
    // The order matters, as the upgrade chain passes through it only once. Gaps such as 1.3 to 2.0
    // are fine: a start is matched by equality, not by counting up.
    static const std::vector<std::string> starts = {"1.0", "1.1", "1.2", "1.3", "2.0", "2.1",
                                                    "2.2", "3.0", "4.0", "5.0", "5.1"};
    return starts;
}

std::optional<std::string> MsSqlInstallerScript(std::string_view Name)
{
    // An unknown name gives an empty optional and does not raise, so the caller has to test the
    // result.
    for (const TMsSqlInstallerResource& resource : kMsSqlInstallerResources)
        if (resource.Name == Name) return ResourceBytesToText(resource.Text());
    return std::nullopt;
}

}  // namespace orbenta
