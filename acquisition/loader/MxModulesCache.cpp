#include "acquisition/loader/MxModulesCache.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <utility>

#include "acquisition/loader/MxCacheFolder.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/PluginNote.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

constexpr const char* CacheGeneralSection = "general";
constexpr int32_t TextLoadingXrayDrivers = 1582;

void LogModulesCache(const std::string& Text) { CoreLogMessage(Text, lcDevice, llInfo); }

bool NameLess(const std::string& A, const std::string& B) { return CompareText(A, B) < 0; }

bool IsMxLibraryName(const std::string& Name)
{
    const std::string lower = LowerCase(Name);
    return lower.size() > 5 && lower.starts_with("mx") && lower.ends_with(".so");
}

// "MxProbe.so" is cached in "MxProbe.ini".
std::string CacheFileName(const std::string& LibraryName)
{
    return fs::path(LibraryName).replace_extension(".ini").string();
}

int64_t ParseSize(const std::string& Text)
{
    try {
        size_t used = 0;
        const long long value = std::stoll(Text, &used);
        return used == Text.size() ? value : -1;
    } catch (...) {
        return -1;
    }
}

// Progress of one pass over a number of steps, ended however the pass ends.
class TProgress : public TObject {
public:
    TProgress(const std::string& Text, int Steps) { CoreBeginTransferProgress(this, Text, Steps); }
    ~TProgress() override { CoreEndTransferProgress(this); }
    void Step() { CoreUpdateTransferProgress(this, ++done_); }

private:
    int done_ = 0;
};

void WriteInfoFile(const std::string& CacheFolder, const std::string& ModuleFolder)
{
    std::ofstream info(CacheFolder + "/info.txt", std::ios::binary | std::ios::trunc);
    info << "Folder: " << ModuleFolder << "\r\n";
    if (!info) LogModulesCache(Format("Mx cache: %s/info.txt not written", CacheFolder));
}

}  // namespace

std::vector<TFileInfo> ListMxLibraries(const std::string& Folder)
{
    std::vector<TFileInfo> libraries;
    std::error_code ec;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsMxLibraryName(name)) continue;
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        libraries.push_back({name, static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec)});
    }
    std::sort(libraries.begin(), libraries.end(), [](const TFileInfo& a, const TFileInfo& b) { return NameLess(a.Name, b.Name); });
    return libraries;
}

std::string PackageTimeText(int64_t Time)
{
    const auto seconds = static_cast<time_t>(Time);
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr) return {};
    if (local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0)
        return Format("%.4d-%.2d-%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
}

TMxModulesCache::TMxModulesCache(TObHandle MainInstance, TObHandle MainWindow, IConfigLink* ProgramLink)
    : start_(MainInstance, MainWindow, ProgramLink)
{
}

TMxModulesCache::~TMxModulesCache() { Clear(); }

void TMxModulesCache::Clear()
{
    byName_.clear();
    modules_.clear();
}

TMxModuleInfo* TMxModulesCache::FindModule(const std::string& Name) const
{
    // A library without a description is no module under any name.
    if (Name.empty()) return nullptr;
    for (const auto& module : modules_)
        if (SameText(module->ModuleName, Name)) return module.get();
    return nullptr;
}

std::unique_ptr<TMxModuleInfo> TMxModulesCache::Describe(const TFileInfo& Library)
{
    auto info = std::make_unique<TMxModuleInfo>(Library.Name, moduleFolder_, start_);
    const std::string cacheFile = cacheFolder_ + "/" + CacheFileName(Library.Name);
    // The file's time is kept to the second, the precision of the stored text; one finer
    // comparison would find every entry out of date.
    const std::string time = PackageTimeText(Library.Time);
    info->SetCacheFile(cacheFile, Library.Size, time);
    TMemIniFile ini(cacheFile);
    const bool fresh = ParseSize(ini.ReadString(CacheGeneralSection, "PackageSize", "0")) == Library.Size &&
                       ini.ReadString(CacheGeneralSection, "PackageTime", "0") == time;
    if (fresh) {
        info->ReadFromIni(ini, Library.Name);
        return info;
    }
    std::string problem;
    const std::optional<TPluginNote> note = ReadPluginNote(info->Path(), problem);
    if (!note) {
        // No description to read: not a module library of ours; the loader would refuse it.
        LogModulesCache(Format("Mx DLL %s has no module description: %s", info->Path(), problem));
        return info;
    }
    // The note names the module; only the library itself tells its connection types, which a
    // first device of the module is chosen from. It is loaded once, and its cache file keeps
    // what it told for the next start.
    info->ReadFromNote(*note);
    info->DescribeByLoading(errors_);
    return info;
}

void TMxModulesCache::Refresh(const std::string& ModuleFolder)
{
    Clear();
    errors_.clear();
    moduleFolder_ = ModuleFolder.empty() ? ProgramLibraryFolder() : ModuleFolder;
    cacheFolder_ = MxModulesCacheFolder(moduleFolder_);
    std::error_code ec;
    fs::create_directories(cacheFolder_, ec);
    if (ec) LogModulesCache(Format("Mx cache folder %s cannot be made: %s", cacheFolder_, ec.message()));
    const std::vector<TFileInfo> libraries = ListMxLibraries(moduleFolder_);
    {
        TProgress progress(LangResourcesLoaded() ? GetLangStr(TextLoadingXrayDrivers) : "Updating Mx cache",
                           static_cast<int>(libraries.size()));
        for (const TFileInfo& library : libraries) {
            try {
                modules_.push_back(Describe(library));
            } catch (const std::exception& e) {
                LogModulesCache(Format("Mx cache: %s: %s", library.Name, std::string(e.what())));
                modules_.push_back(std::make_unique<TMxModuleInfo>(library.Name, moduleFolder_, start_));
            }
            TMxModuleInfo* added = modules_.back().get();
            const auto at = std::upper_bound(byName_.begin(), byName_.end(), added->GetDisplayName(),
                                             [](const std::string& name, const TMxModuleInfo* m) { return NameLess(name, m->GetDisplayName()); });
            byName_.insert(at, added);
            progress.Step();
        }
        if (!ec) WriteInfoFile(cacheFolder_, moduleFolder_);
    }
    loaded_ = true;
    if (!errors_.empty()) ShowWarningMsg(std::exchange(errors_, {}));
}

void LoadXrayModules(TMxModulesCache& Cache, bool AllModules, const TCustomIniFile& Config,
                     const TProgramSettings& Settings, IMxModuleRegistry& Registry)
{
    if (!Cache.Loaded()) Cache.Refresh(Settings.MxDriverPath);
    std::vector<std::string> names;
    auto addName = [&](const std::string& name) {
        if (name.empty()) return;
        for (const std::string& known : names)
            if (SameText(known, name)) return;
        names.push_back(name);
    };
    if (AllModules) {
        for (int i = 0; i < Cache.GetCount(); ++i) addName(Cache.GetModule(i).ModuleName);
    } else {
        for (int i = 0; i < 4; ++i) addName(Config.ReadString(Format("Inform;%d", i), "ModuleName", ""));
    }
    TProgress progress("Loading x-ray modules", static_cast<int>(names.size()));
    for (const std::string& name : names) {
        TMxModuleInfo* info = Cache.FindModule(name);
        if (info == nullptr) {
            progress.Step();
            continue;
        }
        const IntfPtr<IXRayModule> module = info->CreateModule(Registry.ModuleHost());
        if (module && !Registry.HasModuleOfFile(info->FileName())) {
            try {
                Registry.AddModule(module, *info);
                if (ObSettingsMgr != nullptr) {
                    const std::unique_ptr<TCustomIniFile> ini =
                        ObSettingsMgr->OpenDbIni(fs::path(info->FileName()).stem().string(), GROUP_MXCONFIGURATIONS);
                    module->LoadConfigFromIni(*ini, true, true, nullptr);
                    if (const IntfPtr<IToothStatus> teeth = module->GetToothStatus()) teeth->LoadFromIni(*ini);
                }
            } catch (const std::exception& e) {
                ShowErrorMsg(Format("Exception occurred in module '%s' with message:\n\n%s", name, std::string(e.what())));
            } catch (...) {
                ShowErrorMsg(Format("Exception occurred in module '%s' with message:\n\n%s", name, std::string("unknown exception")));
            }
        }
        progress.Step();
    }
}

}  // namespace orbenta
