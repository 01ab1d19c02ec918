#include "acquisition/packages/DriverPackages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>

#include "acquisition/interfaces/MxExport.h"
#include "acquisition/packages/CaughtException.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/FileUtils.h"
#include "foundation/values/PersistentValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

constexpr const char* CreateEntryName = "CreateDriverPackage";
constexpr const char* VersionEntryName = "GetObDataVersion";

}  // namespace

bool IsDriverPackageFileName(const std::string& Name)
{
    const std::string lower = LowerCase(Name);
    return lower.size() > 11 && lower.starts_with("obdrvacq") && lower.ends_with(".so");
}

// ---- one package library ----

TDriverPackageItem::TDriverPackageItem(TDriverPackageManager& Manager, std::string FileName)
    : Manager(Manager), FileName(std::move(FileName)), Settings(TPersistentValues::Create("Driver package settings"))
{
}

TDriverPackageItem::~TDriverPackageItem() { Unload(); }

std::string TDriverPackageItem::Path() const { return IncludeTrailingPathDelimiter(Manager.Folder()) + FileName; }

bool TDriverPackageItem::Load(bool RaiseOnError)
{
    if (IsLoaded()) return true;
    const std::string path = Path();
    std::string problem;
    if (!module_.Load(path, problem)) {
        ShowErrorMsg("Error loading driver package: " + path + "\r\n\r\n" + problem);
        return false;
    }
    if (module_.Symbol<TCreateDriverPackage>(CreateEntryName) == nullptr) {
        ShowErrorMsg(Format("Missing entry Point %s in DLL %s.", CreateEntryName, path));
        module_.Unload();
        return false;
    }
    try {
        LoadPackage();
        return true;
    } catch (...) {
        const std::string text = "Error loading driver package from file " + path + "\r\n\r\n" + CurrentExceptionText();
        // A refused library is not left loaded without its package: the next request would take
        // it for a loaded one.
        Unload();
        if (RaiseOnError) throw Exception(text);
        ShowErrorMsg(text);
        return false;
    }
}

void TDriverPackageItem::LoadPackage()
{
    // A library built against other headers would be called through another layout.
    if (std::string tag; !module_.HasOwnBuildTag(tag))
        throw Exception(Format("The driver package was built against other driver interfaces (build %s; this "
                               "program %s)",
                               tag, std::string(OB_PLUGIN_BUILD_TAG)));
    if (const auto version = module_.Symbol<TGetObDataVersion>(VersionEntryName)) {
        version(Major, Minor);
    } else {
        ShowWarningMsg("GetObDataVersion not present in driver package: " + Path());
        Major = DriverPackageDataMajor;
        Minor = DriverPackageDefaultMinor;
    }
    if (Major != DriverPackageDataMajor)
        throw Exception(Format("Major data version (%d) is not equal to major data version of application (%d)",
                               static_cast<int32_t>(Major), static_cast<int32_t>(DriverPackageDataMajor)));
    IDriverPackage* created = nullptr;
    module_.Symbol<TCreateDriverPackage>(CreateEntryName)(created, Manager.AppIntf, Settings.get());
    Package = IntfPtr<IDriverPackage>::Adopt(created);
    if (!Package) throw Exception("The driver package created no package object");
}

void TDriverPackageItem::Unload()
{
    try {
        Package.reset();
    } catch (...) {
        ShowErrorMsg("Error unloading driver package " + FileName + "\r\n\r\n" + CurrentExceptionText());
    }
    module_.Unload();
}

void TDriverPackageItem::ReleasePackage()
{
    try {
        Package.reset();
    } catch (...) {
        ShowErrorMsg("Error releasing driver package reference" + FileName + "\r\n\r\n" + CurrentExceptionText());
    }
}

IntfPtr<IDriver> TDriverPackageItem::FindDriver(const std::string& DriverId)
{
    if (!Load(false) || !Package) return {};
    const int32_t count = Package->GetDriverCount();
    for (int32_t i = 0; i < count; ++i) {
        IntfPtr<IDriver> driver = Package->GetDriver(i);
        if (driver && SameText(driver->GetDriverId(), DriverId)) return driver;
    }
    return {};
}

// ---- the package folder ----

TDriverPackageManager::TDriverPackageManager(IAppIntfForDriverPackages* AppIntf) : AppIntf(AppIntf) {}

int32_t TDriverPackageManager::GetCount()
{
    if (!scanned_) Scan();
    return static_cast<int32_t>(items_.size());
}

TDriverPackageItem& TDriverPackageManager::GetItem(int32_t Index)
{
    if (!scanned_) Scan();
    return *items_.at(static_cast<size_t>(Index));
}

TDriverPackageItem* TDriverPackageManager::FindPackage(const std::string& FileName)
{
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&](const auto& Item) { return SameText(Item->FileName, FileName); });
    return found != items_.end() ? found->get() : nullptr;
}

bool TDriverPackageManager::Scan()
{
    if (folder_.empty()) SetFolder({});
    items_.clear();
    bool ok = true;
    // A missing folder lists no packages; the installation is read-only, so nothing is made.
    std::error_code error;
    fs::directory_iterator it;
    if (!folder_.empty()) it = fs::directory_iterator(folder_, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        if (!IsDriverPackageFileName(name) || !it->is_regular_file(kindError)) continue;
        auto item = std::make_unique<TDriverPackageItem>(*this, name);
        try {
            struct stat st {};
            if (::stat(it->path().c_str(), &st) != 0) throw Exception(SysErrorMessage(errno));
            item->Size = static_cast<uint32_t>(st.st_size);
            item->Time = FileTimeToDateTime(st.st_mtim);
            items_.push_back(std::move(item));
        } catch (...) {
            ShowErrorMsg(Format("Exception while loading driver package '%s'", it->path().string()) + "\r\n\r\n" +
                         CurrentExceptionText());
            ok = false;
        }
    }
    scanned_ = true;
    return ok;
}

void TDriverPackageManager::SetFolder(const std::string& Folder)
{
    std::string wanted = Folder;
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    fs::path expanded = wanted;
    if (expanded.is_relative()) {
        const std::string library = ProgramLibraryFolder();
        // Without the program's own folder nothing is listed, rather than the current folder.
        expanded = library.empty() ? fs::path() : fs::path(library) / expanded;
    }
    std::string result = expanded.lexically_normal().string();
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    if (result == folder_) return;
    if (scanned_) Clear();
    folder_ = result;
}

void TDriverPackageManager::Clear()
{
    items_.clear();
    scanned_ = false;
}

void TDriverPackageManager::ReleaseAll()
{
    for (const auto& item : items_) item->ReleasePackage();
}

}  // namespace orbenta
