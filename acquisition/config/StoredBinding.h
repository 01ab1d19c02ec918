// The X-ray configuration of a workstation kept in the database: the binding (assignment) that
// applies to this workstation by location, computer, terminal client, user and directory group;
// the four buttons of its toolbar (button set) become the four input-form configurations
// ("inform;%d" and the tooth-status sections "Inform%d_...") of the manager's configuration ini,
// and each module the buttons use is created and given the device connections it serves as its
// device instances ("%s;%d"). The selected configuration goes back into its button's device
// combination when the input form closes with the tooth status saved. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbServiceConnections.h"

namespace orbenta {

class IMxModuleRegistry;
class TCustomIniFile;
class TMxModuleInfo;
class TMxModulesCache;
class TObMemIniFile;
struct ISessionData;

// Whether the logged-on user belongs to the directory group GroupDn; false when the directory
// cannot be asked.
using TDirectoryGroupCheck = std::function<bool(const std::string& GroupDn)>;

// The check the program installs: the group as the system's account database names it, the user
// being the program's. A group the database does not know (a distinguished name of another
// directory, say) holds nobody; the device log says so.
bool IsUserInSystemGroup(const std::string& Group);

// The device connections one X-ray module of the toolbar serves, in the order first met.
class TObUsedDriverModule {
public:
    // 0 and IDs already listed are ignored.
    void Add(int32_t ConnectionID);
    const std::vector<int32_t>& ConnectionIDs() const { return connectionIDs_; }

private:
    std::vector<int32_t> connectionIDs_;
};

// With EraseFirst TargetSection is emptied first; then every key of SourceSection is written
// into it. A missing source section copies nothing; a key the target cannot hold is logged and
// left out.
void CopyIniSection(const TCustomIniFile& Source, TCustomIniFile& Target, const std::string& SourceSection,
                    bool EraseFirst, const std::string& TargetSection);

// The stored bindings that fit the session's place (location, effective computer, terminal
// client, effective user), in the store's order (the most specific first), appended to List.
void LoadWorkstationAssignments(ISessionData& Session, IO3DbMxSettingsConnection& Store,
                                std::vector<std::unique_ptr<TDbAssignment>>& List);

// What the binding is loaded from and the modules go to.
struct TStoredBindingSources {
    IO3DbMxSettingsConnection& Store;
    ISessionData& Session;
    // Empty: bindings limited to a group apply to nobody, as they do when the membership cannot be
    // checked.
    TDirectoryGroupCheck IsUserInGroup;
    TMxModulesCache& Cache;
    IMxModuleRegistry& Registry;
};

// Applies the workstation's binding: ButtonSet becomes its toolbar, ConfigIni's four
// configuration sections are written anew (emptied first, so that a reload without a binding
// keeps none of the old ones) and the modules of the used buttons are created with their
// device instances. What goes wrong is logged to the device log; a binding without toolbar and
// a missing toolbar are also shown.
void LoadStoredBinding(TStoredBindingSources& Sources, TObMemIniFile& ConfigIni, TDbButtonSet& ButtonSet);

// Section of ConfigIni becomes a configuration of Module, enabled (its name, library file name and
// description), as a button's combination is when the binding is applied.
void WriteCombinationModule(TCustomIniFile& ConfigIni, const std::string& Section, const TMxModuleInfo& Module);

// The module ModuleName of the cache is created with the device connections that section "inform"
// of a combination's Settings names as its device instances, and given to Registry, as the
// binding does for each module of its buttons; nothing when the module is not cached. The
// module's failures are shown.
void CreateCombinationModule(IO3DbMxSettingsConnection& Store, const TMxModulesCache& Cache,
                             IMxModuleRegistry& Registry, const std::string& ModuleName, const TCustomIniFile& Settings);

// Writes configuration Index of ConfigIni (its section and its three tooth-status sections, as
// the combination's "inform", "AdultTeeth", "InfantTeeth", "ExtraImageTypes") into the
// combination of that button of ButtonSet; nothing without a toolbar or without a combination
// on that button.
void StoreBindingCombination(IO3DbMxSettingsConnection& Store, const TCustomIniFile& ConfigIni,
                             const TDbButtonSet& ButtonSet, int Index, const std::string& ModuleName);

}  // namespace orbenta
