// The Trophy still-image devices against the acquisition, processing and presets fakes: which
// unit and sensor type an acquisition goes to, the patient sent, each image processed with the
// device's preset and tagged with the host's modality, the library driver's state afterwards,
// asynchronous images during the wait, and a missing unit or library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>

#include "platform/win/Dib.h"
#include "plugins/driver_packages/common/PackageSupport.h"
#include "platform/win/GlobalMemory.h"

#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/KodakWaitForAcqForm.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyAcquisitionDevice.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyDrivers.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/tests/TrophyDevicesTestSupport.h"
#include "plugins/driver_packages/common/SettingsStoragePersistentValues.h"

namespace orbenta::ObDrvAcqKodak::trophy_testing {
namespace {

// The variable exists for its initialiser, which registers the application environment before the
// tests run; googletest owns the object.
[[maybe_unused]] ::testing::Environment* const application =
    ::testing::AddGlobalTestEnvironment(new TWidgetApplication);

// D1 stands first and serves IO, so a lookup for IO finds D1 and D2 is reached by mapping alone.
// C1 is the one unit for CR. The image's two spacings differ, so swapped axes would show.
constexpr const char* Inventory =
    "device D1 IO PANO CEPH\nline D1 L1 IO PANO CEPH\n"
    "device D2 IO\nline D2 L2 IO\n"
    "device C1 CR\nline C1 CL1 CR\n"
    "image IM000001.dcm info=0.02\\0.04\n";

// Width, height and the grey values top left, top right, bottom left and bottom right of the DIB
// the host would take.
std::vector<int> Corners(TObImageData& Image)
{
    size_t size = 0;
    HGLOBAL dib = Image.GetCore().ConvertToDib(size, false);
    // An empty result matches no expected list, so a failed conversion fails the comparison
    // instead of crashing.
    if (dib == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
    TBitmapInfoHeader header;
    std::memcpy(&header, bytes, sizeof header);
    // A zero biClrUsed at up to 8 bits means a full table: 8 bits give 256 entries of 4 bytes, and
    // the pixel rows start after them.
    const size_t colours = header.biClrUsed != 0 ? header.biClrUsed : (header.biBitCount <= 8 ? 1u << header.biBitCount : 0);
    const uint8_t* rows = bytes + header.biSize + colours * 4;
    // DIB rows are padded to 4 bytes: 7 pixels of 8 bits are 56 bits, (56 + 31) / 32 = 2 words, so
    // 8 bytes.
    const size_t stride = (static_cast<size_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    const size_t step = header.biBitCount / 8;
    const int32_t w = header.biWidth, h = header.biHeight;
    // Bottom-up rows; the first byte of a pixel is its blue, grey in a grey image.
    auto at = [&](int32_t X, int32_t Y) { return int(rows[static_cast<size_t>(h - 1 - Y) * stride + X * step]); };
    const bool withTable = header.biBitCount <= 8;
    // With a colour table the pixel is an index, and the grey is the first byte of its entry;
    // otherwise the pixel's own byte is used.
    auto grey = [&](int32_t X, int32_t Y) { return withTable ? int(bytes[header.biSize + at(X, Y) * 4]) : at(X, Y); };
    std::vector<int> corners{w, h, grey(0, 0), grey(w - 1, 0), grey(0, h - 1), grey(w - 1, h - 1)};
    GlobalUnlock(dib);
    GlobalFree(dib);
    return corners;
}

// Gives each test a fresh device and host manager on top of the shared fakes, with the inventory
// above as the script. A test that needs other units overwrites the script before it acquires.
class TrophyAcquisitionDeviceTest : public TrophyDeviceTest {
protected:
    TrophyAcquisitionDeviceTest() { AcquisitionScript(Inventory); }

    bool Acquire(TTrophyAcquisitionDevice& Device, const std::string& Modality)
    {
        // The modality reaches the device through the manager, as the button pressed in the host
        // would set it.
        mgr_->Modality = Modality;
        return Device.Acquire(0, 0, mgr_.get());
    }
    // Stores a list with this single mapping through the device, replacing the mappings saved
    // before.
    void Map(TTrophyAcquisitionDevice& Device, TTrophyModalityMapping Mapping)
    {
        TTrophyModalityMappings mappings;
        *mappings.FindMapping(Mapping.Modality, true) = Mapping;
        Device.SaveModalityMappings(mappings);
    }

    IntfPtr<TTrophyAcquisitionDevice> device_ = MakeIntf<TTrophyAcquisitionDevice>(nullptr);
    IntfPtr<TPatientAcquisitionMgr> mgr_ = MakeIntf<TPatientAcquisitionMgr>();
};

TEST_F(TrophyAcquisitionDeviceTest, MappedIntraImageGoesToItsUnitWithThePatientAndThePreset)
{
    // D2 is not the unit a lookup for IO would find, so seeing it in the request proves that the
    // mapping was used.
    Map(*device_, {"Intra", "IO", "D2", "L2", "Sensor two"});
    // The entry for type 5 is there to be passed over; the journal below must name the preset of
    // type 16.
    device_->SetPresets({"16=Bright", "5=Other"});
    ::setenv("FAKE_TROPHY_FAVORITES", "16/acqdefault;16/Bright", 1);
    ASSERT_TRUE(Acquire(*device_, "Intra")) << testing::PrintToString(Shown());
    EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());

    const TSent sent = SentAcquisition();
    EXPECT_EQ("D2", sent.Device);
    EXPECT_EQ("L2", sent.Line);
    EXPECT_EQ("Ann", sent.Given);
    EXPECT_EQ("Doe", sent.Family);
    EXPECT_EQ("P-17", sent.Id);
    // Had the ids been looked up, a query would come before the acquisition.
    EXPECT_EQ("acquire", Commands().front()) << "mapped ids are not looked up";

    EXPECT_EQ((std::vector<std::string>{"LoadImage " + TempPath("TrophyAcq") + "/IM000001.dcm"}), Journal("LoadImage"));
    EXPECT_EQ((std::vector<std::string>{"SetState state of 16/Bright"}), Journal("SetState"));
    ASSERT_EQ(1u, mgr_->Images.size());
    EXPECT_EQ("Intra", mgr_->ModalityOf(0));
    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(mgr_->Images[0].get());
    // The spacing lists rows first, in millimetres: 0.02 is 20 micrometres down and 0.04 is 40
    // across.
    const TDPoint resolution = image->GetCore().GetImageRes();
    EXPECT_DOUBLE_EQ(40, resolution.X) << "micrometres across: the column spacing of \"0.02\\0.04\"";
    EXPECT_DOUBLE_EQ(20, resolution.Y) << "down: the row spacing";
    // The grey values fit a count from 10 along rows of 7: 10 + 6 = 16, 10 + 4 * 7 = 38 and 38 + 6
    // = 44. An upside-down image would begin with 38 and a mirrored one with 16.
    EXPECT_EQ((std::vector<int>{7, 5, 10, 16, 38, 44}), Corners(*image)) << "upright, not mirrored";
    EXPECT_FALSE(SharedTrophyAcqDriver().OnImage) << "the handler is the device's only during the acquisition";
}

TEST_F(TrophyAcquisitionDeviceTest, SensorTypeAndImageModalityFollowTheHostsModality)
{
    // Occl and Tomo have no sensor type of their own here and go out as IO, while the CR device
    // asks for CR whatever the modality.
    struct TCase {
        bool Cr;
        const char* Modality;
        const char* Sensor;
        const char* Device;
    } cases[] = {
        {false, "Intra", "IO", "D1"}, {false, "Pan", "PANO", "D1"}, {false, "Ceph", "CEPH", "D1"},
        {false, "Occl", "IO", "D1"},  {false, "Tomo", "IO", "D1"},  {true, "Intra", "CR", "C1"},
        {true, "Pan", "CR", "C1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Cr ? "CR " : "") + c.Modality);
        // Records and images of the previous case are removed, so the checks below cannot pass on
        // old data.
        fs::remove_all(RecordFolder());
        fs::create_directories(RecordFolder());
        mgr_->Images.clear();
        // A CR case gets its own device; the others reuse the fixture's.
        IntfPtr<TTrophyAcquisitionDevice> device =
            c.Cr ? IntfPtr<TTrophyAcquisitionDevice>(MakeIntf<TTrophyCrDevice>(nullptr)) : device_;
        ASSERT_TRUE(Acquire(*device, c.Modality)) << testing::PrintToString(Shown());
        EXPECT_TRUE(Logged(std::string("Sensor type: ") + c.Sensor));
        EXPECT_EQ(c.Device, SentAcquisition().Device);
        ASSERT_EQ(1u, mgr_->Images.size());
        EXPECT_EQ(c.Modality, mgr_->ModalityOf(0)) << "tagged as the host started it";
    }
}

TEST_F(TrophyAcquisitionDeviceTest, MappingWithoutLineIsLookedUpForTheDefaultSensorType)
{
    // The line id is missing, so the mapping is not used at all: taking its device would give D2,
    // and taking its sensor type would give C1.
    Map(*device_, {"Intra", "CR", "D2", "", ""});
    ASSERT_TRUE(Acquire(*device_, "Intra"));
    EXPECT_TRUE(Logged("Sensor type: IO")) << "the mapping's sensor type is not taken either";
    EXPECT_EQ("D1", SentAcquisition().Device);
    EXPECT_EQ("querydevices", Commands().front());
}

TEST_F(TrophyAcquisitionDeviceTest, NoUnitOfTheSensorTypeIsNamedAndNothingStarts)
{
    // The unit left serves PANO, while "Intra" asks for IO, so the lookup finds nothing.
    AcquisitionScript("device D1 PANO\nline D1 L1 PANO\n");
    EXPECT_FALSE(Acquire(*device_, "Intra"));
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ("No device of type 'IO' found", Shown().back());
    // The refusal comes before any acquisition request, and the shared driver is left without the
    // device's handler.
    EXPECT_TRUE(RequestOf("acquire").empty());
    EXPECT_FALSE(SharedTrophyAcqDriver().OnImage);
}

TEST_F(TrophyAcquisitionDeviceTest, WithoutTheLibraryTheDeviceNamesItAndStartsNothing)
{
    // The fake library is deleted before first use, so loading it must fail.
    fs::remove(VendorFolder() / "acquisition.so");
    EXPECT_FALSE(Acquire(*device_, "Intra"));
    bool named = false;
    // One message that names the file is enough; its exact wording and any further messages are
    // left open.
    for (const std::string& text : Shown()) named = named || text.find("acquisition.so") != std::string::npos;
    EXPECT_TRUE(named) << testing::PrintToString(Shown());
    EXPECT_TRUE(mgr_->Images.empty());
}

TEST_F(TrophyAcquisitionDeviceTest, StopStateLowersTheLibraryDriverUnlessItIsUnknown)
{
    // Stored values 0 to 2 become the driver's stop state, and the driver ends in that state. The
    // value 5 is unknown: the stop state set beforehand stays loaded and the driver remains
    // initialized.
    struct TCase {
        int32_t Stored;
        uint8_t State;
        uint8_t StopState;
    } cases[] = {{0, tasUnloaded, tasUnloaded}, {1, tasLoaded, tasLoaded}, {2, tasInitialized, tasInitialized},
                 {5, tasInitialized, tasLoaded}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        // The stop state another tool left: loaded.
        SharedTrophyAcqDriver().SetStopState(tasLoaded);
        // Each case starts again from the loaded stop state, so a value left by the case before
        // cannot satisfy the check.
        device_->SetStopState(c.Stored);
        ASSERT_TRUE(Acquire(*device_, "Intra"));
        EXPECT_EQ(c.State, SharedTrophyAcqDriver().State());
        EXPECT_EQ(c.StopState, SharedTrophyAcqDriver().StopState());
    }
}

// The asynchronous wait is the package's wait form: the library's state on its status line, the
// images it reports arriving meanwhile.
TEST_F(TrophyAcquisitionDeviceTest, AsynchronousImagesArriveWhileTheWaitFormShowsTheLibrarysState)
{
    // With device and line mapped, no lookup appears among the commands compared below.
    Map(*device_, {"Intra", "IO", "D1", "L1", "L1"});
    device_->SetAsyncMode(true);
    size_t imagesDuringWait = 0;
    std::string title, status;
    // Acquire blocks in the modal wait form, so the checks are queued beforehand and run inside
    // the form's own event loop.
    QTimer::singleShot(0, [&] {
        auto* wait = dynamic_cast<TKodakWaitForAcqForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, wait);
        title = wait->windowTitle().toStdString();
        status = wait->StatusPanel->text().toStdString();
        EXPECT_FALSE(wait->StatusLabel->isVisible());
        const std::string image = TempPath("TrophyAcq") + "/IM000001.dcm";
        ASSERT_TRUE(fs::is_regular_file(image));
        // The file is dated ten seconds back so that it does not look freshly written when the
        // tick examines it.
        fs::last_write_time(image, fs::file_time_type::clock::now() - std::chrono::seconds(10));
        // The poll is driven by hand, so the test does not depend on when the timer fires.
        ExistingTrophyAcqDriver()->TimerTick();
        // Counted before the form closes, which proves that the image came during the wait and not
        // from a fetch afterwards.
        imagesDuringWait = mgr_->Images.size();
        wait->CloseBtn->click();
    });
    ASSERT_TRUE(Acquire(*device_, "Intra"));
    EXPECT_EQ("Carestream acquisition", title);
    // The expected text comes from the same helper the form uses, so the test does not depend on
    // the language.
    QLabel exposeNow;
    ObDrvAcqBase::ShowStatusExposeNow(exposeNow);
    EXPECT_EQ(exposeNow.text().toStdString(), status) << "the library waits for the exposure";
    const std::vector<std::string> commands = Commands();
    // Guards the slice of the first two commands below, which would otherwise run past a shorter
    // list.
    ASSERT_LE(2u, commands.size());
    EXPECT_EQ((std::vector<std::string>{"setasyncinformation", "queryimagefilesinformation"}),
              std::vector<std::string>(commands.begin(), commands.begin() + 2))
        << "the image detected is asked about";
    EXPECT_EQ(1u, imagesDuringWait);
    EXPECT_EQ("Intra", mgr_->ModalityOf(0));
    EXPECT_FALSE(SharedTrophyAcqDriver().TimerActive()) << "the stop state ends the polling";
    EXPECT_FALSE(SharedTrophyAcqDriver().OnStateChange) << "the form's handler is taken back";
}

TEST_F(TrophyAcquisitionDeviceTest, EachStateOfTheLibraryHasItsStatusOnTheWaitFormAndOthersLeaveIt)
{
    TKodakWaitForAcqForm form;
    EXPECT_FALSE(form.CloseBtn->isVisible());
    // Earlier tests may have left the shared driver alive; without this, Execute would have
    // something to wait for.
    FreeSharedTrophyAcqDriver();
    EXPECT_FALSE(form.Execute()) << "nothing to wait for without the library's driver";
    // Reloading the last output makes the driver it needs.
    form.ReloadImageBtn->click();
    EXPECT_NE(nullptr, ExistingTrophyAcqDriver());
    struct TCase {
        uint8_t State;
        std::function<void(QLabel&)> Show;
    };
    // Several states share one status. The entry with an extra bit set shows that such a value
    // still gets the text of initializing.
    const std::vector<TCase> cases = {
        {tasInitialized, [](QLabel& L) { ObDrvAcqBase::ShowStatusInitializing(L); }},
        {tasStartReconstTask, [](QLabel& L) { ObDrvAcqBase::ShowStatusInitializing(L); }},
        {tasWaitReconstructTask | 0x80, [](QLabel& L) { ObDrvAcqBase::ShowStatusInitializing(L); }},
        {tasAcquiring, [](QLabel& L) { ObDrvAcqBase::ShowStatusExposeNow(L); }},
        {tasAsyncstarted, [](QLabel& L) { ObDrvAcqBase::ShowStatusExposeNow(L); }},
        {tasLoadingImages, [](QLabel& L) { ObDrvAcqBase::ShowStatusRetrieving(L); }},
        {tasAsyncImageDetected, [](QLabel& L) { ObDrvAcqBase::ShowStatusRetrieving(L); }},
        {tasUnloaded, [](QLabel& L) { ObDrvAcqBase::ShowStatusIdle(L); }},
        {tasLoaded, [](QLabel& L) { ObDrvAcqBase::ShowStatusIdle(L); }},
    };
    for (const TCase& c : cases) {
        // The marker text shows that ShowState really wrote; without it a state that is ignored
        // could pass on the text of the case before.
        form.StatusPanel->setText("before");
        form.ShowState(c.State);
        QLabel expected;
        c.Show(expected);
        EXPECT_EQ(expected.text().toStdString(), form.StatusPanel->text().toStdString()) << int(c.State);
    }
    // Values the form has no status for must leave the marker standing.
    for (uint8_t state : {uint8_t(9), uint8_t(127)}) {
        form.StatusPanel->setText("before");
        form.ShowState(state);
        EXPECT_EQ("before", form.StatusPanel->text().toStdString()) << int(state);
    }
}

TEST_F(TrophyAcquisitionDeviceTest, DescriptionsIdsAndModalities)
{
    const IntfPtr<TTrophyCrDevice> cr = MakeIntf<TTrophyCrDevice>(nullptr);
    EXPECT_EQ("CareStream Io/Pan/Ceph (Trophy Acquisition)", device_->GetDescription());
    EXPECT_EQ("TrophyAcq", device_->GetDriverId());
    EXPECT_EQ("CareStream CR (Trophy Acquisition)", cr->GetDescription());
    EXPECT_EQ("KodakTrophyCR", cr->GetDriverId());
    // Called before the categories are read from Info below.
    device_->GetDriverInfo();
    const IntfPtr<IPersistentValues> categories = device_->Info()->GetSupportedCategories();
    std::vector<std::string> names;
    for (int32_t i = 0; i < categories->GetCount(); ++i) names.push_back(categories->GetStringAt(i, ""));
    // The comparison is exact, so a change in the order of the modalities fails too.
    EXPECT_EQ((std::vector<std::string>{"Intra", "Pan", "Ceph", "Occl", "Tomo"}), names);
    // Nothing was stored in this test, so these are the defaults: stop value 2, which keeps the
    // library initialized, and no asynchronous mode.
    EXPECT_EQ(2, device_->GetStopState());
    EXPECT_FALSE(device_->GetAsyncMode());
}

TEST(TrophyDrivers, ThePackageGetsTheCameraAndBothStillImageDevices)
{
    // The factories are called without a package, and each id shows which class came back.
    const std::pair<IntfPtr<ObDrvAcqBase::TDriver>, const char*> drivers[] = {
        {NewTrophyCameraDriver(nullptr), "KodakCameraInstalledTrophyAcq"},
        {NewTrophyAcquisitionDevice(nullptr), "TrophyAcq"},
        {NewTrophyCrDevice(nullptr), "KodakTrophyCR"}};
    for (const auto& [driver, id] : drivers) EXPECT_EQ(id, driver->GetDriverId());
    // The host finds out what a driver can do by its interfaces: the camera must offer video, the
    // other two still images.
    EXPECT_TRUE(Supports<IVideoAcquireDriver2>(drivers[0].first.get()));
    EXPECT_TRUE(Supports<IImageAcquireDriver>(drivers[1].first.get()));
    EXPECT_TRUE(Supports<IImageAcquireDriver>(drivers[2].first.get()));
    // Makes sure a shared driver exists, so that the null below is the work of the release.
    SharedTrophyAcqDriver();
    ReleaseTrophyDrivers();
    EXPECT_EQ(nullptr, ExistingTrophyAcqDriver());
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak::trophy_testing
