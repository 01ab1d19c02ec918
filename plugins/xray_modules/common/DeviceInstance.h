// A configured device of an X-ray module: one device the user set up, on one connection type of
// the module, with its own InstanceID (a GUID text), a description, a gamma per image category and
// the vendor's settings. Several configured devices may share a connection; at most one of them
// is the connection's active instance, the one whose state the host sees and which receives the
// images.
//
// A vendor derives one class per connection type. The module's list owns the instances; they are
// not reference counted (_AddRef and _Release answer -1). Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/MxIntf.h"

class QDialog;
class QWidget;

namespace orbenta::MxModuleBase {

class TXRayModule;
class TXRayDeviceInfo;
class TXrayDeviceInstanceCfgFrame;

// A gamma that is not set.
inline constexpr double GammaNotSet = -1.5;

class TXRayDeviceInstance : public IXrayDeviceInstanceEx {
public:
    // Binds to the module's connection of the class's device ID and makes a new InstanceID.
    // Without a connection the instance has none; with ShowError the user hears "Cannot find
    // DeviceInfo object for device %s". Whoever makes an instance calls Initialize() once it is
    // constructed (the module's CreateDeviceInstance and cloning do), so the vendor's defaults apply.
    TXRayDeviceInstance(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID);
    TXRayDeviceInstance(const TXRayDeviceInstance&) = delete;
    TXRayDeviceInstance& operator=(const TXRayDeviceInstance&) = delete;
    // Forgets module and connection; does not close the connection.
    ~TXRayDeviceInstance() override;

    // ---- IInterface: not counted ----
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // ---- IXrayDeviceInstance ----
    std::string GetInstanceID() override { return InstanceID; }
    std::string GetDescription() override { return Description; }
    void SetDescription(const std::string& Text) override { Description = Text; }
    std::string GetDeviceID() override;
    TButtonAppearance* GetButtonAppearance() override;
    TGammaSetting* GetGammaSetting(TXrayDeviceCategory Category) override;
    IntfPtr<IXRayDeviceInfo> GetDeviceInfo() override;
    IntfPtr<IXRayModule> GetModule() override;
    uint8_t GetAcquireState() override;
    void SetAcquireState(uint8_t State) override;
    void QueueStopDevice() override;
    void ApplySettings() override { DoApplySettings(); }
    void Activate() override;
    bool OpenDevice() override;
    // The device dialog (ConfigDialogs.h); on OK the host hears of the new name and a running
    // device is stopped and started again. Neither argument is used.
    bool ShowConfigDialog(int32_t Mode, TInstanceAssignment* Assignments) override;
    bool IsConfigDialogOpen() override { return ConfigDialog != nullptr; }
    void CloseConfigDialog() override;
    std::string GetDisplayName() override { return DisplayName(); }
    // Writes the instance's section into the module's own settings file; a failure is reported.
    void SaveSettings() override;
    void* GetInstanceObject() override { return this; }
    std::string GetLockFileName() override;

    // ---- hooks of the vendor ----
    // A new instance of the same class for Module (cloning).
    virtual std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const = 0;
    // The defaults of the vendor's own settings; at construction and before each load.
    virtual void InitDefaults() = 0;
    virtual void DoInformSelected() {}
    virtual bool DoOpenDevice() { return true; }
    virtual std::string GetLockName() { return {}; }
    virtual void DoApplySettings() {}
    virtual std::string DisplayName() { return Description; }
    // The device's settings frame (ConfigDialogs.h) placed in Owner; none in the base.
    virtual std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner);
    // InstanceID, Description, gammas and LocationDescription; vendors add their own fields.
    virtual void AssignFrom(TXRayDeviceInstance& Source);
    // Reads the instance's section {ModuleName};{position}; vendors read their keys after this.
    virtual void LoadSettings(const TCustomIniFile& Ini);
    // Writes Description and, when the connection keeps gammas, GammaValues and GammaEnabled.
    virtual void SaveSettings(TCustomIniFile& Ini);

    // ---- for the module and vendor code ----
    // ResetGamma and InitDefaults: the step after construction.
    void Initialize();
    void ResetGamma();
    // {ModuleName};{position in the module's list}.
    std::string GetSectionName() const;
    // Gives up being the active instance: state 0 (the host hears it), normal button, no active
    // instance on the connection.
    void Deactivate();
    void QueueStartDevice();
    // The connection's hand-over with Shadow 0, Highlight 1, ParmC 0, Gamma 0.
    void DeliverImage(HMXBLOCK Memory, int32_t Format, TXrayDeviceCategory Category, double PixelSizeX,
                      double PixelSizeY, bool PixelSizeFromBitmap, double DeviceFactor, TDateTime AcquisitionTime,
                      const std::string& ToothPosition, const std::string& Notes);
    bool IsActive() const;
    // Whether the connection keeps a gamma per category.
    bool KeepsGammas() const;

    // ---- fields ----
    std::string Description;
    std::string LocationDescription;
    std::string InstanceID;
    TXRayDeviceInfo* Connection = nullptr;
    TXRayModule* Module = nullptr;
    IMxXRayModuleManager* Host = nullptr;
    IDeviceCommandController* CommandController = nullptr;
    std::array<TGammaSetting, XrayDeviceCategoryCount> Gamma;
    // The device dialog while it is shown.
    QDialog* ConfigDialog = nullptr;
};

// The configured devices of a module; owns them.
class TXRayDeviceInstances {
public:
    explicit TXRayDeviceInstances(TXRayModule* Module) : Module(Module) {}

    int Count() const { return static_cast<int>(Items.size()); }
    TXRayDeviceInstance* Item(int Index) const { return Items.at(static_cast<size_t>(Index)).get(); }
    void Add(std::unique_ptr<TXRayDeviceInstance> Instance) { Items.push_back(std::move(Instance)); }
    // Position of Instance, -1 when it is not in the list.
    int IndexOf(const TXRayDeviceInstance* Instance) const;
    // Frees the instance.
    void Remove(TXRayDeviceInstance* Instance);
    void Clear();
    // The first instance with that InstanceID (case-sensitive), else nullptr.
    TXRayDeviceInstance* FindByID(const std::string& InstanceID) const;
    // Empties the list and refills it with clones of Source's instances.
    void AssignFrom(const TXRayDeviceInstances& Source);

    TXRayModule* Module;

private:
    std::vector<std::unique_ptr<TXRayDeviceInstance>> Items;
};

}  // namespace orbenta::MxModuleBase
