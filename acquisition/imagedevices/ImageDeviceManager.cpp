/*
 * Merges the backends' device lists into one, passes an open request to the backend that owns the
 * identifier and raises device events to the registered callbacks. A hot-plug change is found by
 * comparing a new local listing with the last one. The mutex guards only the list of
 * registrations, and both the registrations and the hot-plug watch hold the manager weakly, so
 * neither keeps it alive.
 */
#include "acquisition/imagedevices/ImageDeviceManager.h"

#include <algorithm>

#include "acquisition/imagedevices/GphotoDevices.h"
#include "acquisition/imagedevices/ImageDeviceSelectDlg.h"
#include "acquisition/imagedevices/SaneDevices.h"
#include "acquisition/imagedevices/UdevWatch.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/Format.h"

namespace orbenta {

std::string ImageDeviceResultText(HRESULT Result)
{
    switch (Result) {
    case E_FAIL: return "Unspecified error";
    case E_NOTIMPL: return "Not implemented";
    case E_INVALIDARG: return "The parameter is incorrect.";
    case E_OUTOFMEMORY: return "Not enough memory resources are available to complete this operation.";
    case WIA_ERROR_GENERAL_ERROR: return "An unknown error has occurred with the device.";
    case WIA_ERROR_PAPER_JAM: return "Paper is jammed in the scanner's document feeder.";
    case WIA_ERROR_PAPER_EMPTY: return "The user requested a scan and there are no documents left in the document feeder.";
    case WIA_ERROR_OFFLINE: return "The device is offline. Make sure the device is powered on and connected to the PC.";
    case WIA_ERROR_BUSY: return "The device is busy. Close any apps that are using this device or wait for it to finish and then try again.";
    case WIA_ERROR_DEVICE_COMMUNICATION: return "There is a problem communicating with the device.";
    case WIA_ERROR_ITEM_DELETED: return "The item has been deleted from the device.";
    case WIA_ERROR_COVER_OPEN: return "The scanner's lid is open.";
    default: return Format("Error 0x%.8x", static_cast<uint32_t>(Result));
    }
}

// The caller owns this object and the manager's list holds only a raw pointer to it, so the
// destructor has to take that pointer out.
struct TImageDeviceManager::TRegistration : TImageEventRegistration {
    TRegistration(std::weak_ptr<TImageDeviceManager> Manager, TImageDeviceEvent Event, IImageEventCallback& Callback)
        : Manager(std::move(Manager)), Event(Event), Callback(Callback)
    {
    }
    ~TRegistration() override
    {
        // With the manager gone there is no list left to clean, so a registration may outlive it.
        // The guard, declared after the shared pointer, unlocks before that pointer can drop the
        // last reference and destroy the mutex.
        if (auto manager = Manager.lock()) {
            std::lock_guard lock(manager->mutex_);
            std::erase(manager->registrations_, this);
        }
    }
    std::weak_ptr<TImageDeviceManager> Manager;
    TImageDeviceEvent Event;
    IImageEventCallback& Callback;
};

TImageDeviceManager::TImageDeviceManager(std::vector<std::unique_ptr<IImageDeviceBackend>> Backends)
    : backends_(std::move(Backends))
{
}

TImageDeviceManager::~TImageDeviceManager()
{
    // The watch's thread ends before the manager it reports to.
    udev_.reset();
}

std::vector<TImageDeviceDescription> TImageDeviceManager::Devices(bool LocalOnly)
{
    std::vector<TImageDeviceDescription> devices;
    for (const auto& backend : backends_) {
        std::vector<TImageDeviceDescription> some = backend->Devices(LocalOnly);
        devices.insert(devices.end(), some.begin(), some.end());
    }
    return devices;
}

HRESULT TImageDeviceManager::CreateDevice(const std::string& DeviceID, TImageDeviceItemPtr& Root)
{
    // Cleared first so that an identifier no backend owns leaves no earlier item in Root.
    Root.reset();
    for (const auto& backend : backends_)
        if (backend->Owns(DeviceID)) return backend->CreateDevice(DeviceID, Root);
    return WIA_ERROR_OFFLINE;
}

HRESULT TImageDeviceManager::SelectDeviceDlg(QWidget* Parent, int32_t DeviceType, std::string& DeviceID,
                                             TImageDeviceItemPtr& Root)
{
    Root.reset();
    std::vector<TImageDeviceDescription> offered;
    {
        auto hourGlass = AutoHourGlass();  // network scanners take seconds to be found
        offered = Devices();
    }
    // The dialog's row numbers index this list, so filtering has to be finished before the dialog
    // is built. With DeviceType 2, scanners (type 1) are dropped and digital cameras stay.
    if (DeviceType != 0) std::erase_if(offered, [&](const auto& D) { return D.Type != DeviceType; });
    if (offered.empty()) return WIA_S_NO_DEVICE_AVAILABLE;
    TImageDeviceSelectDlg dialog(offered, Parent);
    // DeviceID keeps its old value on a cancel or without a selected row, while Root is already
    // empty.
    if (dialog.exec() != QDialog::Accepted || dialog.Chosen() < 0) return S_FALSE;
    DeviceID = offered[static_cast<size_t>(dialog.Chosen())].Id;
    return CreateDevice(DeviceID, Root);
}

std::unique_ptr<TImageEventRegistration> TImageDeviceManager::RegisterEventCallback(TImageDeviceEvent Event,
                                                                                    IImageEventCallback& Callback)
{
    // Made before the lock is taken: should push_back throw, the guard unlocks first and the
    // registration's destructor can then lock the same mutex.
    auto registration = std::make_unique<TRegistration>(weak_from_this(), Event, Callback);
    std::lock_guard lock(mutex_);
    registrations_.push_back(registration.get());
    return registration;
}

void TImageDeviceManager::RaiseEvent(TImageDeviceEvent Event, const std::string& DeviceID,
                                     const std::string& DeviceDescription, int32_t DeviceType,
                                     const std::string& FullItemName)
{
    // Indexed by the enum value, so the order has to follow TImageDeviceEvent and a new event
    // needs an entry here.
    static constexpr const char* Descriptions[] = {"Device connected", "Device disconnected", "Item created"};
    std::vector<IImageEventCallback*> callbacks;
    {
        // Matching callbacks are copied under the lock and run after it is freed: one that
        // registers or releases a registration would otherwise lock the non-recursive mutex twice
        // on one thread.
        std::lock_guard lock(mutex_);
        for (TRegistration* registration : registrations_)
            if (registration->Event == Event) callbacks.push_back(&registration->Callback);
    }
    for (IImageEventCallback* callback : callbacks)
        callback->ImageEventCallback(Event, Descriptions[static_cast<int>(Event)], DeviceID, DeviceDescription,
                                     DeviceType, FullItemName);
}

void TImageDeviceManager::DevicesChanged()
{
    const std::vector<TImageDeviceDescription> now = Devices(true);
    auto listed = [](const std::vector<TImageDeviceDescription>& List, const TImageDeviceDescription& Device) {
        return std::any_of(List.begin(), List.end(), [&](const auto& D) { return D.Id == Device.Id; });
    };
    // The new list is stored before events go out, so a callback that calls this method again
    // compares with the current state. Going from A, B to B, C raises disconnected for A, then
    // connected for C, and nothing for B. Only identifiers count: a changed name alone raises no
    // event.
    const std::vector<TImageDeviceDescription> before = std::exchange(known_, now);
    for (const TImageDeviceDescription& device : before)
        if (!listed(now, device))
            RaiseEvent(TImageDeviceEvent::DeviceDisconnected, device.Id, device.Name, device.Type, {});
    for (const TImageDeviceDescription& device : now)
        if (!listed(before, device))
            RaiseEvent(TImageDeviceEvent::DeviceConnected, device.Id, device.Name, device.Type, {});
}

bool TImageDeviceManager::WatchHotPlug()
{
    if (udev_) return true;
    // Listed before the watch starts, so devices already plugged in are not raised as connected at
    // the first change.
    known_ = Devices(true);
    udev_ = TUdevWatch::Start([weak = weak_from_this()] {
        if (auto manager = weak.lock()) manager->DevicesChanged();
    });
    return udev_ != nullptr;
}

std::shared_ptr<TImageDeviceManager> CreateSystemImageDeviceManager()
{
    // This order puts scanners before cameras in the merged list and is also the order in which
    // Owns is asked.
    std::vector<std::unique_ptr<IImageDeviceBackend>> backends;
    backends.push_back(std::make_unique<TSaneBackend>());
    backends.push_back(std::make_unique<TGphotoBackend>());
    return std::make_shared<TImageDeviceManager>(std::move(backends));
}

}  // namespace orbenta
