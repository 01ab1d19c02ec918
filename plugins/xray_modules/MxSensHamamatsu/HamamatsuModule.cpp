/*
 * Connects the two sensor kinds to the X-ray host: keeps their port settings, arms the sensor and
 * delivers the image as a DIB block. DoOpenConnection hooks a connection to the shared driver or
 * SDK object, and DoStartXray copies the chosen port's settings into it and climbs its states. The
 * callbacks then report each state as an acquire state and bring the image, a TIFF file for DCam
 * and a raw 16-bit buffer for CMOS. They capture the connection's pointer, so Detach has to clear
 * them before the connection dies. Delivering is set while the host receives an image, and closing
 * is ignored during that time.
 */
#include "plugins/xray_modules/MxSensHamamatsu/HamamatsuModule.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "acquisition/blocks/MxBlockCopies.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageHistogram.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/dib/DibFilters.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/tiff/TiffDib.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/Dib.h"
#include "plugins/xray_modules/MxSensHamamatsu/HamamatsuFrames.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensHamamatsu {

namespace {

// Used both for loading the sensor's raw buffer and for recognising a 16-bit simulation picture.
constexpr int32_t kPixelFormatGray16 = 4;
constexpr int32_t kMirrorTopBottom = 2;
constexpr int32_t kQuarterTurn = 3;
// Acquire states the connections report besides the base's.
constexpr uint8_t kRetrievingImage = 6;

void ModuleLog(const std::string& Text) { LogDevice(Text, llInfo); }

// Null when there is no link to the host or the link hands out no keeper. Callers then skip the
// keeping and still deliver the image.
ISaveLastImage* LastImageKeeper()
{
    IConfigLink* link = PluginLink();
    if (link == nullptr) return nullptr;
    ISaveLastImage* keeper = nullptr;
    link->GetLastImagesKeeper(keeper);
    return keeper;
}

// Hands Dib (freed here) to the host through Connection while Delivering is set.
void Deliver(TXRayDeviceInfo& Connection, bool& Delivering, HGLOBAL Dib, double PixelSize, bool FromBitmap)
{
    // The block is a copy, so the global handle is freed whether or not the copy succeeded. The
    // caller must not touch Dib after this call.
    HMXBLOCK block = MxBlockCopyOfGlobal(Dib);
    GlobalFree(Dib);
    if (block == nullptr) return;
    // Clears the flag also when DeliverImage throws. If it stayed set, DoCloseConnection would
    // report success from then on without closing anything.
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{Delivering};
    Delivering = true;
    Connection.DeliverImage(block, MxFormatDib, TXrayDeviceCategory::dtIntraOral, PixelSize, PixelSize, FromBitmap, 1.0, 0,
                            {}, {}, 0.0, 1.0, 0.0, 0.0);
}

// Keys are the prefix plus a name, such as "Hamamatsu1Gain", and a missing key gives the default
// written here. Time-outs are in milliseconds.
void ReadPort(const TCustomIniFile& Ini, const std::string& Section, const std::string& Prefix,
              THamamatsuPortSettings& Port)
{
    Port.DriveMode = Ini.ReadInteger(Section, Prefix + "DriveMode", 1);
    Port.DriveModeTimeout = Ini.ReadInteger(Section, Prefix + "DriveModeTimeOut", 3000);
    Port.Gain = Ini.ReadInteger(Section, Prefix + "Gain", 1);
    Port.Offset = Ini.ReadInteger(Section, Prefix + "Offset", 10);
    Port.Binning = Ini.ReadInteger(Section, Prefix + "Binning", 0);
    Port.ModelNumber = Ini.ReadInteger(Section, Prefix + "ModelNumber", 0);
    // Settings without a CCDType key get the type that belongs to their model number, so
    // ModelNumber has to be read before this line.
    Port.CcdType = Ini.ValueExists(Section, Prefix + "CCDType") ? Ini.ReadInteger(Section, Prefix + "CCDType", 0)
                                                                : CcdTypeOfModel(Port.ModelNumber);
    Port.TriggerPolarity = Ini.ReadInteger(Section, Prefix + "TriggerPolarity", 1);
    Port.TriggerMode = Ini.ReadInteger(Section, Prefix + "TriggerMode", 2);
    Port.CaptureTimeout = Ini.ReadInteger(Section, Prefix + "CaptureTimeOut", 90000);
    Port.DoGamma = Ini.ReadBool(Section, Prefix + "DoGamma", false);
    const double gamma = Ini.ReadFloat(Section, Prefix + "Gamma", 1.0);
    // NaN, infinities and magnitudes from 1e300 up fall back to 1.0, so one damaged entry does not
    // spoil the port's settings.
    Port.Gamma = std::isfinite(gamma) && std::fabs(gamma) < 1e300 ? gamma : 1.0;
    Port.EnableMedianFilter = Ini.ReadBool(Section, Prefix + "EnableMedianFilter", true);
}

// The key names must match ReadPort letter for letter, or a saved value would come back as its
// default. CCDType is always written, so ReadPort derives it from the model only until the first
// save.
void WritePort(TCustomIniFile& Ini, const std::string& Section, const std::string& Prefix,
               const THamamatsuPortSettings& Port)
{
    Ini.WriteInteger(Section, Prefix + "DriveMode", Port.DriveMode);
    Ini.WriteInteger(Section, Prefix + "DriveModeTimeOut", Port.DriveModeTimeout);
    Ini.WriteInteger(Section, Prefix + "Gain", Port.Gain);
    Ini.WriteInteger(Section, Prefix + "Offset", Port.Offset);
    Ini.WriteInteger(Section, Prefix + "Binning", Port.Binning);
    Ini.WriteInteger(Section, Prefix + "ModelNumber", Port.ModelNumber);
    Ini.WriteInteger(Section, Prefix + "CCDType", Port.CcdType);
    Ini.WriteInteger(Section, Prefix + "TriggerPolarity", Port.TriggerPolarity);
    Ini.WriteInteger(Section, Prefix + "TriggerMode", Port.TriggerMode);
    Ini.WriteInteger(Section, Prefix + "CaptureTimeOut", Port.CaptureTimeout);
    Ini.WriteBool(Section, Prefix + "DoGamma", Port.DoGamma);
    Ini.WriteFloat(Section, Prefix + "Gamma", Port.Gamma);
    Ini.WriteBool(Section, Prefix + "EnableMedianFilter", Port.EnableMedianFilter);
}

// Gives 0 when there is no host or no device list. DoStartXray passes the number through PortSet
// to get an index into Ports.
int32_t SensorPort(TXRayDeviceInfo& Connection)
{
    IInformConfig* config = Connection.Host != nullptr ? Connection.Host->GetInformDeviceList() : nullptr;
    return config != nullptr ? config->GetSensorPortNumber() : 0;
}

}  // namespace

// ---- settings into the drivers ----

void ApplyHamamatsuSettings(const THamamatsuPortSettings& Port)
{
    // Only stores the values in the driver object, so it has to run before the climb that uses
    // them. The median switch is not among them: it is applied to the finished image in
    // LoadHamamatsuTiff.
    THamamatsuDriver& driver = GlobalHamamatsuDriver();
    driver.DriveMode = Port.DriveMode;
    driver.DriveModeParam = Port.DriveModeTimeout;
    driver.Gain = Port.Gain;
    driver.Offset = Port.Offset;
    driver.Binning = Port.Binning;
    driver.ModelNumber = Port.ModelNumber;
    driver.CcdType = Port.CcdType;
    driver.TriggerPolarity = Port.TriggerPolarity;
    driver.TriggerMode = Port.TriggerMode;
    driver.CaptureTimeout = Port.CaptureTimeout;
}

// Covers the per-port values only. SDK path and product id belong to the whole device and are set
// in DoStartXray.
void ApplyCmosPortSettings(const TCmosPortSettings& Port)
{
    TCmosUsbSdk& sdk = GlobalCmosUsbSdk();
    sdk.AcqMode = static_cast<uint8_t>(Port.AcqMode);
    sdk.XrayThreshold = Port.IncidentThreshold;
    sdk.EndThreshold = Port.EndThreshold;
    sdk.IntegrationTime = Port.IntegrationTime;
}

// ---- images ----

void SetDibPixelSize(HGLOBAL Dib, double PixelSize)
{
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // sizes.
    if (Dib == nullptr || !(PixelSize > 0)) return;
    const TLockedDib locked(Dib);
    if (TBitmapInfoHeader* header = locked.Info()) {
        // The size is in micrometres and the header wants pixels per metre: 20 gives 1e6 / 20 =
        // 50000.
        const auto perMetre = static_cast<int32_t>(std::lround(1e6 / PixelSize));
        header->biXPelsPerMeter = perMetre;
        header->biYPelsPerMeter = perMetre;
    }
}

// Inverts the picture, mirrors it, turns it and, if asked, median-filters it. The result belongs
// to the caller, who has to free it; null means that no picture could be made.
HGLOBAL LoadHamamatsuTiff(const std::string& FileName, bool Median, uint8_t MessageMode)
{
    size_t size = 0;
    HGLOBAL dib = LoadTiffToDibSimple(FileName, size, false, false, false, 1.0, MessageMode);
    if (dib == nullptr) return nullptr;
    DibInvertHandle(dib);
    // Only the null test uses the result and dib itself is used afterwards, so the mirroring is
    // expected to change dib in place.
    if (RotateMirrorDib(dib, kMirrorTopBottom, true) == nullptr) {
        GlobalFree(dib);
        return nullptr;
    }
    // The turned picture comes back under its own handle, which replaces dib from here on.
    HGLOBAL turned = RotateMirrorDib(dib, kQuarterTurn, true);
    if (turned == nullptr) return nullptr;
    if (!Median) return turned;
    // The filter reads neighbouring pixels, so it needs a source that does not change while it
    // writes. Copying the whole DIB also gives the target the right header and size.
    HGLOBAL filtered = CopyDibHandle(turned);
    // The block ends both locks before the source is freed below. If a lock fails, the filter is
    // skipped and the copy goes out unfiltered.
    if (filtered != nullptr) {
        const TLockedDib source(turned);
        const TLockedDib dest(filtered);
        if (source && dest) DibMedianFilter(source.Dib(), dest.Dib(), 3);
    }
    // Freed even if the copy could not be made; the caller then gets null.
    GlobalFree(turned);
    return filtered;
}

// Two ways to the result: with a filter set, the filters produce the DIB; without one, a histogram
// stretch brings the samples down to 8 bits. The caller owns the returned handle. Buffer is only
// read.
HGLOBAL RawCmosImageToDib(const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize,
                          const TPreFiltersCfg* Filters)
{
    if (Buffer == nullptr || Width <= 0 || Height <= 0) return nullptr;
    ModuleLog("Loading raw image");
    TIppImage image;
    // The image library keeps its rows bottom first: the buffer's first row is the top one.
    image.LoadRawFromBuffer(Buffer, kPixelFormatGray16, Width, Height, Width * 2, 11, true, -1, false, false);
    HGLOBAL dib = nullptr;
    if (Filters != nullptr) {
        dib = Filters->ApplyIllumination(&image);
        try {
            Filters->ApplyFilters(dib);
        } catch (...) {
            if (dib != nullptr) GlobalFree(dib);
            throw;
        }
    } else {
        // Has to come before the calls to Processor() below.
        image.AttachProcessor();
        TImageHistogram histogram;
        histogram.Image = image.GetIppBuffer();
        histogram.SetSize(1, 256);
        image.Processor()->GetHistogram(histogram, 256, true, true, false);
        ModuleLog("Converting image to Dib");
        // The stretch goes straight into the DIB's 8-bit rows (both keep the bottom row first).
        size_t size = 0;
        // DIB rows are padded to four bytes, so the stretch is given the real row length: a width
        // of 1001 takes 1004 bytes a row.
        dib = DibCreateGrayHandle(Width, Height, 8, size);
        if (dib == nullptr) return nullptr;
        try {
            // Locked inside the try block, so the lock has ended by the time the handler frees the
            // handle.
            const TLockedDib locked(dib);
            image.Processor()->StretchTo8u(histogram, static_cast<Ipp8u*>(DibGetBits(locked.Dib())),
                                           static_cast<int32_t>(DibRowBytes(locked.Dib())));
        } catch (...) {
            GlobalFree(dib);
            throw;
        }
    }
    // Accepts a null handle, so the filter branch needs no test of its own before this.
    SetDibPixelSize(dib, PixelSize);
    return dib;
}

// ---- DCam connection ----

THamamatsuConnection::THamamatsuConnection(TXRayModule* Module) : TXRayDeviceInfo(Module)
{
    DeviceName = "Hamamatsu";
    // Both connections carry the same DeviceName; the description is what tells them apart.
    Description = "Hamamatsu (SDK-Dcam)";
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtIntraOral);
}

// Without this the driver would keep callbacks that point to a destroyed connection.
THamamatsuConnection::~THamamatsuConnection() { Detach(); }

std::unique_ptr<TXRayDeviceInfo> THamamatsuConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<THamamatsuConnection>(Module);
}

// Asks first whether the driver exists, so a connection that never needed it does not bring it
// into play just to clear two callbacks.
void THamamatsuConnection::Detach()
{
    if (!HamamatsuDriverExists()) return;
    THamamatsuDriver& driver = GlobalHamamatsuDriver();
    driver.OnImageFile = nullptr;
    driver.OnStateChanged = nullptr;
}

bool THamamatsuConnection::DoOpenConnection()
{
    THamamatsuDriver& driver = GlobalHamamatsuDriver();
    // The driver has one slot per callback, so opening a connection replaces whatever was hooked
    // before. Both are set before ClimbTo, so the steps of the climb already reach
    // DriverStateChanged.
    driver.OnImageFile = [this](THamamatsuDriver&, const std::string& FileName, double PixelSize) {
        ImageFileReady(FileName, PixelSize);
    };
    driver.OnStateChanged = [this](THamamatsuDriver&, THamamatsuState New, THamamatsuState Old) {
        DriverStateChanged(New, Old);
    };
    driver.ClimbTo(hsInitialized);
    if (driver.State() < hsInitialized) {
        // A sensor that cannot be reached (its library missing, or no unit) is no ready device:
        // the connection fails after the driver's box, and no exposure is offered.
        SetAcquireState(as_idle);
        if (!driver.LoadProblem().empty()) SetStatusText(driver.LoadProblem());
        Detach();
        return false;
    }
    // Set explicitly, because the climb itself has reported hsInitialized as as_Prepare.
    SetAcquireState(as_Prepared);
    return true;
}

bool THamamatsuConnection::DoCloseConnection(bool)
{
    // The host closes the connection from inside the delivery.
    if (Delivering) return true;
    if (HamamatsuDriverExists()) {
        // The descent comes before Detach, so its steps are still reported to the host. The driver
        // stays at hsLoaded and a later opening can climb from there.
        GlobalHamamatsuDriver().DescendTo(hsLoaded);
        Detach();
    }
    return true;
}

void THamamatsuConnection::DoStartXray(uint8_t, uint8_t)
{
    if (ActiveInstance == nullptr) return;
    auto* device = dynamic_cast<THamamatsuDevice*>(ActiveInstance);
    if (device == nullptr) return;
    THamamatsuDriver& driver = GlobalHamamatsuDriver();
    // A copy, since the image arrives after this method has returned: ImageFileReady takes the
    // median switch from it, untouched by edits made to the device meanwhile.
    PortSettings = device->Ports[PortSet(SensorPort(*this))];
    ApplyHamamatsuSettings(PortSettings);
    driver.Save8Bit = false;
    driver.ClimbTo(hsCapturing);
    // A climb that stopped on the way leaves no exposure to wait for.
    if (AcquireState == as_Prepare) SetAcquireState(as_idle);
    if (driver.State() < hsCapturing && !driver.LoadProblem().empty()) SetStatusText(driver.LoadProblem());
}

// Translates driver states into acquire states for the host. It runs inside the driver's ClimbTo
// and DescendTo as well as during an exposure.
void THamamatsuConnection::DriverStateChanged(THamamatsuState NewState, THamamatsuState OldState)
{
    switch (NewState) {
    case hsUnloaded: SetAcquireState(as_idle); break;
    case hsLoaded:
    // The direction decides: coming from hsUnloaded to hsLoaded is still preparing, while falling
    // back from hsOpened to hsInitialized leaves the device prepared.
    case hsInitialized: SetAcquireState(OldState < NewState ? as_Prepare : as_Prepared); break;
    case hsOpened: SetAcquireState(as_Prepared); break;
    case hsCapturing: SetAcquireState(as_expose); break;
    case hsTransferringimage: SetAcquireState(kRetrievingImage); break;
    default: SetAcquireState(as_idle); break;
    }
}

void THamamatsuConnection::ImageFileReady(const std::string& FileName, double PixelSize)
{
    HGLOBAL dib = LoadHamamatsuTiff(FileName, PortSettings.EnableMedianFilter);
    if (dib == nullptr) return;
    // The host takes the pixel size from the bitmap: it is written there first.
    SetDibPixelSize(dib, PixelSize);
    // Done before the delivery, which frees dib. The lock lives only in this block, so it is
    // released by then.
    if (ISaveLastImage* keeper = LastImageKeeper()) {
        const TLockedBlock locked(dib);
        keeper->SaveImageWithPixelSize(locked.Data(), locked.Size(), PixelSize, Now());
    }
    Deliver(*this, Delivering, dib, 0.0, true);
}

// ---- CMOS connection ----

THamamatsuCmosUsbConnection::THamamatsuCmosUsbConnection(TXRayModule* Module) : TXRayDeviceInfo(Module)
{
    DeviceName = "Hamamatsu";
    Description = "Hamamatsu (SDK-Cmos)";
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtIntraOral);
}

THamamatsuCmosUsbConnection::~THamamatsuCmosUsbConnection() { Detach(); }

HRESULT THamamatsuCmosUsbConnection::QueryInterface(const TGUID& iid, void** obj)
{
    // A caller can obtain just the interfaces listed here; IXRayDeviceSimulation gives access to
    // the Simulate methods below.
    return QueryInterfaceOf<IXRayDeviceInfoEx, IXRayDeviceInfo, IXRayDeviceSimulation>(this, iid, obj);
}

std::unique_ptr<TXRayDeviceInfo> THamamatsuCmosUsbConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<THamamatsuCmosUsbConnection>(Module);
}

void THamamatsuCmosUsbConnection::Detach()
{
    if (!CmosUsbSdkExists()) return;
    TCmosUsbSdk& sdk = GlobalCmosUsbSdk();
    sdk.OnImage = nullptr;
    sdk.OnStateChanged = nullptr;
}

// Only hooks the callbacks and always succeeds. The SDK is first put to work in DoStartXray, so a
// missing library or sensor shows up at the first exposure and not here.
bool THamamatsuCmosUsbConnection::DoOpenConnection()
{
    TCmosUsbSdk& sdk = GlobalCmosUsbSdk();
    sdk.OnImage = [this](TCmosUsbSdk&, const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize,
                         bool& RearmAfter) { CmosImageReady(Buffer, Width, Height, PixelSize, RearmAfter); };
    // This callback passes the old state first, the other way round from the DCam driver's.
    sdk.OnStateChanged = [this](TCmosUsbSdk&, TCmosUsbState Old, TCmosUsbState New) { CmosStateChanged(Old, New); };
    return true;
}

bool THamamatsuCmosUsbConnection::DoCloseConnection(bool)
{
    // Inside a delivery the host may close the connection; the SDK must not be taken down while
    // its image callback is still running.
    if (Delivering || !CmosUsbSdkExists()) return true;
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    // Goes all the way to cusUnloaded, unlike the DCam connection, and does so before Detach so
    // that the host still hears of the states on the way.
    GlobalCmosUsbSdk().DescendTo(cusUnloaded);
    Detach();
    return true;
}

void THamamatsuCmosUsbConnection::DoStartXray(uint8_t Mode, uint8_t)
{
    // Modes 1 and 3 ask for another exposure after the image. The answer is kept here because the
    // SDK asks for it only in CmosImageReady.
    Rearm = Mode == 1 || Mode == 3;
    auto* device = dynamic_cast<THamamatsuCmosUsbDevice*>(ActiveInstance);
    if (device == nullptr) return;
    TCmosUsbSdk& sdk = GlobalCmosUsbSdk();
    // Path, product id and port settings are all in place before the sensor is selected, since the
    // selection depends on them and is followed directly by the climb.
    sdk.SdkPath = device->SdkPath;
    const int32_t port = SensorPort(*this);
    PortSettings = device->Ports[PortSet(port)];
    // USB product ids have 16 bits, so only the low half of the stored number counts.
    sdk.ProductId = static_cast<uint16_t>(device->UsbProductId);
    ApplyCmosPortSettings(PortSettings);
    // The port number picks the sensor by its size: port 1 asks with true, any other number,
    // including the 0 for an unknown port, with false.
    if (sdk.SelectSensorBySize(port == 1)) {
        sdk.ClimbTo(cusWaitingForAcquisition);
        if (sdk.State() < cusWaitingForAcquisition) SetAcquireState(as_idle);
    } else {
        // Separates two failures: a loaded SDK that found no matching sensor gets a message box,
        // while an SDK with a load problem puts its reason into the status text.
        if (sdk.IsLoaded()) ShowErrorMsg(GetLangStr(LangNoSensorDetected));
        if (!sdk.LoadProblem().empty()) SetStatusText(sdk.LoadProblem());
        SetAcquireState(as_idle);
    }
}

void THamamatsuCmosUsbConnection::CmosStateChanged(TCmosUsbState OldState, TCmosUsbState NewState)
{
    switch (NewState) {
    case cusUnloaded: SetAcquireState(as_idle); break;
    case cusLoaded:
    case cusDevicesOpened:
    case cusDeviceSelected:
        // On the way up the device is preparing. On the way down only the button's look changes
        // and the acquire state is left alone.
        if (OldState < NewState)
            SetAcquireState(as_Prepare);
        else
            SetButtonAppearance(2, clBtnFace, clBlack, {}, 0, 0);
        break;
    case cusWaitingForAcquisition: SetAcquireState(as_expose); break;
    case cusImageDetected: SetAcquireState(kRetrievingImage); break;
    default: SetButtonAppearance(2, clBtnFace, clBlack, {}, 0, 0); break;
    }
}

void THamamatsuCmosUsbConnection::CmosImageReady(const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize,
                                                 bool& RearmAfter)
{
    // The raw samples are kept before any filtering, so the picture survives even if the
    // conversion below fails.
    if (ISaveLastImage* keeper = LastImageKeeper()) keeper->SaveRaw16(Buffer, Width, Now(), PixelSize, Height);
    auto* device = dynamic_cast<THamamatsuCmosUsbDevice*>(ActiveInstance);
    // Null without a device or without an entry of that name; RawCmosImageToDib then uses its own
    // histogram stretch.
    const TPreFiltersCfg* filters = device != nullptr ? device->PreFilters.FindByName(IntraPreFiltersName) : nullptr;
    if (HGLOBAL dib = RawCmosImageToDib(Buffer, Width, Height, PixelSize, filters))
        Deliver(*this, Delivering, dib, PixelSize, false);
    // Answers the SDK even when no DIB could be made, so a failed conversion does not end a series
    // of exposures. An exception skips it and leaves the SDK's own value.
    RearmAfter = Rearm;
}

void THamamatsuCmosUsbConnection::SimulateStartXray(uint8_t, uint8_t) { SetAcquireState(as_expose); }

void THamamatsuCmosUsbConnection::SimulateStopXray() { SetAcquireState(as_idle); }

// Turns a picture from the host into 12-bit samples and sends it through CmosImageReady, so
// keeping, filtering and delivery run as for a real exposure. The SDK is not involved.
void THamamatsuCmosUsbConnection::SimulateExposure()
{
    if (Host == nullptr) return;
    TMxSimulationImageInfo info;
    // The buffer was allocated for release with free. The smart pointer does that on each of the
    // returns below.
    std::unique_ptr<void, void (*)(void*)> data(Host->GetSimulationImageData(false, false, info), std::free);
    if (!data || info.Width <= 0 || info.Height <= 0) return;
    // Both factors are widened before the multiplication, so a large picture does not overflow 32
    // bits.
    const size_t pixels = static_cast<size_t>(info.Width) * static_cast<size_t>(info.Height);
    std::vector<uint16_t> samples(pixels);
    // The byte count must match exactly, so the loop cannot read past the host's buffer. A picture
    // in another format or size is ignored.
    if (info.PixelFormat == kPixelFormatGray16 && info.DataSize == static_cast<int64_t>(pixels * 2)) {
        // The host's 16-bit pictures use every bit; the sensor gives 12.
        const auto* source = static_cast<const uint16_t*>(data.get());
        // Dropping four bits maps 65535 to 4095, the top of the 12-bit range.
        for (size_t i = 0; i < pixels; ++i) samples[i] = static_cast<uint16_t>(source[i] >> 4);
    } else if (info.PixelFormat == 1 && info.DataSize == static_cast<int64_t>(pixels)) {
        const auto* source = static_cast<const uint8_t*>(data.get());
        // 8-bit samples move up by four bits: 255 becomes 4080.
        for (size_t i = 0; i < pixels; ++i) samples[i] = static_cast<uint16_t>(source[i] << 4);
    } else {
        return;
    }
    const double pixelSize = info.PixelSizeX > 0 ? info.PixelSizeX : CmosPixelSize;
    // CmosImageReady needs a variable for its answer; nothing is armed here, so the answer is
    // dropped.
    bool rearm = false;
    CmosImageReady(samples.data(), info.Width, info.Height, pixelSize, rearm);
}

// ---- configured devices ----

THamamatsuDevice::THamamatsuDevice(TXRayModule* Module, bool ShowError)
    : TXRayDeviceInstance(Module, ShowError, HamamatsuDeviceID)
{
}

std::unique_ptr<TXRayDeviceInstance> THamamatsuDevice::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<THamamatsuDevice>(Module, true);
}

void THamamatsuDevice::InitDefaults() { Ports = {}; }

std::string THamamatsuDevice::DisplayName()
{
    // One line for each port, port 1 first. The driver's ability decides between type and model
    // names, as it does for the lists in the settings frame.
    if (GlobalHamamatsuDriver().SupportsCcdType()) return CcdTypeName(Ports[0].CcdType) + "\r\n" + CcdTypeName(Ports[1].CcdType);
    return ModelNameShort(Ports[0].ModelNumber) + "\r\n" + ModelNameShort(Ports[1].ModelNumber);
}

void THamamatsuDevice::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    // From a source of another class only the part handled by the base is taken over, and the
    // ports stay as they are.
    if (auto* device = dynamic_cast<THamamatsuDevice*>(&Source)) Ports = device->Ports;
}

void THamamatsuDevice::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    // The prefix keeps the two ports apart within one section: "Hamamatsu1Gain" and
    // "Hamamatsu2Gain".
    ReadPort(Ini, section, "Hamamatsu1", Ports[0]);
    ReadPort(Ini, section, "Hamamatsu2", Ports[1]);
}

void THamamatsuDevice::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    WritePort(Ini, section, "Hamamatsu1", Ports[0]);
    WritePort(Ini, section, "Hamamatsu2", Ports[1]);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> THamamatsuDevice::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<THamamatsuSensorCfgFrame>(Owner);
}

THamamatsuCmosUsbDevice::THamamatsuCmosUsbDevice(TXRayModule* Module, bool ShowError)
    : TXRayDeviceInstance(Module, ShowError, HamamatsuCmosDeviceID)
{
    // The intra-oral filter set exists from construction on, so CmosImageReady can find it even if
    // no settings were ever loaded.
    ResetPreFilters();
}

std::unique_ptr<TXRayDeviceInstance> THamamatsuCmosUsbDevice::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<THamamatsuCmosUsbDevice>(Module, true);
}

// Leaves the list with exactly one entry. The Defaults have to be filled before ResetToDefaults,
// which makes them the current values; they also remain the values of later resets.
void THamamatsuCmosUsbDevice::ResetPreFilters()
{
    auto intra = std::make_unique<TPreFiltersCfg>(IntraPreFiltersName);
    intra->Defaults.BlackClip = 0.5;
    intra->Defaults.WhiteClip = 0.2;
    intra->Defaults.MaskEnabled = true;
    intra->Defaults.MaskInset = 10;
    intra->Defaults.MaskRadius = 130;
    intra->Defaults.MedianEnabled = true;
    intra->ResetToDefaults();
    PreFilters.Clear();
    PreFilters.Add(std::move(intra));
}

void THamamatsuCmosUsbDevice::InitDefaults()
{
    SdkPath.clear();
    // LoadSettings and the settings frame's DefaultClick use the same id, so a change here has to
    // be made there as well.
    UsbProductId = 0x4400;
    Ports = {};
    ResetPreFilters();
}

void THamamatsuCmosUsbDevice::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    auto* device = dynamic_cast<THamamatsuCmosUsbDevice*>(&Source);
    if (device == nullptr) return;
    SdkPath = device->SdkPath;
    UsbProductId = device->UsbProductId;
    Ports = device->Ports;
    PreFilters.Assign(device->PreFilters);
}

void THamamatsuCmosUsbDevice::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    SdkPath = Ini.ReadString(section, "HamamatsuCmosSdkPath", "");
    UsbProductId = Ini.ReadInteger(section, "HamamatsuCmosUsbProductID", 0x4400);
    for (size_t i = 0; i < Ports.size(); ++i) {
        // The array counts from 0 and the keys from 1: Ports[0] is read from
        // "HamamatsuCmos1AcqMode" and its neighbours.
        const std::string prefix = "HamamatsuCmos" + std::to_string(i + 1);
        TCmosPortSettings& port = Ports[i];
        port.AcqMode = Ini.ReadInteger(section, prefix + "AcqMode", 2);
        port.IncidentThreshold = static_cast<uint16_t>(Ini.ReadInteger(section, prefix + "IncidentThreshold", 440));
        port.EndThreshold = static_cast<uint16_t>(Ini.ReadInteger(section, prefix + "EndThreshold", 437));
        port.IntegrationTime = Ini.ReadInteger(section, prefix + "IntegrationTime", 750);
    }
    PreFilters.LoadFromSettings(Ini, section);
}

// Key names and the prefix rule mirror LoadSettings and must change together with it. The id is
// stored as a plain integer, not as the hexadecimal text of the frame.
void THamamatsuCmosUsbDevice::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    Ini.WriteString(section, "HamamatsuCmosSdkPath", SdkPath);
    Ini.WriteInteger(section, "HamamatsuCmosUsbProductID", UsbProductId);
    for (size_t i = 0; i < Ports.size(); ++i) {
        const std::string prefix = "HamamatsuCmos" + std::to_string(i + 1);
        const TCmosPortSettings& port = Ports[i];
        Ini.WriteInteger(section, prefix + "AcqMode", port.AcqMode);
        Ini.WriteInteger(section, prefix + "IncidentThreshold", port.IncidentThreshold);
        Ini.WriteInteger(section, prefix + "EndThreshold", port.EndThreshold);
        Ini.WriteInteger(section, prefix + "IntegrationTime", port.IntegrationTime);
    }
    PreFilters.SaveToSettings(Ini, section);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> THamamatsuCmosUsbDevice::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<THamamatsuCmosSensorCfgFrame>(Owner);
}

// ---- module ----

THamamatsuModule::THamamatsuModule(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    ModuleOpenMode = 1;
    DeviceStartMode = 1;
    UsesAllDevices = false;
    PollMode = 0;
    XrayTriggerMode = 2;
    NeedsModulePath = true;
    StoresCategory = true;
    // The module offers one connection of each kind, and the list takes ownership of both.
    DevicesInfo.Add(std::make_unique<THamamatsuConnection>(this));
    DevicesInfo.Add(std::make_unique<THamamatsuCmosUsbConnection>(this));
}

// The ids are the same ones that the device constructors pass to their base. An unknown id gives
// null, so the caller has to test the result.
std::unique_ptr<TXRayDeviceInstance> THamamatsuModule::MakeDeviceInstance(const std::string& DeviceID)
{
    if (DeviceID == HamamatsuDeviceID) return std::make_unique<THamamatsuDevice>(this, true);
    if (DeviceID == HamamatsuCmosDeviceID) return std::make_unique<THamamatsuCmosUsbDevice>(this, true);
    return nullptr;
}

void THamamatsuModule::DoClose()
{
    // Steps the driver down without destroying it; ReleaseHamamatsuDrivers does that. A driver
    // that was never used is not touched.
    if (HamamatsuDriverExists()) GlobalHamamatsuDriver().DescendTo(hsUnloaded);
}

// Goes by the DCam library file alone: no library is loaded and no sensor is asked. A CMOS device
// is not offered here and has to be set up by hand.
bool THamamatsuModule::DoDetectDevices(IInformConfig* Config)
{
    if (Config == nullptr) return false;
    try {
        const std::filesystem::path library =
            std::filesystem::path(HamamatsuDriverEnvironment().LibraryFolder) / DcamCameraLibraryFile;
        std::error_code error;
        // The overload with an error code makes a missing or unreadable path count as not found
        // instead of throwing.
        if (!std::filesystem::is_regular_file(library, error)) return false;
        // ShowError is false, unlike in MakeDeviceInstance, as this instance comes from a
        // detection and not from a user's choice.
        return OfferDetectedInstance(std::make_unique<THamamatsuDevice>(this, false), *Config);
    } catch (const std::exception& e) {
        LogDevice(std::string("Hamamatsu sensor detection failed: ") + e.what(), llWarning);
        return false;
    }
}

bool THamamatsuModule::DoInstallDriver(IInformConfig*, const std::string&, const std::string&)
{
    // Installs nothing: it logs where the libraries belong and returns false to say so.
    ModuleLog("The sensor maker's driver installer is a Windows program; install the SDK's Linux libraries into " +
        HamamatsuDriverEnvironment().LibraryFolder);
    return false;
}

// Releases both shared objects. Connections that are destroyed afterwards ask whether the object
// exists before they clear their callbacks.
void ReleaseHamamatsuDrivers()
{
    ReleaseCmosUsbSdk();
    ReleaseHamamatsuDriver();
}

}  // namespace orbenta::MxSensHamamatsu
