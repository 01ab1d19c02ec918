/*
 * Keeps a combination's slot list and the connection keys in section "inform" of its Settings text
 * in step. The list, connections_, pairs a slot key with a connection pointer that the caller
 * owns; LoadConnections builds it from the keys and RewriteConnectionKeys writes the keys from it.
 * SetFromConnection and SetConnection edit the list first and rewrite the text last. The display
 * text and the module entry are derived lazily and cached, so code that changes the list or
 * ModuleName has to reset the matching flag.
 */
#include "acquisition/config/CfgDeviceCombination.h"

#include <algorithm>

#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/loader/MxModulesCache.h"
#include "model/storage_api/ObMemIniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* kInform = "inform";
constexpr int32_t kIntraOralSlots = 4;
// The loops below run up to and including this category, so a category placed after it would get
// no key.
constexpr auto kLastCategory = TXrayDeviceCategory::dtDoc;

// Slot -1 gives the plain name without a number, which for intra-oral is a key of its own beside
// "dtIntraOral0" to "dtIntraOral3".
std::string Key(TXrayDeviceCategory Category, int32_t Slot) { return XrayDeviceCategoryName(Category, Slot); }

// The slots a connection can occupy: the four intra-oral ones, then the other categories.
const std::vector<std::string>& SlotKeys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> list;
        for (int32_t slot = 0; slot < kIntraOralSlots; ++slot) list.push_back(Key(TXrayDeviceCategory::dtIntraOral, slot));
        // Starts at dtPan because intra-oral is already covered by its four numbered slots.
        for (auto c = static_cast<int32_t>(TXrayDeviceCategory::dtPan); c <= static_cast<int32_t>(kLastCategory); ++c)
            list.push_back(Key(static_cast<TXrayDeviceCategory>(c), -1));
        return list;
    }();
    return keys;
}

// Every key of section "inform" that holds a connection: the plain intra-oral key, its four
// slots, then the other categories.
const std::vector<std::string>& ConnectionKeys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> list{Key(TXrayDeviceCategory::dtIntraOral, -1)};
        list.insert(list.end(), SlotKeys().begin(), SlotKeys().end());
        return list;
    }();
    return keys;
}

}  // namespace

TCfgDeviceCombination::TCfgDeviceCombination(const TMxModulesCache* Cache) : cache_(Cache) {}

void TCfgDeviceCombination::Clear()
{
    // The list has to be empty before RewriteConnectionKeys runs: that call then drops the
    // connection keys from "inform" and leaves the section's other entries alone.
    connections_.clear();
    module_ = nullptr;
    moduleResolved_ = false;
    Invalidate();
    ModuleName.clear();
    RewriteConnectionKeys();
}

void TCfgDeviceCombination::AssignFromConfig(const TDbDeviceCombination& Config)
{
    if (&Config == this) return;
    TDbDeviceCombination::AssignFromConfig(Config);
    // Another combination of this class hands over its pointers and both caches, so the two then
    // refer to the same connection objects.
    if (const auto* source = dynamic_cast<const TCfgDeviceCombination*>(&Config)) {
        connections_ = source->connections_;
        module_ = source->module_;
        moduleResolved_ = source->moduleResolved_;
        displayText_ = source->displayText_;
        textValid_ = source->textValid_;
        return;
    }
    // A plain stored record knows its connections only by ID, so the list stays empty until
    // LoadConnections resolves them.
    connections_.clear();
    moduleResolved_ = false;
    Invalidate();
}

TCfgDeviceConnection* TCfgDeviceCombination::Find(const std::string& Key) const
{
    for (const auto& [key, connection] : connections_)
        if (SameText(key, Key)) return connection;
    return nullptr;
}

// Replaces an existing key in place and appends a new one, which keeps the order that the location
// getters depend on. Settings and the cached text are left to the calling method.
void TCfgDeviceCombination::Put(const std::string& Key, TCfgDeviceConnection* Connection)
{
    for (auto& [key, connection] : connections_)
        if (SameText(key, Key)) {
            connection = Connection;
            return;
        }
    connections_.emplace_back(Key, Connection);
}

void TCfgDeviceCombination::Remove(const std::string& Key)
{
    std::erase_if(connections_, [&](const auto& pair) { return SameText(pair.first, Key); });
}

void TCfgDeviceCombination::SetFromConnection(TCfgDeviceConnection& Connection)
{
    TMxModuleInfo* module = Connection.GetModuleInfo();
    const TMxDriverInfo* driver = Connection.GetDriverInfo();
    // Nothing has been changed yet at this point, so a connection without a cached module or
    // driver leaves the combination as it was.
    if (module == nullptr || driver == nullptr) return;
    if (!connections_.empty()) {
        // A combination belongs to one module, so connections of a different one leave together.
        if (!SameText(ModuleName, module->ModuleName)) connections_.clear();
        // Taking the connection out first makes its own former slots count as free in the search
        // below.
        RemoveConnection(&Connection);
    }
    ModuleName = module->ModuleName;
    // ModuleName may have changed, so the module entry has to be looked up again.
    moduleResolved_ = false;
    for (int32_t c = 0; c <= static_cast<int32_t>(kLastCategory); ++c) {
        const auto category = static_cast<TXrayDeviceCategory>(c);
        if ((driver->SupportedCategories & CategoryBit(category)) == 0) continue;
        // For intra-oral this fills the plain key, which is not one of the four slots; the code
        // below picks the slot.
        Put(Key(category, -1), &Connection);
        if (category != TXrayDeviceCategory::dtIntraOral) continue;
        for (int32_t slot = 0; slot < kIntraOralSlots; ++slot) {
            const TCfgDeviceConnection* held = Find(Key(category, slot));
            // Drivers are compared by the address of their cache entry, so a held connection whose
            // driver is not cached leaves too.
            if (held != nullptr && held->GetDriverInfo() != driver) Remove(Key(category, slot));
        }
        int32_t free = 0;
        while (free < kIntraOralSlots && Find(Key(category, free)) != nullptr) ++free;
        // With slots 0 and 1 held by connections of the same driver, free ends at 2 and slot 2 is
        // taken. With all four held it ends at 4, and slot 0 is replaced.
        Put(Key(category, free < kIntraOralSlots ? free : 0), &Connection);
    }
    Invalidate();
    RewriteConnectionKeys();
}

void TCfgDeviceCombination::SetConnection(TXrayDeviceCategory Category, int32_t Slot, TCfgDeviceConnection* Connection)
{
    const std::string key = Key(Category, Slot);
    if (Connection != nullptr) Put(key, Connection);
    else Remove(key);
    if (connections_.empty()) {
        // Freeing the last slot also resets the module name, so the next connection may come from
        // any module.
        Clear();
        return;
    }
    TObMemIniFile ini;
    ini.SetText(Settings);
    // A freed slot gets an empty value here, and the rewrite at the end then drops the key because
    // the list no longer has it.
    ini.WriteString(kInform, key, Connection ? std::to_string(Connection->ConnectionID()) : "");
    // These view options are switched on by the kind of slot touched; freeing a slot does not
    // switch them off again.
    if (Category != TXrayDeviceCategory::dtIntraOral) {
        ini.WriteString(kInform, "ViewLargeFilmButtons", "1");
    } else {
        ini.WriteString(kInform, "EnableMultiImage", "1");
        ini.WriteString(kInform, "ViewImageSequences", "1");
    }
    // Has to be stored before RewriteConnectionKeys, which parses Settings again and would
    // otherwise lose the options just written.
    Settings = ini.GetText();
    Invalidate();
    RewriteConnectionKeys();
}

// Connections are matched by address, and one connection may leave several keys at once. Only the
// list changes; the keys in Settings stay until RewriteConnectionKeys runs.
bool TCfgDeviceCombination::RemoveConnection(const TCfgDeviceConnection* Connection)
{
    const size_t removed = std::erase_if(connections_, [&](const auto& pair) { return pair.second == Connection; });
    if (removed > 0) Invalidate();
    return removed > 0;
}

void TCfgDeviceCombination::RewriteConnectionKeys()
{
    TObMemIniFile ini;
    ini.SetText(Settings);
    // The connection keys go first, in category order, so that equal combinations read alike.
    TStringList others;
    // The section's entries are saved before it is erased, because the ones that are not
    // connection keys are written back below.
    ini.ReadSectionValues(kInform, others);
    ini.EraseSection(kInform);
    for (const std::string& key : ConnectionKeys())
        if (const TCfgDeviceConnection* connection = Find(key))
            ini.WriteString(kInform, key, std::to_string(connection->ConnectionID()));
    for (int i = 0; i < others.Count(); ++i) {
        const std::string name = others.Names(i);
        // Old connection keys are skipped, otherwise a slot freed in the list would come back from
        // the old text.
        const bool isConnectionKey = std::any_of(ConnectionKeys().begin(), ConnectionKeys().end(),
                                                 [&](const std::string& key) { return SameText(key, name); });
        if (!isConnectionKey) ini.WriteString(kInform, name, others.ValueFromIndex(i));
    }
    Settings = ini.GetText();
}

void TCfgDeviceCombination::LoadConnections(const std::vector<TCfgDeviceConnection*>& AllConnections)
{
    connections_.clear();
    Invalidate();
    TObMemIniFile ini;
    ini.SetText(Settings);
    // Walking the fixed key order makes the list independent of the order in the text, and since
    // no key occurs twice the pairs can be appended without a search.
    for (const std::string& key : ConnectionKeys()) {
        int32_t id = 0;
        if (!TryStrToInt(ini.ReadString(kInform, key, ""), id) || id == 0) continue;
        const auto found = std::find_if(AllConnections.begin(), AllConnections.end(),
                                        [&](const TCfgDeviceConnection* c) { return c->ConnectionID() == id; });
        // The list keeps the caller's pointers, so those objects have to live as long as they are
        // listed here.
        if (found != AllConnections.end()) connections_.emplace_back(key, *found);
    }
    Settings = ini.GetText();
}

TCfgDeviceConnection* TCfgDeviceCombination::GetConnection(TXrayDeviceCategory Category, int32_t Slot) const
{
    return Find(Key(Category, Slot));
}

bool TCfgDeviceCombination::ContainsConnection(const TCfgDeviceConnection* Connection)
{
    const bool contained = std::any_of(connections_.begin(), connections_.end(),
                                       [&](const auto& pair) { return pair.second == Connection; });
    if (contained) Invalidate();
    return contained;
}

// Looks at the slots alone, so a connection listed just under the plain intra-oral key does not
// count, unlike in ContainsConnection.
bool TCfgDeviceCombination::UsesConnection(const TCfgDeviceConnection* Connection) const
{
    return std::any_of(SlotKeys().begin(), SlotKeys().end(), [&](const std::string& key) {
        const TCfgDeviceConnection* held = Find(key);
        return held != nullptr && held == Connection;
    });
}

bool TCfgDeviceCombination::HasMissingDriver() const
{
    return std::any_of(connections_.begin(), connections_.end(),
                       [](const auto& pair) { return pair.second->GetDriverInfo() == nullptr; });
}

bool TCfgDeviceCombination::IsFreeSlotChoice(TXrayDeviceCategory Category, int32_t Slot) const
{
    if (connections_.empty()) return true;
    const auto occupied = std::count_if(SlotKeys().begin(), SlotKeys().end(),
                                        [&](const std::string& key) { return Find(key) != nullptr; });
    // With slot 0 as the only occupied one, slot 0 is a free choice (occupied is 1), but slot 1 is
    // not, because slot 0 would stay beside it.
    return Find(Key(Category, Slot)) != nullptr ? occupied == 1 : occupied == 0;
}

std::string TCfgDeviceCombination::ReadInformValue(const std::string& Key, const std::string& Default) const
{
    TObMemIniFile ini;
    ini.SetText(Settings);
    return ini.ReadString(kInform, Key, Default);
}

// Changes the text alone; a connection key written this way reaches the list only through
// LoadConnections.
void TCfgDeviceCombination::WriteInformValue(const std::string& Key, const std::string& Value)
{
    TObMemIniFile ini;
    ini.SetText(Settings);
    ini.WriteString(kInform, Key, Value);
    Settings = ini.GetText();
}

int32_t TCfgDeviceCombination::GetCurrentIntraOralIndex() const
{
    return StrToIntDef(ReadInformValue("CurrentIntraOralIndex", "0"), 0);
}

void TCfgDeviceCombination::SetCurrentIntraOralIndex(int32_t Index)
{
    WriteInformValue("CurrentIntraOralIndex", std::to_string(Index));
}

bool TCfgDeviceCombination::IsCategoryEnabled(TXrayDeviceCategory Category) const
{
    // Only the exact text "1" counts as on, which is what SetCategoryEnabled writes.
    return ReadInformValue(Key(Category, 0) + "Enabled", "1") == "1";
}

void TCfgDeviceCombination::SetCategoryEnabled(TXrayDeviceCategory Category, bool Enabled)
{
    WriteInformValue(Key(Category, 0) + "Enabled", Enabled ? "1" : "0");
}

// Built on first use and kept until Invalidate. A renamed connection does not reset it by itself;
// ContainsConnection does that for the combinations that list it.
const std::string& TCfgDeviceCombination::GetDisplayText() const
{
    if (textValid_) return displayText_;
    std::vector<const TCfgDeviceConnection*> shown;
    displayText_.clear();
    for (const std::string& key : SlotKeys()) {
        const TCfgDeviceConnection* connection = Find(key);
        // A connection that serves several slots is named once, at its first slot: A in slots 0
        // and 2 with B in slot 1 gives "A; B".
        if (connection == nullptr || std::find(shown.begin(), shown.end(), connection) != shown.end()) continue;
        shown.push_back(connection);
        if (!displayText_.empty()) displayText_ += "; ";
        displayText_ += connection->GetDisplayName();
    }
    textValid_ = true;
    return displayText_;
}

std::string TCfgDeviceCombination::GetCaption() const
{
    const std::string location = GetLocationName();
    return location.empty() ? GetDisplayText() : location + " - " + GetDisplayText();
}

std::string TCfgDeviceCombination::GetLocationID() const
{
    // The first pair is the earliest one placed, or after LoadConnections the first occupied key
    // in key order.
    return connections_.empty() ? std::string() : connections_.front().second->LocationID();
}

std::string TCfgDeviceCombination::GetLocationName() const
{
    return connections_.empty() ? std::string() : connections_.front().second->GetLocationName();
}

const TCfgLocation* TCfgDeviceCombination::GetLocation() const
{
    return connections_.empty() ? nullptr : connections_.front().second->GetLocation();
}

TMxModuleInfo* TCfgDeviceCombination::GetModuleInfo() const
{
    if (!moduleResolved_) {
        // Set before the lookup, so a module that is not found is remembered as well and not
        // searched for on each call.
        moduleResolved_ = true;
        module_ = cache_ ? cache_->FindModule(ModuleName) : nullptr;
    }
    return module_;
}

}  // namespace orbenta
