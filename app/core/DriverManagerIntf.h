// What the application core needs of the X-ray driver manager: the package folder, opening and
// closing it with the stages, finding registered drivers and configuring them. The driver manager
// itself belongs to the acquisition host.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Interface.h"

class QWidget;

namespace orbenta {

struct IPersistentValues;
class TDriverSettings;

// One driver of a loaded package, as the host reaches it: the core copies a configuration's values
// into the driver's settings before the driver is used.
struct IDriver : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{0B55EBD5-9052-44F7-8723-EC76EAA32331}");
    virtual IntfPtr<IPersistentValues> GetDriverSettings() = 0;
};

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
    // Positions in the registered lists (-1 when not registered).
    virtual int32_t IndexOfPackage(const std::string& PackageFn) = 0;
    virtual int32_t IndexOfDriver(const std::string& PackageFn, const std::string& DriverId) = 0;
    // The package folder with a trailing delimiter and the name part of FileName.
    virtual std::string GetPackagePath(const std::string& FileName) = 0;
};

}  // namespace orbenta
