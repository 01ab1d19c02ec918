// The device manager of the image-device service: the devices of all backends, opening one by
// identifier or through the selection dialog, and the device events (connected, disconnected,
// item created) for the callbacks registered with it. Hot-plug reaches it as DevicesChanged
// (from the udev watch, or a caller that knows): the devices are listed again and the difference
// is raised as connected and disconnected events.
//
// Main thread, except that events may be raised from any thread: callbacks are called on the
// raising thread and hand the event on themselves.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/imagedevices/ImageDeviceLayer.h"

class QWidget;

namespace orbenta {

enum class TImageDeviceEvent { DeviceConnected, DeviceDisconnected, ItemCreated };

class IImageEventCallback {
public:
    virtual HRESULT ImageEventCallback(TImageDeviceEvent EventId, const std::string& EventDescription,
                                       const std::string& DeviceID, const std::string& DeviceDescription,
                                       int32_t DeviceType, const std::string& FullItemName) = 0;

protected:
    ~IImageEventCallback() = default;
};

// Ends its registration when released.
class TImageEventRegistration {
public:
    virtual ~TImageEventRegistration() = default;
};

class TUdevWatch;

// Always held by a std::shared_ptr (std::make_shared): registrations and the hot-plug watch refer
// back to it weakly.
class TImageDeviceManager : public std::enable_shared_from_this<TImageDeviceManager> {
public:
    explicit TImageDeviceManager(std::vector<std::unique_ptr<IImageDeviceBackend>> Backends);
    ~TImageDeviceManager();
    TImageDeviceManager(const TImageDeviceManager&) = delete;
    TImageDeviceManager& operator=(const TImageDeviceManager&) = delete;

    // All devices, or only those not found over the network.
    std::vector<TImageDeviceDescription> Devices(bool LocalOnly = false);
    HRESULT CreateDevice(const std::string& DeviceID, TImageDeviceItemPtr& Root);
    // The selection dialog over the devices of DeviceType (0: any). WIA_S_NO_DEVICE_AVAILABLE
    // without a device (no dialog shown), S_FALSE when cancelled, else the opened device's result.
    HRESULT SelectDeviceDlg(QWidget* Parent, int32_t DeviceType, std::string& DeviceID, TImageDeviceItemPtr& Root);

    // Callback is called for Event of every device until the registration is released; it must
    // outlive its registration.
    std::unique_ptr<TImageEventRegistration> RegisterEventCallback(TImageDeviceEvent Event,
                                                                   IImageEventCallback& Callback);
    // Raises Event to its registered callbacks.
    void RaiseEvent(TImageDeviceEvent Event, const std::string& DeviceID, const std::string& DeviceDescription,
                    int32_t DeviceType, const std::string& FullItemName);
    // Lists the local devices again (those that come and go by hot-plug) and raises the
    // difference to the last list.
    void DevicesChanged();
    // Starts watching hot-plug through udev; false (and nothing watched) where the system has none.
    bool WatchHotPlug();

private:
    struct TRegistration;

    std::vector<std::unique_ptr<IImageDeviceBackend>> backends_;
    std::mutex mutex_;
    std::vector<TRegistration*> registrations_;
    std::vector<TImageDeviceDescription> known_;
    std::unique_ptr<TUdevWatch> udev_;
};

// The manager over the system's scanners (SANE) and cameras (libgphoto2).
std::shared_ptr<TImageDeviceManager> CreateSystemImageDeviceManager();

}  // namespace orbenta
