// The calls of the service manager (systemd) the instance administration needs: over D-Bus
// (org.freedesktop.systemd1 on the system bus, or on a bus given by address), and through
// "systemctl" when no bus can be reached. A caller who is not root is asked by polkit (the bus
// calls allow interactive authorization; systemctl is run through pkexec).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

OB_DECLARE_EXCEPTION(ESystemdError, Exception);

// A unit's state as the manager gives it.
struct TUnitState {
    std::string LoadState;    // "loaded", "not-found", ...
    std::string ActiveState;  // "active", "inactive", "activating", "deactivating", "failed", ...
};

class TSystemdManager {
public:
    // An empty busAddress is the system bus.
    explicit TSystemdManager(const std::string& busAddress = {});
    ~TSystemdManager();
    TSystemdManager(const TSystemdManager&) = delete;
    TSystemdManager& operator=(const TSystemdManager&) = delete;

    // Each raises ESystemdError with the manager's (or systemctl's) text.
    void Reload();
    void Enable(const std::string& unit);
    void Disable(const std::string& unit);
    void Start(const std::string& unit);
    void Stop(const std::string& unit);
    TUnitState State(const std::string& unit);

private:
    class TBus;
    std::unique_ptr<TBus> bus_;  // none: systemctl
    void Systemctl(const std::vector<std::string>& arguments, std::string* output = nullptr);
};

}  // namespace orbenta
