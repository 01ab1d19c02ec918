/*
 * Keeps the links between toolbars, their device combinations and the bindings that use them, next
 * to the stored IDs that express the same links. After records are loaded or copied from plain
 * ones, the resolve methods turn IDs into borrowed pointers; the setters and removers then change
 * pointer and ID together. A toolbar works out its name and location on first request and keeps
 * them until Invalidate, and a binding reads its location from its toolbar just before it is
 * written.
 */
#include "acquisition/config/CfgButtonSet.h"

#include <algorithm>

#include "acquisition/config/AvailableScopes.h"
#include "acquisition/config/CfgDeviceCombination.h"

namespace orbenta {

// ---- TCfgButtonSet ----

void TCfgButtonSet::Assign(const TDbButtonSet& Source)
{
    if (&Source == this) return;
    TDbButtonSet::Assign(Source);
    // A source of this class has matching pointers, so its worked-out values hold here too. A
    // plain record brings only IDs: the buttons stay without combinations until
    // ResolveCombinations runs.
    if (const auto* source = dynamic_cast<const TCfgButtonSet*>(&Source)) {
        combinations_ = source->combinations_;
        locationID_ = source->locationID_;
        location_ = source->location_;
        locationValid_ = source->locationValid_;
        displayName_ = source->displayName_;
        nameValid_ = source->nameValid_;
        return;
    }
    combinations_.fill(nullptr);
    Invalidate();
}

TCfgDeviceCombination* TCfgButtonSet::GetCombination(int Button) const
{
    return Button >= 0 && Button < kButtons ? combinations_[static_cast<size_t>(Button)] : nullptr;
}

void TCfgButtonSet::SetCombination(int Button, TCfgDeviceCombination* Combination)
{
    if (Button < 0 || Button >= kButtons) return;
    combinations_[static_cast<size_t>(Button)] = Combination;
    // The stored ID has to follow the pointer, as a later ResolveCombinations goes by the ID
    // alone.
    Buttons[static_cast<size_t>(Button)] = Combination ? Combination->CombinationID : 0;
    Invalidate();
}

void TCfgButtonSet::ResolveCombinations(const std::vector<TCfgDeviceCombination*>& AllCombinations)
{
    for (size_t button = 0; button < combinations_.size(); ++button) {
        const int32_t id = Buttons[button];
        const auto found = std::find_if(AllCombinations.begin(), AllCombinations.end(),
                                        [&](const TCfgDeviceCombination* c) { return id != 0 && c->CombinationID == id; });
        combinations_[button] = found != AllCombinations.end() ? *found : nullptr;
    }
    Invalidate();
}

bool TCfgButtonSet::RemoveCombination(const TCfgDeviceCombination* Combination)
{
    bool removed = false;
    for (size_t button = 0; button < combinations_.size(); ++button) {
        // Several buttons may hold the same combination, so the loop goes on after a match.
        // Without the nullptr test, empty buttons would count as removed.
        if (Combination == nullptr || combinations_[button] != Combination) continue;
        combinations_[button] = nullptr;
        Buttons[button] = 0;
        removed = true;
    }
    Invalidate();
    return removed;
}

bool TCfgButtonSet::ContainsCombination(const TCfgDeviceCombination* Combination) const
{
    // Empty buttons hold nullptr, so a search for nullptr would otherwise succeed.
    return Combination != nullptr && std::find(combinations_.begin(), combinations_.end(), Combination) != combinations_.end();
}

bool TCfgButtonSet::ReferencesCombination(const TCfgDeviceCombination* Combination)
{
    const bool held = ContainsCombination(Combination);
    // Asking also discards the kept name and location, since both may derive from the combination
    // asked about.
    if (held) Invalidate();
    return held;
}

bool TCfgButtonSet::UsesConnection(const TCfgDeviceConnection* Connection) const
{
    return std::any_of(combinations_.begin(), combinations_.end(),
                       [&](const TCfgDeviceCombination* c) { return c != nullptr && c->UsesConnection(Connection); });
}

bool TCfgButtonSet::HasMissingDriver() const
{
    return std::any_of(combinations_.begin(), combinations_.end(),
                       [](const TCfgDeviceCombination* c) { return c != nullptr && c->HasMissingDriver(); });
}

bool TCfgButtonSet::IsEmpty() const
{
    // Goes by the pointers, so a set whose IDs have not been resolved counts as empty.
    return std::all_of(combinations_.begin(), combinations_.end(), [](const TCfgDeviceCombination* c) { return c == nullptr; });
}

std::string TCfgButtonSet::CombinedTexts() const
{
    std::string texts;
    for (const TCfgDeviceCombination* combination : combinations_)
        if (combination != nullptr) texts += combination->GetDisplayText();
    return texts;
}

const std::string& TCfgButtonSet::GetDisplayName() const
{
    // A changed Description or combination text shows only after Invalidate. Empty buttons leave
    // no gap in the joined name: "A" on button 0 and "B" on button 2 give "A;B".
    if (nameValid_) return displayName_;
    displayName_ = Description;
    if (displayName_.empty()) {
        std::string texts;
        for (const TCfgDeviceCombination* combination : combinations_) {
            if (combination == nullptr) continue;
            if (!texts.empty()) texts += ";";
            texts += combination->GetDisplayText();
        }
        displayName_ = texts;
    }
    nameValid_ = true;
    return displayName_;
}

const std::string& TCfgButtonSet::GetLocationID() const
{
    if (!locationValid_) {
        locationValid_ = true;
        // The first combination held decides, even when its location ID is empty; later buttons
        // are not consulted. ID and location object are refreshed together under one flag.
        const auto first = std::find_if(combinations_.begin(), combinations_.end(),
                                        [](const TCfgDeviceCombination* c) { return c != nullptr; });
        locationID_ = first != combinations_.end() ? (*first)->GetLocationID() : std::string();
        location_ = first != combinations_.end() ? (*first)->GetLocation() : nullptr;
    }
    return locationID_;
}

std::string TCfgButtonSet::GetLocationName() const
{
    // Called for its effect: it brings location_ and locationID_ up to date before they are read.
    GetLocationID();
    return location_ && !location_->Name.empty() ? location_->Name : locationID_;
}

int TCfgButtonSet::CompareCombinations(const TCfgButtonSet& Other) const
{
    // Empty buttons add nothing to the texts, so the same combinations in the same order compare
    // equal whichever buttons hold them.
    return CombinedTexts().compare(Other.CombinedTexts());
}

void TCfgButtonSet::Invalidate()
{
    locationValid_ = false;
    nameValid_ = false;
}

// ---- TCfgAssignment ----

void TCfgAssignment::AssignFromConfig(const TDbAssignment* Config)
{
    if (Config == this) return;
    TDbAssignment::AssignFromConfig(Config);
    // For nullptr or a plain record the cast yields nullptr, and the toolbar has to be found again
    // with ResolveButtonSet.
    const auto* source = dynamic_cast<const TCfgAssignment*>(Config);
    buttonSet_ = source ? source->buttonSet_ : nullptr;
}

void TCfgAssignment::SetButtonSet(TCfgButtonSet* Set)
{
    buttonSet_ = Set;
    ButtonSetID = Set ? Set->ButtonSetID : 0;
}

void TCfgAssignment::ResolveButtonSet(const TCfgButtonSets& Sets)
{
    buttonSet_ = nullptr;
    // 0 means no toolbar and must not match a set that has no ID yet. When no set matches,
    // ButtonSetID keeps its value although the pointer is empty.
    if (ButtonSetID == 0) return;
    for (int32_t i = 0; i < Sets.GetCount(); ++i)
        if (Sets.GetSet(i).ButtonSetID == ButtonSetID) {
            buttonSet_ = &Sets.GetSet(i);
            return;
        }
}

bool TCfgAssignment::ReleaseButtonSet(const TCfgButtonSet* Set)
{
    // The pointer is borrowed, so a set has to be released from its bindings before it is
    // destroyed. The nullptr test keeps an unbound assignment from reporting a release when Set is
    // nullptr.
    if (buttonSet_ == nullptr || buttonSet_ != Set) return false;
    buttonSet_ = nullptr;
    LocationID.clear();
    ButtonSetID = 0;
    return true;
}

std::string TCfgAssignment::GetButtonSetName() const { return buttonSet_ ? buttonSet_->GetDisplayName() : std::string(); }
std::string TCfgAssignment::GetLocationID() const { return buttonSet_ ? buttonSet_->GetLocationID() : std::string(); }
std::string TCfgAssignment::GetLocationName() const { return buttonSet_ ? buttonSet_->GetLocationName() : std::string(); }

void TCfgAssignment::TakeLocation()
{
    // Overwrites whatever was stored, and with empty strings when there is no toolbar pointer. The
    // toolbar therefore has to be resolved before an insert or update, even if ButtonSetID is set.
    LocationID = GetLocationID();
    LocationName = GetLocationName();
}

}  // namespace orbenta
