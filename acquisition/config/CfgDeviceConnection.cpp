/*
 * Adds cached lookups to a stored device connection: module and driver entry, location and device
 * identifier. Each getter resolves its value on first use and sets a flag, and the setters clear
 * the flag of whatever depends on the changed field. The display names are put together from these
 * getters on each call.
 */
#include "acquisition/config/CfgDeviceConnection.h"

#include "acquisition/config/AvailableScopes.h"
#include "acquisition/loader/MxModulesCache.h"
#include "model/storage_api/ObMemIniFile.h"

namespace orbenta {

TCfgDeviceConnection::TCfgDeviceConnection(const TAvailableScopes* Scopes, const TMxModulesCache* Cache)
    : scopes_(Scopes), cache_(Cache)
{
}

// The location pointer comes from the scopes, so new scopes make the old one void.
void TCfgDeviceConnection::SetScopes(const TAvailableScopes* Scopes)
{
    scopes_ = Scopes;
    locationResolved_ = false;
}

void TCfgDeviceConnection::SetLocationID(const std::string& Value)
{
    TDbDeviceConnection::SetLocationID(Value);
    locationResolved_ = false;
}

void TCfgDeviceConnection::SetSettings(const std::string& Value)
{
    // The identifier is part of the settings text and has to be read again after it changes.
    TDbDeviceConnection::SetSettings(Value);
    identifierRead_ = false;
}

void TCfgDeviceConnection::AssignFromConfig(const TDbDeviceConnection& Config)
{
    if (&Config == this) return;
    TDbDeviceConnection::AssignFromConfig(Config);
    const auto* source = dynamic_cast<const TCfgDeviceConnection*>(&Config);
    if (source == nullptr) {
        // All stored fields may have changed, so none of the earlier lookups can be kept.
        entriesResolved_ = locationResolved_ = identifierRead_ = false;
        return;
    }
    module_ = source->module_;
    driver_ = source->driver_;
    entriesResolved_ = source->entriesResolved_;
    // This location comes from the source's scopes, while scopes_ stays this object's own;
    // SetScopes or SetLocationID forces a new lookup.
    location_ = source->location_;
    locationResolved_ = source->locationResolved_;
    deviceIdentifier_ = source->deviceIdentifier_;
    identifierRead_ = source->identifierRead_;
}

TMxModuleInfo* TCfgDeviceConnection::GetModuleInfo() const
{
    if (!entriesResolved_) {
        // The module and its driver are resolved together, and a miss is kept as nullptr without a
        // second search.
        entriesResolved_ = true;
        module_ = cache_ ? cache_->FindModule(ModuleName) : nullptr;
        driver_ = module_ ? module_->FindDriver(DeviceID) : nullptr;
    }
    return module_;
}

const TMxDriverInfo* TCfgDeviceConnection::GetDriverInfo() const
{
    // Called for its side effect of filling driver_.
    GetModuleInfo();
    return driver_;
}

const TCfgLocation* TCfgDeviceConnection::GetLocation() const
{
    if (!locationResolved_) {
        locationResolved_ = true;
        location_ = scopes_ ? scopes_->FindLocation(LocationID()) : nullptr;
    }
    return location_;
}

std::string TCfgDeviceConnection::GetLocationName() const
{
    const TCfgLocation* location = GetLocation();
    return location && !location->Name.empty() ? location->Name : LocationID();
}

const std::string& TCfgDeviceConnection::GetDeviceIdentifier() const
{
    if (!identifierRead_) {
        identifierRead_ = true;
        TObMemIniFile ini;
        ini.SetText(Settings());
        deviceIdentifier_ = ini.ReadString("Settings", "DeviceIdentifier", "");
    }
    return deviceIdentifier_;
}

std::string TCfgDeviceConnection::GetDriverDescription() const
{
    const TMxDriverInfo* driver = GetDriverInfo();
    return driver && !driver->Description.empty() ? driver->Description : DeviceID;
}

std::string TCfgDeviceConnection::GetFullName(bool Force) const
{
    if (!Description.empty() && !Force) return Description;
    std::string name;
    // Without a cached module the name starts at the driver description, with no " - " in front.
    if (const TMxModuleInfo* module = GetModuleInfo()) name = module->GetDisplayName() + " - ";
    name += GetDriverDescription();
    if (const std::string& identifier = GetDeviceIdentifier(); !identifier.empty()) name += " [" + identifier + "]";
    return name;
}

}  // namespace orbenta
