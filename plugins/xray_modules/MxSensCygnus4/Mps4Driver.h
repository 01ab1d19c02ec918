// The driver of the MPSe sensor box: it drives the vendor's MPS4 protocol component
// (Mps4ProtocolIntf.h) through one event-driven state machine with time-outs - load the component,
// start a session, ask the sensor's state and type, arm a capture, receive the image, close it -
// and tells its owner of state changes, images and errors through three handlers.
//
// The component's messages are handled one at a time from the main thread's event loop (Post),
// never from inside a call into the component; the one-second timer runs there too. Main thread
// only, no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensCygnus4/Mps4ProtocolIntf.h"
#include "plugins/xray_modules/MxSensCygnus4/DriverEventLoop.h"

namespace orbenta::MxSensCygnus4 {

// The sensor box's address as it leaves the factory; a setting wherever it is used.
inline constexpr const char* Mps4FactoryHostAddress = "192.168.0.110";

enum class TMps4State : uint8_t {
    Unloaded = 0,
    Loaded = 1,
    SessionStarted = 2,
    WaitingForIdle = 3,
    WaitingForSensorSN = 4,
    ResettingSensor = 5,
    WaitingForCapture = 6,
    ClosingImage = 7,
};

enum class TMps4Event : uint8_t {
    StartXray,
    StopXray,
    MessageTimeOut,
    GetParamTimeout,
    CloseTimeout,
    CaptureTimeout,
    SensorIDReceived,
    StatusMessage,
    CaptureMessage,
    CloseMessage,
    ResetWaitTimeElapsed,
    Stop,
};

// Sensor statuses: 0 none, 1 "IDLE" ... 7 anything else.
inline constexpr uint8_t Mps4StatusReadyForXray = 3, Mps4StatusProcessing = 4, Mps4StatusImageDetected = 5;

std::string Mps4StateName(uint8_t State);
std::string Mps4StatusName(uint8_t Status);
uint8_t Mps4StatusFromText(const std::string& Text);
// "<state name> / <status name>" of a state word (state in the low byte, status in the high one).
std::string Mps4StateText(uint16_t StateWord);
std::string Mps4EventName(uint8_t Event);
// The sensor type names: 0 "CCD76", 1 "CCD78", 2 "CCD38", else "Unknown CCD-ID %d".
std::string CcdTypeName(int32_t CcdId);
// The text of a sensor box's error "<code>:<detail>"; empty when it has none.
std::string Mps4ErrorText(const std::string& Text);

// The 16-bit image a capture message carries: a BMP file whose pixel rows lie within Data.
struct TMps4Image {
    const uint16_t* Pixels = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    double PixelSizeX = 0;  // micrometres
    double PixelSizeY = 0;
};
// False when Data holds no BMP of 16-bit samples whose rows all lie inside it.
bool Mps4ImageOfMessage(const std::vector<uint8_t>& Data, TMps4Image& Image);

struct TMps4DriverEnvironment {
    // Where the protocol component lies: the module's vendor folder.
    std::string ProtocolFolder;
    // Milliseconds of a monotonic clock.
    std::function<uint64_t()> Now;
    std::function<std::unique_ptr<TProgenyDriverTimer>(std::function<void()> Tick)> MakeTimer;
    // Runs Work later from the main thread's event loop.
    std::function<void(std::function<void()> Work)> Post;
};

// The module's vendor folder, the steady clock, the event loop's timer and queue.
TMps4DriverEnvironment DefaultMps4DriverEnvironment();
// The installation's folder of the protocol component (lib/orbenta/vendor/mps4/), with a trailing
// delimiter.
std::string Mps4ServerFolder();
// The installation's folder, the steady clock, the event loop's timer and queue.
TMps4DriverEnvironment InstalledMps4DriverEnvironment();

class TMps4Driver final : private IMps4Events {
public:
    using TStateChanged = std::function<void(TMps4Driver* Sender, uint16_t PreviousState)>;
    using TImage = std::function<void(TMps4Driver* Sender, const uint16_t* Data, double PixelSizeX, double PixelSizeY,
                                      int32_t Height, int32_t Width, int32_t CcdType)>;
    using TError = std::function<void(TMps4Driver* Sender, const std::string& Text)>;

    explicit TMps4Driver(TMps4DriverEnvironment Environment = DefaultMps4DriverEnvironment());
    // Stop, then the timer goes.
    ~TMps4Driver();
    TMps4Driver(const TMps4Driver&) = delete;
    TMps4Driver& operator=(const TMps4Driver&) = delete;

    // Arms the sensor; true when a request is under way afterwards.
    bool StartXray();
    void StopXray();
    // Down to Unloaded.
    void Stop();
    // One tick of the timer.
    void OnTimer();

    TMps4State State() const { return state_; }
    uint8_t SubState() const { return status_; }
    int32_t CcdId() const { return ccdId_; }

    std::string HostIP = Mps4FactoryHostAddress;
    int32_t HostPort = 104;
    std::string LocalIP;
    // The same settings under the names of the box's documentation.
    std::string& HostAddress = HostIP;
    std::string& LocalAddress = LocalIP;
    int32_t LocalPort = 1000;
    bool SingleImage = true;
    uint32_t StatusTimeout = 10000;
    uint32_t ResetWait = 30000;
    uint32_t CaptureTimeout = 120000;
    TStateChanged OnStateChanged;
    TImage OnImage;
    TError OnError;

private:
    void Message(const TMps4Message& Message) override;
    void HandleMessage(const TMps4Message& Message);
    void Process(TMps4Event Event);
    void SetState(TMps4State State, uint8_t Status);
    void SetState(TMps4State State) { SetState(State, status_); }
    // Reports a failed request; false.
    bool Failed(const std::string& Prefix, const std::string& Reason);
    // The component's call made safe: false with the error box "<Prefix><reason>".
    bool Call(const std::string& Prefix, int32_t Code);
    bool LoadProtocol();
    void UnloadProtocol();
    bool StartSession();
    void StopSession();
    bool SendStatus();
    bool SendClose();
    bool SendReset();
    bool StartCapture();
    bool RequestSensorId();
    bool SessionMatches();
    void DeliverImage(const TMps4Message& Message);
    void Error(const std::string& Text);
    void EnableTimer();
    bool Elapsed(uint64_t& Stamp, uint32_t Timeout);

    TMps4DriverEnvironment environment_;
    void* library_ = nullptr;
    std::unique_ptr<IMps4Protocol> protocol_;
    std::unique_ptr<TProgenyDriverTimer> timer_;
    TMps4State state_ = TMps4State::Unloaded;
    uint8_t status_ = 0;
    int32_t ccdId_ = -1;
    bool stopRequested_ = false;
    // An image came since the sensor was armed.
    bool rearm_ = false;
    uint8_t previousStatus_ = 0;
    // The capture message being processed.
    const TMps4Message* capture_ = nullptr;
    uint64_t statusStamp_ = 0, paramStamp_ = 0, resetStamp_ = 0, captureStamp_ = 0, closeStamp_ = 0;
    // Queued messages check it before they run: the driver may be gone.
    std::shared_ptr<TMps4Driver*> self_;
};

}  // namespace orbenta::MxSensCygnus4
