/*
 * Brings two vendor settings into the state the engine expects: the device list in "Dicc.ini" and
 * the default values under the UID key. The list is read, searched and, when the id is missing,
 * extended and written back, with the user's consent if asked for. The UID defaults go through the
 * settings store and fill gaps only. The two jobs share no state.
 */
#include "plugins/xray_modules/MxSensDigora/DsdVendorSettings.h"

#include <array>
#include <utility>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"
#include "plugins/xray_modules/MxSensDigora/DsdSettingsStore.h"

namespace orbenta::MxSensDigora {
namespace {

// The position is part of the interface: index 1 is the first pair, so reordering would change the
// meaning of indexes callers hold. The first text goes into the ini file, the second is shown to
// the user.
constexpr std::array<std::pair<const char*, const char*>, 19> kDiccDevices = {{
    {"SIGMA", "Sigma"},
    {"OP100D", "OP 100D"},
    {"OC100D", "OC 100D"},
    {"TACT", "Tact"},
    {"PP1PAN", "CRANEX D / Pan (Fiber-optic + serial connection)"},
    {"PP1CEPH", "CRANEX D / Ceph (Fiber-optic + serial connection)"},
    {"OP200D", "OP 200D"},
    {"OC200D", "OC 200D"},
    {"OP200DSmartNav", "OP 200D SmartNav"},
    {"OC200DSmartNav", "OC 200D SmartNav"},
    {"SIGMAMSMALL", "SigmaM (Small)"},
    {"SIGMAMLARGE", "SigmaM (Large)"},
    {"CranexPan", "CRANEX D / Pan (Fiber-optic connection only)"},
    {"CranexCeph", "CRANEX D / Ceph (Fiber-optic connection only)"},
    {"SmartNav", "SmartNav"},
    {"SnapshotSmall", "Snapshot (Small)"},
    {"SnapshotLarge", "Snapshot (Large)"},
    {"TotoSmall", "Toto (Small)"},
    {"TotoLarge", "Toto (Large)"},
}};

constexpr const char* kVendorUidKey = "Software\\Soredex\\DSD\\UID";

void ShowDsdError(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

}  // namespace

std::string DiccDeviceId(int Index)
{
    return Index >= 1 && Index <= 19 ? kDiccDevices[static_cast<size_t>(Index - 1)].first : "";
}

std::string DiccDeviceName(int Index)
{
    return Index >= 1 && Index <= 19 ? kDiccDevices[static_cast<size_t>(Index - 1)].second : "";
}

// False covers three outcomes, which the caller tells apart by the flags: Changed after the id was
// added, Declined after a refusal, neither after an error.
bool AdjustDsdDeviceIDs(int Index, const std::string& Folder, bool& Changed, bool& Declined, bool Ask,
                        const std::string& DeviceId)
{
    Changed = false;
    Declined = false;
    if (Index == 0) return true;
    LogDevice(Format("Checking device '%s'", DiccDeviceId(Index)), llInfo);
    const std::string file = Folder.empty() ? std::string("Dicc.ini") : IncludeTrailingPathDelimiter(Folder) + "Dicc.ini";
    try {
        TIniFile ini(file);
        std::vector<std::string> devices;
        const std::string list = ini.ReadString("General", "Devices", "");
        // An empty list still makes one round, whose empty item is dropped. The last item ends at
        // the list's size, so start then passes it and the loop stops.
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            const std::string item = TrimLeft(list.substr(start, end - start));
            if (!item.empty()) devices.push_back(item);
            start = end + 1;
        }
        const std::string id = DeviceId.empty() ? DiccDeviceId(Index) : DeviceId;
        for (const std::string& device : devices)
            if (SameText(device, id)) return true;
        if (Ask &&
            AppMessageDlg(Format(GetLangStr(1897), DiccDeviceName(Index)), TMsgDlgType::mtWarning,
                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes) {
            ShowDsdError(Format("The device %s (%s) was not added to the Instrumentarium driver's device list.",
                                DiccDeviceName(Index), id));
            Declined = true;
            return false;
        }
        devices.push_back(id);
        LogDevice("Adjusting Dicc deviceids in inifile: " + file, llInfo);
        std::string joined;
        // The whole list is rewritten with one separator: "SIGMA,OP100D" with TACT added becomes
        // "SIGMA, OP100D, TACT".
        for (const std::string& device : devices) joined += (joined.empty() ? "" : ", ") + device;
        ini.WriteString("General", "Devices", joined);
        // Set after the write, so a write that throws leaves it false.
        Changed = true;
        LogDevice("Devices changed", llInfo);
        return false;
    } catch (const std::exception& e) {
        ShowDsdError("Error changing Dicc.ini: " + file + "\r\n\r\n" + e.what());
        return false;
    }
}

void WriteDsdUidDefaults()
{
    const std::string key = DsdRegistryKey(HKeyLocalMachine, kVendorUidKey);
    IDsdSettingsStore& store = DsdSettingsStore();
    // WriteValue would make the key, so its absence has to be tested first.
    if (!store.KeyExists(key)) return;
    static constexpr std::pair<const char*, const char*> defaults[] = {
        {"fAdvanced", "65536"}, {"fHygiene", "65536"}, {"fPower", "196608"}, {"fWorkflow", "196608"}};
    for (const auto& [name, value] : defaults)
        if (!store.ReadValue(key, name)) store.WriteValue(key, name, value);
}

}  // namespace orbenta::MxSensDigora
