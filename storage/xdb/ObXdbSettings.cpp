/*
 * Loads and saves the database folder under one fixed section and key, which must stay the same in
 * both directions; a missing key gives an empty path.
 */
#include "storage/xdb/ObXdbSettings.h"

#include "foundation/settings/HvxSettingsStorageIntf.h"
#include "platform/rtl/Format.h"

namespace orbenta {

void TObXdbSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    DbPath = Storage.ReadString("Xdb", "XDbPath", "");
}

void TObXdbSettings::SaveToStorage(ISettingsStorage& Storage)
{
    Storage.WriteString("Xdb", "XDbPath", DbPath);
}

std::string TObXdbSettings::GetDisplayText()
{
    return Format("Xdb: %s", DbPath);
}

}  // namespace orbenta
