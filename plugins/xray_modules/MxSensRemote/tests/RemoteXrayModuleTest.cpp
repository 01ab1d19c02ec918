// MxSensRemote as the host meets it: the built library loaded through the program's loader with a
// link that passes patient data, acquiring from the fake X-ray server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "acquisition/loader/MxLibrary.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/values/HvxPersistentValuesFactory.h"
#include "plugins/xray_modules/MxSensRemote/tests/RemoteModuleFixture.h"
#include "plugins/xray_modules/MxSensRemote/tests/ServerImages.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"
#include "remoting/tests/RemotingTestSupport.h"

namespace orbenta::MxSensRemote {
namespace {

namespace fs = std::filesystem;
using namespace test;
using remoting_test::TPeerProgram;

// Runs the loaded module through whole requests and compares what reaches the host with what lies
// on disk. A test that needs a server starts the fake one first, because ConfigureDevice writes
// its port into the ini, and then calls StartXray or LoadLastImages. The checks follow directly
// after those calls, with no wait for events, so images and messages must have arrived by the time
// the call returns. Images are read from host_, message boxes and log lines from link_, and
// settings from the device's own .dat file in the temporary folder. Tests about settings need no
// server and read the chosen host and port out of the lock file name.
class RemoteXrayModuleTest : public TRemoteModuleFixture {};

// Covers the way from the server's stored image to the JPEG in the host's record, and as a
// by-product the move of the ini's keys into the settings file.
TEST_F(RemoteXrayModuleTest, ADirectAcquisitionHandsTheServersImagesToTheHostAsJpegs)
{
    SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
    // One image is stored uncompressed and one as JPEG 2000. The loop below expects the same
    // result for both, so the format on the server must not show in what the host gets.
    GrayImage16(ImgFormatIpp)->Values()->SaveToFile(folder_.PathOf("images/0.pv"));
    GrayImage16(ImgFormatJpeg2k)->Values()->SaveToFile(folder_.PathOf("images/1.pv"));
    TPeerProgram server(OB_FAKE_XRAY_SERVER, {"--name", "Orbenta Server", "--images", folder_.PathOf("images")});
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(server.Port());

    instance->GetDeviceInfo()->StartXray(xmNormal, 0);

    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(link_.Messages.empty()) << link_.Messages.front();
    ASSERT_EQ(2u, host_.Images.size());
    for (const MxTest::TReceivedImage& image : host_.Images) {
        EXPECT_EQ(kInstanceID, image.InstanceID);
        EXPECT_EQ(MxFormatImageFile, image.Record.Format);
        EXPECT_EQ(0, image.Record.Category);
        // The 20 is what GrayImage16 passes to SetImageRes, so the resolution has to survive the
        // conversion.
        EXPECT_EQ(20.0, image.Record.PixelSizeX);
        EXPECT_EQ(-1.0, image.Record.DeviceFactor);
        // 24 by 16 are kWidth and kHeight, and the 255 shows that the 12-bit gray became 8-bit.
        // The helper cuts the output after the header, so pixel values are not compared here.
        EXPECT_EQ("P5\n24 16\n255\n", DecodeWithDjpeg(image.Bytes));
    }

    // The earlier version's keys now live in the device's settings file.
    IntfPtr<IPersistentValues> settings = PvFactory().CreateValues(std::string());
    settings->LoadFromFile(SettingsFile());
    // The fallback passed to each getter differs from the expected value, so a key missing from
    // the file fails the check instead of passing by its default.
    EXPECT_EQ(server.Port(), settings->GetInteger("XrayPort", 0));
    EXPECT_EQ(20000, settings->GetInteger("WriteTimeout", 0));
    // The ini names no WaitForDataTimeOut. The module must have written this value itself, next to
    // the 20000 that it took over from the ini.
    EXPECT_EQ(300000, settings->GetInteger("WaitForDataTimeOut", 0));
    EXPECT_EQ("drv", settings->GetValues("Intra", false)->GetString("DriverID", ""));
    EXPECT_EQ("11,\"1 2\"", settings->GetValues("Intra", false)->GetString("SubModalities", ""));
    // The ini has no Pan section. Getting an empty text and not "?" means that the key was stored,
    // with nothing in it.
    EXPECT_EQ("", settings->GetValues("Pan", false)->GetString("DriverID", "?"));
}

// The request of an acquisition that follows the form's sequence: each step's tooth codes go as a
// value set holding the step's code text, as the server reads it.
TEST_F(RemoteXrayModuleTest, ASequenceStepsCodesGoAsAValueSetOfTheirText)
{
    host_.SequenceName = "Bitewings";
    // The comma parts the steps and the blank stays inside a step: "18 17,48" gives two steps, the
    // first with the text "18 17" and the second with "48".
    host_.SequenceSteps = "18 17,48";
    const std::string request = folder_.PathOf("request.pv");
    TPeerProgram server(OB_FAKE_XRAY_SERVER, {"--name", "Orbenta Server", "--requests", request});
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(server.Port());

    instance->GetDeviceInfo()->StartXray(xmNormal, 0);

    EXPECT_TRUE(link_.Messages.empty()) << link_.Messages.front();
    IntfPtr<IPersistentValues> sent = PvFactory().CreateValues(std::string());
    // Checked before loading, so a start that sent no request fails here and not in the reading of
    // the file.
    ASSERT_TRUE(fs::exists(request));
    sent->LoadFromFile(request);
    const IntfPtr<IPersistentValues> sequence = sent->GetValues("ImageSequence", false);
    ASSERT_TRUE(sequence);
    EXPECT_EQ("Bitewings", sequence->GetString("ImageSequenceName", ""));
    const IntfPtr<IPersistentValues> steps = sequence->GetValues("Steps", false);
    ASSERT_TRUE(steps);
    ASSERT_EQ(2, steps->GetCount());
    const std::vector<std::string> codes{"18 17", "48"};
    for (int i = 0; i < 2; ++i) {
        const IntfPtr<IPersistentValues> step = steps->GetValuesAt(i, false);
        ASSERT_TRUE(step);
        EXPECT_EQ("Intra", step->GetString("Modality", ""));
        const IntfPtr<IPersistentValues> stepCodes = step->GetValues("SubModalityCodes", false);
        ASSERT_TRUE(stepCodes) << "not a value set";
        // One entry even for "18 17": the text of a step is not split into its two codes.
        ASSERT_EQ(1, stepCodes->GetCount());
        EXPECT_EQ(codes[static_cast<size_t>(i)], stepCodes->GetStringAt(0, ""));
    }
}

// Three sources compete for the port: 4000 from the administrator, 5000 from the user and 1 from
// the ini. The host is named by the administrator and by the ini.
TEST_F(RemoteXrayModuleTest, TheMachineWideSettingsComeFirstAndTheUsersFileKeepsOnlyItsOwnChanges)
{
    IntfPtr<IPersistentValues> machine = PvFactory().CreateValues(std::string());
    machine->SetString("XrayHost", "xray.example");
    machine->SetInteger("XrayPort", 4000);
    machine->GetValues("Pan", true)->SetString("DriverID", "pan-driver");
    WriteMachineWideSettings(*machine, fs::perms(0644));
    // The user changed the port only.
    fs::create_directories(folder_.PathOf("hostconfig/RemoteXray"));
    IntfPtr<IPersistentValues> own = PvFactory().CreateValues(std::string());
    own->SetInteger("XrayPort", 5000);
    own->SaveToFile(SettingsFile());

    // The earlier version's keys name another host: the administrator's file stands in their place.
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(1);
    // The lock file name is built from the host and port in effect, so it shows the merge without
    // a connection: xray.example comes from the administrator's file and 5000 from the user's.
    EXPECT_EQ("remote_xray.example_5000.lck", Supports<IXrayDeviceInstanceEx>(instance)->GetLockFileName());

    // Saving the module's configuration also rewrites the device's settings file, and that file is
    // the one read back, not saved.ini.
    module_->SaveConfigToFile(folder_.PathOf("saved.ini"), true);
    IntfPtr<IPersistentValues> saved = PvFactory().CreateValues(std::string());
    saved->LoadFromFile(SettingsFile());
    EXPECT_EQ(5000, saved->GetInteger("XrayPort", 0));
    // What the administrator set, and the Pan driver, stay the administrator's; the Intra driver of
    // the earlier keys was not taken over.
    for (const char* name : {"XrayHost", "Pan", "Intra", "LockEnabled", "ReadTimeout"}) {
        SCOPED_TRACE(name);
        // HasValue tells an absent key from one stored with its default. LockEnabled and
        // ReadTimeout were set in none of the three sources, so defaults must not be written out
        // either.
        EXPECT_FALSE(saved->HasValue(name));
    }
}

// The counterpart of the test above: the same kind of file, but with mode 0666 in place of 0644.
TEST_F(RemoteXrayModuleTest, AMachineWideFileOthersCanWriteIsRefused)
{
    IntfPtr<IPersistentValues> machine = PvFactory().CreateValues(std::string());
    machine->SetString("XrayHost", "elsewhere.example");
    WriteMachineWideSettings(*machine, fs::perms(0666));

    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(31000);

    // Host and port are those of the ini. Had the refused file been used, the name would hold
    // elsewhere.example.
    EXPECT_EQ("remote_127.0.0.1_31000.lck", Supports<IXrayDeviceInstanceEx>(instance)->GetLockFileName());
    EXPECT_TRUE(fs::exists(SettingsFile())) << "the earlier keys were taken over as without a machine-wide file";
    EXPECT_TRUE(std::any_of(link_.Log.begin(), link_.Log.end(), [](const std::string& line) {
        return line.find("is refused: it can be written by others than root and its owner") != std::string::npos;
    }));
}

TEST_F(RemoteXrayModuleTest, AnInstanceIdThatIsNoPlainFileNameNamesNoSettingsFile)
{
    // Two ids contain a folder separator and the third is the parent folder itself. Appended to
    // the settings folder, the first would land one level above it.
    for (const std::string id : {"../escape", "sub/escape", ".."}) {
        SCOPED_TRACE(id);
        link_.Messages.clear();
        module_->LoadConfigFromFile(folder_.WriteFile("remote.ini", "[Remote Xray]\r\nInstanceCount=1\r\n"
                                                                    "[Remote Xray;0]\r\nDeviceID=Remote Xray\r\n"
                                                                    "InstanceID=" + id + "\r\nXrayHost=h\r\n"),
                                    true, true, nullptr);
        // The messages are cleared in each round, so this counts the complaints of a single load.
        ASSERT_EQ(1u, link_.Messages.size());
        EXPECT_NE(std::string::npos, link_.Messages[0].find("Invalid device instance id '" + id + "'"))
            << link_.Messages[0];
    }
    // Walks the whole temporary folder, because a file written for "../escape" would lie outside
    // RemoteXray but still in here. For ".." the name would be "...dat", whose extension is .dat
    // too.
    for (const auto& entry : fs::recursive_directory_iterator(folder_.PathOf("")))
        EXPECT_NE(".dat", entry.path().extension()) << entry.path();
}

TEST_F(RemoteXrayModuleTest, ThePatientsLastImagesComeFromTheServerOfTheCurrentDevice)
{
    SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
    fs::create_directories(folder_.PathOf("last"));
    const std::string guids[] = {"{11111111-0000-0000-0000-000000000001}", "{11111111-0000-0000-0000-000000000002}"};
    for (const std::string& guid : guids) {
        // Kept uncompressed: the test program encodes nothing once a module had the codec library.
        std::unique_ptr<TObImageData> image = GrayImage16(ImgFormatIpp);
        // The GUID goes into the image and into its file name. The module has to ask for it by
        // that GUID, which the log lines checked at the end show.
        image->GetSysMeta().SetImageGUID(guid);
        image->Values()->SaveToFile(folder_.PathOf("last/" + guid + ".pv"));
    }
    TPeerProgram server(OB_FAKE_XRAY_SERVER, {"--name", "Orbenta Server", "--lastimages", folder_.PathOf("last")});
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(server.Port());
    // LoadLastImages takes no device, so the current one has to be chosen first; its id is then
    // expected on the images.
    module_->SetCurrentDeviceInstance(instance->GetInstanceID());

    EXPECT_TRUE(module_->LoadLastImages());

    EXPECT_TRUE(link_.Messages.empty()) << link_.Messages.front();
    ASSERT_EQ(2u, host_.Images.size());
    for (const MxTest::TReceivedImage& image : host_.Images) {
        EXPECT_EQ(kInstanceID, image.InstanceID);
        EXPECT_EQ("P5\n24 16\n255\n", DecodeWithDjpeg(image.Bytes));
    }
    // Looks for one request per GUID anywhere in the log, so the order of the two requests is left
    // open.
    for (const std::string& guid : guids)
        EXPECT_NE(std::find(link_.Log.begin(), link_.Log.end(), "Sending GetLastImage command (ImageGuid=" + guid + ")"),
                  link_.Log.end())
            << guid;
}

TEST_F(RemoteXrayModuleTest, ATmjStartAsksForAModalityAndContactsNoServer)
{
    // Nothing listens on the port: any attempt to connect would be reported.
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(1);
    module_->SetDeviceCategory(TXrayDeviceCategory::dtTmj);

    instance->GetDeviceInfo()->StartXray(xmNormal, 0);

    // Compares the whole list, so a connection error reported beside the question would fail the
    // test as well.
    EXPECT_EQ(std::vector<std::string>{"Please choose a modality"}, link_.Messages);
    EXPECT_TRUE(host_.Images.empty());
}

TEST_F(RemoteXrayModuleTest, AServerOfAnotherVersionIsRefusedAndTheNextStartIsFree)
{
    TPeerProgram server(OB_FAKE_XRAY_SERVER, {"--name", "Orbenta Server", "--version", "101"});
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(server.Port());

    // Both starts use the same instance and the same running server, so state kept from the
    // refused start would show in the second round.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        link_.Messages.clear();
        instance->GetDeviceInfo()->StartXray(xmNormal, 0);
        ASSERT_EQ(1u, link_.Messages.size());
        // Refused for its version, not for a connection left over from the first start.
        EXPECT_NE(std::string::npos, link_.Messages[0].find("Server version does not match (101 instead of 100)"))
            << link_.Messages[0];
    }
    EXPECT_TRUE(host_.Images.empty());
}

}  // namespace
}  // namespace orbenta::MxSensRemote
