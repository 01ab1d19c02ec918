// What driver packages and the rest of the program reach through the core: the package host
// table under its identities, named values (which open the local settings first), driver
// configurations and the driver-package settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/AppIntfForDriverPackages.h"
#include "app/tests/core/DriverManagerDouble.h"
#include "app/core/ObAppCore.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "foundation/values/PersistentValues.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/WindowPositions.h"
#include "model/tests/storage_api/StorageTestSupport.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::TDriverManagerDouble;

using TSettingsMgrDouble = TSettingsMgrTestDouble;

// Stands in for the program's core and keeps the errors it logs, so a test can compare their exact
// text or show that none was logged.
class TPackageRecordingCore : public TObAppCore {
public:
    // The fixture owns the core through a unique_ptr, so counting is switched off and interface
    // references taken and released on it do not decide its lifetime.
    explicit TPackageRecordingCore(TObAppCoreOptions Options) : TObAppCore(std::move(Options)) { SetRefCounting(false); }
    void LogMessage(const std::string& Text, int32_t Kind, bool, int32_t Severity) override
    {
        // Keeps messages of kind 0 with severity 3 and drops the rest without passing them to the
        // base class. An empty Errors therefore says nothing about messages of another kind or
        // severity.
        if (Kind == 0 && Severity == 3) Errors.push_back(Text);
    }
    // Texts in the order they were logged. A test that checks several steps clears the list
    // between them.
    std::vector<std::string> Errors;
};

// Gives each test a core whose folders, settings manager and driver manager all belong to the
// fixture. What one core stores can be read by a second core in the same test, because those parts
// outlive the core.
class PackageHostTest : public testing_support::StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // The folder variables are set before the core is made, so that paths derived from them
        // lie in the temporary folder. The last argument, 1, replaces a value the environment
        // already holds.
        setenv("XDG_DATA_HOME", temp.PathOf("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", temp.PathOf("config").c_str(), 1);
        setenv("ORBENTA_COMMON_DATA", temp.PathOf("common").c_str(), 1);
        // The settings manager is a global pointer. The old one is remembered here so that
        // TearDown can put it back, and the double is in place before the core is built.
        previousSettings = ObSettingsMgr;
        ObSettingsMgr = &settings;
        core = NewCore();
    }
    void TearDown() override
    {
        // The core goes first, while the global still points at the double, so nothing it does on
        // its way out reaches the previous settings manager.
        core.reset();
        ObSettingsMgr = previousSettings;
        StorageTest::TearDown();
    }
    // Also called within a test to imitate a restart of the program: the first core is reset, then
    // a second one is made over the same settings and the same driver double.
    std::unique_ptr<TPackageRecordingCore> NewCore()
    {
        TObAppCoreOptions options;
        // Lent as a plain pointer; the fixture keeps ownership. Both cores of a restart test thus
        // write to one list of calls.
        options.DriverManager = &drivers;
        options.InstallServices = nullptr;  // the fixture installed the test backend
        options.PrepareDefaultDatabase = nullptr;
        options.DefaultServerFolder = "";
        auto made = MakeOwned<TPackageRecordingCore>(options);
        made->SetSettingsProfile("O3");
        return made;
    }
    template <class I>
    IntfPtr<I> Host(const TGUID& IID)
    {
        void* intf = nullptr;
        if (ApplicationBaseCore->ApplicationLog->QueryInterface(IID, &intf) != S_OK) return {};
        // A successful QueryInterface has already added a reference for the caller. Adopt takes
        // that one over; adding another would leave a reference that is not released.
        return IntfPtr<I>::Adopt(static_cast<I*>(intf));
    }
    // Builds settings in memory without storing them. An empty ID makes AddDriverSettings assign
    // one, while updating and deleting refuse it.
    std::unique_ptr<TDriverSettings> Settings(const std::string& ID, const std::string& Driver)
    {
        auto s = TDriverSettings::Create();
        s->SetSettingsID(ID);
        s->SetDriverID(Driver);
        return s;
    }

    testing_support::TTempFolder temp{"package-host"};
    TSettingsMgrDouble settings;
    IObSettingsMgr* previousSettings = nullptr;
    TDriverManagerDouble drivers;
    // Declared last, so it would be destroyed before the drivers, settings and folder it uses even
    // without the reset in TearDown.
    std::unique_ptr<TPackageRecordingCore> core;
};

// The identities must lead to one and the same object, which is why raw addresses are compared and
// not just the results of calls.
TEST_F(PackageHostTest, EveryIdentityOfTheTableGivesTheSameOperations)
{
    IntfPtr<IAppIntfForDriverPackagesEx> table = Host<IAppIntfForDriverPackagesEx>(IAppIntfForDriverPackagesEx::IID);
    ASSERT_TRUE(table);
    for (const TGUID& iid : {IAppIntfForDriverPackagesEx::IID_Notify, IAppIntfForDriverPackagesEx::IID_DriverSettings,
                             IAppIntfForDriverPackagesEx::IID_Unused}) {
        EXPECT_EQ(table.get(), Host<IAppIntfForDriverPackagesEx>(iid).get());
    }
    IntfPtr<IAppIntfForDriverPackages> basic = Host<IAppIntfForDriverPackages>(IAppIntfForDriverPackages::IID);
    ASSERT_TRUE(basic);

    TObAppInfo info{};
    basic->GetAppInfo(info);
    TObAppInfo expected = AppInfoOf(ProgramVersion());
    // Compares the raw bytes of both structs, which works for plain data. The braces at the
    // declaration of info zero it first, so a field that GetAppInfo left out would show up as a
    // difference.
    EXPECT_EQ(0, std::memcmp(&expected, &info, sizeof info));
    IntfPtr<IApplicationLog> log;
    basic->GetApplicationLog(log);
    EXPECT_EQ(ApplicationBaseCore->ApplicationLog.get(), log.get());
    EXPECT_EQ(GlobalLangManager->GetLocaleId(), basic->GetLanguageLcid());
    EXPECT_EQ(table->GetLanguageLcid(), table->GetLocaleId());
    // The joined text is empty exactly when both parts are, so one check covers two calls.
    EXPECT_EQ("", table->QueryText1() + table->QueryText3());
    EXPECT_EQ(SystemFolderPath(TSystemFolder::CommonData) + "/CtStore", table->QueryText2()) << "the CT stores' folder";
    EXPECT_TRUE(table->IsFunctionAllowed(1500, 0));  // roles are not in force before the database opens
}

TEST_F(PackageHostTest, NamedValuesOpenTheLocalSettingsFirst)
{
    IntfPtr<IAppIntfForDriverPackagesEx> table = Host<IAppIntfForDriverPackagesEx>(IAppIntfForDriverPackagesEx::IID);
    IntfPtr<IPersistentValues> values = TPersistentValues::Create("");
    values->SetString("Port", "COM3");
    // Guards the test's point: if the settings were open already, the stage checked after the call
    // would prove nothing.
    ASSERT_EQ(StageNothing, core->GetStage());
    table->SetCommonValues("Sensor", values.get());
    EXPECT_EQ(StageLocalSettings, core->GetStage());

    IntfPtr<IPersistentValues> common, user;
    table->GetCommonValues("Sensor", common);
    // Asking for values that were not stored still yields an object, one with a count of 0.
    // Whether a name is stored has to be asked with UserValuesExist, and the last check shows that
    // this read did not create the entry.
    table->GetUserValues("Sensor", user);
    EXPECT_EQ("COM3", common->GetString("Port", ""));
    EXPECT_EQ(0, user->GetCount());
    EXPECT_TRUE(core->CommonValuesExist("Sensor"));
    EXPECT_FALSE(core->UserValuesExist("Sensor"));
}

TEST_F(PackageHostTest, DriverConfigurationsAreAddedFoundUpdatedAndDeleted)
{
    auto first = Settings("", "DRV1");
    // The new ID is written back into the settings passed in, which is how the caller learns it.
    core->AddDriverSettings(*first, dcsCommon);
    const std::string id = first->GetSettingsID();
    // 32 hexadecimal digits, 4 dashes and 2 braces make 38 characters.
    ASSERT_EQ(38u, id.size());  // a GUID text with braces and dashes
    EXPECT_EQ('{', id.front());
    core->AddDriverSettings(*Settings("{B}", "DRV2"), dcsCommon);

    auto loaded = TDriverSettings::Create();
    ASSERT_TRUE(core->LoadDriverConfiguration("{b}", dcsCommon, *loaded));  // letter case ignored
    EXPECT_EQ("DRV2", loaded->GetDriverID());
    // The same ID in another storage is not found: the storages are searched separately.
    EXPECT_FALSE(core->LoadDriverConfiguration("{B}", dcsUser, *loaded));

    // A package updates through the common storage; the exact id matches.
    IntfPtr<IAppIntfForDriverPackagesEx> table = Host<IAppIntfForDriverPackagesEx>(IAppIntfForDriverPackagesEx::IID);
    table->UpdateCommonDriverSettings(Settings(id, "DRV1-new")->Values().get());
    // Loading ignores letter case, but updating does not. '{b}' matches no record, so '{B}' must
    // still hold DRV2 below, and the missing match is not logged as an error.
    core->UpdateDriverSettings(*Settings("{b}", "ignored"), dcsCommon);
    ASSERT_TRUE(core->LoadDriverConfiguration(id, dcsCommon, *loaded));
    EXPECT_EQ("DRV1-new", loaded->GetDriverID());
    ASSERT_TRUE(core->LoadDriverConfiguration("{B}", dcsCommon, *loaded));
    EXPECT_EQ("DRV2", loaded->GetDriverID());

    // The ID alone picks the record to delete; the driver name is left empty here.
    core->DeleteDriverSettings(*Settings(id, ""), dcsCommon);
    EXPECT_FALSE(core->LoadDriverConfiguration(id, dcsCommon, *loaded));
    EXPECT_TRUE(core->LoadDriverConfiguration("{B}", dcsCommon, *loaded));

    // The third storage is not kept: adding there stores nothing.
    core->AddDriverSettings(*Settings("{C}", "DRV3"), dcsThird);
    // dcsThird is a known storage that holds nothing, so the load fails quietly. An unknown number
    // such as 7 also makes the load return false, but logs an error.
    EXPECT_FALSE(core->LoadDriverConfiguration("{C}", dcsThird, *loaded));
    EXPECT_TRUE(core->Errors.empty());
}

// Updating and deleting raise their errors to the caller, while loading returns false and logs the
// cause.
TEST_F(PackageHostTest, DriverConfigurationErrorsNameTheirCause)
{
    auto noId = Settings("", "DRV");
    EXPECT_EQ("Cannot update driver settings without an ID", MessageOf([&] { core->UpdateDriverSettings(*noId, 1); }));
    EXPECT_EQ("Cannot delete driver settings without an ID", MessageOf([&] { core->DeleteDriverSettings(*noId, 1); }));
    // The ID is filled in here so that the call gets past the ID check and reaches the storage
    // check.
    EXPECT_EQ("Unable to update driver settings: storage id '7' unknown",
              MessageOf([&] { core->UpdateDriverSettings(*Settings("{A}", ""), 7); }));
    auto loaded = TDriverSettings::Create();
    EXPECT_FALSE(core->LoadDriverConfiguration("{A}", 7, *loaded));
    // Comparing the whole list also shows that the errors raised above were not logged as well.
    EXPECT_EQ(std::vector<std::string>{"Error loading driver configuration '{A}'\r\n\r\nUnknown configuration storage '7'"},
              core->Errors);
}

// Configurations are listed by the type of their registered driver, in stored order; those whose
// driver is not registered are reported and dropped from the store.
TEST_F(PackageHostTest, DriverConfigurationsAreListedByTheirDriversType)
{
    drivers.Register("video.so", "CAM", 3);
    drivers.Register("sensor.so", "XR", 2);
    drivers.Register("odd.so", "ODD", 9);  // a type outside the mask's byte is never listed
    auto add = [&](const std::string& ID, const std::string& Package, const std::string& Driver, int32_t Storage) {
        auto s = Settings(ID, Driver);
        s->SetDriverPackageFn(Package);
        core->AddDriverSettings(*s, Storage);
    };
    add("{A}", "video.so", "CAM", dcsCommon);
    add("{B}", "sensor.so", "XR", dcsCommon);
    add("{C}", "gone.so", "OLD", dcsCommon);
    add("{D}", "VIDEO.SO", "cam", dcsCommon);  // letter case does not matter to the registry
    add("{E}", "odd.so", "ODD", dcsCommon);
    // The same missing driver as '{C}', but in the user storage. The passes over the common
    // storage must leave it alone, so it is reported later, when the user storage is listed.
    add("{U}", "gone.so", "OLD", dcsUser);

    auto ids = [](const std::vector<std::unique_ptr<TDriverSettings>>& List) {
        std::vector<std::string> result;
        for (const auto& s : List) result.push_back(s->GetSettingsID());
        return result;
    };
    std::vector<std::unique_ptr<TDriverSettings>> list;
    list.push_back(TDriverSettings::Create());  // the list is cleared first
    // Bit n of the mask selects driver type n. 1 << 3 is 8 and picks type 3, so '{A}' and '{D}'
    // match, while '{B}' of type 2 has bit 4 and is left out.
    core->GetDriverConfigurations(1 << 3, dcsCommon, list);
    EXPECT_EQ((std::vector<std::string>{"{A}", "{D}"}), ids(list));
    // '{C}' is reported although the mask asks for type 3, because without a registered driver it
    // has no type to compare. '{B}' and '{E}' are left out without an error, since their drivers
    // are known.
    EXPECT_EQ(std::vector<std::string>{"Error loading common driver configuration '{C}'\r\n\r\n"
                                       "Error finding driver: Driver 'OLD' does not exist"},
              core->Errors);

    // The unresolved record is gone from the store; the others stay in their order.
    core->Errors.clear();
    // 0xFF covers types 0 to 7. Type 9 would need bit 512, so '{E}' stays out even of the widest
    // list. No error comes a second time, as '{C}' was dropped by the first pass.
    core->GetDriverConfigurations(0xFF, dcsCommon, list);
    EXPECT_EQ((std::vector<std::string>{"{A}", "{B}", "{D}"}), ids(list));
    EXPECT_TRUE(core->Errors.empty());
    core->GetDriverConfigurations(0, dcsCommon, list);
    EXPECT_TRUE(list.empty());

    core->GetDriverConfigurations(0xFF, dcsUser, list);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(1u, core->Errors.size());
    // A position of 0 means the message starts with this text; the cause after it is not checked
    // here.
    EXPECT_EQ(0u, core->Errors[0].find("Error loading user driver configuration '{U}'"));
    auto loaded = TDriverSettings::Create();
    EXPECT_FALSE(core->LoadDriverConfiguration("{U}", dcsUser, *loaded));
}

// With no manager at hand, an unresolved driver says nothing about its record. The list stays
// empty, but the record must survive, unlike one whose driver a working manager does not know.
TEST_F(PackageHostTest, WithoutADriverManagerNoConfigurationIsListedOrDropped)
{
    // Reset before the new core is built. The assignment below would otherwise construct the
    // second core while the first is still alive, and both would share the global
    // ApplicationBaseCore.
    core.reset();
    TObAppCoreOptions options;
    options.InstallServices = nullptr;
    options.PrepareDefaultDatabase = nullptr;
    core = MakeOwned<TPackageRecordingCore>(options);
    auto s = Settings("{A}", "CAM");
    s->SetDriverPackageFn("video.so");
    core->AddDriverSettings(*s, dcsCommon);

    std::vector<std::unique_ptr<TDriverSettings>> list;
    core->GetDriverConfigurations(0xFF, dcsCommon, list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(core->Errors.empty());
    auto loaded = TDriverSettings::Create();
    EXPECT_TRUE(core->LoadDriverConfiguration("{A}", dcsCommon, *loaded));
    // The flag decides how a failure is told: false gives an empty pointer, true raises the error
    // with its cause.
    EXPECT_FALSE(core->GetDriver(*s, false));
    EXPECT_EQ("The driver manager is not available", MessageOf([&] { core->GetDriver(*s, true); }));
    EXPECT_FALSE(core->ConfigureDriver(nullptr, *s));
}

TEST_F(PackageHostTest, DriversAreFoundLoadedAndGivenTheirConfiguration)
{
    auto& camera = drivers.Register("video.so", "CAM", 3);
    // Hides the fixture's settings manager of the same name for the rest of this test.
    auto settings = Settings("{A}", "cam");
    settings->SetDriverPackageFn("Video.so");
    settings->Values()->SetInteger("Exposure", 40);

    // Finds the driver by package and name regardless of letter case, then hands it the values of
    // the settings. That is how the 40 set above arrives in the driver.
    IntfPtr<IDriver> driver = core->GetDriver(*settings, false);
    ASSERT_TRUE(driver);
    EXPECT_EQ(camera.Driver.get(), driver.get());
    EXPECT_EQ(40, driver->GetDriverSettings()->GetInteger("Exposure", 0));
    EXPECT_EQ("Driver settings", driver->GetDriverSettings()->GetName());  // the values, not the name
    // No stage was requested by the test; looking for a driver brings the core up to the driver
    // manager by itself.
    EXPECT_GE(core->GetStage(), StageDriverManager);

    // By name the driver keeps its own values.
    driver->GetDriverSettings()->SetInteger("Exposure", 7);
    // A lookup by name has no settings to hand over. The 7 written just before must therefore
    // remain, where GetDriver would have put 40 back.
    EXPECT_EQ(camera.Driver.get(), core->GetDriverByName("VIDEO.SO", "CAM", true).get());
    EXPECT_EQ(7, driver->GetDriverSettings()->GetInteger("Exposure", 0));

    // Not registered, or a package that does not load: none, or the error when asked for it.
    EXPECT_FALSE(core->GetDriverByName("video.so", "OTHER", false));
    EXPECT_EQ("Error finding driver: Driver 'OTHER' does not exist",
              MessageOf([&] { core->GetDriverByName("video.so", "OTHER", true); }));
    // The driver stays registered but its package no longer loads, which gives a different error
    // from an unknown driver. The message spells the package as registered, not as the settings
    // do.
    camera.PackageBroken = true;
    EXPECT_FALSE(core->GetDriver(*settings, false));
    EXPECT_EQ("Package 'video.so' could not be loaded", MessageOf([&] { core->GetDriver(*settings, true); }));
    EXPECT_TRUE(core->Errors.empty());

    EXPECT_EQ(0, core->IndexOfPackage("VIDEO.so"));
    // The package is known, but it has no driver of this name, so the result is -1.
    EXPECT_EQ(-1, core->IndexOfDriver("video.so", "XR"));
    EXPECT_EQ("/packages/video.so", core->GetPackagePath("video.so"));
    EXPECT_TRUE(core->ConfigureDriver(nullptr, *settings));
    EXPECT_EQ("configure", drivers.Calls.back());
}

TEST_F(PackageHostTest, AFormsPositionIsKeptInTheUserValuesNamedAfterIt)
{
    TFormPositionInfo form;
    form.Name = "ImagePropsForm";
    form.Left = 2020;
    form.Top = 110;
    form.Width = 300;
    form.Height = 200;
    form.MonitorLeft = 1920;
    // The data model's version, which the program sets at start-up, stamps the stored position.
    const TDataVersion saved = ProgramDataVersion();
    SetProgramDataVersion(1, 101);
    core->StoreFormPosition(form);
    EXPECT_EQ(StageLocalSettings, core->GetStage());

    IntfPtr<IPersistentValues> stored;
    core->GetUserValues("ImagePropsForm", stored);
    IntfPtr<IPersistentValues> position = stored->GetValues("Pos_ImagePropsForm", false);
    ASSERT_TRUE(position);
    // Left is 2020 - 1920 = 100 and Top stays 110. Adding the width of 300 and the height of 200
    // gives a right edge of 400 and a bottom edge of 310.
    EXPECT_EQ((TRect{100, 110, 400, 310}), position->GetRect("Rect"));  // relative to its monitor
    EXPECT_FALSE(core->CommonValuesExist("ImagePropsForm"));

    // Given values take the position and are stored under the form's name, with what they held.
    IntfPtr<IPersistentValues> own = TPersistentValues::Create("");
    own->SetInteger("Zoom", 3);
    form.Name = "Loupe";
    form.WindowState = TWindowState::wsMaximized;
    // The position goes into the given values as a nested entry, so Zoom is stored beside it and
    // not replaced.
    core->StoreFormPosition(form, own.get());
    core->GetUserValues("Loupe", stored);
    EXPECT_EQ(3, stored->GetInteger("Zoom", 0));
    // The window state is stored as a number; wsMaximized is 2.
    EXPECT_EQ(2, stored->GetValues("Pos_Loupe", false)->GetInteger("WindowStates", 0));
    SetProgramDataVersion(saved.Major, saved.Minor);
}

TEST_F(PackageHostTest, DriverPackageSettingsAcceptOnlyTheirOwnClassAndAreKept)
{
    // A bare TObject is assigned but has the wrong class, which separates the class check from the
    // check for null.
    TObject other;
    EXPECT_EQ("Error in TObAppCore.GetSettings: 'Dest' is not assigned",
              MessageOf([&] { core->GetDriverPackageSettings(nullptr); }));
    EXPECT_EQ("Error in TObAppCore.GetSettings: 'Dest' is not a known settings objects",
              MessageOf([&] { core->GetDriverPackageSettings(&other); }));
    EXPECT_EQ("Error in TObAppCore.SetSettings: 'Source' is not assigned",
              MessageOf([&] { core->SetDriverPackageSettings(nullptr); }));
    EXPECT_EQ("Error in TObAppCore.SetSettings: 'Source' is not a known settings objects",
              MessageOf([&] { core->SetDriverPackageSettings(&other); }));

    core->RequestStage(StageDriverManager);
    TObDriverPackageSettings settings;
    settings.DriverPackageDir = "/opt/packages";
    core->SetDriverPackageSettings(&settings);
    // Ends the first core so that the folder has to come back from what was stored, not from
    // memory.
    core.reset();

    core = NewCore();
    core->RequestStage(StageDriverManager);
    // Both cores record into one double. The first three calls belong to the first core and the
    // last two to the second, so a changed folder takes effect when the next core opens the
    // manager.
    EXPECT_EQ((std::vector<std::string>{"folder Drivers", "open", "close", "folder /opt/packages", "open"}), drivers.Calls);
    TObDriverPackageSettings read;
    core->GetDriverPackageSettings(&read);
    EXPECT_EQ("/opt/packages", read.DriverPackageDir);
}

// The core's own driver manager is made from its local values and the table handed to packages,
// climbs and descends with the stages, and goes with the core.
TEST_F(PackageHostTest, AnOwnDriverManagerIsMadeWithTheCoresValuesAndPackageTable)
{
    core.reset();
    // Watches the manager without owning it. The core destroys the manager, so this pointer must
    // not be used after own is reset.
    TDriverManagerDouble* made = nullptr;
    TLocalPersistentValuesMgr* givenValues = nullptr;
    IAppIntfForDriverPackages* givenHost = nullptr;
    std::vector<std::string> calls;
    TObAppCoreOptions options;
    options.InstallServices = nullptr;
    options.PrepareDefaultDatabase = nullptr;
    options.DefaultServerFolder = "";
    // Runs while the core is being constructed, which is why made can be checked right after
    // MakeOwned. Ownership of the manager passes to the core with the return value.
    options.MakeDriverManager = [&](TLocalPersistentValuesMgr& Values, IAppIntfForDriverPackages* Host) {
        givenValues = &Values;
        givenHost = Host;
        auto manager = std::make_unique<TDriverManagerDouble>();
        made = manager.get();
        // The list of calls dies with the manager, so it is copied out at the moment of
        // destruction. Without this the closing call could not be checked.
        made->OnDestroyed = [&calls, made] { calls = made->Calls; };
        return std::unique_ptr<IDriverManager>(std::move(manager));
    };
    auto own = MakeOwned<TPackageRecordingCore>(options);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(&own->LocalValues(), givenValues);
    // The fixture's core is gone here, so Host reaches the table of the new core through the
    // global pointer.
    EXPECT_EQ(Host<IAppIntfForDriverPackages>(IAppIntfForDriverPackages::IID).get(), givenHost);
    made->Register("ObDrvAcqProbe.so", "ProbeVideo", 3);
    own->SetSettingsProfile("O3");
    EXPECT_EQ(0, own->IndexOfDriver("ObDrvAcqProbe.so", "ProbeVideo"));
    // Must come before the check: calls is filled when the core destroys its manager, and stays
    // empty until then.
    own.reset();
    EXPECT_EQ((std::vector<std::string>{"folder Drivers", "open", "close"}), calls);
}

// Record fields reach packages as text under fixed names, so the number 12 is read back as "12".
TEST_F(PackageHostTest, CurrentClinicAndPatientReachPackagesAsValues)
{
    TDentistData clinic;
    clinic.ClinicID = 12;
    TPatientData patient;
    patient.PatientID = "P001";
    patient.FirstName = "Anna";
    patient.LastName = "Berg";
    patient.PatientSrcID = "L-9";
    patient.Gender = "F";
    core->SetCurrentRecords(&clinic, &patient);

    IntfPtr<IAppIntfForDriverPackagesEx> table = Host<IAppIntfForDriverPackagesEx>(IAppIntfForDriverPackagesEx::IID);
    IntfPtr<IPersistentValues> dentist, values;
    table->GetCurrentDentistValues(dentist);
    EXPECT_EQ("12", dentist->GetString("DENTISTID", ""));
    EXPECT_EQ("12", dentist->GetString("DENT_DENTISTLINK", ""));
    table->GetCurrentPatientValues(values);
    EXPECT_EQ("P001", values->GetString("PAT_PATIENTID", ""));
    EXPECT_EQ("Anna", values->GetString("PAT_FIRSTNAME", ""));
    EXPECT_EQ("Berg", values->GetString("PAT_LASTNAME", ""));
    EXPECT_EQ("L-9", values->GetString("PAT_PATIENTLINK", ""));
    // The patient record was given no clinic above; the 12 comes from the clinic set together with
    // it.
    EXPECT_EQ("12", values->GetString("PAT_DENTISTLINK", ""));
    EXPECT_EQ("F", values->GetString("PAT_GENDER", ""));
    // Both records are locals passed by address, so the core is told to have no current records
    // before they go out of scope.
    core->SetCurrentRecords(nullptr, nullptr);
}

}  // namespace
}  // namespace orbenta
