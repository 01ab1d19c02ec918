#include "model/storage_api/ConfigRecords.h"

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

// The device's settings sections are named after its connection number ("5_Camera"), and
// "InstanceID" in section "Settings" says which number that is. When it is an integer other than
// ConnectionID, it becomes ConnectionID and every section named with the old number and "_"
// takes the new number. The text is written back sorted as the in-memory ini file writes it.
// Without settings, or with a missing or non-numeric InstanceID, nothing changes.
void TDbDeviceConnection::SynchroniseInstance()
{
    if (settings_.empty()) return;
    TObMemIniFile ini;
    ini.SetText(settings_);
    const std::string instance = ini.ReadString("Settings", "InstanceID", "");
    int32_t number = 0;
    if (!TryStrToInt(instance, number) || number == connectionID_) return;

    ini.WriteInteger("Settings", "InstanceID", connectionID_);
    const std::string oldPrefix = instance + "_";
    const std::string newPrefix = std::to_string(connectionID_) + "_";
    TStringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        const std::string& name = sections[i];
        if (name.starts_with(oldPrefix)) ini.RenameSection(name, newPrefix + name.substr(oldPrefix.size()));
    }
    settings_ = ini.GetText();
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
