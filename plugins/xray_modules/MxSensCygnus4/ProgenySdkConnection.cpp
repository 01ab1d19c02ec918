/*
 * Links the host's acquisition calls to the one SDK driver that all connections of the library
 * share. Opening a connection binds its handlers to the driver, and a start passes on the
 * configured settings and steps the driver up until it waits for an image. The driver then reports
 * back through the handlers: states become acquisition states, messages become log lines and
 * button text, and images are filtered and delivered. The configured devices hold the settings and
 * the pre-filter set used on that way, while the connection subclasses differ in names, categories
 * and pixel size.
 */
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkConnection.h"

#include "acquisition/blocks/MxBlockCopies.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensCygnus4/Cygnus4CfgFrames.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenyImageRoad.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkRecords.h"
#include "plugins/xray_modules/MxSensCygnus4/RawImageKeeper.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensCygnus4 {
namespace {

using enum ProgenyDriverDxState;

// The device constructor adds a set under this name and ImageReceived looks it up by it; it is
// also part of the ini section name, so a change would lose stored values.
constexpr const char* kIntraFilters = "Intra";
constexpr size_t kButtonTextChars = 100;

// The connection the driver's handlers lead to; the driver outlives every connection.
TProgenySdkConnection* ProgenyDriverUser = nullptr;

constexpr TXrayDeviceCategories kIntraOral = CategoryBit(TXrayDeviceCategory::dtIntraOral);

// The first Count characters of Text.
std::string FirstChars(const std::string& Text, size_t Count)
{
    // Counting UTF-16 units instead of bytes keeps a character such as "ü", two bytes in UTF-8,
    // from being cut in half.
    const std::u16string wide = Utf8ToUtf16(Text);
    return wide.size() <= Count ? Text : Utf16ToUtf8(std::u16string_view(wide).substr(0, Count));
}

}  // namespace

// ---- connections ----

TProgenySdkConnection::TProgenySdkConnection(TXRayModule* Module, std::string DefaultNameV1, std::string DefaultNameV2)
    : TXRayDeviceInfo(Module), DefaultNameV1(std::move(DefaultNameV1)), DefaultNameV2(std::move(DefaultNameV2))
{
    SupportedCategories = kIntraOral;
}

// The handlers capture this, so they must not outlive the connection. If another connection has
// bound itself since, the handlers are that one's and stay.
TProgenySdkConnection::~TProgenySdkConnection()
{
    if (ProgenyDriverUser != this) return;
    ProgenyDriverUser = nullptr;
    // Passing false avoids making a driver just to clear its handlers.
    if (TProgenySdkDriver* driver = SharedProgenySdkDriver(false)) {
        driver->OnStateChanged = nullptr;
        driver->OnImage = nullptr;
        driver->OnMessage = nullptr;
    }
}

// All three handlers are replaced together, so the connection bound before receives nothing more
// and needs no unbinding of its own.
void TProgenySdkConnection::BindDriver(TProgenySdkDriver& Driver)
{
    ProgenyDriverUser = this;
    Driver.OnStateChanged = [this](TProgenySdkDriver*, ProgenyDriverDxState Old, ProgenyDriverDxState New) {
        DriverStateChanged(Old, New);
    };
    Driver.OnImage = [this](TProgenySdkDriver*, const TProgenyImageInfo* Image) { ImageReceived(Image); };
    Driver.OnMessage = [this](TProgenySdkDriver*, const std::string& Text) { DriverMessage(Text); };
}

// Makes the driver if need be but asks it for no step; the SDK is loaded only by the first start.
bool TProgenySdkConnection::DoOpenConnection()
{
    BindDriver(*SharedProgenySdkDriver(true));
    return true;
}

bool TProgenySdkConnection::DoCloseConnection(bool)
{
    // Stops at dsDeviceSelected instead of unloading, so the next start can go on from there.
    // Without a driver there is nothing to do and closing still succeeds.
    if (TProgenySdkDriver* driver = SharedProgenySdkDriver(false)) driver->StepDown(dsDeviceSelected);
    return true;
}

void TProgenySdkConnection::DoStopXray()
{
    if (TProgenySdkDriver* driver = SharedProgenySdkDriver(false)) driver->StepDown(dsDeviceSelected);
}

// Null when no instance is active or it is of another class; callers have to allow for both.
TProgenySdkDevice* TProgenySdkConnection::ActiveDevice() const { return dynamic_cast<TProgenySdkDevice*>(ActiveInstance); }

// The order matters: the SDK path must be set before loading, and the device name can be chosen
// only after it, since the default depends on the loaded SDK's version.
void TProgenySdkConnection::DoStartXray(uint8_t, uint8_t)
{
    TProgenySdkDriver* driver = SharedProgenySdkDriver(false);
    if (driver == nullptr) return;
    // Another connection of the library may have opened since: this start's image comes here.
    BindDriver(*driver);
    const TProgenySdkDevice* device = ActiveDevice();
    if (device != nullptr) {
        // Without an active device the driver keeps the values of an earlier start.
        driver->UseFilters = device->UseFilters;
        driver->SdkPath = device->SdkPath;
    }
    driver->StepUp(dsLoaded);
    // Loading failed, so the start ends before a device name is chosen.
    if (driver->State() == dsUnloaded) return;
    // A configured name wins. Left empty on a VisionDX 500 connection, it becomes "VisionDX 500"
    // with ProgenySdk2 and "Default VisionDX" otherwise.
    if (device != nullptr && !device->DeviceName.empty())
        driver->DeviceName = device->DeviceName;
    else
        driver->DeviceName = driver->SdkVersion() == ProgenySdk2 ? DefaultNameV2 : DefaultNameV1;
    SetDeviceAcquireState(this, as_Prepare);
    driver->StepUp(dsWaitingForImage);
    // StepUp can stop short of its target. Below dsWaitingForReady no exposure can follow, so the
    // as_Prepare set above is taken back; from there on the driver's state changes drive the
    // display. The comparison relies on the enum's order.
    if (driver->State() < dsWaitingForReady) SetDeviceAcquireState(this, as_idle);
}

// Runs inside the driver's steps, during StepUp and StepDown as well, and turns each new state
// into one acquisition state.
void TProgenySdkConnection::DriverStateChanged(ProgenyDriverDxState OldState, ProgenyDriverDxState NewState)
{
    if (SharedProgenySdkDriver(false) == nullptr) return;
    uint8_t state = as_idle;
    switch (NewState) {
    case dsUnloaded: state = as_Prepared; break;
    case dsLoaded:
    case dsWrapperCreated:
    case dsInitialized:
    // The same state means two things depending on direction: reaching dsDeviceSelected from
    // dsInitialized is part of preparing, while falling back to it from dsWaitingForImage ends the
    // acquisition and gives as_idle.
    case dsDeviceSelected: state = NewState > OldState ? as_Prepare : as_idle; break;
    case dsWaitingForReady:
    case dsDeviceReady: state = as_Prepare; break;
    case dsCapturing:
    case dsWaitingForImage: state = as_expose; break;
    case dsImageReady: state = 6; break;  // retrieving the image
    default: state = as_idle; break;
    }
    SetDeviceAcquireState(this, state);
}

// Each message is logged, but only those that come while the driver waits for the sensor to be
// ready reach the status text, cut to 100 characters.
void TProgenySdkConnection::DriverMessage(const std::string& Text)
{
    LogDevice(Text, llInfo);
    const TProgenySdkDriver* driver = SharedProgenySdkDriver(false);
    if (driver == nullptr || driver->State() != dsWaitingForReady) return;
    SetStatusText(FirstChars(Text, kButtonTextChars));
}

// Keeps the raw samples first and converts afterwards, so they are already kept if the conversion
// fails. Each early return delivers nothing to the host.
void TProgenySdkConnection::ImageReceived(const TProgenyImageInfo* Image)
{
    if (Image == nullptr || !ProgenyImageBytes(*Image)) return;
    double pixelSizeX = ProgenyDefaultPixelSize;
    double pixelSizeY = ProgenyDefaultPixelSize;
    // The result is not tested; the defaults set above stand if the method leaves the sizes alone.
    GetPixelSize(Image->Width, Image->Height, pixelSizeX, pixelSizeY);
    LogDevice("Saving last image", llInfo);
    KeepRawImage16(Image->Pixels, Image->Width, Image->Height, pixelSizeX);
    const TProgenySdkDevice* device = ActiveDevice();
    // No device or no such set gives null, which ProgenyImageToDib takes as a plain stretch
    // without filters. The device's UseFilters is passed to the driver and is not consulted here.
    const TPreFiltersCfg* filters = device != nullptr ? device->PreFilters.FindByName(kIntraFilters) : nullptr;
    HGLOBAL dib = nullptr;
    try {
        dib = ProgenyImageToDib(*Image, filters);
    } catch (const std::exception& e) {
        // The driver goes on stepping down; the user hears why no image came.
        TXRayModule::ReportModuleException(e);
        return;
    }
    if (dib == nullptr) return;
    // The host gets a copy in its own block type, so the DIB is freed at once, whether or not the
    // copy succeeded.
    HMXBLOCK block = MxBlockCopyOfGlobal(dib);
    GlobalFree(dib);
    if (block == nullptr) return;
    DeliverImage(block, MxFormatDib, TXrayDeviceCategory::dtIntraOral, pixelSizeX, pixelSizeY, false, -1.0, 0, {}, {},
                 0.0, 1.0, 0.0, 0.0);
}

// The first name is the fallback for older SDKs, the second the one for ProgenySdk2.
TProgenyDx500Connection::TProgenyDx500Connection(TXRayModule* Module)
    : TProgenySdkConnection(Module, "Default VisionDX", "VisionDX 500")
{
    DeviceName = "VisionDX 500";
    Description = "VisionDX 500 / MPSe sensor (Progeny Device Suite)";
}

std::unique_ptr<TXRayDeviceInfo> TProgenyDx500Connection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TProgenyDx500Connection>(Module);
}

// The image dimensions are ignored: this sensor has one fixed pixel size.
bool TProgenyDx500Connection::GetPixelSize(int32_t, int32_t, double& PixelSizeX, double& PixelSizeY)
{
    PixelSizeX = PixelSizeY = ProgenyDefaultPixelSize;
    return true;
}

TProgenyDx600Connection::TProgenyDx600Connection(TXRayModule* Module)
    : TProgenySdkConnection(Module, "Default VisionDX USB", "VisionDX 600")
{
    DeviceName = "VisionDX 600";
    Description = "VisionDX 600 sensor  (Progeny Device Suite)";
}

std::unique_ptr<TXRayDeviceInfo> TProgenyDx600Connection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TProgenyDx600Connection>(Module);
}

bool TProgenyDx600Connection::GetPixelSize(int32_t, int32_t, double& PixelSizeX, double& PixelSizeY)
{
    PixelSizeX = PixelSizeY = ProgenyDefaultPixelSize;
    return true;
}

// The first default is empty, so with an SDK other than ProgenySdk2 the driver gets an empty
// device name unless one is configured.
TProgenyClearVisionConnection::TProgenyClearVisionConnection(TXRayModule* Module)
    : TProgenySdkConnection(Module, "", "ClearVision")
{
    DeviceName = "ClearVision";
    Description = "ClearVision / VisionDX 630 sensor (Progeny Device Suite)";
}

std::unique_ptr<TXRayDeviceInfo> TProgenyClearVisionConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TProgenyClearVisionConnection>(Module);
}

bool TProgenyClearVisionConnection::GetPixelSize(int32_t, int32_t, double& PixelSizeX, double& PixelSizeY)
{
    PixelSizeX = PixelSizeY = ProgenyDefaultPixelSize;
    return true;
}

// Both defaults are empty, so the device name can come only from the configured device.
TProgenyGenericDeviceConnection::TProgenyGenericDeviceConnection(TXRayModule* Module)
    : TProgenySdkConnection(Module, "", "")
{
    DeviceName = "Progeny";
    Description = "Progeny Device (Progeny Device Suite)";
    // Replaces the intra-oral category set by the base constructor with a mask that adds panoramic
    // and cephalometric.
    SupportedCategories = kIntraOral | CategoryBit(TXrayDeviceCategory::dtPan) | CategoryBit(TXrayDeviceCategory::dtCeph);
}

std::unique_ptr<TXRayDeviceInfo> TProgenyGenericDeviceConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TProgenyGenericDeviceConnection>(Module);
}

// Each axis falls back by itself: a configured 0.02 for X and 0 for Y gives 0.02 and the default.
// An exact 0.0 means "not configured".
bool TProgenyGenericDeviceConnection::GetPixelSize(int32_t, int32_t, double& PixelSizeX, double& PixelSizeY)
{
    const TProgenySdkDevice* device = ActiveDevice();
    const double x = device != nullptr ? device->PixSzX : 0.0;
    const double y = device != nullptr ? device->PixSzY : 0.0;
    PixelSizeX = x == 0.0 ? ProgenyDefaultPixelSize : x;
    PixelSizeY = y == 0.0 ? ProgenyDefaultPixelSize : y;
    return true;
}

// ---- configured devices ----

TProgenySdkDevice::TProgenySdkDevice(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID)
    : TXRayDeviceInstance(Module, ShowError, ClassDeviceID)
{
    // The set has to exist from construction on, because LoadSettings fills only sets already in
    // the list.
    PreFilters.Add(std::make_unique<TPreFiltersCfg>(kIntraFilters));
}

// Zero sizes and empty texts stand for "not configured"; GetPixelSize and DoStartXray put their
// defaults in their place. LoadSettings falls back to the same values for absent keys.
void TProgenySdkDevice::InitDefaults()
{
    UseFilters = true;
    DeviceName.clear();
    PixSzX = 0.0;
    PixSzY = 0.0;
    SdkPath.clear();
}

bool TProgenySdkDevice::DoOpenDevice()
{
    if (Module != nullptr) Module->DeviceStartMode = 1;
    return true;
}

// A source of another class passes on only the base settings. The filter sets are copied deeply,
// so the two devices can be edited apart.
void TProgenySdkDevice::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    const auto* source = dynamic_cast<TProgenySdkDevice*>(&Source);
    if (source == nullptr) return;
    UseFilters = source->UseFilters;
    DeviceName = source->DeviceName;
    PixSzX = source->PixSzX;
    PixSzY = source->PixSzY;
    SdkPath = source->SdkPath;
    PreFilters.Assign(source->PreFilters);
}

void TProgenySdkDevice::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    UseFilters = Ini.ReadBool(section, "UseFilters", true);
    DeviceName = Ini.ReadString(section, "DeviceName", "");
    PixSzX = Ini.ReadFloat(section, "PixSzX", 0.0);
    PixSzY = Ini.ReadFloat(section, "PixSzY", 0.0);
    SdkPath = Ini.ReadString(section, "SdkPath", "");
    // The filter sets go by section names of their own, not by this device's section.
    PreFilters.LoadFromSettings(Ini, "");
}

void TProgenySdkDevice::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    Ini.WriteBool(section, "UseFilters", UseFilters);
    Ini.WriteString(section, "DeviceName", DeviceName);
    Ini.WriteFloat(section, "PixSzX", PixSzX);
    Ini.WriteFloat(section, "PixSzY", PixSzY);
    Ini.WriteString(section, "SdkPath", SdkPath);
    PreFilters.SaveToSettings(Ini, "");
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TProgenySdkDevice::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TProgenySdkFixedCfgFrame>(Owner);
}

// Overrides the fixed frame of the other sensors with a different one for the generic device.
std::unique_ptr<TXrayDeviceInstanceCfgFrame> TProgenyGenericDevice::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TProgenySdkCfgFrame>(Owner);
}

// Gives a fresh device without this one's settings; AssignFrom is what copies them.
std::unique_ptr<TXRayDeviceInstance> TProgenyVisionDx500::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TProgenyVisionDx500>(Module, true);
}

std::unique_ptr<TXRayDeviceInstance> TProgenyVisionDx600::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TProgenyVisionDx600>(Module, true);
}

std::unique_ptr<TXRayDeviceInstance> TProgenyClearVision::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TProgenyClearVision>(Module, true);
}

std::unique_ptr<TXRayDeviceInstance> TProgenyGenericDevice::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TProgenyGenericDevice>(Module, true);
}

}  // namespace orbenta::MxSensCygnus4
