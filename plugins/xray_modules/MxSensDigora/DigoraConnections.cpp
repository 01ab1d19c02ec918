/*
 * Runs the connections of the Digora scanners on DSD drivers that are looked up by device type
 * whenever they are needed, so no connection keeps a driver pointer. Opening binds the driver's
 * callbacks and settings and then opens it; closing takes the state and image callbacks off again
 * before the driver goes down. In between, a start command goes down to the driver, while states,
 * images and the count-down come back through the callbacks. Derived connections put their own
 * settings into the driver first and then call the common opening, because that call is what opens
 * it. The Scanora 3D uses no driver and passes its start to the host.
 */
#include "plugins/xray_modules/MxSensDigora/DigoraConnections.h"

#include <cstring>

#include "acquisition/blocks/MxBlockCopies.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"
#include "plugins/xray_modules/MxSensDigora/DsdImage.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensDigora {
namespace {

// Bit masks with one bit per category: 0x06 is bits 1 and 2, 0x0A bits 1 and 3, 0x16 bits 1, 2 and
// 4, and 0x3E bits 1 to 5. Only the intra-oral mask has bit 0.
constexpr TXrayDeviceCategories kIntraOral = 0x01, kFiveCategories = 0x3E, kPanCeph = 0x06, kPanTmj = 0x0A,
                                kPanCephTomo = 0x16;
constexpr const char* kScanora3DCtID = "Scanora3DCT";

// Called from the constructors. Name serves as device name and description alike, and a derived
// constructor may overwrite them afterwards, as TNovusEConnection does.
void Describe(TXRayDeviceInfo& Connection, const char* Name, TXrayDeviceCategories Categories, int32_t DeviceNumber,
              int32_t Setting2)
{
    Connection.DeviceName = Name;
    Connection.Description = Name;
    Connection.SupportedCategories = Categories;
    Connection.DeviceNumber = DeviceNumber;
    Connection.Setting2 = Setting2;
}

// Several images per acquisition: offered, not forced, on by default.
bool MultiImageOnByDefault(bool& Forced, bool& Default)
{
    Forced = false;
    Default = true;
    return true;
}

// The patient's name for the scanner's display: "<first> <last>", else whichever is there, after
// the workstation's room number when it has one.
std::string PatientNameFor(IConfigLink& Link, IConfigLink7& Patient)
{
    std::string first, last, room;
    Patient.GetFirstName(first);
    Patient.GetLastName(last);
    std::string name = !first.empty() && !last.empty() ? first + " " + last : !last.empty() ? last : first;
    Link.GetRoomNumber(room);
    // Room "12" turns "Ann Lee" into "12 Ann Lee". Without a room the name stays as it is, empty
    // when the patient has neither first nor last name.
    if (!room.empty()) name = Format("%s %s", room, name);
    return name;
}

}  // namespace

// ---- the common part ----

TDigoraDeviceConnection2::TDigoraDeviceConnection2(TXRayModule* Module, uint8_t DsdDeviceType)
    : TXRayDeviceInfo(Module), DsdDeviceType(DsdDeviceType)
{
}

// Null without an active instance and also when that instance is of another device class, so
// callers check before use.
TDigoraDevice2* TDigoraDeviceConnection2::ActiveDevice() const { return dynamic_cast<TDigoraDevice2*>(ActiveInstance); }

bool TDigoraDeviceConnection2::DoOpenConnection()
{
    TDsdDriver* driver = DsdDrivers().FindDriverQuiet(DsdDeviceType);
    if (driver == nullptr) return false;
    // Bound before Open, so that states reported during the opening already reach the connection.
    // The handlers call virtual methods, which is how the FMX and Novus overrides get their turn.
    driver->OnStateChange = [this](TDsdDriver& Driver, uint8_t Type, uint8_t Old, uint8_t New) {
        DriverStateChanged(Driver, Type, Old, New);
    };
    driver->OnImage = [this](TDsdDriver&, uint8_t, const TDsdImageParms& Params) { ImageReceived(Params); };
    driver->OnCountdown = [this](int32_t Seconds) { ShowCountdown(Seconds); };
    driver->SetParentWindow(Host != nullptr ? Host->GetInputFormHandle() : nullptr);
    // Working folder and timeouts have to be in the driver before Open. Without an active DSD
    // device the driver keeps the values it has.
    if (const TDigoraDevice2* device = ActiveDevice()) {
        driver->WorkingDir = device->WorkingDir;
        driver->EnableTimeout = device->EnableTimeout;
        driver->SetFirstDisconnectTimeout(device->FirstDisconnectTimeout);
        driver->SetNextDisconnectTimeout(device->NextDisconnectTimeout);
    }
    driver->Open(dsdOpened);
    // Success is read from the order of the state values: everything up to and including dsdLocked
    // counts as not opened. The result is taken before the message box below, so a state change
    // while the box is up does not alter it.
    const bool opened = driver->State > dsdLocked;
    // Without a control nothing will come: the user is told what is missing.
    if (!driver->HasControl()) {
        const std::string problem = DsdBridgeProblem();
        AppMessageDlg(problem.empty() ? Format("No DSD control is available for %s.", GetDeviceID()) : problem,
                      TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    // The patient's name is an extra: when the link or its IConfigLink7 is missing, the opening
    // still succeeds without it.
    IConfigLink* link = PluginLink();
    if (opened && link != nullptr)
        if (const IntfPtr<IConfigLink7> patient = orbenta::Supports<IConfigLink7>(link))
            driver->SetPatientName(PatientNameFor(*link, *patient));
    return opened;
}

// Having nothing to close counts as success, be it no driver list or no driver of this type. The
// existing list is asked for, so that closing does not need one to be set up.
bool TDigoraDeviceConnection2::DoCloseConnection(bool /*Force*/)
{
    TDsdDrivers* drivers = ExistingDsdDrivers();
    if (drivers == nullptr) return true;
    // A std::exception from the driver becomes a log line and a false result instead of reaching
    // the caller; the callbacks may already be unbound by then.
    try {
        if (TDsdDriver* driver = drivers->FindDriverQuiet(DsdDeviceType)) {
            // Unbound first: the driver's own way down is not a close of the connection (which is
            // closing already, or, for the stitching switch, opens again at once). The count-down
            // stays bound.
            driver->OnStateChange = nullptr;
            driver->OnImage = nullptr;
            driver->Close(dsdUnloaded, false);
        }
    } catch (const std::exception& e) {
        LogDevice(std::string("Error closing Dsd driver: ") + e.what(), llInfo);
        return false;
    }
    return true;
}

void TDigoraDeviceConnection2::DoStartXray(uint8_t, uint8_t)
{
    // Does nothing before a driver list exists. No result is returned here; the image arrives
    // later through OnImage.
    if (const TDsdDrivers* drivers = ExistingDsdDrivers()) drivers->StartScan(DsdDeviceType);
}

void TDigoraDeviceConnection2::DriverStateChanged(TDsdDriver&, uint8_t, uint8_t OldState, uint8_t NewState)
{
    // Only dsdUnloaded looks at the old state, to tell a driver that went down from one that was
    // unloaded already. All other states are shown by the new value alone.
    switch (NewState) {
    case dsdUnloaded:
        if (OldState > dsdUnloaded) {
            // The driver went down by itself: the input form shows the connection closed.
            SetConnectionState(csClosed);
            SetAcquireState(as_idle);
            CloseConnection(false);
        } else {
            SetAcquireState(as_Prepared);
        }
        return;
    case dsdInitializing: SetAcquireState(as_Prepare); return;
    case dsdConnected:
    case dsdInSetup: SetAcquireState(as_expose2); return;
    case dsdDisconnected: SetAcquireState(8); return;  // disconnected
    case dsdScanning: SetAcquireState(5); return;      // scanning an image plate
    case dsdGettingImage: SetAcquireState(6); return;  // retrieving the image
    case dsdStitching: SetButtonAppearance(5, clNavy, clWhite, "Stitching...", 0, 0); return;
    case dsdError: ShowButtonMessage({}, 945, 0); return;
    case dsdRemovePlate: SetAcquireState(11); return;   // remove the image plate
    case dsdPlateDetected: SetAcquireState(9); return;  // image plate detected
    // States without a case of their own show the connection as prepared.
    default: SetAcquireState(as_Prepared); return;
    }
}

void TDigoraDeviceConnection2::ImageReceived(const TDsdImageParms& Params)
{
    const TXrayDeviceCategory category = DsdImageTypeToCategory(Params.ImageType, 0);
    // The image's category picks the pre-filter setting. A magnification of 0 is handed on as
    // -1.0, while 1.25, say, goes through unchanged.
    DeliverDsdImage(Params, PreFilterCategoryName(static_cast<uint8_t>(category)), true,
                    Params.MagFactor == 0 ? -1.0 : Params.MagFactor);
}

// Common way of an image to the host: read and filter the file, copy it into a block, deliver the
// block. Each step that yields nothing ends the delivery without a message.
void TDigoraDeviceConnection2::DeliverDsdImage(const TDsdImageParms& Params, const std::string& FilterName,
                                               bool LogSending, double Factor)
{
    const TDigoraDevice2* device = ActiveDevice();
    if (device == nullptr) return;
    // The category comes from the image type, not from FilterName, so an image filtered with a
    // fixed setting such as "Intra" still reaches the host under its own category.
    const TXrayDeviceCategory category = DsdImageTypeToCategory(Params.ImageType, 0);
    HGLOBAL dib = ReadDsdImageFile(Params, device->PreFilters.FindByName(FilterName));
    if (dib == nullptr) return;
    HMXBLOCK block = MxBlockCopyOfGlobal(dib);
    // The block is a copy, so the global memory is released here, ahead of the null check, and
    // does not leak when the copy fails.
    GlobalFree(dib);
    if (block == nullptr) return;
    if (LogSending) LogDevice("Sending image", llInfo);
    DeliverImage(block, MxFormatDib, category, Params.PixelSizeH, Params.PixelSizeV, false, Factor, 0, {}, {}, 0.0,
                 1.0, 0.0, 0.0);
}

void TDigoraDeviceConnection2::ShowCountdown(int32_t Seconds)
{
    SetButtonAppearance(1, clGreen, clWhite, Format("%s %d s", GetLangStr(199), Seconds), 0, 0);
}

std::string TDigoraDeviceConnection2::GetDriverIp() const
{
    const TDsdDrivers* drivers = ExistingDsdDrivers();
    return drivers != nullptr ? drivers->GetDeviceIp(DsdDeviceType) : std::string();
}

// Ip is taken by value because it may be replaced here. Given "A", the driver list registers "A"
// and the lock name uses it; given an empty one while "B" is registered, the lock name uses "B".
// Without a driver list the lock name is built from Ip as given.
void TDigoraDeviceConnection2::BindDeviceIp(std::string Ip)
{
    if (const TDsdDrivers* drivers = ExistingDsdDrivers()) {
        if (!Ip.empty())
            drivers->SetDeviceIp(DsdDeviceType, Ip);
        else
            Ip = drivers->GetDeviceIp(DsdDeviceType);
    }
    LockName = FormatDeviceLockName(ClassDeviceID(), Ip);
}

// ---- FMX ----

TFmxConnection::TFmxConnection(TXRayModule* Module) : TDigoraDeviceConnection2(Module, dsdFmx)
{
    Describe(*this, "FMX", kIntraOral, -1, -1);
}

// Gives a new connection with the constructor's defaults; nothing of this one's state is carried
// over. Every class that can be created overrides this with its own type.
std::unique_ptr<TXRayDeviceInfo> TFmxConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TFmxConnection>(Module);
}

void TFmxConnection::ApplyBrightness()
{
    IInformConfig* config = Host != nullptr ? Host->GetInformDeviceList() : nullptr;
    // A missing host or configuration counts as offset 0, and 0 also switches the driver's use of
    // brightness off, so an earlier offset does not stay in force.
    const int32_t brightness = config != nullptr ? config->GetBrightnessOffset() : 0;
    if (auto* driver = DsdDrivers().FindDriverOf<TDsdFmxDriver>(dsdFmx)) {
        driver->Brightness = static_cast<uint16_t>(brightness);
        driver->UseBrightness = brightness != 0;
    }
}

void TFmxConnection::DoStartXray(uint8_t Param1, uint8_t Param2)
{
    // Read anew at each start, so a changed offset works without reopening; it has to be in the
    // driver before the base class starts the scan.
    ApplyBrightness();
    TDigoraDeviceConnection2::DoStartXray(Param1, Param2);
}

void TFmxConnection::DriverStateChanged(TDsdDriver& Driver, uint8_t DeviceType, uint8_t OldState, uint8_t NewState)
{
    TDigoraDeviceConnection2::DriverStateChanged(Driver, DeviceType, OldState, NewState);
    // A scan the driver starts by itself uses the configured brightness.
    if (NewState == dsdPlateDetected) ApplyBrightness();
}

void TFmxConnection::ImageReceived(const TDsdImageParms& Params) { DeliverDsdImage(Params, "Intra", false, 1.0); }

// ---- PCT2 ----

TPct2Connection::TPct2Connection(TXRayModule* Module) : TDigoraDeviceConnection2(Module, dsdPct)
{
    Describe(*this, "PCT2", kFiveCategories, 0, 13);
}

std::unique_ptr<TXRayDeviceInfo> TPct2Connection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TPct2Connection>(Module);
}

bool TPct2Connection::DoOpenConnection()
{
    // A missing driver needs no handling here, since the common opening looks it up again and
    // returns false.
    if (TDsdDriver* driver = DsdDrivers().FindDriverQuiet(DsdDeviceType)) {
        driver->DefaultImageBits = 16;
        driver->DefaultImageFormat = DsdFormatRaw;
    }
    return TDigoraDeviceConnection2::DoOpenConnection();
}

// ---- Optime ----

TOptBaseConnection::TOptBaseConnection(TXRayModule* Module) : TDigoraDeviceConnection2(Module, dsdOptime)
{
    Describe(*this, "Optime", kIntraOral, -1, -1);
}

HRESULT TOptBaseConnection::QueryInterface(const TGUID& iid, void** obj)
{
    // Makes the stitching control reachable for a host that asks by interface. _AddRef and
    // _Release return -1, so references held by the host do not decide how long the connection
    // lives.
    return QueryInterfaceOf<IXRayDeviceInfoEx, IXRayDeviceInfo, IXrayStitchingControl>(this, iid, obj);
}

bool TOptBaseConnection::DoOpenConnection()
{
    auto* driver = DsdDrivers().FindDriverOf<TDsdOptimeDriver>(DsdDeviceType);
    const auto* device = dynamic_cast<const TDigoraBaseOpt*>(ActiveInstance);
    // The switch is touched only while the driver is unloaded, and only from on to off; nothing
    // here turns it on again for a device that does not ask for this.
    if (driver != nullptr && device != nullptr && driver->State == dsdUnloaded && device->DisableMultiConnect &&
        driver->GetMultiConnectEnabled())
        driver->SetMultiConnectEnabled(false);
    return TDigoraDeviceConnection2::DoOpenConnection();
}

bool TOptBaseConnection::GetMultiImageSupport(bool& Forced, bool& Default)
{
    return MultiImageOnByDefault(Forced, Default);
}

bool TOptBaseConnection::GetStitchingEnabled()
{
    const auto* driver = DsdDrivers().FindDriverOf<TDsdOptimeDriver>(DsdDeviceType);
    return driver != nullptr && driver->GetStitchingEnabled();
}

bool TOptBaseConnection::SetStitchingEnabled(bool Enabled)
{
    if (auto* driver = DsdDrivers().FindDriverOf<TDsdOptimeDriver>(DsdDeviceType)) driver->SetStitchingEnabled(Enabled);
    // The scanner takes the switch when it opens.
    DoCloseConnection(false);
    // The result tells whether the connection opened again, not whether the driver took the
    // switch. The opening binds the callbacks that the close removed and goes through the
    // multi-connect check again.
    return DoOpenConnection();
}

std::unique_ptr<TXRayDeviceInfo> TOptConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TOptConnection>(Module);
}

// ---- Toto, Excel-D, Cranex-D ----

TTotoConnection::TTotoConnection(TXRayModule* Module) : TDigoraDeviceConnection2(Module, dsdToto)
{
    Describe(*this, "Toto (IAM)", kIntraOral, -1, -1);
}

std::unique_ptr<TXRayDeviceInfo> TTotoConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TTotoConnection>(Module);
}

TPdcConnection::TPdcConnection(TXRayModule* Module) : TDigoraDeviceConnection2(Module, dsdExcelD)
{
    Describe(*this, "Excel-D", kFiveCategories, 1, 24);
}

std::unique_ptr<TXRayDeviceInfo> TPdcConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TPdcConnection>(Module);
}

bool TPdcConnection::DoOpenConnection()
{
    // Done at each opening, before it is known whether a driver for this type exists.
    DisableMoritaEmbossFilter();
    return TDigoraDeviceConnection2::DoOpenConnection();
}

void TPdcConnection::SendTestImage()
{
    if (auto* driver = DsdDrivers().FindDriverOf<TDsdPdcDriver>(DsdDeviceType)) driver->SendTestImage();
}

TPpcConnection::TPpcConnection(TXRayModule* Module) : TDigoraDeviceConnection2(Module, dsdCranexD)
{
    Describe(*this, "Cranex-D", kPanCeph, 1, 24);
}

std::unique_ptr<TXRayDeviceInfo> TPpcConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TPpcConnection>(Module);
}

bool TPpcConnection::DoOpenConnection()
{
    if (TDsdDriver* driver = DsdDrivers().FindDriverQuiet(DsdDeviceType)) {
        const auto* device = dynamic_cast<const TDigoraPpc*>(ActiveInstance);
        // Assigned in both directions: without a TDigoraPpc device the simulation is switched off,
        // so a value from an earlier opening does not linger.
        driver->Simulation = device != nullptr && device->Simulation;
        LogDevice(driver->Simulation ? "PPC simulation enabled." : "PPC simulation disabled.", llInfo);
    }
    return TDigoraDeviceConnection2::DoOpenConnection();
}

// ---- Cranex-Novus ----

TNovusConnection::TNovusConnection(TXRayModule* Module, uint8_t DsdDeviceType)
    : TDigoraDeviceConnection2(Module, DsdDeviceType)
{
    Describe(*this, "Novus", kPanTmj, 2, 25);
}

std::unique_ptr<TXRayDeviceInfo> TNovusConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TNovusConnection>(Module);
}

void TNovusConnection::ImageReceived(const TDsdImageParms& Params)
{
    // The filter is fixed, but the magnification follows the same rule as in the base class, with
    // 0 becoming -1.0. No log line is written for the sending.
    DeliverDsdImage(Params, "Pan", false, Params.MagFactor == 0 ? -1.0 : Params.MagFactor);
}

TNovusEConnection::TNovusEConnection(TXRayModule* Module) : TNovusConnection(Module, dsdCranexNovusE)
{
    // The base constructor has already entered "Novus"; only the two names are replaced, so
    // categories, device number and second setting remain those of the Novus.
    DeviceName = Description = "Novus e";
}

// Needed although the base class has one: the inherited version would create a plain Novus
// connection with the other DSD device type.
std::unique_ptr<TXRayDeviceInfo> TNovusEConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TNovusEConnection>(Module);
}

// ---- Scanora 3D ----

TScanora3DConnection::TScanora3DConnection(TXRayModule* Module) : TXRayDeviceInfo(Module)
{
    Describe(*this, "Scanora3D", kPanCephTomo, -1, -1);
}

std::unique_ptr<TXRayDeviceInfo> TScanora3DConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TScanora3DConnection>(Module);
}

bool TScanora3DConnection::GetMultiImageSupport(bool& Forced, bool& Default)
{
    return MultiImageOnByDefault(Forced, Default);
}

void TScanora3DConnection::DoStartXray(uint8_t, uint8_t)
{
    // This connection goes idle at once, because the recording is left to the host.
    SetAcquireState(as_idle);
    if (IConfigLink* link = PluginLink()) {
        // Both calls name the same driver ID, first for the recording and then for the import of
        // its 2D images. Without a module the category is sent as 0.
        link->TakeRecording(kScanora3DCtID, Module != nullptr ? static_cast<int32_t>(Module->DeviceCategory) : 0);
        link->StartAuto2DImport(kScanora3DCtID);
    }
}

}  // namespace orbenta::MxSensDigora
