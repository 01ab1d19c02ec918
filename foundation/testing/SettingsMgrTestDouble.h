// A program settings manager for tests: named value lists in memory by scope and name, and the
// ini of a settings group and name as a file "<group>_<name>.ini" in a folder of the test's (none
// without a folder). Every other operation does nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "foundation/base/HvxClasses.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingsTransaction.h"
#include "foundation/values/PersistentValues.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

// Values live in stored and ini files in the folder, so the two do not see each other's changes.
// Loading and saving both go through ExportTo into a newly created list, so neither hands over the
// pointer kept in stored.
class TSettingsMgrTestDouble : public THvxInterfacedObject, public IObSettingsMgr {
public:
    explicit TSettingsMgrTestDouble(std::string IniFolder = {}) : iniFolder_(std::move(IniFolder))
    {
        SetRefCounting(false);  // owned by the test
    }
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IObSettingsMgr>(this, iid, obj); }
    std::unique_ptr<TCustomIniFile> OpenDbIni(const std::string& Name, int32_t Group) override
    {
        // Null here means there is no ini at all, so code under test that needs one must be given
        // a folder in the constructor.
        if (iniFolder_.empty()) return nullptr;
        // The group comes first in the file name although it is the second parameter: Name "Main"
        // with Group 2 gives "2_Main.ini".
        return std::make_unique<TMemIniFile>(iniFolder_ + "/" + std::to_string(Group) + "_" + Name + ".ini");
    }
    bool ValuesExist(const std::string& Name, int32_t Scope) override { return stored.count({Scope, Name}) > 0; }
    // Values is replaced with a new list before the lookup, so an unknown scope and name yield
    // that new list, never null or the list passed in.
    void LoadValuesEx(const std::string& Name, int32_t Scope, IntfPtr<IPersistentValues>& Values) override
    {
        Values = TPersistentValues::Create("");
        if (auto it = stored.find({Scope, Name}); it != stored.end()) it->second->ExportTo(Values.get());
    }
    // Values must not be null. Saving again under the same scope and name replaces the earlier
    // entry.
    void SaveValues(const std::string& Name, int32_t Scope, IPersistentValues* Values) override
    {
        IntfPtr<IPersistentValues> copy = TPersistentValues::Create("");
        Values->ExportTo(copy.get());
        stored[{Scope, Name}] = copy;
    }
    bool CopyCommonToUser(const std::string&) override { return false; }
    bool CopyUserToCommon(const std::string&) override { return false; }
    void LoadFormPlacement(QWidget*, int32_t, int32_t) override {}
    void LoadFormPlacementEx(QWidget*, int32_t, int32_t, int32_t, int32_t) override {}
    void SaveFormPlacement(QWidget*) override {}
    std::string GetMainIniFileName() override { return {}; }
    std::string GetUserMainIniFileName() override { return {}; }
    std::string GetCommonIniFileName() override { return {}; }
    std::string GetUserIniFileName() override { return {}; }
    std::string GetRoamingIniFileName() override { return {}; }
    bool GroupExists(const std::string&) override { return false; }
    void EnsureGroupIni(const std::string&) override {}
    void DeleteGroup(const std::string&) override {}
    std::unique_ptr<ISettingsDbTransaction> StartSettingsDbTransaction(const std::string&) override { return nullptr; }

    // Public, so a test can fill or inspect it directly. The key is scope first, then name, the
    // reverse of the methods' parameters. An entry put in by hand must not be null, because
    // LoadValuesEx calls through it.
    std::map<std::pair<int32_t, std::string>, IntfPtr<IPersistentValues>> stored;

private:
    std::string iniFolder_;
};

}  // namespace orbenta
