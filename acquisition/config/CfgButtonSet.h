// A toolbar (button set) as the hardware configuration dialog edits it: the stored record with
// the device combinations of its four buttons (borrowed), its location (that of the first
// button holding a combination) and its display name, both kept until invalidated.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/storage_api/ConfigRecords.h"

namespace orbenta {

class TCfgDeviceCombination;
class TCfgDeviceConnection;
struct TCfgLocation;

class TCfgButtonSet : public TDbButtonSet {
public:
    static constexpr int kButtons = 4;

    // ID, description and combination IDs; from a set of this class also its combinations and
    // what it has worked out.
    void Assign(const TDbButtonSet& Source) override;

    // Button 0 to 3; nullptr when it holds none or outside.
    TCfgDeviceCombination* GetCombination(int Button) const;
    // Sets the button's combination and its ID (0 for nullptr).
    void SetCombination(int Button, TCfgDeviceCombination* Combination);
    // Each button's combination is the one of AllCombinations with its ID; nullptr for 0 or none.
    void ResolveCombinations(const std::vector<TCfgDeviceCombination*>& AllCombinations);
    // Frees the buttons holding Combination; whether any did.
    bool RemoveCombination(const TCfgDeviceCombination* Combination);
    // Whether a button holds Combination; then the location and name are worked out again.
    bool ReferencesCombination(const TCfgDeviceCombination* Combination);
    bool ContainsCombination(const TCfgDeviceCombination* Combination) const;
    // Whether a button's combination uses Connection.
    bool UsesConnection(const TCfgDeviceConnection* Connection) const;
    bool HasMissingDriver() const;
    // No button holds a combination.
    bool IsEmpty() const;

    // The Description, else the buttons' display texts joined with ";".
    const std::string& GetDisplayName() const;
    const std::string& GetLocationID() const;
    std::string GetLocationName() const;
    // Compares the buttons' display texts, letter case counting (<0, 0, >0).
    int CompareCombinations(const TCfgButtonSet& Other) const;
    void Invalidate();

private:
    std::string CombinedTexts() const;

    std::array<TCfgDeviceCombination*, kButtons> combinations_{};
    mutable std::string locationID_;
    mutable const TCfgLocation* location_ = nullptr;
    mutable bool locationValid_ = false;
    mutable std::string displayName_;
    mutable bool nameValid_ = false;
};

class TCfgButtonSets : public TDbButtonSets {
public:
    std::unique_ptr<TDbButtonSet> CreateItem() const override { return std::make_unique<TCfgButtonSet>(); }
    // The item made by CreateItem.
    TCfgButtonSet& GetSet(int32_t Index) const { return static_cast<TCfgButtonSet&>(GetItem(Index)); }
};

// A binding as the dialog edits it: the stored record with its toolbar (borrowed); its location
// follows the toolbar's devices whenever it is written.
class TCfgAssignment : public TDbAssignment {
public:
    // The twelve stored fields (all cleared for nullptr); from an assignment of this class also
    // its toolbar.
    void AssignFromConfig(const TDbAssignment* Config) override;
    // LocationID and LocationName from the toolbar.
    void BeforeInsert() override { TakeLocation(); }
    void BeforeUpdate() override { TakeLocation(); }

    TCfgButtonSet* GetButtonSet() const { return buttonSet_; }
    // Sets the toolbar and its ID (0 for nullptr).
    void SetButtonSet(TCfgButtonSet* Set);
    // The toolbar of Sets with this ButtonSetID; nullptr for 0 or none.
    void ResolveButtonSet(const TCfgButtonSets& Sets);
    // When bound to Set: unbound, with no location and ButtonSetID 0; whether it was.
    bool ReleaseButtonSet(const TCfgButtonSet* Set);

    // Those of the toolbar; empty without one.
    std::string GetButtonSetName() const;
    std::string GetLocationID() const;
    std::string GetLocationName() const;
    // Each scope by its display name, else its ID.
    std::string GetComputer() const { return ComputerName.empty() ? ComputerID : ComputerName; }
    std::string GetClient() const { return ClientName.empty() ? ClientID : ClientName; }
    std::string GetUser() const { return UserName.empty() ? UserID : UserName; }
    std::string GetGroup() const { return GroupName.empty() ? GroupID : GroupName; }

private:
    void TakeLocation();

    TCfgButtonSet* buttonSet_ = nullptr;
};

}  // namespace orbenta
