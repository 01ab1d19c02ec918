// The driver-package host with real test packages: shared libraries built by the test tree,
// copied into a package folder of their own and loaded through the program's plug-in loader, with
// the registration cache in the user's local values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "acquisition/packages/DriverManager.h"
#include "foundation/settings/LocalSettingsMgr.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/settings/SettingsFolders.h"
#include "model/records/AcquisitionValues.h"
#include "platform/rtl/StringList.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::TTempFolder;

// A package folder holding copies of the built test packages under the names given.
class TPackageFolder {
public:
    TPackageFolder() : folder_("drvplugins") {}
    // Copies the built library Probe + ".so" into the folder under the name As and returns the
    // full path, which the tests need for the expected error texts. One library may be installed
    // under several names, and each copy is then a package of its own.
    std::string Install(const std::string& Probe, const std::string& As)
    {
        const std::string path = folder_.PathOf(As);
        fs::copy_file(fs::path(OB_DRV_PROBE_DIR) / (Probe + ".so"), path, fs::copy_options::overwrite_existing);
        // The mode is set outright, so it does not depend on that of the built file. Owner write
        // permission is needed by the test that later overwrites its copy.
        fs::permissions(path, fs::perms(0755));
        return path;
    }
    std::string Path() const { return folder_.Path().string(); }
    std::string PathOf(const std::string& Name) const { return folder_.PathOf(Name); }

private:
    TTempFolder folder_;
};

// Each test gets a new fixture with an empty package folder. The manager is left inactive by
// SetUp, so a test first installs packages and, where wanted, saves a prepared cache, and only
// then calls SetActive(true).
class DriverManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.SetActive(true);
        manager.SetPackageFolder(packages.Path());
    }

    // Asks for the user's registration cache anew on each call, so a test sees what the latest
    // activation left there. The tests use the result without a null check and therefore call this
    // only after an activation.
    IntfPtr<IPersistentValues> UserCache()
    {
        IntfPtr<IPersistentValues> cache;
        values.LoadUser(RegisteredPackagesName, cache);
        return cache;
    }
    // "id=type" of every registered driver, in order.
    std::vector<std::string> Registered()
    {
        std::vector<std::string> list;
        // The order is kept because other tests rely on it: ProbeVideo is expected at index 1 and
        // ProbeBoth at index 2.
        for (int32_t i = 0; i < manager.RegisteredCount(); ++i)
            list.push_back(manager.Registered(i).DriverId + "=" + std::to_string(manager.Registered(i).DriverType));
        return list;
    }
    // An up-to-date cache entry for the listed file FileName with one video driver Driver.
    void CacheEntry(IPersistentValues& Cache, const std::string& FileName, const std::string& Driver)
    {
        // A listing of its own supplies size and time, so the values come from the same kind of
        // scan that the manager compares them with, and the manager under test is not touched
        // before its activation.
        TDriverPackageManager listing(nullptr);
        listing.SetFolder(packages.Path());
        listing.Scan();
        const TDriverPackageItem* item = listing.FindPackage(FileName);
        if (item == nullptr) {
            ADD_FAILURE() << FileName << " is not listed";
            // ADD_FAILURE only records the failure and does not leave the method, so this return
            // keeps the null item from being used below.
            return;
        }
        // The layout is file name, then PackageSize, PackageTime and RegisteredDrivers, then one
        // list per driver ID. In a new cache these lists do not exist yet; the GetValues calls
        // supply them.
        const IntfPtr<IPersistentValues> entry = Cache.GetValues(FileName, false);
        entry->SetCardinal("PackageSize", item->Size);
        entry->SetDateTime("PackageTime", item->Time);
        // Only the type is stored for the driver. dtVideoAcquire is 3, so an entry for
        // "FromCommon" is later registered as "FromCommon=3".
        entry->GetValues("RegisteredDrivers", false)->GetValues(Driver, false)->SetInteger("DriverType", dtVideoAcquire);
    }
    // Failed or refused packages are logged at level 3, a package without a data version at level
    // 2.
    std::vector<std::string> Texts(int32_t Level) { return core.LogsAt(Level); }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. values takes the address of settings, and manager takes values, so each must be
    // built before its user and outlive it.
    testing_support::TSettingsFolders folders;
    TCoreTestDouble core;
    TLocalSettingsMgr settings{"O3"};
    TLocalPersistentValuesMgr values{&settings, false};
    TPackageFolder packages;
    TDriverManager manager{values, nullptr};
};

// What a copy of the probe library registers when it is asked itself, in registration order.
// Cached entries in the tests use other names or fewer drivers, so a comparison with this list
// tells the two sources apart.
const std::vector<std::string> ProbeDrivers = {"ProbeImage=2", "ProbeVideo=3", "ProbeBoth=2"};

TEST_F(DriverManagerTest, RegistrationIsTakenFromTheCacheWhileSizeAndTimeAreEqual)
{
    const std::string path = packages.Install("ObDrvAcqProbe", "ObDrvAcqProbe.so");
    // The same working library under another kind of name: the count of 1 below shows that the
    // file name alone keeps it out of the list.
    packages.Install("ObDrvAcqProbe", "NotAPackage.so");
    manager.SetActive(true);
    ASSERT_TRUE(manager.IsActive());
    // A driver of both kinds counts as a still-image driver.
    EXPECT_EQ(ProbeDrivers, Registered());
    EXPECT_EQ(1, manager.PackageManager().GetCount());
    // There was no cache yet, so the package had to be loaded to learn its drivers.
    EXPECT_TRUE(manager.PackageManager().GetItem(0).IsLoaded());
    EXPECT_TRUE(Texts(3).empty());
    const IntfPtr<IPersistentValues> entry = UserCache()->GetValues("ObDrvAcqProbe.so", false);
    EXPECT_EQ(fs::file_size(path), entry->GetCardinal("PackageSize", 0));
    EXPECT_EQ("Probe live video",
              entry->GetValues("RegisteredDrivers", false)->GetValues("ProbeVideo", false)->GetString("DriverDescription", ""));
    // Deactivating empties the registration but not the saved cache, which the next activation
    // starts from.
    manager.SetActive(false);
    EXPECT_EQ(0, manager.RegisteredCount());

    // The same size and time: the drivers come from the cache and the file is not even opened
    // as a library (it is none any more).
    const auto time = fs::last_write_time(path);
    // Time and size are read before the file is rewritten, since truncating it changes both.
    const auto size = fs::file_size(path);
    // The stream is a temporary and is closed at the end of this statement. A stream still open
    // could write its buffer later and change the time again after it has been put back.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, 'x');
    fs::last_write_time(path, time);
    manager.SetActive(true);
    EXPECT_EQ(ProbeDrivers, Registered());
    EXPECT_FALSE(manager.PackageManager().GetItem(0).IsLoaded());
    EXPECT_TRUE(Texts(3).empty());
    // Using a driver opens the file, which fails once, reported once.
    EXPECT_FALSE(manager.FindDriver("ObDrvAcqProbe.so", "ProbeImage").LoadPackageDriver());
    ASSERT_EQ(1u, Texts(3).size());
    // Only the start is compared, because the rest is the system loader's own text.
    EXPECT_TRUE(Texts(3)[0].starts_with("Error loading driver package: " + path + "\r\n\r\n"));
    manager.SetActive(false);

    // Another time with the same size: the package is loaded again, fails, and leaves the cache.
    fs::last_write_time(path, time + std::chrono::seconds(5));
    manager.SetActive(true);
    EXPECT_TRUE(Registered().empty());
    // The log keeps the earlier entry: the first came from using the driver, the second from this
    // activation.
    ASSERT_EQ(2u, Texts(3).size());
    EXPECT_TRUE(Texts(3)[1].starts_with("Error loading driver package: " + path + "\r\n\r\n"));
    EXPECT_FALSE(UserCache()->HasValue("ObDrvAcqProbe.so"));
}

TEST_F(DriverManagerTest, DataVersionDecidesWhetherAPackageIsTaken)
{
    const std::string noVersion = packages.Install("ObDrvAcqProbeNoVersion", "ObDrvAcqOld.so");
    const std::string major2 = packages.Install("ObDrvAcqProbeMajor2", "ObDrvAcqNext.so");
    manager.SetActive(true);
    // The lower-case name shows that packages are found without regard to case. Without a version
    // function the package counts as version 1.100 and is taken, with only a notice.
    TDriverPackageItem* old = manager.PackageManager().FindPackage("obdrvacqold.so");
    ASSERT_NE(nullptr, old);
    EXPECT_EQ(1, old->Major);
    EXPECT_EQ(100, old->Minor);
    EXPECT_EQ(std::vector<std::string>{"GetObDataVersion not present in driver package: " + noVersion}, Texts(2));
    EXPECT_EQ(ProbeDrivers, Registered());
    EXPECT_EQ(std::vector<std::string>{"Error loading driver package from file " + major2 +
                                       "\r\n\r\nMajor data version (2) is not equal to major data version of "
                                       "application (1)"},
              Texts(3));
    // Refused, it is not left loaded, and it is tried again at the next activation.
    EXPECT_FALSE(manager.PackageManager().FindPackage("ObDrvAcqNext.so")->IsLoaded());
    EXPECT_FALSE(UserCache()->HasValue("ObDrvAcqNext.so"));
    EXPECT_TRUE(UserCache()->HasValue("ObDrvAcqOld.so"));
}

TEST_F(DriverManagerTest, ALoadRequestedForADriverRaisesTheRefusal)
{
    // Registered from a cache entry that matches the file, then refused when a driver is used.
    const std::string path = packages.Install("ObDrvAcqProbeMajor2", "ObDrvAcqProbe.so");
    IntfPtr<IPersistentValues> cache = PvFactory().CreateValues("");
    CacheEntry(*cache, "ObDrvAcqProbe.so", "ProbeVideo");
    // The cache must be saved before the activation, which is when it is read.
    values.SaveUser(RegisteredPackagesName, cache.get());
    manager.SetActive(true);
    // One driver instead of three shows that the package was not asked; loading it now would have
    // been refused and left nothing registered.
    ASSERT_EQ(std::vector<std::string>{"ProbeVideo=3"}, Registered());
    TRegisteredDriver& driver = manager.FindDriver("ObDrvAcqProbe.so", "probevideo");
    // Here the refusal is thrown, while the same refusal during activation is only logged.
    // MessageOf catches it and returns its text.
    EXPECT_EQ("Error loading driver package from file " + path +
                  "\r\n\r\nMajor data version (2) is not equal to major data version of application (1)",
              testing_support::MessageOf([&] { driver.LoadPackageDriver(); }));
    EXPECT_FALSE(driver.Item.IsLoaded());
}

TEST_F(DriverManagerTest, TheCommonCacheServesAUserWithoutOne)
{
    packages.Install("ObDrvAcqProbe", "ObDrvAcqProbe.so");
    IntfPtr<IPersistentValues> common = PvFactory().CreateValues("");
    // The probe library has no driver of this name, so finding it registered proves that the
    // common cache was used.
    CacheEntry(*common, "ObDrvAcqProbe.so", "FromCommon");
    common->GetValues("ObDrvAcqGone.so", false);
    values.SaveCommon(RegisteredPackagesName, common.get());

    manager.SetActive(true);
    EXPECT_EQ(std::vector<std::string>{"FromCommon=3"}, Registered());
    EXPECT_FALSE(manager.PackageManager().GetItem(0).IsLoaded());
    // The user's copy lost the package that is not in the folder.
    EXPECT_TRUE(values.UserFileExists(RegisteredPackagesName));
    EXPECT_FALSE(UserCache()->HasValue("ObDrvAcqGone.so"));
    EXPECT_TRUE(UserCache()->HasValue("ObDrvAcqProbe.so"));
}

TEST_F(DriverManagerTest, ADamagedCacheEntryAsksThePackageAgain)
{
    packages.Install("ObDrvAcqProbe", "ObDrvAcqProbe.so");
    packages.Install("ObDrvAcqProbe", "ObDrvAcqCopy.so");
    IntfPtr<IPersistentValues> cache = PvFactory().CreateValues("");
    // "Stale" itself is well formed. If only the broken entry beside it were skipped, it would be
    // registered and the count would be 1 + 3 = 4.
    CacheEntry(*cache, "ObDrvAcqProbe.so", "Stale");
    // Up to date by size and time, but a driver entry that is no list.
    cache->GetValues("ObDrvAcqProbe.so", false)->GetValues("RegisteredDrivers", false)->SetString("Broken", "x");
    cache->SetString("ObDrvAcqCopy.so", "not a list");
    values.SaveUser(RegisteredPackagesName, cache.get());
    manager.SetActive(true);
    // Two copies with three drivers each: one bad driver entry discards everything cached for that
    // package.
    EXPECT_EQ(6, manager.RegisteredCount());
    EXPECT_EQ(-1, manager.IndexOfDriver("ObDrvAcqProbe.so", "Stale"));
    EXPECT_TRUE(core.LogsAt(3).empty());
    EXPECT_TRUE(UserCache()->GetValues("ObDrvAcqCopy.so", false)->HasValue("PackageSize"));
}

TEST_F(DriverManagerTest, FindingADriverNamesWhatIsMissing)
{
    packages.Install("ObDrvAcqProbe", "ObDrvAcqProbe.so");
    manager.SetActive(true);
    struct TCase {
        std::string Package, Driver, Message;
    };
    const std::vector<TCase> cases = {
        {"", "ProbeVideo", "Error finding driver: Package filename is empty"},
        {"ObDrvAcqProbe.so", "", "Error finding driver: Driver ID is empty"},
        {"ObDrvAcqOther.so", "ProbeVideo", "Error finding driver: Package 'ObDrvAcqOther.so' does not exist"},
        {"ObDrvAcqProbe.so", "Nothing",
         "Error finding driver: Driver 'Nothing' in package 'ObDrvAcqProbe.so' does not exist"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Message, testing_support::MessageOf([&] { manager.FindDriver(c.Package, c.Driver); }));
        TRegisteredDriver* found = nullptr;
        // The same input that makes FindDriver throw gives a plain false here.
        EXPECT_FALSE(manager.FindRegistered(c.Package, c.Driver, found));
    }
    // Both names are matched without regard to case, and the driver keeps the spelling its package
    // gave it.
    EXPECT_EQ("ProbeBoth", manager.FindDriver("OBDRVACQPROBE.SO", "probeboth").DriverId);
    EXPECT_EQ(2, manager.IndexOfDriver("ObDrvAcqProbe.so", "PROBEBOTH"));
    EXPECT_EQ(0, manager.IndexOfPackage("obdrvacqprobe.so"));
    // Only the file name of the given path counts, and the file need not exist.
    EXPECT_EQ(packages.Path() + "/ObDrvAcqX.so", manager.GetPackagePath("/elsewhere/ObDrvAcqX.so"));
}

TEST_F(DriverManagerTest, ChoicesListTheDriversOfTheWantedTypes)
{
    packages.Install("ObDrvAcqProbe", "ObDrvAcqProbe.so");
    manager.SetActive(true);
    TStringList names;
    int32_t index = 0;
    // The last two arguments name the current choice, and index receives its place in names, not
    // among the registered drivers: ProbeVideo is registered at 1 but stands at 0 here.
    manager.FillDriverChoices(DriverTypeBit(dtVideoAcquire), names, index, "probevideo", "OBDRVACQPROBE.so");
    EXPECT_EQ(std::vector<std::string>{"Probe live video"}, testing_support::Items(names));
    EXPECT_EQ(0, index);
    EXPECT_EQ(&manager.Registered(1), names.Objects(0));
    names.Clear();
    // The current choice is a video driver and so is not in this list; index goes from 0 to -1.
    manager.FillDriverChoices(DriverTypeBit(dtImageAcquire), names, index, "ProbeVideo", "ObDrvAcqProbe.so");
    EXPECT_EQ((std::vector<std::string>{"Probe still images", "Probe images and video"}), testing_support::Items(names));
    EXPECT_EQ(-1, index);
    names.Clear();
    // Three drivers match, but their package is listed once.
    manager.FillPackageChoices(DriverTypeBit(dtImageAcquire) | DriverTypeBit(dtVideoAcquire), names, index,
                               "obdrvacqprobe.so");
    EXPECT_EQ(std::vector<std::string>{"ObDrvAcqProbe.so"}, testing_support::Items(names));
    EXPECT_EQ(0, index);
    names.Clear();
    manager.FillPackageChoices(DriverTypeBit(dtCtImageMgr), names, index, "ObDrvAcqProbe.so");
    EXPECT_EQ(0, names.Count());
    EXPECT_EQ(-1, index);
}

TEST_F(DriverManagerTest, ConfiguringTakesBackOnlyConfirmedChanges)
{
    packages.Install("ObDrvAcqProbe", "ObDrvAcqProbe.so");
    manager.SetActive(true);
    const IntfPtr<IDriver> driver = manager.FindDriver("ObDrvAcqProbe.so", "ProbeImage").LoadPackageDriver();
    ASSERT_TRUE(driver);
    // The package settings are the test's way to steer the probe: "Answer" is what its dialog
    // chooses, "Confirm" whether the choice is accepted, and "Calls" records what was asked of it.
    driver->GetPackageSettings()->SetString("Answer", "chosen");
    auto configuration = TDriverSettings::Create();
    configuration->SetDriverPackageFn("ObDrvAcqProbe.so");
    configuration->SetDriverID("ProbeImage");
    configuration->SetSettingsID("room-1");
    EXPECT_TRUE(manager.CanConfigureDriver(*configuration));
    EXPECT_TRUE(manager.ConfigureDriver(nullptr, *configuration));
    // The dialog saw the configuration and its choice came back.
    EXPECT_EQ("Configure room-1", driver->GetPackageSettings()->GetString("Calls", ""));
    EXPECT_EQ("chosen", configuration->Values()->GetString("ProbeChoice", ""));

    driver->GetPackageSettings()->SetString("Answer", "cancelled");
    driver->GetPackageSettings()->SetBoolean("Confirm", false);
    EXPECT_FALSE(manager.ConfigureDriver(nullptr, *configuration));
    // The value is still that of the first, confirmed call, not "cancelled".
    EXPECT_EQ("chosen", configuration->Values()->GetString("ProbeChoice", ""));

    // A video driver has no dialog; an unknown driver is reported.
    configuration->SetDriverID("ProbeVideo");
    EXPECT_FALSE(manager.CanConfigureDriver(*configuration));
    configuration->SetDriverID("Nothing");
    // ConfigureDriver logs the text that FindDriver would throw and returns false.
    EXPECT_FALSE(manager.ConfigureDriver(nullptr, *configuration));
    EXPECT_EQ(std::vector<std::string>{"Error finding driver: Driver 'Nothing' in package 'ObDrvAcqProbe.so' does not exist"},
              Texts(3));
}

TEST_F(DriverManagerTest, OnlyAnotherFolderUnloadsThePackages)
{
    packages.Install("ObDrvAcqProbe", "ObDrvAcqProbe.so");
    TDriverPackageManager& list = manager.PackageManager();
    ASSERT_EQ(1, list.GetCount());
    ASSERT_TRUE(list.GetItem(0).Load(true));
    // A trailing slash still names the same folder, so the list and the loaded package are kept.
    list.SetFolder(packages.Path() + "/");
    EXPECT_TRUE(list.Scanned());
    EXPECT_TRUE(list.GetItem(0).IsLoaded());
    // A relative folder lies in the installation's library folder, never in the current one.
    list.SetFolder("Drivers");
    EXPECT_FALSE(list.Scanned());
    EXPECT_EQ((fs::path(ProgramLibraryFolder()) / "Drivers").lexically_normal().string(), list.Folder());
    // An empty folder name stands for the library folder itself.
    list.SetFolder("");
    EXPECT_EQ(fs::path(ProgramLibraryFolder()).lexically_normal().string(), list.Folder());
}

}  // namespace
}  // namespace orbenta
