/*
 * Runs one sensor capture at a time between the host and the SDK facade. DoStartXray queues a
 * request to the message window, WndProc turns it into CaptureImage, and a worker thread sits in
 * the SDK's blocking call while a nested event loop keeps status messages flowing. The finished
 * block goes to Deliver, which reads its bitmap header, picks a pixel size and passes it on.
 * DoStopXray and the worker share capturing_, doneLock_ and done_. Opening must load the library
 * before the window is registered, and closing must stop the capture and unregister the window
 * before destroying it.
 */
#include "plugins/xray_modules/MxSensMpdx/MpdxModule.h"

#include <QEventLoop>
#include <QMetaObject>

#include <cstring>
#include <thread>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/Dib.h"
#include "plugins/xray_modules/MxSensMpdx/MpdxCfgFrames.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensMpdx {

namespace {

constexpr int32_t LangPort1 = 27007;
constexpr int32_t LangPort2 = 27009;
// StatusMessage enters this state on code 6 (sensor ready) and the next one on code 7
// (processing).
constexpr uint8_t kExpose = 3;
constexpr uint8_t kProcessing = 6;

}  // namespace

// The limit lies between the two exact resolutions: 22.5 micrometres is about 44444 pixels per
// metre and 45 is about 22222. Exactly 32000, zero and negative values all give 45.0.
double MpdxPixelSize(int32_t XPelsPerMeter) { return XPelsPerMeter > 32000 ? 22.5 : 45.0; }

// Text is used for codes 3 and 5 to 9 and ignored for the others. Code 6 with "port sensor" gives
// "Sensor ready port sensor".
std::string MpdxStatusText(uintptr_t Code, const std::string& Text)
{
    switch (Code) {
    case 0: return "Termination";
    case 1: return "Abort";
    case 2: return "Failed";
    case 3: return "Msg: " + Text;
    case 4: return "Initialized";
    case 5: return "Preparing sensor " + Text;
    case 6: return "Sensor ready " + Text;
    case 7: return "Processing " + Text;
    case 8: return "Paused " + Text;
    case 9: return "  " + Text;
    default: return "unknown mpdx wparam: " + std::to_string(Code);
    }
}

// ---- the message window ----

TMpdxMessageWindow::TMpdxMessageWindow(TMpdxConnection& Connection)
    : connection_(Connection), target_(std::make_shared<TTarget>()), handle_{target_.get(), &TMpdxMessageWindow::Post}
{
    target_->Window = this;
}

TMpdxMessageWindow::~TMpdxMessageWindow()
{
    // Post holds this lock while it uses the window, so a message being queued is finished before
    // the pointer is cleared.
    const std::lock_guard<std::mutex> lock(target_->Lock);
    target_->Window = nullptr;
}

void TMpdxMessageWindow::Post(void* Context, uint32_t Message, uintptr_t WParam, intptr_t LParam)
{
    // Context is the TTarget stored in handle_, not the window itself.
    auto* target = static_cast<TTarget*>(Context);
    // The SDK's text lives only during its call: it is copied before the message is queued.
    std::string text;
    // LParam is a text pointer for status messages alone; for any other message it is not
    // dereferenced.
    if (Message == MpdxStatusMessage && LParam != 0) {
        const auto* chars = reinterpret_cast<const char*>(LParam);
        // The length is bounded, so a text without a terminator is read for at most 513 bytes.
        text.assign(chars, ::strnlen(chars, MpdxTextBufferSize));
    }
    const std::lock_guard<std::mutex> lock(target->Lock);
    if (target->Window != nullptr) target->Window->PostMessage(Message, WParam, text);
}

void TMpdxMessageWindow::PostMessage(uint32_t Message, uintptr_t WParam, const std::string& Text)
{
    // Queued to the window's thread; Qt drops the call when the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, Message, WParam, Text] {
            // Qt does not support exceptions leaving an event handler, so they are reported here
            // instead of reaching the event loop.
            try {
                connection_.WndProc(Message, WParam, Text);
            } catch (const std::exception& e) {
                TXRayModule::ReportModuleException(e);
            }
        },
        Qt::QueuedConnection);
}

// ---- connection ----

TMpdxConnection::TMpdxConnection(TXRayModule* Module) : TXRayDeviceInfo(Module)
{
    DeviceName = "MPDX";
    Description = "MPDX Sensor";
    SupportedCategories = CategoryBit(TXrayDeviceCategory::dtIntraOral);
}

TMpdxConnection::~TMpdxConnection() = default;

std::unique_ptr<TXRayDeviceInfo> TMpdxConnection::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TMpdxConnection>(Module);
}

bool TMpdxConnection::DoOpenConnection()
{
    SetAcquireState(as_Prepare);
    if (!LoadMpdxLibrary(MpdxSdkFolder())) return false;
    // The window must exist before its handle is registered with the SDK below.
    MessageWindow = std::make_unique<TMpdxMessageWindow>(*this);
    MpdxSetMainWindow(Host != nullptr ? reinterpret_cast<void*>(Host->GetInputFormHandle()) : nullptr);
    MpdxSetStatusMessageWindow(MessageWindow->Handle(), MpdxStatusMessage);
    ResetButtonAppearance({});
    return true;
}

bool TMpdxConnection::DoCloseConnection(bool)
{
    // The order matters: the capture is stopped first, then the SDK is told to forget the handle,
    // and then the window that owns the handle is destroyed.
    DoStopXray();
    MpdxSetStatusMessageWindow(nullptr, 0);
    MessageWindow.reset();
    return true;
}

void TMpdxConnection::DoStartXray(uint8_t, uint8_t)
{
    // This only queues the request, so the host's call returns before the capture begins. Without
    // an open connection there is no window and nothing happens.
    if (MessageWindow) MessageWindow->PostMessage(MpdxCaptureRequest, 0, {});
}

void TMpdxConnection::DoStopXray()
{
    if (!IsMpdxLoaded() || !MpdxIsCapturing()) return;
    // Set before the abort call, so that CaptureImage sees it when the SDK returns no image and
    // shows no error box.
    AbortRequested = true;
    MpdxAbortCapture();
    std::unique_lock<std::mutex> lock(doneLock_);
    // The worker clears capturing_ without help from the main thread, so blocking here does not
    // hold it up. The predicate also covers a capture that ended before the wait began. The rest
    // of CaptureImage runs later, once its event loop gets control back.
    if (!done_.wait_for(lock, StopWait, [this] { return !capturing_.load(); })) {
        LogDevice("MPDX capture did not end after the abort", 1);
        MpdxErrorBox(Format("The MPDX capture did not end within %d ms after it was aborted.",
                        static_cast<int32_t>(StopWait.count())));
    }
}

void TMpdxConnection::WndProc(uint32_t Message, uintptr_t WParam, const std::string& Text)
{
    if (Message == MpdxStatusMessage)
        StatusMessage(WParam, Text);
    else if (Message == MpdxCaptureRequest)
        CaptureImage();
}

void TMpdxConnection::StatusMessage(uintptr_t Code, const std::string& Text)
{
    // Every status is logged, but only codes 6 and 7 change the acquire state and the cursor.
    LogDevice(MpdxStatusText(Code, Text), 1);
    if (Code == 6) {
        ShowCaptureCursor(false);
        SetAcquireState(kExpose);
    } else if (Code == 7) {
        SetAcquireState(kProcessing);
        ShowCaptureCursor(true);
    }
}

void TMpdxConnection::ShowCaptureCursor(bool Busy)
{
    // Only the cursor the capture pushed is replaced; status messages outside one leave it.
    if (!cursorPushed_) return;
    // Pop and push come in pairs, so the capture keeps exactly one cursor on the stack and the
    // single PopCursor in CaptureImage balances it.
    PopCursor();
    if (Busy)
        PushHourGlass();
    else
        PushCursor(crDefault);
}

void TMpdxConnection::CaptureImage()
{
    // The nested event loop below can dispatch a second capture request; it is dropped here while
    // the first one runs.
    if (!IsMpdxLoaded() || capturing_) return;
    if (Host != nullptr) Host->EnableInputForm(false);
    SetAcquireState(as_Prepared);
    PushHourGlass();
    cursorPushed_ = true;
    IInformConfig* inform = Host != nullptr ? Host->GetInformDeviceList() : nullptr;
    // The host's number is reduced to the SDK's port 0 or 1: 0 stays 0 and uses Port1Sensor, while
    // any other number, such as 2, becomes 1 and uses Port2Sensor. Without a host the port is 0.
    const int32_t port = inform != nullptr && inform->GetSensorPortNumber() != 0 ? 1 : 0;
    auto* sensor = dynamic_cast<TMpdxSensor*>(ActiveInstance);
    // An active instance of another type, or none, gives an empty sensor name.
    const std::string name = sensor == nullptr ? std::string() : port == 0 ? sensor->Port1Sensor : sensor->Port2Sensor;
    MpdxSetCurrentSensor(port, name);

    // Both flags are set before the worker starts: an abort left from an earlier capture must not
    // hide this one's error, and the worker must not clear capturing_ before it is set.
    AbortRequested = false;
    capturing_ = true;
    HMXBLOCK image = nullptr;
    // The SDK's call blocks until the capture ends; its status messages arrive meanwhile.
    QEventLoop loop;
    std::thread worker([&] {
        image = MpdxCapture();
        {
            // Changing the flag under the lock keeps DoStopXray from missing the notification
            // between its test and its sleep.
            const std::lock_guard<std::mutex> lock(doneLock_);
            capturing_ = false;
        }
        done_.notify_all();
        // Queued, because a direct quit before exec has started would be lost; the queued one is
        // handled once the loop runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The worker refers to loop and image on this stack, so it has to end before either is read or
    // destroyed.
    worker.join();

    PopCursor();
    cursorPushed_ = false;
    if (Host != nullptr) Host->EnableInputForm(true);
    if (image != nullptr) {
        // From here Deliver is responsible for the block on each of its paths.
        Deliver(image);
        return;
    }
    SetAcquireState(as_idle);
    if (!AbortRequested) MpdxErrorBox("Fatal error accessing MPDx driver:\r\n\r\n" + MpdxErrorMessage());
}

void TMpdxConnection::Deliver(HMXBLOCK Image)
{
    const auto* header = static_cast<const TBitmapInfoHeader*>(MxBlockLock(Image));
    const size_t size = MxBlockSize(Image);
    if (header == nullptr || size < sizeof(TBitmapInfoHeader)) {
        // Unlock only matches a lock that succeeded; the block is freed in both cases because it
        // goes no further.
        if (header != nullptr) MxBlockUnlock(Image);
        MxBlockFree(Image);
        SetAcquireState(as_idle);
        MpdxErrorBox("Fatal error accessing MPDx driver:\r\n\r\nThe image it returned has no bitmap header.");
        return;
    }
    LogDevice(Format("Acquired: w*h: %d*%d, Pels/m x*y: %d*%d", header->biWidth, header->biHeight,
                     header->biXPelsPerMeter, header->biYPelsPerMeter),
              1);
    const double pixelSize = MpdxPixelSize(header->biXPelsPerMeter);
    if (IConfigLink* link = PluginLink()) {
        ISaveLastImage* keeper = nullptr;
        link->GetLastImagesKeeper(keeper);
        // The keeper reads through header, so this has to come before the unlock.
        if (keeper != nullptr) keeper->SaveImageWithPixelSize(header, size, pixelSize, orbenta::Now());
    }
    MxBlockUnlock(Image);
    // One size serves both directions; the vertical resolution is only logged.
    DeliverImage(Image, MxFormatDib, TXrayDeviceCategory::dtIntraOral, pixelSize, pixelSize, false, 1.0, 0, {}, {},
                 0.0, 1.0, 0.0, 0.0);
}

// ---- configured sensor ----

TMpdxSensor::TMpdxSensor(TXRayModule* Module, bool ShowError) : TXRayDeviceInstance(Module, ShowError, MpdxSensorDeviceID)
{
}

std::unique_ptr<TXRayDeviceInstance> TMpdxSensor::NewOfSameClass(TXRayModule* Module) const
{
    return std::make_unique<TMpdxSensor>(Module, true);
}

void TMpdxSensor::InitDefaults()
{
    Port1Sensor.clear();
    Port2Sensor.clear();
}

void TMpdxSensor::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    // A source of another type leaves both names as they were.
    if (auto* sensor = dynamic_cast<TMpdxSensor*>(&Source)) {
        Port1Sensor = sensor->Port1Sensor;
        Port2Sensor = sensor->Port2Sensor;
    }
}

void TMpdxSensor::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    Port1Sensor = Ini.ReadString(GetSectionName(), "MpdxPort1Sensor", "");
    Port2Sensor = Ini.ReadString(GetSectionName(), "MpdxPort2Sensor", "");
}

void TMpdxSensor::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    Ini.WriteString(GetSectionName(), "MpdxPort1Sensor", Port1Sensor);
    Ini.WriteString(GetSectionName(), "MpdxPort2Sensor", Port2Sensor);
}

std::string TMpdxSensor::DisplayName()
{
    return GetLangStr(LangPort1) + " " + Port1Sensor + "\r\n" + GetLangStr(LangPort2) + " " + Port2Sensor;
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TMpdxSensor::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TMpdxInstCfgFrame>(Owner);
}

// ---- module ----

TMpdxModule::TMpdxModule(IMxXRayModuleManager* Host) : TXRayModule(Host)
{
    ModuleOpenMode = 1;
    DeviceStartMode = 1;
    UsesAllDevices = true;
    PollMode = 0;
    XrayTriggerMode = 2;
    StoresCategory = false;
    NeedsModulePath = true;
    DevicesInfo.Add(std::make_unique<TMpdxConnection>(this));
}

void TMpdxModule::DoClose() { UnloadMpdxLibrary(); }

std::unique_ptr<TXRayDeviceInstance> TMpdxModule::MakeDeviceInstance(const std::string& DeviceID)
{
    // CreateConfigFrame and the settings code rely on this ID always giving a TMpdxSensor.
    if (DeviceID != MpdxSensorDeviceID) return nullptr;
    return std::make_unique<TMpdxSensor>(this, true);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TMpdxModule::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TMpdxModCfgFrame>(Owner);
}

void TMpdxModule::LoadLegacySettings(IInformConfig* Settings, const TCustomIniFile& Ini, const std::string&)
{
    const IntfPtr<IXrayDeviceInstance> instance = CreateDeviceInstance(MpdxSensorDeviceID);
    // The downcast is unchecked and depends on MakeDeviceInstance building a TMpdxSensor for this
    // ID.
    auto* sensor = instance ? static_cast<TMpdxSensor*>(static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject()))
                            : nullptr;
    if (sensor == nullptr) return;
    sensor->Port1Sensor = Ini.ReadString("Xray", "MpdxPort1Sensor", "");
    sensor->Port2Sensor = Ini.ReadString("Xray", "MpdxPort2Sensor", "");
    if (Settings != nullptr) Settings->AssignInstance(instance.get(), -1);
}

}  // namespace orbenta::MxSensMpdx
