/*
 * Counts a folder's numbered tables and builds their names, the table count choosing the naming
 * scheme.
 */
#include "storage/paradox/ParadoxFolders.h"

#include <filesystem>

#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

int CountParadoxImageTables(const std::string& Folder)
{
    int files = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= 3 && SameText(name.substr(0, 2), "ob") && name[2] >= '0' && name[2] <= '9' &&
            SameText(entry.path().extension().string(), ".db"))
            ++files;
    }
    // 14 files give 10 and 15 give 20, but 5 give 0, as 0.5 rounds to the even 0.
    return static_cast<int>(Round(files / 10.0)) * 10;
}

std::string MakeParadoxTableName(int Number, int Count, bool WithoutExtension)
{
    // Number 7 gives "ob0700" with a Count of 30 but "ob0007" with 40.
    const std::string name = Count <= kParadoxHundredsNamedTables ? Format("ob%0.2d00", Number) : Format("ob%0.4d", Number);
    return WithoutExtension ? name : name + ".db";
}

}  // namespace orbenta
