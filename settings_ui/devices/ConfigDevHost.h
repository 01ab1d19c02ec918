// What the device settings dialog needs of the main window: its foot pedal and pedal events, the
// waiting room's global hot key, the image device of the auto-import, the printer profiles, the
// scanner profiles and the video driver configurations with their acquisition buttons. GUI thread
// only.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace orbenta {

class IVistaCamPressureDevice;
class TDriverSettings;
class TFootPedal;
struct IO3DbPrinterProfilesConnection;

// An installed video driver the user may add a configuration for.
struct TVideoDriverChoice {
    std::string Description;
    std::string PackageFn;
    std::string DriverId;
};

// The outcome of taking the waiting room's hot key.
// Off: switched off, or no X server to take it on; NotAKey: the text names no key here.
enum class THotKeyAnswer { Taken, Off, NotAKey, HeldElsewhere };

class IConfigDevHost {
public:
    virtual ~IConfigDevHost() = default;

    // ---- foot pedal ----
    virtual TFootPedal& Pedal() = 0;
    // Installs Handler for the pedal's events and answers the one it replaces.
    virtual std::function<void(uint32_t Bits)> ExchangePedalHandler(std::function<void(uint32_t Bits)> Handler) = 0;
    // The VistaCam's own USB device for its button parameters; none when the program has none.
    virtual IVistaCamPressureDevice* VistaCamDevice() = 0;

    // ---- waiting room, auto-import, printer profiles ----
    // Takes the hot key of the program settings (nothing when switched off or without an X server).
    virtual THotKeyAnswer ApplyGlobalHotKey() = 0;
    // Makes or frees the auto-import's image device manager by the program settings.
    virtual void UpdateWiaManager() = 0;
    // Lets the user choose the auto-import's camera; false when none was chosen.
    virtual bool SelectWiaDevice(QWidget* Dialog, std::string& Name, std::string& DeviceId) = 0;
    // The open database's printer profiles (none without one); ProfilesChanged after each change.
    virtual IO3DbPrinterProfilesConnection* PrinterProfiles() = 0;
    virtual void PrinterProfilesChanged() = 0;

    // ---- video driver configurations of all workstations, acting at once ----
    virtual void GetVideoConfigurations(std::vector<std::unique_ptr<TDriverSettings>>& List) = 0;
    virtual std::vector<TVideoDriverChoice> InstalledVideoDrivers() = 0;
    // Stores a new configuration (which gets its settings id) and registers its buttons.
    virtual void AddVideoConfiguration(TDriverSettings& Configuration) = 0;
    // Stores a changed description and refreshes the driver's buttons.
    virtual void UpdateVideoConfiguration(TDriverSettings& Configuration) = 0;
    virtual void DeleteVideoConfiguration(TDriverSettings& Configuration) = 0;
    virtual bool CanConfigureVideo(TDriverSettings& Configuration) = 0;
    // The driver's own dialog; true when it changed the configuration (its buttons are made again).
    virtual bool ConfigureVideo(QWidget* Dialog, TDriverSettings& Configuration) = 0;
    // The full path of a driver package file.
    virtual std::string PackagePath(const std::string& PackageFn) = 0;
    // The picture of the acquisition button of that configuration; null when there is none.
    virtual QImage VideoButtonImage(const std::string& SettingsId) = 0;

    // ---- X-ray driver configurations (the packages' still-image drivers) of all workstations ----
    // Every still-image driver of the installed packages.
    virtual std::vector<TVideoDriverChoice> InstalledXrayDrivers() { return {}; }
    virtual void GetXrayConfigurations(std::vector<std::unique_ptr<TDriverSettings>>& /*List*/) {}
    // Stores a new configuration (which gets its settings id), then runs the driver's own dialog
    // on Dialog and stores what the user confirmed there.
    virtual void AddXrayConfiguration(QWidget* /*Dialog*/, TDriverSettings& /*Configuration*/) {}

    // ---- the program's scanner profiles, acting at once: each change is saved and the scan entries
    // of the main window are rebuilt ----
    // Each profile's caption, in the list's order.
    virtual std::vector<std::string> ScannerDefCaptions() = 0;
    // The profile dialog for a new profile or the one at Row: the row the profile has afterwards,
    // or -1 when nothing changed.
    virtual int32_t AddScannerDef(QWidget* Dialog) = 0;
    virtual int32_t EditScannerDef(QWidget* Dialog, int32_t Row) = 0;
    virtual void DeleteScannerDef(int32_t Row) = 0;
    // Lets the user pick the scanner used without a profile.
    virtual void SelectDefaultScanner(QWidget* Dialog) = 0;

    virtual void ShowHelp(const std::string& Keyword) = 0;
};

}  // namespace orbenta
