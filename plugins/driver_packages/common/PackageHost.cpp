#include "plugins/driver_packages/common/PackageHost.h"

#include <memory>

#include "foundation/base/HvxApp.h"
#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "model/records/ObPersistentValuesClass.h"

namespace orbenta::ObDrvAcqBase {
namespace {

struct TBinding {
    IntfPtr<IAppIntfForDriverPackages> appIntf;
    std::unique_ptr<TApplicationBaseCore> core;
    TApplicationBaseCore* previousCore = nullptr;
};

TBinding& Binding()
{
    static TBinding binding;
    return binding;
}

}  // namespace

void BindPackageHost(IAppIntfForDriverPackages* AppIntf)
{
    TBinding& binding = Binding();
    UnbindPackageHost();
    binding.appIntf = AppIntf;
    // The library's own copy of the data model checks and stamps records with the program's
    // version, as the host's does.
    SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
    binding.core = std::make_unique<TApplicationBaseCore>(GlobalLangManager.get(), false);
    binding.previousCore = ApplicationBaseCore;
    ApplicationBaseCore = binding.core.get();
    GlobalLangManager->AddResourceSection("glob", HInstance());
    AppIntf->GetApplicationLog(binding.core->ApplicationLog);
    AppIntf->GetHintIndicator(binding.core->HintIndicator);
    AppIntf->GetProgressIndicator(binding.core->ProgressIndicator);
    // A package made again in a loaded library finds the strings of the one before still loaded
    // (its drivers may outlive it); the host's language may have changed since.
    if (GlobalLangManager->IsActive()) GlobalLangManager->SetActive(false);
    GlobalLangManager->SetLocaleId(AppIntf->GetLanguageLcid());
}

void ActivatePackageLanguage() { GlobalLangManager->SetActive(true); }

void AddPackageLanguageSection(const std::string& Section)
{
    GlobalLangManager->AddResourceSection(Section, HInstance());
}

void UnbindPackageHost()
{
    TBinding& binding = Binding();
    if (!binding.core) return;
    if (ApplicationBaseCore == binding.core.get()) ApplicationBaseCore = binding.previousCore;
    binding.core.reset();
    binding.appIntf.reset();
}

IAppIntfForDriverPackages* PackageAppIntf() { return Binding().appIntf.get(); }

}  // namespace orbenta::ObDrvAcqBase
