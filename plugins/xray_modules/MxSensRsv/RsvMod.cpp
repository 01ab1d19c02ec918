/*
 * Connects the program to the RSV HD sensor box, wireless or USB, and registers the RSV module
 * with its connections, sensors and detection. A connection opens by copying the active sensor's
 * settings into a driver shared by the whole library, installing its own handlers there and
 * climbing the driver's states. State changes come back through those handlers and become acquire
 * states; a finished image arrives as a BMP file, which is turned into a DIB block and delivered
 * to the host. Opening with a configured sensor needs a non-zero FirmwareVersion, which a
 * successful information query on the sensor stores. As the drivers outlive single connections,
 * handlers and ownership must be settled whenever a connection is destroyed.
 */
#include "plugins/xray_modules/MxSensRsv/RsvMod.h"

#include <filesystem>

#include "acquisition/blocks/MxBlockCopies.h"
#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/ImageFileHelpers.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/driver_packages/common/e2vio/E2vIoSdk.h"
#include "plugins/driver_packages/common/e2vio/E2vIoXrayUsbDrv.h"
#include "plugins/xray_modules/MxSensRsv/E2vUsbMod.h"
#include "plugins/xray_modules/MxSensRsv/RsvHdCfgFrames.h"

namespace orbenta::MxSensRsv {
namespace {

// The acquire state shown while an image is being captured, sent or read; both kinds of box use
// it.
constexpr uint8_t kBoxImageArriving = 6;

// The wireless connection whose handlers the library's box driver holds.
const TXRayDeviceInfo* BoxDriverOwner = nullptr;

void LogLine(const std::string& Text) { LogDevice(Text, llInfo); }

// Takes the error_code overload so that a failed removal does not throw: the call stands outside
// the try block of a driver handler, where an exception would run on into the driver. A failure is
// dropped without a log line.
void RemoveFile(const std::string& FileName)
{
    std::error_code error;
    std::filesystem::remove(FileName, error);
}

}  // namespace

// Loads the file into a global DIB, stamps the resolution into its header, copies it into a host
// block and delivers that. The DIB belongs to this function and is freed once the copy has been
// tried, whether or not it succeeded. False means that nothing was delivered: either the file did
// not load, which is logged, or no block could be made, which is not.
bool DeliverRsvHdBitmap(TXRayDeviceInfo& Connection, const std::string& FileName, double PixelSize)
{
    HGLOBAL dib = nullptr;
    TDateTime date = 0;
    if (!LoadDibFromBitmapFile(FileName, dib, false, date) || dib == nullptr) {
        LogLine("The RSV-HD image is no bitmap: " + FileName);
        return false;
    }
    {
        // The inner scope ends the lock before the handle is copied and freed below. The
        // resolution is overwritten from PixelSize, whatever the file said: 19 micrometres give
        // about 1,000,000 / 19 = 52,632 pixels per metre on both axes.
        const TLockedDib locked(dib);
        if (TBitmapInfoHeader* header = locked.Info())
            header->biXPelsPerMeter = header->biYPelsPerMeter = MicronsToPixelsPerMeter(PixelSize);
    }
    HMXBLOCK block = MxBlockCopyOfGlobal(dib);
    GlobalFree(dib);
    if (block == nullptr) return false;
    Connection.DeliverImage(block, MxFormatDib, Connection.Module->DeviceCategory, PixelSize, PixelSize, false, 1.0, 0,
                            {}, {}, 0.0, 1.0, 0.0, 0.0);
    return true;
}

// ---- the wireless box ----

TRsvHdWirelessConnection::TRsvHdWirelessConnection(TXRayModule* Module) : TXRayDeviceInfo(Module)
{
    DeviceName = "RsvHd";
    Description = "RSVHD wireless Sensor";
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtIntraOral);
}

// Frees the shared driver when this connection holds its handlers or when nobody does. The
// handlers capture the connection's address, so a driver left with them would call a destroyed
// object.
TRsvHdWirelessConnection::~TRsvHdWirelessConnection()
{
    // Another connection (a module's copy) may drive the box meanwhile: its driver stays.
    if (BoxDriverOwner != nullptr && BoxDriverOwner != this) return;
    BoxDriverOwner = nullptr;
    TRsvHdDriver::FreeShared();
}

// Settings go into the driver before the climb, since the climb is what uses the port. A missing
// firmware version or an exception from the climb is shown to the user and answered with false;
// the handlers stay installed in both cases, and the destructor deals with them.
bool TRsvHdWirelessConnection::DoOpenConnection()
{
    // The handlers are this connection's at every open: a driver made by another connection of the
    // library (a module's copy) would hand the image to that one.
    TRsvHdDriver* driver = &TRsvHdDriver::Shared();
    BoxDriverOwner = this;
    driver->OnStateChanged = [this](TRsvHdDriver& Driver) { DriverStateChanged(Driver); };
    driver->OnModuleStatusChanged = [](TRsvHdDriver&) {};
    driver->OnAcquireStateChanged = [this](TRsvHdDriver& Driver) { AcquireStateChanged(Driver); };
    driver->OnLog = [](TRsvHdDriver&, const std::string& Text) { LogLine(Text); };
    // With an active instance of another class, or none, the cast gives null and the driver keeps
    // the port, retries and protocol it already had.
    if (auto* sensor = dynamic_cast<TRsvHdWirelessSensor*>(ActiveInstance)) {
        driver->Port = sensor->RsvHdBtCommPort;
        driver->Retries = sensor->RsvHdRetries;
        // 0 means that the box has never been asked for its revision. Without it the protocol
        // below cannot be chosen, so opening stops here until ReadRsvHdInfo has succeeded or a
        // stored value has been loaded.
        if (sensor->FirmwareVersion == 0) {
            AppMessageDlg(FirmwareNotSetText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
            return false;
        }
        // Revision 0x31F gives the old protocol, 0x320 and 0x321 the new one.
        driver->OldProtocol = sensor->FirmwareVersion < RsvHdNewProtocolRevision;
    }
    try {
        driver->ClimbTo(RSVHD_ACQSTARTED);
    } catch (const std::exception& e) {
        AppMessageDlg(std::string("Error starting RVGHD sensor: ") + e.what(), TMsgDlgType::mtError,
                      {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    return true;
}

// Uses SharedIfAny so that closing does not create a driver just to take it down. A failing
// descent is logged and the connection still counts as closed.
bool TRsvHdWirelessConnection::DoCloseConnection(bool)
{
    if (TRsvHdDriver* driver = TRsvHdDriver::SharedIfAny()) try {
            driver->DescendTo(RSVHD_LIBUNLOADED);
        } catch (const std::exception& e) {
            LogLine(e.what());
        }
    return true;
}

// Runs inside the driver's state callback. On RSVHD_IMAGEREADY the image is fetched, delivered and
// its file removed before the callback returns, so the driver waits for the host's handling of the
// image.
void TRsvHdWirelessConnection::DriverStateChanged(TRsvHdDriver& Driver)
{
    switch (Driver.State()) {
    case RSVHD_CAPTURINGIMAGE:
    case RSVHD_SENDINGIMAGE: SetAcquireState(kBoxImageArriving); break;
    case RSVHD_IMAGEREADY: {
        SetAcquireState(kBoxImageArriving);
        // In the user's private temporary folder, made for this image alone.
        const std::string file = GetUniqueTempFileName("RSV", ".bmp");
        try {
            // Starts at the standard pixel size; GetImage takes the variable by reference and may
            // put another value there, which then goes with the image.
            double pixelSize = RsvHdPixelSize;
            Driver.GetImage(file, pixelSize);
            DeliverRsvHdBitmap(*this, file, pixelSize);
        } catch (const std::exception& e) {
            // A failed transfer ends as a log line, so that the file is still removed and the
            // state still returns to idle.
            LogLine(e.what());
        }
        RemoveFile(file);
        SetAcquireState(as_idle);
        break;
    }
    default: break;
    }
}

// Follows the acquisition, as distinct from the box states handled in DriverStateChanged: starting
// becomes prepare, started becomes expose and stopped becomes idle. Other values leave the acquire
// state as it is.
void TRsvHdWirelessConnection::AcquireStateChanged(TRsvHdDriver& Driver)
{
    switch (Driver.AcquireState()) {
    case RSVHDACQ_STOPPED: SetAcquireState(as_idle); break;
    case RSVHDACQ_STARTING: SetAcquireState(as_Prepare); break;
    case RSVHDACQ_STARTED: SetAcquireState(as_expose); break;
    default: break;
    }
}

TRsvHdWirelessSensor::TRsvHdWirelessSensor(TXRayModule* Module, bool ShowError)
    : TXRayDeviceInstance(Module, ShowError, RsvHdWirelessDeviceID)
{
}

// Resets the connection settings; FirmwareVersion is left alone and so keeps a revision that was
// already read.
void TRsvHdWirelessSensor::InitDefaults()
{
    RsvHdBtCommPort = 0;
    RsvHdRetries = 5;
}

// A source of another class passes on its base part, and the fields here keep their values. A
// field added to this class must also be added here and in LoadSettings and SaveSettings, or
// copies and stored configurations lose it.
void TRsvHdWirelessSensor::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    if (auto* sensor = dynamic_cast<TRsvHdWirelessSensor*>(&Source)) {
        RsvHdBtCommPort = sensor->RsvHdBtCommPort;
        RsvHdRetries = sensor->RsvHdRetries;
        FirmwareVersion = sensor->FirmwareVersion;
    }
}

void TRsvHdWirelessSensor::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    RsvHdBtCommPort = Ini.ReadInteger(section, "RsvHdBtCommPort", 0);
    RsvHdRetries = Ini.ReadInteger(section, "RsvHdRetries", 5);
    // A configuration without this key gives 0, with which DoOpenConnection refuses to open.
    FirmwareVersion = Ini.ReadInteger(section, "FirmwareVersion", 0);
}

void TRsvHdWirelessSensor::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    Ini.WriteInteger(section, "RsvHdBtCommPort", RsvHdBtCommPort);
    Ini.WriteInteger(section, "RsvHdRetries", RsvHdRetries);
    Ini.WriteInteger(section, "FirmwareVersion", FirmwareVersion);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TRsvHdWirelessSensor::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TRsvHDWirelessSensorCfgFrame>(Owner);
}

// Reuses the shared driver when there is one, so that no second driver is set up beside it.
// Otherwise a temporary one does the query and is destroyed on return, which leaves no shared
// driver behind. On failure FirmwareVersion keeps its old value.
bool TRsvHdWirelessSensor::ReadRsvHdInfo(std::string& Text)
{
    std::unique_ptr<TRsvHdDriver> temporary;
    TRsvHdDriver* driver = TRsvHdDriver::SharedIfAny();
    if (driver == nullptr) {
        temporary = std::make_unique<TRsvHdDriver>();
        temporary->OnLog = [](TRsvHdDriver&, const std::string& Line) { LogLine(Line); };
        driver = temporary.get();
    }
    driver->Port = RsvHdBtCommPort;
    driver->Retries = RsvHdRetries;
    int32_t revision = 0;
    const bool done = driver->GetInfo(revision, Text);
    if (done) FirmwareVersion = revision;
    return done;
}

// ---- the USB box ----

TRsvHdUsbConnection::TRsvHdUsbConnection(TXRayModule* Module) : TXRayDeviceInfo(Module)
{
    DeviceName = "RSVHD USB";
    Description = "RSVHD USB Sensor";
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtIntraOral);
}

// Drops the handlers, which capture this connection's address, but leaves the driver itself alive
// until ReleaseRsvDrivers.
TRsvHdUsbConnection::~TRsvHdUsbConnection()
{
    if (TRsvUsbDriver* driver = TRsvUsbDriver::SharedIfAny()) {
        driver->OnStateChanged = nullptr;
        driver->OnImage = nullptr;
    }
}

// Handlers are installed before the climb so that the states passed on the way up already reach
// DriverStateChanged.
bool TRsvHdUsbConnection::DoOpenConnection()
{
    TRsvUsbDriver& driver = TRsvUsbDriver::Shared();
    driver.OnStateChanged = [this](TRsvUsbDriver&, int32_t OldState, int32_t NewState) {
        DriverStateChanged(OldState, NewState);
    };
    driver.OnImage = [this](TRsvUsbDriver&, const std::string& FileName, double PixelSize) {
        ImageReady(FileName, PixelSize);
    };
    if (auto* sensor = dynamic_cast<TRsvHdUsbSensor*>(ActiveInstance)) {
        driver.Port = sensor->RsvUsbPortNumber;
        driver.Retries = sensor->RsvUsbRetries;
        driver.SdkPath = sensor->RsvSdkPath;
        if (sensor->FirmwareVersion == 0) {
            ShowErrorMsg(FirmwareNotSetText);
            return false;
        }
    }
    try {
        driver.ClimbTo(ruWaitingForMessages);
    } catch (const std::exception& e) {
        AppMessageDlg(std::string("Error starting RVGHD sensor: ") + e.what(), TMsgDlgType::mtError,
                      {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
    // The climb can stop early without throwing, so the state reached decides. A stop at
    // ruDeviceOpened (2) gives false; ruWaitingForMessages (4) or a module state above it gives
    // true.
    return driver.State() >= ruWaitingForMessages;
}

bool TRsvHdUsbConnection::DoCloseConnection(bool)
{
    if (TRsvUsbDriver* driver = TRsvUsbDriver::SharedIfAny()) {
        // As the new target is the lowest state, this call serves to lower the upper target. From
        // ruWaitingForMessages the loop then needs its four steps: 4 to 3, 2, 1 and 0. The bound
        // keeps a driver that does not come down from holding the program in the loop.
        driver->ClimbTo(ruUnloaded);
        for (int step = 0; step < 4 && driver->State() > ruUnloaded; ++step) driver->DescendTo(ruUnloaded);
    }
    return true;
}

// In the range from ruLoaded to ruWaitingForMessages the direction decides: 2 to 3 is a climb and
// shows prepare, 3 to 2 is a descent and shows idle. Above that range the new state alone counts,
// and states not named here, such as ruModuleStandby, show idle.
void TRsvHdUsbConnection::DriverStateChanged(int32_t OldState, int32_t NewState)
{
    if (NewState >= ruLoaded && NewState <= ruWaitingForMessages)
        SetAcquireState(OldState < NewState ? as_Prepare : as_idle);
    else if (NewState == ruModuleTriggerWait)
        SetAcquireState(as_expose);
    else if (NewState == ruModuleCapturing || NewState == ruModuleImageReady)
        SetAcquireState(kBoxImageArriving);
    else
        SetAcquireState(as_idle);
}

// The file is the driver's and is not removed here. The result is dropped, so a file that is no
// bitmap leaves just the log line of DeliverRsvHdBitmap.
void TRsvHdUsbConnection::ImageReady(const std::string& FileName, double PixelSize)
{
    DeliverRsvHdBitmap(*this, FileName, PixelSize);
}

TRsvHdUsbSensor::TRsvHdUsbSensor(TXRayModule* Module, bool ShowError)
    : TXRayDeviceInstance(Module, ShowError, RsvHdUsbDeviceID)
{
}

void TRsvHdUsbSensor::InitDefaults()
{
    RsvUsbPortNumber = 0;
    RsvUsbRetries = 5;
    RsvSdkPath.clear();
}

void TRsvHdUsbSensor::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    if (auto* sensor = dynamic_cast<TRsvHdUsbSensor*>(&Source)) {
        RsvUsbPortNumber = sensor->RsvUsbPortNumber;
        RsvUsbRetries = sensor->RsvUsbRetries;
        FirmwareVersion = sensor->FirmwareVersion;
        RsvSdkPath = sensor->RsvSdkPath;
    }
}

void TRsvHdUsbSensor::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    RsvUsbPortNumber = Ini.ReadInteger(section, "RsvUsbPortNumber", 0);
    RsvUsbRetries = Ini.ReadInteger(section, "RsvUsbRetries", 5);
    FirmwareVersion = Ini.ReadInteger(section, "FirmwareVersion", 0);
    RsvSdkPath = Ini.ReadString(section, "RsvSdkPath", "");
}

void TRsvHdUsbSensor::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    Ini.WriteInteger(section, "RsvUsbPortNumber", RsvUsbPortNumber);
    Ini.WriteInteger(section, "RsvUsbRetries", RsvUsbRetries);
    Ini.WriteInteger(section, "FirmwareVersion", FirmwareVersion);
    Ini.WriteString(section, "RsvSdkPath", RsvSdkPath);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TRsvHdUsbSensor::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TRsvHdUsbCfgFrame>(Owner);
}

// Unlike ReadRsvHdInfo, this creates the shared driver when there is none and leaves it in place
// afterwards. The sensor's port, retries and SDK name overwrite those the driver had.
bool TRsvHdUsbSensor::GetInfo(std::string& Text)
{
    TRsvUsbDriver& driver = TRsvUsbDriver::Shared();
    driver.Port = RsvUsbPortNumber;
    driver.Retries = RsvUsbRetries;
    driver.SdkPath = RsvSdkPath;
    int32_t revision = 0;
    const bool done = driver.GetInfo(revision, Text);
    if (done) FirmwareVersion = revision;
    return done;
}

// ---- module ----

TRsvModule::TRsvModule(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    ModuleOpenMode = 1;
    DeviceStartMode = 1;
    UsesAllDevices = false;
    PollMode = 0;
    XrayTriggerMode = 2;
    // The vendor libraries lie in their SDK folders; the search path is never changed for them.
    NeedsModulePath = true;
    StoresCategory = false;
    DeviceCategory = TXrayDeviceCategory::dtIntraOral;
    DevicesInfo.Add(std::make_unique<TRsvHdWirelessConnection>(this));
    DevicesInfo.Add(std::make_unique<TRsv3UsbConnection>(this));
}

// The order is the meaning: 2 bitewings and 4 x 8 teeth make 34 entries. Tooth 24 stands at index
// 2 + 8 + 3 = 13 and gets 3; tooth 36 stands at 2 + 16 + 5 = 23 and also gets 3.
TDefaultRotations TRsvModule::GetToothDefaults()
{
    // Bitewings left, right; then per quadrant the teeth 1 to 8.
    return {3, 1,                       //
            0, 0, 0, 1, 1, 1, 1, 1,     // 11-18
            0, 0, 0, 3, 3, 3, 3, 3,     // 21-28
            2, 2, 2, 3, 3, 3, 3, 3,     // 31-38
            2, 2, 2, 1, 1, 1, 1, 1};    // 41-48
}

void TRsvModule::DoClose()
{
    if (E2vIo::TE2vIoXrayUsbDriver* driver = E2vIo::TE2vIoXrayUsbDriver::SharedIfAny())
        driver->DescendTo(E2vIo::exrLoaded);
}

// The strings are the IDs stored with configured sensors, so changing one makes existing
// configurations unknown. An unknown ID gives null, which the caller has to expect.
std::unique_ptr<TXRayDeviceInstance> TRsvModule::MakeDeviceInstance(const std::string& DeviceID)
{
    if (DeviceID == RsvHdWirelessDeviceID) return std::make_unique<TRsvHdWirelessSensor>(this, true);
    if (DeviceID == RsvHdUsbDeviceID) return std::make_unique<TRsvHdUsbSensor>(this, true);
    if (DeviceID == Rsv3DeviceID) return std::make_unique<TRsv3UsbSensor>(this, true);
    return nullptr;
}

// Answers false without a configuration, without the installed library or after an exception,
// which is logged. The sensor is built with ShowError false, unlike those of MakeDeviceInstance,
// and is handed over to OfferDetectedInstance, whose answer is returned.
bool TRsvModule::DoDetectDevices(IInformConfig* Config)
{
    try {
        // Only the installation's RSV3 library counts, never one on the search path.
        if (Config == nullptr || !TVendorLibrary(E2vIo::Rsv3SdkFolder, E2vIo::Rsv3SdkFile).IsInstalled()) return false;
        auto sensor = std::make_unique<TRsv3UsbSensor>(this, false);
        return OfferDetectedInstance(std::move(sensor), *Config);
    } catch (const std::exception& e) {
        LogLine(e.what());
        return false;
    }
}

bool TRsvModule::DoInstallDriver(IInformConfig*, const std::string&, const std::string&)
{
    LogLine("RSV3 driver installation: the vendor's files are installed with the vendor's SDK package, nothing is "
            "copied by the program");
    return false;
}

void ReleaseRsvDrivers()
{
    // Cleared before the driver goes, so that a connection destroyed later does not take a stale
    // owner for a living one.
    BoxDriverOwner = nullptr;
    TRsvHdDriver::FreeShared();
    TRsvUsbDriver::FreeShared();
    E2vIo::TE2vIoXrayUsbDriver::FreeShared();
}

}  // namespace orbenta::MxSensRsv
