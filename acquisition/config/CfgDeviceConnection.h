// A device connection as the hardware configuration dialog edits it: the stored record with its
// module and driver entries of the module-info cache, its location among the available scopes
// and the device identifier of its settings, each looked up once and kept until what it comes
// from changes; and the names the lists show.
#pragma once

#include <string>

#include "model/storage_api/ConfigRecords.h"

namespace orbenta {

class TAvailableScopes;
class TMxModuleInfo;
class TMxModulesCache;
struct TCfgLocation;
struct TMxDriverInfo;

class TCfgDeviceConnection : public TDbDeviceConnection {
public:
    // Neither is owned; either may be nullptr (then nothing is found there).
    TCfgDeviceConnection(const TAvailableScopes* Scopes, const TMxModulesCache* Cache);

    void SetScopes(const TAvailableScopes* Scopes);
    void SetLocationID(const std::string& Value) override;
    void SetSettings(const std::string& Value) override;
    // The six stored fields; from a connection of this class also what it has looked up (not
    // its scopes or cache).
    void AssignFromConfig(const TDbDeviceConnection& Config) override;

    // Resolved once for the object's life; nullptr when not cached.
    TMxModuleInfo* GetModuleInfo() const;
    const TMxDriverInfo* GetDriverInfo() const;
    // The scopes' location of LocationID; nullptr without scopes or a match.
    const TCfgLocation* GetLocation() const;
    // The location's Name when found and not empty, else the LocationID.
    std::string GetLocationName() const;
    // "DeviceIdentifier" of section "Settings".
    const std::string& GetDeviceIdentifier() const;
    // The Description unless empty or Force; else module, driver and identifier:
    // "Alpha - PCI [10.0.0.7]".
    std::string GetFullName(bool Force) const;
    std::string GetDisplayName() const { return GetFullName(false); }
    // The driver entry's description when found and not empty, else the DeviceID.
    std::string GetDriverDescription() const;

private:
    const TAvailableScopes* scopes_;
    const TMxModulesCache* cache_;
    mutable TMxModuleInfo* module_ = nullptr;
    mutable const TMxDriverInfo* driver_ = nullptr;
    mutable bool entriesResolved_ = false;
    mutable const TCfgLocation* location_ = nullptr;
    mutable bool locationResolved_ = false;
    mutable std::string deviceIdentifier_;
    mutable bool identifierRead_ = false;
};

}  // namespace orbenta
