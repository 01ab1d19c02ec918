// An owning list of named pre-filter sets, kept in a settings file one section per set: the form in
// which the sensor modules and the CT drivers keep the pre-filters of their devices.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "acquisition/prefilters/PreFiltersCfg.h"

namespace orbenta {

class TPreFiltersCfgList {
public:
    TPreFiltersCfgList() = default;
    TPreFiltersCfgList(const TPreFiltersCfgList&) = delete;
    TPreFiltersCfgList& operator=(const TPreFiltersCfgList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    TPreFiltersCfg* Item(int Index) const { return items_.at(static_cast<size_t>(Index)).get(); }
    // Takes ownership.
    void Add(std::unique_ptr<TPreFiltersCfg> Cfg) { items_.push_back(std::move(Cfg)); }
    void Clear() { items_.clear(); }
    // Clears the list and adds a copy of each set of Source.
    void Assign(const TPreFiltersCfgList& Source);
    // The first set whose name equals Name without regard to case, else nullptr.
    TPreFiltersCfg* FindByName(const std::string& Name) const;
    // Every set from or into its own section, in order (TPreFiltersCfg::LoadFromSettings).
    void LoadFromSettings(const TCustomIniFile& Ini, const std::string& Prefix);
    void SaveToSettings(TCustomIniFile& Ini, const std::string& Prefix) const;

private:
    std::vector<std::unique_ptr<TPreFiltersCfg>> items_;
};

}  // namespace orbenta
