// The X-ray buttons of a workstation when the database keeps the X-ray device configuration: the
// assignment that fits this workstation names a button set, whose four buttons name device
// combinations; each combination becomes one input-form configuration ("inform;%d" of the module
// manager's ConfigIni) and the device connections it uses become the device instances of its
// module. Main thread only; blocks while the store is read and module libraries are loaded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/storage_api/ConfigRecords.h"

namespace orbenta {

class TCustomIniFile;
class TMxModulesCache;
class TMxXRayModuleManager;
class TObMemIniFile;
struct IO3DbMxSettingsConnection;
struct ISessionData;

// Copies every key of Source's SourceSection into Target's TargetSection (erased first with
// EraseFirst). A missing source section copies nothing.
void CopyIniSection(const TCustomIniFile& Source, TCustomIniFile& Target, const std::string& SourceSection,
                    bool EraseFirst, const std::string& TargetSection);

// The assignments the store finds for the session's place, in the store's order.
std::vector<TDbAssignment> LoadWorkstationAssignments(ISessionData& Session, IO3DbMxSettingsConnection& Store);

// Fills the manager's ConfigIni from the assignment of this workstation and creates the modules
// its buttons use, each with the device connections it serves. ButtonSet receives the applied
// button set (cleared first). Failures are logged (and the grave ones shown); the manager is then
// left as it was.
void LoadStoredBinding(TMxXRayModuleManager& Manager, IO3DbMxSettingsConnection& Store, ISessionData& Session,
                       const TMxModulesCache& Cache, TDbButtonSet& ButtonSet);

// Writes the selected configuration of the manager back into the combination of its button;
// nothing without a button set or a combination for that button.
void StoreBindingCombination(TMxXRayModuleManager& Manager, IO3DbMxSettingsConnection& Store,
                             const TDbButtonSet& ButtonSet);

}  // namespace orbenta
