/*
 * Moves the settings between the object and its storage section; the derived class runs the base
 * methods first, and because these ask the virtual SectionName, the base keys land in the derived
 * section too.
 */
#include "storage/paradox/ParadoxSettings.h"

#include "foundation/settings/HvxSettingsStorageIntf.h"

namespace orbenta {

void TParadoxSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    DbPath = Storage.ReadString(SectionName(), "DbPath", "");
    NetPath = Storage.ReadString(SectionName(), "NetPath", "");
    // Loading clears the flag even where it was set before, so exclusive use has to be asked for
    // after the load.
    Exclusive = false;
}

void TParadoxSettings::SaveToStorage(ISettingsStorage& Storage)
{
    Storage.WriteString(SectionName(), "DbPath", DbPath);
    Storage.WriteString(SectionName(), "NetPath", NetPath);
}

std::string TParadoxSettings::GetDisplayText()
{
    return DbPath;
}

void TObParadoxSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    TParadoxSettings::LoadFromStorage(Storage);
    IsV4Db = Storage.ReadBool(SectionName(), "IsV4Db", false);
}

void TObParadoxSettings::SaveToStorage(ISettingsStorage& Storage)
{
    TParadoxSettings::SaveToStorage(Storage);
    Storage.WriteBool(SectionName(), "IsV4Db", IsV4Db);
}

}  // namespace orbenta
