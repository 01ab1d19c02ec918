#include "acquisition/packages/DriverManager.h"

#include <QWidget>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "acquisition/packages/CaughtException.h"
#include "foundation/base/HvxApp.h"
#include "foundation/settings/LocalSettingsMgr.h"
#include "model/records/AcquisitionValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

bool Answers(IDriver* Driver, const TGUID& Iid)
{
    void* found = nullptr;
    if (Driver->QueryInterface(Iid, &found) != S_OK || found == nullptr) return false;
    // The reference QueryInterface added counts on the object, which Driver is a part of.
    Driver->_Release();
    return true;
}

}  // namespace

uint8_t ClassifyDriver(IDriver* Driver)
{
    if (Driver == nullptr) return dtOther;
    if (Answers(Driver, IID_DriverType1)) return dtType1;
    if (Supports<IImageAcquireDriver>(Driver)) return dtImageAcquire;
    if (Supports<IVideoAcquireDriver>(Driver)) return dtVideoAcquire;
    if (Supports<ICtImageMgrDriver>(Driver)) return dtCtImageMgr;
    return dtOther;
}

// ---- one registered driver ----

TRegisteredDriver::TRegisteredDriver(TDriverManager& Manager, TDriverPackageItem& Item)
    : Manager(Manager), Item(Item), PackageFn(Item.FileName)
{
}

IntfPtr<IDriver> TRegisteredDriver::LoadPackageDriver()
{
    // A library that cannot be opened is reported once, not again by the lookup.
    if (!Item.Load(true)) return {};
    return Item.FindDriver(DriverId);
}

bool TRegisteredDriver::CanConfigure()
{
    try {
        const IntfPtr<IDriver> driver = LoadPackageDriver();
        return driver && driver->CanConfigure();
    } catch (...) {
        ShowErrorMsg("Error obtaining driver interface: \r\n" + CurrentExceptionText());
        return false;
    }
}

bool TRegisteredDriver::Configure(TObHandle AppHandle, TObHandle ParentWindow, TDriverSettings& Configuration)
{
    try {
        const IntfPtr<IDriver> driver = LoadPackageDriver();
        if (!driver) throw Exception(Format("Driver '%s' not found in package '%s'", DriverId, PackageFn));
        const IntfPtr<IPersistentValues> settings = driver->GetDriverSettings();
        if (!settings) throw Exception(Format("Driver '%s' has no settings", DriverId));
        settings->Assign(Configuration.Values().get(), false);
        const bool confirmed = driver->CanConfigure() && driver->Configure(AppHandle, ParentWindow);
        if (confirmed && settings->GetModified()) Configuration.Values()->Assign(settings.get(), false);
        return confirmed;
    } catch (...) {
        ShowErrorMsg("Error configuring driver settings: \r\n" + CurrentExceptionText());
        return false;
    }
}

// ---- the registry ----

TDriverManager::TDriverManager(TLocalPersistentValuesMgr& LocalValues, IAppIntfForDriverPackages* AppIntf)
    : packages_(AppIntf), localValues_(LocalValues)
{
}

TDriverManager::~TDriverManager() { Deactivate(); }

void TDriverManager::SetPackageFolder(const std::string& Folder) { packages_.SetFolder(Folder); }

void TDriverManager::SetActive(bool Active)
{
    if (Active == IsActive()) return;
    if (Active) {
        Activate();
    } else {
        Deactivate();
    }
}

void TDriverManager::Activate()
{
    packages_.Scan();
    if (!localValues_.UserFileExists(RegisteredPackagesName) && localValues_.CommonFileExists(RegisteredPackagesName))
        localValues_.CopyCommonToUser(RegisteredPackagesName);
    IntfPtr<IPersistentValues> cache;
    localValues_.LoadUser(RegisteredPackagesName, cache);
    bool changed = false;
    for (int32_t i = cache->GetCount() - 1; i >= 0; --i) {
        if (packages_.FindPackage(cache->GetItem(i)->GetName()) == nullptr) {
            cache->Delete(i);
            changed = true;
        }
    }
    for (int32_t i = 0; i < packages_.GetCount(); ++i) changed = RegisterPackage(packages_.GetItem(i), *cache) || changed;
    if (changed) localValues_.SaveUser(RegisteredPackagesName, cache.get());
}

bool TDriverManager::RegisterFromCache(TDriverPackageItem& Item, IPersistentValues& Cache)
{
    try {
        const IntfPtr<IPersistentValues> entry = Cache.GetValues(Item.FileName, false);
        if (entry->GetCardinal("PackageSize", 0) != Item.Size || entry->GetDateTime("PackageTime", 0) != Item.Time)
            return false;
        const IntfPtr<IPersistentValues> drivers = entry->GetValues("RegisteredDrivers", false);
        for (int32_t i = 0; i < drivers->GetCount(); ++i) {
            const IntfPtr<IPersistentValues> driver = drivers->GetValuesAt(i, false);
            AddRegistered(Item, driver->GetName(), driver->GetString("DriverDescription", ""),
                          static_cast<uint8_t>(driver->GetInteger("DriverType", dtOther)));
        }
        return true;
    } catch (...) {
        // A damaged entry counts as out of date: the package is asked again.
        std::erase_if(registered_, [&](const auto& Registered) { return &Registered->Item == &Item; });
        Cache.Remove(Item.FileName);
        return false;
    }
}

bool TDriverManager::RegisterPackage(TDriverPackageItem& Item, IPersistentValues& Cache)
{
    if (RegisterFromCache(Item, Cache)) return false;
    // A fresh entry: whatever the old one held is replaced.
    Cache.Remove(Item.FileName);
    const IntfPtr<IPersistentValues> entry = Cache.GetValues(Item.FileName, false);
    entry->SetCardinal("PackageSize", Item.Size);
    entry->SetDateTime("PackageTime", Item.Time);
    const IntfPtr<IPersistentValues> drivers = entry->GetValues("RegisteredDrivers", true);
    if (!Item.Load(false)) {
        Cache.Remove(Item.FileName);
        return true;
    }
    try {
        const int32_t count = Item.Package->GetDriverCount();
        for (int32_t i = 0; i < count; ++i) {
            const IntfPtr<IDriver> driver = Item.Package->GetDriver(i);
            if (!driver) continue;
            // Copies in the host's own memory before anything is stored.
            std::string id = driver->GetDriverId();
            std::string description = driver->GetDescription();
            const uint8_t type = ClassifyDriver(driver.get());
            const IntfPtr<IPersistentValues> stored = drivers->GetValues(id, false);
            stored->SetString("DriverDescription", description);
            stored->SetInteger("DriverType", type);
            AddRegistered(Item, std::move(id), std::move(description), type);
        }
    } catch (...) {
        // A package that fails while telling its drivers is tried again at the next activation.
        ShowErrorMsg("Error loading driver package from file " + Item.Path() + "\r\n\r\n" + CurrentExceptionText());
        std::erase_if(registered_, [&](const auto& Registered) { return &Registered->Item == &Item; });
        Cache.Remove(Item.FileName);
        Item.Unload();
    }
    return true;
}

TRegisteredDriver& TDriverManager::AddRegistered(TDriverPackageItem& Item, std::string DriverId,
                                                 std::string Description, uint8_t Type)
{
    auto driver = std::make_unique<TRegisteredDriver>(*this, Item);
    driver->DriverId = std::move(DriverId);
    driver->Description = std::move(Description);
    driver->DriverType = Type;
    registered_.push_back(std::move(driver));
    return *registered_.back();
}

void TDriverManager::Deactivate()
{
    registered_.clear();
    // Every package reference goes before any library is freed: a package may hold another's.
    packages_.ReleaseAll();
    packages_.Clear();
}

bool TDriverManager::FindRegistered(const std::string& PackageFn, const std::string& DriverId,
                                    TRegisteredDriver*& Driver)
{
    Driver = nullptr;
    if (PackageFn.empty() || DriverId.empty()) return false;
    const int32_t index = IndexOfDriver(PackageFn, DriverId);
    if (index >= 0) Driver = registered_[static_cast<size_t>(index)].get();
    return Driver != nullptr;
}

TRegisteredDriver& TDriverManager::FindDriver(const std::string& PackageFn, const std::string& DriverId)
{
    if (PackageFn.empty()) throw Exception("Error finding driver: Package filename is empty");
    if (DriverId.empty()) throw Exception("Error finding driver: Driver ID is empty");
    if (TRegisteredDriver* driver = nullptr; FindRegistered(PackageFn, DriverId, driver)) return *driver;
    if (packages_.FindPackage(PackageFn) == nullptr)
        throw Exception(Format("Error finding driver: Package '%s' does not exist", PackageFn));
    throw Exception(Format("Error finding driver: Driver '%s' in package '%s' does not exist", DriverId, PackageFn));
}

void TDriverManager::FillPackageChoices(TDriverTypes Types, TStringList& Names, int32_t& Index,
                                        const std::string& Selected)
{
    Index = -1;
    for (const auto& driver : registered_) {
        if ((Types & DriverTypeBit(driver->DriverType)) == 0 || Names.IndexOf(driver->PackageFn) >= 0) continue;
        const int32_t position = Names.Add(driver->PackageFn);
        if (SameText(driver->PackageFn, Selected)) Index = position;
    }
}

void TDriverManager::FillDriverChoices(TDriverTypes Types, TStringList& Names, int32_t& Index,
                                       const std::string& DriverId, const std::string& PackageFn)
{
    Index = -1;
    for (const auto& driver : registered_) {
        if ((Types & DriverTypeBit(driver->DriverType)) == 0) continue;
        const int32_t position = Names.AddObject(driver->Description, driver.get());
        if (SameText(driver->PackageFn, PackageFn) && SameText(driver->DriverId, DriverId)) Index = position;
    }
}

bool TDriverManager::CanConfigureDriver(TDriverSettings& Configuration)
{
    try {
        return FindDriver(Configuration.GetDriverPackageFn(), Configuration.GetDriverID()).CanConfigure();
    } catch (...) {
        ShowErrorMsg(CurrentExceptionText());
        return false;
    }
}

bool TDriverManager::ConfigureDriver(QWidget* Parent, TDriverSettings& Configuration)
{
    try {
        TRegisteredDriver& driver = FindDriver(Configuration.GetDriverPackageFn(), Configuration.GetDriverID());
        QWidget* window = Parent != nullptr ? Parent->window() : nullptr;
        return driver.Configure(window, Parent, Configuration);
    } catch (...) {
        ShowErrorMsg(CurrentExceptionText());
        return false;
    }
}

int32_t TDriverManager::IndexOfPackage(const std::string& PackageFn)
{
    for (int32_t i = 0; i < packages_.GetCount(); ++i)
        if (SameText(packages_.GetItem(i).FileName, PackageFn)) return i;
    return -1;
}

int32_t TDriverManager::IndexOfDriver(const std::string& PackageFn, const std::string& DriverId)
{
    const auto found = std::find_if(registered_.begin(), registered_.end(), [&](const auto& Driver) {
        return SameText(Driver->PackageFn, PackageFn) && SameText(Driver->DriverId, DriverId);
    });
    return found != registered_.end() ? static_cast<int32_t>(found - registered_.begin()) : -1;
}

std::string TDriverManager::GetPackagePath(const std::string& FileName)
{
    return IncludeTrailingPathDelimiter(packages_.Folder()) + std::filesystem::path(FileName).filename().string();
}

}  // namespace orbenta
