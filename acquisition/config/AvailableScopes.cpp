/*
 * Builds the lists of locations, clients, computers and users that a binding can name, from text
 * files or, for locations, from a directory plug-in. Both loaders enter locations through
 * AddLocation, which keeps them sorted by ID and refuses repeats, so lists filled from them come
 * out in ID order. The location objects are owned here: pointers handed out by FindLocation and
 * FillLocationList are valid only until the next load, which destroys the old objects.
 */
#include "acquisition/config/AvailableScopes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The lines of Folder/Name without their line ends; empty when the file is missing.
std::vector<std::string> ReadLines(const std::string& Folder, const char* Name)
{
    std::vector<std::string> lines;
    // Binary mode keeps line ends as they are on every platform, so the '\r' of a Windows line end
    // is removed by hand. A file that cannot be opened makes the first getline fail, which gives
    // an empty list.
    std::ifstream file(std::filesystem::path(Folder) / Name, std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// The items of a line, each without the quotes it is enclosed in.
std::vector<std::string> Items(const std::string& Line)
{
    TStringList found;
    ExtractStrings(",;", " \t", Line, found);
    std::vector<std::string> items;
    for (int i = 0; i < found.Count(); ++i) {
        const std::string& item = found[i];
        // '\0' stands for an empty item, because front() must not be called on an empty string.
        const char quote = item.empty() ? '\0' : item.front();
        items.push_back(quote == '"' || quote == '\'' ? AnsiDequotedStr(item, quote) : item);
    }
    return items;
}

// "(unassigned)" in the user's language.
std::string UnassignedEntry() { return "(" + GetLangStr(1836) + ")"; }

}  // namespace

bool TAvailableScopes::AddLocation(std::string ID, std::string Name)
{
    // The first location whose ID is not less than the new one is either the repeat itself or the
    // place to insert. With "A1" and "C3" listed, "b2" goes in before "C3", while "c3" finds "C3"
    // and is refused. The search needs the list sorted by the same case-blind comparison.
    const auto at = std::lower_bound(locations_.begin(), locations_.end(), ID,
                                     [](const auto& location, const std::string& id) { return CompareText(location->ID, id) < 0; });
    if (at != locations_.end() && SameText((*at)->ID, ID)) return false;
    locations_.insert(at, std::make_unique<TCfgLocation>(std::move(ID), std::move(Name)));
    return true;
}

void TAvailableScopes::LoadFromFolder(const std::string& Folder)
{
    locations_.clear();
    for (const std::string& line : ReadLines(Folder, "ObLocations.txt")) {
        std::vector<std::string> items = Items(line);
        // An empty ID names no location: a record without one is unassigned.
        if (items.empty() || items[0].empty()) continue;
        // A repeat throws before the other three lists are touched, so they keep their earlier
        // contents.
        if (!AddLocation(items[0], items.size() > 1 ? items[1] : std::string()))
            throw EListError(Format("Duplicate location \"%s\" in ObLocations.txt", items[0]));
    }
    clientNames_.clear();
    for (const std::string& line : ReadLines(Folder, "ObClientNames.txt")) {
        std::vector<std::string> items = Items(line);
        if (items.empty()) continue;
        // Of names differing only in letter case the first spelling stays; the list keeps the
        // order of the file.
        if (std::none_of(clientNames_.begin(), clientNames_.end(), [&](const std::string& n) { return SameText(n, items[0]); }))
            clientNames_.push_back(items[0]);
    }
    computerNames_ = ReadLines(Folder, "ObComputerNames.txt");
    userNames_ = ReadLines(Folder, "ObUserNames.txt");
}

void TAvailableScopes::LoadFromDirectory(const TDirectoryLocations& GetLocations)
{
    locations_.clear();
    try {
        std::string text;
        const int32_t code = GetLocations(text);
        if (code < 0) throw Exception(SysErrorMessage(code));
        TStringList lines;
        lines.SetText(text);
        for (int i = 0; i < lines.Count(); ++i) {
            const std::string& line = lines[i];
            const size_t equals = line.find('=');
            // Without '=' the whole line is the ID and the name is empty. Only the first '='
            // separates: "B1=Ward=3" gives ID "B1" and name "Ward=3".
            std::string id = line.substr(0, equals);
            if (id.empty()) continue;
            std::string name = equals == std::string::npos ? std::string() : line.substr(equals + 1);
            // The ID is passed as a copy because the message below still needs it.
            if (!AddLocation(id, std::move(name)))
                throw EListError(Format("Duplicate location \"%s\" in Active Directory", id));
        }
    } catch (const std::exception& e) {
        ShowErrorMsg("Unable to load locations from Active Directory plugin: \r\n\r\n" + std::string(e.what()));
    }
}

void TAvailableScopes::FillLocationList(TStrings& Strings) const
{
    Strings.Clear();
    Strings.Add(UnassignedEntry());
    for (const auto& location : locations_)
        Strings.AddObject(location->Name.empty() ? location->ID : location->Name, location.get());
}

void TAvailableScopes::GetClientNames(TStrings& List, bool WithUnassigned) const
{
    List.Clear();
    if (WithUnassigned) List.Add(UnassignedEntry());
    for (const std::string& name : clientNames_) List.Add(name);
}

const TCfgLocation* TAvailableScopes::FindLocation(const std::string& ID) const
{
    if (ID.empty()) return nullptr;
    for (const auto& location : locations_)
        if (SameText(location->ID, ID)) return location.get();
    return nullptr;
}

}  // namespace orbenta
