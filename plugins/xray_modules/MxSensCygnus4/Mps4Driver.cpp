/*
 * Runs the sensor box through a vendor component loaded at run time. Calls from outside, the
 * component's messages and timer ticks all become events for Process, a state machine that calls
 * the component and moves the state. A start climbs from unloaded over loaded and session started
 * to waiting for IDLE, asks for the CCD's ID, then arms the capture; a received image is decoded,
 * handed to OnImage and followed by a close. Requests leave time stamps, which OnTimer checks so
 * that a silent box cannot hold a state for ever. Messages pass through the event loop before they
 * are handled.
 */
#include "plugins/xray_modules/MxSensCygnus4/Mps4Driver.h"

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <filesystem>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta::MxSensCygnus4 {
namespace {

using enum TMps4State;

// Indexed by the value of TMps4State, so both orders must agree. The order also carries meaning:
// states above SessionStarted count as an exposure in progress.
constexpr std::array<const char*, 8> kStateNames = {"Unloaded",          "Loaded",           "Session started",
                                                    "Waiting for IDLE",  "Waiting for sensor SN",
                                                    "Resetting sensor",  "Waiting for capture", "Closing image"};
constexpr std::array<const char*, 8> kStatusNames = {"",           "Sensor box connected", "Clearing sensor",
                                                     "Ready for x-ray", "Processing image",  "Image detected",
                                                     "Not ready",  "Invalid state"};
// A text's position plus one is its status: IDLE gives 1, NOTRDY gives 6. The seventh element has
// no initialiser and is null, which is why the search in Mps4StatusFromText stops one short of the
// size.
constexpr std::array<const char*, 7> kStatusTexts = {"IDLE", "CLEAR", "WAITXRAY", "PROCESSING", "IMGRDY", "NOTRDY"};
constexpr std::array<const char*, 12> kEventNames = {
    "StartXray",       "StopXray",         "MessageTimeOut", "GetParamTimeout", "CloseTimeout", "CaptureTimeout",
    "SensorIDReceived", "StatusMessage",   "CaptureMessage", "CloseMessage",   "ResetWaitTimeElapsed", "Stop"};
// Marks a part of an error text that is not a number; IllegalCommandDetail then adds no detail.
constexpr int32_t kNoPartNumber = 65535;
constexpr size_t kBmpFileHeader = 14;
constexpr size_t kBmpInfoHeader = 40;
// Limits each side of an image, so the pixel data can be at most 16384 * 16384 * 2 = 536870912
// bytes and the size calculation cannot overflow.
constexpr int32_t kMaxSide = 16384;

void LogMps4(const std::string& Text) { LogDevice(Text, llInfo); }

int32_t PartNumber(const std::string& Text)
{
    const std::string trimmed = Trim(Text);
    int32_t value = 0;
    return TryStrToInt(trimmed, value) ? value : kNoPartNumber;
}

std::string IllegalCommandDetail(int32_t Detail)
{
    switch (Detail) {
    case -1: return "error during the transmission";
    case -2: return "invalid session ID";
    case -3:
    case -5: return "invalid IP address";
    case -4: return "invalid port";
    case -6: return "invalid parameter name";
    case -7: return "invalid parameter value";
    case -8: return "invalid mode";
    case kNoPartNumber: return {};
    default: return Format("Unknown error %d", Detail);
    }
}

// Puts the value together byte by byte, so neither alignment nor the byte order of the machine
// matters: 36 00 00 00 in hexadecimal gives 54.
uint32_t LittleEndian32(const uint8_t* Bytes)
{
    return uint32_t(Bytes[0]) | uint32_t(Bytes[1]) << 8 | uint32_t(Bytes[2]) << 16 | uint32_t(Bytes[3]) << 24;
}

}  // namespace

std::string Mps4StateName(uint8_t State) { return State < kStateNames.size() ? kStateNames[State] : Format("%d", State); }

std::string Mps4StatusName(uint8_t Status)
{
    return Status < kStatusNames.size() ? kStatusNames[Status] : Format("%d", Status);
}

// Case is ignored. A text not in the table gives 7, shown as "Invalid state"; 0 is never returned,
// so it can stand for no status received yet.
uint8_t Mps4StatusFromText(const std::string& Text)
{
    for (size_t i = 0; i + 1 < kStatusTexts.size(); ++i)
        if (SameText(Text, kStatusTexts[i])) return static_cast<uint8_t>(i + 1);
    return 7;
}

// The low byte is the state and the high byte the status: 0x0306 reads "Waiting for capture /
// Ready for x-ray".
std::string Mps4StateText(uint16_t StateWord)
{
    return Format("%s / %s", Mps4StateName(StateWord & 0xFF), Mps4StatusName(StateWord >> 8));
}

std::string Mps4EventName(uint8_t Event) { return Event < kEventNames.size() ? kEventNames[Event] : Format("%d", Event); }

std::string CcdTypeName(int32_t CcdId)
{
    switch (CcdId) {
    case 0: return "CCD76";
    case 1: return "CCD78";
    case 2: return "CCD38";
    default: return Format("Unknown CCD-ID %d", CcdId);
    }
}

// Splits the component's "code:detail" at the first colon and words both parts: "-2000:-4" becomes
// "Illegal command: invalid port". A text without a colon or with an unknown code gives an empty
// string, and HandleMessage then shows the raw text.
std::string Mps4ErrorText(const std::string& Text)
{
    const size_t colon = Text.find(':');
    if (colon == std::string::npos) return {};
    const int32_t code = PartNumber(Text.substr(0, colon));
    const int32_t detail = PartNumber(Text.substr(colon + 1));
    switch (code) {
    case -2000: return "Illegal command: " + IllegalCommandDetail(detail);
    case -2001: return Format("Error obtaing image ready status from sensor: %d", detail);
    case -2002: return Format("Error opening a response channel: %d", detail);
    case -2003: return Format("Error closing a response channel: %d", detail);
    case -2004: return Format("Error trying to send a status to the response channel: %d", detail);
    case -2005: return Format("Error obtaining the image characteristics or selecting image transfer mode: %d", detail);
    case -2006: return Format("Error sending image header to the response channel: %d", detail);
    case -2007: return Format("Error sending image to the response channel: %d", detail);
    case -2008: return Format("Error setting parameter value: %d", detail);
    case -2009: return Format("Error getting parameter value: %d", detail);
    case -2010: return Format("Error sending response to GETPARAM/SETPARAM: %d", detail);
    case -2011:
        return "Command rejected: " + (detail == 1 ? std::string("Another protected session is in progress")
                                                   : Format("%d", detail));
    case -2012:
        if (detail == -101) return "Command error: disconnected CCD sensor";
        if (detail == -102) return "Command error: unknown CCD sensor connection";
        return Format("Command error: %d", detail);
    default: return {};
    }
}

// Reads the message as a BMP file: a 14-byte file header, an info header of at least 40 bytes,
// then the pixels. On failure Image stays empty. On success Pixels points into Data without a
// copy, so it is valid only as long as Data is unchanged.
bool Mps4ImageOfMessage(const std::vector<uint8_t>& Data, TMps4Image& Image)
{
    Image = {};
    if (Data.size() < kBmpFileHeader + kBmpInfoHeader) return false;
    const uint8_t* info = Data.data() + kBmpFileHeader;
    const uint32_t offset = LittleEndian32(Data.data() + 10);
    const auto width = static_cast<int32_t>(LittleEndian32(info + 4));
    const auto height = static_cast<int32_t>(LittleEndian32(info + 8));
    const uint16_t bits = static_cast<uint16_t>(info[14] | info[15] << 8);
    // The sides were read as signed numbers, so a top-down bitmap with its negative height is
    // refused here, as are zero and oversized sides.
    if (bits != 16 || width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return false;
    const size_t bytes = size_t(width) * size_t(height) * 2;
    // The offset is compared with the size before the subtraction, which is unsigned and would
    // otherwise wrap. An odd offset is refused because the pixels are read as 16-bit values in
    // place.
    if (offset < kBmpFileHeader + kBmpInfoHeader || offset > Data.size() || Data.size() - offset < bytes ||
        offset % 2 != 0)
        return false;
    const auto xPels = static_cast<int32_t>(LittleEndian32(info + 24));
    const auto yPels = static_cast<int32_t>(LittleEndian32(info + 28));
    Image.Pixels = reinterpret_cast<const uint16_t*>(Data.data() + offset);
    Image.Width = width;
    Image.Height = height;
    // The header gives pixels per metre and the result is in micrometres: 50000 pixels per metre
    // make 1e6 / 50000 = 20. Zero means that the header has no usable resolution.
    Image.PixelSizeX = xPels > 0 ? 1e6 / xPels : 0.0;
    Image.PixelSizeY = yPels > 0 ? 1e6 / yPels : 0.0;
    return true;
}

std::string Mps4ServerFolder() { return IncludeTrailingPathDelimiter(VendorSdkFolder(Mps4SdkName)); }

// The driver reaches the clock, the timer and the work queue only through this structure, so a
// different environment can replace them all.
TMps4DriverEnvironment InstalledMps4DriverEnvironment()
{
    TMps4DriverEnvironment environment;
    environment.ProtocolFolder = Mps4ServerFolder();
    environment.Now = SteadyMilliseconds;
    environment.MakeTimer = MakeEventLoopTimer;
    environment.Post = PostToEventLoop;
    return environment;
}

// ---- the driver ----

TMps4Driver::TMps4Driver(TMps4DriverEnvironment Environment)
    : environment_(std::move(Environment)), self_(std::make_shared<TMps4Driver*>(this))
{
    timer_ = environment_.MakeTimer([this] { OnTimer(); });
}

TMps4Driver::~TMps4Driver()
{
    *self_ = nullptr;
    // Stop walks down from whatever state the driver is in, and its calls may still reach
    // OnStateChanged. Nothing may leave a destructor, so a failure is logged and shown instead.
    try {
        Stop();
        timer_.reset();
    } catch (const std::exception& e) {
        LogMps4(std::string("Error freeing Mps4 Driver: ") + e.what());
        ShowErrorMsg(std::string("Error freeing Mps4 Driver: ") + e.what());
    }
    if (library_ != nullptr) ::dlclose(library_);
}

// One event carries the driver up as many steps as needed. True means that an exposure is under
// way, which includes one that was already running before the call; it does not mean that the
// sensor is ready yet.
bool TMps4Driver::StartXray()
{
    Process(TMps4Event::StartXray);
    return state_ > SessionStarted;
}

void TMps4Driver::StopXray() { Process(TMps4Event::StopXray); }

void TMps4Driver::Stop() { Process(TMps4Event::Stop); }

// The new values are stored before the handler runs, so the handler sees the current state in the
// driver and gets the previous one as a packed word. A repeated state with the same status is not
// reported.
void TMps4Driver::SetState(TMps4State State, uint8_t Status)
{
    if (State == state_ && Status == status_) return;
    const auto previous = static_cast<uint16_t>(uint8_t(state_) | status_ << 8);
    state_ = State;
    status_ = Status;
    const auto current = static_cast<uint16_t>(uint8_t(state_) | status_ << 8);
    LogMps4(Format("Mps4Driver state changed: '%s'-->'%s'", Mps4StateText(previous), Mps4StateText(current)));
    if (OnStateChanged) OnStateChanged(this, previous);
}

// The constant false lets callers report a problem and leave in one statement.
bool TMps4Driver::Failed(const std::string& Prefix, const std::string& Reason)
{
    LogMps4(Prefix + Reason);
    ShowErrorMsg(Prefix + Reason);
    return false;
}

// Zero is the component's success code. For others its own error text is preferred, and the bare
// number is shown only when that text is empty.
bool TMps4Driver::Call(const std::string& Prefix, int32_t Code)
{
    if (Code == 0) return true;
    std::string reason = protocol_ ? protocol_->LastErrorText() : std::string();
    if (reason.empty()) reason = Format("error %d", Code);
    return Failed(Prefix, reason);
}

// The library handle must outlive the object its factory makes, since the object's code lies in
// the library. Both are therefore kept together, and a library without a usable factory is closed
// again at once.
bool TMps4Driver::LoadProtocol()
{
    LogMps4("CoMPS4.Create");
    const std::string file = IncludeTrailingPathDelimiter(environment_.ProtocolFolder) + Mps4ProtocolFileName;
    std::error_code error;
    std::string reason;
    void* handle = environment_.ProtocolFolder.empty() || !std::filesystem::is_regular_file(file, error)
                       ? nullptr
                       : LoadPluginLibrary(file, reason);
    const auto create =
        handle != nullptr ? reinterpret_cast<TCreateMps4Protocol>(::dlsym(handle, Mps4ProtocolFactoryName)) : nullptr;
    std::unique_ptr<IMps4Protocol> protocol(create != nullptr ? create() : nullptr);
    if (!protocol) {
        if (handle != nullptr) ::dlclose(handle);
        if (!reason.empty()) LogMps4(reason);
        // An empty reason leaves two cases: the library was opened but gave no object, or no
        // library was opened at all.
        if (reason.empty()) reason = handle != nullptr ? "its factory is missing" : "it is not installed";
        return Failed(VendorLibraryProblem(file, reason), {});
    }
    if (library_ != nullptr) ::dlclose(library_);
    library_ = handle;
    protocol_ = std::move(protocol);
    return true;
}

void TMps4Driver::UnloadProtocol()
{
    LogMps4("Releasing Mps4");
    // The object goes first, as its destructor is code of the library closed next.
    protocol_.reset();
    if (library_ != nullptr) ::dlclose(library_);
    library_ = nullptr;
}

// An empty LocalIP leaves the choice of the local address to the component. Events are connected
// only after the session has started; until then no message can reach the driver.
bool TMps4Driver::StartSession()
{
    int32_t code = 0;
    if (LocalIP.empty()) {
        LogMps4(Format("Mps4Driver.StartSession(%s,%d, %d)", HostIP, HostPort, LocalPort));
        code = protocol_->StartSession(HostIP, HostPort, LocalPort);
    } else {
        LogMps4(Format("Mps4Driver.StartSession2(%s,%d, %s, %d)", HostIP, HostPort, LocalIP, LocalPort));
        code = protocol_->StartSessionWithLocalAddress(HostIP, HostPort, LocalIP, LocalPort);
    }
    if (!Call("Error in StartSession: ", code)) return false;
    LogMps4("InterfaceConnect");
    return Call("Error in StartSession: ", protocol_->ConnectEvents(this));
}

void TMps4Driver::StopSession()
{
    // Disconnecting first keeps messages of the ending session away from the driver. A failing
    // stop is only logged, so the way down to unloaded always continues.
    protocol_->ConnectEvents(nullptr);
    LogMps4("Mps4Driver.StopSession");
    if (const int32_t code = protocol_->StopSession(); code != 0)
        LogMps4("Error in StopSession: " + protocol_->LastErrorText());
}

void TMps4Driver::EnableTimer()
{
    if (timer_) timer_->SetEnabled(true);
}

// Each request that succeeds notes its time and turns the timer on. The stamp is at least 1
// because 0 means that nothing is awaited.
bool TMps4Driver::SendStatus()
{
    LogMps4("Mps4Driver.SendStatus");
    if (!Call("Error in SendStatus: ", protocol_->SendStatus())) return false;
    statusStamp_ = std::max<uint64_t>(environment_.Now(), 1);
    EnableTimer();
    return true;
}

bool TMps4Driver::SendClose()
{
    LogMps4("Mps4Driver.SendClose");
    if (!Call("Error in SendClose: ", protocol_->SendClose())) return false;
    closeStamp_ = std::max<uint64_t>(environment_.Now(), 1);
    EnableTimer();
    return true;
}

bool TMps4Driver::SendReset()
{
    LogMps4("Mps4Driver.SendReset");
    if (!Call("Error in SendReset: ", protocol_->SendReset())) return false;
    resetStamp_ = std::max<uint64_t>(environment_.Now(), 1);
    EnableTimer();
    return true;
}

// Leaves the timer alone: the status request that follows in Process turns it on.
bool TMps4Driver::StartCapture()
{
    LogMps4("Mps4Driver.Capture(16bitMode)");
    if (!Call("Error in SendCapture: ", protocol_->Capture(0))) return false;
    captureStamp_ = std::max<uint64_t>(environment_.Now(), 1);
    return true;
}

bool TMps4Driver::RequestSensorId()
{
    LogMps4("Mps4Driver.GetParameter(CCD_ID)");
    if (!Call("Error in GetParameter: ", protocol_->GetParameter("CCD_ID"))) return false;
    paramStamp_ = std::max<uint64_t>(environment_.Now(), 1);
    EnableTimer();
    return true;
}

// Tells whether the open session still fits the settings, which may have been changed since it
// started. A query that fails counts as no match.
bool TMps4Driver::SessionMatches()
{
    std::string host;
    int32_t hostPort = 0, localPort = 0;
    if (protocol_->CurrentHostAddress(host) != 0 || protocol_->CurrentHostPort(hostPort) != 0 ||
        protocol_->CurrentLocalPort(localPort) != 0)
        return false;
    return SameText(host, HostIP) && hostPort == HostPort && localPort == LocalPort;
}

void TMps4Driver::Error(const std::string& Text)
{
    if (OnError) OnError(this, Text);
}

// Holds the state machine. Steps that need several states call Process again with the same event,
// so each level handles just one transition. A state that is not named under an event ignores it.
// The state is moved only after the component has accepted the request belonging to it.
void TMps4Driver::Process(TMps4Event Event)
{
    LogMps4(Format("Processing event '%s'", Mps4EventName(uint8_t(Event))));
    switch (Event) {
    case TMps4Event::StartXray:
        if (state_ == Unloaded) {
            if (LoadProtocol()) {
                SetState(Loaded);
                Process(Event);
            }
        } else if (state_ == Loaded) {
            if (StartSession()) {
                SetState(SessionStarted);
                Process(Event);
            }
        } else if (state_ == SessionStarted) {
            // The session runs with outdated addresses: it is closed and the same event opens a
            // new one from the loaded state.
            if (!SessionMatches()) {
                StopSession();
                SetState(Loaded);
                Process(Event);
                break;
            }
            int32_t found = 0;
            // The box counts as found only when the call returns 0 and sets found to -1; the
            // starting 0 therefore means not found.
            if (protocol_->FindSensorBox(HostIP, found) != 0 || found != -1) {
                Error(Format("Sensorbox not found (%s)", HostIP));
                break;
            }
            // Both flags are cleared for each arming, so a stop or an image of the previous round
            // has no influence on this one.
            stopRequested_ = false;
            rearm_ = false;
            if (SendStatus()) SetState(WaitingForIdle);
        }
        break;
    case TMps4Event::StopXray:
        stopRequested_ = true;
        if (state_ == SessionStarted) {
            if (timer_) timer_->SetEnabled(false);
        } else if (state_ == WaitingForIdle || state_ == WaitingForSensorSN) {
            SetState(SessionStarted);
            Process(Event);
        } else if (state_ == WaitingForCapture) {
            // An armed sensor must be closed, and the session is free again only when the close
            // message arrives. If the close cannot even be sent, the state drops back directly.
            if (SendClose()) {
                SetState(ClosingImage);
            } else {
                SetState(SessionStarted);
                Process(Event);
            }
        }
        break;
    case TMps4Event::MessageTimeOut:
        if (state_ == WaitingForIdle || state_ == WaitingForCapture) {
            // The state is moved before StopXray is processed, so that event just turns the timer
            // off and sends nothing to a box that does not answer. The error comes last, when a
            // handler can already start again. The two timeouts below follow the same order.
            SetState(SessionStarted);
            Process(TMps4Event::StopXray);
            Error("Timeout waiting for sensor status");
        }
        break;
    case TMps4Event::GetParamTimeout:
        if (state_ == WaitingForSensorSN) {
            SetState(SessionStarted);
            Process(TMps4Event::StopXray);
            Error("Timeout waiting for sensor ID");
        }
        break;
    case TMps4Event::CloseTimeout:
        if (state_ == ClosingImage) {
            SetState(SessionStarted);
            Process(TMps4Event::StopXray);
            Error("Timeout waiting to close sensor");
        }
        break;
    case TMps4Event::CaptureTimeout:
        // Once the box is processing or has detected an image, the exposure has happened and
        // waiting goes on. The elapsed stamp is already cleared, so this timeout comes once per
        // capture.
        if (state_ == WaitingForCapture && status_ != Mps4StatusProcessing && status_ != Mps4StatusImageDetected) {
            if (SendClose()) SetState(ClosingImage);
            Error("Timeout waiting for x-ray");
        }
        break;
    case TMps4Event::SensorIDReceived:
        // The capture is armed before the status is polled again. If either request fails, the
        // state stays, and the old stamp of the parameter request lets the timer end the wait.
        if (state_ == WaitingForSensorSN && StartCapture() && SendStatus()) SetState(WaitingForCapture);
        break;
    case TMps4Event::StatusMessage:
        if (state_ == WaitingForIdle) {
            // A previous status of 0 means that this is the first one. First IDLE (1) asks for the
            // sensor's ID at once; first CLEAR (2) leads to a reset; CLEAR after an earlier status
            // just polls again until IDLE comes.
            if (previousStatus_ != 0 || status_ < 2) {
                if (status_ == 1) {
                    if (RequestSensorId()) SetState(WaitingForSensorSN);
                } else if (SendStatus()) {
                    SetState(WaitingForIdle);
                }
            } else if (SendReset()) {
                // The first status is already past IDLE: the sensor is reset before it is used.
                SetState(ResettingSensor, 0);
            }
        } else if (state_ == WaitingForCapture) {
            // Every status answer triggers the next request, so polling runs at the pace of the
            // box while the sensor is armed.
            if (!SendStatus()) Process(TMps4Event::StopXray);
        }
        break;
    case TMps4Event::CaptureMessage:
        if (state_ == WaitingForCapture && capture_ != nullptr) {
            if (capture_->ImageData.empty()) {
                LogMps4("Capture event received without image data");
                Error("Capture failed. Is the sensor connected?");
            } else {
                DeliverImage(*capture_);
            }
            // The state is tested again because a handler called above may have stopped the
            // exposure and sent the close already.
            if (state_ == WaitingForCapture && SendClose()) SetState(ClosingImage);
        }
        break;
    case TMps4Event::CloseMessage:
        if (state_ == ClosingImage) {
            SetState(SessionStarted);
            // Multiple images: the sensor is armed again after each one it delivered.
            if (!SingleImage && rearm_ && !stopRequested_)
                Process(TMps4Event::StartXray);
            else
                Process(TMps4Event::StopXray);
        }
        break;
    case TMps4Event::ResetWaitTimeElapsed:
        if (SendStatus()) SetState(WaitingForIdle);
        break;
    case TMps4Event::Stop:
        if (state_ == Loaded) {
            UnloadProtocol();
            SetState(Unloaded);
        } else if (state_ != Unloaded) {
            // Each pass goes down one level: the session is ended here, and the repeated event
            // then unloads the component.
            StopSession();
            SetState(Loaded);
            Process(Event);
        }
        break;
    }
}

// The state selects the stamp that counts, so stamps left over from earlier states do no harm.
// While a capture is awaited, a silent box is noticed before a missing exposure.
void TMps4Driver::OnTimer()
{
    switch (state_) {
    case WaitingForIdle:
        if (Elapsed(statusStamp_, StatusTimeout)) Process(TMps4Event::MessageTimeOut);
        break;
    case WaitingForSensorSN:
        if (Elapsed(paramStamp_, StatusTimeout)) Process(TMps4Event::GetParamTimeout);
        break;
    case ResettingSensor:
        if (Elapsed(resetStamp_, ResetWait)) Process(TMps4Event::ResetWaitTimeElapsed);
        break;
    case WaitingForCapture:
        if (Elapsed(statusStamp_, StatusTimeout))
            Process(TMps4Event::MessageTimeOut);
        else if (Elapsed(captureStamp_, CaptureTimeout))
            Process(TMps4Event::CaptureTimeout);
        break;
    case ClosingImage:
        if (Elapsed(closeStamp_, StatusTimeout)) Process(TMps4Event::CloseTimeout);
        break;
    default: break;
    }
}

// Reports an expiry once, as the stamp is cleared with it. With a stamp of 5000 and a timeout of
// 3000, the first tick at 8000 or later returns true and the next one false.
bool TMps4Driver::Elapsed(uint64_t& Stamp, uint32_t Timeout)
{
    if (Stamp == 0 || environment_.Now() - Stamp < Timeout) return false;
    Stamp = 0;
    return true;
}

// ---- messages ----

void TMps4Driver::Message(const TMps4Message& Message)
{
    // The component may speak from within a call of ours: the message waits for the event loop.
    environment_.Post([self = std::weak_ptr<TMps4Driver*>(self_), Message] {
        // The driver may have gone while the message was queued: the weak pointer is then expired,
        // or the pointer in it is null from the start of the destructor on.
        const std::shared_ptr<TMps4Driver*> alive = self.lock();
        if (!alive || *alive == nullptr) return;
        (*alive)->HandleMessage(Message);
    });
}

void TMps4Driver::HandleMessage(const TMps4Message& Message)
{
    LogMps4(Format("Mps4Driver Message: %s: state=%s, sz=%d, err=%s, sensor=%d, valid=%d, paramname=%s, paramvalue=%s",
               Message.MessageType, Message.State, Message.Size, Message.Error, Message.Sensor, Message.Valid,
               Message.ParamName, Message.ParamValue));
    if (SameText(Message.MessageType, "STATUS")) {
        // Kept before the new status is stored, because Process tells the first status from later
        // ones by it. A status that arrives with no exposure in progress leaves the stored one
        // unchanged.
        previousStatus_ = status_;
        if (!Message.State.empty() && state_ > SessionStarted) SetState(state_, Mps4StatusFromText(Message.State));
        Process(TMps4Event::StatusMessage);
    } else if (Message.MessageType == "GETPARAM") {
        if (Message.ParamName != "CCD_ID") return;
        // A value that is not a number becomes -1, logged as an unknown CCD. The capture goes on
        // regardless, and OnImage receives the -1.
        int32_t id = -1;
        if (!TryStrToInt(Trim(Message.ParamValue), id)) id = -1;
        ccdId_ = id;
        LogMps4("Mpse CCD_ID: " + CcdTypeName(ccdId_));
        Process(TMps4Event::SensorIDReceived);
    } else if (Message.Command == "CAPTURE" || Message.Command == "GET") {
        // The pointer is set only while the event is processed, as the message is gone after this
        // call. An image event without it would be ignored.
        capture_ = &Message;
        Process(TMps4Event::CaptureMessage);
        capture_ = nullptr;
    } else if (Message.MessageType == "CLOSE") {
        Process(TMps4Event::CloseMessage);
    } else if ((state_ == WaitingForIdle || state_ == WaitingForSensorSN || state_ == WaitingForCapture) && OnError) {
        // What is left counts as an error report, but only during a wait. It is passed on without
        // a change of state: "-2012:-101" is shown as "Command error: disconnected CCD sensor
        // (-2012:-101)".
        std::string text = Message.Error;
        const std::string decoded = Mps4ErrorText(Message.Error);
        if (!decoded.empty()) text = decoded + " (" + Message.Error + ")";
        LogMps4("Error received: " + text);
        OnError(this, text);
    }
}

// The pixels handed to OnImage lie in the message, so the handler must copy what it wants to keep.
// Height comes before width in the call.
void TMps4Driver::DeliverImage(const TMps4Message& Message)
{
    if (!OnImage) return;
    TMps4Image image;
    if (!Mps4ImageOfMessage(Message.ImageData, image)) {
        Error("Capture failed. Is the sensor connected?");
        return;
    }
    // Set before the handler runs, so an image whose processing fails still lets the sensor be
    // armed again; data that cannot be decoded does not get this far.
    rearm_ = true;
    try {
        OnImage(this, image.Pixels, image.PixelSizeX, image.PixelSizeY, image.Height, image.Width, ccdId_);
    } catch (const std::exception& e) {
        LogMps4(std::string("Error processing Mps4 image: ") + e.what());
        Error("Error processing Mps4 image");
    }
}

}  // namespace orbenta::MxSensCygnus4
