/*
 * Fills one record when the host binds the library and empties it again on release. In between,
 * the foundation code's messages, progress and hints pass through three small adapters to the
 * host's link, and the PluginLink functions hand out borrowed pointers from that record. The
 * globals ApplicationBaseCore and ObSettingsMgr are redirected while bound, with their earlier
 * values kept for the way back. The path functions at the end don't need the binding: they work
 * from the location of the loaded library.
 */
#include "plugins/xray_modules/common/PluginHost.h"

#include <dlfcn.h>

#include <filesystem>
#include <memory>

#include "acquisition/interfaces/MxCounted.h"
#include "foundation/base/HvxApp.h"
#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "model/fields/ToothUtils.h"
#include "platform/rtl/Object.h"
#include "platform/win/MessageDialog.h"

namespace orbenta::MxModuleBase {
namespace {

// Log lines of the library: warnings and errors become the host's message boxes, everything else
// a line in the host's log.
class TApplicationLogDll : public TMxCounted<TApplicationLogDll, IApplicationLog> {
public:
    explicit TApplicationLogDll(IConfigLink* Link) : link_(Link) {}
    void LogMessage(const std::string& Text, int32_t Category, int32_t Level, bool) override
    {
        // The link takes its buttons as a bit set, in which a button's enum value is its bit
        // number.
        constexpr TConfigLinkButtons ok = 1u << static_cast<unsigned>(TMsgDlgBtn::mbOK);
        if (Level == llWarning)
            link_->MessageDialog(Text, 0, 0, ok);
        else if (Level == llError)
            link_->MessageDialog(Text, 1, 0, ok);
        else
            link_->LogMessage(Text, Category);
    }
    void Notify(const std::string&, int32_t, int32_t, bool) override { link_->LogReserved1(); }
    void NotifyConfigLink() override { link_->LogReserved2(); }
    void NotifySettingsChanged() override {}

private:
    IntfPtr<IConfigLink> link_;
};

// The reporting object is not passed on, so the link can't tell two overlapping operations apart.
class TProgressIndicatorDll : public TMxCounted<TProgressIndicatorDll, IProgressIndicator> {
public:
    explicit TProgressIndicatorDll(IConfigLink* Link) : link_(Link) {}
    void BeginProgress(TObject*, const std::string&, int32_t Total) override { link_->StartProgress(0, Total, 0); }
    void EndProgress(TObject*) override { link_->EndProgress(); }
    void SetProgress(TObject*, int32_t Position) override { link_->SetProgress(Position); }

private:
    IntfPtr<IConfigLink> link_;
};

class THintIndicatorDll : public TMxCounted<THintIndicatorDll, IHintIndicator> {
public:
    explicit THintIndicatorDll(IConfigLink* Link) : link_(Link) {}
    void ClearHint() override { link_->ClearHint(); }
    void ShowHint(const std::string& Text) override { link_->ShowHint(Text); }

private:
    IntfPtr<IConfigLink> link_;
};

// What InitPluginHost sets and DonePluginHost undoes. The IntfPtr members hold references and core
// is owned; the two previous pointers are only borrowed, to be put back into the globals.
struct TBinding {
    bool bound = false;
    IntfPtr<IConfigLink> link;
    IntfPtr<IConfigLink2> link2;
    IntfPtr<IConfigLink3> link3;
    IntfPtr<IConfigLink4> link4;
    IntfPtr<IConfigLink5> link5;
    IntfPtr<IObSettingsMgr> settings;
    IObSettingsMgr* previousSettings = nullptr;
    TObHandle appHandle = nullptr;
    std::unique_ptr<TApplicationBaseCore> core;
    TApplicationBaseCore* previousCore = nullptr;
};

TBinding& Binding()
{
    // Built at first use, so the PluginLink functions can be called before InitPluginHost and then
    // return nullptr.
    static TBinding binding;
    return binding;
}

}  // namespace

void InitPluginHost(TObHandle AppHandle, IConfigLink* Link, const std::vector<std::string>& Sections)
{
    TBinding& binding = Binding();
    // A second call ends here even when it brings another Link; only DonePluginHost makes a new
    // binding possible.
    if (binding.bound) return;
    binding.bound = true;
    binding.appHandle = AppHandle;
    binding.link = Link;

    binding.core = std::make_unique<TApplicationBaseCore>(GlobalLangManager.get(), false);
    std::string language;
    if (Link != nullptr) Link->GetLanguage(language);
    GlobalLangManager->SetActive(false);
    GlobalLangManager->SetLangId(LangIdFromCode(language, false));
    for (const std::string& section : Sections) GlobalLangManager->AddResourceSection(section, HInstance());
    GlobalLangManager->SetActive(true);
    if (Link != nullptr) {
        // The adapters are in place before core becomes the global ApplicationBaseCore, so code
        // reading the global finds them there.
        binding.core->ApplicationLog = IntfPtr<IApplicationLog>(new TApplicationLogDll(Link));
        binding.core->ProgressIndicator = IntfPtr<IProgressIndicator>(new TProgressIndicatorDll(Link));
        binding.core->HintIndicator = IntfPtr<IHintIndicator>(new THintIndicatorDll(Link));
    }
    binding.previousCore = ApplicationBaseCore;
    ApplicationBaseCore = binding.core.get();
    CreateToothUtilsGlb(*GlobalLangManager);
    if (Link != nullptr) {
        binding.link2 = Supports<IConfigLink2>(Link);
        binding.link3 = Supports<IConfigLink3>(Link);
        binding.link4 = Supports<IConfigLink4>(Link);
        binding.link5 = Supports<IConfigLink5>(Link);
        // The library's settings are the host's; a host without a manager leaves the library
        // without one.
        IObSettingsMgr* settings = nullptr;
        Link->GetSettingsManager(settings);
        // Adopt takes over the reference that came with the pointer; adding another here would
        // leave one that is never released.
        binding.settings = IntfPtr<IObSettingsMgr>::Adopt(settings);
        binding.previousSettings = ObSettingsMgr;
        if (settings != nullptr) ObSettingsMgr = settings;
    }
}

void DonePluginHost()
{
    TBinding& binding = Binding();
    if (!binding.bound) return;
    FreeToothUtilsGlb();
    // The global is put back only if it still points to the host's manager; a manager set by other
    // code since then stays.
    if (binding.settings && ObSettingsMgr == binding.settings.get()) ObSettingsMgr = binding.previousSettings;
    binding.settings.reset();
    binding.link2.reset();
    binding.link3.reset();
    binding.link4.reset();
    binding.link5.reset();
    // This must come before core is reset: afterwards core.get() is nullptr, the comparison fails
    // and the global would point to a destroyed object.
    if (ApplicationBaseCore == binding.core.get()) ApplicationBaseCore = binding.previousCore;
    binding.core.reset();
    binding.link.reset();
    binding.appHandle = nullptr;
    binding.bound = false;
}

IConfigLink* PluginLink() { return Binding().link.get(); }
IConfigLink2* PluginLink2() { return Binding().link2.get(); }
IConfigLink3* PluginLink3() { return Binding().link3.get(); }
IConfigLink4* PluginLink4() { return Binding().link4.get(); }
IConfigLink5* PluginLink5() { return Binding().link5.get(); }

TObHandle PluginAppHandle() { return Binding().appHandle; }

void SetPluginAppHandle(TObHandle Handle) { Binding().appHandle = Handle; }

std::string ModuleLibraryPath()
{
    // dladdr looks up the loaded object that contains this function's own address, which gives the
    // library and not the program that loaded it.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&ModuleLibraryPath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::error_code error;
    // Resolves symbolic links, so a library loaded through a link is known by its target's name
    // and folder; if that fails, the loader's path is used as it is.
    const std::filesystem::path path = std::filesystem::weakly_canonical(info.dli_fname, error);
    return error ? std::string(info.dli_fname) : path.string();
}

std::string ModuleIniFileName()
{
    const std::filesystem::path library(ModuleLibraryPath());
    // stem drops only the last extension: libabc.so gives libabc.ini, but libabc.so.2 gives
    // libabc.so.ini.
    return SystemFolderPath(TSystemFolder::UserConfig) + "/Orbenta/modules/" + library.stem().string() + ".ini";
}

std::string ModuleVendorFolder(const std::string& Sdk)
{
    const std::filesystem::path library(ModuleLibraryPath());
    return (library.parent_path() / "vendor" / Sdk).string();
}

}  // namespace orbenta::MxModuleBase
