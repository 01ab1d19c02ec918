// The main window's automatic import from an image device: the device manager it keeps while the
// setting "AutoImportEnabled" is on, the Auto-import command, the device-connected event of the
// configured device, and the auto-capture window on the device they connect. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace orbenta {

class TObWindow;
class TWiaManager;

class TAutoImport {
public:
    explicit TAutoImport(TObWindow& Window);
    ~TAutoImport();
    TAutoImport(const TAutoImport&) = delete;
    TAutoImport& operator=(const TAutoImport&) = delete;

    // Frees the manager when the setting is off, else makes one when there is none (a failed
    // creation leaves none); then the command follows the setting. Refresh: the window's
    // patient commands are brought up to date.
    void UpdateWiaManager(bool Refresh);
    TWiaManager* Manager() const { return manager_.get(); }

    // The command: the configured device when one is configured, else the user chooses.
    void AutoImportClick();
    // Queues the request behind the events waiting on the main thread; it runs only while the
    // command is enabled and this object exists. No device: the manager lets the user choose.
    void PostAutoImport(std::optional<std::string> DeviceID);

private:
    void RunAutoImport(const std::optional<std::string>& DeviceID);

    TObWindow& window_;
    std::unique_ptr<TWiaManager> manager_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orbenta
