// The connection to the intra-oral camera server as a state machine: load the wrapper library,
// initialise its client, connect, mount the chosen camera and follow its activation. The owner
// sets the state to climb to (SetTargetUp) and to descend to (SetTargetDown); the server's events
// move the machine through the states that only events leave (3, 5, 6, 8, 9).
//
// Thread rules: every operation is called on the GUI thread of the Qt application. The wrapper's
// events arrive on its own threads; TSiVisionEvents only queues them to the GUI thread, so all
// state changes happen there. Created on the GUI thread, the driver makes its wrapper calls on a
// worker thread of its own (TSiVisionThread), whose answer the GUI thread awaits for at most
// CallTimeoutMs; made elsewhere (a program without an application object), it calls directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/sivision/SiVisionSdk.h"

namespace orbenta {

enum class TSiVisionState : int32_t {
    siUnloaded = 0,
    siLoaded = 1,
    siInitialized = 2,
    siConnecting = 3,
    siConnected = 4,
    siDeviceMounting = 5,
    siDeviceUnMounting = 6,
    siDeviceMounted = 7,
    siDeviceActivating = 8,
    siDeviceDeactivating = 9,
    siDeviceActived = 10,
};

// The state's name as the log shows it ("siDeviceMounted").
std::string SiVisionStateName(TSiVisionState State);

struct TSiVisionDeviceInfo {
    std::string Id;
    std::string Name;
};

class TSiVisionDeviceInfoList {
public:
    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    const TSiVisionDeviceInfo& GetItem(int32_t Index) const { return items_.at(static_cast<size_t>(Index)); }
    void Clear() { items_.clear(); }
    void Add(TSiVisionDeviceInfo Info) { items_.push_back(std::move(Info)); }

private:
    std::vector<TSiVisionDeviceInfo> items_;
};

// The wrapper's device-list buffer (Size bytes, of which the wrapper says Count entries are
// filled) into List, which is emptied first. Count is bounded by SiVisionMaxDevices and by the
// entries the buffer really holds; texts end at their zero or at the field's end.
void ReadSiVisionDeviceList(const uint8_t* Buffer, size_t Size, int32_t Count, TSiVisionDeviceInfoList& List);

class TSiVisionEvents;
class TSiVisionThread;

class TSironaSiVisionDriver {
public:
    // LibraryFolder: where the wrapper library is looked for; empty: the program's library folder.
    explicit TSironaSiVisionDriver(std::string LibraryFolder = {});
    ~TSironaSiVisionDriver();
    TSironaSiVisionDriver(const TSironaSiVisionDriver&) = delete;
    TSironaSiVisionDriver& operator=(const TSironaSiVisionDriver&) = delete;

    void SetTargetUp(TSiVisionState Target);
    void SetTargetDown(TSiVisionState Target);
    // The server's cameras; connects first when needed (an unconnected driver gives an empty list).
    void GetDeviceInfoList(TSiVisionDeviceInfoList& List);

    TSiVisionState State() const { return State_; }
    bool UsesWorker() const { return Worker_ != nullptr; }

    std::string ClientId;
    std::string ClientName = "Orbenta Vozeduz";
    std::string DeviceId;
    int32_t ClientOption1 = 0;
    int32_t AutoActivate = -1;
    int32_t AutoDeactivate = -1;

    std::function<void(TSironaSiVisionDriver* Sender, TSiVisionState OldState, TSiVisionState NewState)>
        OnStateChanged;
    std::function<void(TSironaSiVisionDriver* Sender)> OnDeviceCollectionChanged;
    std::function<void(TSironaSiVisionDriver* Sender)> OnFootCommand0;
    std::function<void(TSironaSiVisionDriver* Sender)> OnFootCommand1;
    std::function<void(TSironaSiVisionDriver* Sender)> OnFootCommand2;

    // How long the main thread waits for one wrapper call on the worker. A call that takes longer
    // counts as failed; the worker takes no other call until it has ended.
    int32_t CallTimeoutMs = 60000;
    // How many mount requests one climb makes while the server answers "not mounted".
    static constexpr int32_t MountAttempts = 3;

private:
    friend class TSiVisionEvents;

    void SetState(TSiVisionState NewState);
    void StepUp();
    void StepDown();
    bool LoadWrapper();
    bool InitWrapper();
    void ConnectServer();
    void MountCamera();
    void UnmountCamera();
    void UnloadWrapper();
    // Runs Call on the worker or here. False (after the error report ErrorPrefix + reason) when it
    // raised or the worker did not answer in time.
    bool CallWrapper(const std::function<HRESULT()>& Call, HRESULT& Result, const std::string& ErrorPrefix = {});
    void PostLog(const std::string& Text);
    void PostError(const std::string& Text);

    // Event handlers, on the main thread.
    void HandleConnected();
    void HandleDisconnected();
    void HandleDeviceCollectionChanged();
    void HandleFootControllerPressed(int32_t Command);
    void HandleMountStateChanged(const std::string& EventClientId, const std::string& EventDeviceId, int32_t MountState);
    void HandleOperationStateChanged(const std::string& EventDeviceId, bool IsActivated, bool IsPickedUp);
    void MoveOn();

    std::string LibraryFolder_;
    void* Library_ = nullptr;
    IntfPtr<ISiVisionSdk> Sdk_;
    IntfPtr<TSiVisionEvents> Events_;
    TSiVisionState State_ = TSiVisionState::siUnloaded;
    TSiVisionState TargetUp_ = TSiVisionState::siUnloaded;
    TSiVisionState TargetDown_ = TSiVisionState::siUnloaded;
    bool Descending_ = false;
    int32_t MountRequests_ = 0;
    std::unique_ptr<TSiVisionThread> Worker_;
};

// The one driver of the program, made on first use and freed by the pedal source's owner.
TSironaSiVisionDriver* SharedSiVisionDriver();
TSironaSiVisionDriver& EnsureSharedSiVisionDriver();
void FreeSharedSiVisionDriver();

}  // namespace orbenta
