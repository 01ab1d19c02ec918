/*
 * Holds the driver objects, one per supported scanner type, and steers the vendor's scanner
 * control through them. Calls arrive at the list by device type; the driver found there gathers
 * its settings and passes open, close and scan requests to its control, which is made at the first
 * opening. The control answers through the event methods: a new state is stored and passed on, an
 * image goes to the bound handler, and a requested scan ends in the type's own StartScan.
 * StartScan judges by the stored state and scanner status, so both must be current before it runs.
 */
#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <array>
#include <filesystem>
#include <system_error>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "plugins/xray_modules/MxSensDigora/DsdSettingsStore.h"

namespace orbenta::MxSensDigora {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUidKey = "Software\\Soredex\\DSD\\UID";
constexpr const char* kDeviceKeys = "\\Software\\Soredex\\Dsd";
constexpr const char* kMoritaKey = "Software\\JMorita\\Dixeld\\SoftwareAE";
// Three of the codes that DigoraStatusText puts into words: "OK", "Plate inserted" and "Image
// pending".
constexpr int32_t kStatusOk = 1, kStatusPlateInserted = 12, kStatusImagePending = 18;

void ShowError(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

// The Optime's switch Value of the vendor's key.
bool ReadUidSwitch(const std::string& Value)
{
    const std::string key = DsdRegistryKey(HKeyLocalMachine, kUidKey);
    try {
        const IDsdSettingsStore& store = DsdSettingsStore();
        // A missing key reads as false before any value is asked for, so a computer without the
        // vendor's key has the switch off rather than an error.
        return store.KeyExists(key) && DsdValueIsTrue(store.ReadValue(key, Value));
    } catch (const std::exception& e) {
        throw Exception(Format("Error opening registry key '%s': %s", key, e.what()));
    }
}

// Writes the switch when it changes, into the existing key only; errors are logged.
void WriteUidSwitch(const std::string& Value, bool Enabled, const std::string& What, const std::string& Operation)
{
    try {
        // Without the key ReadUidSwitch gives false, so disabling ends here already; enabling goes
        // on and stops at the KeyExists test below.
        if (ReadUidSwitch(Value) == Enabled) return;
        const std::string key = DsdRegistryKey(HKeyLocalMachine, kUidKey);
        IDsdSettingsStore& store = DsdSettingsStore();
        if (!store.KeyExists(key)) return;
        LogDevice((Enabled ? "Enabling " : "Disabling ") + What, llTrace);
        store.WriteValue(key, Value, Enabled ? "1" : "0");
    } catch (const std::exception& e) {
        LogDevice("Error " + Operation + ": " + e.what(), llInfo);
    }
}

// The one owner of the list. Held in a function static, it exists from the first call on and stays
// null until DsdDrivers fills it.
std::unique_ptr<TDsdDrivers>& TheDrivers()
{
    static std::unique_ptr<TDsdDrivers> drivers;
    return drivers;
}

}  // namespace

// ---- the driver ----

TDsdDriver::TDsdDriver(uint8_t DeviceType, std::string Name, std::string RegistryKey)
    : DeviceType(DeviceType), name_(std::move(Name)), registryKey_(std::move(RegistryKey))
{
}

TDsdDriver::~TDsdDriver() = default;

void TDsdDriver::Open(uint8_t Target)
{
    // A control from an earlier opening is kept and used again; SetParentWindow is what drops it.
    if (!control_) control_ = MakeDsdControl(DeviceType, *this);
    // A device type for which no control can be made is only logged, and State stays as it was, so
    // callers look at State to see whether the opening worked.
    if (!control_) {
        LogDevice(Format("No DSD control available for %s", name_), llInfo);
        return;
    }
    // The control gets a fresh copy of the settings at each opening. A field changed on an open
    // driver therefore waits for the next Open, except the patient name, which SetPatientName
    // passes on at once.
    TDsdOpenSettings settings;
    settings.ParentWindow = parentWindow_;
    settings.WorkingDir = WorkingDir;
    settings.EnableTimeout = EnableTimeout;
    settings.FirstTimeout = FirstTimeout;
    settings.NextTimeout = NextTimeout;
    settings.DefaultImageBits = DefaultImageBits;
    settings.DefaultImageFormat = DefaultImageFormat;
    settings.AutoScan = AutoScan;
    settings.Simulation = Simulation;
    settings.PatientName = patientName_;
    settings.UseLocking = UseLocking;
    settings.LockFolder = LockFolder;
    settings.LockOwnerText = LockOwnerText;
    // Read from the settings store at each opening, so an address written by SetIpAddress is in
    // force the next time without further steps.
    settings.IpAddress = GetIpAddress();
    control_->Open(Target, settings);
}

void TDsdDriver::Close(uint8_t Target, bool Force)
{
    if (control_) control_->Close(Target, Force);
}

void TDsdDriver::SetParentWindow(TObHandle Window)
{
    // Both the list and ShowVendorProgram call this freely; the test keeps an unchanged window
    // from closing a working scanner.
    if (Window == parentWindow_) return;
    LogDevice(Format("Setting DSD parent to %x", static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Window))), llInfo);
    parentWindow_ = Window;
    // The close may not finish at once, for example while the scanner is still initializing. The
    // control is then kept, because it still has to bring the scanner down and report it.
    Close(dsdUnloaded, false);
    // The next opening makes the control on the new window.
    if (State == dsdUnloaded) control_.reset();
}

void TDsdDriver::SetPatientName(const std::string& Name)
{
    // Kept even while the driver is closed, since Open hands the stored name over with the other
    // settings.
    patientName_ = Name;
    if (State > dsdLocked && control_) control_->SetPatientName(Name);
}

// Out-of-range values are moved to the nearest limit, not refused: 0 becomes 1 and 60000 becomes
// 50000.
void TDsdDriver::SetFirstDisconnectTimeout(int32_t Seconds) { FirstTimeout = std::clamp(Seconds, DsdMinTimeout, DsdMaxTimeout); }

void TDsdDriver::SetNextDisconnectTimeout(int32_t Seconds) { NextTimeout = std::clamp(Seconds, DsdMinTimeout, DsdMaxTimeout); }

std::string TDsdDriver::GetIpAddress() const { return ReadDsdScIp(registryKey_); }

std::string ReadDsdScIp(const std::string& RegistryKey)
{
    // Without this test an empty key would read "ScIP" from the parent key shared by the device
    // types.
    if (RegistryKey.empty()) return {};
    return DsdSettingsStore()
        .ReadValue(DsdRegistryKey(HKeyLocalMachine, Format("%s\\%s", kDeviceKeys, RegistryKey)), "ScIP")
        .value_or(std::string());
}

void TDsdDriver::SetIpAddress(const std::string& Ip)
{
    // A type without a key of its own has nowhere to store an address, so the call ends without a
    // message.
    if (registryKey_.empty()) return;
    if (Ip.empty()) {
        ShowError(Format("The %s default IP address is not configured.", name_));
        return;
    }
    // An unchanged address is not written again, which also spares a user without write access the
    // error message below.
    if (Ip == GetIpAddress()) return;
    LogDevice(Format("Setting %s IP to %s", name_, Ip), llInfo);
    try {
        DsdSettingsStore().WriteValue(DsdRegistryKey(HKeyLocalMachine, Format("%s\\%s", kDeviceKeys, registryKey_)),
                                      "ScIP", Ip);
    } catch (const std::exception& e) {
        ShowError("Error setting new " + name_ + " IP address:\r\n\r\nUnable to write to registry: " + e.what());
    }
}

void CopyDsdCalibrationFiles(const std::string& Source, const std::string& Target)
{
    // The error code forms keep a missing or unreadable Source from throwing; the loop then simply
    // does not run.
    std::error_code error;
    for (fs::directory_iterator it(Source, error), end; !error && it != end; it.increment(error)) {
        // The extension is compared in lower case, so "A1.D32" is copied as well as "a1.d32".
        // Subfolders are not entered.
        if (!it->is_regular_file(error) || LowerCase(it->path().extension().string()) != ".d32") continue;
        // A code of its own for the copy: a failure put into error would end the loop and leave
        // out the remaining files.
        std::error_code ignored;
        fs::copy_file(it->path(), fs::path(Target) / it->path().filename(), fs::copy_options::overwrite_existing, ignored);
    }
}

bool HasDsdCalibrationFiles(const std::string& Folder)
{
    std::error_code error;
    // Stops at the first match. A folder that cannot be read counts as one without calibration
    // files, which makes the engine copy them in before opening.
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && LowerCase(it->path().extension().string()) == ".d32") return true;
    return false;
}

std::string TDsdDriver::GetTempFolder() const { return DsdTempFolder(DeviceType); }

// OP30 and Pan eXam have folders of their own, and the other types share the last one. The engine
// also uses this as its image folder when no working folder is set.
std::string DsdTempFolder(uint8_t DeviceType)
{
    const std::string common = SystemFolderPath(TSystemFolder::CommonData);
    if (DeviceType == dsdOp30) return common + "/CliniView/Temp/DSD/OP30";
    if (DeviceType == dsdPanExam) return common + "/CliniView/Temp/DSD/Panexam";
    return common + "/Soredex/Digora";
}

void TDsdDriver::ExportCalibrationFiles(const std::string& Folder) const
{
    const fs::path source = GetTempFolder();
    std::error_code error;
    // Tested first because copying from a missing folder would end silently, and the user would
    // take the export for done.
    if (!fs::is_directory(source, error)) {
        ShowError("No calibration files found");
        return;
    }
    CopyDsdCalibrationFiles(source.string(), Folder);
}

void TDsdDriver::ImportCalibrationFiles(const std::string& Folder) const
{
    const fs::path target = GetTempFolder();
    std::error_code ignored;
    // A folder that cannot be made fails every copy, which is skipped.
    fs::create_directories(target, ignored);
    CopyDsdCalibrationFiles(Folder, target.string());
}

void TDsdDriver::DsdStateReported(uint8_t NewState)
{
    const uint8_t old = State;
    // A repeated state is dropped, so the handler sees real changes only.
    if (NewState == old) return;
    // Stored before the handler runs, so code called from it already finds the new State; the old
    // one is passed along as an argument.
    State = NewState;
    if (OnStateChange) OnStateChange(*this, DeviceType, old, NewState);
}

void TDsdDriver::DsdCountdownReported(int32_t Seconds)
{
    if (OnCountdown) OnCountdown(Seconds);
}

void TDsdDriver::DsdImageReported(const TDsdImageParms& Params)
{
    // The handler has to take the image during this call, because the engine discards it as soon
    // as the call returns. Without a handler the image is lost.
    if (!OnImage) return;
    try {
        OnImage(*this, DeviceType, Params);
    } catch (const std::exception& e) {
        ShowError(std::string("Error reading DSD ImageData\r\n\r\n") + e.what());
    }
}

int32_t TDsdDriver::ActivateScan(int32_t Mode)
{
    LogDevice(Format("Dsd.ActivateScan(%d)", Mode), llInfo);
    // Without a control the result is 0, which is no success code: ReportScanResult would show it
    // as "Unknown status code: 0".
    return control_ ? control_->ActivateScan(Mode) : 0;
}

bool TDsdDriver::ActivateSetup()
{
    if (!control_) return false;
    control_->ActivateSetup(0);
    return true;
}

bool TDsdDriver::ActivateService()
{
    if (!control_) return false;
    control_->ActivateSM(0);
    return true;
}

bool TDsdDriver::ReportScanResult(int32_t Status) const
{
    if (Status == kStatusOk) return true;
    ShowError(Format("%s error: %s", name_, DigoraStatusText(Status)));
    return false;
}

// ---- the device drivers ----

TDsdFmxDriver::TDsdFmxDriver() : TDsdDriver(dsdFmx, "FMX", "FMX") {}

void TDsdFmxDriver::StartScan()
{
    // The status test makes a request without a plate a silent no-op. The engine reports the
    // scanner status before it requests a scan, so the value is current here.
    if (State <= dsdLocked || ScannerStatus != kStatusPlateInserted) return;
    if (UseBrightness) LogDevice(Format("Using brightness %d", Brightness), llTrace);
    // The brightness travels in the upper 16 bits and the lowest bit marks it as given: 300
    // becomes 300 * 65536 + 1 = 19660801. Without brightness the mode is 0.
    ReportScanResult(ActivateScan(UseBrightness ? (int32_t(Brightness) << 16) + 1 : 0));
}

TDsdPctDriver::TDsdPctDriver() : TDsdDriver(dsdPct, "PCT", "PCT")
{
    // Replaces the base defaults of 16 bits and raw format. Open passes the pair on, and the
    // engine applies it once the scanner has opened.
    DefaultImageBits = 8;
    DefaultImageFormat = DsdFormatBitmap;
}

void TDsdPctDriver::StartScan()
{
    if (State <= dsdLocked) return;
    // The status picks the step: a plate that has been inserted and an image that is waiting need
    // different modes. Any other status starts nothing.
    if (ScannerStatus == kStatusPlateInserted)
        ReportScanResult(ActivateScan(8192));
    else if (ScannerStatus == kStatusImagePending)
        ReportScanResult(ActivateScan(4096));
}

TDsdPdcDriver::TDsdPdcDriver() : TDsdDriver(dsdExcelD, "Excel-D", "Excel-D") {}

void TDsdPdcDriver::SendTestImage()
{
    // This type has no StartScan of its own, so a scan request from the engine does nothing here;
    // the test image is started only by this direct call.
    if (State > dsdLocked && ParentWindow() != nullptr)
        ActivateScan(2);
    else
        ShowError("Cannot send test image when driver is not opened");
}

TDsdOptimeDriver::TDsdOptimeDriver() : TDsdDriver(dsdOptime, "Optime", "Optime") {}

bool TDsdOptimeDriver::GetMultiConnectEnabled() const { return ReadUidSwitch("MCmode"); }

void TDsdOptimeDriver::SetMultiConnectEnabled(bool Enabled)
{
    WriteUidSwitch("MCmode", Enabled, "MultiConnect", "SetMultiConnectEnabled");
}

bool TDsdOptimeDriver::GetStitchingEnabled() const { return ReadDsdStitchMode(); }

bool ReadDsdStitchMode() { return ReadUidSwitch("StitchMode"); }

void TDsdOptimeDriver::SetStitchingEnabled(bool Enabled)
{
    WriteUidSwitch("StitchMode", Enabled, "stitching", "SetStitchingEnabled");
}

TDsdCranexDDriver::TDsdCranexDDriver() : TDsdDriver(dsdCranexD, "Cranex-D", "Cranex-D") {}

void TDsdCranexDDriver::StartScan()
{
    // Unlike the FMX and PCT drivers this one does not look at the plate status; an open driver is
    // enough.
    if (State <= dsdLocked) return;
    if (ReportScanResult(ActivateScan(65536))) LogDevice("ActivateScan successful.", llTrace);
}

// ---- the list ----

TDsdDrivers::TDsdDrivers()
{
    // For these types the one name serves both in messages and as the registry key, so changing it
    // also moves the place where the IP address is looked up.
    const auto plain = [this](uint8_t Type, const char* Name) {
        drivers_.push_back(std::make_unique<TDsdDriver>(Type, Name, Name));
    };
    // The types with behaviour of their own need their own class here, or FindDriverOf would give
    // null for them. The order has no effect, as lookups go by DeviceType.
    drivers_.push_back(std::make_unique<TDsdFmxDriver>());
    drivers_.push_back(std::make_unique<TDsdOptimeDriver>());
    plain(dsdExpress, "Express");
    plain(dsdPspix, "PSPIX");
    plain(dsdScanExam, "Scan eXam");
    plain(dsdScanExamOne, "Scan eXam One");
    drivers_.push_back(std::make_unique<TDsdPdcDriver>());
    drivers_.push_back(std::make_unique<TDsdPctDriver>());
    plain(dsdCranexNovus, "Cranex-Novus");
    drivers_.push_back(std::make_unique<TDsdCranexDDriver>());
    plain(dsdOp30, "OP30");
    plain(dsdToto, "Toto");
    plain(dsdSnapshot, "Snapshot");
    plain(dsdPanExam, "Pan eXam");
    plain(dsdCranexNovusE, "Cranex-Novus E");
    plain(dsdExpressOrigo, "Express Origo");
}

TDsdDriver* TDsdDrivers::FindDriver(uint8_t DeviceType) const
{
    TDsdDriver* driver = FindDriverQuiet(DeviceType);
    // The lookup has already logged the unknown type; this adds the message for the user.
    if (driver == nullptr) ShowError(Format("Unknown DSD device %d", DeviceType));
    return driver;
}

TDsdDriver* TDsdDrivers::FindDriverQuiet(uint8_t DeviceType) const
{
    for (const auto& driver : drivers_)
        if (driver->DeviceType == DeviceType) return driver.get();
    LogDevice(Format("Unknown DSD device %d", DeviceType), llInfo);
    return nullptr;
}

void TDsdDrivers::StartScan(uint8_t DeviceType) const
{
    TDsdDriver* driver = FindDriverQuiet(DeviceType);
    // Closed drivers are passed over here, so the empty StartScan of the plain types and the
    // checks in the others only see open ones.
    if (driver != nullptr && driver->State > dsdLocked) driver->StartScan();
}

uint8_t TDsdDrivers::GetState(uint8_t DeviceType) const
{
    const TDsdDriver* driver = FindDriver(DeviceType);
    return driver != nullptr ? driver->State : uint8_t(dsdUnloaded);
}

void TDsdDrivers::SetParentWindow(TObHandle Window)
{
    if (Window == parentWindow_) return;
    parentWindow_ = Window;
    // Each driver compares the window with its own again, so one that already has it is left open.
    for (const auto& driver : drivers_) driver->SetParentWindow(Window);
}

void TDsdDrivers::Activate(uint8_t DeviceType, uint8_t State) const
{
    if (TDsdDriver* driver = FindDriver(DeviceType)) {
        // ShowVendorProgram can have moved this one driver to another window, so the list's window
        // is set again before opening.
        driver->SetParentWindow(parentWindow_);
        driver->Open(State);
    }
}

void TDsdDrivers::Deactivate(uint8_t DeviceType, uint8_t State) const
{
    if (TDsdDriver* driver = FindDriver(DeviceType)) driver->Close(State, false);
}

std::string TDsdDrivers::GetDeviceIp(uint8_t DeviceType) const
{
    const TDsdDriver* driver = FindDriverQuiet(DeviceType);
    return driver != nullptr ? driver->GetIpAddress() : std::string();
}

void TDsdDrivers::SetDeviceIp(uint8_t DeviceType, const std::string& Ip) const
{
    if (TDsdDriver* driver = FindDriverQuiet(DeviceType)) driver->SetIpAddress(Ip);
}

void TDsdDrivers::CloseDriver(uint8_t DeviceType, uint8_t Target) const
{
    TDsdDriver* driver = FindDriverQuiet(DeviceType);
    if (driver == nullptr) return;
    // The close can take several scanner status changes to finish, and those arrive through the
    // event loop, which is why the wait has to keep it running.
    driver->Close(Target, false);
    // Nothing reports a state without a control.
    while (driver->State > Target && driver->HasControl())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void TDsdDrivers::ShowSetup(uint8_t DeviceType, TObHandle ParentWindow) const
{
    ShowVendorProgram(DeviceType, ParentWindow, true);
}

void TDsdDrivers::ShowService(uint8_t DeviceType, TObHandle ParentWindow) const
{
    ShowVendorProgram(DeviceType, ParentWindow, false);
}

void TDsdDrivers::ShowVendorProgram(uint8_t DeviceType, TObHandle ParentWindow, bool Setup) const
{
    using namespace std::chrono;
    TDsdDriver* driver = FindDriverQuiet(DeviceType);
    if (driver == nullptr) return;
    if (ParentWindow != driver->ParentWindow()) {
        // Waiting for the full close first lets SetParentWindow find the driver unloaded and drop
        // the control, so the opening below starts on the new window.
        CloseDriver(DeviceType, dsdUnloaded);
        driver->SetParentWindow(ParentWindow);
    }
    driver->Open(dsdOpened);
    // At or below dsdLocked the scanner did not open, or the device lock is still being awaited,
    // so there is nothing to show a vendor program for.
    if (driver->State <= dsdLocked) return;
    const auto start = steady_clock::now();
    const auto waitWhile = [&](uint8_t State, milliseconds Limit) {
        // The wait ends when the state changes in any direction, the control goes or the limit is
        // reached. Both limits count from the same start.
        while (driver->State == State && driver->HasControl() && steady_clock::now() - start < Limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    if (driver->State == dsdOpened) LogDevice("Waiting until driver is connected..", llInfo);
    waitWhile(dsdOpened, milliseconds(15000));
    if (driver->State == dsdOpened) {
        ShowError(Format("Timeout waiting for device '%s' to change status", driver->Name()));
        return;
    }
    // Only the setup gives a disconnected scanner more time; when the time is up the setup is
    // opened all the same.
    if (Setup) waitWhile(dsdDisconnected, milliseconds(7000));
    LogDevice("Finished waiting for driver.", llInfo);
    try {
        if (Setup)
            driver->ActivateSetup();
        else
            driver->ActivateService();
    } catch (const std::exception& e) {
        // A failing service start is left to the caller, while a failing setup start ends in a
        // message.
        if (!Setup) throw;
        ShowError(std::string("Error activating DSD setup: ") + e.what());
    }
}

TDsdDrivers& DsdDrivers()
{
    std::unique_ptr<TDsdDrivers>& drivers = TheDrivers();
    // Made on demand, so a call after FreeDsdDrivers builds a new list with default settings and
    // no handlers. ExistingDsdDrivers is the way to ask without creating one.
    if (!drivers) drivers = std::make_unique<TDsdDrivers>();
    return *drivers;
}

TDsdDrivers* ExistingDsdDrivers() { return TheDrivers().get(); }

void FreeDsdDrivers() { TheDrivers().reset(); }

bool DisableMoritaEmbossFilter()
{
    try {
        const std::string key = DsdRegistryKey(HKeyCurrentUser, kMoritaKey);
        IDsdSettingsStore& store = DsdSettingsStore();
        // The values are written one after the other; if one fails, those before it stay written
        // and the result is false.
        for (const char* value : {"iAdditionalFilterForPanorama", "bCephaloFilter", "bPanoramaFilter"})
            store.WriteValue(key, value, "0");
        return true;
    } catch (const std::exception& e) {
        LogDevice(std::string("Error disabling Morita emboss filter in registry: ") + e.what(), llInfo);
        return false;
    }
}

std::string DigoraStatusText(int32_t Code)
{
    static constexpr std::array<const char*, 20> texts = {
        "OK",
        "Bad parameter",
        "System error",
        "Driver already opened",
        "Invalid image file path",
        "Driver not opened",
        "Initializing",
        "Disconnected",
        "Connected",
        "Setting up",
        "Image readout",
        "Plate inserted",
        "Scanner error",
        "Cancelled",
        "Not supported",
        "I/O driver error (no interface card)",
        "DFW is not licensed",
        "Image pending",
        "Erasing plate/Remove plate",
        "Device does not have IP address",
    };
    if (Code == 30) return "Scan started";
    // The codes count from 1 and the table from 0: code 12 takes entry 11, "Plate inserted". Codes
    // such as 0 or 21 fall through to the text with the number.
    if (Code >= 1 && Code <= static_cast<int32_t>(texts.size())) return texts[static_cast<size_t>(Code - 1)];
    return "Unknown status code: " + std::to_string(Code);
}

}  // namespace orbenta::MxSensDigora
