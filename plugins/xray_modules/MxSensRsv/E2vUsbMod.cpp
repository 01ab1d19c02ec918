/*
 * Connects the shared E2V driver to the host and keeps the settings of a configured sensor.
 * Opening the connection installs two callbacks, hands the active sensor's settings to the driver
 * and lets it climb until it waits for an image. State changes then come back as acquire states,
 * and pixels are filtered, turned into a DIB block and delivered. A simulated exposure joins the
 * same path at ImageReceived, without the driver. The sensor class loads and saves its values
 * under prefixed keys and creates the frame that edits them.
 */
#include "plugins/xray_modules/MxSensRsv/E2vUsbMod.h"

#include <cstdlib>
#include <vector>

#include "acquisition/blocks/MxBlockCopies.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/driver_packages/common/e2vio/E2vIoXrayUsbDrv.h"
#include "plugins/xray_modules/MxSensRsv/E2vUsbInstCfgFrame.h"
#include "plugins/xray_modules/MxSensRsv/Rsv3Image.h"

namespace orbenta::MxSensRsv {

using E2vIo::TE2vIoXrayUsbDriver;

namespace {

// Acquire state reported while the driver is in exrXrayDetected or exrLoadingImage.
constexpr uint8_t kImageArriving = 6;

// Names of the parameters in the settings, in index order. They are part of stored data: with a
// changed spelling, "BiningMode" included, values saved before are no longer found and the
// defaults apply.
const char* const ParameterKeys[E2vIo::SensorParameterCount] = {
    "IntegerMode", "IntegrationTime", "BiningMode", "TriggerMode", "TriggeringLevel",
    "ChainOffsetSelection", "ManualChainOffset", "AutoRearm", "Gain"};

// The key is prefix, name and set number, so the gain of the second set is stored as prefix +
// "Gain2". A missing key gives -1, the "Default" of the frame, except for gain (index 8), where it
// gives 1.
void ReadParameters(const TCustomIniFile& Ini, const std::string& Section, const std::string& Prefix,
                    const std::string& Set, E2vIo::TE2vSensorParameters& Parameters)
{
    for (int i = 0; i < E2vIo::SensorParameterCount; ++i)
        Parameters.Value(i) = Ini.ReadInteger(Section, Prefix + ParameterKeys[i] + Set, i == 8 ? 1 : -1);
}

void WriteParameters(TCustomIniFile& Ini, const std::string& Section, const std::string& Prefix, const std::string& Set,
                     const E2vIo::TE2vSensorParameters& Parameters)
{
    for (int i = 0; i < E2vIo::SensorParameterCount; ++i)
        Ini.WriteInteger(Section, Prefix + ParameterKeys[i] + Set, Parameters.Value(i));
}

// Simulation pixels of the host (8 or 16 bits) as the sensor's 15-bit samples.
std::vector<uint16_t> SimulationSamples(const void* Pixels, const TMxSimulationImageInfo& Info)
{
    const size_t count = static_cast<size_t>(Info.Width) * static_cast<size_t>(Info.Height);
    std::vector<uint16_t> samples;
    // Returns before count is used, since a negative size converted to size_t would be a huge
    // number.
    if (Info.Width <= 0 || Info.Height <= 0) return samples;
    // The size must match exactly, so rows with padding are refused. An image of 100 x 50 needs
    // 5000 bytes here and 10000 in the 16-bit case.
    if (Info.PixelFormat == 1 && Info.DataSize == static_cast<int64_t>(count)) {
        const auto* bytes = static_cast<const uint8_t*>(Pixels);
        samples.resize(count);
        // Spreads 8 bits over the 15-bit range: 255 becomes 32640.
        for (size_t i = 0; i < count; ++i) samples[i] = static_cast<uint16_t>(bytes[i] << 7);
    } else if (Info.PixelFormat == 4 && Info.DataSize == static_cast<int64_t>(count * 2)) {
        const auto* words = static_cast<const uint16_t*>(Pixels);
        samples.resize(count);
        // Drops the lowest bit, so 65535 becomes 32767, the largest 15-bit value.
        for (size_t i = 0; i < count; ++i) samples[i] = static_cast<uint16_t>(words[i] >> 1);
    }
    // Still empty for another pixel format or a size that does not match, which the caller
    // reports.
    return samples;
}

}  // namespace

uint8_t E2vAcquireStateOf(int32_t OldState, int32_t NewState)
{
    using namespace E2vIo;
    // Between loaded and armed the direction decides: a climb is preparation, while a descent or
    // an unchanged state is idle. The test relies on the numeric order of the exr states.
    if (NewState >= exrLoaded && NewState <= exrArmed) return OldState < NewState ? as_Prepare : as_idle;
    if (NewState == exrWaitingForImage) return as_expose;
    if (NewState == exrXrayDetected || NewState == exrLoadingImage) return kImageArriving;
    return as_idle;
}

// ---- connection ----

TE2vUsbConnectionBase::TE2vUsbConnectionBase(TXRayModule* Module, const std::string& Description,
                                             const std::string& Name)
    : TXRayDeviceInfo(Module)
{
    DeviceName = Name;
    this->Description = Description;
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtIntraOral);
}

TE2vUsbConnectionBase::~TE2vUsbConnectionBase()
{
    // The callbacks capture this connection, and the shared driver may outlive it, so they are
    // removed here. SharedIfAny is used so that no driver is created just to be cleaned.
    if (TE2vIoXrayUsbDriver* driver = TE2vIoXrayUsbDriver::SharedIfAny()) {
        driver->OnStateChanged = nullptr;
        driver->OnImage = nullptr;
    }
}

HRESULT TE2vUsbConnectionBase::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IXRayDeviceInfoEx, IXRayDeviceInfo, IXRayDeviceSimulation>(this, iid, obj);
}

bool TE2vUsbConnectionBase::GetAutoAcquireSupport(bool& Forced, bool& Default)
{
    Forced = false;
    Default = true;
    return true;
}

// Null when no instance is active or it is of another type; callers must check.
TE2vUsbSensorBase* TE2vUsbConnectionBase::ActiveSensor() const
{
    return dynamic_cast<TE2vUsbSensorBase*>(ActiveInstance);
}

bool TE2vUsbConnectionBase::DoOpenConnection()
{
    try {
        TE2vIoXrayUsbDriver& driver = TE2vIoXrayUsbDriver::Shared();
        const auto stateChanged = [this](int32_t OldState, int32_t NewState) { DriverStateChanged(OldState, NewState); };
        // Both callbacks are in place before the climb, so the host sees the states passed on the
        // way up.
        driver.OnStateChanged = stateChanged;
        driver.OnImage = [this](const uint16_t* Pixels, int32_t Width, int32_t Height, double PixelSize) {
            ImageReceived(Pixels, Width, Height, PixelSize);
        };
        // Without an active sensor the driver climbs with the settings it already has.
        if (TE2vUsbSensorBase* sensor = ActiveSensor()) {
            IInformConfig* config = Host != nullptr ? Host->GetInformDeviceList() : nullptr;
            const int32_t port = config != nullptr ? config->GetSensorPortNumber() : 0;
            // Port 0, also taken when the host or its device list is missing, selects the first
            // set for the small sensor. Any other port selects the second set for the large one.
            if (port == 0) {
                driver.SensorSelection = 4;
                driver.SmallSensorParams = sensor->Parameters1;
            } else {
                driver.SensorSelection = 3;
                driver.LargeSensorParams = sensor->Parameters2;
            }
            if (driver.SdkPath != sensor->SdkPath) driver.SdkPath = sensor->SdkPath;
            driver.CalibrationFilesPath = sensor->CalibrationFilesPath;
            if (port != LastSensorPort) {
                LastSensorPort = port;
                // The next climb searches with the new selection.
                driver.OnStateChanged = nullptr;
                // The state callback is off during this descent; otherwise the host would be told
                // as_idle in the middle of opening. It must be back before the climb below.
                driver.DescendTo(E2vIo::exrLoaded);
                driver.OnStateChanged = stateChanged;
            }
            driver.WarnIfNotCalibrated = sensor->WarnIfNotCalibrated;
            driver.MaxArmTime = static_cast<uint32_t>(sensor->MaxArmedTime);
        }
        driver.ClimbTo(E2vIo::exrWaitingForImage);
        // Success is judged by the state reached, and a state beyond waiting counts as open too.
        return driver.State() >= E2vIo::exrWaitingForImage;
    } catch (const std::exception& e) {
        // A failure ends here as a message and a false result, so no exception passes to the
        // caller.
        AppMessageDlg(std::string("Error starting E2V sensor: ") + e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK},
                      0);
        return false;
    }
}

bool TE2vUsbConnectionBase::DoCloseConnection(bool)
{
    // Goes down no further than the opened device, so the next opening need not start from the
    // unloaded state. Without a driver there is nothing to close, which counts as success.
    if (TE2vIoXrayUsbDriver* driver = TE2vIoXrayUsbDriver::SharedIfAny()) driver->DescendTo(E2vIo::exrDeviceOpened);
    return true;
}

void TE2vUsbConnectionBase::DriverStateChanged(int32_t OldState, int32_t NewState)
{
    SetAcquireState(E2vAcquireStateOf(OldState, NewState));
}

void TE2vUsbConnectionBase::ImageReceived(const uint16_t* Pixels, int32_t Width, int32_t Height, double PixelSize)
{
    TE2vUsbSensorBase* sensor = ActiveSensor();
    // Without an active sensor the image is converted with no filters rather than dropped.
    HGLOBAL dib = Rsv3ImageToDib(Pixels, Width, Height, PixelSize, sensor != nullptr ? sensor->IntraFilters() : nullptr,
                                 true);
    if (dib == nullptr) return;
    HMXBLOCK block = MxBlockCopyOfGlobal(dib);
    // The block is a copy, so the DIB is freed here whether or not the copy succeeded.
    GlobalFree(dib);
    if (block != nullptr)
        DeliverImage(block, MxFormatDib, TXrayDeviceCategory::dtIntraOral, PixelSize, PixelSize, false, -1.0, 0, {}, {},
                     0.0, 1.0, 0.0, 0.0);
}

// The simulated start and stop just report states; the driver is not involved.
void TE2vUsbConnectionBase::SimulateStartXray(uint8_t, uint8_t) { SetAcquireState(as_expose); }

void TE2vUsbConnectionBase::SimulateStopXray() { SetAcquireState(as_idle); }

void TE2vUsbConnectionBase::SimulateExposure()
{
    if (Host == nullptr) return;
    TMxSimulationImageInfo info;
    // The pixels come from the host as malloc memory that is ours to release, hence std::free as
    // the deleter.
    std::unique_ptr<void, void (*)(void*)> pixels(Host->GetSimulationImageData(false, false, info), std::free);
    if (!pixels) return;
    const std::vector<uint16_t> samples = SimulationSamples(pixels.get(), info);
    if (samples.empty()) {
        LogDevice("The simulation image is no gray image of 8 or 16 bits", llWarning);
        return;
    }
    // A host that gives no pixel size gets 19.0. One value is enough because ImageReceived uses it
    // for both directions.
    const double pixelSize = info.PixelSizeX > 0 ? info.PixelSizeX : 19.0;
    ImageReceived(samples.data(), info.Width, info.Height, pixelSize);
}

// ---- configured sensor ----

TE2vUsbSensorBase::TE2vUsbSensorBase(TXRayModule* Module, bool ShowError, const std::string& DeviceID,
                                     std::string KeyPrefix)
    : TXRayDeviceInstance(Module, ShowError, DeviceID), KeyPrefix(std::move(KeyPrefix))
{
}

std::unique_ptr<TPreFiltersCfgList> TE2vUsbSensorBase::DefaultPreFilters()
{
    auto list = std::make_unique<TPreFiltersCfgList>();
    auto intra = std::make_unique<TPreFiltersCfg>("Intra");
    intra->Defaults.BlackClip = 0.1;
    intra->Defaults.WhiteClip = 0.1;
    // Comes after the two clip values are set, so that the reset works with them and not with the
    // list's general defaults.
    intra->ResetToDefaults();
    list->Add(std::move(intra));
    return list;
}

void TE2vUsbSensorBase::InitDefaults()
{
    SdkPath.clear();
    CalibrationFilesPath.clear();
    WarnIfNotCalibrated = true;
    MaxArmedTime = DefaultMaxArmedTime;
    Parameters1 = {};
    Parameters2 = {};
    // Installs a new list object, whereas AssignFrom and LoadSettings fill the one that is there
    // and so need PreFilters to be set.
    PreFilters = DefaultPreFilters();
}

void TE2vUsbSensorBase::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    auto* sensor = dynamic_cast<TE2vUsbSensorBase*>(&Source);
    // For a source of another type the base class's part is still taken over, and the sensor's own
    // values stay.
    if (sensor == nullptr) return;
    // The prefix is copied as well, so this instance afterwards loads and saves under the source's
    // keys.
    KeyPrefix = sensor->KeyPrefix;
    SdkPath = sensor->SdkPath;
    CalibrationFilesPath = sensor->CalibrationFilesPath;
    WarnIfNotCalibrated = sensor->WarnIfNotCalibrated;
    MaxArmedTime = sensor->MaxArmedTime;
    Parameters1 = sensor->Parameters1;
    Parameters2 = sensor->Parameters2;
    PreFilters->Assign(*sensor->PreFilters);
}

void TE2vUsbSensorBase::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    SdkPath = Ini.ReadString(section, KeyPrefix + "SdkPath", "");
    CalibrationFilesPath = Ini.ReadString(section, KeyPrefix + "CalibrationFilesPath", "");
    // Missing keys give the same values for the warning and the armed time as InitDefaults.
    WarnIfNotCalibrated = Ini.ReadBool(section, KeyPrefix + "WarnIfNotCalibrated", true);
    MaxArmedTime = Ini.ReadInteger(section, KeyPrefix + "MaxArmedTime", DefaultMaxArmedTime);
    ReadParameters(Ini, section, KeyPrefix, "1", Parameters1);
    ReadParameters(Ini, section, KeyPrefix, "2", Parameters2);
    PreFilters->LoadFromSettings(Ini, section);
}

void TE2vUsbSensorBase::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    Ini.WriteString(section, KeyPrefix + "SdkPath", SdkPath);
    Ini.WriteString(section, KeyPrefix + "CalibrationFilesPath", CalibrationFilesPath);
    Ini.WriteBool(section, KeyPrefix + "WarnIfNotCalibrated", WarnIfNotCalibrated);
    Ini.WriteInteger(section, KeyPrefix + "MaxArmedTime", MaxArmedTime);
    // Suffix "1" is the frame's "Size #1" and "2" its "Size #2". Keys and suffixes must match
    // LoadSettings, or the saved values are not found again.
    WriteParameters(Ini, section, KeyPrefix, "1", Parameters1);
    WriteParameters(Ini, section, KeyPrefix, "2", Parameters2);
    PreFilters->SaveToSettings(Ini, section);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TE2vUsbSensorBase::CreateConfigFrame(QWidget* Owner)
{
    // The frame starts with defaults; it shows this sensor once the sensor is its EditedInstance
    // and LoadFromObject has run.
    return std::make_unique<TE2vUsbCfgFrame>(Owner);
}

}  // namespace orbenta::MxSensRsv
