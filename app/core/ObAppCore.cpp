#include "app/core/ObAppCore.h"

#include "app/core/DriverManagerIntf.h"
#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/LogCategories.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {
namespace {

// The host object that the base core hands out: it refers to the core without a counted
// reference, so the program-wide base core does not keep the core alive.
class TObAppCoreInternalInterfaces : public THvxInterfacedObject,
                                     public IApplicationLog,
                                     public IProgressIndicator,
                                     public IHintIndicator {
public:
    explicit TObAppCoreInternalInterfaces(TObAppCore& Core) : core_(Core) {}

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IApplicationLog, IProgressIndicator, IHintIndicator>(this, iid, obj);
    }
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

constexpr const char* DriverPackageSettingsName = "DriverPackageSettings";

}  // namespace

TObAppCore::TObAppCore(TObAppCoreOptions Options) : options_(std::move(Options))
{
    auto localSettings = std::make_unique<TLocalSettingsMgr>("");
    localSettings_ = localSettings.get();
    localValues_ = std::make_unique<TLocalPersistentValuesMgr>(localSettings.release(), true);

    auto host = IntfPtr<IApplicationLog>(new TObAppCoreInternalInterfaces(*this));
    host_ = host;

    factories_ = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
    RegisterDbConnectionFactories(*factories_, options_.BackendMask);
    controller_ = std::make_unique<TObDbController>(&factories_->Dependencies());
    appInfo_ = options_.AppInfo;

    baseCore_ = std::make_unique<TApplicationBaseCore>(GlobalLangManager.get(), false);
    for (const char* section : ProgramLangSections) GlobalLangManager->AddResourceSection(section, HInstance());
    baseCore_->ApplicationLog = host;
    baseCore_->ProgressIndicator = IntfPtr<IProgressIndicator>(dynamic_cast<IProgressIndicator*>(host.get()));
    baseCore_->HintIndicator = IntfPtr<IHintIndicator>(dynamic_cast<IHintIndicator*>(host.get()));
    previousBaseCore_ = ApplicationBaseCore;
    ApplicationBaseCore = baseCore_.get();

    stages_.Climb = [this](uint8_t from) { return Climb(from); };
    stages_.Undo = [this](uint8_t from) { Undo(from); };
    stages_.Changed = [this](uint8_t old) { StageChanged(old); };
}

TObAppCore::~TObAppCore()
{
    // The notification is virtual: a subclass is gone by now, so the walk down reports nothing.
    stages_.Changed = nullptr;
    stages_.StageDown(StageDriverManager);
    controller_.reset();
    factories_.reset();
    stages_.StageDown(StageNothing);
    if (ApplicationBaseCore == baseCore_.get()) ApplicationBaseCore = previousBaseCore_;
    baseCore_.reset();
}

HRESULT TObAppCore::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IApplicationCore, IApplicationLog, IProgressIndicator, IHintIndicator,
                            IRoleChangeListener>(this, iid, obj);
}

IObSettingsMgr* TObAppCore::GetSettingsMgr() { return ObSettingsMgr; }

void TObAppCore::SetSettingsProfile(const std::string& Name)
{
    stages_.StageDown(StageNothing);
    settingsProfile_ = Name;
}

bool TObAppCore::Climb(uint8_t From)
{
    switch (From) {
    case StageNothing:
        session_.Refresh();
        return true;
    case StageSession:
        return LoadLanguage();
    case StageLanguage:
        return OpenLocalSettings();
    case StageLocalSettings:
        return OpenDriverManager();
    case StageDriverManager:
    case StageDbConfigured:
        return true;
    case StageDbReady: {
        CloseDatabase();
        TCentralDbContext context = DbContext();
        return orbenta::LoadDBCfg(context);
    }
    case StageDbAccepted: {
        TCentralDbContext context = DbContext();
        return orbenta::ConnectCentralDB(context);
    }
    case StageDbOpen:
        return true;
    case StageRolesAndLocation:
        return GotoStartClinic();
    case StageClinic:
        return CloseCurrentPatient();
    default:
        return false;
    }
}

void TObAppCore::Undo(uint8_t From)
{
    switch (From) {
    case StageLocalSettings:
        try {
            localSettings_->SetActive(false);
        } catch (const std::exception& e) {
            LogDatabase(std::string("Closing local settings failed: ") + e.what(), 2);
        }
        break;
    case StageDriverManager:
        if (options_.DriverManager) options_.DriverManager->SetActive(false);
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
        controller_->SetActive(false);
    } catch (const std::exception& e) {
        LogDatabase(std::string("Closing the database failed: ") + e.what(), 2);
    }
    if (auto* settings = dynamic_cast<TObSettingsMgr*>(ObSettingsMgr)) {
        try {
            settings->SetDbSettingsSource(nullptr);
        } catch (const std::exception& e) {
            LogDatabase(std::string("Removing the database settings source failed: ") + e.what(), 2);
        }
    }
}

TCentralDbContext TObAppCore::DbContext()
{
    if (!Gd) Gd = std::make_unique<TGd>();
    auto* settings = dynamic_cast<TObSettingsMgr*>(ObSettingsMgr);
    return TCentralDbContext{*Gd,
                             settings ? settings->GetMainIniFileName() : std::string(),
                             session_.GetUserName(),
                             *factories_,
                             *controller_,
                             settings,
                             options_.DefaultServerFolder,
                             options_.Wait};
}

bool TObAppCore::LoadLanguage()
{
    try {
        std::string code = "us";
        if (ObSettingsMgr) {
            TMemIniFile roaming(ObSettingsMgr->GetRoamingIniFileName());
            code = roaming.ReadString("Options", "Language", "us");
        }
        if (Gd) Gd->LanguageCode = code;
        GlobalLangManager->SetActive(false);
        GlobalLangManager->SetLangId(LangIdFromCode(code, false));
        GlobalLangManager->SetActive(true);
        if (!GlobalLangManager->IsActive()) throw Exception("Error loading languages");
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

bool TObAppCore::OpenLocalSettings()
{
    try {
        if (!settingsProfile_.empty()) LogDatabase("Using settingsprofile: " + settingsProfile_, 1);
        localSettings_->SetSettingsName(settingsProfile_);
        localSettings_->SetActive(true);
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error opening local settings: ") + e.what());
        return false;
    }
}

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

bool TObAppCore::OpenDriverManager()
{
    if (!LoadDriverPackageSettings()) return false;
    try {
        if (options_.DriverManager) {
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
