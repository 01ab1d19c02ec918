/*
 * Applies the binding stored for this workstation and writes a changed configuration back into its
 * combination. LoadStoredBinding takes the first assignment that passes the group check, loads its
 * toolbar and has LoadButton turn each button's combination text into ini sections, while
 * TUsedModules gathers the connection IDs per module. CreateModules runs after that over the
 * gathered list, so a module shared by several buttons gets the connections of them all.
 * StoreBindingCombination goes the other way, with the source and target section names swapped.
 * Nothing is kept here between calls: the results live in the caller's ini, button set and
 * registry.
 */
#include "acquisition/config/StoredBinding.h"

#include <algorithm>
#include <exception>

#include "acquisition/config/DeviceInstanceIni.h"
#include "acquisition/config/InformConfig.h"
#include "acquisition/loader/MxModulesCache.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/StrSerializer.h"
#include "foundation/system/SessionMgrIntf.h"
#include "foundation/system/SystemGroups.h"
#include "foundation/util/LogCategories.h"
#include "model/storage_api/ObMemIniFile.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Serves both as the number of toolbar buttons and as the number of intra-oral slots read in
// AddCategoryConnections, so a change for one of them changes the other too.
constexpr int kButtonCount = 4;
// The tooth-status sections of a combination and their names in the configuration ini.
constexpr const char* kToothSections[] = {"AdultTeeth", "InfantTeeth", "ExtraImageTypes"};

// Button counts from 0 and goes into the name as it is: ToothSection(2, "AdultTeeth") gives
// "Inform2_AdultTeeth".
std::string ToothSection(int Button, const char* Name) { return Format("Inform%d_%s", Button, std::string(Name)); }

// "Error code #N: " and the text, formatted with Argument where it holds "%s".
std::string ErrorText(int32_t Code, int32_t TextId, const std::string& Argument = "")
{
    const std::string text = FormatErrorCode(Code, true) + " " + GetLangStr(TextId);
    // A text without "%s" is returned as it stands and Argument is dropped; Format never sees it.
    return text.find("%s") == std::string::npos ? text : Format(text, Argument);
}

// The log entry is written in either case; Show decides only about the message box.
void ReportError(const std::string& Text, bool Show)
{
    LogDevice(Text, llError);
    if (Show) ShowErrorMsg(Text);
}

// The modules of the toolbar by name (letter case ignored), in the order first used.
struct TUsedModules {
    // Searched from the front instead of being a map, because CreateModules creates the modules in
    // this order.
    std::vector<std::pair<std::string, TObUsedDriverModule>> Items;

    // The reference points into Items, and a later call with a new name may move the elements. Use
    // it at once, as the callers do, and don't keep it.
    TObUsedDriverModule& Of(const std::string& Name)
    {
        for (auto& [name, module] : Items)
            if (SameText(name, Name)) return module;
        return Items.emplace_back(Name, TObUsedDriverModule()).second;
    }
};

// The connection IDs of the combination's section "inform", in category order, the four
// intra-oral slots right after the plain intra-oral key.
void AddCategoryConnections(const TCustomIniFile& Combination, TObUsedDriverModule& Module)
{
    // Relies on the category values running without a gap from 0 to dtDoc.
    for (int32_t category = 0; category <= static_cast<int32_t>(TXrayDeviceCategory::dtDoc); ++category) {
        const auto value = static_cast<TXrayDeviceCategory>(category);
        // The default 0 is the value TObUsedDriverModule::Add ignores, so a category without a key
        // adds nothing.
        Module.Add(Combination.ReadInteger("inform", XrayDeviceCategoryName(value, -1), 0));
        if (value != TXrayDeviceCategory::dtIntraOral) continue;
        for (int32_t slot = 0; slot < kButtonCount; ++slot)
            Module.Add(Combination.ReadInteger("inform", XrayDeviceCategoryName(value, slot), 0));
    }
}

// Button Button of the toolbar into ConfigIni when its combination loads and its module is
// cached; true when it is in use.
bool LoadButton(TStoredBindingSources& Sources, int Button, int32_t CombinationID, TObMemIniFile& ConfigIni,
                TUsedModules& Modules)
{
    TDbDeviceCombination combination;
    // The test for 0 comes first, so the store is not asked for a button without a combination. Up
    // to the module check below nothing is written, so a button that is refused leaves ConfigIni
    // as it was.
    if (CombinationID == 0 || !Sources.Store.LoadDeviceCombination(CombinationID, combination, dpAll)) return false;
    const TMxModuleInfo* info = Sources.Cache.FindModule(combination.ModuleName);
    if (info == nullptr) return false;
    // The log counts buttons from 1, the sections from 0: button index 0 is logged as 1.
    LogDevice(Format("Loading X-ray button %d (module=%s) from combination with ID %d", Button + 1,
                     combination.ModuleName, CombinationID),
              llInfo);
    TObMemIniFile settings;
    settings.SetText(combination.Settings);
    const std::string section = InformSectionName(Button);
    // The copy must come before WriteCombinationModule below. It empties the section first, and
    // the stored text may hold module keys of its own; written last, the values of the cached
    // module win.
    CopyIniSection(settings, ConfigIni, "inform", true, section);
    for (const char* name : kToothSections) CopyIniSection(settings, ConfigIni, name, true, ToothSection(Button, name));
    AddCategoryConnections(settings, Modules.Of(combination.ModuleName));
    WriteCombinationModule(ConfigIni, section, *info);
    return true;
}

// The module's connections as its device instances "%s;%d" of Ini, then InstanceCount.
void AddInstances(IO3DbMxSettingsConnection& Store, const std::string& ModuleName, const TObUsedDriverModule& Used,
                  TObMemIniFile& Ini)
{
    // Counts the connections that loaded, not the IDs, so the instance numbers have no gap: with
    // IDs 5, 8 and 9, of which 8 fails to load, the instances are 0 and 1 and InstanceCount is 2.
    int32_t count = 0;
    for (int32_t id : Used.ConnectionIDs()) {
        TDbDeviceConnection connection;
        if (!Store.LoadDeviceConnection(id, connection, dpAll)) continue;
        // The instances are the module's whatever name the connection row gives it.
        connection.ModuleName = ModuleName;
        AddDeviceInstance(connection, count, Ini);
        ++count;
    }
    // Written even when no connection loaded; the module then finds a count of 0.
    Ini.WriteString(ModuleName, "InstanceCount", std::to_string(count));
}

void CreateModules(IO3DbMxSettingsConnection& Store, const TMxModulesCache& Cache, IMxModuleRegistry& Registry,
                   const TUsedModules& Modules)
{
    // One ini serves all modules of the loop; the module name in the section names keeps their
    // entries apart.
    TObMemIniFile ini;
    for (const auto& [name, used] : Modules.Items) {
        TMxModuleInfo* info = Cache.FindModule(name);
        if (info == nullptr) continue;
        const IntfPtr<IXRayModule> module = info->CreateModule(Registry.ModuleHost());
        if (!module) continue;
        // The try is inside the loop, so a module that throws is reported and the next one still
        // gets its turn.
        try {
            // A library file the registry already has is not added again, for instance when the
            // binding is loaded a second time.
            if (!Registry.HasModuleOfFile(info->FileName())) Registry.AddModule(module, *info);
            // The instances have to be in ini before LoadConfigFromIni reads them from there.
            AddInstances(Store, name, used, ini);
            module->LoadConfigFromIni(ini, true, true, nullptr);
        } catch (const std::exception& e) {
            ShowErrorMsg(Format("Exception occurred in module '%s' with message:\n\n%s", name, std::string(e.what())));
        }
    }
}

std::string AssignmentDescription(const TDbAssignment& Assignment)
{
    // These are the fields of the stored row, not those of the session, so the log shows which
    // binding matched when read beside the workstation line of LoadStoredBinding.
    return Format("LocationID=%s; ComputerID=%s; ClientName=%s; UserID=%s; ToolBar=%d", Assignment.LocationID,
                  Assignment.ComputerID, Assignment.ClientName, Assignment.UserID, Assignment.ButtonSetID);
}

}  // namespace

// Keeps the IDs unique and in the order of their first arrival: adding 7, 0, 7, 3 leaves 7, 3.
void TObUsedDriverModule::Add(int32_t ConnectionID)
{
    if (ConnectionID == 0 || std::find(connectionIDs_.begin(), connectionIDs_.end(), ConnectionID) != connectionIDs_.end())
        return;
    connectionIDs_.push_back(ConnectionID);
}

void CopyIniSection(const TCustomIniFile& Source, TCustomIniFile& Target, const std::string& SourceSection,
                    bool EraseFirst, const std::string& TargetSection)
{
    // The erase comes before the source is read, so source and target must not be the same section
    // of the same ini when EraseFirst is set: its keys would be gone.
    if (EraseFirst) Target.EraseSection(TargetSection);
    TStringList keys;
    Source.ReadSection(SourceSection, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        // A stored line the ini form cannot write again (a key starting with "[") is left out and
        // logged: it must not keep the rest of the binding from loading.
        try {
            Target.WriteString(TargetSection, keys[i], Source.ReadString(SourceSection, keys[i], ""));
        } catch (const EIniFileException& e) {
            LogDevice(e.Message, llWarning);
        }
    }
}

void LoadWorkstationAssignments(ISessionData& Session, IO3DbMxSettingsConnection& Store,
                                std::vector<std::unique_ptr<TDbAssignment>>& List)
{
    IntfPtr<IObDbDataSet> rows;
    Store.LoadAssignments(Session.GetLocationId(), Session.GetEffectiveComputerName(), Session.GetClientName(),
                          Session.GetEffectiveUserName(), rows);
    // If the store hands back no data set, the loop does not start and List stays as it was.
    for (; rows && !rows->Eof(); rows->Next()) {
        auto assignment = std::make_unique<TDbAssignment>();
        rows->ReadCurrent(*assignment);
        List.push_back(std::move(assignment));
    }
}

bool IsUserInSystemGroup(const std::string& Group)
{
    // Only Unresolved leaves the switch, so the log line below is written for an unknown group and
    // not for a user who simply is no member.
    switch (SystemGroupMembership(Group)) {
    case TGroupMembership::Member: return true;
    case TGroupMembership::NotMember: return false;
    case TGroupMembership::Unresolved: break;
    }
    LogDevice(Format("The system knows no group \"%s\": its binding applies to nobody", Group), llInfo);
    return false;
}

void LoadStoredBinding(TStoredBindingSources& Sources, TObMemIniFile& ConfigIni, TDbButtonSet& ButtonSet)
{
    // Cleared before the first return below, so a workstation that has lost its binding does not
    // keep the old toolbar.
    ButtonSet.Clear();
    // A reload that finds no binding must not keep the configurations of the last one.
    for (int button = 0; button < kButtonCount; ++button) ConfigIni.EraseSection(InformSectionName(button));
    ISessionData& session = Sources.Session;
    const std::string workstation =
        Format("LocationID=%s; ComputerID=%s; ClientName=%s; UserID=%s", session.GetLocationId(),
               session.GetEffectiveComputerName(), session.GetClientName(), session.GetEffectiveUserName());
    LogDevice(workstation, llInfo);

    std::vector<std::unique_ptr<TDbAssignment>> assignments;
    LoadWorkstationAssignments(session, Sources.Store, assignments);
    // Taken before the filter to tell two empty results apart: no row at all is normal and logged
    // as information, while rows that were all refused by the group check are logged as error
    // 3000.
    const size_t found = assignments.size();
    // A binding limited to a group applies only when the directory confirms the membership.
    std::erase_if(assignments, [&](const std::unique_ptr<TDbAssignment>& a) {
        // The function object is tested before the call because calling an empty std::function
        // throws. Without a check, a row with a group is dropped and a row without one stays.
        return !a->GroupID.empty() && !(Sources.IsUserInGroup && Sources.IsUserInGroup(a->GroupID));
    });
    if (assignments.empty()) {
        if (found == 0) LogDevice("No assignments for current location", llInfo);
        else ReportError(ErrorText(3000, 1918, workstation), false);
        return;
    }
    // The filter keeps the order of the store, so this is the first row that passed. If the first
    // of three rows is limited to a group the user is not in, the second one applies.
    const TDbAssignment& assignment = *assignments.front();
    if (assignment.ButtonSetID == 0) {
        ReportError(ErrorText(3002, 860), true);
        return;
    }
    const std::string description = AssignmentDescription(assignment);
    LogDevice("Selected binding: " + description, llInfo);
    if (!Sources.Store.LoadButtonSet(assignment.ButtonSetID, ButtonSet)) {
        ReportError(ErrorText(3003, 1718, description), true);
        return;
    }

    TUsedModules modules;
    for (int button = 0; button < kButtonCount; ++button) {
        // A button that cannot be loaded does not stop the others; it is logged as not used and
        // its section stays empty.
        if (LoadButton(Sources, button, ButtonSet.Buttons[static_cast<size_t>(button)], ConfigIni, modules)) continue;
        LogDevice(Format("X-ray button %d not used", button + 1), llInfo);
        ConfigIni.EraseSection(InformSectionName(button));
    }
    // Must wait until all buttons are loaded, since the connection lists are complete only then.
    // If buttons 1 and 3 use the same module with connections 4 and 9, it is created once, with
    // both as its instances.
    CreateModules(Sources.Store, Sources.Cache, Sources.Registry, modules);
}

void WriteCombinationModule(TCustomIniFile& ConfigIni, const std::string& Section, const TMxModuleInfo& Module)
{
    ConfigIni.WriteString(Section, "ModuleName", Module.ModuleName);
    ConfigIni.WriteString(Section, "ModuleFileName", Module.FileName());
    ConfigIni.WriteString(Section, "ModuleDescription", Module.ModuleDescription);
    ConfigIni.WriteString(Section, "Enabled", "1");
}

void CreateCombinationModule(IO3DbMxSettingsConnection& Store, const TMxModulesCache& Cache,
                             IMxModuleRegistry& Registry, const std::string& ModuleName, const TCustomIniFile& Settings)
{
    TUsedModules modules;
    // Of adds the module to the list before any ID is read, so it is created even when Settings
    // names no connection; it then gets an InstanceCount of 0.
    AddCategoryConnections(Settings, modules.Of(ModuleName));
    CreateModules(Store, Cache, Registry, modules);
}

void StoreBindingCombination(IO3DbMxSettingsConnection& Store, const TCustomIniFile& ConfigIni,
                             const TDbButtonSet& ButtonSet, int Index, const std::string& ModuleName)
{
    // The range check guards the access to Buttons in the next line.
    if (ButtonSet.ButtonSetID == 0 || Index < 0 || Index >= kButtonCount) return;
    const int32_t combinationID = ButtonSet.Buttons[static_cast<size_t>(Index)];
    if (combinationID == 0) return;
    // The text is built from nothing and holds just the four sections copied below. The module
    // keys WriteCombinationModule put into the section go back with it; LoadButton writes them
    // anew at the next load.
    TObMemIniFile settings;
    CopyIniSection(ConfigIni, settings, InformSectionName(Index), true, "inform");
    for (const char* name : kToothSections) CopyIniSection(ConfigIni, settings, ToothSection(Index, name), true, name);
    // Three fields are filled and the rest keep their defaults, so the update must stay at
    // dpSettingsOnly: dpAll would hand the store default values for the others.
    TDbDeviceCombination combination;
    combination.CombinationID = combinationID;
    combination.ModuleName = ModuleName;
    combination.Settings = settings.GetText();
    Store.UpdateDeviceCombination(combination, dpSettingsOnly);
}

}  // namespace orbenta
