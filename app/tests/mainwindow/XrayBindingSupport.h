// The X-ray set-up an administrator stores for a workstation, as the tests of the real program
// need it: one device connection, a combination of its module that uses it in the given slots,
// a toolbar with that combination on its first button, and a binding of the toolbar everywhere.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta::testing {

// Device: module, device ID, description and settings set by the caller; its ID is filled in.
// Slots: the combination's keys that name the device ("dtIntraOral", "dtIntraOral0", "dtPan").
inline void StoreOneDeviceBinding(IO3DbMxSettingsConnection& Store, TDbDeviceConnection& Device,
                                  const std::vector<std::string>& Slots)
{
    Store.InsertDeviceConnection(Device);
    TDbDeviceCombination combination;
    combination.ModuleName = Device.ModuleName;
    combination.Settings = "[inform]\r\n";
    for (const std::string& slot : Slots) combination.Settings += slot + "=" + std::to_string(Device.ConnectionID()) + "\r\n";
    Store.InsertDeviceCombination(combination);
    TDbButtonSet buttons;
    buttons.Description = "Surgery";
    buttons.Buttons[0] = combination.CombinationID;
    Store.InsertButtonSet(buttons);
    TDbAssignment anywhere;
    anywhere.ButtonSetID = buttons.ButtonSetID;
    Store.InsertAssignment(anywhere);
}

// The user's settings run the X-ray modules in simulation.
inline void SimulateXrayModules()
{
    const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
    user->WriteBool("Xray", "Simulate", true);
    user->UpdateFile();
}

// The computer's settings name Folder as the program's X-ray module folder; with Simulate the
// user's settings run the modules in simulation.
inline void UseXrayModuleFolder(const std::string& Folder, bool Simulate)
{
    const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
    computer->WriteString("Xray", "MxDriverPath", Folder);
    computer->UpdateFile();
    if (Simulate) SimulateXrayModules();
}

// The test module MxProbe (ModuleFile) in Folder, which becomes the program's module folder, run
// in simulation; one probe sensor that runs Script, bound to the intra-oral slots of the first
// button everywhere.
inline void SetUpProbeSensor(IO3DbMxSettingsConnection& Store, const std::string& ModuleFile, const std::string& Folder,
                             const std::string& Script)
{
    std::filesystem::create_directories(Folder);
    std::filesystem::copy_file(ModuleFile, Folder + "/MxProbe.so");
    UseXrayModuleFolder(Folder, true);
    TDbDeviceConnection sensor;
    sensor.ModuleName = "MxProbe";
    sensor.DeviceID = "PROBE";
    sensor.Description = "Probe sensor";
    sensor.SetSettings("[Settings]\r\nDescription=Probe sensor\r\nScript=" + Script +
                       "\r\n[MxProbe]\r\nXrayTriggerMode=2\r\nDeviceStartMode=0\r\n");
    StoreOneDeviceBinding(Store, sensor, {"dtIntraOral", "dtIntraOral0"});
}

}  // namespace orbenta::testing
