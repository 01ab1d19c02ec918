// The video acquisition manager over the real test package: its buttons stored per scope, the
// tool bar built from them, a click starting the driver, and what running drivers send back.
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QToolBar>
#include <cstring>
#include <filesystem>
#include <map>

#include "acquisition/packages/AcquisitionMgr.h"
#include "acquisition/packages/DriverManager.h"
#include "foundation/settings/LocalSettingsMgr.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "foundation/tests/settings/SettingsFolders.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "model/records/AcquisitionValues.h"
#include "model/records/ObImageData.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/Dib.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::TTempFolder;

// The application core and main window in small, over a real driver manager.
class THostDouble : public IAcquisitionMgrHost {
public:
    // Only a reference is kept, so the driver manager must outlive this object; the fixture
    // declares drivers before host for that.
    explicit THostDouble(TDriverManager& Drivers) : drivers_(Drivers) {}

    // Rebuilds a settings object from each stored entry of the scope and asks the driver manager
    // for its driver's type. The list is emptied first, so nothing from an earlier call stays in
    // it.
    void GetDriverConfigurations(uint8_t TypeMask, int32_t Scope,
                                 std::vector<std::unique_ptr<TDriverSettings>>& List) override
    {
        List.clear();
        for (const auto& [key, values] : Configurations) {
            if (key.first != Scope) continue;
            auto configuration = TDriverSettings::CreateFrom<TDriverSettings>(values.get(), false, true);
            const uint8_t type =
                drivers_.FindDriver(configuration->GetDriverPackageFn(), configuration->GetDriverID()).GetDriverType();
            // The type is a number and the mask a set of bits, so DriverTypeBit converts before
            // the test. An entry that does not match is dropped with its unique_ptr.
            if ((TypeMask & DriverTypeBit(type)) != 0) List.push_back(std::move(configuration));
        }
    }
    // Dest is written only when the scope and ID are both found; on false it keeps what it held.
    bool LoadDriverConfiguration(const std::string& SettingsID, int32_t Scope, TDriverSettings& Dest) override
    {
        const auto found = Configurations.find({Scope, SettingsID});
        if (found == Configurations.end()) return false;
        Dest.Values()->Assign(found->second.get(), false);
        return true;
    }
    // Loads the driver by name, then puts the configuration's values into the driver's own
    // settings. The null check matters because GetDriverByName gives an empty pointer for a failed
    // load when RaiseOnError is false.
    IntfPtr<IDriver> GetDriver(const TDriverSettings& Configuration, bool RaiseOnError) override
    {
        IntfPtr<IDriver> driver = GetDriverByName(Configuration.GetDriverPackageFn(), Configuration.GetDriverID(), RaiseOnError);
        if (driver) driver->GetDriverSettings()->Assign(Configuration.Values().get(), false);
        return driver;
    }
    // A std::exception from the lookup or the load becomes an empty pointer, unless RaiseOnError
    // is set; then the same exception goes on to the caller.
    IntfPtr<IDriver> GetDriverByName(const std::string& PackageFn, const std::string& DriverId, bool RaiseOnError) override
    {
        try {
            return drivers_.FindDriver(PackageFn, DriverId).LoadPackageDriver();
        } catch (const std::exception&) {
            if (RaiseOnError) throw;
            return {};
        }
    }
    // Records the call as scope, space and ID, such as "1 video-1", and leaves Configurations
    // alone.
    void UpdateDriverSettings(TDriverSettings& Configuration, int32_t Scope) override
    {
        Updated.push_back(std::to_string(Scope) + " " + Configuration.GetSettingsID());
    }
    // Any function other than video acquisition is refused, whatever Allowed says.
    bool IsFunctionAllowed(int32_t Function) override { return Function == VideoAcquisitionFunction && Allowed; }
    bool IsPatientOpen() override { return PatientOpen; }
    std::string GetPatientFolder() override { return PatientOpen ? "/patients/7" : ""; }
    IntfPtr<IPersistentValues> GetDentistValues() override { return PvFactory().CreateValues("TDentist"); }
    IntfPtr<IPersistentValues> GetPatientValues() override { return PvFactory().CreateValues("TPatient"); }
    // With SwapPedal the two lowest bits change places and higher ones are lost: 1 gives 2, 2
    // gives 1, 3 stays 3 and 4 gives 0. Otherwise the bits pass unchanged.
    uint32_t MapFootPedalBits(uint32_t Bits) override { return SwapPedal ? ((Bits & 1) << 1) | ((Bits & 2) >> 1) : Bits; }
    QWidget* MainWindow() override { return nullptr; }

    // A stored configuration of a driver of the probe package.
    TDriverSettings& Configure(int32_t Scope, const std::string& SettingsID, const std::string& DriverID)
    {
        auto configuration = TDriverSettings::Create();
        configuration->SetDriverPackageFn("ObDrvAcqProbe.so");
        configuration->SetDriverID(DriverID);
        configuration->SetDriverDescription(DriverID == "ProbeVideo" ? "Probe live video" : "Probe still images");
        configuration->SetSettingsID(SettingsID);
        configuration->SetSettingsDescription("Room " + SettingsID);
        // The map shares the value object with the returned settings rather than copying it, so a
        // test that changes the settings later also changes what LoadDriverConfiguration finds.
        Configurations[{Scope, SettingsID}] = configuration->Values();
        // The object itself lives on the heap, so the returned reference stays valid when the
        // vector grows, and also when a test clears Configurations.
        owned_.push_back(std::move(configuration));
        return *owned_.back();
    }

    // The key is scope, then SettingsID, so one ID may exist in both scopes; configuring the same
    // pair again replaces the entry.
    std::map<std::pair<int32_t, std::string>, IntfPtr<IPersistentValues>> Configurations;
    std::vector<std::string> Updated;
    bool Allowed = true;
    bool PatientOpen = true;
    bool SwapPedal = false;

private:
    TDriverManager& drivers_;
    std::vector<std::unique_ptr<TDriverSettings>> owned_;
};

// Runs the manager against a real driver manager that loads the probe package from a temporary
// folder. Only the host, the core and the settings store are doubles; images handed over and
// drivers started are collected for the tests to compare.
class AcquisitionMgrTest : public ::testing::Test {
protected:
    // Before the fixture: the watcher and the timers need the application's event dispatcher.
    static void SetUpTestSuite() { testing::TestApp(); }

    void SetUp() override
    {
        settings.SetActive(true);
        // Replaces the whole mode, so that only the owner can write to the folder whatever the
        // umask left.
        fs::permissions(packages.Path(), fs::perms(0755));
        // The package must be in the folder before the driver manager is activated on it. A
        // missing source file throws here and fails the test before its body runs.
        fs::copy_file(fs::path(OB_DRV_PROBE_DIR) / "ObDrvAcqProbe.so", packages.PathOf("ObDrvAcqProbe.so"));
        drivers.SetPackageFolder(packages.Path().string());
        drivers.SetActive(true);
        ObSettingsMgr = &settingsMgr;
        // The callback owns the handle it gets: it copies the bytes, unlocks and frees. Size is
        // passed along because a global memory block can be larger than the data in it.
        mgr.OnImage = [this](TAcquisitionMgr&, HGLOBAL Memory, int32_t Size, int32_t Format) {
            const auto* bytes = static_cast<const uint8_t*>(GlobalLock(Memory));
            images.push_back({Format, std::vector<uint8_t>(bytes, bytes + Size)});
            GlobalUnlock(Memory);
            GlobalFree(Memory);
            return true;
        };
        mgr.OnDriverStarted = [this](TToolButtonInfo& Button) { started.push_back(Button.DriverSettingsID); };
    }
    void TearDown() override
    {
        // Deactivation can still call into running drivers (StopVideo, for instance), so it comes
        // while the host, the drivers and the settings store all exist.
        mgr.SetActive(false);
        // The global points at a fixture member and would dangle once this fixture is destroyed.
        ObSettingsMgr = nullptr;
    }

    // Asks for the driver anew on each call. The tests count on this reaching the same state as
    // the driver the manager uses: settings written through one pointer are seen through the next.
    IntfPtr<IDriver> ProbeDriver(const std::string& Id)
    {
        return drivers.FindDriver("ObDrvAcqProbe.so", Id).LoadPackageDriver();
    }
    // The probe package logs the calls it receives in its package settings, in order and separated
    // by semicolons; the result is empty when there were none.
    std::string Calls(const std::string& Id) { return ProbeDriver(Id)->GetPackageSettings()->GetString("Calls", ""); }
    // Callers use the result without a null check, so a list must have been saved for the scope
    // before.
    IntfPtr<IPersistentValues> Stored(int32_t Scope) { return settingsMgr.stored[{Scope, ToolbarAcqButtonsName}]; }
    // A stored button entry of the probe's video driver.
    static void StoredButton(IPersistentValues& List, const std::string& SettingsID, std::optional<int32_t> Type)
    {
        const IntfPtr<IPersistentValues> entry = List.AddValuesItem();
        entry->SetString("DriverPackageFn", "ObDrvAcqProbe.so");
        entry->SetString("DriverID", "ProbeVideo");
        entry->SetString("DriverDescription", "Probe live video");
        entry->SetString("DriverSettingsID", SettingsID);
        entry->SetString("DriverSettingsDescription", "Room " + SettingsID);
        // Without a type the key is left out altogether, which is a different case from a stored
        // 0.
        if (Type) entry->SetInteger("ButtonType", *Type);
    }

    // The order of these members matters: values takes settings, drivers takes values, host takes
    // drivers and mgr takes host. They are built from top to bottom and destroyed in reverse, so
    // each one outlives those that use it.
    testing_support::TSettingsFolders folders;
    TCoreTestDouble core;
    TLocalSettingsMgr settings{"O3"};
    TLocalPersistentValuesMgr values{&settings, false};
    TTempFolder packages{"drvplugins"};
    TDriverManager drivers{values, nullptr};
    TSettingsMgrTestDouble settingsMgr;
    THostDouble host{drivers};
    TAcquisitionMgr mgr{host};
    struct TImage {
        int32_t Format;
        std::vector<uint8_t> Bytes;
    };
    std::vector<TImage> images;
    std::vector<std::string> started;
};

// Six entries go in and only the first may come out: a button needs the integer ButtonType 0 and a
// DriverID stored as text.
TEST_F(AcquisitionMgrTest, StoredButtonsRoundTripAndOnlyVideoButtonsAreRead)
{
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues(ToolbarAcqButtonsName);
    StoredButton(*list, "video-1", 0);
    StoredButton(*list, "other-1", 1);
    StoredButton(*list, "untyped", std::nullopt);
    StoredButton(*list, "typed-as-text", std::nullopt);
    // The text "0" is not the integer 0, so this entry does not count as a video button.
    list->GetValuesAt(3, false)->SetString("ButtonType", "0");
    StoredButton(*list, "numbered-id", 0);
    // The text value is removed first so that the key is stored afresh as an integer; the type 0
    // alone must not save the entry.
    list->GetValuesAt(4, false)->Remove("DriverID");
    list->GetValuesAt(4, false)->SetInteger("DriverID", 7);
    // A plain string among the value items: reading the list has to pass over it without failing.
    list->AddStringItem("no button at all");
    QImage picture(24, 24, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    IntfPtr<IHvxMemoryRtl> memory = THvxMemoryRtl::Create();
    memory->Allocate(static_cast<int32_t>(bmp.size()));
    std::memcpy(memory->GetData(), bmp.constData(), static_cast<size_t>(bmp.size()));
    list->GetValuesAt(0, false)->SetMemory("ToolButtonImage", memory.get());
    // Saved before activation, because activation is what reads the stored lists.
    settingsMgr.SaveValues(ToolbarAcqButtonsName, 0, list.get());

    mgr.SetActive(true);
    ASSERT_EQ(1u, mgr.Buttons(0).size());
    EXPECT_TRUE(mgr.Buttons(1).empty());
    const TToolButtonInfo& button = *mgr.Buttons(0)[0];
    EXPECT_EQ("video-1", button.DriverSettingsID);
    EXPECT_EQ("Room video-1", button.DriverSettingsDescription);
    EXPECT_EQ(QSize(24, 24), button.Image.size());
    EXPECT_EQ(QColor(Qt::red).rgb(), button.Image.pixel(3, 3));

    // Stored again through the file form: the other entries are gone, the picture is kept.
    mgr.SaveUserButtons();
    TTempFolder files("buttons");
    Stored(0)->SaveToFile(files.PathOf("buttons"));
    IntfPtr<IPersistentValues> reread = PvFactory().CreateValues("");
    reread->LoadFromFile(files.PathOf("buttons"));
    ASSERT_EQ(1, reread->GetCount());
    const IntfPtr<IPersistentValues> entry = reread->GetValuesAt(0, false);
    // The default -1 differs from the expected 0, so a missing ButtonType fails here too.
    EXPECT_EQ(0, entry->GetInteger("ButtonType", -1));
    // The two defaults differ on purpose: a key missing on both sides would compare "?" with ""
    // and fail.
    for (const char* key : {"DriverPackageFn", "DriverID", "DriverDescription", "DriverSettingsID", "DriverSettingsDescription"})
        EXPECT_EQ(list->GetValuesAt(0, false)->GetString(key, "?"), entry->GetString(key, "")) << key;
    // Supports gives an empty pointer when the stored object lacks the interface, hence the
    // assertion before it is used.
    const IntfPtr<IHvxMemoryRtl> saved = Supports<IHvxMemoryRtl>(entry->GetMemory("ToolButtonImage"));
    ASSERT_TRUE(saved);
    QImage back;
    ASSERT_TRUE(back.loadFromData(static_cast<const uchar*>(saved->GetData()), saved->GetSize(), "BMP"));
    EXPECT_EQ(QColor(Qt::red).rgb(), back.pixel(20, 20));
}

TEST_F(AcquisitionMgrTest, TheToolBarDropsButtonsWhoseConfigurationIsGone)
{
    host.Configure(1, "video-1", "ProbeVideo");
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues(ToolbarAcqButtonsName);
    StoredButton(*list, "video-1", 0);
    StoredButton(*list, "deleted-elsewhere", 0);
    settingsMgr.SaveValues(ToolbarAcqButtonsName, 1, list.get());
    mgr.SetActive(true);
    QToolBar toolBar;
    toolBar.setIconSize(QSize(24, 24));
    // Set before the buttons are added, since the action's enabled state is checked straight
    // afterwards. A missing right disables the button but does not remove it.
    host.Allowed = false;
    ASSERT_TRUE(mgr.AddToolbarButtons(&toolBar, true));
    ASSERT_EQ(1, toolBar.actions().size());
    EXPECT_EQ("Room video-1", toolBar.actions()[0]->text().toStdString());
    // The role does not allow starting a video.
    EXPECT_FALSE(toolBar.actions()[0]->isEnabled());
    // The dropped button is also gone from the stored list, so it does not return at the next
    // activation.
    ASSERT_EQ(1, Stored(1)->GetCount());
    EXPECT_EQ("video-1", Stored(1)->GetValuesAt(0, false)->GetString("DriverSettingsID", ""));

    // Deactivation takes the actions off a tool bar that still exists; adding them again is then
    // refused with a logged error.
    mgr.SetActive(false);
    EXPECT_TRUE(toolBar.actions().isEmpty());
    EXPECT_FALSE(mgr.AddToolbarButtons(&toolBar, true));
    EXPECT_EQ(std::vector<std::string>{"Error adding acquisition buttons to toolbar: Acquisition manager is not active"},
              core.LogsAt(3));
}

TEST_F(AcquisitionMgrTest, AClickStartsTheVideoDriverWithItsConfiguration)
{
    TDriverSettings& configuration = host.Configure(1, "video-1", "ProbeVideo");
    // Written after Configure, yet the driver receives it, because the host's stored entry shares
    // these values.
    configuration.Values()->SetString("Camera", "left");
    mgr.SetActive(true);
    mgr.RegisterDriverButtons(configuration, 1);
    ASSERT_EQ(1u, mgr.Buttons(1).size());
    // The driver has pictures of 16 and 24 pixels: the 24-pixel one is taken.
    EXPECT_EQ(QSize(24, 24), mgr.Buttons(1)[0]->Image.size());
    // Registering stores the button list at once, without a call to SaveUserButtons.
    EXPECT_EQ(1, Stored(1)->GetCount());
    QToolBar toolBar;
    ASSERT_TRUE(mgr.AddToolbarButtons(&toolBar, true));
    ASSERT_EQ(1, toolBar.actions().size());
    toolBar.actions()[0]->trigger();
    EXPECT_EQ("StartVideo video-1", Calls("ProbeVideo"));
    EXPECT_EQ("left", ProbeDriver("ProbeVideo")->GetDriverSettings()->GetString("Camera", ""));
    // Taking over the configuration must not count as a change; otherwise closing the driver would
    // store settings nobody edited.
    EXPECT_FALSE(ProbeDriver("ProbeVideo")->GetDriverSettings()->GetModified());
    EXPECT_EQ(std::vector<std::string>{"video-1"}, started);
    ASSERT_EQ(1u, mgr.UsedDrivers().size());

    // A busy device starts nothing.
    ProbeDriver("ProbeVideo")->GetPackageSettings()->SetBoolean("InUse", true);
    toolBar.actions()[0]->trigger();
    // The log still holds the single first start, so the second click never reached the driver.
    EXPECT_EQ("StartVideo video-1", Calls("ProbeVideo"));
    EXPECT_EQ(std::vector<std::string>{"The video driver 'Probe live video' is in use"}, core.LogsAt(3));

    // Each signal reaches the started driver as one call: toggle live as ToggleLiveFreeze, save as
    // DoGrab, patient changed as PatientChanged. Deactivation adds StopVideo.
    mgr.SignalToggleLive();
    mgr.SignalSave();
    mgr.SignalPatientChanged();
    mgr.SetActive(false);
    EXPECT_EQ("StartVideo video-1;ToggleLiveFreeze;DoGrab;PatientChanged;StopVideo", Calls("ProbeVideo"));
}

// A package's grab arrives as image data built by the package itself, across the boundary.
TEST_F(AcquisitionMgrTest, AGrabOfAStartedVideoReachesTheMainWindowOnlyWithAPatient)
{
    testing::TProgramVersionScope version;
    // Four marker bytes, four letters and two end bytes make 10. The escape \xE0 ends before the
    // g, which is no hexadecimal digit.
    const std::string jpeg("\xFF\xD8\xFF\xE0grab\xFF\xD9", 10);
    testing_support::WriteWholeFile(packages.PathOf("grab.jpg"), jpeg);
    mgr.SetActive(true);
    mgr.RegisterDriverButtons(host.Configure(1, "video-1", "ProbeVideo"), 1);
    ASSERT_EQ(1u, mgr.Buttons(1).size());
    // Execute starts the driver directly, so no tool bar is needed here.
    mgr.Buttons(1)[0]->Execute();
    ProbeDriver("ProbeVideo")->GetPackageSettings()->SetString("GrabJpeg", packages.PathOf("grab.jpg"));
    mgr.SignalSave();
    ASSERT_EQ(1u, images.size());
    EXPECT_EQ(1, images[0].Format);
    EXPECT_EQ(std::vector<uint8_t>(jpeg.begin(), jpeg.end()), images[0].Bytes);
    // The driver still gets the second DoGrab, as the call log shows; the resulting image is what
    // gets held back, and the count stays at 1.
    host.PatientOpen = false;
    mgr.SignalSave();
    EXPECT_EQ(1u, images.size());
    EXPECT_EQ("StartVideo video-1;DoGrab;DoGrab", Calls("ProbeVideo"));
}

TEST_F(AcquisitionMgrTest, ButtonsComeOnlyFromVideoDriversAndFollowTheirConfiguration)
{
    mgr.SetActive(true);
    TDriverSettings& still = host.Configure(0, "still-1", "ProbeImage");
    mgr.RegisterDriverButtons(still, 0);
    EXPECT_TRUE(mgr.Buttons(0).empty());
    TDriverSettings& video = host.Configure(0, "video-1", "ProbeVideo");
    mgr.RegisterDriverButtons(video, 0);
    ASSERT_EQ(1u, mgr.Buttons(0).size());
    // This changes the configuration only; the button and its stored entry follow when
    // RefreshDriverButtons is called.
    video.SetSettingsDescription("Room 9");
    mgr.RefreshDriverButtons(video, 0);
    EXPECT_EQ("Room 9", mgr.Buttons(0)[0]->DriverSettingsDescription);
    EXPECT_EQ("Room 9", Stored(0)->GetValuesAt(0, false)->GetString("DriverSettingsDescription", ""));

    // The configuration went: the click reports it and starts nothing.
    host.Configurations.clear();
    mgr.Buttons(0)[0]->Execute();
    EXPECT_EQ(std::vector<std::string>{"Video driver configuration 'video-1' not found"}, core.LogsAt(3));
    EXPECT_EQ("", Calls("ProbeVideo"));
    // The stored list remains but becomes empty, so Stored(0) can still be read.
    mgr.RemoveDriverButtons(video, 0);
    EXPECT_TRUE(mgr.Buttons(0).empty());
    EXPECT_EQ(0, Stored(0)->GetCount());
}

// An image data object whose stored core is Core's format with the given content.
std::unique_ptr<TObImageData> JpegImage(const std::vector<uint8_t>& Bytes)
{
    // InitJpeg sets the format before the buffer goes in. The bytes are taken as they are, so a
    // test can pass a few marker bytes or none at all.
    auto image = TObImageData::Create();
    image->GetCore().InitJpeg();
    IntfPtr<IHvxMemoryRtl> memory = THvxMemoryRtl::Create();
    memory->Allocate(static_cast<int32_t>(Bytes.size()));
    // With no bytes the vector's data pointer may be null, which memcpy does not allow even for a
    // length of 0.
    if (!Bytes.empty()) std::memcpy(memory->GetData(), Bytes.data(), Bytes.size());
    image->GetCore().SetBuffer(memory.get());
    return image;
}

TEST_F(AcquisitionMgrTest, ImagesReachTheMainWindowOnlyWithAPatient)
{
    testing::TProgramVersionScope version;
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0xD9};
    // The temporary image lives until the end of the full statement, so the raw pointer to its
    // values holds throughout the call. The manager is not activated in this test; AddImage works
    // without it.
    mgr.AddImage(nullptr, JpegImage(jpeg)->Values().get());
    ASSERT_EQ(1u, images.size());
    EXPECT_EQ(1, images[0].Format);
    EXPECT_EQ(jpeg, images[0].Bytes);

    // A gray picture of two rows, the bottom one (row 0 of the image library) dark: the DIB holds
    // it first.
    auto gray = TObImageData::Create();
    IntfPtr<IHvxMemoryIpp> pixels = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, 4, 2);
    auto* rows = static_cast<uint8_t*>(pixels->GetData());
    std::memcpy(rows, "\x10\x20\x30\x40", 4);
    // Rows lie GetStep bytes apart, which can be more than the 4 pixels of a row because of
    // alignment padding.
    std::memcpy(rows + pixels->GetStep(), "\xA0\xB0\xC0\xD0", 4);
    gray->GetCore().SetBuffer(pixels.get());
    mgr.AddImage(nullptr, gray->Values().get());
    ASSERT_EQ(2u, images.size());
    EXPECT_EQ(2, images[1].Format);
    TBitmapInfoHeader header{};
    // Copied out because a byte vector may not be read through a header pointer.
    std::memcpy(&header, images[1].Bytes.data(), sizeof(header));
    EXPECT_EQ(4, header.biWidth);
    EXPECT_EQ(2, header.biHeight);
    EXPECT_EQ(8, header.biBitCount);
    // An 8-bit DIB has a palette of 256 entries of 4 bytes between header and pixels: 40 + 1024
    // puts the first pixel at offset 1064.
    const size_t bits = sizeof(header) + 256 * 4;
    // Two rows of 4 bytes need 8. DIB rows are padded to multiples of 4, so a width of 4 adds
    // nothing and the second row starts at bits + 4.
    ASSERT_GE(images[1].Bytes.size(), bits + 8);
    EXPECT_EQ(0x10, images[1].Bytes[bits]);
    EXPECT_EQ(0xA0, images[1].Bytes[bits + 4]);

    // No patient, or an empty JPEG: nothing is handed over.
    mgr.AddImage(nullptr, JpegImage({})->Values().get());
    host.PatientOpen = false;
    mgr.AddImage(nullptr, JpegImage(jpeg)->Values().get());
    EXPECT_EQ(2u, images.size());
    EXPECT_EQ("", mgr.GetPatientFolder());
}

TEST_F(AcquisitionMgrTest, CameraButtonFollowsThePedalMappingAndClosingStoresChangedSettings)
{
    const IntfPtr<IDriver> video = ProbeDriver("ProbeVideo");
    mgr.CameraButtonPressed(video.get());
    host.SwapPedal = true;
    // The same press now goes through the swapped mapping and grabs, where the first one toggled
    // live and freeze.
    mgr.CameraButtonPressed(video.get());
    // A still-image driver is no video driver: nothing happens.
    mgr.CameraButtonPressed(ProbeDriver("ProbeImage").get());
    EXPECT_EQ("ToggleLiveFreeze;DoGrab", Calls("ProbeVideo"));

    // Nothing has changed the driver's settings so far, so closing stores nothing.
    mgr.DriverClosed(video.get());
    EXPECT_TRUE(host.Updated.empty());
    // This one write both marks the settings as changed and gives them the ID under which the host
    // is told to store them, in scope 1.
    video->GetDriverSettings()->SetString("SettingsID", "video-1");
    mgr.DriverClosed(video.get());
    EXPECT_EQ(std::vector<std::string>{"1 video-1"}, host.Updated);
}

}  // namespace
}  // namespace orbenta
