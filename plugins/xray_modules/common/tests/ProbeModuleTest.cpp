// The module base as the program meets it, through the probe module loaded by the program's
// loader: image hand-over, the state of a device and its button, the category change against the
// host, and the configuration as an independent ini reader sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "plugins/xray_modules/common/tests/ProbeModuleTest.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta::MxTest {
namespace {

namespace fs = std::filesystem;

using ProbeModuleTest = TProbeModuleFixture;

// The position in this table is the category's number, so it can be indexed with the enum value:
// dtCeph is 2 and gives "dtCeph", the text expected under DeviceCategory in the ini file. A
// reordered entry would make the category test compare against the wrong name.
constexpr const char* CategoryNames[] = {"dtIntraOral", "dtPan",      "dtCeph",  "dtTmj",
                                         "dtTomo",      "dtOcclusal", "dtColor", "dtDoc"};

// The simulation interface is asked of the device info, not of the instance itself. The instance
// must not be null, because it is dereferenced here; the result can be null when the device info
// does not support the interface, so the caller asserts it before use.
IntfPtr<IXRayDeviceSimulation> SimulationOf(const IntfPtr<IXrayDeviceInstance>& Instance)
{
    return Supports<IXRayDeviceSimulation>(Instance->GetDeviceInfo());
}

// Runs the same exposure twice, before and after Activate, and reads the module's own delivered
// and dropped counters next to the host's recorded calls. Creating an instance does not activate
// it, which is what makes the first exposure a dropped one.
TEST_F(ProbeModuleTest, AnImageReachesTheHostOnlyThroughTheActiveInstance)
{
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("PROBE");
    ASSERT_TRUE(instance);
    const IntfPtr<IXRayDeviceSimulation> simulation = SimulationOf(instance);
    ASSERT_TRUE(simulation);

    // No active instance: the module frees the block itself and reaches no host code.
    simulation->SimulateExposure();
    // The streamed front() is evaluated only when the expectation fails, that is when Calls has an
    // entry, so it does not touch an empty vector.
    EXPECT_TRUE(host_.Calls.empty()) << host_.Calls.front();
    EXPECT_EQ("delivered=0 dropped=1", module_->GetStatusText());
    simulation->SimulateStopXray();
    EXPECT_TRUE(host_.Calls.empty());

    instance->Activate();
    simulation->SimulateExposure();
    // An assertion rather than an expectation, because Images[0] is read below and must exist.
    ASSERT_EQ(1u, host_.Images.size());
    EXPECT_TRUE(host_.FreedByHost) << "the host could not free the block it was handed";
    // Calls was not cleared since the instance was created, so this also shows that creating and
    // activating the first instance tells the host nothing. The state notice comes before the
    // image.
    EXPECT_EQ((std::vector<std::string>{"DeviceStateChanged(3)", "NewImage"}), host_.Calls);
    const TReceivedImage& image = host_.Images[0];
    EXPECT_EQ(instance->GetInstanceID(), image.InstanceID);
    const TMxImageRecord& record = image.Record;
    EXPECT_EQ(int32_t(sizeof(TMxImageRecord)), record.Size);
    EXPECT_STREQ("PROBE", record.DeviceID);
    EXPECT_EQ(MxFormatDib, record.Format);
    // Category 0 is dtIntraOral.
    EXPECT_EQ(0, record.Category);
    EXPECT_EQ(20.0, record.PixelSizeX);
    EXPECT_EQ(20.0, record.PixelSizeY);
    EXPECT_FALSE(record.PixelSizeFromBitmap);
    EXPECT_EQ(1.0, record.DeviceFactor);
    EXPECT_EQ(0.0, record.AcquisitionTime);
    EXPECT_STREQ("MxProbe image", record.Notes);
    // The instance's hand-over: no display enhancement.
    EXPECT_EQ(0.0, record.Shadow);
    EXPECT_EQ(1.0, record.Highlight);
    EXPECT_EQ(0.0, record.ParmC);
    EXPECT_EQ(0.0, record.Gamma);

    // A 64 x 32 grey bitmap stored bottom-up: the top row (y 0) is the last one in the block.
    constexpr size_t bits = 40 + 256 * 4;
    // The header takes 40 bytes and the palette 256 entries of 4 bytes, so the pixels begin at
    // 1064 and the whole block is 1064 + 2048 = 3112 bytes. Rows of 64 one-byte pixels are already
    // a multiple of four and need no padding. The assertion also keeps the indexing below inside
    // the string.
    ASSERT_EQ(bits + 64 * 32, image.Bytes.size());
    EXPECT_EQ(int64_t(image.Bytes.size()), record.MemorySize);
    for (int y : {0, 5, 31})
        for (int x : {0, 1, 63}) {
            SCOPED_TRACE(::testing::Message() << "x " << x << " y " << y);
            // The pattern is 3x + y, at most 3 * 63 + 31 = 220, so it fits a byte without
            // wrapping. Pixel (1, 0) must hold 3 and lies at 1064 + 31 * 64 + 1 = 3049, in the
            // last stored row; a block stored top-down would fail here.
            EXPECT_EQ(uint8_t(3 * x + y), uint8_t(image.Bytes[bits + size_t(31 - y) * 64 + size_t(x)]));
        }
    EXPECT_EQ("delivered=1 dropped=1", module_->GetStatusText());
}

// Drives a device by the Script key of its ini section and checks that each step reaches the host
// in order, and that an image file arrives byte for byte.
TEST_F(ProbeModuleTest, AnImageFileAndTheInstanceScriptAreHandedOverAsWritten)
{
    // Only the first bytes look like a JPEG file; what follows is plain text that no decoder could
    // turn into a picture. Equal bytes on the host's side therefore mean that the file was passed
    // on undecoded.
    const std::string file = folder_.WriteFile("image.jpg", std::string("\xFF\xD8\xFF\xE0 not decoded here", 20));
    // The script has four steps separated by semicolons, each a word and its argument after a
    // colon: a state, a button text, a file to deliver, and the state 0 again.
    const std::string ini = folder_.WriteFile("probe.ini", "[MxProbe]\r\nInstanceCount=1\r\n"
                                                           "[MxProbe;0]\r\nDeviceID=PROBEPAN\r\n"
                                                           "InstanceID={11111111-2222-3333-4444-555555555555}\r\n"
                                                           "Script=state:1;status:warming up;file:" + file +
                                                           ";state:0\r\n");
    module_->LoadConfigFromFile(ini, true, true, nullptr);
    ASSERT_EQ(1, module_->GetDeviceInstanceCount());
    const IntfPtr<IXrayDeviceInstance> instance = module_->GetDeviceInstance(0);
    instance->Activate();
    ASSERT_TRUE(module_->OpenModule());
    const IntfPtr<IXRayDeviceInfo> connection = instance->GetDeviceInfo();
    ASSERT_TRUE(connection->OpenConnection());
    // Drops whatever activating and opening recorded, so that the comparison at the end sees the
    // script's steps alone.
    host_.Calls.clear();

    // One step per poll of the opened connection.
    connection->StartXray(xmNormal, 1);
    // The first poll runs state:1. StartXray alone is not checked for any effect; the steps are
    // followed poll by poll.
    module_->PollDevices();
    EXPECT_EQ(1, instance->GetAcquireState());
    module_->PollDevices();
    EXPECT_STREQ("warming up", instance->GetButtonAppearance()->Text);
    // Two polls for the two remaining steps: the third delivers the file and the fourth sets the
    // state back to 0.
    module_->PollDevices();
    module_->PollDevices();
    EXPECT_EQ(0, instance->GetAcquireState());
    ASSERT_EQ(1u, host_.Images.size());
    EXPECT_EQ(MxFormatImageFile, host_.Images[0].Record.Format);
    EXPECT_EQ(std::string("\xFF\xD8\xFF\xE0 not decoded here", 20), host_.Images[0].Bytes);
    // The pan unit delivers in a category it supports.
    EXPECT_EQ(uint8_t(TXrayDeviceCategory::dtPan), host_.Images[0].Record.Category);
    // Four steps give four notices. The status step changes the button's text without changing the
    // state, so it is announced as an appearance change.
    EXPECT_EQ((std::vector<std::string>{"DeviceStateChanged(1)", "DeviceAppearanceChanged", "NewImage",
                                        "DeviceStateChanged(0)"}),
              host_.Calls);
    connection->CloseConnection(false);
    module_->CloseModule();
}

// Walks one instance through the states while a second instance of the same device stays inactive,
// then swaps the two. The button is checked as the host would read it after each change.
TEST_F(ProbeModuleTest, TheButtonFollowsTheAcquisitionStateAndTheHostHearsOnce)
{
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("PROBE");
    const IntfPtr<IXrayDeviceInstance> other = module_->CreateDeviceInstance("PROBE");
    instance->Activate();
    // One acquisition state and the button expected once it is set.
    struct Row {
        uint8_t state, style;
        uint32_t color, textColor;
        const char* text;
    };
    // Blue is in the high byte of these colours, so 0x800000 is navy and 0x0000FF in the error row
    // is red. face and black have the same value; the two names only tell the background from the
    // text.
    constexpr uint32_t face = 0, black = 0, white = 0xFFFFFF, navy = 0x800000;
    // The order matters. The device starts in state 0, so the first row must be another state to
    // cause a notice; row 12 expects the button left by row 11; and the last row returns to 0,
    // which the check after the loop relies on.
    const Row rows[] = {
        {1, 0, 0x00FFFF, black, "Initializing"},
        {2, 2, face, black, ""},
        {3, 1, 0x008000, white, "Expose now....!"},
        {4, 4, 0x0000FF, white, "- Error -"},
        {5, 3, 0xFF0000, white, "Busy scanning image plate"},
        {6, 5, navy, white, "Retrieving image"},
        {7, 1, 0x008000, white, "Expose now....!"},
        {8, 2, 0x0080FF, white, "Disconnected or turned off"},
        {9, 6, navy, white, "Image plate detected"},
        {10, 7, navy, white, "Waiting for Ready..."},
        {11, 8, navy, white, "Remove image plate"},
        // From 12 on the button stays as it was.
        {12, 8, navy, white, "Remove image plate"},
        {0, 2, face, black, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.state));
        host_.Calls.clear();
        instance->SetAcquireState(row.state);
        EXPECT_EQ(row.state, instance->GetAcquireState());
        // Both instances use the same device info, yet only the active one shows its state.
        // Without this the host would see two busy devices for one exposure.
        EXPECT_EQ(0, other->GetAcquireState()) << "an instance that is not active reports idle";
        const TButtonAppearance* button = instance->GetButtonAppearance();
        EXPECT_EQ(row.style, button->Style);
        EXPECT_EQ(row.color, button->Color);
        EXPECT_EQ(row.textColor, button->TextColor);
        EXPECT_STREQ(row.text, button->Text);
        // Comparing the whole list proves that there is exactly one notice per change: although
        // the button changes too, no separate DeviceAppearanceChanged is sent.
        EXPECT_EQ((std::vector<std::string>{"DeviceStateChanged(" + std::to_string(row.state) + ")"}), host_.Calls);
    }
    // The same state again: nothing.
    host_.Calls.clear();
    // The last row left the state at 0, so this call sets the value that is already there.
    instance->SetAcquireState(0);
    EXPECT_TRUE(host_.Calls.empty());
    // Setting it on an instance that is not active changes nothing.
    other->SetAcquireState(3);
    EXPECT_EQ(0, instance->GetAcquireState());
    EXPECT_TRUE(host_.Calls.empty());

    // Activating the other instance: the first one's state goes to 0 (one notice) and its button
    // back to normal before the second becomes active.
    instance->SetAcquireState(3);
    host_.Calls.clear();
    other->Activate();
    EXPECT_EQ((std::vector<std::string>{"DeviceStateChanged(0)", "DeviceAppearanceChanged"}), host_.Calls);
    // Style 2 with state 0 is the idle look from the table, so nothing of the first instance's
    // green button is carried over to the newly active one.
    EXPECT_EQ(2, other->GetButtonAppearance()->Style);
    EXPECT_EQ(0, instance->GetAcquireState());
    // The first instance's device info names the second as active, which shows that instances of
    // the same device share one device info and that it holds the active instance.
    EXPECT_EQ(other->GetInstanceID(), instance->GetDeviceInfo()->GetActiveInstance()->GetInstanceID());
}

// Each row gets a fresh module, is brought to the starting category, has the traces of that wiped,
// and then makes the one change under test.
TEST_F(ProbeModuleTest, CategoryChangeStopsAndRestartsTheDevicesInTheHostsOrder)
{
    struct Row {
        const char* what;
        const char* current;  // device ID of the current instance
        TXrayDeviceCategory from, to;
        // What the host answers to IsAcquisitionPrepared. In the table it decides whether stopped
        // devices are started again.
        bool prepared;
        // The complete list of host calls, in order. The number is the start mode for StopDevices
        // and StartDevices, and the category's number for DeviceCategoryChanged.
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {"prepared, the current device cannot take the category", "PROBE", TXrayDeviceCategory::dtIntraOral,
         TXrayDeviceCategory::dtPan, true,
         {"StopDevices(1)", "StopDevices(2)", "DeviceCategoryChanged(1)", "StartDevices(1)", "StartDevices(2)"}},
        {"not prepared: only stopped", "PROBE", TXrayDeviceCategory::dtIntraOral, TXrayDeviceCategory::dtCeph, false,
         {"StopDevices(1)", "StopDevices(2)", "DeviceCategoryChanged(2)"}},
        {"the current device takes the category: nothing stops", "PROBEPAN", TXrayDeviceCategory::dtPan,
         TXrayDeviceCategory::dtCeph, true, {"DeviceCategoryChanged(2)"}},
        {"no current device", "", TXrayDeviceCategory::dtIntraOral, TXrayDeviceCategory::dtTmj, true,
         {"StopDevices(1)", "StopDevices(2)", "DeviceCategoryChanged(3)", "StartDevices(1)", "StartDevices(2)"}},
        {"the same category: nothing at all", "PROBE", TXrayDeviceCategory::dtPan, TXrayDeviceCategory::dtPan, true,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        IntfPtr<IXRayModule> module = NewModule();
        // An empty device ID creates no instance, which leaves the module without a current
        // device.
        if (*row.current != '\0') module->CreateDeviceInstance(row.current);
        module->SetDeviceCategory(row.from);
        // Earlier rows have written this file, and the last row must prove that none is written,
        // so it has to be gone first. Removing a file that does not exist is no error for
        // fs::remove.
        fs::remove(OwnIniFile());
        host_.Calls.clear();
        link_.Log.clear();
        // Set after the starting category and before the change under test, so only the latter
        // runs with the row's value.
        host_.Prepared = row.prepared;
        module->SetDeviceCategory(row.to);
        EXPECT_EQ(row.calls, host_.Calls);
        EXPECT_EQ(row.to, module->GetDeviceCategory());
        // With no change there is neither a log line nor a file, so the ini checks below do not
        // apply to this row.
        if (row.from == row.to) {
            EXPECT_TRUE(link_.Log.empty());
            EXPECT_FALSE(fs::exists(OwnIniFile()));
            continue;
        }
        EXPECT_EQ((std::vector<std::string>{"Current device category changed"}), link_.Log);
        // The category is kept in the user's configuration folder, never beside the library.
        TMemIniFile own(OwnIniFile());
        EXPECT_EQ(CategoryNames[size_t(row.to)], own.ReadString("MxProbe", "DeviceCategory", ""));
        EXPECT_FALSE(own.SectionExists("MxProbe;0")) << "the category change saves no instance";
        // The category has been stored at once, so the module reports nothing left to save, even
        // in the rows where an instance was created and not written.
        EXPECT_FALSE(module->IsModified());
    }
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(fs::path(libraryPath_).parent_path()))
        beside.push_back(entry.path().filename().string());
    // The only entry in the library's folder must be the library. With one expected name, the
    // unspecified order of directory_iterator does not matter.
    EXPECT_EQ((std::vector<std::string>{"MxProbe.so"}), beside);
}

// Every "section|key=value" of an ini file as Python's configparser reads it.
std::set<std::string> ReadWithConfigparser(const std::string& Path)
{
    // RawConfigParser leaves percent signs alone, strict=True makes a repeated section or key an
    // error and so a non-zero exit code, and optionxform = str keeps the case of the keys, which
    // would otherwise be lowered. read() skips a file that does not exist without an error, so a
    // missing file gives an empty set here.
    const auto python = testing_support::RunToolCapture(
        {OB_PYTHON3, "-c",
         "import configparser, sys\n"
         "p = configparser.RawConfigParser(strict=True)\n"
         "p.optionxform = str\n"
         "p.read(sys.argv[1], encoding='utf-8')\n"
         "for s in p.sections():\n"
         "    for k, v in p.items(s):\n"
         "        print(s + '|' + k + '=' + v)\n",
         Path});
    // An ASSERT macro returns without a value and cannot be used in a function that returns a set,
    // so a failed run is reported here and the caller goes on with whatever was printed.
    EXPECT_EQ(0, python.ExitCode) << python.Output;
    std::set<std::string> lines;
    std::istringstream in(python.Output);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// Picks one section's "key=value" entries out of the lines. A missing section and an empty one
// both give an empty set, and the order of keys in the file is lost.
std::set<std::string> Section(const std::set<std::string>& Lines, const std::string& Name)
{
    std::set<std::string> section;
    // rfind with position 0 tests for a prefix. The bar belongs to it: "MxProbe|" matches
    // "MxProbe|InstanceCount=3" but not "MxProbe;0|DeviceID=PROBE", which a bare "MxProbe" would
    // also match.
    for (const std::string& line : Lines)
        if (line.rfind(Name + "|", 0) == 0) section.insert(line.substr(Name.size() + 1));
    return section;
}

// Writes a configuration, checks the file through Python's parser, and then loads it into a second
// module. Saving twice, with a deletion in between, is what leaves a stale section in the file.
TEST_F(ProbeModuleTest, TheConfigurationRoundTripsAndStaleSectionsStayUnread)
{
    const std::string file = folder_.PathOf("xray.ini");
    IntfPtr<IXrayDeviceInstance> sensor = module_->CreateDeviceInstance("PROBE");
    const IntfPtr<IXrayDeviceInstance> pan = module_->CreateDeviceInstance("PROBEPAN");
    const IntfPtr<IXrayDeviceInstance> second = module_->CreateDeviceInstance("PROBE");
    // An unknown device ID gives a null reference and takes no place in the list: the next
    // instance created is still found at index 3.
    EXPECT_FALSE(module_->CreateDeviceInstance("NOSUCHDEVICE"));
    sensor->SetDescription("Sensor, room 1");
    pan->SetDescription("Pan unit");
    // The equals sign inside the value must survive, since only the first one on the line
    // separates the key from the value.
    second->SetDescription("Sensor = room 2");
    pan->GetGammaSetting(TXrayDeviceCategory::dtPan)->Enabled = true;
    pan->GetGammaSetting(TXrayDeviceCategory::dtPan)->Gamma = 1.25;
    // Changed without setting Enabled, so the file has to keep value and switch apart: Ceph:0.8 in
    // GammaValues, Ceph:0 in GammaEnabled.
    pan->GetGammaSetting(TXrayDeviceCategory::dtCeph)->Gamma = 0.8;
    module_->SetDeviceCategory(TXrayDeviceCategory::dtCeph);
    EXPECT_TRUE(module_->CreateDeviceInstance("PROBE"));  // a fourth one, deleted again below
    IntfPtr<IXrayDeviceInstance> fourth = module_->GetDeviceInstance(3);
    // Copied now, because DeleteDeviceInstance clears the reference and the ID is still needed to
    // recognise the notice and the stale section.
    const std::string fourthID = fourth->GetInstanceID();
    // This first save writes four instance sections. Without it the file would have no section 3
    // left over after the deletion.
    module_->SaveConfigToFile(file, true);
    module_->DeleteDeviceInstance(fourth);
    EXPECT_FALSE(fourth) << "the caller's reference is cleared";
    EXPECT_EQ("InstanceDeleted(" + fourthID + ")", host_.Calls.back());
    EXPECT_TRUE(module_->IsModified());
    module_->SaveConfigToFile(file, true);
    EXPECT_FALSE(module_->IsModified());

    const std::set<std::string> lines = ReadWithConfigparser(file);
    EXPECT_EQ((std::set<std::string>{"DeviceCategory=dtCeph", "InstanceCount=3"}), Section(lines, "MxProbe"));
    // The set is compared whole, so it also shows that an instance with untouched gamma settings
    // writes no gamma keys.
    EXPECT_EQ((std::set<std::string>{"DeviceID=PROBE", "InstanceID=" + sensor->GetInstanceID(),
                                     "Description=Sensor, room 1"}),
              Section(lines, "MxProbe;0"));
    // Once a setting has been changed, all eight categories are written in the order of their
    // numbers; -1.5 is the value of those left alone.
    EXPECT_EQ((std::set<std::string>{
                  "DeviceID=PROBEPAN", "InstanceID=" + pan->GetInstanceID(), "Description=Pan unit",
                  "GammaValues=Intra:-1.5,Pan:1.25,Ceph:0.8,TMJ:-1.5,Tomo:-1.5,Occlusal:-1.5,Color:-1.5,Document:-1.5",
                  "GammaEnabled=Intra:0,Pan:1,Ceph:0,TMJ:0,Tomo:0,Occlusal:0,Color:0,Document:0"}),
              Section(lines, "MxProbe;1"));
    EXPECT_EQ((std::set<std::string>{"DeviceID=PROBE", "InstanceID=" + second->GetInstanceID(),
                                     "Description=Sensor = room 2"}),
              Section(lines, "MxProbe;2"));
    // The section of the deleted fourth device stays in the file; the count keeps it unread.
    EXPECT_EQ((std::set<std::string>{"DeviceID=PROBE", "InstanceID=" + fourthID, "Description="}),
              Section(lines, "MxProbe;3"));
    // A brace, 32 hex digits grouped 8-4-4-4-12 with four dashes, and a brace make 38 characters.
    // The dashes fall at 1 + 8 = 9, then 14, 19 and 24.
    for (const std::string& id : {sensor->GetInstanceID(), pan->GetInstanceID()})
        EXPECT_TRUE(id.size() == 38 && id.front() == '{' && id.back() == '}' && id[9] == '-' && id[14] == '-' &&
                    id[19] == '-' && id[24] == '-')
            << id;

    // A new module shares no instances with the first, so what it reports below was read from the
    // file.
    IntfPtr<IXRayModule> loaded = NewModule();
    loaded->LoadConfigFromFile(file, true, true, nullptr);
    ASSERT_EQ(3, loaded->GetDeviceInstanceCount());
    EXPECT_EQ(TXrayDeviceCategory::dtCeph, loaded->GetDeviceCategory());
    // After loading, the current instance is the one from section 0.
    EXPECT_EQ(sensor->GetInstanceID(), loaded->GetCurrentDeviceInstance()->GetInstanceID());
    const std::string expected[][3] = {{sensor->GetInstanceID(), "PROBE", "Sensor, room 1"},
                                       {pan->GetInstanceID(), "PROBEPAN", "Pan unit"},
                                       {second->GetInstanceID(), "PROBE", "Sensor = room 2"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const IntfPtr<IXrayDeviceInstance> instance = loaded->GetDeviceInstance(i);
        EXPECT_EQ(expected[i][0], instance->GetInstanceID());
        EXPECT_EQ(expected[i][1], instance->GetDeviceID());
        EXPECT_EQ(expected[i][2], instance->GetDescription());
    }
    const IntfPtr<IXrayDeviceInstance> loadedPan = loaded->GetDeviceInstance(1);
    EXPECT_TRUE(loadedPan->GetGammaSetting(TXrayDeviceCategory::dtPan)->Enabled);
    EXPECT_EQ(1.25, loadedPan->GetGammaSetting(TXrayDeviceCategory::dtPan)->Gamma);
    EXPECT_EQ(0.8, loadedPan->GetGammaSetting(TXrayDeviceCategory::dtCeph)->Gamma);
    EXPECT_EQ(-1.5, loadedPan->GetGammaSetting(TXrayDeviceCategory::dtTmj)->Gamma);

    // Loading again without clearing updates the instances it holds: none is made twice.
    loaded->GetDeviceInstance(0)->SetDescription("changed");
    // The third argument is the switch for clearing. With false, sections are matched to the
    // instances already held, and the file's description replaces the unsaved "changed".
    loaded->LoadConfigFromFile(file, true, false, nullptr);
    EXPECT_EQ(3, loaded->GetDeviceInstanceCount());
    EXPECT_EQ("Sensor, room 1", loaded->GetDeviceInstance(0)->GetDescription());
}

// Of four sections only 0 and 3 can be loaded: section 1 has an empty InstanceID and section 2
// names a device the module does not have. A dropped section must not shift the settings of those
// after it.
TEST_F(ProbeModuleTest, SectionsWithoutInstanceIDOrDeviceAreDroppedAndTheRestKeepTheirOwnSettings)
{
    const std::string file = folder_.WriteFile("xray.ini",
                                               "[MxProbe]\r\nInstanceCount=4\r\nDeviceCategory=dtNothing\r\n"
                                               "[MxProbe;0]\r\nDeviceID=PROBE\r\nInstanceID={A}\r\nDescription=first\r\n"
                                               "[MxProbe;1]\r\nDeviceID=PROBE\r\nInstanceID=\r\nDescription=no id\r\n"
                                               "[MxProbe;2]\r\nDeviceID=GONE\r\nInstanceID={G}\r\nDescription=gone\r\n"
                                               "[MxProbe;3]\r\nDeviceID=PROBEPAN\r\nInstanceID={C}\r\nDescription=third\r\n"
                                               "GammaEnabled=Pan:1, tmj:1,Xray:1,Ceph\r\nGammaValues=Pan:1,25\r\n");
    module_->LoadConfigFromFile(file, true, true, nullptr);
    ASSERT_EQ(2, module_->GetDeviceInstanceCount());
    EXPECT_EQ(TXrayDeviceCategory::dtIntraOral, module_->GetDeviceCategory()) << "an unknown name reads as intra-oral";
    const IntfPtr<IXrayDeviceInstance> first = module_->GetDeviceInstance(0);
    // List positions close up over the dropped sections, so section 3 is found at index 1.
    const IntfPtr<IXrayDeviceInstance> third = module_->GetDeviceInstance(1);
    EXPECT_EQ("{A}", first->GetInstanceID());
    EXPECT_EQ("first", first->GetDescription());
    // The pan unit comes second in the list but its settings are those of its own section.
    EXPECT_EQ("{C}", third->GetInstanceID());
    EXPECT_EQ("third", third->GetDescription());
    // From "Pan:1, tmj:1,Xray:1,Ceph" the entries 1 and 3 are switched on: the blank and the lower
    // case before tmj do no harm, Xray is no category name and is ignored, and Ceph has no value
    // and stays off.
    const bool enabled[] = {false, true, false, true, false, false, false, false};
    for (int c = 0; c < XrayDeviceCategoryCount; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(enabled[c], third->GetGammaSetting(TXrayDeviceCategory(c))->Enabled);
        // The comma separates entries, so "Pan:1,25" is Pan with 1 and a stray "25" that names no
        // category. Pan becomes 1.0, not 1.25, and the others keep -1.5.
        EXPECT_EQ(c == 1 ? 1.0 : -1.5, third->GetGammaSetting(TXrayDeviceCategory(c))->Gamma);
    }

    // Saved back, the sections are numbered from 0 again, each with an InstanceID.
    module_->SaveConfigToFile(file, true);
    const std::set<std::string> lines = ReadWithConfigparser(file);
    EXPECT_EQ((std::set<std::string>{"DeviceCategory=dtIntraOral", "InstanceCount=2"}), Section(lines, "MxProbe"));
    EXPECT_TRUE(Section(lines, "MxProbe;0").count("InstanceID={A}"));
    EXPECT_TRUE(Section(lines, "MxProbe;1").count("InstanceID={C}"));
    EXPECT_TRUE(Section(lines, "MxProbe;1").count("Description=third"));
}

// The count is only an upper bound. Sections are found by looking at the names in the file, so a
// huge count costs no time and gaps in the numbering do not end the list.
TEST_F(ProbeModuleTest, ACountBeyondTheSectionsOfTheFileReadsTheSectionsThereAre)
{
    // A damaged count: the reader reads the sections the file holds, not two billion names.
    const std::string file = folder_.WriteFile("xray.ini",
                                               "[MxProbe]\r\nInstanceCount=2147483647\r\n"
                                               "[MxProbe;7]\r\nDeviceID=PROBE\r\nInstanceID={B}\r\n"
                                               "[mxprobe;0]\r\nDeviceID=PROBE\r\nInstanceID={A}\r\n"
                                               "[MxProbe;07]\r\nDeviceID=PROBE\r\nInstanceID={not a number}\r\n"
                                               "[MxProbe;-1]\r\nDeviceID=PROBE\r\nInstanceID={negative}\r\n");
    module_->LoadConfigFromFile(file, true, true, nullptr);
    // Sections 0 and 7 count. The name is compared without regard to case, but the number must be
    // written plainly: 07 and -1 are not accepted.
    ASSERT_EQ(2, module_->GetDeviceInstanceCount());
    // The order is that of the section numbers, not of the file, where 7 stands before 0.
    EXPECT_EQ("{A}", module_->GetDeviceInstance(0)->GetInstanceID());
    EXPECT_EQ("{B}", module_->GetDeviceInstance(1)->GetInstanceID());
}

// Three instances of the same device, set up in the ini file to fail, to open asynchronously and
// to open normally, are activated in turn on one connection, which must be closed again between
// them.
TEST_F(ProbeModuleTest, ConnectionsAndDevicesOpenAsTheirDevicesAnswer)
{
    const std::string ini = folder_.WriteFile("probe.ini", "[MxProbe]\r\nInstanceCount=3\r\nDeviceStartMode=2\r\n"
                                                           "PollMode=3\r\nXrayTriggerMode=0\r\nUsesAllDevices=1\r\n"
                                                           "[MxProbe;0]\r\nDeviceID=PROBEPAN\r\nInstanceID={A}\r\n"
                                                           "OpenConnection=fail\r\nOpenDevice=fail\r\n"
                                                           "[MxProbe;1]\r\nDeviceID=PROBEPAN\r\nInstanceID={B}\r\n"
                                                           "OpenConnection=async\r\n"
                                                           "[MxProbe;2]\r\nDeviceID=PROBEPAN\r\nInstanceID={C}\r\n");
    module_->LoadConfigFromFile(ini, true, true, nullptr);
    ASSERT_EQ(3, module_->GetDeviceInstanceCount());
    EXPECT_EQ(2, module_->GetDeviceStartMode());
    EXPECT_EQ(3, module_->GetPollMode());
    EXPECT_EQ(0, module_->GetXrayTriggerMode());
    EXPECT_TRUE(module_->GetUsesAllDevices());
    ASSERT_TRUE(module_->OpenModule());
    // Fetched once and used for all three instances, since they are the same device; activating
    // another instance changes how this connection answers.
    const IntfPtr<IXRayDeviceInfo> connection = module_->GetDeviceInfo(1);

    // A device that cannot take the module's category first moves the module to the lowest one
    // it takes; a device whose opening fails leaves its connection in Error.
    const IntfPtr<IXrayDeviceInstance> failing = module_->GetDeviceInstance(0);
    failing->Activate();
    EXPECT_FALSE(failing->OpenDevice());
    EXPECT_EQ(TXrayDeviceCategory::dtPan, module_->GetDeviceCategory());
    EXPECT_EQ(csError, connection->GetConnectionState());
    EXPECT_FALSE(connection->OpenConnection()) << "a connection in Error is closed first";
    connection->CloseConnection(false);
    EXPECT_EQ(csClosed, connection->GetConnectionState());
    // The connection is Closed again, so this failure comes from the instance's own
    // OpenConnection=fail and not from the earlier Error state.
    EXPECT_FALSE(connection->OpenConnection());
    EXPECT_EQ(csError, connection->GetConnectionState());
    connection->CloseConnection(true);

    // An asynchronous open stays Opening until the host asks again.
    module_->GetDeviceInstance(1)->Activate();
    // The return value says only that opening has not failed. The state must be read to learn
    // whether the connection is ready for use.
    EXPECT_TRUE(connection->OpenConnection());
    EXPECT_EQ(csOpening, connection->GetConnectionState());
    // A connection that is still Opening already counts as open.
    EXPECT_EQ(1, module_->GetOpenConnectionCount());
    EXPECT_TRUE(connection->OpenConnection());
    EXPECT_EQ(csOpened, connection->GetConnectionState());
    connection->CloseConnection(false);
    EXPECT_EQ(0, module_->GetOpenConnectionCount());

    const IntfPtr<IXrayDeviceInstance> plain = module_->GetDeviceInstance(2);
    plain->Activate();
    EXPECT_TRUE(plain->OpenDevice());
    EXPECT_TRUE(connection->OpenConnection());
    EXPECT_EQ(csOpened, connection->GetConnectionState());
    // A completed open moves the active instance to the prepared state, and closing takes it back
    // to idle.
    EXPECT_EQ(as_Prepared, plain->GetAcquireState());
    connection->CloseConnection(false);
    EXPECT_EQ(as_idle, plain->GetAcquireState());
}

// Changes one adult tooth and one extra image type, saves them, and reads them back in a second
// module.
TEST_F(ProbeModuleTest, TheToothStatusIsKeptInTheModulesSections)
{
    const std::string file = folder_.PathOf("teeth.ini");
    // Without a file: the defaults.
    module_->GetToothStatus()->LoadFromFile("");
    EXPECT_EQ("PAN", module_->GetToothStatus()->GetExtraImageTypes()[0].Code);
    EXPECT_EQ(2, module_->GetToothStatus()->GetExtraImageTypes()[0].AcquisitionMode)
        << "a module with a connection beyond intra-oral acquires the other image types by X-ray";
    // The getters give access to the live lists: what is assigned here is what SaveToothNames
    // writes.
    module_->GetToothStatus()->GetAdultTeeth()[0].Caption = "upper right 8";
    module_->GetToothStatus()->GetExtraImageTypes()[0].Rotation = 2;
    module_->SaveToothNames(file);
    const std::set<std::string> lines = ReadWithConfigparser(file);
    // The section names carry the module's name in front. All three lists are written, including
    // the infant teeth, which were not changed.
    for (const char* section : {"MxProbe_AdultTeeth", "MxProbe_InfantTeeth", "MxProbe_ExtraImageTypes"})
        EXPECT_FALSE(Section(lines, section).empty()) << section;

    IntfPtr<IXRayModule> loaded = NewModule();
    loaded->GetToothStatus()->LoadFromFile(file);
    EXPECT_EQ("upper right 8", loaded->GetToothStatus()->GetAdultTeeth()[0].Caption);
    EXPECT_EQ(2, loaded->GetToothStatus()->GetExtraImageTypes()[0].Rotation);
    EXPECT_EQ("PAN", loaded->GetToothStatus()->GetExtraImageTypes()[0].Code);
}

TEST_F(ProbeModuleTest, ADevicesOwnSettingsGoToTheUsersConfigurationFolder)
{
    const IntfPtr<IXrayDeviceInstance> sensor = module_->CreateDeviceInstance("PROBE");
    sensor->SetDescription("Chair 2");
    sensor->SaveSettings();
    const std::set<std::string> lines = ReadWithConfigparser(OwnIniFile());
    // SaveSettings writes only the device's own settings. DeviceID and InstanceID are absent, so
    // this section alone does not describe an instance to load.
    EXPECT_EQ((std::set<std::string>{"Description=Chair 2"}), Section(lines, "MxProbe;0"));
    // The distance between the two iterators is the number of entries in the folder; the one entry
    // is the library itself.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(fs::path(libraryPath_).parent_path()), fs::directory_iterator()))
        << "something was written beside the library";
}

}  // namespace
}  // namespace orbenta::MxTest
