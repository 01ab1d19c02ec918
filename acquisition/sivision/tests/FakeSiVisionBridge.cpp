// A stand-in for the camera server's wrapper library: a server with scripted cameras whose events
// come from a thread of its own, as the vendor's client raises them.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "acquisition/sivision/SiVisionSdk.h"
#include "acquisition/sivision/tests/FakeSiVisionControl.h"

namespace orbenta::testing {
namespace {

// Keeps the low byte of each UTF-16 unit, which is exact for ASCII texts such as "cam-1".
std::string Narrow(const std::u16string& Text) { return {Text.begin(), Text.end()}; }

// State kept outside the wrapper objects, so a test can script it before one exists and read the
// calls after the last is gone. Mutex guards the fields, except LiveObjects, which is atomic.
struct TServer {
    std::mutex Mutex;
    bool Installed = true;
    bool ConnectFails = false;
    std::u16string ConnectReason;
    bool MountRefused = false;
    bool ConnectHeld = false;
    std::condition_variable ConnectReleased;
    std::vector<TFakeSiVisionCamera> Cameras;
    bool Activated = false;
    bool PickedUp = false;
    std::vector<std::string> Calls;
    std::atomic<int32_t> LiveObjects{0};

    // Takes Mutex itself, and the mutex is not recursive: callers must record first and lock
    // afterwards.
    void Record(std::string Call)
    {
        std::lock_guard lock(Mutex);
        Calls.push_back(std::move(Call));
    }
};

TServer& Server()
{
    static TServer server;
    return server;
}

class TFakeSdk;
// Guards Current. PickUp and PressFoot hold it through their whole call, so the object they use
// cannot finish its destructor meanwhile.
std::mutex ObjectsMutex;
// The wrapper created last, or null once that one is destroyed; an older object's end leaves it
// alone.
TFakeSdk* Current = nullptr;

class TFakeSdk final : public ISiVisionSdk {
public:
    TFakeSdk()
    {
        ++Server().LiveObjects;
        thread_ = std::thread([this] { EventLoop(); });
    }
    // The order matters: leave Current so that no new handling arrives, stop and join the event
    // thread, and then release the sink that thread was using. The last reference must not be
    // dropped on the event thread, which cannot join itself. LiveObjects falls last, so a count of
    // zero means the sink has been released too.
    ~TFakeSdk()
    {
        {
            std::lock_guard lock(ObjectsMutex);
            if (Current == this) Current = nullptr;
        }
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
        if (events_) events_->_Release();
        --Server().LiveObjects;
    }

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<ISiVisionSdk>(this, iid, obj);
    }
    int32_t _AddRef() override { return ++refs_; }
    int32_t _Release() override
    {
        // The count is copied because refs_ no longer exists after the delete.
        const int32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    bool IsInstalled() override
    {
        Server().Record("IsInstalled");
        std::lock_guard lock(Server().Mutex);
        return Server().Installed;
    }
    HRESULT InitSdk(const std::u16string& ClientId, const std::u16string& ClientName, ISiVisionEvents* Events) override
    {
        // Records the length of the identifier instead of its text, giving for example
        // "InitSdk(38,Orbenta Vozeduz)".
        Server().Record("InitSdk(" + std::to_string(ClientId.size()) + "," + Narrow(ClientName) + ")");
        // The new sink is referenced before the old one is released, so passing the same sink
        // again cannot drop its last reference. Events must not be null.
        Events->_AddRef();
        std::lock_guard lock(mutex_);
        if (events_) events_->_Release();
        events_ = Events;
        return 0;
    }
    HRESULT FreeSdk() override
    {
        Server().Record("FreeSdk");
        std::lock_guard lock(mutex_);
        if (events_) events_->_Release();
        // Events still queued find no sink and are dropped by EventLoop; one being delivered keeps
        // its own reference.
        events_ = nullptr;
        return 0;
    }
    HRESULT Connect(std::u16string& ErrorText) override
    {
        Server().Record("Connect");
        bool held = false;
        {
            std::unique_lock lock(Server().Mutex);
            // Noted before the wait, because ConnectHeld is false by the time the wait ends.
            held = Server().ConnectHeld;
            Server().ConnectReleased.wait(lock, [] { return !Server().ConnectHeld; });
            if (Server().ConnectFails) {
                ErrorText = Server().ConnectReason;
                // The high bit makes the code negative, which Succeeded reads as failure. No event
                // is raised on this path.
                return static_cast<HRESULT>(0x80004005u);
            }
        }
        // The connected event comes during the call, as the vendor's client raises it.
        ISiVisionEvents* events = Events();
        // Called with no lock held, so the handler may call back into the wrapper.
        if (events) {
            events->Connected();
            events->_Release();
        }
        // A server that answers late is still in the call well after its event reached the client.
        if (held) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return 0;
    }
    HRESULT Disconnect() override
    {
        Server().Record("Disconnect");
        // Goes through the queue, so the event may reach the client after Disconnect has returned.
        Raise([](ISiVisionEvents& E) { E.Disconnected(); });
        return 0;
    }
    HRESULT SetClientConfiguration(int32_t Value1, int32_t AutoActivate, int32_t AutoDeactivate) override
    {
        Server().Record("SetClientConfiguration(" + std::to_string(Value1) + "," + std::to_string(AutoActivate) + "," +
                        std::to_string(AutoDeactivate) + ")");
        return 0;
    }
    HRESULT MountDevice(const std::u16string& DeviceId, int32_t& MountState) override
    {
        Server().Record("MountDevice(" + Narrow(DeviceId) + ")");
        {
            std::lock_guard lock(Server().Mutex);
            // A refusal is still a successful call; only MountState tells it.
            if (Server().MountRefused) {
                MountState = SiVisionNotMounted;
                return 0;
            }
        }
        MountState = SiVisionMounting;
        // The identifier is captured by value because the event runs on another thread, possibly
        // after the caller's string is gone. The answer is "mounting" and this event reports
        // "mounted".
        Raise([DeviceId](ISiVisionEvents& E) { E.MountStateChanged(u"client", DeviceId, SiVisionMounted); });
        std::lock_guard lock(mutex_);
        device_ = DeviceId;
        return 0;
    }
    HRESULT UnmountDevice(const std::u16string& DeviceId, int32_t& Value) override
    {
        Server().Record("UnmountDevice(" + Narrow(DeviceId) + ")");
        Value = 0;
        // The queue is first in, first out, so the client sees unmounting before not mounted.
        Raise([DeviceId](ISiVisionEvents& E) { E.MountStateChanged(u"client", DeviceId, SiVisionUnmounting); });
        Raise([DeviceId](ISiVisionEvents& E) { E.MountStateChanged(u"client", DeviceId, SiVisionNotMounted); });
        return 0;
    }
    HRESULT GetOperationState(const std::u16string& DeviceId, int32_t& IsActivated, int32_t& IsPickedUp) override
    {
        Server().Record("GetOperationState(" + Narrow(DeviceId) + ")");
        std::lock_guard lock(Server().Mutex);
        IsActivated = Server().Activated;
        IsPickedUp = Server().PickedUp;
        return 0;
    }
    HRESULT ActivateDevice(const std::u16string&) override { return 0; }
    HRESULT DeactivateDevice(const std::u16string&) override { return 0; }
    HRESULT GetDeviceInfoList(uint8_t* Buffer, int32_t MaxCount, int32_t& Count) override
    {
        Server().Record("GetDeviceInfoList");
        std::lock_guard lock(Server().Mutex);
        Count = 0;
        for (const TFakeSiVisionCamera& camera : Server().Cameras) {
            // Stops before writing past the caller's buffer; cameras beyond MaxCount are left out
            // without an error.
            if (Count == MaxCount) break;
            uint8_t* entry = Buffer + static_cast<size_t>(Count) * SiVisionDeviceEntryBytes;
            // Clearing the entry first supplies the terminators, since put writes the characters
            // alone.
            std::memset(entry, 0, SiVisionDeviceEntryBytes);
            auto put = [](uint8_t* Field, const std::u16string& Text) {
                // Text beyond 50 units is cut, and one of exactly 50 fills the field without a
                // terminator. Units are stored low byte first: 0x00E4 becomes E4 00.
                for (size_t i = 0; i < Text.size() && i < SiVisionTextChars; ++i) {
                    Field[2 * i] = static_cast<uint8_t>(Text[i]);
                    Field[2 * i + 1] = static_cast<uint8_t>(Text[i] >> 8);
                }
            };
            put(entry, camera.Id);
            // The name follows the identifier's 100 bytes, so the second camera's name starts at
            // byte 300 of the buffer.
            put(entry + 2 * SiVisionTextChars, camera.Name);
            ++Count;
        }
        return 0;
    }

    // The operation-state change the server raises when the camera is handled.
    void Handle(bool PickedUp)
    {
        {
            // The state changes before the event is raised, so a client that answers the event
            // with GetOperationState reads the same values.
            std::lock_guard lock(Server().Mutex);
            Server().Activated = PickedUp;
            Server().PickedUp = PickedUp;
        }
        std::u16string device;
        {
            // Copied in a scope of its own because Raise locks mutex_ again.
            std::lock_guard lock(mutex_);
            device = device_;
        }
        Raise([device, PickedUp](ISiVisionEvents& E) { E.OperationStateChanged(device, PickedUp, PickedUp); });
    }
    void Foot(int32_t Command)
    {
        Raise([Command](ISiVisionEvents& E) { E.FootControllerPressed(Command); });
    }

private:
    // Returns the sink with a reference the caller must release, or null. Counting it under the
    // lock keeps a concurrent FreeSdk from ending the sink before the caller uses it.
    ISiVisionEvents* Events()
    {
        std::lock_guard lock(mutex_);
        if (events_) events_->_AddRef();
        return events_;
    }
    // Queues an event for the event thread and returns at once. The caller must not hold mutex_.
    void Raise(std::function<void(ISiVisionEvents&)> Event)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(Event));
        }
        wake_.notify_one();
    }
    void EventLoop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
            // Quit wins over a filled queue: events left at destruction are not delivered.
            if (quit_) return;
            auto event = std::move(queue_.front());
            queue_.pop_front();
            ISiVisionEvents* events = events_;
            if (events) events->_AddRef();
            // Delivered unlocked, because a handler may call wrapper methods that take mutex_ or
            // queue further events.
            lock.unlock();
            if (events) {
                event(*events);
                events->_Release();
            }
            lock.lock();
        }
    }

    std::atomic<int32_t> refs_{1};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(ISiVisionEvents&)>> queue_;
    bool quit_ = false;
    ISiVisionEvents* events_ = nullptr;
    std::u16string device_;
    std::thread thread_;
};

class TControl final : public IFakeSiVisionControl {
public:
    // Leaves LiveObjects alone, as it counts real objects that a reset does not destroy.
    void Reset() override
    {
        std::lock_guard lock(Server().Mutex);
        Server().Installed = true;
        Server().ConnectFails = false;
        Server().ConnectReason.clear();
        Server().MountRefused = false;
        Server().ConnectHeld = false;
        Server().Cameras = {{u"cam-1", u"Camera One"}, {u"cam-2", u"Camera Two"}};
        Server().Activated = Server().PickedUp = false;
        Server().Calls.clear();
    }
    void SetInstalled(bool Installed) override
    {
        std::lock_guard lock(Server().Mutex);
        Server().Installed = Installed;
    }
    void FailConnect(const std::u16string& Reason) override
    {
        std::lock_guard lock(Server().Mutex);
        Server().ConnectFails = true;
        Server().ConnectReason = Reason;
    }
    void SetCameras(const std::vector<TFakeSiVisionCamera>& Cameras) override
    {
        std::lock_guard lock(Server().Mutex);
        Server().Cameras = Cameras;
    }
    void RefuseMount() override
    {
        std::lock_guard lock(Server().Mutex);
        Server().MountRefused = true;
    }
    void HoldConnect(bool Hold) override
    {
        {
            std::lock_guard lock(Server().Mutex);
            Server().ConnectHeld = Hold;
        }
        // Setting the hold wakes waiters as well, but they test ConnectHeld again and go on
        // waiting.
        Server().ConnectReleased.notify_all();
    }
    void PickUp(bool PickedUp) override
    {
        std::lock_guard lock(ObjectsMutex);
        // Does nothing when no wrapper is alive.
        if (Current) Current->Handle(PickedUp);
    }
    void PressFoot(int32_t Command) override
    {
        std::lock_guard lock(ObjectsMutex);
        if (Current) Current->Foot(Command);
    }
    std::vector<std::string> Calls() override
    {
        std::lock_guard lock(Server().Mutex);
        return Server().Calls;
    }
    int32_t LiveObjects() override { return Server().LiveObjects; }
};

}  // namespace
}  // namespace orbenta::testing

using orbenta::HRESULT;

extern "C" __attribute__((visibility("default"))) HRESULT CreateSiVisionWrapper(orbenta::ISiVisionSdk** Sdk)
{
    // The object starts with a count of one, and that reference becomes the caller's.
    auto* sdk = new orbenta::testing::TFakeSdk;
    std::lock_guard lock(orbenta::testing::ObjectsMutex);
    orbenta::testing::Current = sdk;
    *Sdk = sdk;
    return 0;
}

extern "C" __attribute__((visibility("default"))) orbenta::testing::IFakeSiVisionControl* FakeSiVisionControl()
{
    // One static object serves every caller and is not theirs to delete.
    static orbenta::testing::TControl control;
    return &control;
}
