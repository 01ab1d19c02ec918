// The scopes a binding can name, from the optional scope files of the program's folder:
// "ObLocations.txt" (location ID, then optionally its display name), "ObClientNames.txt" (a
// terminal client's name first, further items ignored), "ObComputerNames.txt" and
// "ObUserNames.txt" (one whole name a line). Lines of the first two are split into items at
// commas and semicolons; blanks before an item are skipped; an item may be enclosed in double
// or single quotes; a line without items is skipped.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orbenta {

struct TCfgLocation {
    std::string ID;    // the key, compared without regard to case
    std::string Name;  // the display name, may be empty
};

class TAvailableScopes {
public:
    // Each file replaces its list; a missing file empties it. A location ID that repeats
    // (letter case ignored) raises and ends the load.
    void LoadFromFolder(const std::string& Folder);
    // Nullptr for an empty ID or no match; letter case ignored.
    const TCfgLocation* FindLocation(const std::string& ID) const;

    // By ID, letter case ignored.
    const std::vector<std::unique_ptr<TCfgLocation>>& Locations() const { return locations_; }
    const std::vector<std::string>& ClientNames() const { return clientNames_; }
    const std::vector<std::string>& ComputerNames() const { return computerNames_; }
    const std::vector<std::string>& UserNames() const { return userNames_; }

private:
    void AddLocation(std::string ID, std::string Name);

    std::vector<std::unique_ptr<TCfgLocation>> locations_;
    std::vector<std::string> clientNames_;
    std::vector<std::string> computerNames_;
    std::vector<std::string> userNames_;
};

}  // namespace orbenta
