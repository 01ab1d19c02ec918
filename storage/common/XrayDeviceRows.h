// What the server backends share in storing the X-ray device configuration: which columns an
// update of a device connection or combination writes, and the category rows of a combination.
// A combination's settings text maps in its section "inform" every device category (one key per
// category name, the intra-oral category followed by its four numbered keys) to the ID of the
// device connection that serves it; the database keeps the same mapping as one row per mapped
// key, so that deleting a connection can drop it from every combination.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orbenta {

// The category keys of section "inform" in the order their rows are written.
const std::vector<std::string>& XrayCategoryKeys();

// Which columns an update writes: the header columns, the settings text, or both (dpAll,
// dpAllButSettings, dpSettingsOnly). Another value raises EObDbException: an update without a
// set list would fail on the server.
struct TDeviceUpdateParts {
    bool Header;
    bool Settings;
};
TDeviceUpdateParts DeviceUpdateParts(uint8_t Parts);

// "Header,Settings" of the non-empty parts.
std::string DeviceSetList(const std::string& Header, const std::string& Settings);

// The category rows of a settings text: each category key whose value is a number other than 0,
// with that number, in the order of XrayCategoryKeys.
std::vector<std::pair<std::string, int32_t>> CategoryConnections(const std::string& Settings);

// Settings with section "inform" as the rows say: every category key emptied, then each row's key
// set to its connection ID.
std::string SettingsWithCategoryConnections(const std::string& Settings,
                                            const std::vector<std::pair<std::string, int32_t>>& Rows);

}  // namespace orbenta
