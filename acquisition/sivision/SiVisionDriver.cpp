/*
 * Moves a driver up and down a ladder of states, from no library loaded to an active camera.
 * StepUp and StepDown take the action that fits the present state, then either go on by themselves
 * or return and leave the next move to a server event. Events are queued to the main thread, wait
 * there while the worker is busy, and end in a Handle method that sets the state and may resume
 * the climb or descent, depending on Descending_. SDK calls pass through CallWrapper and need the
 * Sdk_ that LoadWrapper obtains. Their lambdas copy that pointer and share their output variables,
 * so a call that outlasts its time-out still has memory to write to.
 */
#include "acquisition/sivision/SiVisionDriver.h"
#include "acquisition/sivision/SiVisionThread.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <deque>
#include <filesystem>
#include <thread>
#include <utility>

#include "foundation/base/HvxApp.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "platform/ui/MainThreadDispatcher.h"
#include "platform/win/DynamicLibrary.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

using TState = TSiVisionState;

// The numeric order of the enum is the ladder itself, so renumbering the states would change every
// climb and descent. siDeviceUnMounting (6), for instance, ranks above siConnected (4).
bool Above(TState A, TState B) { return static_cast<int32_t>(A) > static_cast<int32_t>(B); }

// The unsigned cast hands the hex conversion the plain bit pattern: a result of -1 reads
// 0xffffffff.
std::string ResultText(HRESULT Result) { return Format("error code 0x%.8x", static_cast<uint32_t>(Result)); }

std::string YesNo(bool Value) { return Value ? "yes" : "no"; }

// One UTF-16 text field of a device-list entry, read byte-wise (the buffer need not be aligned).
std::string ReadTextField(const uint8_t* Field)
{
    std::u16string text;
    for (size_t i = 0; i < SiVisionTextChars; ++i) {
        // The low byte comes first: the bytes 0x3A 0x04 give the unit 0x043A.
        const char16_t unit = static_cast<char16_t>(Field[2 * i] | Field[2 * i + 1] << 8);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return Utf16ToUtf8(text);
}

// Holds null until EnsureSharedSiVisionDriver fills it, and again after FreeSharedSiVisionDriver.
std::unique_ptr<TSironaSiVisionDriver>& SharedDriver()
{
    static std::unique_ptr<TSironaSiVisionDriver> driver;
    return driver;
}

}  // namespace

std::string SiVisionStateName(TSiVisionState State)
{
    // Indexed by the state's number, so the order must follow the enum: 7 gives "siDeviceMounted".
    // A negative value becomes a huge index and ends as "?".
    static constexpr const char* Names[] = {"siUnloaded",         "siLoaded",           "siInitialized",
                                            "siConnecting",       "siConnected",        "siDeviceMounting",
                                            "siDeviceUnMounting", "siDeviceMounted",    "siDeviceActivating",
                                            "siDeviceDeactivating", "siDeviceActived"};
    const auto index = static_cast<size_t>(State);
    return index < std::size(Names) ? Names[index] : "?";
}

void ReadSiVisionDeviceList(const uint8_t* Buffer, size_t Size, int32_t Count, TSiVisionDeviceInfoList& List)
{
    List.Clear();
    const size_t held = Size / SiVisionDeviceEntryBytes;
    // The sign is tested before the cast, because -1 as size_t would pass for a very large count.
    // With Count 5 and a buffer of three whole entries, three are read; the division above drops a
    // partial entry.
    const size_t count = Count <= 0 ? 0 : std::min({static_cast<size_t>(Count), held, size_t{SiVisionMaxDevices}});
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = Buffer + i * SiVisionDeviceEntryBytes;
        // The name field follows the identifier field directly; the offset is doubled because each
        // character takes two bytes.
        List.Add({ReadTextField(entry), ReadTextField(entry + 2 * SiVisionTextChars)});
    }
}

// The wrapper's events, handed to the main thread. The driver detaches itself on destruction, so
// an event that is still queued then finds no driver and is dropped.
class TSiVisionEvents : public THvxInterfacedObject, public ISiVisionEvents {
public:
    explicit TSiVisionEvents(TSironaSiVisionDriver* Driver) : target_(std::make_shared<TTarget>())
    {
        target_->Driver = Driver;
    }

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<ISiVisionEvents>(this, iid, obj);
    }
    int32_t _AddRef() override { return THvxInterfacedObject::_AddRef(); }
    int32_t _Release() override { return THvxInterfacedObject::_Release(); }

    // Clears only the pointer. Queued closures share ownership of the target, so they can still
    // look at it after this object is gone. There is no lock, so this must run on the main thread,
    // as Deliver does.
    void Detach() { target_->Driver = nullptr; }

    HRESULT DeviceCollectionChanged() override
    {
        return Post([](TSironaSiVisionDriver& D) { D.HandleDeviceCollectionChanged(); });
    }
    HRESULT MountStateChanged(const std::u16string& ClientId, const std::u16string& DeviceId, int32_t MountState) override
    {
        // The texts are converted before queueing, so the closure owns its copies and does not
        // refer to the caller's strings once this method has returned.
        return Post([client = Utf16ToUtf8(ClientId), device = Utf16ToUtf8(DeviceId), MountState](TSironaSiVisionDriver& D) {
            D.HandleMountStateChanged(client, device, MountState);
        });
    }
    HRESULT OperationStateChanged(const std::u16string& DeviceId, int32_t IsActivated, int32_t IsPickedUp) override
    {
        return Post([device = Utf16ToUtf8(DeviceId), IsActivated, IsPickedUp](TSironaSiVisionDriver& D) {
            D.HandleOperationStateChanged(device, IsActivated != 0, IsPickedUp != 0);
        });
    }
    HRESULT FootControllerPressed(int32_t Command) override
    {
        return Post([Command](TSironaSiVisionDriver& D) { D.HandleFootControllerPressed(Command); });
    }
    HRESULT Connected() override
    {
        return Post([](TSironaSiVisionDriver& D) { D.HandleConnected(); });
    }
    HRESULT Disconnected() override
    {
        return Post([](TSironaSiVisionDriver& D) { D.HandleDisconnected(); });
    }

private:
    using THandler = std::function<void(TSironaSiVisionDriver&)>;
    // Kept on the main thread, where the driver also detaches itself.
    struct TTarget {
        TSironaSiVisionDriver* Driver = nullptr;
        std::deque<THandler> Waiting;
        // True while a retry timer is pending.
        bool Retrying = false;
    };

    // Returns without waiting for the handler, so S_OK means only that the event was queued, not
    // that it was handled.
    HRESULT Post(THandler Handler)
    {
        QueueToMainThread([target = target_, handler = std::move(Handler)] {
            // Appending before delivering keeps the order: a new event cannot overtake those that
            // still wait for the worker.
            target->Waiting.push_back(handler);
            Deliver(target);
        });
        return S_OK;
    }
    // Handlers call the server themselves: an event the server raised during a call the worker
    // still runs (one that answered after its time-out) waits, in order, until that call has ended.
    static void Deliver(const std::shared_ptr<TTarget>& Target)
    {
        while (!Target->Waiting.empty()) {
            // Read again on each pass, so that events left over after a detach are cleared instead
            // of delivered.
            TSironaSiVisionDriver* driver = Target->Driver;
            if (driver == nullptr) {
                Target->Waiting.clear();
                return;
            }
            if (driver->Worker_ && driver->Worker_->Busy()) {
                // Five events arriving during one long call start a single timer, not five. The
                // timer clears the flag before it delivers, so a worker that is still busy can
                // start the next one.
                if (!std::exchange(Target->Retrying, true))
                    QTimer::singleShot(10, [Target] {
                        Target->Retrying = false;
                        Deliver(Target);
                    });
                return;
            }
            // Taken out of the queue before it runs: a handler can lead to ConnectServer, which
            // sends posted events and so may enter Deliver again. The same event must not be found
            // there a second time.
            const THandler handler = std::move(Target->Waiting.front());
            Target->Waiting.pop_front();
            handler(*driver);
        }
    }

    std::shared_ptr<TTarget> target_;
};

// Each driver object gets a new GUID as its ClientId, under which InitWrapper registers it with
// the client.
TSironaSiVisionDriver::TSironaSiVisionDriver(std::string LibraryFolder)
    : ClientId(TGUID::NewGuid().ToString()), LibraryFolder_(std::move(LibraryFolder))
{
    // The GUI thread keeps its own event loop; the vendor's client gets a thread of its own then.
    if (QCoreApplication::instance() != nullptr && IsMainThread()) Worker_ = std::make_unique<TSiVisionThread>();
    Events_ = MakeIntf<TSiVisionEvents>(this);
}

// The descent comes first because its calls need Sdk_ and Worker_. It still reports through
// OnStateChanged, so whatever that callback refers to must be alive at this point.
TSironaSiVisionDriver::~TSironaSiVisionDriver()
{
    // The library stays loaded: the vendor's client may still run threads of its own.
    SetTargetDown(TState::siLoaded);
    Events_->Detach();
    Sdk_.reset();
    Worker_.reset();
    Events_.reset();
}

void TSironaSiVisionDriver::SetTargetUp(TSiVisionState Target)
{
    TargetUp_ = Target;
    // A new target gives the mount step its full number of attempts again. A climb resumed by an
    // event goes through StepUp directly and keeps counting.
    MountRequests_ = 0;
    StepUp();
}

void TSironaSiVisionDriver::SetTargetDown(TSiVisionState Target)
{
    // TargetUp_ keeps its old value; it is Descending_, set in StepDown, that stops the event
    // handlers from climbing again.
    TargetDown_ = Target;
    StepDown();
}

void TSironaSiVisionDriver::SetState(TSiVisionState NewState)
{
    if (NewState == State_) return;
    // State_ is already new when the callback runs, so a callback that reads State() sees the same
    // value as its NewState argument. Setting the present state again neither logs nor reports
    // anything.
    const TState old = std::exchange(State_, NewState);
    LogDevice(Format("SiVision driver state changed from '%s' to '%s'", SiVisionStateName(old),
                     SiVisionStateName(NewState)),
              llInfo);
    if (OnStateChanged) OnStateChanged(this, old, NewState);
}

// With the target siConnected and nothing loaded, one call goes from 0 to 1 by loading, to 2 by
// initialising and to 3 by connecting. HandleConnected then sets 4 and calls this again, which
// ends at the first test because 4 is not above 4. A step that fails leaves the state where it
// was, so a later SetTargetUp tries again from there.
void TSironaSiVisionDriver::StepUp()
{
    if (!Above(TargetUp_, State_)) return;
    Descending_ = false;
    switch (State_) {
    case TState::siUnloaded:
        if (LoadWrapper()) {
            SetState(TState::siLoaded);
            StepUp();
        }
        break;
    case TState::siLoaded:
        if (InitWrapper()) {
            SetState(TState::siInitialized);
            StepUp();
        }
        break;
    // No further step is called here: after a failed connect the state is siInitialized again, and
    // climbing on would repeat the attempt without end.
    case TState::siInitialized: ConnectServer(); break;
    case TState::siConnected: MountCamera(); break;
    default: break;  // the machine waits for an event
    }
}

void TSironaSiVisionDriver::StepDown()
{
    if (!Above(State_, TargetDown_)) return;
    Descending_ = true;
    HRESULT result = 0;
    switch (State_) {
    case TState::siLoaded:
        UnloadWrapper();
        SetState(TState::siUnloaded);
        break;
    case TState::siInitialized:
        PostLog("FreeSdk");
        // An error is reported but does not stop the descent. CallWrapper reports a call that did
        // not complete, so the result is tested only for one that did, and a failure gives one
        // message.
        if (CallWrapper([sdk = Sdk_] { return sdk->FreeSdk(); }, result, "Error releasing SiVision driver wrapper: ") &&
            !Succeeded(result))
            PostError("Error releasing SiVision driver wrapper: " + ResultText(result));
        SetState(TState::siLoaded);
        StepDown();
        break;
    case TState::siConnected:
    case TState::siDeviceMounting:
    case TState::siDeviceUnMounting:
        PostLog("Disconnect");
        // The result is not examined, and the state goes down without waiting for the disconnected
        // event, so the descent can continue within the same call.
        CallWrapper([sdk = Sdk_] { return sdk->Disconnect(); }, result);
        SetState(TState::siInitialized);
        StepDown();
        break;
    case TState::siDeviceMounted:
    case TState::siDeviceActivating:
    case TState::siDeviceActived:
        // UnmountCamera does not set the state itself. The descent goes on here only if a mount
        // event already handled has brought the state to 6 or lower; otherwise
        // HandleMountStateChanged resumes it.
        UnmountCamera();
        // Above 6 the mount event moves the machine on.
        if (!Above(State_, TState::siDeviceUnMounting)) StepDown();
        break;
    default: break;
    }
}

bool TSironaSiVisionDriver::LoadWrapper()
{
    // A library handle is kept only together with a created Sdk_: the failure path below closes it
    // again, and UnloadWrapper clears both.
    if (Library_ != nullptr) return true;
    const std::string folder = LibraryFolder_.empty() ? ProgramLibraryFolder() : LibraryFolder_;
    const std::string path = (std::filesystem::path(folder) / SiVisionWrapperLibraryName).string();
    std::error_code ignored;
    // Tested separately so that a missing file gets a clearer message than a failed load. With the
    // error code, a path that cannot be examined counts as missing instead of throwing.
    if (!std::filesystem::exists(path, ignored)) {
        PostError("SiVision wrapper not found: " + path);
        return false;
    }
    PostLog("Loading SiVision library wrapper DLL: " + path);
    std::string problem;
    Library_ = LoadProgramLibrary(SiVisionWrapperLibraryName, folder, problem);
    if (Library_ == nullptr) {
        PostError("Error loading DLL: " + path + " (" + problem + ")");
        return false;
    }
    auto factory = reinterpret_cast<TCreateSiVisionWrapper>(dlsym(Library_, SiVisionWrapperFactoryName));
    ISiVisionSdk* created = nullptr;
    if (factory == nullptr) {
        PostError(Format("Entry point %s is missing in DLL %s.", SiVisionWrapperFactoryName, path));
    } else {
        try {
            // A failing result discards whatever pointer the factory may have written, so the null
            // test below covers a missing entry point, a failure and an exception alike.
            if (!Succeeded(factory(&created))) created = nullptr;
        } catch (const std::exception& error) {
            PostError("Error loading DLL: " + path + " (" + error.what() + ")");
            created = nullptr;
        }
    }
    if (created == nullptr) {
        // The member is cleared along with the close, so the next attempt loads the library anew.
        dlclose(std::exchange(Library_, nullptr));
        return false;
    }
    Sdk_ = IntfPtr<ISiVisionSdk>::Adopt(created);
    return true;
}

bool TSironaSiVisionDriver::InitWrapper()
{
    if (ClientName.empty()) {
        PostError("Cannot initialize SiVision library, because clientname is not set");
        return false;
    }
    static constexpr const char* InitError = "Error initializing SiVision driver wrapper: ";
    PostLog("SiVisionInstalled");
    HRESULT installed = 0;
    // The yes/no answer travels as 1 or 0 so that it fits CallWrapper. A false return means the
    // question could not be put; installed == 0 means it was answered with no.
    if (!CallWrapper([sdk = Sdk_] { return sdk->IsInstalled() ? HRESULT{1} : HRESULT{0}; }, installed, InitError))
        return false;
    if (installed == 0) {
        PostError("SiVision is not installed or the COM client is not registered");
        return false;
    }
    PostLog(Format("InitSdk(%s,%s)", ClientId, ClientName));
    HRESULT result = 0;
    auto call = [sdk = Sdk_, events = Events_, id = Utf8ToUtf16(ClientId), name = Utf8ToUtf16(ClientName)] {
        return sdk->InitSdk(id, name, events.get());
    };
    return CallWrapper(call, result, InitError) && Succeeded(result);
}

void TSironaSiVisionDriver::ConnectServer()
{
    SetState(TState::siConnecting);
    PostLog("Connect");
    auto errorText = std::make_shared<std::u16string>();
    HRESULT result = 0;
    bool called = false;
    {
        auto hourGlass = AutoHourGlass();
        called = CallWrapper([sdk = Sdk_, errorText] { return sdk->Connect(*errorText); }, result);
    }
    if (!called || !Succeeded(result)) {
        // Back to siInitialized, from where a later SetTargetUp can connect again. On success the
        // state stays siConnecting, because only the connected event sets siConnected.
        SetState(TState::siInitialized);
        // When the call did not complete, CallWrapper has already reported the reason.
        if (called)
            PostError(errorText->empty() ? "Could not connect to the SiVision server. Is it started?"
                                         : Utf16ToUtf8(*errorText));
        return;
    }
    // The connected event the server raised during the call is handled now, as the caller expects
    // (the device list asks for it right after connecting).
    if (Worker_) QCoreApplication::sendPostedEvents();
}

void TSironaSiVisionDriver::MountCamera()
{
    if (DeviceId.empty()) {
        PostError("Please select a Sirona camera device");
        return;
    }
    // An answer of "not mounted" leaves the state at siConnected, so the StepUp at the end enters
    // this method again. After three such answers the fourth pass stops here with the error.
    if (MountRequests_ >= MountAttempts) {
        PostError("Error mounting device '" + DeviceId + "': the camera is not mounted");
        return;
    }
    ++MountRequests_;
    PostLog(Format("MountDevice(%s)", DeviceId));
    // Preset, so that a successful call that leaves the value untouched counts as not mounted.
    auto mountState = std::make_shared<int32_t>(SiVisionNotMounted);
    HRESULT result = 0;
    if (!CallWrapper([sdk = Sdk_, id = Utf8ToUtf16(DeviceId), mountState] { return sdk->MountDevice(id, *mountState); },
                     result, "Error mounting device '" + DeviceId + "': "))
        return;
    if (!Succeeded(result)) {
        PostError("Error mounting device '" + DeviceId + "': " + ResultText(result));
        return;
    }
    // Even an answer of "mounted" only leads to siDeviceMounting: the mount event sets the mounted
    // state, once it has asked whether the camera is already active.
    switch (*mountState) {
    case SiVisionMounting:
    case SiVisionMounted: SetState(TState::siDeviceMounting); break;
    case SiVisionUnmounting: SetState(TState::siDeviceUnMounting); break;
    default: break;
    }
    StepUp();
}

void TSironaSiVisionDriver::UnmountCamera()
{
    const std::string errorPrefix = "Error unmounting device '" + DeviceId + "': ";
    PostLog(Format("UnmountDevice(%s)", DeviceId));
    auto value = std::make_shared<int32_t>(0);
    HRESULT result = 0;
    // The returned value is not used and the state stays as it is; the mount event tells when the
    // camera is released.
    if (CallWrapper([sdk = Sdk_, id = Utf8ToUtf16(DeviceId), value] { return sdk->UnmountDevice(id, *value); }, result,
                    errorPrefix) &&
        !Succeeded(result))
        PostError(errorPrefix + ResultText(result));
}

void TSironaSiVisionDriver::UnloadWrapper()
{
    // The release runs code inside the library, so it has to come before dlclose.
    Sdk_.reset();
    // The vendor's client ends its threads after the last release.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    PostLog("Unloading SiVision library wrapper DLL");
    // A call still running on the worker keeps using the library.
    if (Library_ != nullptr && !(Worker_ && Worker_->Busy())) dlclose(Library_);
    Library_ = nullptr;
}

bool TSironaSiVisionDriver::CallWrapper(const std::function<HRESULT()>& Call, HRESULT& Result,
                                        const std::string& ErrorPrefix)
{
    // Returns false so that each failure can be reported and returned in one statement.
    auto report = [&](const std::string& Text) {
        PostError(ErrorPrefix + Text);
        return false;
    };
    // True from this method means that the call ran to its end, not that it succeeded; callers
    // that depend on the outcome also test Result, and only after true.
    if (!Sdk_) return report("the SiVision driver wrapper is not loaded");
    if (!Worker_) {
        try {
            Result = Call();
            return true;
        } catch (const std::exception& error) {
            return report(error.what());
        }
    }
    std::string raised;
    // An exception on the worker comes back as text in raised, matching what the catch above
    // reports for a direct call.
    switch (Worker_->Run(Call, CallTimeoutMs, Result, raised)) {
    case TSiVisionThread::TOutcome::Done: return true;
    case TSiVisionThread::TOutcome::Raised: return report(raised);
    case TSiVisionThread::TOutcome::TimedOut:
        return report("the SiVision server did not answer in time");
    case TSiVisionThread::TOutcome::Busy: break;
    }
    return report("the SiVision server has not answered an earlier call yet");
}

void TSironaSiVisionDriver::PostLog(const std::string& Text)
{
    QueueToMainThread([Text] { LogDevice(Text, llInfo); });
}

void TSironaSiVisionDriver::PostError(const std::string& Text)
{
    // The text is copied into the closure, and the caller goes on without waiting for the message
    // to be shown.
    QueueToMainThread([Text] { ShowErrorMsg(Text); });
}

// Harmless when the target is already reached, since both steps compare the state with their
// target first.
void TSironaSiVisionDriver::MoveOn()
{
    if (Descending_)
        StepDown();
    else
        StepUp();
}

void TSironaSiVisionDriver::HandleConnected()
{
    LogDevice("SiVision connected event", llInfo);
    SetState(TState::siConnected);
    // The outcome does not affect the climb: a refused configuration still lets the camera be
    // mounted.
    HRESULT result = 0;
    // The server then activates the camera when it is picked up and deactivates it when put down.
    CallWrapper([sdk = Sdk_, a = ClientOption1, b = AutoActivate, c = AutoDeactivate] {
        return sdk->SetClientConfiguration(a, b, c);
    }, result);
    if (!Descending_) StepUp();
}

void TSironaSiVisionDriver::HandleDisconnected()
{
    LogDevice("SiVision disconnected event", llInfo);
    // Whatever the state was, a lost connection falls back to siInitialized. This handler does not
    // reconnect; it only carries on a descent.
    SetState(TState::siInitialized);
    if (Descending_) StepDown();
}

void TSironaSiVisionDriver::HandleDeviceCollectionChanged()
{
    LogDevice("SiVision device collection changed", llInfo);
    if (OnDeviceCollectionChanged) OnDeviceCollectionChanged(this);
}

void TSironaSiVisionDriver::HandleFootControllerPressed(int32_t Command)
{
    LogDevice(Format("SiVision footcontroller pressed: Command=%d", Command), llInfo);
    const std::function<void(TSironaSiVisionDriver*)>* handler = nullptr;
    switch (Command) {
    case 0: handler = &OnFootCommand0; break;
    case 1: handler = &OnFootCommand1; break;
    case 2: handler = &OnFootCommand2; break;
    // Other commands are logged above and otherwise ignored.
    default: return;
    }
    if (*handler) (*handler)(this);
}

void TSironaSiVisionDriver::HandleMountStateChanged(const std::string& EventClientId, const std::string& EventDeviceId,
                                                    int32_t MountState)
{
    // Ignores mount events that arrive without a connection. After a disconnect, a late "not
    // mounted" would otherwise lift the state from siInitialized to siConnected.
    if (!Above(State_, TState::siConnecting)) return;
    auto activated = std::make_shared<int32_t>(0);
    auto pickedUp = std::make_shared<int32_t>(0);
    // Stays false when the operation state could not be read; the camera then counts as mounted
    // but not active.
    bool stateRead = false;
    if (MountState == SiVisionMounted) {
        HRESULT result = 0;
        stateRead = CallWrapper([sdk = Sdk_, id = Utf8ToUtf16(EventDeviceId), activated, pickedUp] {
            return sdk->GetOperationState(id, *activated, *pickedUp);
        }, result) && Succeeded(result);
    }
    LogDevice(Format("MountStateChanged(ClientId=%s, DeviceId=%s, MountState=%d, IsActivated=%s, IsPickedUp=%s))",
                     EventClientId, EventDeviceId, MountState, YesNo(*activated != 0), YesNo(*pickedUp != 0)),
              llInfo);
    switch (MountState) {
    case SiVisionNotMounted:
        // In a descent this is the answer to UnmountCamera, and StepDown goes on to disconnect.
        // Otherwise the driver stays connected and no new mount is requested here.
        SetState(TState::siConnected);
        if (Descending_) StepDown();
        break;
    case SiVisionMounting: SetState(TState::siDeviceMounting); break;
    case SiVisionMounted:
        SetState(stateRead && *activated != 0 ? TState::siDeviceActived : TState::siDeviceMounted);
        if (!Descending_) StepUp();
        break;
    case SiVisionUnmounting: SetState(TState::siDeviceUnMounting); break;
    default: break;
    }
}

void TSironaSiVisionDriver::HandleOperationStateChanged(const std::string& EventDeviceId, bool IsActivated,
                                                        bool IsPickedUp)
{
    LogDevice(Format("OperationStateChanged(DeviceId=%s, IsActivated=%s, IsPickedUp=%s))", EventDeviceId,
                     YesNo(IsActivated), YesNo(IsPickedUp)),
              llInfo);
    // Only IsActivated decides, and only in the two settled states. In siDeviceActivating and
    // siDeviceDeactivating any such event completes the change, whatever its flags say; IsPickedUp
    // is merely logged.
    switch (State_) {
    case TState::siDeviceMounted:
        if (IsActivated) SetState(TState::siDeviceActived);
        break;
    case TState::siDeviceActivating: SetState(TState::siDeviceActived); break;
    case TState::siDeviceDeactivating: SetState(TState::siDeviceMounted); break;
    case TState::siDeviceActived:
        if (!IsActivated) SetState(TState::siDeviceMounted);
        break;
    default: break;
    }
    MoveOn();
}

void TSironaSiVisionDriver::GetDeviceInfoList(TSiVisionDeviceInfoList& List)
{
    // A driver with a camera already mounted stays as it is, because StepUp does nothing when the
    // state is at or above the target.
    SetTargetUp(TState::siConnected);
    // Emptied before the first early return, so a failed request does not leave old entries
    // behind.
    List.Clear();
    if (!Above(State_, TState::siConnecting)) return;
    PostLog("GetDeviceInfoList");
    // Zero-filled, so an entry that is counted but was not written reads as two empty texts.
    auto buffer = std::make_shared<std::vector<uint8_t>>(SiVisionDeviceEntryBytes * SiVisionMaxDevices, 0);
    auto count = std::make_shared<int32_t>(0);
    HRESULT result = 0;
    if (!CallWrapper([sdk = Sdk_, buffer, count] { return sdk->GetDeviceInfoList(buffer->data(), SiVisionMaxDevices, *count); },
                     result) ||
        !Succeeded(result))
        return;
    ReadSiVisionDeviceList(buffer->data(), buffer->size(), *count, List);
}

TSironaSiVisionDriver* SharedSiVisionDriver() { return SharedDriver().get(); }

TSironaSiVisionDriver& EnsureSharedSiVisionDriver()
{
    if (!SharedDriver()) SharedDriver() = std::make_unique<TSironaSiVisionDriver>();
    return *SharedDriver();
}

// reset empties the pointer before it destroys the driver, so SharedSiVisionDriver already gives
// null to callbacks that run during the descent.
void FreeSharedSiVisionDriver() { SharedDriver().reset(); }

}  // namespace orbenta
