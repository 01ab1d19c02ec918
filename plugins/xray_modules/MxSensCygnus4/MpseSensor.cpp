/*
 * Stores the settings of the MPSe sensor and joins a host connection to the one shared
 * TMps4Driver. Opening a connection creates the driver if needed, copies the active sensor's
 * settings into it and points its handlers at that connection; starting and closing only use a
 * driver that already exists. From then on the driver reports back: state changes become acquire
 * states and button texts, and images become DIB blocks for the host. MpseDriverUser records which
 * connection the handlers lead to, so that only this one removes them when it is destroyed.
 */
#include "plugins/xray_modules/MxSensCygnus4/MpseSensor.h"

#include "acquisition/blocks/MxBlockCopies.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensCygnus4/Cygnus4CfgFrames.h"
#include "plugins/xray_modules/MxSensCygnus4/Mps4ProtocolIntf.h"
#include "plugins/xray_modules/common/ConfigDialogs.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensCygnus4 {
namespace {

using enum TMps4State;

constexpr double kNoStoredReal = 1.7e308;
// The CCD types in the order their keys are stored.
constexpr std::array<int32_t, 3> kStoredOrder = {2, 0, 1};
// An acquire state for SetDeviceAcquireState, not a sensor status; the 6 compared with the
// sub-state in DriverStateChanged belongs to the other numbering.
constexpr uint8_t kRetrievingImage = 6;

// The connection the driver's handlers lead to.
TMpseSensorConnection* MpseDriverUser = nullptr;

// Holds at most one driver. The static inside the function is built on first use, so it does not
// depend on the initialisation order of other globals.
std::unique_ptr<TMps4Driver>& Mps4DriverSlot()
{
    static std::unique_ptr<TMps4Driver> driver;
    return driver;
}

// Default is text because it takes the same parsing path as a stored value. It stands in only for
// a missing key; stored text that does not parse gives kNoStoredReal instead.
double ReadReal(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key, const char* Default)
{
    return StrToFloatCommaDef(Ini.ReadString(Section, Key, Default), kNoStoredReal);
}

}  // namespace

void ReadMpseFilters(const TCustomIniFile& Ini, const std::string& Section, TMpseFilters& Filters)
{
    // The id serves both as array index and, through CcdTypeName, as key suffix: id 2 fills
    // Filters[2] from keys such as "HighResSensorCCD38". Changing a type name would therefore cut
    // off the values already stored under it.
    for (const int32_t ccd : kStoredOrder) {
        const std::string name = CcdTypeName(ccd);
        TMpseFilterSettings& f = Filters[size_t(ccd)];
        f.HighResSensor = Ini.ReadBool(Section, "HighResSensor" + name, true);
        f.EnableMedianFilter = Ini.ReadBool(Section, "EnableMedianFilter" + name, false);
        f.EnableNoiseFilter = Ini.ReadBool(Section, "EnableNoiseFilter" + name, true);
        f.NoiseFilterStrength = ReadReal(Ini, Section, "NoiseFilterStrength" + name, "1.2");
        f.EnableSuperFilter = Ini.ReadBool(Section, "EnableSuperFilter" + name, false);
        f.SuperFilterSd = ReadReal(Ini, Section, "SuperFilterSd" + name, "2");
        f.SuperFilterAm = ReadReal(Ini, Section, "SuperFilterAm" + name, "2");
    }
}

// Mirrors ReadMpseFilters key by key, so a key added or renamed here must change there too. Reals
// are stored as text, which is how ReadReal fetches them.
void WriteMpseFilters(TCustomIniFile& Ini, const std::string& Section, const TMpseFilters& Filters)
{
    for (const int32_t ccd : kStoredOrder) {
        const std::string name = CcdTypeName(ccd);
        const TMpseFilterSettings& f = Filters[size_t(ccd)];
        Ini.WriteBool(Section, "HighResSensor" + name, f.HighResSensor);
        Ini.WriteBool(Section, "EnableMedianFilter" + name, f.EnableMedianFilter);
        Ini.WriteBool(Section, "EnableNoiseFilter" + name, f.EnableNoiseFilter);
        Ini.WriteString(Section, "NoiseFilterStrength" + name, FloatToStrDot(f.NoiseFilterStrength));
        Ini.WriteBool(Section, "EnableSuperFilter" + name, f.EnableSuperFilter);
        Ini.WriteString(Section, "SuperFilterSd" + name, FloatToStrDot(f.SuperFilterSd));
        Ini.WriteString(Section, "SuperFilterAm" + name, FloatToStrDot(f.SuperFilterAm));
    }
}

// ---- the configured device ----

TMpseSensor::TMpseSensor(TXRayModule* Module, bool ShowError) : TXRayDeviceInstance(Module, ShowError, MpseSensorID)
{
}

std::unique_ptr<TXRayDeviceInstance> TMpseSensor::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TMpseSensor>(Module, true);
}

// These values are repeated as the fallbacks in LoadSettings and ReadMpseFilters, so a new default
// has to be set in both places for a fresh sensor and an empty section to agree.
void TMpseSensor::InitDefaults()
{
    Filters = {};
    HostIP = Mps4FactoryHostAddress;
    LocalIP.clear();
    HostPort = 104;
    LocalPort = 1000;
    ResponseTimeOut = 30000;
}

void TMpseSensor::AssignFrom(TXRayDeviceInstance& Source)
{
    // The common part is copied from a source of whatever class; the MPSe fields follow only when
    // the source is a TMpseSensor too, otherwise they keep their values.
    TXRayDeviceInstance::AssignFrom(Source);
    const auto* sensor = dynamic_cast<TMpseSensor*>(&Source);
    if (sensor == nullptr) return;
    HostIP = sensor->HostIP;
    LocalIP = sensor->LocalIP;
    HostPort = sensor->HostPort;
    LocalPort = sensor->LocalPort;
    Filters = sensor->Filters;
    ResponseTimeOut = sensor->ResponseTimeOut;
}

void TMpseSensor::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    HostIP = Ini.ReadString(section, "MPS4HostIP", Mps4FactoryHostAddress);
    LocalIP = Ini.ReadString(section, "MPS4LocalIP", "");
    HostPort = Ini.ReadInteger(section, "MPS4HostPort", 104);
    LocalPort = Ini.ReadInteger(section, "MPS4LocalPort", 1000);
    ResponseTimeOut = Ini.ReadInteger(section, "ResponseTimeOut", 30000);
    ReadMpseFilters(Ini, section, Filters);
}

void TMpseSensor::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    Ini.WriteString(section, "MPS4HostIP", HostIP);
    Ini.WriteString(section, "MPS4LocalIP", LocalIP);
    Ini.WriteInteger(section, "MPS4HostPort", HostPort);
    Ini.WriteInteger(section, "MPS4LocalPort", LocalPort);
    Ini.WriteInteger(section, "ResponseTimeOut", ResponseTimeOut);
    WriteMpseFilters(Ini, section, Filters);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TMpseSensor::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TCygnus4SensorCfgFrame>(Owner);
}

// ---- the connection ----

TMpseSensorConnection::TMpseSensorConnection(TXRayModule* Module) : TXRayDeviceInfo(Module)
{
    DeviceName = "MPSe";
    Description = std::string("MPSe Sensor (") + Mps4ProtocolFileName + ")";
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtIntraOral);
}

TMpseSensorConnection::~TMpseSensorConnection()
{
    // The handlers capture a connection's this pointer, so they must go before it does. If another
    // connection has opened since, they lead to that one and stay. Passing false avoids creating a
    // driver just to clear it.
    if (MpseDriverUser != this) return;
    MpseDriverUser = nullptr;
    if (TMps4Driver* driver = SharedMps4Driver(false)) ClearMps4DriverHandlers(*driver);
}

std::unique_ptr<TXRayDeviceInfo> TMpseSensorConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TMpseSensorConnection>(Module);
}

bool TMpseSensorConnection::DoOpenConnection()
{
    TMps4Driver& driver = *SharedMps4Driver(true);
    // Without an active sensor the driver keeps the settings it had, either its own defaults or
    // those of an earlier opening.
    if (const TMpseSensor* sensor = ActiveSensor()) {
        driver.HostIP = sensor->HostIP;
        driver.HostPort = sensor->HostPort;
        driver.LocalIP = sensor->LocalIP;
        driver.LocalPort = sensor->LocalPort;
    }
    // The connection opened last takes over all three handlers from the one before. Success here
    // means only that the driver is set up: arming the sensor is left to DoStartXray.
    MpseDriverUser = this;
    driver.OnImage = [this](TMps4Driver*, const uint16_t* Data, double PixelSizeX, double PixelSizeY, int32_t Height,
                            int32_t Width, int32_t CcdType) {
        ImageReady(Data, PixelSizeX, PixelSizeY, Height, Width, CcdType);
    };
    driver.OnStateChanged = [this](TMps4Driver*, uint16_t Previous) { DriverStateChanged(Previous); };
    driver.OnError = [](TMps4Driver*, const std::string& Text) { ShowErrorMsg(Text); };
    return true;
}

bool TMpseSensorConnection::DoCloseConnection(bool)
{
    // The driver and its handlers stay in place, so state changes caused by the stop can still
    // reach this connection.
    if (TMps4Driver* driver = SharedMps4Driver(false)) driver->StopXray();
    return true;
}

void TMpseSensorConnection::DoStartXray(uint8_t XrayMode, uint8_t)
{
    TMps4Driver* driver = SharedMps4Driver(false);
    if (driver == nullptr) return;
    // Multiple images and the steps of an image sequence keep the sensor armed after each image.
    driver->SingleImage = XrayMode != 1 && XrayMode != 3;
    // When no request is under way after the call, the device is put back to idle instead of being
    // left waiting for an image.
    if (!driver->StartXray()) SetDeviceAcquireState(this, as_idle);
}

void TMpseSensorConnection::DriverStateChanged(uint16_t PreviousState)
{
    const TMps4Driver* driver = SharedMps4Driver(false);
    if (driver == nullptr) return;
    // The low byte holds the earlier state and the high byte its status: 0x0306 means
    // WaitingForCapture with status 3. The new state and status are read from the driver itself.
    const uint8_t previous = PreviousState & 0xFF;
    const uint8_t sub = driver->SubState();
    switch (driver->State()) {
    case Unloaded: SetDeviceAcquireState(this, as_idle); break;
    case Loaded: SetDeviceAcquireState(this, as_Prepared); break;
    case SessionStarted:
        // The direction of the change decides, and it rests on the numeric order of TMps4State.
        // Coming back from ClosingImage (7) means the work is over, so idle; coming up from Loaded
        // (1) means it is beginning, so prepare. If only the status changed, neither branch
        // applies.
        if (previous > uint8_t(SessionStarted))
            SetDeviceAcquireState(this, as_idle);
        else if (previous < uint8_t(SessionStarted))
            SetDeviceAcquireState(this, as_Prepare);
        break;
    case WaitingForIdle:
    case WaitingForSensorSN: SetDeviceAcquireState(this, as_Prepare); break;
    case ResettingSensor:
        SetDeviceAcquireState(this, as_Prepare);
        SetButtonAppearance(0, clYellow, clBlack, "Resetting sensor. Please wait... (30 seconds)", 0, 0);
        break;
    case WaitingForCapture:
        // Only this status shows the device as ready to expose; while the capture is armed with
        // other statuses the user must not be told so.
        if (sub == Mps4StatusReadyForXray) {
            SetDeviceAcquireState(this, as_expose);
        } else if (sub == Mps4StatusProcessing || sub == Mps4StatusImageDetected) {
            SetDeviceAcquireState(this, kRetrievingImage);
            SetButtonAppearance(0, clNavy, clWhite, Mps4StatusName(sub), 0, 0);
        } else if (sub == 6 || sub == 7) {
            // Statuses 6 and 7 only show a message; the acquire state stays as it was.
            ShowButtonMessage(Mps4StatusName(sub), 0, 0);
        } else {
            SetDeviceAcquireState(this, as_Prepare);
            if (!Mps4StatusName(sub).empty()) SetButtonAppearance(0, clYellow, clBlack, Mps4StatusName(sub), 0, 0);
        }
        break;
    case ClosingImage:
        SetDeviceAcquireState(this, as_Prepare);
        SetButtonAppearance(0, clYellow, clBlack, "Stopping", 0, 0);
        break;
    }
}

void TMpseSensorConnection::ImageReady(const uint16_t* Data, double PixelSizeX, double PixelSizeY, int32_t Height,
                                       int32_t Width, int32_t CcdType)
{
    const TMpseSensor* sensor = ActiveSensor();
    // The type is checked before it is used as an index. An unknown one, such as the driver's
    // initial -1, still gives an image, only without filters.
    const TMpseFilterSettings* filters =
        sensor != nullptr && CcdType >= 0 && CcdType <= 2 ? &sensor->Filters[size_t(CcdType)] : nullptr;
    // The handler gets Height before Width, while MpseImageToDib takes Width first. Both are
    // int32_t, so the compiler would not notice a mix-up.
    HGLOBAL dib = MpseImageToDib(Data, Width, Height, PixelSizeX, filters);
    if (dib == nullptr) return;
    // The host gets a copy in its own block form, so the DIB is freed at once, whether or not the
    // copy succeeded.
    HMXBLOCK block = MxBlockCopyOfGlobal(dib);
    GlobalFree(dib);
    if (block == nullptr) return;
    DeliverImage(block, MxFormatDib, TXrayDeviceCategory::dtIntraOral, PixelSizeX, PixelSizeY, false, 1.0, 0, {}, {},
                 0.0, 1.0, 0.0, 0.0);
}

// ---- the library's driver ----

TMps4DriverEnvironment& SharedMps4DriverEnvironment()
{
    // The driver takes its environment by value, so changes made through this reference count only
    // for a driver created afterwards.
    static TMps4DriverEnvironment environment = DefaultMps4DriverEnvironment();
    return environment;
}

TMps4Driver* SharedMps4Driver(bool Create)
{
    std::unique_ptr<TMps4Driver>& driver = Mps4DriverSlot();
    // With Create false the result may be nullptr, which callers must test; with true it never is,
    // so DoOpenConnection dereferences it directly.
    if (!driver && Create) driver = std::make_unique<TMps4Driver>(SharedMps4DriverEnvironment());
    return driver.get();
}

void FreeSharedMps4Driver()
{
    MpseDriverUser = nullptr;
    // reset empties the slot before it destroys the driver, so a state change reported during
    // destruction finds no shared driver and DriverStateChanged returns early. The next opening
    // creates a new driver.
    Mps4DriverSlot().reset();
}

void ClearMps4DriverHandlers(TMps4Driver& Driver)
{
    Driver.OnImage = nullptr;
    Driver.OnStateChanged = nullptr;
    Driver.OnError = nullptr;
}

}  // namespace orbenta::MxSensCygnus4
