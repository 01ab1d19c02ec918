/*
 * Runs the program's services as a ladder of stages: the stage machine calls Climb for a step up
 * and Undo to give up what a stage holds. Operations on stored values request the stage they need
 * before they touch a service. Driver packages and the program-wide base core talk to a host
 * object that forwards to the core, so a subclass's overrides receive their reports. Named values
 * and driver configurations go through the installed settings manager, while the driver package
 * folder is kept in the core's own local values. The order of construction and destruction
 * matters, because the services refer to one another.
 */
#include "app/core/ObAppCore.h"

#include "acquisition/interfaces/AppIntfForDriverPackages.h"
#include "acquisition/packages/DriverManager.h"
#include "app/core/HookResourceStrings.h"
#include "app/core/StartupGlobals.h"
#include "app/roles/directory/AdPluginManager.h"
#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/util/TextUtils.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "foundation/values/PersistentValues.h"
#include "model/fields/ToothUtils.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {
namespace {

// The host object that the base core hands out: it refers to the core without a counted
// reference, so the program-wide base core does not keep the core alive.
class TObAppCoreInternalInterfaces : public THvxInterfacedObject,
                                     public IApplicationLog,
                                     public IProgressIndicator,
                                     public IHintIndicator,
                                     public IAppIntfForDriverPackagesEx {
public:
    explicit TObAppCoreInternalInterfaces(TObAppCore& Core) : core_(Core) {}

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        // The package table answers under all its identities with the same operations.
        if (iid == IAppIntfForDriverPackagesEx::IID_Notify || iid == IAppIntfForDriverPackagesEx::IID_DriverSettings ||
            iid == IAppIntfForDriverPackagesEx::IID_Unused)
            return QueryInterfaceOf<IAppIntfForDriverPackagesEx>(this, IAppIntfForDriverPackagesEx::IID, obj);
        return QueryInterfaceOf<IApplicationLog, IProgressIndicator, IHintIndicator, IAppIntfForDriverPackages,
                                IAppIntfForDriverPackagesEx>(this, iid, obj);
    }

    // ---- IAppIntfForDriverPackages(Ex) ----
    void PackageNotify(int32_t Code, IInterface* Data) override { core_.PackageNotify(Code, Data); }
    void GetAppInfo(TObAppInfo& Info) override { core_.GetAppInfo(Info); }
    // Hands out the log of whichever base core is installed at the moment of the call, which need
    // not be this object; empty when there is none. The progress and hint getters follow the same
    // rule.
    void GetApplicationLog(IntfPtr<IApplicationLog>& Log) override
    {
        Log = ApplicationBaseCore ? ApplicationBaseCore->ApplicationLog : nullptr;
    }
    void GetProgressIndicator(IntfPtr<IProgressIndicator>& Indicator) override
    {
        Indicator = ApplicationBaseCore ? ApplicationBaseCore->ProgressIndicator : nullptr;
    }
    uint32_t GetLanguageLcid() override { return GlobalLangManager->GetLocaleId(); }
    void GetHintIndicator(IntfPtr<IHintIndicator>& Indicator) override
    {
        Indicator = ApplicationBaseCore ? ApplicationBaseCore->HintIndicator : nullptr;
    }
    void GetCommonValues(const std::string& Name, IntfPtr<IPersistentValues>& Values) override
    {
        core_.GetCommonValues(Name, Values);
    }
    void SetCommonValues(const std::string& Name, IPersistentValues* Values) override
    {
        core_.SetCommonValues(Name, Values);
    }
    // The core refills one shared dentist object on this call, so values fetched earlier are not a
    // snapshot of the clinic that was current then. The patient values behave alike.
    void GetCurrentDentistValues(IntfPtr<IPersistentValues>& Values) override
    {
        Values = core_.GetCurrentDentist().Values();
    }
    void GetCurrentPatientValues(IntfPtr<IPersistentValues>& Values) override
    {
        Values = core_.GetCurrentPatient().Values();
    }
    std::string QueryText1() override { return {}; }
    // The folder the packages' CT image managers keep their stores below: machine-wide, as the
    // recordings are the practice's.
    std::string QueryText2() override { return SystemFolderPath(TSystemFolder::CommonData) + "/CtStore"; }
    std::string QueryText3() override { return {}; }
    void GetUserValues(const std::string& Name, IntfPtr<IPersistentValues>& Values) override
    {
        core_.GetUserValues(Name, Values);
    }
    void SetUserValues(const std::string& Name, IPersistentValues* Values) override
    {
        core_.SetUserValues(Name, Values);
    }
    // Writes to the common storage only. Values without a settings id make UpdateDriverSettings
    // raise, and an id that is not stored there changes nothing.
    void UpdateCommonDriverSettings(IPersistentValues* Values) override
    {
        std::unique_ptr<TDriverSettings> settings = TDriverSettings::CreateFrom<TDriverSettings>(Values, false, true);
        core_.UpdateDriverSettings(*settings, dcsCommon);
    }
    uint32_t GetLocaleId() override { return GlobalLangManager->GetLocaleId(); }
    bool IsFunctionAllowed(int32_t FunctionId, int32_t Silent) override
    {
        return core_.IsFunctionAllowed(FunctionId, Silent);
    }
    // The interface passes Severity before Flag, the core's virtual operation takes Flag before
    // Severity. The swap is deliberate: the argument types select the overload that subclasses
    // override.
    void LogMessage(const std::string& Text, int32_t Kind, int32_t Severity, bool Flag) override
    {
        core_.LogMessage(Text, Kind, Flag, Severity);
    }
    void Notify(const std::string& Text, int32_t Kind, int32_t Severity, bool Flag) override
    {
        core_.LogMessage2(Text, Kind, Flag, Severity);
    }
    void NotifyConfigLink() override { core_.NotifyConfigLink(); }
    void NotifySettingsChanged() override { core_.NotifySettingsChanged(); }
    void BeginProgress(TObject* Sender, const std::string& Text, int32_t Total) override
    {
        core_.BeginProgress(Sender, Text, Total);
    }
    void EndProgress(TObject* Sender) override { core_.EndProgress(Sender); }
    void SetProgress(TObject* Sender, int32_t Position) override { core_.SetProgress(Sender, Position); }
    void ClearHint() override { core_.ClearHint(); }
    void ShowHint(const std::string& Text) override { core_.ShowHint(Text); }

private:
    TObAppCore& core_;
};

// The program's own language sections, registered before any language is loaded.
constexpr const char* ProgramLangSections[] = {"dde", "glob", "video", "replication", "remotexray"};

// Both names are keys of stored data: the first in the core's local values, the second in the
// settings manager. With a changed text, values stored under the old key would no longer be found.
constexpr const char* DriverPackageSettingsName = "DriverPackageSettings";
constexpr const char* DriverConfigurationsName = "DriverConfigurations";

// Accepts 0 to 2. Message must hold one %d for the refused number: storage 3 with "Unknown
// configuration storage '%d'" raises "Unknown configuration storage '3'".
void CheckStorage(int32_t Storage, const char* Message)
{
    if (Storage < dcsUser || Storage > dcsThird) throw Exception(Format(Message, Storage));
}

// Turns a missing settings manager into an exception with a readable cause, so callers can use the
// reference without a check of their own.
IObSettingsMgr& SettingsMgr()
{
    if (!ObSettingsMgr) throw Exception("The settings manager is not installed");
    return *ObSettingsMgr;
}

}  // namespace

// The order follows the dependencies: the driver manager factory needs the local values and the
// host object, and the database controller needs the factory list. No stage is climbed here; that
// begins with the first RequestStage.
TObAppCore::TObAppCore(TObAppCoreOptions Options) : options_(std::move(Options))
{
    auto localSettings = std::make_unique<TLocalSettingsMgr>("");
    // The plain pointer is taken before release() gives the object to localValues_, which owns it
    // from then on. OpenLocalSettings and Undo use it to open and close the settings.
    localSettings_ = localSettings.get();
    localValues_ = std::make_unique<TLocalPersistentValuesMgr>(localSettings.release(), true);

    // One object serves all the host interfaces. It is held as IApplicationLog here, and the other
    // interfaces are reached by dynamic_cast on the same object.
    IntfPtr<IApplicationLog> host = MakeIntf<TObAppCoreInternalInterfaces>(*this);
    host_ = host;
    if (options_.MakeDriverManager) {
        ownDriverManager_ = options_.MakeDriverManager(*localValues_, dynamic_cast<IAppIntfForDriverPackages*>(host.get()));
        // An owned manager replaces the one given by the caller, so the rest of the core uses
        // options_.DriverManager without asking who owns it.
        options_.DriverManager = ownDriverManager_.get();
    }

    factories_ = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
    if (options_.InstallServices) options_.InstallServices();
    RegisterDbConnectionFactories(*factories_, options_.BackendMask);
    controller_ = MakeOwned<TObDbController>(&factories_->Dependencies());
    appInfo_ = AppInfoOf(options_.Version);
    acquireProfile_ = TAcquireProfile::Create();
    dentist_ = pv::TDentist::Create();
    patient_ = pv::TPatient::Create();

    baseCore_ = std::make_unique<TApplicationBaseCore>(GlobalLangManager.get(), false);
    for (const char* section : ProgramLangSections) GlobalLangManager->AddResourceSection(section, HInstance());
    baseCore_->ApplicationLog = host;
    baseCore_->ProgressIndicator = IntfPtr<IProgressIndicator>(dynamic_cast<IProgressIndicator*>(host.get()));
    baseCore_->HintIndicator = IntfPtr<IHintIndicator>(dynamic_cast<IHintIndicator*>(host.get()));
    // Remembered so that the destructor can put back the base core that was installed before this
    // one.
    previousBaseCore_ = ApplicationBaseCore;
    ApplicationBaseCore = baseCore_.get();

    roleMgr_ = std::make_unique<TRoleMgr>();
    // Captions and patient descriptions show names and ids as the user's role allows.
    previousRoleCheck_ = SetRoleFunctionCheck([this](int32_t FunctionId, int32_t Value) {
        // The check takes a number where the role manager takes a bool: anything but 0 becomes
        // true. Without a role manager the answer is no.
        return roleMgr_ && roleMgr_->IsFunctionAllowed(FunctionId, Value != 0);
    });

    // The stage machine holds the current stage and these callbacks hold the work. They capture
    // this, so the machine must not be used beyond the core's life.
    stages_.Climb = [this](uint8_t from) { return Climb(from); };
    stages_.Undo = [this](uint8_t from) { Undo(from); };
    stages_.Changed = [this](uint8_t old) { StageChanged(old); };
}

// Tears down in two stretches. The database stages are left first, while the controller and the
// role manager still exist; the driver manager and the local settings follow, since closing them
// needs neither.
TObAppCore::~TObAppCore()
{
    // The notification is virtual: a subclass is gone by now, so the walk down reports nothing.
    stages_.Changed = nullptr;
    // A background opening works with the factories and the controller, so it has to end before
    // either is freed.
    DropPreparedDatabase();
    // Undo closes the database through controller_ on this walk, so the reset of the controller
    // must stay below it.
    stages_.StageDown(StageDriverManager);
    // The installed check calls roleMgr_, so the former check goes back in place before the role
    // manager is freed.
    SetRoleFunctionCheck(std::move(previousRoleCheck_));
    roleMgr_->RemoveListener(this);
    roleMgr_.reset();
    controller_.reset();
    factories_.reset();
    // Closes the driver manager and the local settings. The local settings must still exist here,
    // as Undo works on them through a plain pointer.
    stages_.StageDown(StageNothing);
    // Stepped down with the stages above; packages may still report while they unload.
    options_.DriverManager = nullptr;
    ownDriverManager_.reset();
    // Restored only while this core's base core is still the installed one; if another has taken
    // its place since, that one stays.
    if (ApplicationBaseCore == baseCore_.get()) ApplicationBaseCore = previousBaseCore_;
    baseCore_.reset();
}

HRESULT TObAppCore::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IApplicationCore, IApplicationLog, IProgressIndicator, IHintIndicator,
                            IRoleChangeListener>(this, iid, obj);
}

IObSettingsMgr* TObAppCore::GetSettingsMgr() { return ObSettingsMgr; }

// Steps down to the bottom first, so that settings opened under the old name are closed before the
// name changes. Nothing climbs back here: OpenLocalSettings picks the new name up when a later
// request passes its stage.
void TObAppCore::SetSettingsProfile(const std::string& Name)
{
    stages_.StageDown(StageNothing);
    settingsProfile_ = Name;
}

// Takes the single step up out of From and answers whether the next stage was reached. With From
// at StageLanguage, for example, success means that StageLocalSettings is reached.
bool TObAppCore::Climb(uint8_t From)
{
    switch (From) {
    case StageNothing:
        session_.Refresh();
        return true;
    case StageSession:
        return LoadLanguage();
    case StageLanguage:
        // The roles come first; when they fail, the local settings are not opened, so there is
        // nothing to undo for them.
        return BindUserRoles() && OpenLocalSettings();
    case StageLocalSettings:
        return OpenDriverManager();
    case StageDriverManager:
    case StageDbConfigured:
        return true;
    case StageDbReady: {
        // A connection left from an earlier climb is closed before the configuration is read, so
        // the new configuration does not meet an open controller.
        CloseDatabase();
        TCentralDbContext context = DbContext();
        if (orbenta::LoadDBCfg(context)) return true;
        // With the configuration refused, no connect step follows to take the prepared attachment
        // over, so it is dropped here.
        DropPreparedDatabase();
        return false;
    }
    case StageDbAccepted: {
        TCentralDbContext context = DbContext();
        const bool connected = orbenta::ConnectCentralDB(context);
        // Must come after the connect, which may take the prepared attachment over. Whatever is
        // left is dropped whether or not the connect succeeded.
        DropPreparedDatabase();
        return connected;
    }
    case StageDbOpen:
        // Both report their own errors; the stage is reached in any case.
        roleMgr_->LoadConfig();
        InitLocation();
        return true;
    case StageRolesAndLocation:
        // The core's own version answers false, so without a subclass that overrides it the climb
        // ends at StageRolesAndLocation.
        return GotoStartClinic();
    case StageClinic:
        return CloseCurrentPatient();
    default:
        return false;
    }
}

// Gives up what the stage From holds. Stages not listed hold nothing that needs closing, so
// leaving them is a plain change of number.
void TObAppCore::Undo(uint8_t From)
{
    switch (From) {
    case StageLocalSettings:
        try {
            // A failure is logged and swallowed, so the walk down goes on to the bottom.
            localSettings_->SetActive(false);
        } catch (const std::exception& e) {
            LogDatabase(std::string("Closing local settings failed: ") + e.what(), 2);
        }
        break;
    case StageDriverManager:
        if (options_.DriverManager) options_.DriverManager->SetActive(false);
        break;
    case StageRolesAndLocation:
        // The acquire profile is emptied and the plug-in unloaded together, since both belong to
        // the time in which roles and location are in force.
        acquireProfile_->Reset();
        if (options_.DirectoryPlugins) options_.DirectoryPlugins->UnloadPlugin();
        break;
    case StageDbConfigured:
    case StageDbClosing:
        CloseDatabase();
        break;
    default:
        break;
    }
}

// Closing never stops a walk: the database may already be gone.
void TObAppCore::CloseDatabase()
{
    try {
        // The two halves have separate handlers, so a failing disconnect does not keep the
        // settings manager attached to the database as its source.
        controller_->SetActive(false);
    } catch (const std::exception& e) {
        LogDatabase(std::string("Closing the database failed: ") + e.what(), 2);
    }
    // Only a TObSettingsMgr can take its settings from the database; with another manager, or
    // none, there is no source to remove.
    if (auto* settings = dynamic_cast<TObSettingsMgr*>(ObSettingsMgr)) {
        try {
            settings->SetDbSettingsSource(nullptr);
        } catch (const std::exception& e) {
            LogDatabase(std::string("Removing the database settings source failed: ") + e.what(), 2);
        }
    }
}

// Acts only at exactly StageDbReady. At other stages it returns silently, so a caller need not
// test the stage first.
void TObAppCore::PrepareDatabase()
{
    if (GetStage() != StageDbReady || !factories_) return;
    // A second call replaces the first opening instead of running two side by side.
    DropPreparedDatabase();
    TCentralDbContext context = DbContext();
    dropPreparedDb_ = PrepareCentralDbConnection(context);
}

// Safe to call with nothing prepared, which is why the climb and the destructor call it without a
// test.
void TObAppCore::DropPreparedDatabase()
{
    if (!dropPreparedDb_) return;
    const std::function<void()> drop = std::move(dropPreparedDb_);
    // A moved-from std::function may still hold something, so the member is cleared explicitly.
    // This happens before drop() runs, so a nested call finds nothing and the opening is ended
    // once.
    dropPreparedDb_ = nullptr;
    drop();
}

// Bundles references to the core's own members for one database step. It is built anew for each
// step and must not outlive the core. factories_ and controller_ have to exist, as both are
// dereferenced.
TCentralDbContext TObAppCore::DbContext()
{
    // The context refers to Gd, so the object is created here when nobody has done so yet.
    if (!Gd) Gd = std::make_unique<TGd>();
    auto* settings = dynamic_cast<TObSettingsMgr*>(ObSettingsMgr);
    // The order must match the fields of TCentralDbContext. Without a TObSettingsMgr the ini file
    // name is empty and the settings pointer null.
    return TCentralDbContext{*Gd,
                             settings ? settings->GetMainIniFileName() : std::string(),
                             session_.GetUserName(),
                             *factories_,
                             *controller_,
                             settings,
                             options_.DefaultServerFolder,
                             options_.Wait,
                             options_.PrepareDefaultDatabase};
}

// Chooses the language from the roaming ini and loads it; "us" is used when there is no settings
// manager or no Language entry. An exception is shown to the user and refuses the stage.
bool TObAppCore::LoadLanguage()
{
    try {
        std::string code = "us";
        if (ObSettingsMgr) {
            TMemIniFile roaming(ObSettingsMgr->GetRoamingIniFileName());
            code = roaming.ReadString("Options", "Language", "us");
        }
        if (Gd) Gd->LanguageCode = code;
        // Switched off before the id changes and on again afterwards, so a climb repeated with
        // another language loads that language's texts.
        GlobalLangManager->SetActive(false);
        GlobalLangManager->SetLangId(LangIdFromCode(code, false));
        GlobalLangManager->SetActive(true);
        // Activation can end without an exception and still leave the manager inactive, so the
        // outcome is tested and turned into the common error path.
        if (!GlobalLangManager->IsActive()) throw Exception("Error loading languages");
        // Has to follow the activation, because the replacement texts are looked up in the loaded
        // language. Texts that are too long raise and so refuse the language stage.
        InstallStandardDialogTexts();
        // The tooth tables take their localised names from the texts just loaded.
        CreateToothUtilsGlb(*GlobalLangManager);
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

// Creates the role lists and registers the core for role changes. The role configuration itself is
// loaded later, in the step out of StageDbOpen.
bool TObAppCore::BindUserRoles()
{
    try {
        roleMgr_->CreateLists();
        roleMgr_->AddListener(this);
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

// The workstation's location, as the configured directory plug-in reports it.
void TObAppCore::InitLocation()
{
    // Plug-in number 0 means none is configured, and missing settings count the same; the stage is
    // then reached without a location.
    const int32_t plugin = GdSettings ? GdSettings->ADirPluginID : 0;
    if (plugin == 0) return;
    try {
        // Raised inside the try block, so a plug-in that is not available is reported with the
        // same message as one that fails to load.
        if (!options_.DirectoryPlugins) throw Exception(Format("Directory plug-in %d is not available", plugin));
        // The stored text is enciphered (it may hold the plug-in's credentials): the plug-in gets
        // it readable.
        std::string params;
        // The text stays empty with another kind of settings manager, and the plug-in is then
        // loaded without parameters.
        if (auto* settings = dynamic_cast<TObSettingsMgr*>(ObSettingsMgr)) params = ReadAdPluginConfig(*settings, plugin);
        options_.DirectoryPlugins->LoadPlugin(plugin, params);
        const std::string location = options_.DirectoryPlugins->GetLocationId();
        // An empty answer is logged and is no error; the session keeps the location it had.
        if (location.empty()) {
            LogGeneral("LocationID not available", 1);
        } else {
            session_.SetLocationId(location);
            LogGeneral("LocationID currently: " + session_.GetLocationId(), 1);
        }
    } catch (const std::exception& e) {
        // Loading may have succeeded before the failure, for example when the location query
        // raised, so the plug-in is unloaded here. The exception ends here and the climb goes on.
        if (options_.DirectoryPlugins) options_.DirectoryPlugins->UnloadPlugin();
        ShowErrorMsg(std::string("Error initializing AD plugin: x-ray configuration disabled\r\n"
                                 "Active Directory connection is only possible when running on a domain client\r\n") +
                     e.what());
    }
}

bool TObAppCore::OpenLocalSettings()
{
    try {
        if (!settingsProfile_.empty()) LogDatabase("Using settingsprofile: " + settingsProfile_, 1);
        // The name is set before activation, as it belongs to the settings about to be opened. An
        // empty profile is passed on too, which clears a name set earlier.
        localSettings_->SetSettingsName(settingsProfile_);
        localSettings_->SetActive(true);
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error opening local settings: ") + e.what());
        return false;
    }
}

// Needs the opened local settings. The folder falls back to "Drivers" in two cases: no record is
// stored, or the record has no DriverPackageDir entry.
bool TObAppCore::LoadDriverPackageSettings()
{
    try {
        IntfPtr<IPersistentValues> values;
        localValues_->LoadCommon(DriverPackageSettingsName, values);
        driverPackageSettings_.DriverPackageDir =
            values ? values->GetString("DriverPackageDir", "Drivers") : std::string("Drivers");
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error loading driver package settings: ") + e.what());
        return false;
    }
}

// The stage is also reached without a driver manager; then only the folder setting has been
// loaded.
bool TObAppCore::OpenDriverManager()
{
    if (!LoadDriverPackageSettings()) return false;
    try {
        if (options_.DriverManager) {
            // The folder goes in before activation, so the manager starts with the configured
            // folder and not with an earlier one.
            options_.DriverManager->SetPackageFolder(driverPackageSettings_.DriverPackageDir);
            options_.DriverManager->SetActive(true);
        }
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error opening driver manager:") + e.what());
        return false;
    }
}

}  // namespace orbenta

namespace orbenta {

// ---- named values ----

void TObAppCore::RequestValues() { RequestStage(StageLocalSettings); }

// The four readers and writers below differ only in scope and direction. They raise when no
// settings manager is installed, after the stage has been requested.
void TObAppCore::GetUserValues(const std::string& Name, IntfPtr<IPersistentValues>& Values)
{
    RequestValues();
    SettingsMgr().LoadValuesEx(Name, SettingsScopeUser, Values);
}

void TObAppCore::GetCommonValues(const std::string& Name, IntfPtr<IPersistentValues>& Values)
{
    RequestValues();
    SettingsMgr().LoadValuesEx(Name, SettingsScopeCommon, Values);
}

void TObAppCore::SetUserValues(const std::string& Name, IPersistentValues* Values)
{
    RequestValues();
    SettingsMgr().SaveValues(Name, SettingsScopeUser, Values);
}

void TObAppCore::SetCommonValues(const std::string& Name, IPersistentValues* Values)
{
    RequestValues();
    SettingsMgr().SaveValues(Name, SettingsScopeCommon, Values);
}

bool TObAppCore::UserValuesExist(const std::string& Name)
{
    RequestValues();
    return SettingsMgr().ValuesExist(Name, SettingsScopeUser);
}

bool TObAppCore::CommonValuesExist(const std::string& Name)
{
    RequestValues();
    return SettingsMgr().ValuesExist(Name, SettingsScopeCommon);
}

// The copy is made inside the settings manager, and its answer is passed on unchanged.
bool TObAppCore::CopyCommonToUser(const std::string& Name)
{
    RequestValues();
    return SettingsMgr().CopyCommonToUser(Name);
}

bool TObAppCore::CopyUserToCommon(const std::string& Name)
{
    RequestValues();
    return SettingsMgr().CopyUserToCommon(Name);
}

void TObAppCore::StoreFormPosition(const TFormPositionInfo& Form, IPersistentValues* Values)
{
    if (Values) {
        // The qualifier is needed: inside the class the plain name finds the member function and
        // hides the free one. With Values given, the caller's object is changed as well as stored.
        orbenta::StoreFormPosition(&Form, Values);
        SetUserValues(Form.Name, Values);
        return;
    }
    // The stored values are loaded first and only the position is written into them, so other
    // entries under the form's name survive the save.
    IntfPtr<IPersistentValues> values;
    GetUserValues(Form.Name, values);
    orbenta::StoreFormPosition(&Form, values.get());
    SetUserValues(Form.Name, values.get());
}

// Requests no stage, so it can be asked at any time. Without a TObSettingsMgr the answer is false.
bool TObAppCore::CheckUserIni()
{
    session_.Refresh();
    auto* settings = dynamic_cast<TObSettingsMgr*>(ObSettingsMgr);
    return settings && settings->UserIniChanged();
}

void TObAppCore::ShowHelp(const THelpSubject* Subject)
{
    if (!options_.Help) return;
    // The keyword wins over the context. A subject with an empty keyword and context 120 shows
    // context 120; one with a keyword ignores its context.
    if (Subject && !Subject->HelpKeyword.empty())
        options_.Help->ShowKeyword(Subject->HelpKeyword);
    else
        options_.Help->ShowContext(Subject ? Subject->HelpContext : 0);
}

std::string TObAppCore::GetLocalValuesFileName(const std::string& Name, bool User)
{
    return localValues_->GetFileName(Name, User);
}

// ---- driver-package settings ----

void TObAppCore::GetDriverPackageSettings(TObject* Dest)
{
    if (!Dest) throw Exception("Error in TObAppCore.GetSettings: 'Dest' is not assigned");
    auto* settings = dynamic_cast<TObDriverPackageSettings*>(Dest);
    if (!settings) throw Exception("Error in TObAppCore.GetSettings: 'Dest' is not a known settings objects");
    settings->DriverPackageDir = driverPackageSettings_.DriverPackageDir;
}

// Takes the folder into memory and then saves it. A running driver manager is not told; it gets
// the folder when OpenDriverManager next runs.
void TObAppCore::SetDriverPackageSettings(TObject* Source)
{
    if (!Source) throw Exception("Error in TObAppCore.SetSettings: 'Source' is not assigned");
    auto* settings = dynamic_cast<TObDriverPackageSettings*>(Source);
    if (!settings) throw Exception("Error in TObAppCore.SetSettings: 'Source' is not a known settings objects");
    driverPackageSettings_.DriverPackageDir = settings->DriverPackageDir;
    // A failed save has already been shown to the user; the new folder stays in memory all the
    // same.
    SaveDriverPackageSettings();
}

bool TObAppCore::SaveDriverPackageSettings()
{
    try {
        // The record is built anew with the folder as its only entry. The entry name must stay the
        // one LoadDriverPackageSettings reads.
        IntfPtr<IPersistentValues> values = TPersistentValues::Create("");
        values->SetString("DriverPackageDir", driverPackageSettings_.DriverPackageDir);
        localValues_->SaveCommon(DriverPackageSettingsName, values.get());
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error saving driver package settings: ") + e.what());
        return false;
    }
}

// ---- driver configurations ----

IntfPtr<IPersistentValues> TObAppCore::LoadDriverConfigurations(int32_t Storage)
{
    IntfPtr<IPersistentValues> list;
    // The third storage reads as an empty list. Together with the fallback at the end, the result
    // is never null, so callers dereference it without a check.
    if (Storage == dcsThird) return TPersistentValues::Create("");
    // Any number but dcsUser counts as common here, which is why the callers below run
    // CheckStorage first.
    SettingsMgr().LoadValuesEx(DriverConfigurationsName, Storage == dcsUser ? SettingsScopeUser : SettingsScopeCommon,
                               list);
    return list ? list : TPersistentValues::Create("");
}

void TObAppCore::StoreDriverConfigurations(int32_t Storage, IPersistentValues* List)
{
    // A list for the third storage is dropped silently: adding to it succeeds but keeps nothing.
    if (Storage == dcsThird) return;
    SettingsMgr().SaveValues(DriverConfigurationsName, Storage == dcsUser ? SettingsScopeUser : SettingsScopeCommon,
                             List);
}

namespace {

// The index of the first record of List whose settings id equals ID (letter case ignored when
// asked); -1 when none does.
int32_t FindDriverConfiguration(IPersistentValues& List, const std::string& ID, bool IgnoreCase)
{
    // With duplicate ids the first record wins. A missing record or one without an id compares as
    // empty text, so an empty ID would match it; updating and deleting refuse an empty id before
    // they search.
    for (int32_t i = 0; i < List.GetCount(); ++i) {
        IntfPtr<IPersistentValues> record = List.GetValuesAt(i, false);
        const std::string stored = record ? record->GetString("SettingsID", "") : std::string();
        if (IgnoreCase ? SameText(stored, ID) : stored == ID) return i;
    }
    return -1;
}

}  // namespace

// Needs only the settings stage, not the driver manager. An id that is not found returns false
// without a message; messages come from exceptions, such as the one for an unknown storage.
bool TObAppCore::LoadDriverConfiguration(const std::string& SettingsID, int32_t Storage, TDriverSettings& Dest)
{
    try {
        RequestValues();
        CheckStorage(Storage, "Unknown configuration storage '%d'");
        IntfPtr<IPersistentValues> list = LoadDriverConfigurations(Storage);
        // Letter case is ignored here but not when updating or deleting: with "AB-1" stored,
        // "ab-1" loads the record, yet an update under "ab-1" finds none.
        const int32_t index = FindDriverConfiguration(*list, SettingsID, true);
        if (index < 0) return false;
        Dest.AssignValues(list->GetValuesAt(index, false).get());
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(Format("Error loading driver configuration '%s'", SettingsID) + "\r\n\r\n" + e.what());
        return false;
    }
}

// Appends without looking for the same id. If the id is already stored, later lookups still find
// the older record, as they take the first match.
void TObAppCore::AddDriverSettings(TDriverSettings& Settings, int32_t Storage)
{
    RequestStage(StageDriverManager);
    CheckStorage(Storage, "Unable to update driver settings: storage id '%d' unknown");
    // The new id is written into the caller's object, so the caller can update or delete the
    // record afterwards. The checks come first, so a refused storage leaves the object unchanged.
    if (Settings.GetSettingsID().empty()) Settings.SetSettingsID(NewGuidStr(false, false));
    IntfPtr<IPersistentValues> list = LoadDriverConfigurations(Storage);
    // The values are exported into a record of their own, so the list does not hold the caller's
    // value object.
    IntfPtr<IPersistentValues> record = TPersistentValues::Create("");
    Settings.Values()->ExportTo(record.get());
    list->AddValue(record.get());
    StoreDriverConfigurations(Storage, list.get());
}

void TObAppCore::UpdateDriverSettings(TDriverSettings& Settings, int32_t Storage)
{
    // Tested before the stage is requested, so a call without an id does not start any services.
    if (Settings.GetSettingsID().empty()) throw Exception("Cannot update driver settings without an ID");
    RequestStage(StageDriverManager);
    CheckStorage(Storage, "Unable to update driver settings: storage id '%d' unknown");
    IntfPtr<IPersistentValues> list = LoadDriverConfigurations(Storage);
    const int32_t index = FindDriverConfiguration(*list, Settings.GetSettingsID(), false);
    // An unknown id is no error: nothing is appended and the store is not written.
    if (index < 0) return;
    IntfPtr<IPersistentValues> record = list->GetValuesAt(index, true);
    Settings.Values()->ExportTo(record.get());
    // The storage is written as a whole list, so the changed record takes effect only with this
    // call.
    StoreDriverConfigurations(Storage, list.get());
}

// Removes the first record with exactly this id; a duplicate further down stays. The caller's
// Settings object keeps its values and id.
void TObAppCore::DeleteDriverSettings(TDriverSettings& Settings, int32_t Storage)
{
    if (Settings.GetSettingsID().empty()) throw Exception("Cannot delete driver settings without an ID");
    RequestStage(StageDriverManager);
    CheckStorage(Storage, "Unable to update driver settings: storage id '%d' unknown");
    IntfPtr<IPersistentValues> list = LoadDriverConfigurations(Storage);
    const int32_t index = FindDriverConfiguration(*list, Settings.GetSettingsID(), false);
    if (index < 0) return;
    list->Delete(index);
    StoreDriverConfigurations(Storage, list.get());
}

// ---- current objects ----

void TObAppCore::SetCurrentRecords(const TDentistData* Clinic, const TPatientData* Patient)
{
    // Only the pointers are kept. The getters below read through them at each call, so later
    // changes to the records show without a new installation.
    currentClinic_ = Clinic;
    currentPatient_ = Patient;
}

// Refills the one dentist object and returns it. Id and link take the same text: clinic 7 gives
// "7" for both, no clinic gives "0".
pv::TDentist& TObAppCore::GetCurrentDentist()
{
    const std::string id = std::to_string(currentClinic_ ? currentClinic_->ClinicID : 0);
    dentist_->SetDentistID(id);
    dentist_->SetDentistLink(id);
    return *dentist_;
}

pv::TPatient& TObAppCore::GetCurrentPatient()
{
    const TPatientData empty;
    // Without a patient the fields are filled from a default record, so nothing of the previous
    // patient remains. The reference to the local record ends with the function; the caller gets
    // patient_.
    const TPatientData& p = currentPatient_ ? *currentPatient_ : empty;
    patient_->SetFirstName(p.FirstName);
    patient_->SetLastName(p.LastName);
    patient_->SetDateOfBirth(p.BirthDate);
    // Built the same way as the dentist's link in GetCurrentDentist, so the two texts agree while
    // the same clinic is current.
    patient_->SetDentistLink(std::to_string(currentClinic_ ? currentClinic_->ClinicID : 0));
    patient_->SetPatientID(p.PatientID);
    patient_->SetPatientLink(p.PatientSrcID);
    patient_->SetGender(p.Gender);
    return *patient_;
}

bool TObAppCore::IsFunctionAllowed(int32_t FunctionId, int32_t Silent)
{
    return roleMgr_->IsFunctionAllowed(FunctionId, Silent != 0);
}

bool TObAppCore::IsAccessAllowed()
{
    if (roleMgr_->IsActive()) return true;
    // With eam on, a missing Gd counts as no access. Example: roles inactive, eam on and Gd
    // present with FullAccess false answers false; with eam off the answer is true.
    if (GdCommonSettings && GdCommonSettings->eam) return Gd && Gd->FullAccess;
    return true;
}

}  // namespace orbenta
