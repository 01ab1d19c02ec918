/*
 * Keeps the settings of the scanner devices and hands them on to the connections and DSD drivers.
 * A device is built with the names of its pre-filter settings, takes its values from InitDefaults,
 * LoadSettings or AssignFrom, and passes some of them on in DoOpenDevice. The overrides of
 * loading, saving and copying run the parent's step first and then treat their own fields, so a
 * new stored field needs a line in all three. Lock names join the device ID and a network address.
 * The driver type behind that address comes from the connection object, so it depends on which
 * connection is attached.
 */
#include "plugins/xray_modules/MxSensDigora/DigoraDevice.h"

#include "foundation/util/NumberTexts.h"
#include "plugins/xray_modules/MxSensDigora/DigoraConnections.h"
#include "plugins/xray_modules/MxSensDigora/DigoraFrames.h"
#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"

namespace orbenta::MxSensDigora {
namespace {

// The result for a gamma text that cannot be read as a number. It lies just below the largest
// double, about 1.797E308, so it cannot be mistaken for a gamma somebody entered.
constexpr double kInvalidGamma = 1.7E308;

// Casts the address and not the reference, so a mismatch gives null instead of an exception.
// Derived classes pass too: a TDigoraNovusE is accepted where T is TDigoraNovus or TDigoraIpBase.
template <class T>
const T* SameClass(const TXRayDeviceInstance& Source)
{
    return dynamic_cast<const T*>(&Source);
}

}  // namespace

// ---- the DSD devices ----

TDigoraDevice2::TDigoraDevice2(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID,
                               const std::vector<std::string>& PreFilterNames)
    : TXRayDeviceInstance(Module, ShowError, ClassDeviceID)
{
    // The names given here are the ones LoadOldGamma can find later. A name that is not in this
    // list makes it return without a change.
    for (const std::string& name : PreFilterNames) PreFilters.Add(std::make_unique<TPreFiltersCfg>(name));
}

void TDigoraDevice2::InitDefaults()
{
    // WorkingDir is not touched, so a device that already has a folder keeps it when the defaults
    // are set again.
    EnableTimeout = false;
    FirstDisconnectTimeout = 40;
    NextDisconnectTimeout = 40;
    for (int i = 0; i < PreFilters.Count(); ++i) PreFilters.Item(i)->ResetToDefaults();
}

void TDigoraDevice2::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    const auto* source = SameClass<TDigoraDevice2>(Source);
    // A source of another class has given only the fields of TXRayDeviceInstance by now. The
    // fields below then keep their present values.
    if (source == nullptr) return;
    WorkingDir = source->WorkingDir;
    EnableTimeout = source->EnableTimeout;
    FirstDisconnectTimeout = source->FirstDisconnectTimeout;
    NextDisconnectTimeout = source->NextDisconnectTimeout;
    PreFilters.Assign(source->PreFilters);
}

void TDigoraDevice2::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    WorkingDir = Ini.ReadString(section, "WorkingDir", "");
    EnableTimeout = Ini.ReadBool(section, "EnableTimeout", false);
    // A missing key gives 40 here, while the member itself starts at 0. A device that was loaded
    // from an empty section therefore differs from one that was only constructed.
    FirstDisconnectTimeout = Ini.ReadInteger(section, "FirstDisconnectTimeout", 40);
    NextDisconnectTimeout = Ini.ReadInteger(section, "NextDisconnectTimeout", 40);
    PreFilters.LoadFromSettings(Ini, InstanceID);
}

void TDigoraDevice2::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    Ini.WriteString(section, "WorkingDir", WorkingDir);
    Ini.WriteBool(section, "EnableTimeout", EnableTimeout);
    Ini.WriteInteger(section, "FirstDisconnectTimeout", FirstDisconnectTimeout);
    Ini.WriteInteger(section, "NextDisconnectTimeout", NextDisconnectTimeout);
    PreFilters.SaveToSettings(Ini, InstanceID);
}

// Moves the gamma of the old keys into the pre-filter setting. It must run after
// TDigoraDevice2::LoadSettings, because loading PreFilters afterwards would replace the value set
// here.
void TDigoraDevice2::LoadOldGamma(const TCustomIniFile& Ini, const std::string& Name)
{
    const std::string section = GetSectionName();
    TPreFiltersCfg* filter = PreFilters.FindByName(Name);
    // A missing GammaUsed counts as true, so settings that never passed through SaveOldGamma still
    // have their old keys read.
    if (filter == nullptr || !Ini.ReadBool(section, "GammaUsed", true)) return;
    // With DoGamma false or missing the result is 0.0, whatever Gamma holds. With DoGamma true, a
    // missing Gamma gives -1.5 and a text such as "abc" gives kInvalidGamma.
    filter->Gamma = Ini.ReadBool(section, "DoGamma", false)
                        ? StrToFloatCommaDef(Ini.ReadString(section, "Gamma", "-1.5"), kInvalidGamma)
                        : 0.0;
}

// From the next load on, LoadOldGamma returns early and the stored pre-filter value counts.
// Callers save PreFilters first, so the value taken over is written in the same pass that turns
// the old keys off.
void TDigoraDevice2::SaveOldGamma(TCustomIniFile& Ini) { Ini.WriteBool(GetSectionName(), "GammaUsed", false); }

uint8_t TDigoraDevice2::DsdDeviceType() const
{
    // The cast also gives null for a connection of another class, which is then treated like no
    // connection at all.
    const auto* connection = dynamic_cast<const TDigoraDeviceConnection2*>(Connection);
    return connection != nullptr ? connection->DsdDeviceType : uint8_t(dsdFmx);
}

bool TDigoraDevice2::DoOpenDevice()
{
    // GetLockName is virtual, so this one line also serves the classes that build the name
    // differently. TDigoraToto returns an empty name here, and TDigoraIpBase prefers its own
    // address.
    if (Connection != nullptr) Connection->LockName = GetLockName();
    return true;
}

std::string TDigoraDevice2::GetLockName()
{
    return FormatDeviceLockName(GetDeviceID(), DsdDrivers().GetDeviceIp(DsdDeviceType()));
}

// ---- FMX ----

TDigoraFmx::TDigoraFmx(TXRayModule* Module, bool ShowError)
    : TDigoraDevice2(Module, ShowError, "Digora FMX", {"Intra"})
{
}

std::unique_ptr<TXRayDeviceInstance> TDigoraFmx::NewOfSameClass(TXRayModule* Module) const
{
    // The new device has the constructor's values only. Settings come over through a separate
    // AssignFrom.
    return std::make_unique<TDigoraFmx>(Module, true);
}

void TDigoraFmx::AssignFrom(TXRayDeviceInstance& Source)
{
    TDigoraDevice2::AssignFrom(Source);
    if (const auto* source = SameClass<TDigoraFmx>(Source)) AutoScan = source->AutoScan;
}

void TDigoraFmx::LoadSettings(const TCustomIniFile& Ini)
{
    TDigoraDevice2::LoadSettings(Ini);
    AutoScan = Ini.ReadBool(GetSectionName(), "EnableAutoScanIP", true);
    // Comes last because the base call loads PreFilters, whose "Intra" entry this may overwrite.
    LoadOldGamma(Ini, "Intra");
}

void TDigoraFmx::SaveSettings(TCustomIniFile& Ini)
{
    TDigoraDevice2::SaveSettings(Ini);
    Ini.WriteBool(GetSectionName(), "EnableAutoScanIP", AutoScan);
    SaveOldGamma(Ini);
}

bool TDigoraFmx::DoOpenDevice()
{
    // The setting goes to the driver and not to the connection. Without an FMX driver the device
    // still reports success.
    if (TDsdDriver* driver = DsdDrivers().FindDriverQuiet(dsdFmx)) driver->AutoScan = AutoScan;
    return true;
}

// ---- PCT2 ----

TDigoraPct2::TDigoraPct2(TXRayModule* Module, bool ShowError)
    : TDigoraDevice2(Module, ShowError, "Digora PCT2", {"Pan", "Ceph"})
{
}

std::unique_ptr<TXRayDeviceInstance> TDigoraPct2::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TDigoraPct2>(Module, true);
}

void TDigoraPct2::InitDefaults()
{
    // Needed for the time-outs and pre-filters, since this override replaces the base version.
    TDigoraDevice2::InitDefaults();
    AutoScan = true;
}

void TDigoraPct2::AssignFrom(TXRayDeviceInstance& Source)
{
    TDigoraDevice2::AssignFrom(Source);
    if (const auto* source = SameClass<TDigoraPct2>(Source)) AutoScan = source->AutoScan;
}

void TDigoraPct2::LoadSettings(const TCustomIniFile& Ini)
{
    TDigoraDevice2::LoadSettings(Ini);
    AutoScan = Ini.ReadBool(GetSectionName(), "EnableAutoScanIP", true);
}

void TDigoraPct2::SaveSettings(TCustomIniFile& Ini)
{
    TDigoraDevice2::SaveSettings(Ini);
    Ini.WriteBool(GetSectionName(), "EnableAutoScanIP", AutoScan);
}

bool TDigoraPct2::DoOpenDevice()
{
    // The base result is always true, so nothing is lost by ignoring it.
    TDigoraDevice2::DoOpenDevice();
    if (TDsdDriver* driver = DsdDrivers().FindDriverQuiet(dsdPct)) driver->AutoScan = AutoScan;
    return true;
}

// ---- network scanners ----

HRESULT TDigoraIpBase::QueryInterface(const TGUID& iid, void** obj)
{
    // Makes the identifier interface available beside the two instance interfaces. The reference
    // methods of this class return -1 and count nothing, so a pointer obtained here does not keep
    // the device alive.
    return QueryInterfaceOf<IXrayDeviceInstanceEx, IXrayDeviceInstance, IXrayDeviceIdentifier>(this, iid, obj);
}

void TDigoraIpBase::AssignFrom(TXRayDeviceInstance& Source)
{
    TDigoraDevice2::AssignFrom(Source);
    if (const auto* source = SameClass<TDigoraIpBase>(Source)) IpAddress = source->IpAddress;
}

void TDigoraIpBase::LoadSettings(const TCustomIniFile& Ini)
{
    TDigoraDevice2::LoadSettings(Ini);
    IpAddress = Ini.ReadString(GetSectionName(), "IpAddress", "");
}

void TDigoraIpBase::SaveSettings(TCustomIniFile& Ini)
{
    TDigoraDevice2::SaveSettings(Ini);
    Ini.WriteString(GetSectionName(), "IpAddress", IpAddress);
}

bool TDigoraIpBase::DoOpenDevice()
{
    TDigoraDevice2::DoOpenDevice();
    // Passes the configured address and not the effective one, so the connection receives an empty
    // string when none is set. The lock name was already set by the base call.
    if (auto* connection = dynamic_cast<TDigoraDeviceConnection2*>(Connection)) connection->BindDeviceIp(IpAddress);
    return true;
}

std::string TDigoraIpBase::EffectiveIp() const
{
    // The device's own address wins. The registered one is looked up anew on each call, so its
    // result can change when the connection or the registration does.
    return !IpAddress.empty() ? IpAddress : DsdDrivers().GetDeviceIp(DsdDeviceType());
}

std::string TDigoraIpBase::GetLockName() { return FormatDeviceLockName(GetDeviceID(), EffectiveIp()); }

// Leaves out whichever part is empty: "Room 2" without an address stays "Room 2", and an address
// without a description stands alone. With neither, the result is empty.
std::string TDigoraIpBase::DisplayName()
{
    const std::string ip = EffectiveIp();
    if (ip.empty()) return Description;
    return Description.empty() ? ip : Description + ", " + ip;
}

// ---- Optime ----

TDigoraBaseOpt::TDigoraBaseOpt(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID)
    : TDigoraIpBase(Module, ShowError, ClassDeviceID, {"Intra"})
{
}

void TDigoraBaseOpt::InitDefaults()
{
    // TDigoraIpBase has no defaults of its own, so IpAddress keeps its value here.
    TDigoraDevice2::InitDefaults();
    DisableMultiConnect = true;
}

void TDigoraBaseOpt::AssignFrom(TXRayDeviceInstance& Source)
{
    TDigoraIpBase::AssignFrom(Source);
    if (const auto* source = SameClass<TDigoraBaseOpt>(Source)) DisableMultiConnect = source->DisableMultiConnect;
}

void TDigoraBaseOpt::LoadSettings(const TCustomIniFile& Ini)
{
    TDigoraIpBase::LoadSettings(Ini);
    DisableMultiConnect = Ini.ReadBool(GetSectionName(), "DisableMultiConnect", true);
}

void TDigoraBaseOpt::SaveSettings(TCustomIniFile& Ini)
{
    TDigoraIpBase::SaveSettings(Ini);
    Ini.WriteBool(GetSectionName(), "DisableMultiConnect", DisableMultiConnect);
}

TDigoraOpt::TDigoraOpt(TXRayModule* Module, bool ShowError) : TDigoraBaseOpt(Module, ShowError, "Digora Optime") {}

std::unique_ptr<TXRayDeviceInstance> TDigoraOpt::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TDigoraOpt>(Module, true);
}

// ---- Toto, Excel-D, Cranex-D ----

TDigoraToto::TDigoraToto(TXRayModule* Module, bool ShowError)
    : TDigoraDevice2(Module, ShowError, "Digora Toto", {"Intra"})
{
}

std::unique_ptr<TXRayDeviceInstance> TDigoraToto::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TDigoraToto>(Module, true);
}

TDigoraPdc::TDigoraPdc(TXRayModule* Module, bool ShowError)
    : TDigoraDevice2(Module, ShowError, "Digora PDC", {"Pan", "Ceph"})
{
}

std::unique_ptr<TXRayDeviceInstance> TDigoraPdc::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TDigoraPdc>(Module, true);
}

void TDigoraPdc::SendTestImage()
{
    // Does nothing unless the attached connection is a TPdcConnection.
    if (auto* connection = dynamic_cast<TPdcConnection*>(Connection)) connection->SendTestImage();
}

TDigoraPpc::TDigoraPpc(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID)
    : TDigoraDevice2(Module, ShowError, ClassDeviceID, {"Pan", "Ceph"})
{
}

std::unique_ptr<TXRayDeviceInstance> TDigoraPpc::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TDigoraPpc>(Module, true);
}

void TDigoraPpc::AssignFrom(TXRayDeviceInstance& Source)
{
    TDigoraDevice2::AssignFrom(Source);
    if (const auto* source = SameClass<TDigoraPpc>(Source)) Simulation = source->Simulation;
}

void TDigoraPpc::LoadSettings(const TCustomIniFile& Ini)
{
    TDigoraDevice2::LoadSettings(Ini);
    // A missing key means no simulation, the same value a new device starts with.
    Simulation = Ini.ReadBool(GetSectionName(), "EnablePpcSimulation", false);
}

void TDigoraPpc::SaveSettings(TCustomIniFile& Ini)
{
    TDigoraDevice2::SaveSettings(Ini);
    Ini.WriteBool(GetSectionName(), "EnablePpcSimulation", Simulation);
}

// ---- Cranex-Novus ----

TDigoraNovus::TDigoraNovus(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID)
    : TDigoraIpBase(Module, ShowError, ClassDeviceID, {"Pan"})
{
}

std::unique_ptr<TXRayDeviceInstance> TDigoraNovus::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TDigoraNovus>(Module, true);
}

void TDigoraNovus::LoadSettings(const TCustomIniFile& Ini)
{
    TDigoraIpBase::LoadSettings(Ini);
    // The same takeover as for the FMX, but into "Pan", the single pre-filter setting of this
    // class.
    LoadOldGamma(Ini, "Pan");
}

void TDigoraNovus::SaveSettings(TCustomIniFile& Ini)
{
    TDigoraIpBase::SaveSettings(Ini);
    SaveOldGamma(Ini);
}

TDigoraNovusE::TDigoraNovusE(TXRayModule* Module, bool ShowError)
    : TDigoraNovus(Module, ShowError, "Digora Cranex-Novus e")
{
}

std::unique_ptr<TXRayDeviceInstance> TDigoraNovusE::NewOfSameClass(TXRayModule* Module) const
{
    // Needed although the parent has this method: the inherited one would create a plain
    // TDigoraNovus with the other device ID.
    return std::make_unique<TDigoraNovusE>(Module, true);
}

// ---- Scanora 3D ----

TDigoraScanora3D::TDigoraScanora3D(TXRayModule* Module, bool ShowError)
    : TXRayDeviceInstance(Module, ShowError, "Digora Scanora 3D")
{
}

std::unique_ptr<TXRayDeviceInstance> TDigoraScanora3D::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TDigoraScanora3D>(Module, true);
}


// ---- settings frames ----

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TDigoraFmx::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TDigoraFmxInstFrame>(Owner);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TDigoraPct2::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TDigoraPctInstFrame>(Owner);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TDigoraBaseOpt::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TDigoraOptInstFrame>(Owner);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TDigoraToto::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TDigoraTotoInstFrame>(Owner);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TDigoraPdc::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TDigoraPdcInstFrame>(Owner);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TDigoraPpc::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TDigoraPpcInstFrame>(Owner);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TDigoraNovus::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TNovusInstFrame>(Owner);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TDigoraNovusE::CreateConfigFrame(QWidget* Owner)
{
    // The flag makes the shared frame look up the driver of the Novus e and hide the calibration
    // group.
    return std::make_unique<TNovusInstFrame>(Owner, true);
}

// An ID "A" with address "B" gives "A-B". The empty result for a missing address keeps devices
// without one from sharing a lock name made of the ID alone.
std::string FormatDeviceLockName(const std::string& DeviceID, const std::string& Ip)
{
    return Ip.empty() ? std::string() : DeviceID + "-" + Ip;
}

}  // namespace orbenta::MxSensDigora
