// The records the storage API reads and writes for workstations, printer profiles, settings
// scopes and the X-ray device configuration. Plain objects with one owner (the caller, or the
// list that holds them). The acquisition host derives its configuration classes from the device
// records and copies their values in with AssignFromConfig.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/SettingsScope.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Object.h"

namespace orbenta {

// ---- settings records ----

struct TDbSettingsScope : public TSettingsScope {
    int32_t ScopeID = 0;
};

struct TDbSettingsScopeValue : public TDbSettingsScope {
    std::string Value;
};

struct TDbSettingsNameGroup {
    std::string Name;
    int32_t GroupID = 0;
    bool GroupIDIsNull = false;
};

// ---- workstations and printer profiles ----

class TDbWorkstation : public TObject {
public:
    // Checks before the controller writes the record; nothing to check yet.
    void BeforeInsert() {}
    void BeforeUpdate() {}

    int32_t WorkstationID = 0;
    std::string WorkstationName;
    std::string Description;
};

// One entry of a workstation's recent patients.
struct TDbWorkstationPatient {
    int32_t WorkstationID = 0;
    TDateTime TimeStamp = 0;
    int32_t CurDentistID = 0;      // the clinic
    std::string CurPatientID;
    std::string CurPatientDesc;    // the patient's display text
};

// One print slot of a printer profile; what the slot types, flags and parameters mean is the
// printer profiles' business.
struct TDbPrinterProfileItem {
    int32_t ItemID = 0;  // the storage writes back the id it gives the item
    int32_t ProfileID = 0;
    int32_t SlotType = 0;
    int32_t Flags = 0;
    int32_t SlotIndex = 0;
    std::string Caption;
    std::string Parameter1;
    std::string Parameter2;
    double RectLeft = 0;  // the slot's rectangle on the page
    double RectTop = 0;
    double RectRight = 0;
    double RectBottom = 0;
};

class TDbPrinterProfile : public TObject {
public:
    void BeforeInsert() {}
    void BeforeUpdate() {}

    int32_t GetItemCount() const { return static_cast<int32_t>(items_.size()); }
    // Raises EListError for an index outside 0..GetItemCount()-1.
    TDbPrinterProfileItem& GetItem(int32_t Index) const;
    // The profile takes the item over.
    void AddItem(std::unique_ptr<TDbPrinterProfileItem> Item) { items_.push_back(std::move(Item)); }
    void ClearItems() { items_.clear(); }

    int32_t ProfileID = 0;
    std::string ProfileName;
    std::string PrinterDescription;
    int32_t Orientation = 0;

private:
    std::vector<std::unique_ptr<TDbPrinterProfileItem>> items_;
};

// ---- the X-ray device configuration ----

enum class TXrayDeviceCategory : int32_t { dtIntraOral, dtPan, dtCeph, dtTmj, dtTomo, dtOcclusal, dtColor, dtDoc };

// The category's name ("dtPan"); for dtIntraOral with Number 0 or above the name followed by the
// number ("dtIntraOral2"), since a combination may hold several intra-oral devices. Empty for a
// value outside the enumeration.
std::string XrayDeviceCategoryName(TXrayDeviceCategory Category, int32_t Number);

// A configured X-ray device. Its settings are ini text whose sections are named after the
// connection number: changing the ConnectionID, or setting new settings, keeps them in step
// (instance synchronisation, see the .cpp).
class TDbDeviceConnection : public TObject {
public:
    virtual void SetLocationID(const std::string& Value) { locationID_ = Value; }
    virtual void SetSettings(const std::string& Value);
    // Copies the six fields of Config (a device connection of the configuration model).
    virtual void AssignFromConfig(const TDbDeviceConnection& Config);
    void SetConnectionID(int32_t Value);
    void BeforeInsert() {}

    const std::string& LocationID() const { return locationID_; }
    int32_t ConnectionID() const { return connectionID_; }
    const std::string& Settings() const { return settings_; }

    std::string ModuleName;
    std::string DeviceID;
    std::string Description;

private:
    void SynchroniseInstance();

    std::string locationID_;
    int32_t connectionID_ = 0;
    std::string settings_;
};

// Devices used together, one per modality. The section "inform" of Settings maps each category
// name (XrayDeviceCategoryName) to the ConnectionID of its device.
class TDbDeviceCombination : public TObject {
public:
    // Copies the three fields of Config.
    virtual void AssignFromConfig(const TDbDeviceCombination& Config);

    int32_t CombinationID = 0;
    std::string ModuleName;
    std::string Settings;
};

// The device combinations of the four acquisition buttons (CombinationID per button, 0 none).
class TDbButtonSet : public TObject {
public:
    // Copies ID, description and the buttons.
    virtual void Assign(const TDbButtonSet& Source);
    // ID 0, no description, no combinations.
    void Clear();

    int32_t ButtonSetID = 0;
    std::string Description;
    std::array<int32_t, 4> Buttons{};
};

class TDbButtonSets : public TObject {
public:
    // A new, empty set of the list's item class (the configuration model makes its own).
    virtual std::unique_ptr<TDbButtonSet> CreateItem() const { return std::make_unique<TDbButtonSet>(); }
    // The list takes Set over.
    void Add(std::unique_ptr<TDbButtonSet> Set) { sets_.push_back(std::move(Set)); }
    void Clear() { sets_.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(sets_.size()); }
    // Raises EListError for an index outside 0..GetCount()-1.
    TDbButtonSet& GetItem(int32_t Index) const;
    // Frees Set when the list holds it.
    void Remove(const TDbButtonSet* Set);

private:
    std::vector<std::unique_ptr<TDbButtonSet>> sets_;
};

// Which button set applies where; an empty id means "any".
class TDbAssignment : public TObject {
public:
    // Copies every field of Config, or clears every field without one.
    virtual void AssignFromConfig(const TDbAssignment* Config);
    virtual void BeforeInsert() {}
    virtual void BeforeUpdate() {}
    void Clear() { AssignFromConfig(nullptr); }

    int32_t AssignmentID = 0;
    int32_t ButtonSetID = 0;
    std::string LocationID, LocationName;
    std::string ComputerID, ComputerName;
    std::string ClientID, ClientName;
    std::string UserID, UserName;
    std::string GroupID, GroupName;
};

}  // namespace orbenta
