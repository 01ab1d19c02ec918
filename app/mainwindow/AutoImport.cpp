/*
 * Keeps a device manager in step with the settings and runs the auto-capture window on the device
 * it connects. The menu command and the manager's connected event both end in PostAutoImport,
 * which queues RunAutoImport on the main thread. That method connects, routes the manager's item
 * and disconnect events to the form while it is open, and disconnects afterwards.
 */
#include "app/mainwindow/AutoImport.h"

#include <QAction>

#include <exception>

#include "acquisition/imagedevices/WiaManager.h"
#include "app/mainwindow/AutoCaptureForm.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/WindowCommands.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/ui/MainThreadDispatcher.h"

namespace orbenta {

TAutoImport::TAutoImport(TObWindow& Window) : window_(Window) {}

// Defined here because the header only declares TWiaManager, and the unique_ptr needs the full
// type to delete it.
TAutoImport::~TAutoImport() = default;

void TAutoImport::UpdateWiaManager(bool Refresh)
{
    const TProgramSettings& settings = MainSettings();
    if (!settings.AutoImportEnabled) {
        manager_.reset();
    } else if (!manager_) {
        // Failing to create the manager is only logged. Since none is kept, the next call with the
        // setting on tries again.
        try {
            manager_ = std::make_unique<TWiaManager>();
            manager_->OnDeviceConnected = [this](TObject*, const std::string& DeviceID, const std::string&) {
                // Read when the event arrives, not when the handler is made, so later changes of
                // the settings count.
                const TProgramSettings& now = MainSettings();
                if (now.AutoCaptureEnabled && DeviceID == now.AutoImportDeviceID) PostAutoImport(DeviceID);
            };
        } catch (const std::exception& e) {
            LogGeneral(std::string("No image devices: ") + e.what(), llError);
            manager_.reset();
        }
    }
    if (QAction* item = window_.findChild<QAction*>("AutoImportItem")) item->setVisible(settings.AutoImportEnabled);
    if (Refresh) window_.UpdateCommandStates(ckPatient);
}

void TAutoImport::AutoImportClick()
{
    const TProgramSettings& settings = MainSettings();
    // AutoImportDevice decides whether a device is configured; the ID is what gets connected.
    PostAutoImport(!settings.AutoImportDevice.empty() ? std::optional(settings.AutoImportDeviceID) : std::nullopt);
}

void TAutoImport::PostAutoImport(std::optional<std::string> DeviceID)
{
    // The weak pointer expires with this object, so a request still queued by then does nothing
    // instead of using a dead this.
    QueueToMainThread([this, alive = std::weak_ptr(alive_), DeviceID = std::move(DeviceID)] {
        if (!alive.expired()) RunAutoImport(DeviceID);
    });
}

void TAutoImport::RunAutoImport(const std::optional<std::string>& DeviceID)
{
    const QAction* item = window_.findChild<QAction*>("AutoImportItem");
    // Tested when the request runs, because the manager or the command's state may have changed
    // while it was queued.
    if (manager_ == nullptr || item == nullptr || !item->isEnabled()) return;
    if (DeviceID) LogGeneral(Format("Connecting device %s...", *DeviceID), llInfo);
    if (!manager_->Connect(&window_, DeviceID.value_or(std::string()))) return;
    TWiaManager& manager = *manager_;
    // A copy of the ID, kept to tell this device's disconnect event from that of another one.
    const std::string connected = manager.Info->DeviceID;
    LogGeneral(Format("\"%s\" (%s) Connected.", manager.Info->DeviceName, connected), llInfo);
    {
        TAutoCaptureForm form(&window_, manager, window_.ImageHost());
        manager.OnItemCreated = [&form](TObject*, const std::string&, const std::string& FullItemName,
                                        const std::string&) { form.ItemCreated(FullItemName); };
        manager.OnDeviceDisconnected = [&form, connected](TObject*, const std::string& ID,
                                                          const std::string& Description) {
            if (ID == connected) form.DeviceDisconnected(Description);
        };
        form.exec();
        // Both handlers hold a reference to form, so they must be gone before the scope ends and
        // destroys it.
        manager.OnItemCreated = nullptr;
        manager.OnDeviceDisconnected = nullptr;
    }
    manager.Disconnect();
}

}  // namespace orbenta
