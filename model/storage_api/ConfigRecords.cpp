#include "model/storage_api/ConfigRecords.h"

#include <string_view>

#include "model/storage_api/ObMemIniFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

std::string XrayDeviceCategoryName(TXrayDeviceCategory Category, int32_t Number)
{
    static constexpr std::array<const char*, 8> names = {"dtIntraOral", "dtPan",      "dtCeph",  "dtTmj",
                                                         "dtTomo",      "dtOcclusal", "dtColor", "dtDoc"};
    const auto index = static_cast<size_t>(Category);
    if (index >= names.size()) return {};
    std::string name = names[index];
    if (Category == TXrayDeviceCategory::dtIntraOral && Number >= 0) name += std::to_string(Number);
    return name;
}

// ---- TDbPrinterProfile ----

TDbPrinterProfileItem& TDbPrinterProfile::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= GetItemCount()) throw EListError::IndexOutOfBounds(Index);
    return *items_[static_cast<size_t>(Index)];
}

// ---- TDbDeviceConnection ----

void TDbDeviceConnection::SetSettings(const std::string& Value)
{
    settings_ = Value;
    SynchroniseInstance();
}

void TDbDeviceConnection::SetConnectionID(int32_t Value)
{
    if (Value == connectionID_) return;
    connectionID_ = Value;
    SynchroniseInstance();
}

void TDbDeviceConnection::AssignFromConfig(const TDbDeviceConnection& Config)
{
    locationID_ = Config.locationID_;
    connectionID_ = Config.connectionID_;
    settings_ = Config.settings_;
    ModuleName = Config.ModuleName;
    DeviceID = Config.DeviceID;
    Description = Config.Description;
}

namespace {

// Settings with InstanceID in section "Settings" set to NewID and every section header whose name
// begins with OldID and "_" renamed to begin with NewID and "_". Only those lines change: other
// keys (empty values too), comments, the order and the line breaks stay as they were. Lines are
// read as the in-memory ini file reads them: trimmed, ";" starts a comment, section and key names
// compare without regard to case.
std::string RenumberInstance(std::string_view Settings, const std::string& OldID, int32_t NewID)
{
    const std::string oldPrefix = OldID + "_";
    const std::string newPrefix = std::to_string(NewID) + "_";
    std::string out;
    out.reserve(Settings.size() + 16);
    bool inSettings = false;
    while (!Settings.empty()) {
        const size_t end = Settings.find('\n');
        const size_t length = end == std::string_view::npos ? Settings.size() : end + 1;
        std::string line(Settings.substr(0, length));
        Settings.remove_prefix(length);
        // The content without its line break ("\n" or "\r\n").
        size_t contentEnd = line.size();
        if (contentEnd > 0 && line[contentEnd - 1] == '\n') --contentEnd;
        if (contentEnd > 0 && line[contentEnd - 1] == '\r') --contentEnd;
        const std::string trimmed = Trim(std::string_view(line).substr(0, contentEnd));
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            const std::string section = Trim(std::string_view(trimmed).substr(1, trimmed.size() - 2));
            inSettings = SameText(section, "Settings");
            if (section.starts_with(oldPrefix))
                line.replace(line.find(oldPrefix, line.find('[')), oldPrefix.size(), newPrefix);
        } else if (inSettings && !trimmed.starts_with(";")) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos && equals < contentEnd &&
                SameText(Trim(std::string_view(line).substr(0, equals)), "InstanceID"))
                line.replace(equals + 1, contentEnd - equals - 1, std::to_string(NewID));
        }
        out += line;
    }
    return out;
}

}  // namespace

// The device's settings sections are named after its connection number ("5_Camera"), and
// "InstanceID" in section "Settings" says which number that is. When it is an integer other than
// ConnectionID, the text is renumbered to ConnectionID (RenumberInstance). Without settings, or
// with a missing or non-numeric InstanceID, nothing changes.
void TDbDeviceConnection::SynchroniseInstance()
{
    if (settings_.empty()) return;
    TObMemIniFile ini;
    ini.SetText(settings_);
    const std::string instance = ini.ReadString("Settings", "InstanceID", "");
    int32_t number = 0;
    if (!TryStrToInt(instance, number) || number == connectionID_) return;
    settings_ = RenumberInstance(settings_, instance, connectionID_);
}

// ---- TDbDeviceCombination ----

void TDbDeviceCombination::AssignFromConfig(const TDbDeviceCombination& Config)
{
    CombinationID = Config.CombinationID;
    ModuleName = Config.ModuleName;
    Settings = Config.Settings;
}

// ---- button sets ----

void TDbButtonSet::Assign(const TDbButtonSet& Source)
{
    ButtonSetID = Source.ButtonSetID;
    Description = Source.Description;
    Buttons = Source.Buttons;
}

void TDbButtonSet::Clear()
{
    ButtonSetID = 0;
    Description.clear();
    Buttons.fill(0);
}

TDbButtonSet& TDbButtonSets::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= GetCount()) throw EListError::IndexOutOfBounds(Index);
    return *sets_[static_cast<size_t>(Index)];
}

void TDbButtonSets::Remove(const TDbButtonSet* Set)
{
    std::erase_if(sets_, [Set](const auto& item) { return item.get() == Set; });
}

// ---- TDbAssignment ----

void TDbAssignment::AssignFromConfig(const TDbAssignment* Config)
{
    if (Config == this) return;
    const TDbAssignment empty;
    const TDbAssignment& source = Config ? *Config : empty;
    AssignmentID = source.AssignmentID;
    ButtonSetID = source.ButtonSetID;
    LocationID = source.LocationID;
    LocationName = source.LocationName;
    ComputerID = source.ComputerID;
    ComputerName = source.ComputerName;
    ClientID = source.ClientID;
    ClientName = source.ClientName;
    UserID = source.UserID;
    UserName = source.UserName;
    GroupID = source.GroupID;
    GroupName = source.GroupName;
}

}  // namespace orbenta
