// Where the Xdb database is: its folder, the key "XDbPath" of section "Xdb" of the storage
// configuration.
#pragma once

#include <string>

#include "foundation/settings/ObjectSettings.h"

namespace orbenta {

class TObXdbSettings : public TObjectSettings {
public:
    explicit TObXdbSettings(TSettingsObjectFactory* Factory) : TObjectSettings(Factory) {}

    std::string DbPath;

    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    // "Xdb: <folder>".
    std::string GetDisplayText() override;
};

}  // namespace orbenta
