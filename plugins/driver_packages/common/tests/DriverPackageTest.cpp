// The package base as a vendor package uses it: package creation with and without a host, the
// driver list and its search, the driver information built once, the record helpers and the
// display name of a configuration.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "foundation/testing/CoreTestDouble.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"

namespace orbenta::ObDrvAcqBase {
namespace {

using testing::TFakeAppIntf;

// The image is square and of one solid colour, so its width alone tells the button images apart
// and any pixel shows which source was kept.
QImage Filled(int Width, QColor Colour)
{
    QImage image(Width, Width, QImage::Format_RGB32);
    image.fill(Colour);
    return image;
}

// The result of the load isn't reported: data that is no BMP leaves a null image, and the caller's
// pixel comparison then has to catch it. The format is named so that no other encoding is accepted
// by content detection.
QImage Decoded(IHvxMemory* Block)
{
    QImage image;
    image.loadFromData(static_cast<const uchar*>(Block->GetData()), Block->GetSize(), "BMP");
    return image;
}

// An image driver that does nothing but note how InitInfo was called. Its id comes from the
// constructor, so one class can serve as several drivers in a package.
class TRecordingDriver : public TImageAcquireDriver {
public:
    TRecordingDriver(TDriverPackage* Package, std::string Id) : TImageAcquireDriver(Package), id_(std::move(Id)) {}

    std::string GetDescription() override { return "Recording " + id_; }
    std::string GetDriverId() override { return id_; }
    bool CanConfigure() override { return false; }
    bool Configure(TObHandle, TObHandle) override { return false; }
    bool Acquire(TObHandle, TObHandle, IAcquisitionMgr*) override { return false; }
    void InitInfo(bool IsFirst) override
    {
        // The flag is stored on each call, while the modality is added on a first call only; the
        // supported categories would otherwise be touched again on each request for the driver
        // information.
        FirstFlags.push_back(IsFirst);
        if (IsFirst) AddSupportedModality("Intra");
    }

    std::vector<bool> FirstFlags;

private:
    std::string id_;
};

// Adds the alias interface to the recording driver, so that one driver in the package can be found
// under a second name.
class TAliasDriver : public TRecordingDriver, public IDriverIdAlias {
public:
    using TRecordingDriver::TRecordingDriver;
    // This override replaces the inherited answer completely, so the two driver interfaces have to
    // be listed again beside the alias. An interface left out of the list is no longer found by a
    // query, even though the class derives from it.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IDriver, IImageAcquireDriver, IDriverIdAlias>(this, iid, obj);
    }
    // The comparison is exact, unlike the search by driver id: "OldName" matches and "oldname"
    // does not.
    bool IsDriverIdAlias(const std::string& Id) override { return Id == "OldName"; }
};

// A package of two drivers, one plain and one with an alias, which stay reachable through their
// concrete types.
class TTestPackage : public TDriverPackage {
public:
    TTestPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings) : TDriverPackage(AppIntf, Settings)
    {
        // The drivers are made with this package as their owner, and the order of the AddDriver
        // calls fixes their indexes: "Progeny" is 0 and "Renamed" is 1.
        Progeny = MakeIntf<TRecordingDriver>(this, "Progeny");
        Alias = MakeIntf<TAliasDriver>(this, "Renamed");
        AddDriver(Progeny);
        AddDriver(Alias);
    }
    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return true; }
    std::string GetPackageName() override { return "Test package"; }

    // These refer to the same objects as the driver list. The tests use them to reach members that
    // the driver interfaces don't offer, such as FirstFlags, and to compare pointers with what a
    // search returns.
    IntfPtr<TRecordingDriver> Progeny;
    IntfPtr<TAliasDriver> Alias;
};

// GoogleTest builds a new fixture for each test, so each one starts with its own host, an empty
// log and no stored values.
class DriverPackageTest : public ::testing::Test {
protected:
    void SetUp() override { orbenta::testing::TestApp(); }

    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
};

// Missing host: the factory reports the problem in a message box and returns an empty interface
// instead of throwing.
TEST_F(DriverPackageTest, WithoutAHostInterfaceNoPackageIsMadeAndTheErrorNamesTheClass)
{
    // The recorder has to exist before the package is requested, since the box is raised during
    // creation.
    TMessageBoxRecorder boxes;
    EXPECT_FALSE(TDriverPackage::CreatePackage<TTestPackage>(nullptr, nullptr));
    ASSERT_EQ(1u, boxes.Count());
    // The class name in the text is that of the template argument, so a vendor package with this
    // problem can be told from the others.
    EXPECT_EQ("Error creating 'TTestPackage': Application Interface is not defined", boxes.Boxes()[0].Text);
}

TEST_F(DriverPackageTest, ThePackageCopiesTheHostSettingsAndListsItsDriversInCreationOrder)
{
    IntfPtr<IPersistentValues> hostSettings = TPersistentValues::Create(DriverPackageSettingsName);
    // The section carries the driver's id as its name. That is how the port set here turns up
    // below in the package settings of driver 0.
    hostSettings->GetValues("Progeny", false)->SetString("Port", "COM3");
    const IntfPtr<IDriverPackage> package = TDriverPackage::CreatePackage<TTestPackage>(host_.get(), hostSettings.get());
    ASSERT_TRUE(package);
    ASSERT_EQ(2, package->GetDriverCount());
    EXPECT_EQ("Progeny", package->GetDriver(0)->GetDriverId());
    EXPECT_EQ("Renamed", package->GetDriver(1)->GetDriverId());
    // With two drivers the valid indexes are 0 and 1. The first one past the end throws rather
    // than giving an empty interface.
    EXPECT_THROW(package->GetDriver(2), Exception);

    // A separate list: the package's changes do not reach the host's.
    EXPECT_NE(hostSettings.get(), package->GetSettings().get());
    EXPECT_EQ(DriverPackageSettingsName, package->GetSettings()->GetName());
    // The section is reached through the driver, not through the list, which also proves that a
    // driver looks up its own part of the package's copy.
    const IntfPtr<IPersistentValues> section = package->GetDriver(0)->GetPackageSettings();
    EXPECT_EQ("COM3", section->GetString("Port", ""));
    // Writing COM4 into the package's section and still reading COM3 from the host's shows that
    // nested sections are copied too, not shared between the two lists.
    section->SetString("Port", "COM4");
    EXPECT_EQ("COM3", hostSettings->GetValues("Progeny", false)->GetString("Port", ""));
}

// The search compares driver ids without regard to case, and a driver with the alias interface is
// also asked whether it knows the name.
TEST_F(DriverPackageTest, FindDriverIgnoresCaseThenAsksTheAlias)
{
    const IntfPtr<IDriverPackage> intf = TDriverPackage::CreatePackage<TTestPackage>(host_.get(), nullptr);
    // The factory hands out an interface, so the cast goes through GetObject to reach the typed
    // driver members. The reference is valid only as long as intf holds the package.
    auto& package = *static_cast<TTestPackage*>(intf->GetObject());
    // "PROGENY" and "renamed" match an id despite their case. "OldName" equals no id and is found
    // through the alias. "oldname" fails both ways, because the alias compares exactly, and
    // "Kodak" is unknown to both drivers; each of these gives an empty result.
    const struct {
        const char* Id;
        IDriver* Expected;
    } cases[] = {
        {"progeny", package.Progeny.get()},
        {"PROGENY", package.Progeny.get()},
        {"OldName", package.Alias.get()},
        {"renamed", package.Alias.get()},
        {"oldname", nullptr},
        {"Kodak", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Expected, package.FindDriver(c.Id).get()) << c.Id;
}

// Repeated requests return one and the same list, yet the driver gets its InitInfo call every time
// and must use the flag to tell the first from the later ones.
TEST_F(DriverPackageTest, DriverInfoIsBuiltOnceAndInitInfoRunsOnEveryCall)
{
    const IntfPtr<IDriverPackage> intf = TDriverPackage::CreatePackage<TTestPackage>(host_.get(), nullptr);
    TRecordingDriver& driver = *static_cast<TTestPackage*>(intf->GetObject())->Progeny;
    const IntfPtr<IPersistentValues> first = driver.GetDriverInfo();
    EXPECT_EQ(first.get(), driver.GetDriverInfo().get());
    EXPECT_EQ(first.get(), driver.GetDriverInfo().get());
    // Three requests were made, so three flags are expected, and only the first is true.
    EXPECT_EQ((std::vector<bool>{true, false, false}), driver.FirstFlags);
    // One category after three requests: "Intra" was added under the first flag and not again.
    EXPECT_EQ(1, first->GetValues("SupportedCategories", false)->GetCount());
}

// Driver information is deliberately not requested here, so the helpers have nothing to write into
// and must throw, each naming itself in the message.
TEST_F(DriverPackageTest, TheRecordHelpersRefuseBeforeTheInformationExists)
{
    const IntfPtr<IDriverPackage> intf = TDriverPackage::CreatePackage<TTestPackage>(host_.get(), nullptr);
    TRecordingDriver& driver = *static_cast<TTestPackage*>(intf->GetObject())->Progeny;
    TAcquireButtonDef def;
    // Returns the message of the exception instead of letting it out, so all four refusals can be
    // compared as text. A helper that throws nothing yields "no refusal", which shows up as an
    // ordinary mismatch and lets the remaining checks run.
    const auto message = [](const std::function<void()>& Call) {
        try {
            Call();
        } catch (const Exception& e) {
            return e.Message;
        }
        return std::string("no refusal");
    };
    EXPECT_EQ("Error in TImageAcquireDriver.AddDefButton: Must be called in InitInfo method",
              message([&] { driver.AddDefButton(def, Filled(16, Qt::red), "Intra", "", "", false); }));
    EXPECT_EQ("Error in TImageAcquireDriver.AddSupportedModality: Must be called in InitInfo method",
              message([&] { driver.AddSupportedModality("Pan"); }));
    EXPECT_EQ("Error in TImageAcquireDriver.SetDefaultIntraRotation: Must be called in InitInfo method",
              message([&] { driver.SetDefaultIntraRotation({}, 0, 0); }));
    EXPECT_EQ("Error in TImageAcquireDriver.SetDefNoiseFilter: Must be called in InitInfo method",
              message([&] { driver.SetDefNoiseFilter("Intra", 1.5); }));
}

// Images of a button are kept by width: a later one of 16 pixels takes the place of the earlier
// one, while one of 24 is added beside it.
TEST_F(DriverPackageTest, ASecondImageOfTheSameWidthReplacesTheFirst)
{
    const IntfPtr<IDriverPackage> intf = TDriverPackage::CreatePackage<TTestPackage>(host_.get(), nullptr);
    TRecordingDriver& driver = *static_cast<TTestPackage*>(intf->GetObject())->Progeny;
    // Builds the information first; without this call the helpers below would refuse, as the test
    // before this one shows.
    driver.GetDriverInfo();
    TAcquireButtonDef def;
    // Creates the button and ties def to it. The later AddButtonImage calls and the getters work
    // on this same definition, so it has to come first.
    driver.AddDefButton(def, Filled(16, Qt::red), "Intra", "11", "drop", true);
    driver.AddButtonImage(def, {Filled(16, Qt::blue), Filled(24, Qt::green)}, 0);
    driver.AddButtonImage(def, {Filled(16, Qt::blue), Filled(24, Qt::green)}, 1);

    const IntfPtr<IPersistentValues> buttons = driver.Info()->GetAcquireButtons();
    // Adding images must not create further buttons, and the assertion stops the test before a
    // wrong list is looked into.
    ASSERT_EQ(1, buttons->GetCount());
    EXPECT_EQ("Intra", def.GetAcquireCategory());
    EXPECT_EQ("11", def.GetAcquirePosition());
    EXPECT_EQ("drop", def.GetDropDownParameter());
    EXPECT_TRUE(def.GetAutoClose());
    const IntfPtr<IPersistentValues> images = def.GetButtonImages();
    ASSERT_EQ(2, images->GetCount());
    const IntfPtr<IPersistentValues> small = images->GetValuesAt(0, false);
    EXPECT_EQ(16, small->GetInteger("ImageWidth", 0));
    // The 16 pixel image began red and must now be blue, so the replacement changed the picture
    // and didn't just keep the count right. Pixel (3, 3) is as good as any other, the image being
    // of one colour.
    EXPECT_EQ(QColor(Qt::blue).rgb(), Decoded(small->GetMemory("ImageData").get()).pixel(3, 3));
    EXPECT_EQ(24, images->GetValuesAt(1, false)->GetInteger("ImageWidth", 0));
}

// Defaults for tooth properties are stored under keys of the form modality-position-subkey, where
// an empty part leaves its dash in place: "Intra-11-" has no subkey, and "Pan--" has neither
// position nor subkey.
TEST_F(DriverPackageTest, ToothPropertyDefaultsAreKeyedByModalityPositionAndSubKey)
{
    const IntfPtr<IDriverPackage> intf = TDriverPackage::CreatePackage<TTestPackage>(host_.get(), nullptr);
    TRecordingDriver& driver = *static_cast<TTestPackage*>(intf->GetObject())->Progeny;
    driver.GetDriverInfo();
    TIntraAngles angles{};
    // Each angle equals the number of its tooth, so a value under the wrong key is noticed at
    // once: [0][0] gives 10 * 1 + 0 + 1 = 11 and [3][7] gives 10 * 4 + 7 + 1 = 48.
    for (size_t q = 0; q < 4; ++q)
        for (size_t t = 0; t < 8; ++t) angles[q][t] = static_cast<int32_t>(10 * (q + 1) + t + 1);
    driver.SetDefaultIntraRotation(angles, 3, 1);
    // Row 1, column 4 is tooth 25. The second call with this one change shows that existing
    // entries are overwritten, as 99 is expected below instead of 25.
    angles[1][4] = 99;
    driver.SetDefaultIntraRotation(angles, 3, 1);
    driver.SetDefNoiseFilter("Pan", 2.5);

    const IntfPtr<IPersistentValues> defs = driver.Info()->GetToothPropertyDefs();
    const IntfPtr<IPersistentValues> rotation = defs->GetValues("Rotation", false)
                                                    ->GetValues("ValueItems", false)
                                                    ->GetValues("Angle", false)
                                                    ->GetValues("Values", false);
    // 4 quadrants of 8 teeth make 32 entries, and the four bitewing keys bring them to 36. Two
    // calls that added instead of replacing would give more.
    EXPECT_EQ(36, rotation->GetCount());
    EXPECT_EQ(11, rotation->GetInteger("Intra-11-", 0));
    EXPECT_EQ(99, rotation->GetInteger("Intra-25-", 0));
    EXPECT_EQ(48, rotation->GetInteger("Intra-48-", 0));
    // The two single arguments of the call, 3 and 1, go to the "bwl" and "bwr" keys in that order,
    // and each value is stored for both positions of its side.
    for (const char* key : {"Intra-bwl1-", "Intra-bwl2-"}) EXPECT_EQ(3, rotation->GetInteger(key, 0)) << key;
    for (const char* key : {"Intra-bwr1-", "Intra-bwr2-"}) EXPECT_EQ(1, rotation->GetInteger(key, 0)) << key;

    const IntfPtr<IPersistentValues> items = defs->GetValues("NoiseFilter", false)->GetValues("ValueItems", false);
    // One call for the noise filter writes two items: the strength itself and an enabled flag that
    // is set along with it.
    EXPECT_TRUE(items->GetValues("Enabled", false)->GetValues("Values", false)->GetBoolean("Pan--", false));
    EXPECT_DOUBLE_EQ(2.5, items->GetValues("Strength", false)->GetValues("Values", false)->GetDouble("Pan--", 0));
    // Quadrant and tooth are counted from 1 here, whereas the angle table is indexed from 0.
    EXPECT_EQ("25", ToothPositionName(2, 5));
}

// A driver may be made with no package. Its package settings are then the very object that holds
// its driver settings, so a value written through one is read through the other.
TEST_F(DriverPackageTest, ADriverWithoutAPackageKeepsItsSectionInItsOwnSettings)
{
    const IntfPtr<TRecordingDriver> driver = MakeIntf<TRecordingDriver>(nullptr, "Loose");
    driver->GetPackageSettings()->SetString("Key", "value");
    EXPECT_EQ(driver->GetDriverSettings().get(), driver->GetPackageSettings().get());
    EXPECT_EQ("value", driver->GetDriverSettings()->GetString("Key", ""));
}

TEST_F(DriverPackageTest, TheDisplayNameJoinsSettingsDescriptionAndDriverName)
{
    // The name in use is the driver's description, or its id when the description is empty. With a
    // settings description it goes in brackets after that, as in "Room 2 (RVG 6100)"; without one
    // it stands alone.
    const struct {
        const char* SettingsDescription;
        const char* DriverDescription;
        const char* DriverId;
        const char* Expected;
    } cases[] = {
        {"Room 2", "", "KodakRVG", "Room 2 (KodakRVG)"},
        {"", "", "KodakRVG", "KodakRVG"},
        {"Room 2", "RVG 6100", "KodakRVG", "Room 2 (RVG 6100)"},
        {"", "RVG 6100", "KodakRVG", "RVG 6100"},
    };
    const IntfPtr<TRecordingDriver> driver = MakeIntf<TRecordingDriver>(nullptr, "Loose");
    for (const auto& c : cases) {
        // One driver serves all the cases, so each case writes all three values, the empty ones
        // included; a value left over from the case before would otherwise change the name.
        const IntfPtr<IPersistentValues> settings = driver->GetDriverSettings();
        settings->SetString("SettingsDescription", c.SettingsDescription);
        settings->SetString("DriverDescription", c.DriverDescription);
        settings->SetString("DriverID", c.DriverId);
        EXPECT_EQ(c.Expected, driver->GetDisplayName());
    }
}

// The smallest complete video driver, made without a package. Only its InitInfo matters to the
// test.
class TTestVideoDriver : public TVideoDriver {
public:
    TTestVideoDriver() : TVideoDriver(nullptr) {}
    std::string GetDescription() override { return "Camera"; }
    std::string GetDriverId() override { return "Camera"; }
    bool CanConfigure() override { return false; }
    bool Configure(TObHandle, TObHandle) override { return false; }
    bool StartVideo(TObHandle, TObHandle, IVideoAcquisitionMgr*) override { return false; }
    bool StopVideo() override { return true; }
    void ToggleLiveFreeze() override {}
    void DoGrab() override {}
    void ToggleRecord() override {}
    void PatientChanged() override {}
    bool IsInUse() override { return false; }
    void InitInfo(bool IsFirst) override
    {
        // Widths 16 and 32 are offered here and again by the two AddDefButton calls, which is the
        // overlap the test needs. All of it depends on the first call, so later requests for the
        // information leave the button alone.
        if (IsFirst) AddButtonImage({Filled(16, Qt::red), Filled(20, Qt::green), Filled(32, Qt::blue)}, 1);
        if (IsFirst) AddDefButton(Filled(16, Qt::red));
        if (IsFirst) AddDefButton(Filled(32, Qt::blue));
    }
};

TEST_F(DriverPackageTest, AVideoDriversDefaultButtonHoldsOneImagePerWidth)
{
    const IntfPtr<TTestVideoDriver> driver = MakeIntf<TTestVideoDriver>();
    try {
        // This runs before the information exists and must throw. If it doesn't, FAIL records the
        // failure and leaves the test at once.
        driver->AddDefButton(Filled(16, Qt::red));
        FAIL() << "no refusal";
    } catch (const Exception& e) {
        EXPECT_EQ("Error in TVideoDriver.AddDefButton: Must be called in InitInfo method", e.Message);
    }
    const IntfPtr<IPersistentValues> info = driver->GetDriverInfo();
    // Support is asked through the plain driver interface, the way a holder of an IDriver finds
    // out what kind of driver it has. A video driver must not pass for an image driver.
    EXPECT_TRUE(Supports<IVideoAcquireDriver2>(static_cast<IDriver*>(driver.get())));
    EXPECT_FALSE(Supports<IImageAcquireDriver>(static_cast<IDriver*>(driver.get())));
    const IntfPtr<IPersistentValues> images = info->GetValues("DefButton", false)->GetValues("ButtonImages", false);
    ASSERT_EQ(3, images->GetCount());
    std::vector<int32_t> widths;
    for (int32_t i = 0; i < images->GetCount(); ++i)
        widths.push_back(images->GetValuesAt(i, false)->GetInteger("ImageWidth", 0));
    // The order is checked as well as the set of widths: the list isn't sorted by width, as 20
    // stands before 16.
    EXPECT_EQ((std::vector<int32_t>{20, 16, 32}), widths);
}

// A concrete CT image manager in which the required operations simply decline, so that what the
// test sees comes from the base class.
class TTestCtImageMgr : public TCtImageMgr {
public:
    TTestCtImageMgr() : TCtImageMgr(nullptr) {}
    std::string GetDescription() override { return "CT store"; }
    std::string GetDriverId() override { return "CtStore"; }
    bool CanConfigure() override { return false; }
    bool Configure(TObHandle, TObHandle) override { return false; }
    bool OpenCtImage(IPersistentValues*) override { return false; }
    bool ListCtImages(IPersistentValues*) override { return false; }
};

TEST_F(DriverPackageTest, TheCtImageManagerIsTypeFourAndAnswersTheUncalledOperationsWithNothing)
{
    const IntfPtr<TTestCtImageMgr> driver = MakeIntf<TTestCtImageMgr>();
    // The calls below go through the interface obtained here, not through the concrete class, so
    // they also prove that the query returns a usable interface.
    const IntfPtr<ICtImageMgrDriver> ct = Supports<ICtImageMgrDriver>(static_cast<IDriver*>(driver.get()));
    ASSERT_TRUE(ct);
    EXPECT_FALSE(Supports<IImageAcquireDriver>(static_cast<IDriver*>(driver.get())));
    EXPECT_FALSE(ct->CtReserved1(nullptr, nullptr, nullptr));
    EXPECT_EQ(0, ct->CtReserved2());
    EXPECT_FALSE(ct->CtReserved8());
    // The driver information is one shared list for this kind of driver too, not a new one for
    // each request.
    EXPECT_EQ(ct->GetDriverInfo().get(), ct->GetDriverInfo().get());
}

// Creating a package is what connects the library's error reporting with the host, so the package
// has to be made before the message is shown.
TEST_F(DriverPackageTest, ErrorsOfTheLibraryReachTheHostLog)
{
    const IntfPtr<IDriverPackage> intf = TDriverPackage::CreatePackage<TTestPackage>(host_.get(), nullptr);
    ShowErrorMsg("sensor gone");
    // Asserted rather than expected, because the next lines read the first entry and an empty log
    // has none.
    ASSERT_EQ(1u, host_->Log->Lines.size());
    EXPECT_EQ("sensor gone", host_->Log->Lines[0].Text);
    EXPECT_EQ(3, host_->Log->Lines[0].Level);
}

}  // namespace
}  // namespace orbenta::ObDrvAcqBase
