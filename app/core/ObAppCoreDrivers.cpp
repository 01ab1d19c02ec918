// The core's driver lookups: everything here goes through the driver manager of the acquisition
// host and opens it (stage 4) first.
#include "app/core/ObAppCore.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

// Lists stored driver configurations and installed drivers, loads drivers from their packages and
// answers questions about packages, working against the driver manager held in options_. GetDriver
// and GetDriverByName both end in LoadDriver, which requests the driver manager stage and finds
// the driver through Drivers(). Drivers() throws when no manager was supplied, while the listing
// and configuring methods check the pointer themselves and return an empty list or false.
IDriverManager& TObAppCore::Drivers()
{
    if (!options_.DriverManager) throw Exception("The driver manager is not available");
    return *options_.DriverManager;
}

// Turns each record into settings and looks up its driver. A record that throws on the way is
// reported and deleted, while one whose type is merely outside TypeMask stays stored and is left
// out of List.
void TObAppCore::GetDriverConfigurations(uint8_t TypeMask, int32_t Storage,
                                         std::vector<std::unique_ptr<TDriverSettings>>& List)
{
    // Cleared first, so that a throw or the early return below leaves the caller an empty list
    // instead of earlier entries.
    List.clear();
    RequestStage(StageLocalSettings);
    if (Storage < dcsUser || Storage > dcsThird) throw Exception(Format("Unknown configuration storage '%d'", Storage));
    // Without a driver manager no record resolves; dropping them all would lose the user's set-up.
    if (!options_.DriverManager) return;
    IntfPtr<IPersistentValues> stored = LoadDriverConfigurations(Storage);
    bool removed = false;
    // From the last record to the first, so that removing one keeps the indexes still to come and
    // inserting at the front gives the stored order.
    for (int32_t i = stored->GetCount() - 1; i >= 0; --i) {
        IntfPtr<IPersistentValues> record = stored->GetValuesAt(i, false);
        // Read ahead of the try block so that the handler can name the record; a null record gives
        // an empty name.
        const std::string id = record ? record->GetString("SettingsID", "") : std::string();
        try {
            if (!record) throw Exception("The record is not a value list");
            std::unique_ptr<TDriverSettings> settings = TDriverSettings::CreateFrom<TDriverSettings>(record.get(), false, true);
            const uint8_t type =
                options_.DriverManager->FindDriver(settings->GetDriverPackageFn(), settings->GetDriverID()).GetDriverType();
            // Bit n of the mask admits type n, so type 2 needs the bit with value 4. The mask has
            // eight bits, hence types from 8 up never match.
            if (type < 8 && (TypeMask & (1u << type)) != 0) List.insert(List.begin(), std::move(settings));
        } catch (const std::exception& e) {
            ShowErrorMsg(Format(Storage == dcsUser ? "Error loading user driver configuration '%s'"
                                                   : "Error loading common driver configuration '%s'",
                                id) +
                         "\r\n\r\n" + e.what());
            stored->Delete(i);
            removed = true;
        }
    }
    // Written back once, after the loop, and only when a record was deleted.
    if (removed) StoreDriverConfigurations(Storage, stored.get());
}

IntfPtr<IDriver> TObAppCore::LoadDriver(const std::string& PackageFn, const std::string& DriverId,
                                        const TDriverSettings* Settings, bool RaiseOnError)
{
    // The stage request is inside the try too, so with RaiseOnError false a failure to open the
    // manager also ends in an empty pointer.
    try {
        RequestStage(StageDriverManager);
        IntfPtr<IDriver> driver = Drivers().FindDriver(PackageFn, DriverId).LoadPackageDriver();
        if (driver && Settings) {
            IntfPtr<IPersistentValues> values = driver->GetDriverSettings();
            if (values) values->Assign(Settings->Values().get(), false);
        }
        return driver;
    } catch (const std::exception&) {
        if (RaiseOnError) throw;
        return {};
    }
}

IntfPtr<IDriver> TObAppCore::GetDriver(const TDriverSettings& Settings, bool RaiseOnError)
{
    return LoadDriver(Settings.GetDriverPackageFn(), Settings.GetDriverID(), &Settings, RaiseOnError);
}

IntfPtr<IDriver> TObAppCore::GetDriverByName(const std::string& PackageFn, const std::string& DriverId,
                                             bool RaiseOnError)
{
    // Null settings make LoadDriver skip the assignment, so no stored values are applied to the
    // driver.
    return LoadDriver(PackageFn, DriverId, nullptr, RaiseOnError);
}

bool TObAppCore::CanConfigureDriver(TDriverSettings& Configuration)
{
    return options_.DriverManager && options_.DriverManager->CanConfigureDriver(Configuration);
}

std::vector<TObAppCore::TInstalledDriver> TObAppCore::ListInstalledDrivers(uint8_t TypeMask)
{
    RequestStage(StageDriverManager);
    std::vector<TInstalledDriver> drivers;
    // The registered drivers are read through the concrete class; a null manager or another
    // implementation fails the cast and gives an empty list.
    auto* manager = dynamic_cast<TDriverManager*>(options_.DriverManager);
    if (manager == nullptr) return drivers;
    for (int32_t i = 0; i < manager->RegisteredCount(); ++i) {
        const TRegisteredDriver& driver = manager->Registered(i);
        if (driver.DriverType < 8 && (TypeMask & (1u << driver.DriverType)) != 0)
            drivers.push_back({driver.Description, driver.PackageFn, driver.DriverId});
    }
    return drivers;
}

bool TObAppCore::ConfigureDriver(QWidget* Parent, TDriverSettings& Configuration)
{
    return options_.DriverManager && options_.DriverManager->ConfigureDriver(Parent, Configuration);
}

int32_t TObAppCore::IndexOfPackage(const std::string& PackageFn)
{
    RequestStage(StageDriverManager);
    return Drivers().IndexOfPackage(PackageFn);
}

int32_t TObAppCore::IndexOfDriver(const std::string& PackageFn, const std::string& DriverId)
{
    RequestStage(StageDriverManager);
    return Drivers().IndexOfDriver(PackageFn, DriverId);
}

std::string TObAppCore::GetPackagePath(const std::string& FileName)
{
    RequestStage(StageDriverManager);
    return Drivers().GetPackagePath(FileName);
}

}  // namespace orbenta
