/*
 * Builds the configured devices of the Digora scanners by three routes: from a device ID through a
 * table of makers, from the ini settings of an earlier program, and from the boxes ticked in the
 * detection dialog. The last two routes fill in a device's settings first and then hand it on
 * through the IInformConfig they are given. The driver list supplies the registered addresses,
 * which tick boxes in the dialog beforehand and become the Optime's address. When the input form
 * closes, the Optime driver is looked up in that list and its stitching is switched off.
 */
#include "plugins/xray_modules/MxSensDigora/DigoraModule.h"

#include <QApplication>
#include <QCheckBox>

#include <functional>
#include <vector>

#include "foundation/base/AppMessageDlg.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/PluginNote.h"
#include "plugins/xray_modules/MxSensDigora/DigoraConnections.h"
#include "plugins/xray_modules/MxSensDigora/DigoraDevice.h"
#include "plugins/xray_modules/MxSensDigora/DigoraSdkForm.h"
#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"
#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"
#include "plugins/xray_modules/MxSensDigora/PctConnection.h"

namespace orbenta::MxSensDigora {
namespace {

constexpr const char* kXray = "Xray";

using TMaker = std::function<std::unique_ptr<TXRayDeviceInstance>(TXRayModule*)>;

// Wraps a device class in a function that builds it for a module with the flag set to true, the
// same arguments DoDetectDevices uses when it makes its devices directly.
template <class T>
TMaker Maker()
{
    return [](TXRayModule* Module) { return std::make_unique<T>(Module, true); };
}

// The configured-device classes by the device ID of their connection type, in the order they are
// matched.
const std::vector<std::pair<const char*, TMaker>>& DeviceClasses()
{
    // IDs are compared as whole strings, so "Digora PCT" does not catch "Digora PCT2". An ID
    // spelled differently from that of its connection type finds no row, and MakeDeviceInstance
    // returns null for it.
    static const std::vector<std::pair<const char*, TMaker>> classes = {
        {"Digora FMX", Maker<TDigoraFmx>()},
        {"Digora PCT", Maker<TDigoraPct>()},
        {"Digora PCT2", Maker<TDigoraPct2>()},
        {"Digora Optime", Maker<TDigoraOpt>()},
        {"Digora Toto", Maker<TDigoraToto>()},
        {"Digora PDC", Maker<TDigoraPdc>()},
        {"Digora Cranex-D", Maker<TDigoraPpc>()},
        {"Digora Cranex-Novus", Maker<TDigoraNovus>()},
        {"Digora Cranex-Novus e", Maker<TDigoraNovusE>()},
        {"Digora Scanora 3D", Maker<TDigoraScanora3D>()},
    };
    return classes;
}

template <class T>
T* InstanceOf(const IntfPtr<IXrayDeviceInstance>& Instance)
{
    // The object is taken as a TXRayDeviceInstance first; the dynamic_cast then gives null when it
    // is of another class than T. Callers test the result and leave the setting alone when it is
    // null.
    return Instance ? dynamic_cast<T*>(static_cast<TXRayDeviceInstance*>(Instance->GetInstanceObject())) : nullptr;
}

// The folder of the DSD bridge; empty when there is none.
std::string DsdInstallationFolder()
{
    // Only the presence of the file counts: a bridge that is there but cannot be loaded still
    // yields its folder.
    const std::string file = DsdBridgeFile();
    return file.empty() ? std::string() : ExcludeTrailingPathDelimiter(ExtractFilePath(file));
}

// The bridge's own version, from its description note; empty when it carries none.
std::string DsdBridgeVersion(const std::string& File)
{
    std::string problem;
    const std::optional<TPluginNote> note = ReadPluginNote(File, problem);
    return note ? note->Version : std::string();
}

}  // namespace

TDigoraModule::TDigoraModule(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    ModuleOpenMode = 1;
    DeviceStartMode = 0;
    UsesAllDevices = true;
    PollMode = 1;
    XrayTriggerMode = 3;
    // A connection type added here also needs a row in DeviceClasses for its device ID, or no
    // configured device can be made for it.
    DevicesInfo.Add(std::make_unique<TFmxConnection>(this));
    DevicesInfo.Add(std::make_unique<TOptConnection>(this));
    DevicesInfo.Add(std::make_unique<TPctConnection>(this));
    DevicesInfo.Add(std::make_unique<TPct2Connection>(this));
    DevicesInfo.Add(std::make_unique<TPdcConnection>(this));
    DevicesInfo.Add(std::make_unique<TPpcConnection>(this));
    DevicesInfo.Add(std::make_unique<TNovusConnection>(this));
    DevicesInfo.Add(std::make_unique<TNovusEConnection>(this));
    DevicesInfo.Add(std::make_unique<TScanora3DConnection>(this));
    DevicesInfo.Add(std::make_unique<TTotoConnection>(this));
}

std::unique_ptr<TXRayDeviceInstance> TDigoraModule::MakeDeviceInstance(const std::string& DeviceID)
{
    for (const auto& [id, make] : DeviceClasses())
        if (DeviceID == id) return make(this);
    return nullptr;
}

void TDigoraModule::LoadLegacySettings(IInformConfig* Config, const TCustomIniFile& Ini, const std::string& OldCode)
{
    const auto assign = [&](const IntfPtr<IXrayDeviceInstance>& Instance) {
        // With a null Config the devices are still made and given their settings, but are handed
        // to nobody.
        if (Config != nullptr && Instance) Config->AssignInstance(Instance.get(), -1);
    };
    // A missing key counts as off for the FMX, PCT, PDC and Cranex-D, so they are taken over only
    // when the ini file enables them; the Optime below counts as on.
    if (Ini.ReadBool(kXray, "EnableDigoraFMX", false)) {
        const IntfPtr<IXrayDeviceInstance> fmx = CreateDeviceInstance("Digora FMX");
        if (auto* device = InstanceOf<TDigoraFmx>(fmx)) device->AutoScan = Ini.ReadBool(kXray, "EnableAutoScanIP", true);
        assign(fmx);
    }
    // Kept outside the block because the DGX35 branch sets its enabled state at the end; it stays
    // empty when the ini file does not enable the PCT.
    IntfPtr<IXrayDeviceInstance> pct;
    if (Ini.ReadBool(kXray, "EnableDigoraPCT", false)) {
        pct = CreateDeviceInstance("Digora PCT");
        if (auto* device = InstanceOf<TDigoraPct>(pct)) device->AutoScan = Ini.ReadBool(kXray, "EnableAutoScanPCT", true);
        assign(pct);
    }
    if (Ini.ReadBool(kXray, "EnableDigoraPDC", false)) assign(CreateDeviceInstance("Digora PDC"));
    if (Ini.ReadBool(kXray, "EnableDigoraPPc", false)) {
        const IntfPtr<IXrayDeviceInstance> ppc = CreateDeviceInstance("Digora Cranex-D");
        if (auto* device = InstanceOf<TDigoraPpc>(ppc)) device->Simulation = Ini.ReadBool(kXray, "EnablePpcSimulation", false);
        assign(ppc);
    }
    // The old code decides where Optimes come from: DGX gives one, with the address from the
    // driver list; DGX35 gives up to four, with addresses from the ini file. Any other code adds
    // none.
    if (SameText(OldCode, "DGX")) {
        if (!Ini.ReadBool(kXray, "EnableDigoraOPT", true)) return;
        const IntfPtr<IXrayDeviceInstance> optime = CreateDeviceInstance("Digora Optime");
        // The registered address, the driver list made for it when this is its first use.
        if (auto* device = InstanceOf<TDigoraOpt>(optime)) device->IpAddress = DsdDrivers().GetDeviceIp(dsdOptime);
        assign(optime);
    } else if (SameText(OldCode, "DGX35")) {
        const bool enable = Ini.ReadBool(kXray, "EnableDigoraOPT", true);
        const bool noDefault = Ini.ReadBool(kXray, "OptimeNoDefault", false);
        for (int i = 1; i <= 4; ++i) {
            // An empty slot is skipped and does not end the list: with only Optime1IP and
            // Optime3IP filled, two devices are made.
            const std::string ip = Ini.ReadString(kXray, Format("Optime%dIP", i), "");
            if (ip.empty()) continue;
            const IntfPtr<IXrayDeviceInstance> optime = CreateDeviceInstance("Digora Optime");
            if (auto* device = InstanceOf<TDigoraOpt>(optime)) device->IpAddress = ip;
            if (!enable || !optime) continue;
            assign(optime);
            // Without any OptimeNDefault keys only slot 1 is enabled, and slots 2 to 4 are
            // assigned without being enabled here. If slot 1 has no address either, no Optime is
            // enabled by this line.
            if (Config != nullptr && !noDefault && Ini.ReadBool(kXray, Format("Optime%dDefault", i), i == 1))
                Config->SetInstanceEnabled(optime->GetInstanceID(), true);
        }
        if (pct && Config != nullptr) Config->SetInstanceEnabled(pct->GetInstanceID(), Ini.ReadBool(kXray, "Pct1Default", true));
    }
}

bool TDigoraModule::DoDetectDevices(IInformConfig* Config)
{
    if (Config == nullptr) return false;
    try {
        const std::string folder = DsdInstallationFolder();
        if (folder.empty()) return false;
        TDigoraSdkForm form(QApplication::activeWindow());
        TDsdDrivers& drivers = DsdDrivers();
        // A registered address is taken as the sign that a device is present, so its box starts
        // ticked. The FMX, Excel-D and Cranex-D get no such check and start clear.
        form.cbOptime->setChecked(!drivers.GetDeviceIp(dsdOptime).empty());
        form.cbPct->setChecked(!drivers.GetDeviceIp(dsdPct).empty());
        form.cbCranexNovus->setChecked(!drivers.GetDeviceIp(dsdCranexNovus).empty());
        form.ShowInstallation(folder, DsdBridgeVersion(DsdBridgeFile()));
        if (form.exec() != QDialog::Accepted) return false;
        std::vector<std::unique_ptr<TXRayDeviceInstance>> found;
        // Their defaults apply when the module takes them.
        const auto add = [&](QCheckBox* Box, std::unique_ptr<TXRayDeviceInstance> Device) {
            // The device is already built when the box is looked at; for a clear box it is
            // destroyed with the parameter.
            if (Box->isChecked()) found.push_back(std::move(Device));
        };
        add(form.cbFmx, std::make_unique<TDigoraFmx>(this, true));
        add(form.cbPct, std::make_unique<TDigoraPct>(this, true));
        add(form.cbCranexD, std::make_unique<TDigoraPpc>(this, true));
        add(form.cbExcelD, std::make_unique<TDigoraPdc>(this, true));
        // Kept apart from add, because the address has to be set through the concrete type before
        // the device joins the list of base pointers.
        if (form.cbOptime->isChecked()) {
            auto optime = std::make_unique<TDigoraOpt>(this, true);
            optime->IpAddress = drivers.GetDeviceIp(dsdOptime);
            found.push_back(std::move(optime));
        }
        add(form.cbCranexNovus, std::make_unique<TDigoraNovus>(this, true));
        bool added = false;
        // The offer stands to the left of || so that it is made for each device. With added first,
        // one success would skip the rest: of an FMX and a PCT both ticked, the PCT would not be
        // offered.
        for (auto& device : found) added = OfferDetectedInstance(std::move(device), *Config) || added;
        return added;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDigoraModule::DoInstallDriver(IInformConfig*, const std::string&, const std::string&)
{
    AppMessageDlg("The Digora DSD drivers exist only for Windows: there is nothing to install on this computer.",
                  TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

void TDigoraModule::DoInformClosing()
{
    // Checked first because DsdDrivers() makes the driver list on first use; a module without an
    // Optime has no need of it.
    if (FindAssignedInstanceByDeviceID("Digora Optime") == nullptr) return;
    if (auto* optime = DsdDrivers().FindDriverOf<TDsdOptimeDriver>(dsdOptime)) optime->SetStitchingEnabled(false);
}

}  // namespace orbenta::MxSensDigora
