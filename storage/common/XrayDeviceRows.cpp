/*
 * Converts between a combination's settings text and its category rows, and turns a part selection
 * into the set list of an update. Reading and writing both walk XrayCategoryKeys, so the two
 * directions agree on the keys. Apart from that list, built once on first use, no state is kept.
 */
#include "storage/common/XrayDeviceRows.h"

#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbExceptions.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/ObMemIniFile.h"

namespace orbenta {

namespace {

constexpr const char* kCategorySection = "inform";

}  // namespace

const std::vector<std::string>& XrayCategoryKeys()
{
    // Eight categories plus four numbered intra-oral keys give 12 entries; -1 asks for the name
    // without a number.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> result;
        for (TXrayDeviceCategory category :
             {TXrayDeviceCategory::dtIntraOral, TXrayDeviceCategory::dtPan, TXrayDeviceCategory::dtCeph,
              TXrayDeviceCategory::dtTmj, TXrayDeviceCategory::dtTomo, TXrayDeviceCategory::dtOcclusal,
              TXrayDeviceCategory::dtColor, TXrayDeviceCategory::dtDoc}) {
            result.push_back(XrayDeviceCategoryName(category, -1));
            if (category != TXrayDeviceCategory::dtIntraOral) continue;
            for (int32_t number = 0; number < 4; ++number) result.push_back(XrayDeviceCategoryName(category, number));
        }
        return result;
    }();
    return keys;
}

TDeviceUpdateParts DeviceUpdateParts(uint8_t Parts)
{
    const TDeviceUpdateParts parts{Parts == dpAll || Parts == dpAllButSettings,
                                   Parts == dpAll || Parts == dpSettingsOnly};
    if (!parts.Header && !parts.Settings)
        throw EObDbException("Unknown part selection " + std::to_string(Parts) + " of a device update");
    return parts;
}

std::string DeviceSetList(const std::string& Header, const std::string& Settings)
{
    if (Header.empty()) return Settings;
    if (Settings.empty()) return Header;
    return Header + "," + Settings;
}

std::vector<std::pair<std::string, int32_t>> CategoryConnections(const std::string& Settings)
{
    TObMemIniFile ini;
    ini.SetText(Settings);
    std::vector<std::pair<std::string, int32_t>> rows;
    for (const std::string& key : XrayCategoryKeys()) {
        const int32_t connectionID = ini.ReadInteger(kCategorySection, key, 0);
        // 0 is also the default for a missing key, so an absent category and one set to 0 both
        // yield no row.
        if (connectionID != 0) rows.emplace_back(key, connectionID);
    }
    return rows;
}

std::string SettingsWithCategoryConnections(const std::string& Settings,
                                            const std::vector<std::pair<std::string, int32_t>>& Rows)
{
    TObMemIniFile ini;
    ini.SetText(Settings);
    // Emptying all category keys first clears connections that Rows no longer lists; other keys of
    // the text are not written.
    for (const std::string& key : XrayCategoryKeys()) ini.WriteString(kCategorySection, key, "");
    for (const auto& [key, connectionID] : Rows) ini.WriteString(kCategorySection, key, std::to_string(connectionID));
    return ini.GetText();
}

}  // namespace orbenta
