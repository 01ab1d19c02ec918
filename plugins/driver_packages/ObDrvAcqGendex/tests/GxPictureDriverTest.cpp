// The GxPicture control driver against the fake control server in its vendor folder: the wrapper
// each server version gets, the climb and descent with the members they call, the driver states
// the control's states lead to, and the stop postponed while an image is handled. Then the Gendex
// package as the host meets it (a copy of the built library loaded through the host's package
// loader): its five drivers, a DenOptix image set that ends with a commit and closes the dialog, a
// GX-700 that closes when the host is done, the pixel size from the control's resolution, and
// the dialog without the control server. Last, the drivers built into the test program, whose
// dialog a reader stand-in gives an image without data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "acquisition/loader/VendorLibrary.h"
#include "acquisition/packages/DriverPackages.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/values/PersistentValues.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/tests/TiffTestSupport.h"
#include "imaging/tiff/TiffImage.h"
#include "model/records/ObImageData.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqGendex/CtrlContainer.h"
#include "plugins/driver_packages/ObDrvAcqGendex/GendexDrivers.h"
#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureDriver.h"
#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureSdk.h"
#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureTables.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"
#include "plugins/driver_packages/common/tests/ReaderWithoutPixels.h"

namespace orbenta::ObDrvAcqGendex {
namespace {

namespace fs = std::filesystem;
using ObDrvAcqBase::testing::TFakeAcquisitionMgr;
using ObDrvAcqBase::testing::TFakeAppIntf;
using ObDrvAcqBase::testing::WithinDialogTimeLimit;
using ObDrvAcqBase::testing::WithModalDialog;
using orbenta::testing::ProcessEventsUntil;

constexpr uint32_t PictureWidth = 12;
constexpr uint32_t PictureHeight = 8;

// Gives each pixel of the 12 by 8 picture a different value, so a flipped or shifted image cannot
// pass. The largest is 11 * 4 + 7 * 25 = 219, which fits an 8-bit sample.
uint32_t PictureSample(uint32_t X, uint32_t Y) { return X * 4 + Y * 25; }

// Sets up what the tests share: a temporary folder with the script, the record and a TIFF picture,
// and the variables that point the fake at them. The control server is not there until a test
// calls Install, so a test that leaves that out runs without it.
class GxPictureTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        // Removes what an earlier run may have left, as a leftover library would make the tests
        // without the server find one.
        fs::remove_all(fs::path(VendorSdkFolder(GxPictureSdkFolder)).parent_path());
        ::setenv("FAKE_GXPICTURE_SCRIPT", folder_.PathOf("script").c_str(), 1);
        ::setenv("FAKE_GXPICTURE_RECORD", folder_.PathOf("record").c_str(), 1);
        orbenta::testing::TTiffFixture tiff;
        tiff.Width = PictureWidth;
        tiff.Height = PictureHeight;
        tiff.Sample = [](uint32_t x, uint32_t y, uint32_t) { return PictureSample(x, y); };
        orbenta::testing::WriteTiffFixture(folder_.PathOf("plate.tif"), tiff);
    }
    void TearDown() override
    {
        fs::remove_all(fs::path(VendorSdkFolder(GxPictureSdkFolder)).parent_path());
        // The variables belong to the whole process; a version left set would change the wrapper
        // in the next test.
        for (const char* variable : {"FAKE_GXPICTURE_SCRIPT", "FAKE_GXPICTURE_RECORD", "FAKE_GXPICTURE_VERSION"})
            ::unsetenv(variable);
    }
    // Puts the fake library where the driver looks for the vendor's, under the vendor's file name.
    static void Install()
    {
        fs::create_directories(VendorSdkFolder(GxPictureSdkFolder));
        fs::copy_file(OB_FAKE_GXPICTURE, VendorSdkFolder(GxPictureSdkFolder) + "/" + GxPictureSdkFile,
                      fs::copy_options::overwrite_existing);
    }
    // The fake reads the script when it creates a control, so this must come before the climb or
    // the dialog that is to use it.
    void Script(const std::string& Text) { folder_.WriteFile("script", Text); }
    std::string Plate() const { return folder_.PathOf("plate.tif"); }
    // Gives an empty list when nothing has been recorded, because the file then does not exist.
    std::vector<std::string> Recorded() const
    {
        std::ifstream in(folder_.PathOf("record"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    size_t RecordedCount(const std::string& Line) const
    {
        size_t count = 0;
        for (const std::string& call : Recorded()) count += call == Line ? 1 : 0;
        return count;
    }
    // The fake opens the record anew for each call, so it may be removed while a control is alive;
    // the next call starts a new file.
    void ClearRecord() const { fs::remove(folder_.PathOf("record")); }

    testing_support::TTempFolder folder_{"gxpicture"};
};

// ---- the control driver ----

class GxPictureDriverTest : public GxPictureTestBase {
protected:
    void SetUp() override
    {
        GxPictureTestBase::SetUp();
        // Collects only the new states, in the order the driver enters them. A test that sets a
        // handler of its own must add to the list itself.
        driver_.OnStateChanged = [this](TGxPictureState New, TGxPictureState) { states_.push_back(New); };
    }
    void TearDown() override
    {
        // The handlers go first: one may hold references to locals of the test body, which are
        // gone by now, and the descent below changes states. The descent frees the control while
        // the fake's files and variables are still there.
        driver_.OnStateChanged = nullptr;
        driver_.OnImageReadyFile = nullptr;
        driver_.MoveDownTo(gpsUnloaded);
        GxPictureTestBase::TearDown();
    }
    bool Logged(const std::string& Text) const
    {
        // The whole text must match, so a changed word in a log message fails the tests that look
        // for it.
        for (const auto& call : core_.Logs())
            if (call.Text == Text) return true;
        return false;
    }
    // The boxes shown, from the From-th on.
    std::vector<std::string> BoxTexts(size_t From = 0) const
    {
        std::vector<std::string> texts;
        // A log call of category 0 and level 2 or higher is what these tests count as a box shown.
        for (const auto& call : core_.Logs())
            if (call.Category == 0 && call.Level >= 2) texts.push_back(call.Text);
        // The clamp gives an empty list, not an iterator past the end, when fewer than From boxes
        // were shown.
        return std::vector<std::string>(texts.begin() + std::ptrdiff_t(std::min(From, texts.size())), texts.end());
    }
    // Lets the control's waiting events be dispatched.
    static void DispatchEvents() { ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(100)); }

    // Declared before the driver and so destroyed after it, which keeps it in place for as long as
    // the driver exists.
    TCoreTestDouble core_;
    TGxPictureDriver driver_;
    std::vector<TGxPictureState> states_;
};

// Checks the choice of wrapper twice for each version: directly from the table, and through the
// line the driver logs after loading a control of that version. The cases take both edges of the
// ranges, such as 2.0 and 2.3, and 3.0 and 3.2.
TEST_F(GxPictureDriverTest, EachServerVersionGetsItsWrapper)
{
    struct TCase {
        const char* Version;
        TGxWrapperKind Kind;
        const char* Line;
    };
    const TCase cases[] = {
        {"1.9", TGxWrapperKind::Ctrl_2_0, "2.0"},     {"2.0", TGxWrapperKind::Ctrl_2_0, "2.0"},
        {"2.3", TGxWrapperKind::Ctrl_2_4, "2.4"},     {"2.4", TGxWrapperKind::Ctrl_2_4, "2.4"},
        {"2.5", TGxWrapperKind::Ctrl_2_51, "2.5"},    {"2.6", TGxWrapperKind::Picture_2_6, "2.6"},
        {"2.7", TGxWrapperKind::Ctrl_2_70, "2.7"},    {"2.10", TGxWrapperKind::Ctrl_3_1_1, "3.1"},
        {"3.0", TGxWrapperKind::Ctrl_3_1_1, "3.1"},   {"3.2", TGxWrapperKind::Ctrl, "3.2"},
        {"4.0", TGxWrapperKind::Ctrl, "3.2"},
    };
    Install();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Version);
        unsigned major = 0, minor = 0;
        std::sscanf(c.Version, "%u.%u", &major, &minor);
        EXPECT_EQ(c.Kind, GxWrapperFor(major, minor));
        ::setenv("FAKE_GXPICTURE_VERSION", c.Version, 1);
        driver_.MoveUpTo(gpsLoaded);
        // On failure the message carries the first box shown, which tells why the control did not
        // load.
        ASSERT_EQ(gpsLoaded, driver_.State()) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
        EXPECT_TRUE(Logged(std::string("Gendex Ctrl ") + c.Line + " initialized and ready to receive events"));
        // The version is read from the environment, so the control must be unloaded before the
        // next case can get another wrapper.
        driver_.MoveDownTo(gpsUnloaded);
        ASSERT_EQ(gpsUnloaded, driver_.State());
    }
    std::string versions;
    for (const auto& call : core_.Logs())
        if (call.Text.rfind("GxPicture version", 0) == 0) versions += call.Text + "|";
    // Version 2.10 is the case that shows the halves are split as numbers: the high word is 2 and
    // the low word 0x000A is 10.
    EXPECT_NE(std::string::npos, versions.find("GxPicture version: 2.10 (0x0002000A)|")) << versions;
}

// Compares the complete list of calls on the way up and on the way down, so a call added, dropped
// or moved in the driver fails here. Four cases vary where the device's name comes from, and
// whether the list has the device at all.
TEST_F(GxPictureDriverTest, TheClimbStartsSelectsAndAsksTheDeviceByItsListedNameAndTheDescentUndoesIt)
{
    // The 2.6 control's list is not asked: its name comes from the package's table.
    struct TCase {
        const char* Version;
        const char* Devices;
        const char* Asked;
    };
    const TCase cases[] = {
        {"3.2", "device 4 Orthoralix\ndevice 1 DenOptix Plates\n", "Supports DenOptix Plates"},
        {"2.6", "device 1 DenOptix Plates\n", "Supports DenOptix"},
        {"3.2", "", "Supports "},
        {"3.2", "device 4 Orthoralix\n", "Supports "},
    };
    Install();
    driver_.SetDevice(GxDenOptix);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Version) + " " + c.Devices);
        ClearRecord();
        ::setenv("FAKE_GXPICTURE_VERSION", c.Version, 1);
        // Both names are supported, so the answer depends only on which name the driver asks for.
        // With the device not in the list it asks with an empty name, which matches neither.
        Script(std::string(c.Devices) + "supports DenOptix Plates\nsupports DenOptix\n");
        states_.clear();
        driver_.MoveUpTo(gpsAcquisitionStarted);
        const bool supported = std::string(c.Asked) != "Supports ";
        // A device that supports StartAcquisition goes past the requested state to
        // gpsInitializing, as the scan is started at once; another goes on to wait for its
        // exposure.
        EXPECT_EQ(supported ? gpsInitializing : gpsWaitingForExposure, driver_.State());
        EXPECT_EQ(supported, driver_.SupportsStartAcquisition());
        // The parent window is given twice, before and after the sink is advised, and the device
        // is started before it is selected. StartAcquisition follows only a positive answer to the
        // support query.
        std::vector<std::string> expected = {"Create", "Parent window", "Memory=0", "Advise", "Parent window",
                                             "DenOptixAutoStart=1", "StartDevice 1", "Select 1", c.Asked};
        if (supported) expected.push_back("StartAcquisition");
        EXPECT_EQ(expected, Recorded());
        // Cleared between climb and descent, so the next comparison sees the calls of the descent
        // alone.
        ClearRecord();
        driver_.MoveDownTo(gpsUnloaded);
        expected = {"Select 0", "Parent 0", "StopDevice 1", "Release"};
        // A started acquisition is the last thing the climb did, so it is the first thing undone.
        if (supported) expected.insert(expected.begin(), "StopAcquisition");
        EXPECT_EQ(expected, Recorded());
        EXPECT_EQ(gpsUnloaded, driver_.State());
        EXPECT_EQ(gpsLoaded, states_[0]);
        EXPECT_EQ(gpsUnloaded, states_.back());
    }
}

// Each case climbs with a fresh control, lets it report its states and checks where the driver
// ends. With support the climb leaves the driver in gpsInitializing, and state 7 takes it back to
// gpsAcquisitionStarted; without support it waits for the exposure, and state 7 leaves it there.
// States 1 and 27 are errors that also show a box.
TEST_F(GxPictureDriverTest, TheControlsStatesMoveTheDriverAsTheDeviceSupportsStartAcquisition)
{
    struct TCase {
        bool Supported;
        const char* States;
        TGxPictureState Expected;
        const char* Box;
    };
    const TCase cases[] = {
        {true, "7", gpsAcquisitionStarted, nullptr},
        {true, "8", gpsAcquisitionStarted, nullptr},
        {true, "11", gpsAcquisitionStarted, nullptr},
        {true, "7 9", gpsTransferringImage, nullptr},
        {true, "7 10", gpsTransferringImage, nullptr},
        {true, "7 3", gpsInitializing, nullptr},
        {true, "6", gpsInitializing, nullptr},
        {true, "1", gpsError, "Gendex driver reports: 'fatal error'"},
        {true, "27", gpsError, "Gendex driver reports: 'camera error'"},
        {false, "7", gpsWaitingForExposure, nullptr},
        {false, "3", gpsInitializing, nullptr},
        {false, "9", gpsTransferringImage, nullptr},
        {false, "27", gpsError, "Gendex driver reports: 'camera error'"},
    };
    Install();
    driver_.SetDevice(GxDenOptix);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Supported ? "supported " : "unsupported ") + c.States);
        // The log grows over all the cases, so the boxes shown before this one are counted and
        // left out of the comparison.
        const size_t shown = BoxTexts().size();
        std::string script = "device 1 DenOptix\n";
        if (c.Supported) script += "supports DenOptix\n";
        std::istringstream states(c.States);
        // The events wait until the climb has ended.
        for (std::string state; states >> state;) script += "on Select state " + state + "\n";
        Script(script);
        driver_.MoveUpTo(gpsAcquisitionStarted);
        // Runs the event loop for its full 100 milliseconds, since there is no condition that
        // would end it sooner.
        DispatchEvents();
        EXPECT_EQ(c.Expected, driver_.State()) << GxPictureStateName(driver_.State());
        EXPECT_EQ(c.Box != nullptr ? std::vector<std::string>{c.Box} : std::vector<std::string>{}, BoxTexts(shown));
        driver_.MoveDownTo(gpsUnloaded);
        ASSERT_EQ(gpsUnloaded, driver_.State());
    }
}

// Until the acquisition has started, a reported state is remembered but moves nothing, and even a
// fatal error shows no box.
TEST_F(GxPictureDriverTest, ControlStatesBeforeTheAcquisitionChangeNothing)
{
    Install();
    driver_.SetDevice(GxDenOptix);
    Script("device 1 DenOptix\nsupports DenOptix\non StartDevice state 1\non StartDevice state 9\n");
    driver_.MoveUpTo(gspDeviceStarted);
    DispatchEvents();
    EXPECT_EQ(gspDeviceStarted, driver_.State());
    // The second state is the proof that both events arrived; without it the unchanged driver
    // could mean that nothing was delivered.
    EXPECT_EQ(9, driver_.ControlState());
    EXPECT_TRUE(BoxTexts().empty());
}

// A descent asked for from inside the image handler must not free the control that is still
// raising the event. The driver stays where it is and starts a one-second timer, whose tick then
// commits the images and goes down.
TEST_F(GxPictureDriverTest, AStopAskedForWhileAnImageIsHandledWaitsForTheStopTimer)
{
    Install();
    driver_.SetDevice(GxDenOptix);
    Script("device 1 DenOptix\nsupports DenOptix\nresolution 1000\non StartAcquisition image " + Plate() +
           " 3 2 Intra\n");
    std::vector<std::string> images;
    driver_.OnImageReadyFile = [&](const std::string& FileName, const std::string& Modality, double Resolution,
                                   double) {
        images.push_back(FileName + " " + Modality + " " + std::to_string(static_cast<int>(Resolution)));
        // As a dialog that ends while the host stores the image.
        driver_.MoveDownTo(gpsUnloaded);
        // Checked inside the handler: the call has returned without changing the state.
        EXPECT_EQ(gpsInitializing, driver_.State());
    };
    driver_.MoveUpTo(gpsAcquisitionStarted);
    DispatchEvents();
    // The resolution of 1000 comes from the control's property and not from the event, which
    // carries only file, source, position and modality.
    ASSERT_EQ(std::vector<std::string>{Plate() + " Intra 1000"}, images);
    EXPECT_TRUE(Logged("Cannot stop when processing images, must postpone stop command"));
    // The wait is pending at this point: the timer runs, the state has not changed and the control
    // has not been released.
    ASSERT_NE(nullptr, driver_.StopTimer());
    EXPECT_TRUE(driver_.StopTimer()->isActive());
    EXPECT_EQ(1000, driver_.StopTimer()->interval());
    EXPECT_EQ(gpsInitializing, driver_.State());
    EXPECT_EQ(0u, RecordedCount("Release"));
    // The timer's tick, without waiting for it: the image has arrived, so the stop commits it.
    driver_.StopTimerTick();
    EXPECT_FALSE(driver_.StopTimer()->isActive());
    EXPECT_EQ(gpsUnloaded, driver_.State());
    EXPECT_EQ(1u, RecordedCount("Commit"));
    EXPECT_EQ(1u, RecordedCount("Release"));
    // The script's "3 2" is source 3 and position 2, so swapped arguments would show in this line.
    EXPECT_TRUE(Logged("Gendex: image file ready (name: " + Plate() + ", Modality:Intra, Position: 2, Source: 3)"));
}

// Here the handler of a state change, not of an image, asks for the descent, and it is carried out
// without the stop timer. The release has to wait until the event's call has returned, as the
// control's code is still running below the handler.
TEST_F(GxPictureDriverTest, AControlFreedByTheHandlerOfItsOwnEventGoesAfterTheEvent)
{
    Install();
    driver_.SetDevice(GxGx700);
    // A second event waits behind the one whose handler frees the control: it is never delivered.
    Script("device 10 GXS700\non Select state 27\non Select state 9\n");
    // Replaces the handler set in SetUp, so it has to collect the states as well.
    driver_.OnStateChanged = [this](TGxPictureState New, TGxPictureState) {
        states_.push_back(New);
        if (New == gpsError) driver_.MoveDownTo(gpsUnloaded);
    };
    driver_.MoveUpTo(gpsAcquisitionStarted);
    DispatchEvents();
    EXPECT_EQ(gpsUnloaded, driver_.State());
    // One release only: freeing the control after the event must not repeat what the descent did.
    EXPECT_EQ(1u, RecordedCount("Release"));
    // State 9, the event left waiting, would have led to gpsTransferringImage.
    EXPECT_EQ(states_.end(), std::find(states_.begin(), states_.end(), gpsTransferringImage));
    // The next acquisition starts a control of its own.
    driver_.OnStateChanged = nullptr;
    Script("device 10 GXS700\n");
    driver_.MoveUpTo(gpsAcquisitionStarted);
    EXPECT_EQ(gpsWaitingForExposure, driver_.State());
    EXPECT_EQ(2u, RecordedCount("Create"));
}

// The failed member's own error text is shown as it stands, and the driver remains in the last
// state it reached: the device is started but not selected.
TEST_F(GxPictureDriverTest, AFailingMemberIsShownAndTheClimbStopsWhereItIs)
{
    Install();
    driver_.SetDevice(GxGx700);
    Script("device 10 GXS700\nfail Select\n");
    driver_.MoveUpTo(gpsAcquisitionStarted);
    EXPECT_EQ(gspDeviceStarted, driver_.State());
    EXPECT_EQ(std::vector<std::string>{"Select failed"}, BoxTexts());
}

// Install is left out on purpose. The driver stays unloaded and shows a single box.
TEST_F(GxPictureDriverTest, WithoutTheServerTheDriverSaysTheSuiteIsNotInstalled)
{
    driver_.MoveUpTo(gpsAcquisitionStarted);
    EXPECT_EQ(gpsUnloaded, driver_.State());
    EXPECT_EQ(std::vector<std::string>{"Gendex GxPicture suite is not installed"}, BoxTexts());
}

// ---- the package ----

class GendexPackageTest : public GxPictureTestBase {
protected:
    // Loads the package from a copy in the test's own folder, where the manager must find exactly
    // one. The TIFF loaders are installed for this program, which reads the delivered images back.
    void SetUp() override
    {
        GxPictureTestBase::SetUp();
        InstallTiffImageDataLoaders();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        const std::string path = folder_.PathOf("ObDrvAcqGendex.so");
        fs::copy_file(OB_GENDEX_PACKAGE, path);
        fs::permissions(path, fs::perms(0755));
        packages_.SetFolder(folder_.Path().string());
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
    }
    void TearDown() override
    {
        // The reference is dropped before the manager clears its list, since the package's code
        // lives in the library the manager loaded.
        package_.reset();
        packages_.Clear();
        GxPictureTestBase::TearDown();
    }
    // Answers an empty pointer for an unknown id. The callers use the result unchecked, so a wrong
    // id ends the test with a crash, not with a failed check.
    IntfPtr<IImageAcquireDriver> Driver(const std::string& Id)
    {
        for (int32_t i = 0; i < package_->GetDriverCount(); ++i)
            if (package_->GetDriver(i)->GetDriverId() == Id) return Supports<IImageAcquireDriver>(package_->GetDriver(i));
        return {};
    }
    // Log lines of level 3 are the errors; the tests use them to see what the dialog reported.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const auto& line : host_->Log->Lines)
            if (line.Level == 3) errors.push_back(line.Text);
        return errors;
    }
    std::string FirstError() const { return Errors().empty() ? std::string() : Errors()[0]; }
    // Runs the driver's dialog to its end and gives its result. Nothing presses a button here, so
    // the script must bring the dialog to close.
    bool Acquire(const std::string& Id, TFakeAcquisitionMgr& Mgr)
    {
        QWidget parent;
        return Driver(Id)->Acquire(nullptr, &parent, &Mgr);
    }
    // Decodes a delivered image and compares every sample with the formula the plate was written
    // from.
    static void ExpectUprightPicture(const IntfPtr<IPersistentValues>& Values)
    {
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(Values.get());
        const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
        ASSERT_TRUE(buffer && buffer->GetData() != nullptr);
        ASSERT_EQ(int(PictureWidth), buffer->GetDimensions().X);
        ASSERT_EQ(int(PictureHeight), buffer->GetDimensions().Y);
        ASSERT_EQ(IppFormat8uC1, buffer->GetPixelFormat());
        // The samples as the image holds them, bottom row first.
        const auto* rows = static_cast<const uint8_t*>(buffer->GetData());
        // Picture row 0 is the buffer's last row. The sample at x 3, y 1 is 3 * 4 + 25 = 37 and is
        // read from row 8 - 1 - 1 = 6. The step is used and not the width, since rows may be
        // padded.
        for (uint32_t y = 0; y < PictureHeight; ++y)
            for (uint32_t x = 0; x < PictureWidth; ++x)
                EXPECT_EQ(PictureSample(x, y), rows[size_t(PictureHeight - 1 - y) * size_t(buffer->GetStep()) + x])
                    << x << "," << y;
    }

    // The manager below is built with this pointer, so the host has to be declared first; it is
    // then destroyed last.
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
};

TEST_F(GendexPackageTest, ThePackageOffersItsFiveDriversWithoutSettings)
{
    EXPECT_EQ("Gendex", package_->GetPackageName());
    EXPECT_EQ(0, package_->GetPackageOptions());
    EXPECT_FALSE(package_->GetPackageFlag());
    std::vector<std::string> drivers;
    for (int32_t i = 0; i < package_->GetDriverCount(); ++i) {
        const IntfPtr<IDriver> driver = package_->GetDriver(i);
        drivers.push_back(driver->GetDriverId() + "=" + driver->GetDescription());
        EXPECT_FALSE(driver->CanConfigure());
        EXPECT_FALSE(driver->Configure(nullptr, nullptr));
        // With no categories stored, the host gets an empty list here and not a missing one.
        EXPECT_EQ(0, driver->GetDriverInfo()->GetValues("SupportedCategories", false)->GetCount());
    }
    // The order is checked too, as the drivers are listed by index.
    EXPECT_EQ((std::vector<std::string>{"GendexDenoptix=Gendex Denoptix", "GendexQSpeedDenoptix=Gendex QSpeed Denoptix",
                                        "GendexOrthoralix=Gendex Orthoralix", "GendexGx700=Gendex GX-700",
                                        "KavoIxs=Kavo IXS"}),
              drivers);
}

// Plays a complete scan: the states of a running scanner, two images and the end of the set. All
// of it is queued by StartAcquisition, and the dialog must close by itself at "endset".
TEST_F(GendexPackageTest, ADenOptixImageSetEndsWithACommitAndClosesTheDialog)
{
    Install();
    Script("device 1 DenOptix\nsupports DenOptix\nresolution 1000\n"
           "on StartAcquisition state 3\non StartAcquisition state 7\non StartAcquisition state 9\n"
           "on StartAcquisition image " + Plate() + " 1 1 Intra\non StartAcquisition image " + Plate() +
           " 1 2 Intra\non StartAcquisition endset\n");
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    // The host's sequence is done after the first image: a scanner goes on to the end of its set.
    mgr->DoneAfter = 1;
    ASSERT_TRUE(Acquire("GendexDenoptix", *mgr)) << FirstError();
    EXPECT_TRUE(Errors().empty()) << FirstError();
    ASSERT_EQ(2u, mgr->Images.size());
    for (const IntfPtr<IPersistentValues>& values : mgr->Images) {
        ExpectUprightPicture(values);
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(values.get());
        // The pixel size follows from the control's 1000 dpi: 25.4 millimetres to the inch over
        // 1000 dots is 25.4 micrometres. It replaces what the file itself says.
        EXPECT_DOUBLE_EQ(25.4, image->GetCore().GetImageRes().X);
        EXPECT_DOUBLE_EQ(25.4, image->GetCore().GetImageRes().Y);
    }
    const std::vector<std::string> calls = Recorded();
    // Only the last six calls matter here; the minimum keeps the iterator inside the list if fewer
    // were recorded, and the comparison then fails cleanly.
    const std::vector<std::string> end(calls.end() - std::min<size_t>(calls.size(), 6), calls.end());
    EXPECT_EQ((std::vector<std::string>{"StopAcquisition", "Commit", "Select 0", "Parent 0", "StopDevice 1", "Release"}),
              end);
}

// The script offers three images while the host is done after two, so a count of two shows that
// the dialog closed on the host's word and did not take the third.
TEST_F(GendexPackageTest, AGx700ClosesWhenTheHostIsDoneAndAResolutionOfZeroGivesNoPixelSize)
{
    Install();
    Script("device 10 GXS700\nresolution 0\non Select image " + Plate() + " 1 1 Intra\non Select image " + Plate() +
           " 1 2 Intra\non Select image " + Plate() + " 1 3 Intra\n");
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    mgr->DoneAfter = 2;
    ASSERT_TRUE(Acquire("GendexGx700", *mgr)) << FirstError();
    ASSERT_EQ(2u, mgr->Images.size());
    // The picture's own pixel size, as it loads without the control.
    const std::unique_ptr<TObImageData> plain = TObImageData::Create();
    plain->LoadFromFile(Plate());
    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(mgr->Images[0].get());
    EXPECT_DOUBLE_EQ(plain->GetCore().GetImageRes().X, image->GetCore().GetImageRes().X);
    ExpectUprightPicture(mgr->Images[0]);
    // The script has no "supports" line for this device, so the acquisition is neither started nor
    // committed by a call.
    EXPECT_EQ(0u, RecordedCount("StartAcquisition"));
    EXPECT_EQ(0u, RecordedCount("Commit"));
    EXPECT_EQ(1u, RecordedCount("Release"));
}

// This scanner gets no "endset": the end of the scan is what closes the dialog, and the image is
// still committed once. At 500 dpi the pixel size is 25400 / 500 = 50.8 micrometres.
TEST_F(GendexPackageTest, AQuadSpeedClosesAtTheEndOfItsScanWithTheImage)
{
    Install();
    Script("device 9 QuadSpeed DenOptix\nsupports QuadSpeed DenOptix\nresolution 500\n"
           "on StartAcquisition image " + Plate() + " 1 1 Intra\non StartAcquisition endscan\n");
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    ASSERT_TRUE(Acquire("GendexQSpeedDenoptix", *mgr)) << FirstError();
    ASSERT_EQ(1u, mgr->Images.size());
    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(mgr->Images[0].get());
    EXPECT_DOUBLE_EQ(50.8, image->GetCore().GetImageRes().X);
    EXPECT_EQ(1u, RecordedCount("Commit"));
}

TEST_F(GendexPackageTest, TheStatusLineFollowsTheDriversState)
{
    // A sensor (no StartAcquisition) waits for its exposure at once, a scanner once the control
    // reports its theta starting; the control's states move both on.
    struct TCase {
        const char* Driver;
        const char* Script;
        const char* Line;
    };
    const TCase cases[] = {
        {"GendexGx700", "device 10 GXS700\n", "Expose now....!"},
        {"GendexGx700", "device 10 GXS700\non Select state 9\n", "Busy scanning image plate"},
        {"GendexGx700", "device 10 GXS700\non Select state 3\n", "Initializing"},
        {"GendexGx700", "device 10 GXS700\non Select state 27\n", "Error"},
        {"GendexDenoptix", "device 1 DenOptix\nsupports DenOptix\n", "Initializing"},
        {"GendexDenoptix", "device 1 DenOptix\nsupports DenOptix\non StartAcquisition state 7\n", "Expose now....!"},
        {"GendexDenoptix", "device 1 DenOptix\nsupports DenOptix\non StartAcquisition state 1\n", "Error"},
    };
    Install();
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Driver) + " " + c.Script);
        Script(c.Script);
        const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
        QWidget parent;
        // Copied out while the dialog is open, because its label cannot be read once the dialog is
        // gone.
        std::string line;
        ASSERT_TRUE(WithModalDialog([&] { Driver(c.Driver)->Acquire(nullptr, &parent, mgr.get()); }, "GendexAcqDlg",
                                    [&](QDialog& Dialog) {
                                        auto* status = Dialog.findChild<QLabel*>("pnStatusText");
                                        // Waits for the expected text, then for another 100
                                        // milliseconds, and reads the label only after that. A
                                        // text that appears briefly and is replaced therefore
                                        // fails the case.
                                        ProcessEventsUntil([&] { return status->text().toStdString() == c.Line; },
                                                           std::chrono::seconds(5));
                                        // Later states would show by now.
                                        ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(100));
                                        line = status->text().toStdString();
                                    },
                                    "AbortBtn"));
        EXPECT_EQ(c.Line, line);
    }
}

// The link leads to the same picture other tests take without trouble, so being a link is the only
// reason left for it to be refused.
TEST_F(GendexPackageTest, ALinkNamedByTheControlIsReportedAndNotTaken)
{
    Install();
    fs::create_symlink(Plate(), folder_.PathOf("link.tif"));
    Script("device 10 GXS700\non Select image " + folder_.PathOf("link.tif") + " 1 1 Intra\n");
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    // Starts as true so that the false checked below can only come from Acquire.
    bool result = true;
    ASSERT_TRUE(WithModalDialog([&] { result = Driver("GendexGx700")->Acquire(nullptr, &parent, mgr.get()); },
                                "GendexAcqDlg",
                                [&](QDialog&) {
                                    // The dialog stays open after the error, so the wait is for
                                    // the log line and has a limit of ten seconds.
                                    ASSERT_TRUE(ProcessEventsUntil([&] { return !Errors().empty(); },
                                                                   std::chrono::seconds(10)));
                                },
                                "AbortBtn"));
    EXPECT_FALSE(result);
    EXPECT_TRUE(mgr->Images.empty());
    // Exactly one error: the refused file must not be reported again when the dialog is ended.
    ASSERT_EQ(1u, Errors().size());
    EXPECT_NE(std::string::npos, Errors()[0].find("Cannot open the image file " + folder_.PathOf("link.tif"))) << Errors()[0];
}

// The dialog still opens without the server and reports the missing suite as its one error. The
// user can only leave it, and Acquire then answers false.
TEST_F(GendexPackageTest, WithoutTheServerTheDialogSaysTheSuiteIsNotInstalledAndOffersOnlyAbort)
{
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    bool result = true;
    ASSERT_TRUE(WithModalDialog([&] { result = Driver("GendexDenoptix")->Acquire(nullptr, &parent, mgr.get()); },
                                "GendexAcqDlg",
                                [&](QDialog& Dialog) {
                                    ASSERT_TRUE(ProcessEventsUntil([&] { return !Errors().empty(); },
                                                                   std::chrono::seconds(10)));
                                    // Beside the host's sequence frame, Abort is the one button.
                                    QWidget* frame = Dialog.findChild<QWidget*>("Panel1");
                                    std::vector<std::string> buttons;
                                    // Buttons inside the host's frame are skipped, since they are
                                    // not the driver's own.
                                    for (QPushButton* button : Dialog.findChildren<QPushButton*>())
                                        if (!frame->isAncestorOf(button)) buttons.push_back(button->text().toStdString());
                                    EXPECT_EQ(std::vector<std::string>{"Abort"}, buttons);
                                },
                                "AbortBtn"));
    EXPECT_FALSE(result);
    EXPECT_EQ(std::vector<std::string>{"Gendex GxPicture suite is not installed"}, Errors());
}

// ---- an image without data ----

// The drivers built into the test program, where they read with this program's image readers
// (the package library has readers of its own, which no test can replace).
class TBuiltInGendexPackage : public ObDrvAcqBase::TDriverPackage {
public:
    // Offers two of the drivers, one sensor and one scanner, which are the two ways of closing
    // that the test below compares.
    TBuiltInGendexPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        AddDriver(MakeIntf<TGendexDenoptix>(this));
        AddDriver(MakeIntf<TGendexGx700>(this));
    }
    ~TBuiltInGendexPackage() override
    {
        // Both calls are static and reach objects that do not belong to a single driver, so they
        // are made when the package goes, to leave nothing over for the next test.
        TGxPictureDriver::FreeShared();
        TCtrlContainer::FreeShared();
    }
    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Gendex"; }
};

// Runs the drivers without the package loader, so a reader replaced in this program is the one
// they use. The base class still provides the fake server's script and record.
class GendexBuiltInDriversTest : public GxPictureTestBase {
protected:
    void SetUp() override
    {
        GxPictureTestBase::SetUp();
        package_ = ObDrvAcqBase::TDriverPackage::CreatePackage<TBuiltInGendexPackage>(host_.get(), nullptr);
        ASSERT_TRUE(package_);
    }
    void TearDown() override
    {
        // The package goes first, while the fake server's folder and variables are still there for
        // the control it may have to free.
        package_.reset();
        GxPictureTestBase::TearDown();
    }
    IntfPtr<IImageAcquireDriver> Driver(const std::string& Id)
    {
        // The cast relies on SetUp having created this very class; it is needed because FindDriver
        // is reached through the object and not through the package's interface.
        return Supports<IImageAcquireDriver>(static_cast<TBuiltInGendexPackage*>(package_->GetObject())->FindDriver(Id));
    }

    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    IntfPtr<IDriverPackage> package_;
};

// The control names an image that opens but holds no pixels. It must not reach the host, must not
// be reported as an error and must not keep the dialog open.
TEST_F(GendexBuiltInDriversTest, AnImageWithoutDataAddsNothingAndTheDialogStillClosesWithOk)
{
    // A sensor closes when the host is done, a scanner at the end of its set after its commit.
    struct TCase {
        const char* Driver;
        std::string Script;
        size_t Commits;
    };
    const TCase cases[] = {
        {"GendexGx700", "device 10 GXS700\non Select image " + Plate() + " 1 1 Intra\n", 0},
        {"GendexDenoptix",
         "device 1 DenOptix\nsupports DenOptix\nresolution 1000\non StartAcquisition state 3\n"
         "on StartAcquisition state 7\non StartAcquisition state 9\non StartAcquisition image " + Plate() +
             " 1 1 Intra\non StartAcquisition endset\n",
         1},
    };
    Install();
    // In force for the whole test, so both cases read through it.
    const ObDrvAcqBase::testing::TScopedReaderWithoutPixels reader;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Driver);
        // The record and the host's log are both emptied, because the counts below are meant for
        // one case.
        ClearRecord();
        host_->Log->Lines.clear();
        Script(c.Script);
        const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
        QWidget parent;
        bool accepted = false;
        // No button is pressed: the dialog has to close by itself, and the time limit turns one
        // that stays open into a failure and not a hang.
        WithinDialogTimeLimit([&] { accepted = Driver(c.Driver)->Acquire(nullptr, &parent, mgr.get()); });
        std::string errors;
        size_t delivered = 0;
        for (const auto& line : host_->Log->Lines) {
            if (line.Level == 3) errors += line.Text + "\n";
            // Counts the control's image events, so that an empty image list cannot be explained
            // by an event that did not arrive.
            delivered += line.Text == "Gendex event: ImageReadyFile" ? 1 : 0;
        }
        EXPECT_TRUE(accepted) << errors;
        EXPECT_EQ("", errors);
        EXPECT_TRUE(mgr->Images.empty());
        EXPECT_EQ(1u, delivered) << "the control delivered its image";
        // The scanner commits its set although the image was empty; the sensor makes no such call.
        EXPECT_EQ(c.Commits, RecordedCount("Commit"));
        EXPECT_EQ(1u, RecordedCount("Release"));
    }
}

}  // namespace
}  // namespace orbenta::ObDrvAcqGendex
