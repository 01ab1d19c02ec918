/*
 * Turns the button set the database holds for a workstation into input-form sections and loaded
 * X-ray modules, and writes an edited form back. Loading goes from the first assignment row to its
 * button set and on to the combination of each of the four buttons, whose settings are copied into
 * the manager's ini while the connection IDs they name are gathered per module. A second pass
 * creates a module for each gathered name and gives it an ini with its numbered instances. Storing
 * undoes the section renaming, for the selected form only.
 */
#include "acquisition/manager/StoredBinding.h"

#include <exception>
#include <memory>
#include <utility>

#include "acquisition/loader/MxModulesCache.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/StrSerializer.h"
#include "foundation/system/SessionMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/ObDbDataSet.h"
#include "model/storage_api/ObMemIniFile.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The connections one module must serve, in the order first met; 0 and repeats are left out.
struct TObUsedDriverModule {
    std::string ModuleName;
    std::vector<int32_t> ConnectionIDs;

    void Add(int32_t ID)
    {
        // ReadInteger is called with a default of 0, so 0 also stands for a missing key.
        if (ID == 0) return;
        for (int32_t known : ConnectionIDs)
            if (known == ID) return;
        ConnectionIDs.push_back(ID);
    }
};

// Finds the entry ignoring letter case or appends one, so two buttons with the same module share
// one list of connections. The reference points into the vector and holds only until the next
// append.
TObUsedDriverModule& UsedModule(std::vector<TObUsedDriverModule>& Modules, const std::string& Name)
{
    for (TObUsedDriverModule& module : Modules)
        if (SameText(module.ModuleName, Name)) return module;
    Modules.push_back({Name, {}});
    return Modules.back();
}

// The code's text, a blank and the language text, formatted with Argument where it asks for one.
std::string BindingError(int32_t Code, int32_t TextId, const std::string& Argument)
{
    std::string text = FormatErrorCode(Code, true) + " " + GetLangStr(TextId);
    if (text.find("%s") != std::string::npos) text = Format(text.c_str(), Argument);
    return text;
}

// These are the four values the assignments are looked up by, so the logged text shows what the
// store was asked for.
std::string PlaceText(ISessionData& Session)
{
    return Format("LocationID=%s; ComputerID=%s; ClientName=%s; UserID=%s", Session.GetLocationId(),
                  Session.GetEffectiveComputerName(), Session.GetClientName(), Session.GetEffectiveUserName());
}

// Every section of Source into Target, key by key (a key Target has takes the new value).
void CopySections(const TObMemIniFile& Source, TObMemIniFile& Target)
{
    TStringList sections;
    Source.ReadSections(sections);
    // Nothing is erased in Target, so sections merged from earlier connections stay.
    for (int i = 0; i < sections.Count(); ++i) CopyIniSection(Source, Target, sections[i], false, sections[i]);
}

// The keys of an "inform" section that hold a connection ID, one per device category.
const char* const CategoryKeys[] = {"dtIntraOral", "dtPan", "dtCeph", "dtTmj", "dtTomo", "dtOcclusal", "dtColor", "dtDoc"};

}  // namespace

void CopyIniSection(const TCustomIniFile& Source, TCustomIniFile& Target, const std::string& SourceSection,
                    bool EraseFirst, const std::string& TargetSection)
{
    // Erasing comes before reading: with EraseFirst, copying a section onto itself within one file
    // would lose its keys.
    if (EraseFirst) Target.EraseSection(TargetSection);
    TStringList keys;
    Source.ReadSection(SourceSection, keys);
    for (int i = 0; i < keys.Count(); ++i)
        Target.WriteString(TargetSection, keys[i], Source.ReadString(SourceSection, keys[i], ""));
}

std::vector<TDbAssignment> LoadWorkstationAssignments(ISessionData& Session, IO3DbMxSettingsConnection& Store)
{
    IntfPtr<IObDbDataSet> rows;
    Store.LoadAssignments(Session.GetLocationId(), Session.GetEffectiveComputerName(), Session.GetClientName(),
                          Session.GetEffectiveUserName(), rows);
    std::vector<TDbAssignment> list;
    // No data set counts the same as no assignments.
    if (!rows) return list;
    for (; !rows->Eof(); rows->Next()) rows->ReadCurrent(list.emplace_back());
    return list;
}

void LoadStoredBinding(TMxXRayModuleManager& Manager, IO3DbMxSettingsConnection& Store, ISessionData& Session,
                       const TMxModulesCache& Cache, TDbButtonSet& ButtonSet)
{
    // Cleared before any check, so the early returns below leave the caller with an empty set.
    ButtonSet.Clear();
    const std::string place = PlaceText(Session);
    LogDevice(place, 1);
    // The directory plug-in's group filter is not part of this program: rows with a group remain.
    const std::vector<TDbAssignment> rows = LoadWorkstationAssignments(Session, Store);
    if (rows.empty()) {
        LogDevice("No assignments for current location", 1);
        return;
    }
    // The store's order decides: only the first row is used, further rows are ignored.
    const TDbAssignment& assignment = rows.front();
    if (assignment.ButtonSetID == 0) {
        const std::string error = BindingError(3002, 860, "");
        LogDevice(error, 1);
        ShowErrorMsg(error);
        return;
    }
    const std::string description =
        Format("LocationID=%s; ComputerID=%s; ClientName=%s; UserID=%s; ToolBar=%d", assignment.LocationID,
               assignment.ComputerID, assignment.ClientID, assignment.UserID, assignment.ButtonSetID);
    LogDevice("Selected binding: " + description, 1);
    TDbButtonSet set;
    if (!Store.LoadButtonSet(assignment.ButtonSetID, set)) {
        const std::string error = BindingError(3003, 1718, description);
        LogDevice(error, 1);
        ShowErrorMsg(error);
        return;
    }
    ButtonSet.Assign(set);

    TObMemIniFile& config = Manager.ConfigIni();
    // Used twice: in the first loop it holds the settings of one combination, after the Clear
    // below it collects the instance sections for the modules.
    TObMemIniFile a;
    std::vector<TObUsedDriverModule> used;
    for (int i = 0; i < 4; ++i) {
        const int32_t combinationID = set.Buttons[static_cast<size_t>(i)];
        TDbDeviceCombination combination;
        TMxModuleInfo* info = nullptr;
        // info stays null when the button has no combination, when the store cannot load it and
        // when no cached module has its name; in all three cases the button is unused.
        if (combinationID != 0 && Store.LoadDeviceCombination(combinationID, combination, dpAll))
            info = Cache.FindModule(combination.ModuleName);
        const std::string section = Format("inform;%d", i);
        if (info == nullptr) {
            LogDevice(Format("X-ray button %d not used", i + 1), 1);
            // Without this the module of an earlier binding would still stand in the section.
            config.EraseSection(section);
            continue;
        }
        LogDevice(Format("Loading X-ray button %d (module=%s) from combination with ID %d", i + 1,
                         combination.ModuleName, combinationID),
                  1);
        a.SetText(combination.Settings);
        // The plain names get the button's index: for i = 2, "inform" becomes "inform;2" and
        // "AdultTeeth" becomes "Inform2_AdultTeeth".
        CopyIniSection(a, config, "inform", true, section);
        for (const char* teeth : {"AdultTeeth", "InfantTeeth", "ExtraImageTypes"})
            CopyIniSection(a, config, teeth, true, Format("Inform%d_%s", i, std::string(teeth)));
        TObUsedDriverModule& module = UsedModule(used, combination.ModuleName);
        for (const char* key : CategoryKeys) {
            module.Add(a.ReadInteger("inform", key, 0));
            // The intra-oral category has four more keys, dtIntraOral0 to dtIntraOral3; an ID that
            // is also under dtIntraOral is kept once by Add.
            if (std::string(key) == "dtIntraOral")
                for (int n = 0; n < 4; ++n) module.Add(a.ReadInteger("inform", Format("dtIntraOral%d", n), 0));
        }
        // Written after the copy, so the names from the cache replace those in the stored
        // settings.
        config.WriteString(section, "ModuleName", info->ModuleName);
        config.WriteString(section, "ModuleFileName", info->FileName());
        config.WriteString(section, "ModuleDescription", info->ModuleDescription);
        config.WriteBool(section, "Enabled", true);
    }

    a.Clear();
    for (const TObUsedDriverModule& module : used) {
        TMxModuleInfo* info = Cache.FindModule(module.ModuleName);
        if (info == nullptr) continue;
        const IntfPtr<IXRayModule> created = info->CreateModule(&Manager);
        if (!created) continue;
        if (Manager.FindModuleByFileName(info->FileName()) == nullptr) Manager.AddModule(created);
        int n = 0;
        for (int32_t id : module.ConnectionIDs) {
            TDbDeviceConnection connection;
            // A connection that cannot be loaded uses up no number, so the instances stay without
            // gaps: of the IDs 7, 9 and 12 with 9 missing, 7 becomes ";0", 12 becomes ";1" and
            // InstanceCount is 2.
            if (!Store.LoadDeviceConnection(id, connection, dpAll)) continue;
            TObMemIniFile b;
            b.SetText(connection.Settings());
            const std::string instance = Format("%s;%d", module.ModuleName, n);
            // Each connection keeps its values under the same section name, so it is renamed
            // before the merge; otherwise the next one would overwrite it.
            b.RenameSection("Settings", instance);
            CopySections(b, a);
            a.WriteInteger(instance, "InstanceID", id);
            a.WriteString(instance, "DeviceID", connection.DeviceID);
            ++n;
        }
        a.WriteInteger(module.ModuleName, "InstanceCount", n);
        // A module that refuses its settings is reported and the loop goes on with the next one.
        try {
            created->LoadConfigFromIni(a, true, true, nullptr);
        } catch (const std::exception& e) {
            ShowErrorMsg(Format("LoadConfigFromIni: %s", std::string(e.what())));
        }
    }
}

void StoreBindingCombination(TMxXRayModuleManager& Manager, IO3DbMxSettingsConnection& Store,
                             const TDbButtonSet& ButtonSet)
{
    const int index = Manager.GetCurrentInformIndex();
    // The set has four buttons, so an index outside 0 to 3 names none of them.
    if (ButtonSet.ButtonSetID == 0 || index < 0 || index > 3) return;
    const int32_t combinationID = ButtonSet.Buttons[static_cast<size_t>(index)];
    if (combinationID == 0) return;
    const TObMemIniFile& config = Manager.ConfigIni();
    TObMemIniFile temporary;
    // Back to the names without index that LoadStoredBinding reads: "inform;1" is stored as
    // "inform", "Inform1_AdultTeeth" as "AdultTeeth".
    CopyIniSection(config, temporary, Format("inform;%d", index), true, "inform");
    for (const char* teeth : {"AdultTeeth", "InfantTeeth", "ExtraImageTypes"})
        CopyIniSection(config, temporary, Format("Inform%d_%s", index, std::string(teeth)), true, teeth);
    TDbDeviceCombination combination;
    combination.CombinationID = combinationID;
    if (const TInformConfig* current = Manager.GetCurrentInformConfig()) combination.ModuleName = current->ModuleName;
    combination.Settings = temporary.GetText();
    Store.UpdateDeviceCombination(combination, dpSettingsOnly);
}

}  // namespace orbenta
