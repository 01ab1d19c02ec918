/*
 * Runs the device settings dialog and connects its pages to the parts of the window that own the
 * devices. The host does little itself: pedal, hot key, import and scanner requests go to the
 * window's components, driver settings to the core, and video buttons to the acquisition manager.
 * Core and manager must stay in step, so changes to a video configuration are passed to both, in
 * an order that depends on the change. RunSettingsDialog builds the host for one run of the dialog
 * and leaves other requests to the wrapped services.
 */
#include "app/mainwindow/WindowDevSettings.h"

#include <string>
#include <utility>

#include "acquisition/imagedevices/WiaManager.h"
#include "app/core/StartupGlobals.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/mainwindow/AutoImport.h"
#include "app/mainwindow/GlobalHotKey.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowCommandHosts.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/VideoAcquisition.h"
#include "app/mainwindow/WindowScanning.h"
#include "app/mainwindow/WindowVistaCamUsb.h"
#include "model/storage_api/ObDbController.h"
#include "settings_ui/devices/ConfigDevForm.h"
#include "settings_ui/devices/ConfigDevHost.h"
#include "viewer/window/FootPedal.h"

namespace orbenta {

namespace {

class TWindowConfigDevHost : public IConfigDevHost {
public:
    TWindowConfigDevHost(TObWindow& Window, TObAppCoreLinked& Core) : window_(Window), core_(Core) {}

    TFootPedal& Pedal() override { return window_.Components().FootPedal(); }
    std::function<void(uint32_t)> ExchangePedalHandler(std::function<void(uint32_t)> Handler) override
    {
        // The handler in force until now is returned, so that the dialog can put it back when it
        // no longer listens to the pedal.
        return window_.Components().Xray().ExchangeFootPedalHandler(std::move(Handler));
    }
    IVistaCamPressureDevice* VistaCamDevice() override { return &window_.Components().VistaCamUsb(); }

    THotKeyAnswer ApplyGlobalHotKey() override
    {
        // The key is applied first, because the answer below is read from the state this leaves
        // behind.
        window_.ApplyGlobalHotKey();
        const TGlobalHotKey* key = window_.GlobalHotKey();
        // Off covers a missing setting or key object as well as a key without a server to register
        // it with; none of these says anything about the chosen key.
        if (!GdSettings || !GdSettings->WaitingRoomGHEnabled || key == nullptr || !key->HasServer())
            return THotKeyAnswer::Off;
        if (key->IsActive()) return THotKeyAnswer::Taken;
        // The key is wanted but not active. If the shortcut translates to an X11 key, something
        // else must hold it; if it does not translate, it could not be registered at all.
        return X11KeyOfShortcut(GdSettings->WaitingRoomGHotKey) ? THotKeyAnswer::HeldElsewhere : THotKeyAnswer::NotAKey;
    }
    void UpdateWiaManager() override { window_.Components().AutoImport().UpdateWiaManager(true); }
    bool SelectWiaDevice(QWidget* Dialog, std::string& Name, std::string& DeviceId) override
    {
        // The auto-import's manager when it runs, else one for the choice alone.
        std::unique_ptr<TWiaManager> own;
        // The manager is borrowed from the auto-import and not freed here; one made for this call
        // is owned by the local pointer and goes when the method returns.
        TWiaManager* manager = window_.Components().AutoImport().Manager();
        if (manager == nullptr) {
            own = std::make_unique<TWiaManager>();
            manager = own.get();
        }
        // A cancelled choice, or one without device information, leaves Name and DeviceId as they
        // were. On success both are copied out before a temporary manager is freed.
        if (!manager->SelectDevice(Dialog) || !manager->Info) return false;
        Name = manager->Info->DeviceName;
        DeviceId = manager->Info->DeviceID;
        return true;
    }
    IO3DbPrinterProfilesConnection* PrinterProfiles() override { return window_.Controller(); }
    void PrinterProfilesChanged() override { window_.LoadPrintProfilesMenu(); }

    void GetVideoConfigurations(std::vector<std::unique_ptr<TDriverSettings>>& List) override
    {
        // The type bit limits the list to video drivers, and the scope to the common settings that
        // the buttons below are also kept under.
        core_.GetDriverConfigurations(DriverTypeBit(dtVideoAcquire), dcsCommon, List);
    }
    std::vector<TVideoDriverChoice> InstalledVideoDrivers() override
    {
        std::vector<TVideoDriverChoice> choices;
        // These are the drivers found installed, with or without a configuration; package and
        // driver id together tell the core which one to load.
        for (const TObAppCore::TInstalledDriver& driver : core_.ListInstalledDrivers(DriverTypeBit(dtVideoAcquire)))
            choices.push_back({driver.Description, driver.PackageFn, driver.DriverId});
        return choices;
    }
    void AddVideoConfiguration(TDriverSettings& Configuration) override
    {
        // The core gets the new settings before the manager makes buttons for them, so no button
        // stands for settings the core does not know.
        core_.AddDriverSettings(Configuration, dcsCommon);
        Manager().RegisterDriverButtons(Configuration, dcsCommon);
    }
    void UpdateVideoConfiguration(TDriverSettings& Configuration) override
    {
        // Stored first, so that the refreshed buttons match what the core now holds.
        core_.UpdateDriverSettings(Configuration, dcsCommon);
        Manager().RefreshDriverButtons(Configuration, dcsCommon);
    }
    void DeleteVideoConfiguration(TDriverSettings& Configuration) override
    {
        // The reverse of adding: the buttons go while their settings still exist, so none is left
        // that points to deleted ones.
        Manager().RemoveDriverButtons(Configuration, dcsCommon);
        core_.DeleteDriverSettings(Configuration, dcsCommon);
    }
    bool CanConfigureVideo(TDriverSettings& Configuration) override { return core_.CanConfigureDriver(Configuration); }
    bool ConfigureVideo(QWidget* Dialog, TDriverSettings& Configuration) override
    {
        // When the driver's own dialog is cancelled, the buttons are left alone. After OK they are
        // refreshed, but the settings are not stored here; that is what UpdateVideoConfiguration
        // does.
        if (!core_.ConfigureDriver(Dialog, Configuration)) return false;
        Manager().RefreshDriverButtons(Configuration, dcsCommon);
        return true;
    }
    std::string PackagePath(const std::string& PackageFn) override { return core_.GetPackagePath(PackageFn); }
    QImage VideoButtonImage(const std::string& SettingsId) override
    {
        // The first button of the configuration supplies the picture; a configuration without
        // buttons gets a null image.
        for (const std::unique_ptr<TToolButtonInfo>& button : Manager().Buttons(dcsCommon))
            if (button->DriverSettingsID == SettingsId) return button->Image;
        return {};
    }

    std::vector<TVideoDriverChoice> InstalledXrayDrivers() override
    {
        std::vector<TVideoDriverChoice> choices;
        // The same list as for video, but with the type bit of the still image drivers.
        for (const TObAppCore::TInstalledDriver& driver : core_.ListInstalledDrivers(DriverTypeBit(dtImageAcquire)))
            choices.push_back({driver.Description, driver.PackageFn, driver.DriverId});
        return choices;
    }
    void GetXrayConfigurations(std::vector<std::unique_ptr<TDriverSettings>>& List) override
    {
        core_.GetDriverConfigurations(DriverTypeBit(dtImageAcquire), dcsCommon, List);
    }
    void AddXrayConfiguration(QWidget* Dialog, TDriverSettings& Configuration) override
    {
        // The configuration is added before the driver's dialog opens and stays when that is
        // cancelled or the driver has none; the second store follows only after OK. X-ray drivers
        // have no tool buttons here, so the acquisition manager is not told.
        core_.AddDriverSettings(Configuration, dcsCommon);
        if (core_.CanConfigureDriver(Configuration) && core_.ConfigureDriver(Dialog, Configuration))
            core_.UpdateDriverSettings(Configuration, dcsCommon);
    }

    // The scanner definitions belong to the scanning component. A row is passed on unchanged, so
    // it must be the place in the list of captions as last read; after adding or deleting, the
    // list has to be read again.
    std::vector<std::string> ScannerDefCaptions() override { return Scanning().ScannerDefCaptions(); }
    int32_t AddScannerDef(QWidget* Dialog) override { return Scanning().AddScannerDef(Dialog); }
    int32_t EditScannerDef(QWidget* Dialog, int32_t Row) override { return Scanning().EditScannerDef(Dialog, Row); }
    void DeleteScannerDef(int32_t Row) override { Scanning().DeleteScannerDef(Row); }
    void SelectDefaultScanner(QWidget* Dialog) override { Scanning().SelectDefaultScanner(Dialog); }

    void ShowHelp(const std::string& Keyword) override { ProgramHelp().ShowKeyword(Keyword); }

private:
    // Both helpers look the component up at each call, so the host holds no pointer that could
    // grow stale.
    TWindowScanning& Scanning() { return window_.Components().Commands().Scanning(); }
    TAcquisitionMgr& Manager() { return window_.Components().Video().Manager(); }

    TObWindow& window_;
    TObAppCoreLinked& core_;
};

class TDevSettingsServices : public TForwardingServices {
public:
    TDevSettingsServices(TObWindow& Window, TObAppCoreLinked& Core, std::unique_ptr<ILaterServices> Others)
        : TForwardingServices(std::move(Others)), window_(Window), core_(Core)
    {
    }

    bool RunSettingsDialog(TSettingsDialog Dialog) override
    {
        // The form takes the program settings by reference, so without them the request goes to
        // the wrapped services.
        if (Dialog != TSettingsDialog::Devices || !GdSettings) return others_->RunSettingsDialog(Dialog);
        // Declared before the form, so the host is still there while the form is being destroyed
        // and may put back the pedal handler.
        TWindowConfigDevHost host(window_, core_);
        TConfigDevForm form(&window_, host, *GdSettings);
        return form.exec() == QDialog::Accepted;
    }

private:
    TObWindow& window_;
    TObAppCoreLinked& core_;
};

}  // namespace

// The result keeps references to Window and Core, which must outlive it, and owns the services it
// wraps.
std::unique_ptr<ILaterServices> MakeDevSettingsServices(TObWindow& Window, TObAppCoreLinked& Core,
                                                        std::unique_ptr<ILaterServices> Others)
{
    return std::make_unique<TDevSettingsServices>(Window, Core, std::move(Others));
}

}  // namespace orbenta
