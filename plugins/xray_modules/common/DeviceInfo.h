// A device connection of an X-ray module: one kind of device the module can drive. It keeps the
// state of the physical connection, holds the device's lock file while it is open, keeps the
// acquisition state and the look of the device's button, answers the host's capability questions
// and hands acquired images to the host.
//
// A vendor derives a class per kind of device, creates one object of each in its module's
// constructor and adds it to the module's DevicesInfo, which owns it. Connections are not
// reference counted (_AddRef and _Release answer -1). Main thread only.
//
// The lock. A connection with a LockName holds "<LockName>.lck" in the lock folder the link names
// while it is open: an open descriptor with an open-file-description lock (LockFiles.h), which the
// system drops when the holding process ends in any way. The file's text is the workstation's
// name, shown to whoever finds the device in use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/MxIntf.h"
#include "foundation/system/LockFiles.h"

namespace orbenta::MxModuleBase {

class TXRayModule;
class TXRayDeviceInstance;

// Button colours: 0x00BBGGRR. The button face colour is the boundary's 0: the host's own face
// colour (no state's button is black).
inline constexpr uint32_t clBtnFace = 0;
inline constexpr uint32_t clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF, clYellow = 0x00FFFF,
                          clGreen = 0x008000, clBlue = 0xFF0000, clNavy = 0x800000, clOrange = 0x0080FF;

class TXRayDeviceInfo : public IXRayDeviceInfoEx {
public:
    explicit TXRayDeviceInfo(TXRayModule* Module);
    TXRayDeviceInfo(const TXRayDeviceInfo&) = delete;
    TXRayDeviceInfo& operator=(const TXRayDeviceInfo&) = delete;
    // Releases the lock if Shutdown has not run (the list that owns the connection runs it).
    ~TXRayDeviceInfo() override;

    // The end of the connection, while the vendor's class is still whole: forgets the host, closes
    // the connection with Force (the vendor's close runs) and releases the lock; the host is not
    // told.
    void Shutdown();

    // ---- IInterface: not counted ----
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // ---- IXRayDeviceInfo ----
    std::string GetDeviceName() override { return DeviceName; }
    std::string GetDescription() override { return Description; }
    TXrayDeviceCategories GetSupportedCategories() override { return SupportedCategories; }
    int32_t GetDeviceNumber() override { return DeviceNumber; }
    int32_t GetSetting2() override { return Setting2; }
    TButtonAppearance* GetButtonAppearance() override { return &Button; }
    std::string GetDeviceID() override;
    uint8_t GetAcquireState() override { return AcquireState; }
    uint8_t GetConnectionState() override { return ConnectionState; }
    IntfPtr<IXRayModule> GetModule() override;
    IntfPtr<IXrayDeviceInstance> GetActiveInstance() override;
    bool OpenConnection() override;
    void CloseConnection(bool Force) override;
    void StartXray(uint8_t XrayMode, uint8_t Option) override;
    void StopXray() override;
    int32_t GetSensorPortCount() override { return 0; }
    bool GetAutoAcquireSupport(bool& Forced, bool& Default) override;
    bool GetMultiImageSupport(bool& Forced, bool& Default) override;
    bool SupportsXrayCommand() override { return false; }
    bool GetCapability4() override { return true; }
    bool SupportsPortSelection() override { return false; }
    bool SupportsSensorSelection() override { return false; }
    bool SupportsQuickXray() override { return false; }
    bool SupportsMultiXray() override { return false; }
    bool GetAutoSaveSupport(bool& Forced, bool& Default) override;
    bool GetCapability10() override { return false; }
    // True: configured devices of this kind keep a gamma per category.
    bool GetCapability11() override { return false; }
    bool GetExposureSoundSupport() override { return false; }
    void* GetConnectionObject() override { return this; }
    bool GetAcquireOnToothSelect(bool& Value) override;

    // The result of CloseConnection (the interface's form gives none).
    bool DoClose(bool Force);

    // ---- hooks of the vendor ----
    // The device ID of the class; every vendor class gives its own.
    virtual std::string ClassDeviceID() const = 0;
    // A new connection of the same class for Module (cloning a module).
    virtual std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const = 0;
    virtual bool DoOpenConnection() { return true; }
    virtual bool DoCloseConnection(bool /*Force*/) { return true; }
    virtual void SetActiveInstance(TXRayDeviceInstance* Instance) { ActiveInstance = Instance; }
    virtual void SetConnectionState(uint8_t State) { ConnectionState = State; }
    // Style, colours and text of the button (the text, else language text TextID with suffix
    // TextKind: 1 ":", 2 " ", 3 "...").
    virtual void SetButtonAppearance(uint8_t Style, uint32_t Color, uint32_t TextColor, const std::string& Text,
                                     int32_t TextID, int32_t TextKind);
    virtual void DoStartXray(uint8_t /*Param1*/, uint8_t /*Param2*/) {}
    virtual void DoStopXray() {}
    virtual void DoConnectionClosed() {}
    // Called while Opened when the host polls the module.
    virtual void Poll() {}
    // Takes the device lock; true when it is held (or none is needed).
    virtual bool LockDevice();
    // Copies Source's settings and takes over its state and lock (cloning a module).
    virtual void AssignFrom(TXRayDeviceInfo& Source);

    // ---- for vendor code and the rest of the base ----
    // The acquisition state with its button; the host hears of the state once.
    void SetAcquireState(uint8_t State);
    void SetStatusText(const std::string& Text);
    // A framed message on the button, white on red.
    void ShowButtonMessage(const std::string& Text, int32_t TextID, int32_t TextKind);
    void ResetButtonAppearance(const std::string& Text);
    // Hands an image block to the host through the active instance; without one the block is
    // freed here and nothing else happens. Either way the caller no longer owns Memory.
    void DeliverImage(HMXBLOCK Memory, int32_t Format, TXrayDeviceCategory Category, double PixelSizeX,
                      double PixelSizeY, bool PixelSizeFromBitmap, double DeviceFactor, TDateTime AcquisitionTime,
                      const std::string& ToothPosition, const std::string& Notes, double Shadow, double Highlight,
                      double ParmC, double Gamma);
    // Acquisition state 0 without notice, normal button, Closed, lock released.
    void ResetConnection();
    void UnlockDevice();
    bool HoldsLock() const { return Lock.Handle >= 0; }
    const TFileLockHandle& LockHandle() const { return Lock; }
    bool Supports(TXrayDeviceCategory Category) const { return (SupportedCategories & CategoryBit(Category)) != 0; }

    // ---- fields ----
    uint8_t ConnectionState = csClosed;
    bool AppearanceHeld = false;
    uint8_t AcquireState = as_idle;
    TXRayDeviceInstance* ActiveInstance = nullptr;  // not owned
    TXRayModule* Module = nullptr;
    IMxXRayModuleManager* Host = nullptr;
    std::string DeviceName;   // up to 25 characters
    std::string Description;  // up to 100 characters
    TXrayDeviceCategories SupportedCategories = 0;
    int32_t DeviceNumber = -1;
    int32_t Setting2 = -1;
    TButtonAppearance Button;
    // The lock file's name without extension; empty: no lock.
    std::string LockName;
    std::array<double, XrayDeviceCategoryCount> DefaultScaleFactors = {1.0, 1.3, 1.05, 1.0, 1.0, 1.0, 1.0, 1.0};

    // The button of an acquisition state (states from 12 on leave it as it is).
    void ApplyAcquireAppearance(uint8_t State);

private:
    TFileLockHandle Lock;
};

// The connections of a module; owns them.
class TXRayDevicesInfo {
public:
    explicit TXRayDevicesInfo(TXRayModule* Module) : Module(Module) {}
    TXRayDevicesInfo(const TXRayDevicesInfo&) = delete;
    TXRayDevicesInfo& operator=(const TXRayDevicesInfo&) = delete;

    // Takes ownership; every module with a connection offers all categories' extra image types.
    void Add(std::unique_ptr<TXRayDeviceInfo> Connection);
    int Count() const { return static_cast<int>(Items.size()); }
    TXRayDeviceInfo* Item(int Index) const { return Items.at(static_cast<size_t>(Index)).get(); }
    TXRayDeviceInfo* FindByDeviceID(const std::string& DeviceID) const;
    TXRayDeviceInfo* FindByDeviceNumber(int32_t Number) const;
    // Empties the list and refills it with clones of Source's connections (Categories untouched).
    void AssignFrom(TXRayDevicesInfo& Source);
    // Shuts every connection down, then frees it.
    void Clear();
    ~TXRayDevicesInfo() { Clear(); }

    TXRayModule* Module;
    TXrayDeviceCategories Categories = 0;

private:
    std::vector<std::unique_ptr<TXRayDeviceInfo>> Items;
};

// The acquisition state's effect on a connection (SetDeviceAcquireState).
void SetDeviceAcquireState(TXRayDeviceInfo* Connection, uint8_t State);

}  // namespace orbenta::MxModuleBase
