// The main program's side of live video through driver packages: the tool buttons with which the
// user starts a video driver (one per configured video driver, stored per scope under
// "ToolbarAcqButtons"), the start of a driver on a click, the images and camera buttons that
// running video drivers send back (IVideoAcquisitionMgr2), and the main window's foot-pedal and
// patient events forwarded to every video driver started. Main thread only.
#pragma once

#include <QImage>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "platform/win/GlobalMemory.h"

class QAction;
class QToolBar;
class QWidget;

namespace orbenta {

class TAcquisitionMgr;
class TDriverSettings;

// What the manager needs of the application core and the main window.
class IAcquisitionMgrHost {
public:
    virtual ~IAcquisitionMgrHost() = default;
    // The stored driver configurations of a scope (0 user, 1 common, 2 location) whose driver's
    // type has its bit in TypeMask.
    virtual void GetDriverConfigurations(uint8_t TypeMask, int32_t Scope,
                                         std::vector<std::unique_ptr<TDriverSettings>>& List) = 0;
    // The configuration SettingsID of a scope into Dest; false when there is none.
    virtual bool LoadDriverConfiguration(const std::string& SettingsID, int32_t Scope, TDriverSettings& Dest) = 0;
    // The configuration's driver holding the configuration's values; none, or raising with
    // RaiseOnError, when it cannot be found.
    virtual IntfPtr<IDriver> GetDriver(const TDriverSettings& Configuration, bool RaiseOnError) = 0;
    // The driver of the package and id, its package loaded, nothing copied into it.
    virtual IntfPtr<IDriver> GetDriverByName(const std::string& PackageFn, const std::string& DriverId,
                                             bool RaiseOnError) = 0;
    // Stores the configuration in the scope (matched by its settings id).
    virtual void UpdateDriverSettings(TDriverSettings& Configuration, int32_t Scope) = 0;
    // The current role's right to a function, silently.
    virtual bool IsFunctionAllowed(int32_t Function) = 0;
    virtual bool IsPatientOpen() = 0;
    // The open patient's folder; empty without one.
    virtual std::string GetPatientFolder() = 0;
    // The current practice and patient records, refreshed first.
    virtual IntfPtr<IPersistentValues> GetDentistValues() = 0;
    virtual IntfPtr<IPersistentValues> GetPatientValues() = 0;
    // The foot pedal's configured mapping of button bits.
    virtual uint32_t MapFootPedalBits(uint32_t Bits) = 0;
    // The window that owns the drivers' windows.
    virtual QWidget* MainWindow() = 0;
};

// The role function of the video acquisition buttons.
inline constexpr int32_t VideoAcquisitionFunction = 3001;
// The stored button lists.
inline constexpr const char* ToolbarAcqButtonsName = "ToolbarAcqButtons";

// One acquisition tool button.
class TToolButtonInfo {
public:
    TToolButtonInfo(TAcquisitionMgr& Manager, uint8_t Scope) : Manager(Manager), Scope(Scope) {}
    virtual ~TToolButtonInfo();
    TToolButtonInfo(const TToolButtonInfo&) = delete;
    TToolButtonInfo& operator=(const TToolButtonInfo&) = delete;

    // The button's click.
    virtual void Execute() = 0;
    virtual void LoadFromSettings(IPersistentValues& Values);
    virtual void SaveToSettings(IPersistentValues& Values);

    TAcquisitionMgr& Manager;
    const uint8_t Scope;
    QImage Image;
    std::string DriverPackageFn;
    std::string DriverID;
    std::string DriverDescription;
    std::string DriverSettingsID;
    std::string DriverSettingsDescription;
    // The tool-bar button made for it; removed with it.
    QPointer<QAction> Action;
};

class TVideoToolButtonInfo : public TToolButtonInfo {
public:
    using TToolButtonInfo::TToolButtonInfo;
    // Stops a started video.
    ~TVideoToolButtonInfo() override;

    void Execute() override;
    // The five texts from Configuration and the picture from Driver's default button; false (and
    // an error report) when the driver's information cannot be read.
    bool FillFromDriver(const TDriverSettings& Configuration, IDriver& Driver);

    IntfPtr<IDriver> Driver;
    IntfPtr<IVideoAcquireDriver> VideoDriver;
    IntfPtr<IVideoAcquireDriver2> VideoDriver2;
};

// A video driver started since activation.
struct TUsedDriver {
    std::string PackageFn;
    std::string DriverId;
    std::string Description;
    IntfPtr<IDriver> Driver;
};

using TToolButtonList = std::vector<std::unique_ptr<TToolButtonInfo>>;

class TAcquisitionMgr : public IVideoAcquisitionMgr2 {
public:
    explicit TAcquisitionMgr(IAcquisitionMgrHost& Host);
    // Deactivates; a failure is reported.
    ~TAcquisitionMgr() override;
    TAcquisitionMgr(const TAcquisitionMgr&) = delete;
    TAcquisitionMgr& operator=(const TAcquisitionMgr&) = delete;

    // Activation loads the stored buttons of the user and common scopes; deactivation empties
    // every list (stopping the videos and releasing the drivers).
    void SetActive(bool Active);
    bool IsActive() const { return active_; }
    // One tool-bar button per stored button whose configuration still exists; the others are
    // dropped and their list stored. False (reported) when not active.
    bool AddToolbarButtons(QToolBar* ToolBar, bool Enabled);
    // The button of a new driver configuration; raises when its driver cannot be found.
    void RegisterDriverButtons(const TDriverSettings& Configuration, int32_t Scope);
    // The buttons of a changed configuration filled again from its driver.
    void RefreshDriverButtons(const TDriverSettings& Configuration, int32_t Scope);
    // The buttons of a configuration about to be deleted.
    void RemoveDriverButtons(const TDriverSettings& Configuration, int32_t Scope);
    // Live/freeze, grab and patient change to every started video driver.
    void SignalToggleLive();
    void SignalSave();
    void SignalPatientChanged();
    // The driver for a button: a started one first, else looked up (and entered when it is a
    // video driver). None (reported with ShowError) when it cannot be found.
    IntfPtr<IDriver> GetUsedDriver(const std::string& PackageFn, const std::string& DriverId, bool ShowError,
                                   const std::string& Description);
    void SaveUserButtons();
    void SaveCommonButtons();

    // Receives every image (the handler owns Memory from then on): Format 1 an encoded image
    // file, 2 a packed DIB.
    std::function<bool(TAcquisitionMgr& Sender, HGLOBAL Memory, int32_t Size, int32_t Format)> OnImage;
    // Told after a button started its driver.
    std::function<void(TToolButtonInfo& Button)> OnDriverStarted;

    IAcquisitionMgrHost& Host() { return host_; }
    // The buttons of scope 0 (user), 1 (common) or 2 (location, never filled).
    TToolButtonList& Buttons(int32_t Scope);
    const std::vector<TUsedDriver>& UsedDrivers() const { return usedDrivers_; }
    // The two default pictures: 0 for a video-driver button, 1 for any other.
    static QImage DefaultButtonImage(int32_t Index, QSize Size);

    // IInterface, without counting: the main window alone decides the manager's lifetime.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    // IVideoAcquisitionMgr2
    std::string GetPatientFolder() override;
    bool IsPatientOpen() override;
    void AddImage(IInterface* Driver, IPersistentValues* Image) override;
    IntfPtr<IPersistentValues> GetDentist() override;
    IntfPtr<IPersistentValues> GetPatient() override;
    void CameraButtonPressed(IInterface* Driver) override;
    void DriverClosed(IInterface* Driver) override;

private:
    void LoadButtons(int32_t Scope);
    void SaveButtons(int32_t Scope);
    // Drops the buttons of a scope for which Drop holds; true when any went.
    bool DropButtons(int32_t Scope, const std::function<bool(const TToolButtonInfo&)>& Drop);
    template <class F>
    void SignalEach(const char* Failure, F Call);

    IAcquisitionMgrHost& host_;
    bool active_ = false;
    TToolButtonList userButtons_;
    TToolButtonList commonButtons_;
    TToolButtonList locationButtons_;
    std::vector<TUsedDriver> usedDrivers_;
};

}  // namespace orbenta
