// The application core: the one object that owns the main program's long-lived services and
// brings them up and down in stages (CoreStages.h), and the host behind the interfaces through
// which every module reports log lines, progress and hints (HvxApp.h).
//
// Those reports end in virtual operations that do nothing here; the main window's core overrides
// them (boxes, status-bar texts, log-window lines). The core installs its base core as the
// program-wide ApplicationBaseCore while it lives. Main thread only; the core does not lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/AppCoreIntf.h"
#include "app/core/CentralDb.h"
#include "app/core/CoreStages.h"
#include "app/core/DirectoryPluginsIntf.h"
#include "acquisition/packages/DriverManager.h"
#include "app/core/HelpViewerIntf.h"
#include "app/core/ProgramVersion.h"
#include "app/core/StorageServices.h"
#include "app/roles/UserRoleMgr.h"
#include "foundation/base/HvxApp.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/settings/LocalSettingsMgr.h"
#include "foundation/settings/ObSettings.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/AcquisitionValues.h"
#include "model/records/PatientValues.h"
#include "model/records/WindowPositions.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/ObDbController.h"

namespace orbenta {

class TDentistData;
class TPatientData;

// Where driver configurations are kept: the user's or the common named values
// "DriverConfigurations"; the third storage is not kept by the main program.
enum TDriverConfigStorage : int32_t { dcsUser = 0, dcsCommon = 1, dcsThird = 2 };

// Makes the core's own driver manager from its local values and the host object handed to the
// driver packages.
using TDriverManagerFactory =
    std::function<std::unique_ptr<IDriverManager>(TLocalPersistentValuesMgr& LocalValues,
                                                  IAppIntfForDriverPackages* PackageHost)>;

struct TObAppCoreOptions {
    // The driver manager (not owned; none: the stage opens only its settings). MakeDriverManager,
    // when set, gives the core one of its own instead.
    IDriverManager* DriverManager = nullptr;
    TDriverManagerFactory MakeDriverManager;
    // Waits between the tests of a missing database server folder; sleeps when empty.
    std::function<void(int32_t Milliseconds)> Wait;
    // The server folder of an installation that configures none (empty: none, an error then).
    std::string DefaultServerFolder = orbenta::DefaultServerFolder();
    // Installs the storage backends and the image record operations before the backends are
    // registered (none: whatever the caller installed).
    std::function<void()> InstallServices = [] { InstallStorageServices(); };
    // Creates the embedded database of a program without set-up on its first start.
    std::function<void(ISettingsStorage& Storage, const std::string& ServerFolder)> PrepareDefaultDatabase =
        orbenta::PrepareDefaultDatabase;
    // The backends registered (bits of TDbBackendBit); the main program's by default.
    uint8_t BackendMask = DbMaskMainProgram;
    // The maker, name and version handed to driver packages and shown to the user.
    TProgramVersion Version = ProgramVersion();
    // The program's help viewer (not owned; none: help requests show nothing).
    IHelpViewer* Help = nullptr;
    // The directory plug-ins that report the workstation's location (not owned; none: a configured
    // plug-in cannot be loaded, which is reported).
    IDirectoryPlugins* DirectoryPlugins = nullptr;
};

class TObAppCore : public THvxInterfacedObject,
                   public IApplicationCore,
                   public IApplicationLog,
                   public IProgressIndicator,
                   public IHintIndicator,
                   public IRoleChangeListener {
public:
    explicit TObAppCore(TObAppCoreOptions Options = {});
    ~TObAppCore() override;
    TObAppCore(const TObAppCore&) = delete;
    TObAppCore& operator=(const TObAppCore&) = delete;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // ---- IApplicationCore ----
    void RequestStage(uint8_t Stage) override { stages_.StageUp(Stage); }
    uint8_t StageDown(uint8_t Stage) override { return stages_.StageDown(Stage); }
    uint8_t GetStage() override { return stages_.Stage(); }
    void SetSettingsProfile(const std::string& Name) override;
    std::string GetSettingsProfile() override { return settingsProfile_; }
    ISessionData* GetSessionData() override { return &session_; }
    TObDbController* GetDbController() override { return controller_.get(); }
    TObDbConnectionFactoryList* GetFactoryList() override { return factories_.get(); }
    IObSettingsMgr* GetSettingsMgr() override;
    TRoleMgr* GetRoleMgr() override { return roleMgr_.get(); }
    void GetAppInfo(TObAppInfo& Info) override { Info = appInfo_; }

    // ---- host interfaces, routed to the virtual operations below ----
    void LogMessage(const std::string& Text, int32_t Kind, int32_t Severity, bool Flag) override
    {
        LogMessage(Text, Kind, Flag, Severity);
    }
    void Notify(const std::string& Text, int32_t Kind, int32_t Severity, bool Flag) override
    {
        LogMessage2(Text, Kind, Flag, Severity);
    }
    void NotifyConfigLink() override {}
    void NotifySettingsChanged() override {}
    void BeginProgress(TObject* /*Sender*/, const std::string& /*Text*/, int32_t /*Total*/) override {}
    void EndProgress(TObject* /*Sender*/) override {}
    void SetProgress(TObject* /*Sender*/, int32_t /*Position*/) override {}
    void ClearHint() override {}
    void ShowHint(const std::string& /*Text*/) override {}
    void RoleChanged(bool /*Flag*/) override {}

    // Kind 0 to 8 (0 general, a message for the user at severities 3, 2 and 1), severity 1 to 3.
    virtual void LogMessage(const std::string& /*Text*/, int32_t /*Kind*/, bool /*Flag*/, int32_t /*Severity*/) {}
    // A driver package's notification; the main program ignores it.
    virtual void PackageNotify(int32_t /*Code*/, IInterface* /*Data*/) {}
    virtual void LogMessage2(const std::string& /*Text*/, int32_t /*Kind*/, bool /*Flag*/, int32_t /*Severity*/) {}
    // Called once per stage change with the old stage; the new one is already current and the
    // notification may itself request a stage.
    virtual void StageChanged(uint8_t /*OldStage*/) {}

    // ---- named values of the user and the common scope; each requests stage 3 first ----
    void GetUserValues(const std::string& Name, IntfPtr<IPersistentValues>& Values);
    void GetCommonValues(const std::string& Name, IntfPtr<IPersistentValues>& Values);
    void SetUserValues(const std::string& Name, IPersistentValues* Values);
    void SetCommonValues(const std::string& Name, IPersistentValues* Values);
    bool UserValuesExist(const std::string& Name);
    bool CommonValuesExist(const std::string& Name);
    bool CopyCommonToUser(const std::string& Name);
    bool CopyUserToCommon(const std::string& Name);
    // The local .dat file of the name (User: the user's, else the common one).
    std::string GetLocalValuesFileName(const std::string& Name, bool User);

    // The form's position for its monitor, into the user values named after the form (requests
    // stage 3); with Values, into those, which are then stored under the form's name.
    void StoreFormPosition(const TFormPositionInfo& Form, IPersistentValues* Values = nullptr);
    // Refreshes the session facts and answers whether the user's ini changed since it was found.
    bool CheckUserIni();

    // ---- information and help ----
    // A new object that the caller owns.
    std::unique_ptr<TObVersionStrings> GetVersionStrings() const { return VersionStringsOf(options_.Version); }
    TDateTime GetBuildDate() const { return options_.Version.BuildDate; }
    // The directory plug-ins the program was given; none in programs without them.
    IDirectoryPlugins* DirectoryPlugins() const { return options_.DirectoryPlugins; }
    // No subject shows help context 0; a subject with a keyword jumps to it, else to its context.
    void ShowHelp(const THelpSubject* Subject);

    // ---- driver-package settings and driver configurations ----
    // Only a TObDriverPackageSettings is accepted; the setter copies and saves.
    void GetDriverPackageSettings(TObject* Dest);
    void SetDriverPackageSettings(TObject* Source);
    bool SaveDriverPackageSettings();
    const TObDriverPackageSettings& DriverPackageSettings() const { return driverPackageSettings_; }
    // The first stored record whose settings id matches (letter case ignored) into Dest; false
    // with the error shown when none matches or the storage is unknown.
    bool LoadDriverConfiguration(const std::string& SettingsID, int32_t Storage, TDriverSettings& Dest);
    // A record without settings id gets a new GUID text; appended and stored.
    void AddDriverSettings(TDriverSettings& Settings, int32_t Storage);
    // The first stored record with the same settings id takes the values.
    void UpdateDriverSettings(TDriverSettings& Settings, int32_t Storage);
    void DeleteDriverSettings(TDriverSettings& Settings, int32_t Storage);

    // ---- registered drivers, through the driver manager (each lookup requests stage 4) ----
    // The stored configurations, in stored order, whose registered driver's type (0 to 7) has its
    // bit set in TypeMask. A record that cannot be read or resolved is reported and removed from
    // the store. Without a driver manager nothing resolves and the store is left alone.
    void GetDriverConfigurations(uint8_t TypeMask, int32_t Storage,
                                 std::vector<std::unique_ptr<TDriverSettings>>& List);
    // The configuration's driver, holding the configuration's values; none when it cannot be found
    // or loaded, unless RaiseOnError.
    IntfPtr<IDriver> GetDriver(const TDriverSettings& Settings, bool RaiseOnError);
    IntfPtr<IDriver> GetDriverByName(const std::string& PackageFn, const std::string& DriverId, bool RaiseOnError);
    bool CanConfigureDriver(TDriverSettings& Configuration);
    bool ConfigureDriver(QWidget* Parent, TDriverSettings& Configuration);
    // The registered drivers whose type (0 to 7) has its bit set in TypeMask, as description,
    // package file name and driver id; none without the program's own driver manager.
    struct TInstalledDriver {
        std::string Description;
        std::string PackageFn;
        std::string DriverId;
    };
    std::vector<TInstalledDriver> ListInstalledDrivers(uint8_t TypeMask);
    int32_t IndexOfPackage(const std::string& PackageFn);
    int32_t IndexOfDriver(const std::string& PackageFn, const std::string& DriverId);
    std::string GetPackagePath(const std::string& FileName);

    // ---- current objects, as driver packages see them ----
    // The main window installs its current clinic and patient records (none: empty values); the
    // records must outlive the installation.
    void SetCurrentRecords(const TDentistData* Clinic, const TPatientData* Patient);
    const TDentistData* CurrentClinic() const { return currentClinic_; }
    const TPatientData* CurrentPatient() const { return currentPatient_; }
    // Emptied when the user roles and location are given up (below stage 9).
    TAcquireProfile& CurrentAcquireProfile() { return *acquireProfile_; }
    pv::TDentist& GetCurrentDentist();
    pv::TPatient& GetCurrentPatient();
    // The role manager's answer; Silent (not 0) shows nothing when the function is refused.
    bool IsFunctionAllowed(int32_t FunctionId, int32_t Silent);
    // Whether patients may be opened: always while user roles are in force; otherwise, when the
    // common setting eam is on, only while a practice program has granted full access.
    bool IsAccessAllowed();

    TLocalPersistentValuesMgr& LocalValues() { return *localValues_; }

    // At stage 5 ("ready to configure the database"): starts opening the database the
    // configuration names in the background (PrepareCentralDbConnection), so that the engine's
    // start and the attach overlap the building of the main window; the step into "database open"
    // takes the attachment over. Changes no stage. Whatever no step took over is dropped once the
    // climb to "database open" has run or failed, and with the core.
    void PrepareDatabase();

protected:
    // The main window's steps into the stages "clinic chosen" and "patient step done"; the core
    // alone has no window and cannot take them.
    virtual bool GotoStartClinic() { return false; }
    virtual bool CloseCurrentPatient() { return false; }

private:
    bool Climb(uint8_t From);
    void Undo(uint8_t From);
    bool LoadLanguage();
    bool OpenLocalSettings();
    bool BindUserRoles();
    void InitLocation();
    bool OpenDriverManager();
    bool LoadDriverPackageSettings();
    void RequestValues();
    IntfPtr<IPersistentValues> LoadDriverConfigurations(int32_t Storage);
    IDriverManager& Drivers();
    IntfPtr<IDriver> LoadDriver(const std::string& PackageFn, const std::string& DriverId,
                                const TDriverSettings* Settings, bool RaiseOnError);
    void StoreDriverConfigurations(int32_t Storage, IPersistentValues* List);
    void CloseDatabase();
    TCentralDbContext DbContext();
    void DropPreparedDatabase();

    TObAppCoreOptions options_;
    TSessionData session_;
    std::unique_ptr<TLocalPersistentValuesMgr> localValues_;
    TLocalSettingsMgr* localSettings_;  // owned by localValues_
    std::string settingsProfile_;
    TObDriverPackageSettings driverPackageSettings_;
    std::unique_ptr<TAcquireProfile> acquireProfile_;
    std::unique_ptr<pv::TDentist> dentist_;
    std::unique_ptr<pv::TPatient> patient_;
    const TDentistData* currentClinic_ = nullptr;
    const TPatientData* currentPatient_ = nullptr;
    std::unique_ptr<TObDbConnectionFactoryList> factories_;
    std::unique_ptr<TObDbController> controller_;
    TObAppInfo appInfo_;
    // Ends a background opening of the database that no step took over; empty when none runs.
    std::function<void()> dropPreparedDb_;
    std::unique_ptr<TApplicationBaseCore> baseCore_;
    TApplicationBaseCore* previousBaseCore_ = nullptr;
    IntfPtr<IInterface> host_;
    // Made by MakeDriverManager; stepped down and freed before the host object it refers to.
    std::unique_ptr<IDriverManager> ownDriverManager_;
    std::unique_ptr<TRoleMgr> roleMgr_;
    // The records' check of the user's rights to names and ids, which the core installs while it
    // lives, and the one it replaced.
    TRoleFunctionCheck previousRoleCheck_;
    TCoreStageMachine stages_;
};

}  // namespace orbenta
