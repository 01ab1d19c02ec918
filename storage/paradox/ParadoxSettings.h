// Where the Paradox archive is: the folder of the main database and the folder for the network
// control file (empty: the database folder), in the section "DbParadox" of the storage
// configuration, or "ObDbParadox" with the version-4 flag for the archive's own settings. The
// exclusive flag is never stored: the program that needs the folder for itself sets it.
#pragma once

#include <string>

#include "foundation/settings/ObjectSettings.h"

namespace orbenta {

class TParadoxSettings : public TObjectSettings {
public:
    explicit TParadoxSettings(TSettingsObjectFactory* Factory) : TObjectSettings(Factory) {}

    std::string DbPath;
    std::string NetPath;
    bool Exclusive = false;

    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    // The database path.
    std::string GetDisplayText() override;

protected:
    // The section the keys are kept in.
    virtual std::string SectionName() const { return "DbParadox"; }
};

class TObParadoxSettings : public TParadoxSettings {
public:
    using TParadoxSettings::TParadoxSettings;

    // Kept and handed to the connection; nothing else depends on it.
    bool IsV4Db = false;

    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;

protected:
    std::string SectionName() const override { return "ObDbParadox"; }
};

}  // namespace orbenta
