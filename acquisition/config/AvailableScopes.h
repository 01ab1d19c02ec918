// The scopes a binding can name, from the optional scope files of the program's folder:
// "ObLocations.txt" (location ID, then optionally its display name), "ObClientNames.txt" (a
// terminal client's name first, further items ignored), "ObComputerNames.txt" and
// "ObUserNames.txt" (one whole name a line). Lines of the first two are split into items at
// commas and semicolons; blanks before an item are skipped; an item may be enclosed in double
// or single quotes; a line without items is skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

struct TCfgLocation : public TObject {
    TCfgLocation(std::string ID, std::string Name) : ID(std::move(ID)), Name(std::move(Name)) {}

    std::string ID;    // the key, compared without regard to case
    std::string Name;  // the display name, may be empty
};

// The directory plug-in's locations: a result code (negative for an error) and lines "ID=Name".
using TDirectoryLocations = std::function<int32_t(std::string& Lines)>;

class TAvailableScopes {
public:
    // Each file replaces its list; a missing file empties it. A location ID that repeats
    // (letter case ignored) raises and ends the load.
    void LoadFromFolder(const std::string& Folder);
    // The locations of the directory plug-in instead of the locations file. An error (a negative
    // code, a repeated ID) is shown and ends the load; the locations read so far stay.
    void LoadFromDirectory(const TDirectoryLocations& GetLocations);
    // Nullptr for an empty ID or no match; letter case ignored.
    const TCfgLocation* FindLocation(const std::string& ID) const;
    // "(unassigned)" without object, then each location by its Name (its ID when the Name is
    // empty) with the location as object.
    void FillLocationList(TStrings& Strings) const;
    // The client names, after "(unassigned)" with WithUnassigned.
    void GetClientNames(TStrings& List, bool WithUnassigned) const;

    // By ID, letter case ignored.
    const std::vector<std::unique_ptr<TCfgLocation>>& Locations() const { return locations_; }
    const std::vector<std::string>& ClientNames() const { return clientNames_; }
    const std::vector<std::string>& ComputerNames() const { return computerNames_; }
    const std::vector<std::string>& UserNames() const { return userNames_; }

private:
    // False when the ID is listed already.
    bool AddLocation(std::string ID, std::string Name);

    std::vector<std::unique_ptr<TCfgLocation>> locations_;
    std::vector<std::string> clientNames_;
    std::vector<std::string> computerNames_;
    std::vector<std::string> userNames_;
};

}  // namespace orbenta
