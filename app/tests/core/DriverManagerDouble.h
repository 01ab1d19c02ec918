// The acquisition host's driver manager in small, for the core's tests: it records the calls of
// the stages and holds a list of registered drivers whose packages "load" at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/packages/DriverManager.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/values/PersistentValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::testing_support {

class TDriverDouble : public THvxInterfacedObject, public IDriver {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IDriver>(this, iid, obj); }
    // Hands out the same object on each call, so a change made through one reference is seen
    // through the others.
    IntfPtr<IPersistentValues> GetDriverSettings() override { return Settings; }
    bool CanConfigure() override { return false; }
    bool Configure(TObHandle, TObHandle) override { return false; }
    std::string GetDescription() override { return "Driver double"; }
    std::string GetDriverId() override { return "Double"; }
    IntfPtr<IPersistentValues> GetDriverInfo() override { return {}; }
    // The address is that of the whole TDriverDouble, so the void pointer must be cast back to
    // exactly this type, not to IDriver.
    void* GetObject() override { return this; }
    IntfPtr<IPersistentValues> GetPackageSettings() override { return {}; }
    IntfPtr<IPersistentValues> Settings = TPersistentValues::Create("Driver settings");
};

// The driver is made together with its registration, and each load returns that same one.
// PackageBroken turns loading into an exception without touching the registration.
class TRegisteredDriverDouble : public IRegisteredDriver {
public:
    TRegisteredDriverDouble(std::string packageFn, std::string driverId, uint8_t type)
        : PackageFn(std::move(packageFn)), DriverId(std::move(driverId)), Type(type), Driver(MakeIntf<TDriverDouble>())
    {
    }
    uint8_t GetDriverType() const override { return Type; }
    IntfPtr<IDriver> LoadPackageDriver() override
    {
        if (PackageBroken) throw Exception("Package '" + PackageFn + "' could not be loaded");
        return Driver;
    }
    std::string PackageFn, DriverId;
    uint8_t Type;
    IntfPtr<IDriver> Driver;
    bool PackageBroken = false;
};

class TDriverManagerDouble : public IDriverManager {
public:
    // Lets a test note when the manager goes away. The callback must use only objects that are
    // still alive at that moment.
    ~TDriverManagerDouble() override
    {
        if (OnDestroyed) OnDestroyed();
    }
    void SetPackageFolder(const std::string& Folder) override { Calls.push_back("folder " + Folder); }
    // The core tests compare these entries literally and in order, as in "folder Drivers", "open",
    // "close".
    void SetActive(bool Active) override { Calls.push_back(Active ? "open" : "close"); }
    // The search is recorded even if it fails. An unknown pair throws instead of returning an
    // empty result, so callers always get a usable reference.
    IRegisteredDriver& FindDriver(const std::string& PackageFn, const std::string& DriverId) override
    {
        Calls.push_back("find " + PackageFn + "/" + DriverId);
        const int32_t index = IndexOfDriver(PackageFn, DriverId);
        if (index < 0) throw Exception("Error finding driver: Driver '" + DriverId + "' does not exist");
        return *Registered[index];
    }
    bool CanConfigureDriver(TDriverSettings&) override { return true; }
    bool ConfigureDriver(QWidget*, TDriverSettings&) override
    {
        Calls.push_back("configure");
        return true;
    }
    // Answers the position of the first driver registered for the package, not a count of
    // packages: with two drivers of package A followed by one of B, B is at 2. Case is ignored,
    // and -1 means not found.
    int32_t IndexOfPackage(const std::string& PackageFn) override
    {
        for (size_t i = 0; i < Registered.size(); ++i)
            if (SameText(Registered[i]->PackageFn, PackageFn)) return static_cast<int32_t>(i);
        return -1;
    }
    // Both names must match. If a pair is registered twice, only the first entry is ever found.
    int32_t IndexOfDriver(const std::string& PackageFn, const std::string& DriverId) override
    {
        for (size_t i = 0; i < Registered.size(); ++i)
            if (SameText(Registered[i]->PackageFn, PackageFn) && SameText(Registered[i]->DriverId, DriverId))
                return static_cast<int32_t>(i);
        return -1;
    }
    std::string GetPackagePath(const std::string& FileName) override { return "/packages/" + FileName; }

    // The returned reference stays valid while more drivers are registered, because the list holds
    // pointers and growing it does not move the drivers themselves.
    TRegisteredDriverDouble& Register(const std::string& PackageFn, const std::string& DriverId, uint8_t Type)
    {
        Registered.push_back(std::make_unique<TRegisteredDriverDouble>(PackageFn, DriverId, Type));
        return *Registered.back();
    }

    std::vector<std::string> Calls;
    std::vector<std::unique_ptr<TRegisteredDriverDouble>> Registered;
    std::function<void()> OnDestroyed;
};

}  // namespace orbenta::testing_support
