// The DSD driver objects of the module: one TDsdDriver per DSD device type, collected in the
// library's single TDsdDrivers list. A driver keeps what the module sets for its scanner (parent
// window, working folder, automatic disconnect, patient name) and hands it to its engine (the
// facade of DsdControl.h) when it opens; it keeps the engine's state and status and passes state
// changes, images and the count-down to the connection bound to it.
//
// Besides, for the module's connections and settings: the time-out setters, the IP address of
// the device type, the calibration files, the Optime's multi-connect and stitching switches, the
// Excel-D's test image. The vendor's registry values live in the settings store
// (DsdSettingsStore.h). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensDigora/DsdControl.h"

namespace orbenta::MxSensDigora {

// The DSD device types, in the engine's numbering.
enum TDsdDeviceType : uint8_t {
    dsdFmx = 0,
    dsdPct = 1,
    dsdExcelD = 2,
    dsdOptime = 3,
    dsdExpress = 4,
    dsdPspix = 5,
    dsdCranexD = 6,
    dsdCranexNovus = 7,
    dsdOp30 = 8,
    dsdScanoraD = 9,
    dsdSopix = 10,
    dsdToto = 11,
    dsdScanExam = 12,
    dsdPanExam = 13,
    dsdCranexNovusE = 14,
    dsdSnapshot = 15,
    dsdScanExamOne = 16,
    dsdExpressOrigo = 17,
};

// The time-outs a driver takes, in seconds.
inline constexpr int32_t DsdMinTimeout = 1, DsdMaxTimeout = 50000;

class TDsdDriver : public IDsdControlEvents {
public:
    // Name: the device's name in messages; RegistryKey: the key of its values below
    // "Software\Soredex\Dsd" (empty: none).
    TDsdDriver(uint8_t DeviceType, std::string Name, std::string RegistryKey);
    virtual ~TDsdDriver();
    TDsdDriver(const TDsdDriver&) = delete;
    TDsdDriver& operator=(const TDsdDriver&) = delete;

    const std::string& Name() const { return name_; }

    // Climbs towards Target (dsdOpened): makes the engine when there is none, hands it the
    // driver's settings and lets it open.
    void Open(uint8_t Target);
    // Falls towards Target (dsdUnloaded = 0).
    void Close(uint8_t Target, bool Force);
    // A different window: logged, kept, the driver closed fully; the engine is made on the new
    // window at the next opening.
    void SetParentWindow(TObHandle Window);
    TObHandle ParentWindow() const { return parentWindow_; }
    // Kept, and handed to the engine when the driver is open.
    void SetPatientName(const std::string& Name);
    const std::string& PatientName() const { return patientName_; }
    // The device's own scan start; nothing for types without one.
    virtual void StartScan() {}
    // The vendor's setup or service program on the open scanner; false without a control.
    bool ActivateSetup();
    bool ActivateService();
    bool HasControl() const { return control_ != nullptr; }

    // Seconds limited to DsdMinTimeout..DsdMaxTimeout.
    void SetFirstDisconnectTimeout(int32_t Seconds);
    void SetNextDisconnectTimeout(int32_t Seconds);

    // "ScIP" of the type's key; empty for a type without a key.
    std::string GetIpAddress() const;
    // Writes a different non-empty address; an empty one is refused with a message.
    void SetIpAddress(const std::string& Ip);

    // The vendor's folder of the type below the common application data folder, which holds the
    // calibration files "*.d32".
    std::string GetTempFolder() const;
    // Copies the calibration files into Folder; without a calibration folder the message only.
    void ExportCalibrationFiles(const std::string& Folder) const;
    // Copies the calibration files of Folder into the calibration folder, made when missing.
    void ImportCalibrationFiles(const std::string& Folder) const;

    // ---- fields the connections read and set ----
    const uint8_t DeviceType;
    uint8_t State = dsdUnloaded;
    int32_t ScannerStatus = 0;
    std::string WorkingDir;
    bool EnableTimeout = false;
    int32_t FirstTimeout = 40;
    int32_t NextTimeout = 40;
    int32_t DefaultImageBits = 16;
    int32_t DefaultImageFormat = DsdFormatRaw;
    bool AutoScan = false;
    bool Simulation = false;
    // Device locking (the lock file is named after the device's IP address).
    bool UseLocking = false;
    std::string LockFolder;
    std::string LockOwnerText;

    // The bound connection's handlers; called on the main thread.
    std::function<void(TDsdDriver& Driver, uint8_t DeviceType, uint8_t OldState, uint8_t NewState)> OnStateChange;
    std::function<void(TDsdDriver& Driver, uint8_t DeviceType, const TDsdImageParms& Params)> OnImage;
    std::function<void(int32_t Seconds)> OnCountdown;

    // ---- IDsdControlEvents ----
    void DsdStateReported(uint8_t NewState) override;
    void DsdScannerStatusReported(int32_t Status) override { ScannerStatus = Status; }
    void DsdCountdownReported(int32_t Seconds) override;
    // What the connection throws while taking the image is reported, "Error reading DSD ImageData".
    void DsdImageReported(const TDsdImageParms& Params) override;
    void DsdScanRequested() override { StartScan(); }
    // The lock holder the engine reports while it waits for the device lock.
    std::string LockHolder() const { return control_ ? control_->LockHolder() : std::string(); }

protected:
    // The engine's scan start, logged "Dsd.ActivateScan(%d)"; the status code (0 without engine).
    int32_t ActivateScan(int32_t Mode);
    // A status code other than 1 reported as "<name> error: <status text>".
    bool ReportScanResult(int32_t Status) const;

private:
    std::string name_;
    std::string registryKey_;
    TObHandle parentWindow_ = nullptr;
    std::string patientName_;
    std::unique_ptr<IDsdControl> control_;
};

class TDsdFmxDriver : public TDsdDriver {
public:
    TDsdFmxDriver();
    // With a plate inserted (status 12): ActivateScan((Brightness << 16) + 1) with UseBrightness,
    // else ActivateScan(0).
    void StartScan() override;

    uint16_t Brightness = 0;
    bool UseBrightness = false;
};

class TDsdPctDriver : public TDsdDriver {
public:
    TDsdPctDriver();
    // Plate inserted (12): ActivateScan(8192); image pending (18): ActivateScan(4096).
    void StartScan() override;
};

class TDsdPdcDriver : public TDsdDriver {
public:
    TDsdPdcDriver();
    // ActivateScan(2) on an open driver with a parent window, else a message.
    void SendTestImage();
};

class TDsdOptimeDriver : public TDsdDriver {
public:
    TDsdOptimeDriver();
    bool GetMultiConnectEnabled() const;
    // Writes only a change, and only into an existing key; errors are logged, not raised.
    void SetMultiConnectEnabled(bool Enabled);
    bool GetStitchingEnabled() const;
    void SetStitchingEnabled(bool Enabled);
};

class TDsdCranexDDriver : public TDsdDriver {
public:
    TDsdCranexDDriver();
    void StartScan() override;
};

class TDsdDrivers {
public:
    // One driver for each DSD device type but ScanoraD and Sopix.
    TDsdDrivers();

    // None after the message "Unknown DSD device %d".
    TDsdDriver* FindDriver(uint8_t DeviceType) const;
    // The same, only logged: the module's own calls.
    TDsdDriver* FindDriverQuiet(uint8_t DeviceType) const;
    template <class T>
    T* FindDriverOf(uint8_t DeviceType) const
    {
        return dynamic_cast<T*>(FindDriverQuiet(DeviceType));
    }
    // The driver's scan start when it is open.
    void StartScan(uint8_t DeviceType) const;
    // The driver's state; dsdUnloaded without a driver.
    uint8_t GetState(uint8_t DeviceType) const;
    // A different window is kept and handed to every driver (which closes one that is open).
    void SetParentWindow(TObHandle Window);
    TObHandle ParentWindow() const { return parentWindow_; }
    // The driver on the list's window, climbing towards State.
    void Activate(uint8_t DeviceType, uint8_t State) const;
    // The driver falling towards State, without waiting for it.
    void Deactivate(uint8_t DeviceType, uint8_t State) const;
    // The driver's IP address; empty without a driver.
    std::string GetDeviceIp(uint8_t DeviceType) const;
    void SetDeviceIp(uint8_t DeviceType, const std::string& Ip) const;
    // Closes the driver towards Target and waits, running the event loop, until its state has
    // fallen there (or its control is gone).
    void CloseDriver(uint8_t DeviceType, uint8_t Target) const;
    // The vendor's setup of the device on ParentWindow: the driver opened (reopened on a new
    // window), the scanner's connection awaited, then the setup program.
    void ShowSetup(uint8_t DeviceType, TObHandle ParentWindow) const;
    // The same for the service program, without waiting for a disconnected scanner.
    void ShowService(uint8_t DeviceType, TObHandle ParentWindow) const;

private:
    void ShowVendorProgram(uint8_t DeviceType, TObHandle ParentWindow, bool Setup) const;
    std::vector<std::unique_ptr<TDsdDriver>> drivers_;
    TObHandle parentWindow_ = nullptr;
};

// The library's list, made when missing; it lives until the library goes (FreeDsdDrivers).
TDsdDrivers& DsdDrivers();
// The list when it exists, else nullptr.
TDsdDrivers* ExistingDsdDrivers();
void FreeDsdDrivers();

// "StitchMode" of the vendor's UID key: false without the key; raises "Error opening registry key
// '%s': %s" when the store cannot be read.
bool ReadDsdStitchMode();

// "ScIP" of the device key RegistryKey below "Software\Soredex\Dsd"; empty for an empty key or a
// missing value.
std::string ReadDsdScIp(const std::string& RegistryKey);

// Switches off the three image filters of another maker's software that would emboss the
// Excel-D's images; false (logged) when they cannot be written.
bool DisableMoritaEmbossFilter();

// The folder the scanner of the type writes its images to, below the common application data
// folder; it also holds the calibration files "*.d32".
std::string DsdTempFolder(uint8_t DeviceType);

// Every "*.d32" calibration file of Source copied into Target, overwriting; a copy that fails is
// skipped. HasDsdCalibrationFiles: whether Folder holds one.
void CopyDsdCalibrationFiles(const std::string& Source, const std::string& Target);
bool HasDsdCalibrationFiles(const std::string& Folder);

// The text of a status code of the DSD control.
std::string DigoraStatusText(int32_t Code);

}  // namespace orbenta::MxSensDigora
