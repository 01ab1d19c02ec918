/*
 * Drives an intra-oral CCD sensor for the X-ray plugin host and keeps its settings in ini files.
 * Opening TMpsSensor passes its settings to the capture session; TMpsSensorConnection then creates
 * its hidden window, opens the session and starts a capture. From there Poll turns changes of the
 * session state into acquisition states. An image is announced either by a message queued through
 * the window or by the state cs_gotimage, and both ways end in FetchImage. The last polled state
 * is shared by the whole library, not held per connection. TCygnus3Module creates these objects
 * and can fill a sensor from an older ini layout.
 */
#include "plugins/xray_modules/MxSensCygnus3/Cygnus3Module.h"

#include <QMetaObject>

#include "acquisition/blocks/MxBlockCopies.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensCygnus3/Cygnus3SensorCfgFrame.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensCygnus3 {

namespace {

// The text takes one argument, the maximum power time in minutes.
constexpr int32_t LangNoExposure = 26001;
// The acquisition state while the image is fetched.
constexpr uint8_t kRetrievingImage = 6;
// A stored decimal that is no number reads as this.
constexpr double kInvalidNumber = 1.7e308;

// Default stands in only for a missing key; a text that is there but can't be converted gives
// kInvalidNumber instead. Without a Gamma key the default "0" reads as 0, while Gamma=abc reads as
// 1.7e308.
double ReadDecimal(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                   const std::string& Default)
{
    return StrToFloatCommaDef(Ini.ReadString(Section, Key, Default), kInvalidNumber);
}

// The state of the last poll; one for the library, as the session is.
TCr3State& PreviousState()
{
    // Outlives the connections: a new connection compares its first poll with the last state seen
    // through the one before it.
    static TCr3State state = cs_notloaded;
    return state;
}

bool HostSimulatesXray()
{
    // Without a link to the host the capture is started as a real one. The switch comes from the
    // host's configuration; the sensor's own Simulate isn't looked at here.
    IConfigLink* link = PluginLink();
    return link != nullptr && link->GetXraySimulation();
}

}  // namespace

std::string OperationalVersion(const TCustomIniFile& Ini) { return Ini.ReadString("General", "OperationalVersion", "1.0"); }

void ReadSensorTypeSettings(const TCustomIniFile& Ini, const std::string& Section,
                            std::array<TCr3SensorTypeSettings, Cr3SensorTypeCount>& Types)
{
    for (size_t i = 0; i < Types.size(); ++i) {
        // The type name is the suffix of the key, so index 0 reads keys such as
        // HighResSensorCCD38. The defaults below also serve LoadLegacySettings, which reads the
        // same keys from another section.
        const std::string type = Cr3SensorTypeNames[i];
        TCr3SensorTypeSettings& t = Types[i];
        t.HighResSensor = Ini.ReadBool(Section, "HighResSensor" + type, true);
        t.EnableMedianFilter = Ini.ReadBool(Section, "EnableMedianFilter" + type, false);
        t.EnableNoiseFilter = Ini.ReadBool(Section, "EnableNoiseFilter" + type, true);
        t.NoiseFilterStrength = ReadDecimal(Ini, Section, "NoiseFilterStrength" + type, "1.2");
        t.EnableSuperFilter = Ini.ReadBool(Section, "EnableSuperFilter" + type, false);
        t.SuperFilterSd = ReadDecimal(Ini, Section, "SuperFilterSd" + type, "2");
        t.SuperFilterAm = ReadDecimal(Ini, Section, "SuperFilterAm" + type, "2");
    }
}

// Has to use the same keys as ReadSensorTypeSettings: a key renamed on one side only would be
// saved but come back as its default.
void WriteSensorTypeSettings(TCustomIniFile& Ini, const std::string& Section,
                             const std::array<TCr3SensorTypeSettings, Cr3SensorTypeCount>& Types)
{
    for (size_t i = 0; i < Types.size(); ++i) {
        const std::string type = Cr3SensorTypeNames[i];
        const TCr3SensorTypeSettings& t = Types[i];
        Ini.WriteBool(Section, "HighResSensor" + type, t.HighResSensor);
        Ini.WriteBool(Section, "EnableMedianFilter" + type, t.EnableMedianFilter);
        Ini.WriteBool(Section, "EnableNoiseFilter" + type, t.EnableNoiseFilter);
        Ini.WriteString(Section, "NoiseFilterStrength" + type, FloatToStrDot(t.NoiseFilterStrength));
        Ini.WriteBool(Section, "EnableSuperFilter" + type, t.EnableSuperFilter);
        Ini.WriteString(Section, "SuperFilterSd" + type, FloatToStrDot(t.SuperFilterSd));
        Ini.WriteString(Section, "SuperFilterAm" + type, FloatToStrDot(t.SuperFilterAm));
    }
}

// ---- the hidden window ----

TCr3MessageWindow::TCr3MessageWindow(TMpsSensorConnection& Connection)
    : connection_(Connection), handle_{this, &TCr3MessageWindow::Post}
{
}

// The callback kept in handle_, which passes the window itself as Context. It only queues the
// work, so the poster doesn't wait for the image to be fetched. Message and LParam are captured by
// value because they are used after this function has returned.
void TCr3MessageWindow::Post(void* Context, uint32_t Message, uintptr_t, intptr_t LParam)
{
    auto* window = static_cast<TCr3MessageWindow*>(Context);
    // Queued to the window's thread; Qt drops the call when the window is destroyed first.
    QMetaObject::invokeMethod(
        window,
        [window, Message, LParam] {
            // Qt doesn't support exceptions that leave an event handler, so a failed fetch is
            // reported here instead of passing into the event loop.
            try {
                window->connection_.WindowProc(Message, LParam);
            } catch (const std::exception& e) {
                TXRayModule::ReportModuleException(e);
            }
        },
        Qt::QueuedConnection);
}

// ---- connection ----

TMpsSensorConnection::TMpsSensorConnection(TXRayModule* Module) : TXRayDeviceInfo(Module)
{
    DeviceName = "MPS sensor";
    Description = "MPS sensor";
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtIntraOral);
}

TMpsSensorConnection::~TMpsSensorConnection() = default;

std::unique_ptr<TXRayDeviceInfo> TMpsSensorConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TMpsSensorConnection>(Module);
}

// The window has to exist before the capture starts, because Cr3StartCapture is given its handle
// and the number of the message to post. A true result means only that the capture has begun; Poll
// reports later when the sensor is ready for the exposure.
bool TMpsSensorConnection::DoOpenConnection()
{
    SetAcquireState(as_Prepare);
    PushHourGlass();
    // Puts the cursor back on each way out: a session that doesn't open, the normal return or an
    // exception.
    struct TPop {
        ~TPop() { PopCursor(); }
    } pop;
    WindowHandle = std::make_unique<TCr3MessageWindow>(*this);
    if (!Cr3OpenSession()) return false;
    return Cr3StartCapture(WindowHandle->Handle(), Cr3ImageMessage, HostSimulatesXray());
}

// Captures are cancelled before the window goes, because the running one was given the address of
// a handle that lives inside the window. The argument makes no difference.
bool TMpsSensorConnection::DoCloseConnection(bool)
{
    Cr3CancelCaptures(true);
    WindowHandle.reset();
    Cr3CloseSession();
    return true;
}

// Acts on changes only, so a state that lasts over many polls fetches the image or shows the
// message once.
void TMpsSensorConnection::Poll()
{
    const TCr3State state = Cr3PollState();
    TCr3State& previous = PreviousState();
    if (state == previous) return;
    LogDevice(Format("cr3 state changed from '%s' to '%s':  ", Cr3StateName(previous), Cr3StateName(state)), 1);
    // Stored before the switch, so that a poll made while a branch still runs, or after one has
    // thrown, doesn't act on the same state again.
    previous = state;
    switch (state) {
    case cs_initializing:
        SetAcquireState(as_Prepare);
        break;
    case cs_exposenow:
        SetAcquireState(as_expose);
        break;
    // A state carries no image handle, so nullptr asks for the image the session's event
    // announced.
    case cs_gotimage:
        FetchImage(nullptr);
        break;
    case cs_poweroff: {
        // Has to be read before the state goes to idle. Power going off while still at as_expose
        // brings the message; after a fetched image the state is already idle, so the same change
        // passes silently. The dialog comes last, so the host sees idle while it is open.
        const bool wasReady = AcquireState == as_expose;
        SetAcquireState(as_idle);
        if (wasReady)
            AppMessageDlg(Format(GetLangStr(LangNoExposure), Cr3CurrentSettings().MaxPowerTime), TMsgDlgType::mtError,
                          {TMsgDlgBtn::mbOK}, 0);
        break;
    }
    // States without a case of their own count as the end of the acquisition.
    default:
        SetAcquireState(as_idle);
        break;
    }
}

void TMpsSensorConnection::WindowProc(uint32_t Message, intptr_t LParam)
{
    // For this message LParam carries the image handle as a plain number, and the cast turns it
    // back.
    if (Message == Cr3ImageMessage) FetchImage(reinterpret_cast<HMXBLOCK>(LParam));
}

void TMpsSensorConnection::FetchImage(HMXBLOCK ImageHandle)
{
    SetAcquireState(kRetrievingImage);
    double pixelSize = 0;
    // The DIB comes in global memory that has to be freed here. It is freed whether or not the
    // copy worked, and only a copy that exists is delivered. Without a DIB nothing is delivered.
    if (HGLOBAL dib = Cr3GetImage(ImageHandle, pixelSize)) {
        HMXBLOCK block = MxBlockCopyOfGlobal(dib);
        GlobalFree(dib);
        if (block != nullptr)
            DeliverImage(block, MxFormatDib, TXrayDeviceCategory::dtIntraOral, pixelSize, pixelSize, false, 1.0, 0, {},
                         {}, 0.0, 1.0, 0.0, 0.0);
    }
    SetAcquireState(as_idle);
}

// ---- configured sensor ----

TMpsSensor::TMpsSensor(TXRayModule* Module, bool ShowError) : TXRayDeviceInstance(Module, ShowError, MpsSensorDeviceID) {}

std::unique_ptr<TXRayDeviceInstance> TMpsSensor::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TMpsSensor>(Module, true);
}

// The times, the threshold and the mode are repeated as fallbacks in LoadSettings and
// LoadLegacySettings, so a default changed here has to be changed there too.
void TMpsSensor::InitDefaults()
{
    SensorTypes = {};
    Simulate = false;
    EnableHistoStretch = true;
    AcquisitionMode = 0;
    MaxPowerTime = 10;
    HoldOffTime = 5;
    IntegrationMillisecTime = 500;
    PixelThreshold = 800;
    Gamma = 0.0;
}

TCr3Settings TMpsSensor::SessionSettings() const
{
    TCr3Settings settings;
    settings.IntegrationMillisecTime = IntegrationMillisecTime;
    settings.PixelThreshold = PixelThreshold;
    settings.EnableHistoStretch = EnableHistoStretch;
    settings.AcquisitionMode = AcquisitionMode;
    settings.MaxPowerTime = MaxPowerTime;
    // Widened to 64 bits before multiplying: 10 minutes give 600000 ms, but from 35792 minutes on
    // the product would no longer fit 32 bits.
    settings.MaxPowerMs = int64_t{MaxPowerTime} * 60000;
    settings.HoldOffTime = HoldOffTime;
    settings.HoldOffMs = int64_t{HoldOffTime} * 1000;
    settings.Gamma = Gamma;
    settings.FullRange = FullRange;
    settings.SensorTypes = SensorTypes;
    return settings;
}

bool TMpsSensor::DoOpenDevice()
{
    // SessionSettings builds a copy, so later edits to this sensor don't alter it; opening the
    // sensor again passes them on.
    Cr3TakeSettings(SessionSettings());
    return true;
}

void TMpsSensor::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    auto* sensor = dynamic_cast<TMpsSensor*>(&Source);
    // A source of another class hands over just the base part, and the values below stay as they
    // are. A new setting has to be added to this list or copies of a sensor would lose it.
    if (sensor == nullptr) return;
    SensorTypes = sensor->SensorTypes;
    Simulate = sensor->Simulate;
    EnableHistoStretch = sensor->EnableHistoStretch;
    AcquisitionMode = sensor->AcquisitionMode;
    MaxPowerTime = sensor->MaxPowerTime;
    HoldOffTime = sensor->HoldOffTime;
    IntegrationMillisecTime = sensor->IntegrationMillisecTime;
    PixelThreshold = sensor->PixelThreshold;
    FullRange = sensor->FullRange;
    Gamma = sensor->Gamma;
}

void TMpsSensor::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    // The version is appended without a separator: section Sensor and version 1.0 give Sensor1.0.
    // When OperationalVersion changes and the new section is still missing, the integration time
    // and the pixel threshold start again from 500 and 800, while the other settings stay.
    const std::string versioned = section + OperationalVersion(Ini);
    Simulate = Ini.ReadBool(section, "Simulate", false);
    IntegrationMillisecTime = Ini.ReadInteger(versioned, "IntegrationMillisecTime", 500);
    PixelThreshold = Ini.ReadInteger(versioned, "PixelThreshold", 800);
    EnableHistoStretch = Ini.ReadBool(section, "EnableHistoStretch", true);
    AcquisitionMode = static_cast<uint8_t>(Ini.ReadInteger(section, "AcquisitionMode", 0));
    MaxPowerTime = Ini.ReadInteger(section, "MaxPowerTime", 10);
    HoldOffTime = Ini.ReadInteger(section, "HoldOffTime", 5);
    Gamma = ReadDecimal(Ini, section, "Gamma", "0");
    FullRange = Ini.ReadBool(section, "FullRange", true);
    ReadSensorTypeSettings(Ini, section, SensorTypes);
}

void TMpsSensor::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    // The version is taken from the file being written, so LoadSettings finds the two values again
    // in that same file.
    const std::string versioned = section + OperationalVersion(Ini);
    Ini.WriteBool(section, "Simulate", Simulate);
    Ini.WriteInteger(versioned, "IntegrationMillisecTime", IntegrationMillisecTime);
    Ini.WriteInteger(versioned, "PixelThreshold", PixelThreshold);
    Ini.WriteBool(section, "EnableHistoStretch", EnableHistoStretch);
    Ini.WriteInteger(section, "AcquisitionMode", AcquisitionMode);
    Ini.WriteInteger(section, "MaxPowerTime", MaxPowerTime);
    Ini.WriteInteger(section, "HoldOffTime", HoldOffTime);
    Ini.WriteString(section, "Gamma", FloatToStrDot(Gamma));
    Ini.WriteBool(section, "FullRange", FullRange);
    WriteSensorTypeSettings(Ini, section, SensorTypes);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TMpsSensor::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TCygnus3SensorCfgFrame>(Owner);
}

// ---- module ----

TCygnus3Module::TCygnus3Module(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    StoresCategory = false;
    PollMode = 2;
    UsesAllDevices = false;
    DeviceStartMode = 1;
    ModuleOpenMode = 1;
    XrayTriggerMode = 0;
    NeedsModulePath = true;
    DevicesInfo.Add(std::make_unique<TMpsSensorConnection>(this));
}

// The 34 values have a fixed order: 2 bitewings, then 8 for each quadrant. Tooth 36 is the sixth
// of the third quadrant, so it takes value number 2 + 16 + 6 = 24, which is 3. Within a quadrant
// teeth 1 to 4 share one value and teeth 5 to 8 another.
TDefaultRotations TCygnus3Module::GetToothDefaults()
{
    // Bitewings left, right; then per quadrant the teeth 1 to 8.
    return {3, 1,                       //
            0, 0, 0, 0, 1, 1, 1, 1,     // 11-18
            0, 0, 0, 0, 3, 3, 3, 3,     // 21-28
            2, 2, 2, 2, 3, 3, 3, 3,     // 31-38
            2, 2, 2, 2, 1, 1, 1, 1};    // 41-48
}

bool TCygnus3Module::DoOpen() { return Cr3OpenSession(); }

void TCygnus3Module::DoClose() { Cr3CloseSession(); }

std::unique_ptr<TXRayDeviceInstance> TCygnus3Module::MakeDeviceInstance(const std::string& DeviceID)
{
    if (DeviceID != MpsSensorDeviceID) return nullptr;
    return std::make_unique<TMpsSensor>(this, true);
}

void TCygnus3Module::LoadLegacySettings(IInformConfig* Settings, const TCustomIniFile& Ini, const std::string&)
{
    const IntfPtr<IXrayDeviceInstance> instance = CreateDeviceInstance(MpsSensorDeviceID);
    // The static cast relies on MpsSensorDeviceID standing for a TMpsSensor, as it does in
    // MakeDeviceInstance.
    auto* sensor = instance ? static_cast<TMpsSensor*>(static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject()))
                            : nullptr;
    if (sensor == nullptr) return;
    // The older layout uses fixed section names instead of GetSectionName: with version 1.0 the
    // first two values come from CCD38Version1.0, the others from one common section.
    const std::string versioned = "CCD38Version" + OperationalVersion(Ini);
    sensor->IntegrationMillisecTime = Ini.ReadInteger(versioned, "IntegrationMillisecTime", 500);
    sensor->PixelThreshold = Ini.ReadInteger(versioned, "PixelThreshold", 800);
    const std::string section = "Orbenta";
    sensor->EnableHistoStretch = Ini.ReadBool(section, "EnableHistoStretch", true);
    sensor->AcquisitionMode = static_cast<uint8_t>(Ini.ReadInteger(section, "AcquisitionMode", 0));
    sensor->MaxPowerTime = Ini.ReadInteger(section, "MaxPowerTime", 10);
    sensor->HoldOffTime = Ini.ReadInteger(section, "HoldOffTime", 5);
    ReadSensorTypeSettings(Ini, section, sensor->SensorTypes);
    // Handed over only once it is filled. Without Settings the new sensor is simply released and
    // nothing is imported.
    if (Settings != nullptr) Settings->AssignInstance(instance.get(), -1);
}

}  // namespace orbenta::MxSensCygnus3
