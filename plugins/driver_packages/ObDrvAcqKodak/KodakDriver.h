// The GIP SDK driver: finds and loads the SDK in the installation's vendor folder, binds its
// entries, owns the message pump on which the SDK reports everything, climbs and descends its
// states and routes each SDK message, on the user interface thread and in order, to its own
// handler and then to the RVG, Pano/Ceph/CT, CR and two video sub-drivers. One per process.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipSdk.h"

namespace orbenta {
class TVendorLibrary;
}

namespace orbenta::ObDrvAcqKodak {

class TKodakDriver;
class TKodakRvgDriver;
class TKodakPanoCephCtDriver;
class TKodakOrexDriver;
class TKodakVideoDriverV1;
class TKodakVideoDriverV2;

enum TKodakDriverState : int32_t { kdsUnloaded = 0, kdsLoaded = 1, kdsInitialized = 2, kdsWaitingToClose = 3 };
std::string KodakDriverStateName(int32_t State);

// What each sub-driver gives its owner.
class TKodakSubDriver {
public:
    explicit TKodakSubDriver(TKodakDriver& Owner) : owner_(Owner) {}
    virtual ~TKodakSubDriver() = default;
    TKodakSubDriver(const TKodakSubDriver&) = delete;
    TKodakSubDriver& operator=(const TKodakSubDriver&) = delete;

    // Whether the message was the sub-driver's.
    virtual bool HandleMessage(uint32_t Message, intptr_t First, intptr_t Second) = 0;
    virtual void StopUntilClosed() = 0;
    virtual bool IsClosed() const = 0;

protected:
    // Marks the sub-driver as inside its message handler for a scope; a handler run from within
    // another (the SDK's messages arrive during blocking calls) leaves the outer mark as it was.
    class TInHandlerScope {
    public:
        explicit TInHandlerScope(bool& Flag) : flag_(Flag), was_(Flag) { flag_ = true; }
        ~TInHandlerScope() { flag_ = was_; }
        TInHandlerScope(const TInHandlerScope&) = delete;
        TInHandlerScope& operator=(const TInHandlerScope&) = delete;

    private:
        bool& flag_;
        bool was_;
    };

    TKodakDriver& owner_;
};

// The SDK's messages, as events of the user interface thread: whatever thread posts them, they
// reach the driver in the order they were posted.
class TGipMessagePump : public QObject {
public:
    explicit TGipMessagePump(TKodakDriver& Driver) : driver_(Driver) {}
    void Post(uint32_t Message, intptr_t First, intptr_t Second);
    // The sink given to the SDK; Context is the pump.
    static void Sink(void* Context, uint32_t Message, intptr_t First, intptr_t Second);

protected:
    void customEvent(QEvent* Event) override;

private:
    TKodakDriver& driver_;
};

class TKodakDriver {
public:
    TKodakDriver();
    ~TKodakDriver();
    TKodakDriver(const TKodakDriver&) = delete;
    TKodakDriver& operator=(const TKodakDriver&) = delete;

    // The process's driver, made on first use.
    static TKodakDriver& Shared();
    static TKodakDriver* SharedIfAny();
    static void FreeShared();

    // The device's "SdkLocation": the name of an SDK folder of the installation's vendor folder;
    // empty for the one the registry names or else "gip". A change unloads the SDK at once.
    void SetSdkLocation(const std::string& Folder);
    // The window an RVG grab disables.
    void SetParentWindow(QWidget* Window) { parentWindow_ = Window; }
    QWidget* ParentWindow() const { return parentWindow_; }

    void StartUntil(TKodakDriverState Target);
    void StopUntil(TKodakDriverState Target);
    TKodakDriverState State() const { return state_; }

    // The loaded SDK's version: four 16-bit parts, the most significant first.
    uint64_t FileVersion() const { return fileVersion_; }
    const TGipSdk& Sdk() const { return sdk_; }
    // Queues a message behind those the SDK sent; nothing before the pump exists.
    void PostMessage(uint32_t Message, intptr_t First = 0, intptr_t Second = 0);
    // Where every message of the pump arrives.
    void WndProc(uint32_t Message, intptr_t First, intptr_t Second);

    TKodakRvgDriver& Rvg() { return *rvg_; }
    TKodakPanoCephCtDriver& PanoCephCt() { return *panoCephCt_; }
    TKodakOrexDriver& Orex() { return *orex_; }
    TKodakVideoDriverV1& VideoV1() { return *videoV1_; }
    TKodakVideoDriverV2& VideoV2() { return *videoV2_; }

private:
    void SetState(TKodakDriverState State);
    void HandleStartEvent();
    void HandleStopEvent();
    bool Load();
    void UnLoad();
    bool InitializeLibrary();
    bool HandleOwnMessage(uint32_t Message, intptr_t First);
    bool AllSubDriversClosed() const;
    // The vendor folder's SDK name to load from.
    std::string SdkFolderName() const;

    std::string sdkLocation_;
    std::string sdkFolderInUse_;
    TKodakDriverState state_ = kdsUnloaded;
    TKodakDriverState startTarget_ = kdsUnloaded;
    TKodakDriverState stopTarget_ = kdsUnloaded;
    bool restartPending_ = false;
    uint64_t fileVersion_ = 0;
    TGipSdk sdk_;
    std::unique_ptr<TVendorLibrary> library_;
    std::unique_ptr<TGipMessagePump> pump_;
    QPointer<QWidget> parentWindow_;
    std::unique_ptr<TKodakRvgDriver> rvg_;
    std::unique_ptr<TKodakPanoCephCtDriver> panoCephCt_;
    std::unique_ptr<TKodakOrexDriver> orex_;
    std::unique_ptr<TKodakVideoDriverV1> videoV1_;
    std::unique_ptr<TKodakVideoDriverV2> videoV2_;
};

// "1.11.5.0" as a file version; missing parts are 0.
uint64_t GipFileVersion(const std::string& Text);

// Runs Call on a thread of its own while this (the user interface) thread goes on handling its
// events, so that the SDK's messages arrive during a call that blocks until its dialog ends.
void RunBlockingCall(const std::function<void()>& Call);

}  // namespace orbenta::ObDrvAcqKodak
