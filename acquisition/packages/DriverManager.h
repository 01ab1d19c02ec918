// The registry of every driver of every driver package (TDriverManager), kept in the user's
// registration cache "RegisteredPackages" so that packages are loaded only when their file
// changed or one of their drivers is used, and one driver as the registry knows it
// (TRegisteredDriver). The application core owns the one manager and reaches it through
// IDriverManager. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/packages/DriverPackages.h"
#include "platform/rtl/Object.h"

class QWidget;

namespace orbenta {

class TDriverSettings;
class TLocalPersistentValuesMgr;
class TStringList;

// Driver types, by the first interface a driver offers in this order.
enum TDriverType : uint8_t {
    dtOther = 0,
    dtType1 = 1,
    dtImageAcquire = 2,
    dtVideoAcquire = 3,
    dtCtImageMgr = 4,
};
// A set of driver types: bit N for type N.
using TDriverTypes = uint8_t;
inline constexpr TDriverTypes DriverTypeBit(uint8_t Type) { return static_cast<TDriverTypes>(1u << Type); }
// The type of a loaded driver.
uint8_t ClassifyDriver(IDriver* Driver);

// A driver as the registry knows it without loading its package.
class IRegisteredDriver {
public:
    virtual ~IRegisteredDriver() = default;
    // 0 other, 1 to 4 by the interfaces the driver offers.
    virtual uint8_t GetDriverType() const = 0;
    // Loads the package when needed (raising when it cannot) and finds the driver in it; none when
    // the package does not hold it.
    virtual IntfPtr<IDriver> LoadPackageDriver() = 0;
};

// What the application core needs of the driver manager.
class IDriverManager {
public:
    virtual ~IDriverManager() = default;
    virtual void SetPackageFolder(const std::string& Folder) = 0;
    virtual void SetActive(bool Active) = 0;
    // The registered driver of the package file and driver id (letter case ignored); raises with
    // the cause when none is registered. The manager owns it.
    virtual IRegisteredDriver& FindDriver(const std::string& PackageFn, const std::string& DriverId) = 0;
    // Whether the configuration's driver has a settings form; shows the form on Parent and takes
    // its values into the configuration. Errors are reported and answered with false.
    virtual bool CanConfigureDriver(TDriverSettings& Configuration) = 0;
    virtual bool ConfigureDriver(QWidget* Parent, TDriverSettings& Configuration) = 0;
    // Positions in the package list and the registered list (-1 when not listed).
    virtual int32_t IndexOfPackage(const std::string& PackageFn) = 0;
    virtual int32_t IndexOfDriver(const std::string& PackageFn, const std::string& DriverId) = 0;
    // The package folder with a trailing delimiter and the name part of FileName.
    virtual std::string GetPackagePath(const std::string& FileName) = 0;
};

class TDriverManager;

class TRegisteredDriver : public TObject, public IRegisteredDriver {
public:
    TRegisteredDriver(TDriverManager& Manager, TDriverPackageItem& Item);

    uint8_t GetDriverType() const override { return DriverType; }
    IntfPtr<IDriver> LoadPackageDriver() override;
    // The driver's CanConfigure; false without a driver or on an error (reported).
    bool CanConfigure();
    // Copies the configuration into the driver, shows its dialog and takes the confirmed,
    // modified settings back. Errors are reported and give false.
    bool Configure(TObHandle AppHandle, TObHandle ParentWindow, TDriverSettings& Configuration);

    TDriverManager& Manager;
    TDriverPackageItem& Item;
    // Host-owned copies: the library may be unloaded later.
    std::string PackageFn;
    std::string DriverId;
    std::string Description;
    uint8_t DriverType = dtOther;
};

class TDriverManager : public IDriverManager {
public:
    TDriverManager(TLocalPersistentValuesMgr& LocalValues, IAppIntfForDriverPackages* AppIntf);
    ~TDriverManager() override;

    void SetPackageFolder(const std::string& Folder) override;
    // Activation lists the packages and registers their drivers from the cache, loading only the
    // packages whose file changed; deactivation releases every package, then unloads them.
    void SetActive(bool Active) override;
    bool IsActive() const { return packages_.Scanned(); }

    // False when either text is empty or no such driver is registered.
    bool FindRegistered(const std::string& PackageFn, const std::string& DriverId, TRegisteredDriver*& Driver);
    TRegisteredDriver& FindDriver(const std::string& PackageFn, const std::string& DriverId) override;

    // Package names of the drivers of the types in Types, each once; Index the position of
    // Selected (letter case ignored), -1 when absent.
    void FillPackageChoices(TDriverTypes Types, TStringList& Names, int32_t& Index, const std::string& Selected);
    // Descriptions of the drivers of those types with the registered driver attached; Index the
    // position of the driver DriverId of PackageFn, -1 when absent.
    void FillDriverChoices(TDriverTypes Types, TStringList& Names, int32_t& Index, const std::string& DriverId,
                           const std::string& PackageFn);

    bool CanConfigureDriver(TDriverSettings& Configuration) override;
    bool ConfigureDriver(QWidget* Parent, TDriverSettings& Configuration) override;
    int32_t IndexOfPackage(const std::string& PackageFn) override;
    int32_t IndexOfDriver(const std::string& PackageFn, const std::string& DriverId) override;
    std::string GetPackagePath(const std::string& FileName) override;

    TDriverPackageManager& PackageManager() { return packages_; }
    int32_t RegisteredCount() const { return static_cast<int32_t>(registered_.size()); }
    TRegisteredDriver& Registered(int32_t Index) const { return *registered_.at(static_cast<size_t>(Index)); }

private:
    void Activate();
    void Deactivate();
    TRegisteredDriver& AddRegistered(TDriverPackageItem& Item, std::string DriverId, std::string Description,
                                     uint8_t Type);
    // The drivers of an up-to-date cache entry; false when the entry is missing, out of date or
    // damaged (then removed).
    bool RegisterFromCache(TDriverPackageItem& Item, IPersistentValues& Cache);
    // Registers the drivers of one listed package; true when its cache entry changed.
    bool RegisterPackage(TDriverPackageItem& Item, IPersistentValues& Cache);

    TDriverPackageManager packages_;
    std::vector<std::unique_ptr<TRegisteredDriver>> registered_;
    TLocalPersistentValuesMgr& localValues_;
};

// The name of the registration cache among the user's local values.
inline constexpr const char* RegisteredPackagesName = "RegisteredPackages";

}  // namespace orbenta
