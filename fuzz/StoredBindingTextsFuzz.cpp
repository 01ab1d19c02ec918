// The texts of a workstation's stored binding that any database writer can change: a device
// combination's settings (its "inform" section and tooth-status sections become a configuration
// of the manager's ini, their connection keys the module's device instances), a device
// connection's settings (become the module's instance section and come back as the connection's
// settings), and the selected configuration written back into its combination. Every input must
// end in texts read and written, never in a crash, a leak or a hang; what goes back into the
// combination reads back to the configuration's sections.
//
// Input: the combination's settings text, a NUL, the connection's settings text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "acquisition/config/DeviceInstanceIni.h"
#include "acquisition/config/StoredBinding.h"
#include "fuzz/FuzzValues.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/ObMemIniFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"

using namespace orbenta;

namespace {

// Keeps the combination written back; the binding reads nothing else through it here.
class TBindingTextsStore final : public THvxInterfacedObject, public IO3DbMxSettingsConnection {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IO3DbMxSettingsConnection>(this, iid, obj);
    }
    void GetDeviceConnections(IntfPtr<IObDbDataSet>&) override { Unused(); }
    bool LoadDeviceConnection(int32_t, TDbDeviceConnection&, uint8_t) override { return false; }
    void InsertDeviceConnection(TDbDeviceConnection&) override { Unused(); }
    void DeleteDeviceConnection(int32_t) override { Unused(); }
    void UpdateDeviceConnection(TDbDeviceConnection&, uint8_t) override { Unused(); }
    void GetDeviceCombinations(IntfPtr<IObDbDataSet>&) override { Unused(); }
    bool LoadDeviceCombination(int32_t, TDbDeviceCombination&, uint8_t) override { return false; }
    void InsertDeviceCombination(TDbDeviceCombination&) override { Unused(); }
    void DeleteDeviceCombination(int32_t) override { Unused(); }
    void UpdateDeviceCombination(TDbDeviceCombination& Combination, uint8_t) override { Written = Combination.Settings; }
    int32_t GetButtonSets(TDbButtonSets&) override { return 0; }
    bool LoadButtonSet(int32_t, TDbButtonSet&) override { return false; }
    void InsertButtonSet(TDbButtonSet&) override { Unused(); }
    void UpdateButtonSet(TDbButtonSet&) override { Unused(); }
    void DeleteButtonSet(int32_t) override { Unused(); }
    void GetAssignments(IntfPtr<IObDbDataSet>&) override { Unused(); }
    void LoadAssignments(const std::string&, const std::string&, const std::string&, const std::string&,
                         IntfPtr<IObDbDataSet>&) override
    {
        Unused();
    }
    void InsertAssignment(TDbAssignment&) override { Unused(); }
    void UpdateAssignment(TDbAssignment&) override { Unused(); }
    void DeleteAssignment(int32_t) override { Unused(); }

    std::string Written;

private:
    [[noreturn]] static void Unused() { std::abort(); }
};

constexpr const char* BindingToothSections[] = {"AdultTeeth", "InfantTeeth", "ExtraImageTypes"};

std::string BindingSectionText(const TCustomIniFile& Ini, const std::string& Section)
{
    TStringList lines;
    Ini.ReadSectionValues(Section, lines);
    std::string text;
    for (int32_t i = 0; i < lines.Count(); ++i) text += lines[i] + "\n";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietRecordReaders();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t end = std::min(input.find('\0'), input.size());
    const std::string_view combinationText = input.substr(0, end);
    const std::string connectionText(input.substr(std::min(end + 1, input.size())));

    // The combination on button 2 becomes configuration 1, as the binding loads it.
    TObMemIniFile combination;
    combination.SetText(combinationText);
    TObMemIniFile config;
    CopyIniSection(combination, config, "inform", true, "inform;1");
    for (const char* name : BindingToothSections)
        CopyIniSection(combination, config, name, true, std::string("Inform1_") + name);

    // The connection as the module's instance, and the module's configuration back as its settings.
    TDbDeviceConnection connection;
    connection.SetConnectionID(7);
    connection.ModuleName = "M";
    connection.DeviceID = "S";
    try {
        connection.SetSettings(connectionText);
        TObMemIniFile module;
        AddDeviceInstance(connection, 0, module);
        module.WriteString("M", "InstanceCount", "1");
        std::string description;
        ConnectionSettingsOf(module, "M", "S", description);
    } catch (const Exception&) {
        // A stored text the ini form cannot hold is refused with its section and key.
    }

    // The configuration closes with its tooth status saved: it goes back into its combination.
    const IntfPtr<TBindingTextsStore> store = MakeIntf<TBindingTextsStore>();
    TDbButtonSet buttons;
    buttons.ButtonSetID = 3;
    buttons.Buttons[1] = 5;
    StoreBindingCombination(*store, config, buttons, 1, "M");
    TObMemIniFile stored;
    stored.SetText(store->Written);
    if (BindingSectionText(stored, "inform") != BindingSectionText(config, "inform;1")) std::abort();
    for (const char* name : BindingToothSections)
        if (BindingSectionText(stored, name) != BindingSectionText(config, std::string("Inform1_") + name)) std::abort();
    return 0;
}
