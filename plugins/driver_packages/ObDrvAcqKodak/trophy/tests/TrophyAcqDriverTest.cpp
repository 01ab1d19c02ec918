// The acquisition library binding against the fake acquisition.so, loaded by the real loader from
// the vendor folder: loading and its failures, the states up and down, the command exchange with
// its saved files, and the inventory.
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/tests/TrophyTestSupport.h"

#include <sys/stat.h>

#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

using trophy_testing::TrophyTest;
namespace fs = std::filesystem;

// Each test gets a fresh driver with no library loaded, installs a fake library or leaves it out,
// scripts its answers and then calls the driver. The outcome is read from three places: the
// driver's return value and state, the state changes gathered in states_, and the fixture's
// records of what was shown, logged or sent. Install has to come before the call that climbs,
// because the driver looks for the library at that moment. Tests that swap the library or its
// location lower the driver to tasUnloaded first, since a driver that is already up does not load
// again.
class TrophyAcqDriverTest : public TrophyTest {
protected:
    TrophyAcqDriverTest()
    {
        // Only the state entered is kept, so a full climb reads {tasLoaded, tasInitialized} and
        // the starting tasUnloaded does not appear.
        driver_.OnStateChange = [this](TTrophyAcqDriver*, uint8_t, uint8_t New) { states_.push_back(New); };
    }
    bool Command(const std::string& Name)
    {
        // The node points into the document, so both live only for this call and just the success
        // is returned. The two false flags leave the request and the answer unsaved.
        pugi::xml_document document;
        pugi::xml_node acquisition;
        return driver_.ExecuteCommand(TTrophyRequest(Name).Text(), document, acquisition, false, false);
    }

    TTrophyAcqDriver driver_;
    std::vector<int> states_;
};

// With nothing installed the climb fails on its first step, so no state change is reported at all.
// The message has to start with the fixed heading and must also name the full path that was tried.
TEST_F(TrophyAcqDriverTest, WithoutTheLibraryTheLoaderTextIsShownAndNothingIsSent)
{
    EXPECT_FALSE(driver_.EnsureInitialized());
    EXPECT_EQ(tasUnloaded, driver_.State());
    const std::vector<std::string> shown = Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].find("Error loading DLL: acquisition.so\r\n\r\n")) << shown[0];
    EXPECT_NE(std::string::npos, shown[0].find((VendorFolder() / "acquisition.so").string())) << shown[0];
    // A command tries to climb by itself and fails in the same way. The shown texts were copied
    // before this, so a second message would not disturb the count above.
    EXPECT_FALSE(Command("querydevices"));
    EXPECT_TRUE(states_.empty());
}

TEST_F(TrophyAcqDriverTest, ClimbsToInitializedOnceAndLogsTheVersions)
{
    Install(OB_FAKE_TROPHY_ACQUISITION);
    AcquisitionScript("info dllversion 6.2.1.7\ninfo apiversion 3\n");
    ASSERT_TRUE(driver_.EnsureInitialized()) << testing::PrintToString(Shown());
    EXPECT_EQ((std::vector<int>{tasLoaded, tasInitialized}), states_);
    EXPECT_TRUE(Logged("Using '" + (VendorFolder() / "acquisition.so").string() + "' with product version: 6.2.1"));
    EXPECT_TRUE(Logged("Tropy Acquisition Dll version: 6.2.1.7"));
    EXPECT_TRUE(Logged("Tropy Acquisition API version: 3"));
    EXPECT_TRUE(Logged("TropyAcq driver state changed from 'tasLoaded' to 'tasInitialized'"));
    EXPECT_TRUE(Logged("AcquisitionDllInit"));
    // A second call while initialized must be a plain success: states_ stays at two entries, so
    // nothing was loaded or initialized again.
    EXPECT_TRUE(driver_.EnsureInitialized());
    EXPECT_EQ(2u, states_.size());
    EXPECT_TRUE(Shown().empty());
}

// The two failures end in different states. A refused init leaves the library in memory at
// tasLoaded, while a library without a needed entry point is dropped again to tasUnloaded.
TEST_F(TrophyAcqDriverTest, FailedInitStaysLoadedAndAMissingEntryUnloads)
{
    Install(OB_FAKE_TROPHY_ACQUISITION);
    AcquisitionScript("init 0\n");
    EXPECT_FALSE(driver_.EnsureInitialized());
    EXPECT_EQ(tasLoaded, driver_.State());
    // Unloaded by hand before the next library is put in the same place under the same file name.
    driver_.SetStopState(tasUnloaded);
    EXPECT_EQ(tasUnloaded, driver_.State());

    Install(OB_FAKE_TROPHY_ACQUISITION_NO_RELEASE);
    TTrophyAcqDriver other;
    EXPECT_FALSE(other.EnsureInitialized());
    EXPECT_EQ(tasUnloaded, other.State());
    // The list covers both halves of the test, so the refused init showed no message of its own.
    EXPECT_EQ(std::vector<std::string>{"Entry point AcquisitionDllRelease is missing in DLL acquisition.so."}, Shown());
}

TEST_F(TrophyAcqDriverTest, StopStateLowersStepByStep)
{
    Install(OB_FAKE_TROPHY_ACQUISITION);
    ASSERT_TRUE(driver_.EnsureInitialized());
    // Asking for the state the driver already has changes nothing; the two calls that follow go
    // down one state each.
    driver_.SetStopState(tasInitialized);
    EXPECT_EQ(tasInitialized, driver_.State());
    driver_.SetStopState(tasLoaded);
    EXPECT_EQ(tasLoaded, driver_.State());
    EXPECT_TRUE(Logged("Releasing Tropy Acquisition Driver driver"));
    driver_.SetStopState(tasUnloaded);
    EXPECT_EQ(tasUnloaded, driver_.State());
    EXPECT_TRUE(Logged("Unloading Tropy Acquisition Driver driver"));
    EXPECT_TRUE(Command("querydevices")) << "a command climbs again";
    EXPECT_EQ(tasInitialized, driver_.State());
}

// Both answers carry a status other than 0, so both queries return false. Code 5 comes with a text
// worth telling and is shown with its prefix; the text "nothing could be done" stays silent.
TEST_F(TrophyAcqDriverTest, StatusOfAnAnswerDecidesAndOnlyRealMessagesAreShown)
{
    Install(OB_FAKE_TROPHY_ACQUISITION);
    AcquisitionScript("status querydevices 5 Sensor busy\nstatus querylines 2 nothing could be done\n");
    TQueryDevices devices;
    EXPECT_FALSE(driver_.QueryDevices("IO", devices));
    TQueryLineDevices lines;
    EXPECT_FALSE(driver_.QueryLines("D1", lines));
    EXPECT_EQ(std::vector<std::string>{"Error in Acquisition: Sensor busy"}, Shown());
    EXPECT_EQ(tasInitialized, driver_.State()) << "a failed command leaves the state";
}

TEST_F(TrophyAcqDriverTest, NoAnswerHandleIsShown)
{
    Install(OB_FAKE_TROPHY_ACQUISITION);
    AcquisitionScript("noanswer\n");
    EXPECT_FALSE(Command("querydevices"));
    EXPECT_EQ(std::vector<std::string>{"Trophy Acquisition did not return a valid xml handle"}, Shown());
    EXPECT_TRUE(Logged("TrophyAcqAcquisition failed "));
}

// Both save flags are set here, so the request goes to Input.xml and the answer to Output.xml.
TEST_F(TrophyAcqDriverTest, SavedRequestAndAnswerArePrivateFiles)
{
    Install(OB_FAKE_TROPHY_ACQUISITION);
    pugi::xml_document document;
    pugi::xml_node acquisition;
    TTrophyRequest request("querydevices");
    request.Acquisition().append_child("sensortypes").append_child("sensortype").append_attribute("id") = "IO";
    ASSERT_TRUE(driver_.ExecuteCommand(request.Text(), document, acquisition, true, true));
    EXPECT_STREQ("querydevices", acquisition.attribute("command").as_string());
    const std::optional<std::string> input = ReadPrivateFile(TempPath("Input.xml"));
    ASSERT_TRUE(input.has_value());
    EXPECT_NE(std::string::npos, input->find("<sensortype id=\"IO\" />\r\n")) << *input;
    // Lines end in one carriage return and one line feed. A doubled carriage return would mean
    // that the line ends were converted twice.
    EXPECT_EQ(std::string::npos, input->find("\r\r"));
    const std::optional<std::string> output = ReadPrivateFile(TempPath("Output.xml"));
    ASSERT_TRUE(output.has_value());
    EXPECT_NE(std::string::npos, output->find("<status code=\"0\"")) << *output;
    for (const char* name : {"Input.xml", "Output.xml"}) {
        struct stat info {};
        ASSERT_EQ(0, ::stat(TempPath(name).c_str(), &info));
        // The mask cuts the file type off st_mode and leaves the permission bits, which must be
        // read and write for the owner alone.
        EXPECT_EQ(0600u, info.st_mode & 0777) << name;
    }
}

TEST_F(TrophyAcqDriverTest, SavedFilesAreNeverWrittenOrReadThroughALink)
{
    Install(OB_FAKE_TROPHY_ACQUISITION);
    const std::string target = folder_.WriteFile("elsewhere.xml", "<trophy><acquisition><status code=\"0\"/><imagefiles>"
                                                                   "<imagefile type=\"Image\" path=\"/etc/hostname\"/>"
                                                                   "</imagefiles></acquisition></trophy>");
    // The link has to be in place before the command runs, so its folder is made here.
    fs::create_directories(fs::path(TempPath("Output.xml")).parent_path());
    fs::create_symlink(target, TempPath("Output.xml"));
    pugi::xml_document document;
    pugi::xml_node acquisition;
    // Saving the answer is a side task: the command still succeeds when Output.xml cannot be
    // written.
    EXPECT_TRUE(driver_.ExecuteCommand(TTrophyRequest("querydevices").Text(), document, acquisition, false, true));
    // A failed read becomes an empty text, in which the path is not found, so that fails the test
    // too.
    EXPECT_NE(std::string::npos, ReadPrivateFile(target).value_or("").find("/etc/hostname")) << "left as it was";
    bool handedOn = false;
    driver_.OnImage = [&handedOn](TTrophyAcqDriver*, const std::string&, const std::string&, const TImageInfo&) {
        handedOn = true;
    };
    // The link's target is a well-formed answer with an image entry, so following the link would
    // raise OnImage. Commands() below shows that the reload sent nothing either.
    driver_.ReloadLastOutput();
    EXPECT_FALSE(handedOn);
    EXPECT_EQ((std::vector<std::string>{"querydevices"}), Commands());
}

// For "IO" both D1 and D2 match and D1 comes first. Of its lines L1 offers only PANO, while L2
// lists "io" and is taken; L3 would match as well but belongs to D2.
TEST_F(TrophyAcqDriverTest, DeviceAndLineComeFromTheFirstDevice)
{
    Install(OB_FAKE_TROPHY_ACQUISITION);
    AcquisitionScript(
        "device D1 IO PANO\ndevice D2 IO\nline D1 L1 PANO\nline D1 L2 CEPH io\nline D2 L3 IO\n"
        "device D3 CR\nline D3 L4 PANO\n");
    std::string device;
    std::string line;
    ASSERT_TRUE(driver_.FindDeviceAndLine("IO", device, line));
    EXPECT_EQ("D1", device);
    EXPECT_EQ("L2", line) << "sensor types compare in any letter case";
    EXPECT_EQ((std::vector<std::string>{"querydevices", "querylines"}), Commands());

    TQueryDevices devices;
    ASSERT_TRUE(driver_.QueryDevices("IO", devices));
    ASSERT_EQ(2, devices.Count());
    EXPECT_EQ((std::vector<std::string>{"IO", "PANO"}), devices.Item(0).SensorTypes);

    device.clear();
    line.clear();
    // D3 is a CR device, but its only line L4 offers PANO, so the search fails halfway with the
    // device already set. For "VL" below not even a device matches.
    EXPECT_FALSE(driver_.FindDeviceAndLine("CR", device, line));
    EXPECT_EQ("D3", device) << "the device stays set without a line";
    EXPECT_EQ("", line);
    EXPECT_FALSE(driver_.FindDeviceAndLine("VL", device, line));
}

TEST_F(TrophyAcqDriverTest, SdkLocationCountsOnlyAsAnInstalledSdkName)
{
    Install(OB_FAKE_TROPHY_ACQUISITION, "trophy-6");
    driver_.SdkLocation = "trophy-6";
    ASSERT_TRUE(driver_.EnsureInitialized());
    EXPECT_TRUE(Logged("Using '" + (VendorFolder("trophy-6") / "acquisition.so").string() + "' with product version: 6.2.1"));
    driver_.SetStopState(tasUnloaded);

    Install(OB_FAKE_TROPHY_ACQUISITION);
    // A step up to a parent, an absolute path and a name without a folder all fall back to
    // 'trophy'. The records are cleared in each round so that a log line of an earlier round
    // cannot satisfy the checks.
    for (const std::string location : {"../trophy-6", "/usr/lib", "missing"}) {
        core_.ClearRecords();
        driver_.SdkLocation = location;
        ASSERT_TRUE(driver_.EnsureInitialized()) << location;
        EXPECT_TRUE(Logged("Using '" + (VendorFolder() / "acquisition.so").string() + "' with product version: 6.2.1"))
            << location;
        EXPECT_TRUE(Logged("SdkLocation '" + location + "' is not an installed SDK; using 'trophy'")) << location;
        driver_.SetStopState(tasUnloaded);
    }
}

TEST_F(TrophyAcqDriverTest, StatesAreLoggedByTheirNames)
{
    EXPECT_EQ("tasUnloaded", TrophyAcqStateName(tasUnloaded));
    EXPECT_EQ("tasWaitReconstructTask", TrophyAcqStateName(tasWaitReconstructTask));
    EXPECT_EQ("tasAsyncImageDetected", TrophyAcqStateName(tasAsyncImageDetected));
    // A number without a name is logged as its digits.
    EXPECT_EQ("9", TrophyAcqStateName(9));
}

// driver_.TaskQueue is left unset here. The "Suspend" call proves that the driver reached the
// shared queue, even for a 2D sensor type.
TEST_F(TrophyAcqDriverTest, WithoutAQueueOfItsOwnThePackagesSharedTaskQueueIsUsed)
{
    Install(OB_FAKE_TROPHY_ACQUISITION);
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    AcquisitionScript("device D1 IO\nline D1 L1 IO\n");
    TAcquireImagesParameters parameters;
    parameters.SensorType = "IO";
    driver_.AcquireImages(parameters, false);
    EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
    const std::vector<std::string> calls = TaskQueueCalls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "Suspend"));
    EXPECT_TRUE(SharedTrophyTaskQueue().IsLoaded());
    EXPECT_EQ(&SharedTrophyTaskQueue(), &SharedTrophyTaskQueue());
    // The shared queue does not belong to the fixture, so it is released by hand; otherwise it
    // would stay loaded for the tests that follow.
    FreeSharedTrophyTaskQueue();
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
