// The GIP SDK driver against the scripted fake SDK installed in the vendor folder as an
// installation holds the real one: loading (missing library, missing entry, version), the climb
// to the message pump, the RVG sensor's climbs (new and old SDK, timer-controlled sensor), the
// images it hands over during a grab, stops from inside a message, the RVG errors, the serial
// numbers; the panoramic and cephalometric launches by SDK version, their statuses and filters;
// the CT wait for complete volumes and what is deleted afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <thread>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/Dib.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipRecords.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakPanoCephCtDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakRvgDriver.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

namespace fs = std::filesystem;
using orbenta::testing::ProcessEventsUntil;

// The grey level at (X, Y), top row 0, of a normalised 8-bit DIB.
uint8_t Pixel(HGLOBAL Dib, int32_t X, int32_t Y)
{
    const auto* info = static_cast<const TBitmapInfoHeader*>(GlobalLock(Dib));
    // The pixels start after the header and a full palette of 256 four-byte entries. A DIB with a
    // shorter palette or another depth would be read at the wrong place.
    const auto* rows = reinterpret_cast<const uint8_t*>(info) + info->biSize + 256 * 4;
    // DIB rows are padded to a multiple of four bytes: a width of 7 gives (7 + 3) / 4 * 4 = 8.
    const int32_t stride = (info->biWidth + 3) / 4 * 4;
    // A positive height means the bottom row is stored first. With 5 rows and a stride of 8, the
    // top row begins at 4 * 8 = 32.
    const uint8_t value = rows[(info->biHeight - 1 - Y) * stride + X];
    GlobalUnlock(Dib);
    return value;
}

// What Take notes about one delivered image, as plain values, so a test can check them after the
// handler has returned.
struct TImage {
    int32_t Type = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Upright = false;
    bool ParentEnabled = true;
};

// Gives each test a fresh driver, parent window and vendor folder. A test steers the fake SDK
// through the script file and reads the SDK calls back from the log file; the driver's own
// messages are collected in core_ and its images in images_.
class KodakDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
        // Removes the folder above the GIP one, so SDK files of an earlier run are gone too. The
        // test that starts without a library depends on it.
        fs::remove_all(fs::path(VendorSdkFolder(GipSdkFolderName)).parent_path());
        ::setenv("OB_FAKE_GIP_SCRIPT", folder_.PathOf("script").c_str(), 1);
        ::setenv("OB_FAKE_GIP_LOG", folder_.PathOf("calls").c_str(), 1);
        // Leaves an empty script for the tests that write none of their own.
        Script("");
        parent_ = std::make_unique<QWidget>();
        driver_ = std::make_unique<TKodakDriver>();
        driver_->SetParentWindow(parent_.get());
        // The handlers belong to this driver's sub-drivers. A test that replaces driver_ loses
        // them and must set OnImage again if it wants images_ filled.
        Rvg().OnImage = [this](void* Sgip, HGLOBAL Dib, bool&) { Take(Sgip, Dib); };
        PanoCeph().OnImage = [this](void* Sgip, HGLOBAL Dib, bool&) { Take(Sgip, Dib); };
    }
    void TearDown() override
    {
        // The driver goes first: it was given the window as a bare pointer, and its library lies
        // in the folder removed below.
        driver_.reset();
        parent_.reset();
        fs::remove_all(fs::path(VendorSdkFolder(GipSdkFolderName)).parent_path());
        ::unsetenv("OB_FAKE_GIP_SCRIPT");
        ::unsetenv("OB_FAKE_GIP_LOG");
    }
    // Puts a build of the fake SDK under the file name the loader looks for, whatever the build is
    // called. An earlier copy is overwritten, so a test can change SDKs between rounds.
    static void Install(const char* Built)
    {
        fs::create_directories(VendorSdkFolder(GipSdkFolderName));
        fs::copy_file(Built, VendorSdkFolder(GipSdkFolderName) + "/" + GipSdkFileName,
                      fs::copy_options::overwrite_existing);
    }
    void Script(const std::string& Text) { folder_.WriteFile("script", Text); }
    std::vector<std::string> Calls() const
    {
        // Reads the file anew on each call. If no SDK call has been logged and the file does not
        // exist, the result is an empty list, so the counts of 0 work without a special case.
        std::ifstream in(folder_.PathOf("calls"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Compares whole lines, arguments included: "GIP_PANOLaunchImageGrab" does not count the line
    // "GIP_PANOLaunchImageGrab2 'Ann Doe'".
    size_t CallCount(const std::string& Line) const
    {
        const std::vector<std::string> calls = Calls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), Line));
    }
    bool Logged(const std::string& Text) const
    {
        for (const auto& call : core_.Logs())
            if (call.Text == Text) return true;
        return false;
    }
    // Picks the lines of category 0 with level 2 or higher, in the order they were logged. Tests
    // compare the whole list, so an extra message fails as well as a lacking one.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& call : core_.Logs())
            if (call.Category == 0 && call.Level >= 2) texts.push_back(call.Text);
        return texts;
    }
    // Runs inside the driver's image message and reads everything it needs there, the type from
    // the SDK's image and the size and pixels from the DIB.
    void Take(void* Sgip, HGLOBAL Dib)
    {
        const auto* info = static_cast<const TBitmapInfoHeader*>(GlobalLock(Dib));
        // The header fields are copied before the unlock, as the pointer must not be used after
        // it.
        TImage image{GipImageType(Sgip), info->biWidth, info->biHeight};
        GlobalUnlock(Dib);
        // The test picture rises in reading order from its top-left corner.
        image.Upright = Pixel(Dib, 0, 0) < Pixel(Dib, image.Width - 1, 0) &&
                        Pixel(Dib, image.Width - 1, 0) < Pixel(Dib, 0, image.Height - 1);
        // Has to be read during the handler: once the grab is over the window is enabled again.
        image.ParentEnabled = parent_->isEnabled();
        images_.push_back(image);
        // Comes last, so the image is already recorded when a test's hook stops the driver.
        if (onImage_) onImage_();
    }
    // Lets the posted messages through.
    void Settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // What the user saw of the CT wait form.
    struct TCtWait {
        bool Shown = false;
        // Still waiting after one look at the root, with that caption.
        bool OpenAfterFirstLook = false;
        QString CaptionAfterFirstLook;
        // Still waiting at the end, so the user cancelled.
        bool Cancelled = false;
    };
    // The fake SDK's script line that holds its CT volumes unfinished until FinishCtVolumes.
    std::string CtFinishOnTrigger() const { return "ct-finish when " + folder_.PathOf("finish") + "\n"; }
    // Runs a CT grab into Root and plays the user at the wait form: once it shows, one look at the
    // root as the form's timer takes it each second; with Finish the fake SDK then finishes its
    // volumes and the form takes another look; a form still waiting after that is cancelled.
    // The form's own timer is left running: what it sees first changes nothing of the outcome.
    TCtWait RunCtGrab(const std::string& Root, bool Finish)
    {
        TCtWait wait;
        // Start does not return while the wait form is open, so the user is played by a timer that
        // fires from the event loop running inside it. The lambda refers to locals that outlive
        // that call.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            TKodakWaitForCtForm* form = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* found = dynamic_cast<TKodakWaitForCtForm*>(window); found && found->isVisible()) form = found;
            if (form == nullptr) return;
            // The user acts once: after the first sighting of the form no further round of the
            // watch may tick or cancel it.
            watch.stop();
            wait.Shown = true;
            // Calls the form's look directly, so what follows does not hang on when its own timer
            // fires.
            form->Tick();
            wait.OpenAfterFirstLook = form->isVisible();
            wait.CaptionAfterFirstLook = form->windowTitle();
            // If the first look already closed the form, there is nothing left to finish and the
            // result stays as recorded.
            if (wait.OpenAfterFirstLook && Finish) {
                FinishCtVolumes(Root);
                form->Tick();
            }
            // Two looks were not enough, or no finish was asked for. Without the reject the form
            // would go on waiting and Start would not return.
            if (form->isVisible()) {
                wait.Cancelled = true;
                form->reject();
            }
        });
        // Must run before Start, as no line after that call is reached while the form waits.
        watch.start(5);
        PanoCeph().Start(pcWaitingForImages);
        return wait;
    }
    // Lets the fake SDK finish the volumes it holds back and waits until no temporary entry is left,
    // without letting the form's timer in between.
    void FinishCtVolumes(const std::string& Root)
    {
        // The presence of this file is the signal, so it can be empty. It works only with a script
        // that contains the line from CtFinishOnTrigger, which names the same path.
        folder_.WriteFile("finish", "");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        TKodakImagesFolders folders;
        // Begins at 1, so a scan that fails before it sets the count makes the expectation below
        // fail instead of pass.
        int32_t temporary = 1;
        // Sleeps without handling events, so the form's timer cannot look in between. A negative
        // scan result or 30 seconds ends the loop too.
        while (folders.Scan(Root, temporary) >= 0 && temporary > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(0, temporary) << "the fake SDK did not finish its volumes";
    }
    // Goes through driver_ on each call, so it follows a replaced driver; a reference kept from
    // before the replacement would dangle.
    TKodakRvgDriver& Rvg() { return driver_->Rvg(); }
    TKodakPanoCephCtDriver& PanoCeph() { return driver_->PanoCephCt(); }

    // Declared first and therefore destroyed last, so it is still there for what the driver logs
    // while it is taken down.
    TCoreTestDouble core_;
    testing_support::TTempFolder folder_{"kodakgip"};
    std::unique_ptr<QWidget> parent_;
    std::unique_ptr<TKodakDriver> driver_;
    std::vector<TImage> images_;
    // Empty unless a test sets it; Take checks before calling.
    std::function<void()> onImage_;
};

// Nothing is installed here, so the climb fails at its first step. The failure shows as the state
// and one message, not as an exception.
TEST_F(KodakDriverTest, WithoutTheLibraryTheLoaderNamesItsPathAndTheDriverStaysUnloaded)
{
    driver_->StartUntil(kdsInitialized);
    EXPECT_EQ(kdsUnloaded, driver_->State());
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_TRUE(boxes[0].starts_with("Error loading DLL: GIP_SDK.so\n\n")) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find(VendorSdkFolder(GipSdkFolderName) + "/GIP_SDK.so")) << boxes[0];
}

TEST_F(KodakDriverTest, AMissingRequiredEntryIsReportedOnceAndTheLibraryIsLetGo)
{
    Install(OB_FAKE_GIP_SDK_INCOMPLETE);
    driver_->StartUntil(kdsInitialized);
    EXPECT_EQ(kdsUnloaded, driver_->State());
    EXPECT_EQ((std::vector<std::string>{"Entry point GIP_RVGGetCCXMode is missing in DLL GIP_SDK.so."}), BoxTexts());
    // The entries are looked up before the SDK's own load call is made, so an incomplete library
    // is turned away without having been started.
    EXPECT_EQ(0u, CallCount("GIP_LoadLibrary ORBENTA " + std::to_string(GipApplicationId)));
}

TEST_F(KodakDriverTest, TheClimbLoadsTheSdkWithItsVersionAndHandsItTheMessageSink)
{
    Install(OB_FAKE_GIP_SDK);
    driver_->StartUntil(kdsInitialized);
    EXPECT_EQ(kdsInitialized, driver_->State());
    EXPECT_EQ(GipFileVersion("1.11.5.0"), driver_->FileVersion());
    EXPECT_TRUE(Logged("Using '" + VendorSdkFolder(GipSdkFolderName) + "/GIP_SDK.so' with product version: 1.11.5.0"));
    EXPECT_EQ(1u, CallCount("GIP_LoadLibrary ORBENTA " + std::to_string(GipApplicationId)));
    // The way down goes to the lowest state, past kdsLoaded, which is what logs the unloading.
    driver_->StopUntil(kdsUnloaded);
    EXPECT_EQ(kdsUnloaded, driver_->State());
    EXPECT_TRUE(Logged("Unloading Kodak driver"));
}

TEST_F(KodakDriverTest, MessagesFromAnyThreadReachTheDriverInOrderOnTheUserInterfaceThread)
{
    Install(OB_FAKE_GIP_SDK);
    driver_->StartUntil(kdsInitialized);
    ASSERT_EQ(kdsInitialized, driver_->State());
    std::thread sdk([&] {
        // Codes 0 to 8 are meant to have texts of their own, while 9 lies just past them and must
        // still give a readable line.
        for (intptr_t code = 0; code <= 9; ++code) driver_->PostMessage(MSG_GIP_ERROR_LOADLIBRARY, code);
    });
    // All ten messages are posted once the join returns, and this thread has handled no events
    // yet. A line logged by now could only come from the sending thread.
    sdk.join();
    // Nothing is handled on the sending thread: the messages wait for this thread's events.
    EXPECT_FALSE(Logged("MSG_GIP_ERROR_LOADLIBRARY: Xray.dll LoadLibrary has failed"));
    // Counts from here, so lines logged during the climb are not taken for handled messages.
    const size_t before = core_.Logs().size();
    EXPECT_TRUE(ProcessEventsUntil([&] { return core_.Logs().size() >= before + 10; }));
    std::vector<std::string> lines;
    // The prefix with its colon and blank is 27 characters long, so the rest is the text for the
    // code alone.
    for (const auto& call : core_.Logs())
        if (call.Text.starts_with("MSG_GIP_ERROR_LOADLIBRARY: ")) lines.push_back(call.Text.substr(27));
    ASSERT_EQ(10u, lines.size());
    EXPECT_EQ("Xray.dll LoadLibrary has failed", lines[0]);
    EXPECT_EQ("Pano.dll LoadLibrary has failed", lines[2]);
    EXPECT_EQ("Loading of Videao acquisition has failed (file emul_video.dll)", lines[8]);
    EXPECT_EQ("Unknown library code: 9", lines[9]);
}

// A location with path parts is not followed. The driver logs it, falls back to 'gip', where
// Install put the library, and still reaches its target state.
TEST_F(KodakDriverTest, ALocationThatIsNoSdkFolderNameIsLoggedAndTheInstallationsFolderUsed)
{
    Install(OB_FAKE_GIP_SDK);
    driver_->SetSdkLocation("../../etc");
    driver_->StartUntil(kdsInitialized);
    EXPECT_EQ(kdsInitialized, driver_->State());
    EXPECT_TRUE(Logged("SDK location '../../etc' is not the name of an SDK folder of the installation: using 'gip'"));
}

TEST_F(KodakDriverTest, TheRegistrysSdkFolderCountsOnlyAsTheNameOfAnSdkFolderOfTheInstallation)
{
    const std::string named = VendorSdkFolder("gip-registry");
    fs::create_directories(named);
    fs::copy_file(OB_FAKE_GIP_SDK_OLD, named + "/GIP_SDK.so");
    Install(OB_FAKE_GIP_SDK);
    fs::create_directories(folder_.PathOf("registry"));
    ::setenv("ORBENTA_REGISTRY_DIR", folder_.PathOf("registry").c_str(), 1);
    for (const auto& [value, version] : {std::pair{"gip-registry", "1.11.4.9"}, {"/opt/elsewhere", "1.11.5.0"}}) {
        folder_.WriteFile("registry/HKEY_LOCAL_MACHINE.ini",
                          std::string("[SOFTWARE\\Classes\\Trophy]\r\nGipInstallDir=") + value + "\r\n");
        // Each round needs a new driver, as one that is already initialised would not look for its
        // library again.
        driver_ = std::make_unique<TKodakDriver>();
        driver_->StartUntil(kdsInitialized);
        EXPECT_EQ(kdsInitialized, driver_->State()) << value;
        EXPECT_EQ(GipFileVersion(version), driver_->FileVersion()) << value;
    }
    ::unsetenv("ORBENTA_REGISTRY_DIR");
    EXPECT_TRUE(Logged("Found Kodak SDK in '" + named + "'"));
    EXPECT_TRUE(Logged("'/opt/elsewhere' is not an SDK folder of the installation holding GIP_SDK.so"));
}

TEST_F(KodakDriverTest, ANewSdkLocationUnloadsAtOnceAndTheNextStartLoadsFromThere)
{
    Install(OB_FAKE_GIP_SDK);
    // Sets the default folder by name, so the change below has an old location to report.
    driver_->SetSdkLocation("gip");
    driver_->StartUntil(kdsInitialized);
    ASSERT_EQ(kdsInitialized, driver_->State());
    const std::string other = VendorSdkFolder("gip-other");
    fs::create_directories(other);
    fs::copy_file(OB_FAKE_GIP_SDK_OLD, other + "/GIP_SDK.so");
    driver_->SetSdkLocation("gip-other");
    // Checked without handling events in between: the unload must have happened inside
    // SetSdkLocation.
    EXPECT_EQ(kdsUnloaded, driver_->State());
    EXPECT_TRUE(Logged("SDK location changing from 'gip' to 'gip-other'"));
    driver_->StartUntil(kdsInitialized);
    EXPECT_EQ(kdsInitialized, driver_->State());
    EXPECT_EQ(GipFileVersion("1.11.4.9"), driver_->FileVersion());
}

TEST_F(KodakDriverTest, TheRvgGrabHandsOverTheImageUprightWhileThePumpRunsAndReturnsToOpened)
{
    Install(OB_FAKE_GIP_SDK);
    Script("image 1\n");
    // With the filter off the picture is made by GIP_ConvertToHGlobal, the call whose place in the
    // log is compared at the end.
    Rvg().FilterEnabled = false;
    Rvg().StartUntil(rvgWaitingForExposure);
    // No events are handled by the test before this, so the image must have arrived while
    // StartUntil was still running.
    ASSERT_EQ(1u, images_.size());
    EXPECT_EQ(gipImageRvg, images_[0].Type);
    EXPECT_EQ(7, images_[0].Width);
    EXPECT_EQ(5, images_[0].Height);
    EXPECT_TRUE(images_[0].Upright);
    // The parent is disabled while the grab waits and enabled again afterwards; both halves
    // matter, or the user would be locked out of the window.
    EXPECT_FALSE(images_[0].ParentEnabled);
    EXPECT_TRUE(parent_->isEnabled());
    EXPECT_EQ(1u, CallCount("GIP_RVGLaunchImageGrabEx ' ' zeros"));
    EXPECT_EQ(1u, CallCount("GIP_ConvertToHGlobal"));
    // One image, one release: the SDK's image is freed by the driver after the handler, not by the
    // handler.
    EXPECT_EQ(1u, CallCount("GIP_FreeSGIPImage 1"));
    EXPECT_TRUE(Logged("eImageType: IMAGE_RVG"));
    EXPECT_TRUE(ProcessEventsUntil([&] { return Rvg().State() == rvgOpened; }));
    // The image message came while the SDK's grab still ran.
    const std::vector<std::string> calls = Calls();
    // The conversion must stand before the grab's return in the log. If it were not logged at all,
    // the search would give the end and the comparison would fail.
    EXPECT_LT(std::find(calls.begin(), calls.end(), "GIP_ConvertToHGlobal"),
              std::find(calls.begin(), calls.end(), "GIP_RVGLaunchImageGrabEx returns"));
}

TEST_F(KodakDriverTest, TheRvgFilterAndTheSensorModesFollowTheSettings)
{
    Install(OB_FAKE_GIP_SDK);
    Script("image 1\n");
    Rvg().Binning = false;
    Rvg().CcxInstalled = true;
    Rvg().FilterMode = 2;
    Rvg().Sharpness = true;
    Rvg().StartUntil(rvgWaitingForExposure);
    // The two flags travel in different forms: Binning false goes out as mode 1, CcxInstalled true
    // as -1.
    EXPECT_EQ(1u, CallCount("GIP_RVGSetBinningMode 1"));
    EXPECT_EQ(1u, CallCount("GIP_RVGSetCCXMode -1"));
    EXPECT_EQ(1u, CallCount("GIP_RVGSetRVG6ImgProcessingMode 0"));
    // The arguments are FilterMode 2 and Sharpness, whose true is passed as -1.
    EXPECT_EQ(1u, CallCount("GIP_FilterRVGImage 2 -1"));
    EXPECT_EQ(1u, images_.size());
}

TEST_F(KodakDriverTest, ATimerControlledSensorWithoutCcxWaitsForExposureWithoutAGrab)
{
    Install(OB_FAKE_GIP_SDK);
    // Makes the fake SDK answer the open call with 1, the result for a timer-controlled sensor.
    // CcxInstalled is left unset, so the driver is to wait without launching a grab.
    Script("rvg-open 1\n");
    Rvg().StartUntil(rvgWaitingForExposure);
    EXPECT_EQ(rvgWaitingForExposure, Rvg().State());
    // Both launch entries are checked, the newer one with its arguments and the older one without.
    EXPECT_EQ(0u, CallCount("GIP_RVGLaunchImageGrabEx ' ' zeros"));
    EXPECT_EQ(0u, CallCount("GIP_RVGLaunchImageGrab"));
    Rvg().StopUntil(rvgClosed);
    // The wait is cancelled at the SDK although no grab was launched.
    EXPECT_EQ(1u, CallCount("GIP_RVGCancelAcquisition"));
    EXPECT_EQ(rvgClosed, Rvg().State());
}

TEST_F(KodakDriverTest, AnOldSdkWaitsForTheSensorBeforeSettingItUp)
{
    Install(OB_FAKE_GIP_SDK_OLD);
    Script("image 1\n");
    Rvg().StartUntil(rvgWaitingForExposure);
    // StartUntil returns before its target here: the old SDK reports a ready sensor by message,
    // and until that is handled the settings are not touched.
    EXPECT_EQ(rvgOpening, Rvg().State());
    EXPECT_EQ(0u, CallCount("GIP_RVGGetBinningMode"));
    // Handling events lets the ready message through, after which the driver climbs on to the grab
    // by itself, without a second StartUntil.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !images_.empty(); }));
    EXPECT_EQ(1u, CallCount("GIP_RVGLaunchImageGrab"));
    EXPECT_TRUE(Logged("MSG_GIP_RVG_SENSOR_READY"));
    EXPECT_EQ(rvgOpened, Rvg().State());
}

TEST_F(KodakDriverTest, AStopFromTheImageHandlerClosesThroughThePostedMessage)
{
    Install(OB_FAKE_GIP_SDK);
    Script("image 1\n");
    std::vector<TKodakRvgState> states;
    // Collects the states as they pass, since rvgClosing is already over when the test looks.
    Rvg().OnStateChange = [&](TKodakRvgState, TKodakRvgState New) { states.push_back(New); };
    // The owner's stop asks the sub-driver inside its image message.
    onImage_ = [&] { driver_->StopUntil(kdsLoaded); };
    // The stop comes while this call is still in the SDK's grab. Closing the sensor right there
    // would pull it from under the running call, so the close is posted and handled later.
    Rvg().StartUntil(rvgWaitingForExposure);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Rvg().State() == rvgClosed; }));
    EXPECT_NE(states.end(), std::find(states.begin(), states.end(), rvgClosing));
    EXPECT_TRUE(Logged("TKodakRvgDriver: WM_CLOSERVGDRIVER message received"));
    EXPECT_EQ(1u, CallCount("GIP_RVGCloseDriver"));
    // The owner waited for its sub-driver and then went down to its stop target.
    EXPECT_TRUE(Logged("Kodak driver state changed from 'kdsInitialized' to 'kdsWaitingToClose'"));
    // The owner ends at kdsLoaded, the target of the stop, and does not go on to unload the
    // library.
    EXPECT_EQ(kdsLoaded, driver_->State());
}

TEST_F(KodakDriverTest, RvgInitialisationNoticesAreOnlyLoggedAndATimeOutClosesTheSensor)
{
    Install(OB_FAKE_GIP_SDK);
    // Codes 27 and 29 mark the start and end of the initialisation, 10 is the time-out. Only the
    // last may produce a message and close the sensor.
    Script("rvg-error 27\nrvg-error 29\nrvg-error 10\n");
    Rvg().StartUntil(rvgWaitingForExposure);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Rvg().State() == rvgClosed; }));
    EXPECT_TRUE(Logged("MSG_GIP_RVG_ERROR_RVG: Start RVG sensor initialisation"));
    EXPECT_TRUE(Logged("MSG_GIP_RVG_ERROR_RVG: End RVG sensor initialisation"));
    EXPECT_EQ((std::vector<std::string>{"Error received from Kodak RVG driver: Acquisition Time-out"}), BoxTexts());
    EXPECT_EQ("Incompatibility between the driver and the RVG board\u2019s firmware", RvgErrorText(9));
    // A code without a text keeps its number in the answer, so the log still tells what the SDK
    // sent.
    EXPECT_EQ("Unknown RVG code: 14", RvgErrorText(14));
}

TEST_F(KodakDriverTest, SerialNumbersAreCutAtTheirZeroOrAt26Characters)
{
    Install(OB_FAKE_GIP_SDK);
    // The first number ends at its zero, the second is 30 characters long and is cut to 26, and
    // sensor 2 is not scripted, which gives an empty text.
    Script("serial 0 RVG6100-0001\nserial 1 " + std::string(30, 'S') + "\n");
    // No start comes before this, so the getter itself has to bring the SDK up far enough to ask
    // it.
    EXPECT_EQ("RVG6100-0001", Rvg().GetSensorSerialNumber(0));
    EXPECT_EQ(std::string(26, 'S'), Rvg().GetSensorSerialNumber(1));
    EXPECT_EQ("", Rvg().GetSensorSerialNumber(2));
}

TEST_F(KodakDriverTest, TheSensorInfoDialogShowsTheSerialNumbersOnceTheSensorIsOpen)
{
    Install(OB_FAKE_GIP_SDK);
    Script("serial 0 A-1\nserial 2 C-3\n");
    Rvg().StartUntil(rvgOpened);
    TRvgSensorInfoDlg dialog(Rvg());
    // The dialog opens with placeholders; the numbers are filled in from its timer, which stops
    // itself when they are there.
    EXPECT_EQ("...", dialog.Values()[0]->text().toStdString());
    EXPECT_TRUE(ProcessEventsUntil([&] { return !dialog.Timer()->isActive(); }));
    EXPECT_EQ("A-1", dialog.Values()[0]->text().toStdString());
    EXPECT_EQ("", dialog.Values()[1]->text().toStdString());
    EXPECT_EQ("C-3", dialog.Values()[2]->text().toStdString());
}

TEST_F(KodakDriverTest, TheSensorInfoDialogOpensAClosedSensorForItsTimeOnly)
{
    // Without the process's driver there is nothing to show (no dialog waits for a close).
    TRvgSensorInfoDlg::Execute();
    ASSERT_EQ(nullptr, TKodakDriver::SharedIfAny());
    Install(OB_FAKE_GIP_SDK);
    Script("serial 1 B-2\n");
    // The dialog works on the process-wide driver, not on driver_, so that one must be created
    // here and freed at the end of the test.
    TKodakDriver& shared = TKodakDriver::Shared();
    std::string shown;
    // Execute blocks in a modal loop, so the checks are queued beforehand and run inside it.
    QTimer::singleShot(0, [&] {
        ProcessEventsUntil([&] {
            auto* dialog = dynamic_cast<TRvgSensorInfoDlg*>(QApplication::activeModalWidget());
            // Keeps polling until the dialog is up and its timer has stopped; earlier the values
            // would still be placeholders.
            if (dialog == nullptr || dialog->Timer()->isActive()) return false;
            shown = dialog->Values()[1]->text().toStdString();
            EXPECT_EQ(rvgOpened, shared.Rvg().State());
            dialog->accept();
            return true;
        });
    });
    TRvgSensorInfoDlg::Execute();
    EXPECT_EQ("B-2", shown);
    // The sensor was closed before the dialog came, so it must be closed again after it.
    EXPECT_EQ(rvgClosed, shared.Rvg().State());
    // Must happen in the test, as TearDown resets only driver_ and then removes the folder the
    // library came from.
    TKodakDriver::FreeShared();
}

TEST_F(KodakDriverTest, PanoramicLaunchesTakeTheCaptionFromVersion1_11_5_0OnWhenTheSdkHasTheEntry)
{
    for (const auto& [library, call] : {std::pair{OB_FAKE_GIP_SDK_OLD, "GIP_PANOLaunchImageGrab"},
                                        {OB_FAKE_GIP_SDK, "GIP_PANOLaunchImageGrab2 'Ann Doe'"},
                                        {OB_FAKE_GIP_SDK_NO_CAPTION, "GIP_PANOLaunchImageGrab"}}) {
        // The assignment also destroys the previous round's driver, so its library is let go
        // before Install writes over the file.
        driver_ = std::make_unique<TKodakDriver>();
        Install(library);
        // Clears the call log, so a count of 1 belongs to this round. In the first round there may
        // be no file, which fs::remove accepts.
        fs::remove(folder_.PathOf("calls"));
        PanoCeph().PatientFirstName = "Ann";
        PanoCeph().PatientLastName = "Doe";
        PanoCeph().Start(pcWaitingForImages);
        EXPECT_EQ(1u, CallCount(call)) << call;
        EXPECT_TRUE(ProcessEventsUntil([&] { return PanoCeph().State() == pcOpened; }));
        PanoCeph().Stop(pcClosed);
        EXPECT_EQ(1u, CallCount("GIP_PANOCloseDriver"));
    }
    // The messages in core_ are gathered over all three rounds, unlike the SDK's call log, so they
    // can be checked together here.
    EXPECT_TRUE(Logged("GIP_PANOLaunchImageGrab2(Ann Doe)"));
    EXPECT_TRUE(Logged("GIP_PANOLaunchImageGrab"));
    EXPECT_TRUE(Logged("GIP_PANOLaunchImageGrab2 is not in the SDK: launching without the caption"));
}

TEST_F(KodakDriverTest, AUserAbortStillDeliversTheImageAndATimeOutRejectsAndFreesIt)
{
    Install(OB_FAKE_GIP_SDK);
    // Two panoramic images: the first comes with status 4, the user's abort, the second with 9,
    // the time-out.
    Script("image 3 4\nimage 3 9\n");
    PanoCeph().PanoContrastMode = 2;
    PanoCeph().PanoFilterStrength = 7;
    PanoCeph().Start(pcWaitingForImages);
    ASSERT_EQ(1u, images_.size());
    EXPECT_EQ(gipImagePano, images_[0].Type);
    EXPECT_TRUE(images_[0].Upright);
    // PanoContrastMode 2 is the first argument and PanoFilterStrength 7 the last; the rejected
    // image is not filtered, so there is one such call.
    EXPECT_EQ(1u, CallCount("GIP_FilterPANOImage2 2 -1 7"));
    // The rejected image is freed like the delivered one, or each time-out would leave an image
    // behind.
    EXPECT_EQ(2u, CallCount("GIP_FreeSGIPImage 1"));
    EXPECT_EQ((std::vector<std::string>{"PANO/CEPH error: Acquisition timed out", "The recieved image is not valid: skipping"}),
              BoxTexts());
}

TEST_F(KodakDriverTest, CephImagesAreFilteredOrWithAnOldSdkOnlyConverted)
{
    for (const auto& [library, call] :
         {std::pair{OB_FAKE_GIP_SDK, "GIP_FilterCEPHImage2 8"}, {OB_FAKE_GIP_SDK_OLD, "GIP_ConvertToHGlobal"}}) {
        driver_ = std::make_unique<TKodakDriver>();
        // The new driver has no image handler, so without this line images_ would stay empty.
        PanoCeph().OnImage = [this](void* Sgip, HGLOBAL Dib, bool&) { Take(Sgip, Dib); };
        Install(library);
        fs::remove(folder_.PathOf("calls"));
        Script("image 6\n");
        PanoCeph().Mode = pcmCephalometric;
        PanoCeph().CephFilter = 8;
        PanoCeph().Start(pcWaitingForImages);
        EXPECT_EQ(1u, CallCount(call)) << call;
    }
    // One image per round: an SDK without the filter entry still delivers its picture, unfiltered.
    EXPECT_EQ(2u, images_.size());
    EXPECT_TRUE(Logged("GIP_FilterCEPHImage2 is not in the SDK: the image is not filtered"));
}

TEST_F(KodakDriverTest, TheCtWaitEndsWhenTheStitchedVolumeIsCompleteAndOnlyImportedVolumesAreDeleted)
{
    Install(OB_FAKE_GIP_SDK);
    const std::string root = folder_.PathOf("ct");
    fs::create_directories(root);
    // Both volumes stay unfinished until the trigger file appears, so the first look finds the
    // form still waiting.
    Script("ct 2 VOL_1 VOL_STITCH_1\n" + CtFinishOnTrigger());
    PanoCeph().Mode = pcmCt;
    PanoCeph().CtRootFolder = root;
    std::vector<std::string> offered;
    // Gets the volumes found and returns the names of those it imported. The driver deletes what
    // is named here and leaves the rest.
    PanoCeph().OnVolumesReady = [&](const TKodakImagesFolders& Folders) {
        for (int32_t i = 0; i < Folders.Count(); ++i) offered.push_back(Folders.Name(i));
        EXPECT_TRUE(Folders.IsStitched(Folders.FindBestVolume()));
        // The slice file must already be in place when the handler runs, as an import would read
        // it now.
        EXPECT_TRUE(fs::is_regular_file(fs::path(root) / "VOL_STITCH_1" / "3DSlice0.dcm"));
        return std::vector<std::string>{"VOL_STITCH_1"};
    };
    const TCtWait wait = RunCtGrab(root, true);
    EXPECT_TRUE(wait.OpenAfterFirstLook);
    EXPECT_EQ("Waiting for volume stitching", wait.CaptionAfterFirstLook.toStdString());
    EXPECT_FALSE(wait.Cancelled);
    EXPECT_EQ((std::vector<std::string>{"VOL_1", "VOL_STITCH_1"}), offered);
    EXPECT_FALSE(fs::exists(fs::path(root) / "VOL_STITCH_1"));
    // VOL_1 was offered but not returned, so it has to survive.
    EXPECT_TRUE(fs::exists(fs::path(root) / "VOL_1"));
}

// However early the SDK finishes, the finished volume is taken at once; only a volume that never
// finishes waits for the user, whose cancel delivers nothing unfinished.
TEST_F(KodakDriverTest, TheCtWaitTakesAFinishedVolumeAtOnceWhateverItSawBefore)
{
    // One way the SDK and the form can meet. Finish says whether the test releases the volumes; it
    // is false both where the SDK finishes on its own and where it never does.
    struct TCase {
        const char* Name;
        std::string Script;
        bool Finish;
        bool OpenAfterFirstLook;
        const char* Caption;
        bool Cancelled;
        std::vector<std::string> Offered;
    };
    Install(OB_FAKE_GIP_SDK);
    const std::string trigger = CtFinishOnTrigger();
    const TCase cases[] = {
        {"finished before the first look", "ct 1 VOL_STITCH_1\nct-finish now\n", false, false, "Waiting for volume CT",
         false, {"VOL_STITCH_1"}},
        {"stitched before the first look", "ct 2 VOL_1 VOL_STITCH_1\nct-finish now\n", false, false,
         "Waiting for volume CT", false, {"VOL_1", "VOL_STITCH_1"}},
        {"finished after its temporary folder was seen", "ct 1 VOL_STITCH_1\n" + trigger, true, true,
         "Waiting for volume CT", false, {"VOL_STITCH_1"}},
        {"never finished, the user cancels", "ct 1 VOL_STITCH_1\n" + trigger, false, true, "Waiting for volume CT", true,
         {}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        driver_ = std::make_unique<TKodakDriver>();
        driver_->SetParentWindow(parent_.get());
        // The distance from the array's start is the case number, giving ct-0 to ct-3; it needs
        // test to be a reference into the array, not a copy. A root of its own keeps a case from
        // finding volumes of the one before.
        const std::string root = folder_.PathOf(std::string("ct-") + std::to_string(&test - cases));
        fs::create_directories(root);
        // The third case leaves the trigger file behind, and with it the fourth would finish its
        // volume at once instead of waiting for the cancel.
        fs::remove(folder_.PathOf("finish"));
        Script(test.Script);
        PanoCeph().Mode = pcmCt;
        PanoCeph().CtRootFolder = root;
        std::vector<std::string> offered;
        PanoCeph().OnVolumesReady = [&](const TKodakImagesFolders& Folders) {
            for (int32_t i = 0; i < Folders.Count(); ++i) offered.push_back(Folders.Name(i));
            // Returning no names keeps the volumes on disk, so nothing is deleted before the scan
            // below.
            return std::vector<std::string>{};
        };
        const TCtWait wait = RunCtGrab(root, test.Finish);
        EXPECT_EQ(test.Cancelled, wait.Cancelled) << "cancelled by the user";
        // The form's own timer may have taken the finished volume before the first look.
        if (wait.Shown || test.OpenAfterFirstLook) {
            EXPECT_EQ(test.OpenAfterFirstLook, wait.OpenAfterFirstLook);
            EXPECT_EQ(test.Caption, wait.CaptionAfterFirstLook.toStdString());
        }
        EXPECT_EQ(test.Offered, offered);
        int32_t temporary = 0;
        TKodakImagesFolders left;
        left.Scan(root, temporary);
        // A cancelled wait leaves the one unfinished entry in the root; after a finished one none
        // may remain.
        EXPECT_EQ(test.Cancelled ? 1 : 0, temporary);
        // The call log is not cleared between cases, but the root is part of the line, so the
        // count is still per case.
        EXPECT_EQ(1u, CallCount("GIP_3DLaunchImageGrab '' " + root));
        // The driver lets the fake SDK go, which gives up a volume still held back.
        driver_.reset();
    }
}

TEST_F(KodakDriverTest, TheCtWaitCancelsWhenTheSdkWroteNothing)
{
    Install(OB_FAKE_GIP_SDK);
    const std::string root = folder_.PathOf("ct");
    fs::create_directories(root);
    // The SDK returns without having written a volume. Nobody plays the user here, so Start has to
    // come back by itself.
    Script("ct 0\n");
    PanoCeph().Mode = pcmCt;
    PanoCeph().CtRootFolder = root;
    bool offered = false;
    PanoCeph().OnVolumesReady = [&](const TKodakImagesFolders&) {
        offered = true;
        return std::vector<std::string>{};
    };
    PanoCeph().Start(pcWaitingForImages);
    EXPECT_FALSE(offered);
    EXPECT_EQ(1u, CallCount("GIP_3DLaunchImageGrab '' " + root));
}

TEST_F(KodakDriverTest, EarlierVolumesAreImportedForTheOpenPatientOnlyWhenTheUserSaysSo)
{
    Install(OB_FAKE_GIP_SDK);
    const std::string root = folder_.PathOf("ct");
    // These folders are there before the start, which is what makes them earlier volumes.
    fs::create_directories(fs::path(root) / "VOL_OLD");
    fs::create_directories(fs::path(root) / "VOL_KEEP");
    // A link inside a volume is taken away, never what it points to.
    fs::create_directories(folder_.PathOf("elsewhere"));
    folder_.WriteFile("elsewhere/precious", "x");
    fs::create_directory_symlink(folder_.PathOf("elsewhere"), fs::path(root) / "VOL_OLD" / "link");
    Script("ct 0\n");
    PanoCeph().Mode = pcmCt;
    PanoCeph().CtRootFolder = root;
    // Agrees only if both folders were found, so a wrong count acts as a refusal and fails the
    // test.
    PanoCeph().AskImportEarlierVolumes = [](const TKodakImagesFolders& Folders) { return Folders.Count() == 2; };
    // Names one of the two as imported: VOL_OLD is to be deleted, VOL_KEEP to be set aside.
    PanoCeph().OnVolumesReady = [](const TKodakImagesFolders&) { return std::vector<std::string>{"VOL_OLD"}; };
    PanoCeph().Start(pcWaitingForImages);
    EXPECT_FALSE(fs::exists(fs::path(root) / "VOL_OLD"));
    EXPECT_TRUE(fs::exists(folder_.PathOf("elsewhere/precious")));
    // What the import left goes to a dated folder aside, where no later scan finds it.
    EXPECT_FALSE(fs::exists(fs::path(root) / "VOL_KEEP"));
    ASSERT_TRUE(fs::is_directory(fs::path(root) / "KodakCT-unassigned"));
    // The dated name is not known beforehand, so the first entry is taken. The assertion above
    // comes first because the iterator throws on a folder that does not exist.
    const fs::path dated = fs::directory_iterator(fs::path(root) / "KodakCT-unassigned")->path();
    EXPECT_TRUE(fs::is_directory(dated / "VOL_KEEP"));

    // Declined: nothing is imported, everything set aside.
    PanoCeph().Stop(pcClosed);
    fs::create_directories(fs::path(root) / "VOL_NEXT");
    bool imported = false;
    PanoCeph().AskImportEarlierVolumes = [](const TKodakImagesFolders&) { return false; };
    PanoCeph().OnVolumesReady = [&](const TKodakImagesFolders&) {
        imported = true;
        return std::vector<std::string>{};
    };
    PanoCeph().Start(pcWaitingForImages);
    EXPECT_FALSE(imported);
    // A refusal does not leave the volume in the root, where it could be mixed up with the next
    // patient's.
    EXPECT_FALSE(fs::exists(fs::path(root) / "VOL_NEXT"));
}

TEST(KodakImagesFoldersTest, ScanCountsTemporaryEntriesAndPrefersStitchedVolumes)
{
    testing_support::TTempFolder folder("kodakvol");
    // Two temporary names, one in small letters, two volumes, and a folder without the prefix that
    // must be ignored.
    for (const char* name : {"VOL_TEMP_1", "vol_temp_2", "VOL_A", "VOL_STITCH_B", "OTHER"})
        fs::create_directories(folder.PathOf(name));
    folder.WriteFile("VOL_FILE", "");
    TKodakImagesFolders folders;
    int32_t temporary = 0;
    // The three are VOL_A, VOL_STITCH_B and the plain file VOL_FILE; temporary entries are counted
    // apart and OTHER not at all.
    EXPECT_EQ(3, folders.Scan(folder.Path().string(), temporary));
    EXPECT_EQ(2, temporary);
    EXPECT_EQ("VOL_STITCH_B", folders.Name(folders.FindBestVolume()));
    fs::remove_all(folder.PathOf("VOL_STITCH_B"));
    folders.Scan(folder.Path().string(), temporary);
    EXPECT_EQ("VOL_A", folders.Name(folders.FindBestVolume()));
    EXPECT_FALSE(folders.IsStitched(folders.FindBestVolume()));
    fs::remove_all(folder.PathOf("VOL_A"));
    fs::remove(folder.PathOf("VOL_FILE"));
    // The two temporary folders and OTHER are still there, which shows that none of them counts as
    // a volume.
    EXPECT_EQ(0, folders.Scan(folder.Path().string(), temporary));
    // With no volume the index is -1, so a caller has to check it before asking for a name.
    EXPECT_EQ(-1, folders.FindBestVolume());
}

TEST(KodakPanoCephCodesTest, OpenResultsAndStatusesWithTheirFailures)
{
    EXPECT_TRUE(PanoOpenResult(7).Failure);
    EXPECT_FALSE(PanoOpenResult(14).Failure);
    // An unlisted result keeps its number in the text and is marked by Known, so callers need not
    // compare texts.
    EXPECT_EQ("Unknown POD value 99", PanoOpenResult(99).Text);
    EXPECT_FALSE(PanoOpenResult(99).Known);
    EXPECT_FALSE(PanoCephStatus(4).Failure);
    EXPECT_TRUE(PanoCephStatus(11).Failure);
    EXPECT_EQ("DMA problem", PanoCephStatus(11).Text);
    EXPECT_EQ("Unknown PANO/CEPH code: 30", PanoCephStatus(30).Text);
    // An unlisted status is reported but does not count as a failure.
    EXPECT_FALSE(PanoCephStatus(30).Failure);
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
