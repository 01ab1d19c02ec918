// The module manager as the program runs it without a window: the test module loaded through the
// program's cache and loader, configured as a user would, driven by the manager's own timer,
// delivering into a recording sink in the input form's place; and a recording module for the
// order of the calls the manager makes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "acquisition/interfaces/tests/MxStubs.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/XRayDevicePanels.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/ProgramSound.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "imaging/tiff/TiffImage.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::module_manager_test {
namespace {

namespace fs = std::filesystem;
using testing_support::RunToolCapture;
using testing_support::TChildProcess;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;

constexpr const char* kSensorID = "{0F0E0D0C-0B0A-0908-0706-050403020100}";
constexpr const char* kPanID = "{1F1E1D1C-1B1A-1918-1716-151413121110}";

std::string ReadWholeFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void RunTool(const std::vector<std::string>& Args)
{
    const auto result = RunToolCapture(Args);
    ASSERT_EQ(0, result.ExitCode) << Args[0] << ": " << result.Output;
}

// The input form's place: records what the manager forwards and owns the images it is given.
class TRecordingSink : public IModuleManagerEvents {
public:
    struct TImage {
        std::string Bytes;
        TMxImageRecord Record;
    };

    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IModuleManagerEvents>(this, iid, obj); }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    void FinishDeviceConfigEdit() override {}
    void InformDevicesChanged() override { Calls.push_back("InformDevicesChanged"); }
    void InstanceActivated(IXrayDeviceInstance*) override {}
    void InstanceChanged(IXrayDeviceInstance*) override {}
    void XrayStarted(IXrayDeviceInstance*) override {}
    void XrayFinished(IXrayDeviceInstance*) override {}
    void DeviceStateChanged(uint8_t Slot, IXrayDeviceInstance* Instance) override
    {
        Calls.push_back("DeviceStateChanged " + std::to_string(Slot) + " " + std::to_string(Instance->GetAcquireState()));
    }
    void DeviceAppearanceChanged(uint8_t, IXrayDeviceInstance*) override {}
    void DeviceCategoryChanged(TXrayDeviceCategory) override {}
    void NewImage(IXrayDeviceInstance*, TMxImageRecord& Record) override
    {
        TImage image;
        image.Record = MxReadImageRecord(Record);
        const auto* bytes = static_cast<const char*>(MxBlockLock(Record.Memory));
        image.Bytes.assign(bytes, MxBlockSize(Record.Memory));
        MxBlockUnlock(Record.Memory);
        MxBlockFree(Record.Memory);
        Images.push_back(std::move(image));
    }
    void RequestSaveImage(IXrayDeviceInstance*) override {}
    void CancelAutoSave(IXrayDeviceInstance*) override {}
    void SetAutoSaveInterval(IXrayDeviceInstance*, int32_t) override {}
    void RequestXray(IXrayDeviceInstance*) override {}
    bool ImportImageFile(HMXBLOCK&, int32_t&, TDateTime&) override { return false; }
    void DeviceDisplayNameChanged(IXrayDeviceInstance*) override {}
    void EnableInputForm(bool) override {}
    void LoadLastSavedImages() override {}
    bool GetSelectedTeeth(TXrayDeviceCategory&, std::string&) override { return false; }
    bool GetImageSequence(std::string&, std::string&) override { return false; }

    std::vector<std::string> Calls;
    std::vector<TImage> Images;
};

// The manager with the test module: a copy of the built library in the module folder of the
// program settings, the user's folders in the test's own folder.
class ManagerWithProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        InstallTiffImageDataLoaders();
        InstallDicomImageLoader();
        fs::create_directories(folder_.PathOf("lib"));
        fs::copy_file(OB_MX_MODULE_FILE, folder_.PathOf("lib/MxProbe.so"));
        fs::permissions(folder_.PathOf("lib/MxProbe.so"), fs::perms(0755));
        fs::permissions(folder_.PathOf("lib"), fs::perms(0755));
        settings_.MxDriverPath = folder_.PathOf("lib");
        settings_.Simulate = true;
        manager_ = std::make_unique<TMxXRayModuleManager>(&settings_);
    }
    void TearDown() override
    {
        manager_.reset();
        cache_.Clear();
    }

    // Button 1 uses the test module with one sensor that runs Script; the module is created the
    // way the program creates it and the configuration applied and selected.
    // With the pan unit, a second connection serves the pan and ceph categories.
    void Configure(const std::string& Script, bool WithPanUnit = false)
    {
        TMemIniFile config("");
        config.WriteString("inform;0", "ModuleName", "MxProbe");
        config.WriteString("inform;0", "Enabled", "1");
        config.WriteString("inform;0", "dtIntraOral", kSensorID);
        config.WriteString("inform;0", "dtIntraOral0", kSensorID);
        if (WithPanUnit) {
            config.WriteString("inform;0", "dtPan", kPanID);
            config.WriteString("inform;0", "dtCeph", kPanID);
        }
        LoadXrayModules(cache_, false, config, settings_, *manager_);
        const IntfPtr<IXRayModule> module = manager_->FindModuleByName("MxProbe");
        ASSERT_TRUE(module);
        TMemIniFile devices("");
        devices.WriteString("MxProbe", "InstanceCount", "1");
        // The exposure goes to the connection of the selected category, which simulates it.
        devices.WriteString("MxProbe", "XrayTriggerMode", "2");
        devices.WriteString("MxProbe;0", "DeviceID", "PROBE");
        devices.WriteString("MxProbe;0", "InstanceID", kSensorID);
        devices.WriteString("MxProbe;0", "Script", Script);
        if (WithPanUnit) {
            devices.WriteString("MxProbe", "InstanceCount", "2");
            devices.WriteString("MxProbe;1", "DeviceID", "PROBEPAN");
            devices.WriteString("MxProbe;1", "InstanceID", kPanID);
        }
        module->LoadConfigFromIni(devices, true, true, nullptr);
        manager_->ApplyConfiguration(config);
        manager_->SetEventsSink(&sink_, nullptr);
        ASSERT_TRUE(manager_->SelectInform(0));
        ASSERT_TRUE(manager_->AnySimulation());
    }

    // The input form opens and an acquisition starts; true once the sensor is ready to expose.
    bool StartExposure()
    {
        manager_->InformOpening();
        manager_->StartAcquisition(xmNormal, 0);
        return testing::ProcessEventsUntil([&] { return manager_->IsAcquisitionPrepared(); });
    }

    // One press of the simulation trigger; the name of the file whose bytes arrived, "(empty)".
    std::string Trigger()
    {
        const size_t before = sink_.Images.size();
        manager_->TriggerSimulation();
        EXPECT_TRUE(testing::ProcessEventsUntil([&] { return !manager_->Commands().HasPendingCommands(); }));
        if (sink_.Images.size() == before) return "(empty)";
        EXPECT_EQ(before + 1, sink_.Images.size());
        for (const fs::directory_entry& entry : fs::directory_iterator(SimulationFolder()))
            if (ReadWholeFile(entry.path().string()) == sink_.Images.back().Bytes) return entry.path().filename().string();
        return "(unknown bytes)";
    }

    // Where the user keeps the module's simulation files.
    std::string SimulationFolder() const { return folder_.PathOf("data/Orbenta/Simulation/MxProbe/"); }
    std::string MakeSimulationFolder() const
    {
        fs::create_directories(SimulationFolder());
        return SimulationFolder();
    }
    std::string Work(const std::string& Name) const
    {
        fs::create_directories(folder_.PathOf("work"));
        return folder_.PathOf("work/" + Name);
    }
    bool Logged(const std::string& Line) const
    {
        const std::vector<std::string> lines = core_.LogsAt(1);
        return std::find(lines.begin(), lines.end(), Line) != lines.end();
    }

    TCoreTestDouble core_;
    TTempFolder folder_{"mxmanager"};
    TScopedEnv data_{"XDG_DATA_HOME", folder_.PathOf("data")};
    TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    TScopedEnv cacheHome_{"XDG_CACHE_HOME", folder_.PathOf("cache")};
    TProgramSettings settings_;
    TMxModulesCache cache_;
    TRecordingSink sink_;
    std::unique_ptr<TMxXRayModuleManager> manager_;
};

// Files are taken in name order, other files skipped, one empty answer after the last one, then
// from the first again; selecting the configuration again starts over.
TEST_F(ManagerWithProbeTest, SimulatedExposuresDeliverTheSimulationFilesInNameOrder)
{
    const std::string sim = MakeSimulationFolder();
    RunTool({"convert", "-size", "12x7", "gradient:", "-colorspace", "Gray", "-depth", "8", Work("c.jpg")});
    RunTool({"img2dcm", Work("c.jpg"), sim + "c.dcm"});
    RunTool({"convert", "-size", "16x8", "gradient:", "-colorspace", "Gray", "-depth", "8", Work("a.tif")});
    RunTool({"tiffcp", "-c", "none", Work("a.tif"), sim + "a.tif"});
    std::ofstream(sim + "b.txt") << "not an image";
    fs::create_directories(sim + "d.tif");

    Configure("state:3;simfile");
    ASSERT_TRUE(StartExposure());
    std::vector<std::string> delivered;
    for (int i = 0; i < 4; ++i) delivered.push_back(Trigger());
    EXPECT_EQ((std::vector<std::string>{"a.tif", "c.dcm", "(empty)", "a.tif"}), delivered);
    EXPECT_TRUE(Logged("Looking for simulation files in directory: " + sim));
    // Every image came as an image file from the sensor of slot 0.
    for (const TRecordingSink::TImage& image : sink_.Images) {
        EXPECT_EQ(MxFormatImageFile, image.Record.Format);
        EXPECT_STREQ("PROBE", image.Record.DeviceID);
    }

    ASSERT_TRUE(manager_->SelectInform(0));
    std::string next;
    manager_->GetNextSimulationFile(next);
    EXPECT_EQ(sim + "a.tif", next);
}

// A colour file is refused by name and the walk has moved on: the next exposure takes the next file.
TEST_F(ManagerWithProbeTest, AColourFileIsRefusedAndTheNextFileTaken)
{
    const std::string sim = MakeSimulationFolder();
    RunTool({"convert", "-size", "6x4", "xc:red", "-type", "TrueColor", "-depth", "8", Work("a.tif")});
    RunTool({"tiffcp", "-c", "none", Work("a.tif"), sim + "a.tif"});
    // The next file is a grey DICOM image (JPEG inside) as dcmtk makes it.
    RunTool({"convert", "-size", "12x7", "gradient:", "-colorspace", "Gray", "-depth", "8", Work("b.jpg")});
    RunTool({"img2dcm", Work("b.jpg"), sim + "b.dcm"});
    Configure("state:3;simimage");

    // As the manager answers a module.
    TMxSimulationImageInfo info;
    info.Width = -7;
    try {
        std::free(manager_->GetSimulationImageData(false, false, info));
        ADD_FAILURE() << "a colour file was taken";
    } catch (const std::exception& e) {
        EXPECT_STREQ(("Simulation file [" + sim + "a.tif] is not grayscale").c_str(), e.what());
    }
    EXPECT_EQ(-7, info.Width);
    void* pixels = manager_->GetSimulationImageData(false, false, info);
    ASSERT_NE(nullptr, pixels);
    std::free(pixels);
    EXPECT_EQ(12, info.Width);
    EXPECT_EQ(7, info.Height);
    EXPECT_EQ(IppFormat8uC1, info.PixelFormat);
    EXPECT_EQ(nullptr, manager_->GetSimulationImageData(false, false, info));

    // And through the module: the refused file gives no image, the next exposure the next file.
    ASSERT_TRUE(StartExposure());
    EXPECT_EQ("(empty)", Trigger());
    manager_->TriggerSimulation();
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !manager_->Commands().HasPendingCommands(); }));
    ASSERT_EQ(1u, sink_.Images.size());
    EXPECT_STREQ("simulation 12x7 format 1 size 84", sink_.Images[0].Record.Notes);
}

// A 16-bit image of 1000 x 800 pixels crosses as 1,600,000 bytes of pixels.
TEST_F(ManagerWithProbeTest, ASixteenBitImageReportsItsPixelBytes)
{
    const std::string sim = MakeSimulationFolder();
    RunTool({"convert", "-size", "1000x800", "gradient:", "-colorspace", "Gray", "-depth", "16", Work("big.tif")});
    RunTool({"tiffcp", "-c", "none", Work("big.tif"), sim + "big.tif"});
    Configure("state:3;simimage");
    ASSERT_TRUE(StartExposure());
    manager_->TriggerSimulation();
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return sink_.Images.size() == 1; }));
    EXPECT_STREQ("simulation 1000x800 format 4 size 1600000", sink_.Images[0].Record.Notes);
    // The gradient runs from white at the top to black at the bottom; the bitmap is stored
    // bottom-up, so its last row is the image's top row.
    const std::string& dib = sink_.Images[0].Bytes;
    constexpr size_t bits = 40 + 256 * 4;
    ASSERT_EQ(bits + 1000 * 800, dib.size());
    EXPECT_EQ(255, uint8_t(dib[bits + 799 * 1000]));
    EXPECT_EQ(0, uint8_t(dib[bits]));
    EXPECT_TRUE(Logged("Simulation image bpp: 16"));
    EXPECT_TRUE(Logged("Loading simulation file: " + sim + "big.tif"));
}

// Inverting comes before flipping, rows lie top first without gaps, the pixel size is the file's.
TEST_F(ManagerWithProbeTest, PixelsAreInvertedThenFlippedAndPackedTopRowFirst)
{
    const std::string sim = MakeSimulationFolder();
    // 3 x 2 pixels of 16 bits, big-endian as the format has them: top row 0, 1, 2, bottom row
    // 1000, 1001, 1002.
    std::string pgm = "P5\n3 2\n65535\n";
    for (const uint16_t v : {0, 1, 2, 1000, 1001, 1002}) pgm += {char(v >> 8), char(v & 0xFF)};
    std::ofstream(Work("small.pgm"), std::ios::binary) << pgm;
    RunTool({"convert", Work("small.pgm"), "-units", "PixelsPerCentimeter", "-density", "250", "-depth", "16", Work("small.tif")});
    RunTool({"tiffcp", "-c", "none", Work("small.tif"), sim + "small.tif"});
    Configure("state:3");
    struct Row {
        bool invert, flip;
        uint16_t first, last;
    };
    for (const Row& row : {Row{false, false, 0, 1002}, Row{true, false, 65535, 64533}, Row{false, true, 1000, 2},
                           Row{true, true, 64535, 65533}}) {
        SCOPED_TRACE(::testing::Message() << "invert " << row.invert << " flip " << row.flip);
        TMxSimulationImageInfo info;
        void* pixels = manager_->GetSimulationImageData(row.invert, row.flip, info);
        ASSERT_NE(nullptr, pixels);
        std::string end;
        manager_->GetNextSimulationFile(end);
        EXPECT_EQ("", end);
        EXPECT_EQ(3, info.Width);
        EXPECT_EQ(2, info.Height);
        EXPECT_EQ(12, info.DataSize);
        EXPECT_EQ(IppFormat16uC1, info.PixelFormat);
        EXPECT_NEAR(40.0, info.PixelSizeX, 0.01);
        EXPECT_NEAR(40.0, info.PixelSizeY, 0.01);
        uint16_t samples[6];
        std::memcpy(samples, pixels, sizeof samples);
        std::free(pixels);
        EXPECT_EQ(row.first, samples[0]);
        EXPECT_EQ(row.last, samples[5]);
    }
}

// The CT walk takes sub-folders only, as paths without a trailing delimiter; the folder is made
// when it is missing, and without a selected module there is nothing.
TEST_F(ManagerWithProbeTest, TheCtWalkTakesSubFoldersAndAMissingFolderIsMade)
{
    Configure("state:3");
    std::string folder = "unchanged";
    manager_->GetNextSimulationCt(folder);
    EXPECT_EQ("", folder);
    EXPECT_TRUE(fs::is_directory(SimulationFolder()));
    EXPECT_TRUE(Logged("Looking for simulation Ct in directory: " + SimulationFolder()));

    fs::create_directories(SimulationFolder() + "ct2");
    fs::create_directories(SimulationFolder() + "ct1");
    std::ofstream(SimulationFolder() + "x.tif") << "a file";
    std::vector<std::string> walk;
    for (int i = 0; i < 4; ++i) {
        manager_->GetNextSimulationCt(folder);
        walk.push_back(folder);
    }
    const std::string sim = SimulationFolder();
    EXPECT_EQ((std::vector<std::string>{sim + "ct1", sim + "ct2", "", sim + "ct1"}), walk);

    ASSERT_FALSE(manager_->SelectInform(3));
    const size_t lines = core_.Logs().size();
    manager_->GetNextSimulationFile(folder);
    EXPECT_EQ("", folder);
    manager_->GetNextSimulationCt(folder);
    EXPECT_EQ("", folder);
    TMxSimulationImageInfo info;
    EXPECT_EQ(nullptr, manager_->GetSimulationImageData(false, false, info));
    EXPECT_EQ(nullptr, manager_->LoadSimulationImage());
    EXPECT_EQ(lines, core_.Logs().size());
}

// The simulation trigger is queued only while the program setting Simulate is on.
TEST_F(ManagerWithProbeTest, TheSimulationTriggerFollowsTheSetting)
{
    Configure("state:3");
    for (const bool simulate : {false, true}) {
        SCOPED_TRACE(simulate);
        settings_.Simulate = simulate;
        manager_->Commands().Clear();
        manager_->Commands().SetAutoRun(false);
        manager_->TriggerSimulation();
        ASSERT_EQ(simulate ? 1 : 0, manager_->Commands().CommandCount());
        if (simulate) {
            EXPECT_EQ(TDeviceCommandType::ctSimulationTrigger, manager_->Commands().Command(0).CommandType);
        }
    }
}

// An image nobody receives is freed by the manager, once: through the module while no input form
// is open, and as a block handed straight to it.
TEST_F(ManagerWithProbeTest, AnImageWithoutASinkIsFreedOnce)
{
    const std::string sim = MakeSimulationFolder();
    RunTool({"convert", "-size", "16x8", "gradient:", "-colorspace", "Gray", "-depth", "8", Work("a.tif")});
    RunTool({"tiffcp", "-c", "none", Work("a.tif"), sim + "a.tif"});
    Configure("state:3;simfile");
    ASSERT_TRUE(StartExposure());
    manager_->ClearEventsSink();
    manager_->TriggerSimulation();
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !manager_->Commands().HasPendingCommands(); }));
    EXPECT_TRUE(sink_.Images.empty());
    // The module handed it over: it counts it as delivered, not as dropped by itself.
    EXPECT_EQ("delivered=1 dropped=0", manager_->FindModuleByName("MxProbe")->GetStatusText());

    TMxImageRecord record;
    MxInitImageRecord(record);
    const HMXBLOCK block = MxBlockAlloc(256);
    record.Memory = block;
    manager_->NewImage(nullptr, record);
    EXPECT_EQ(nullptr, record.Memory);
    EXPECT_EQ(block, MxBlockFree(block)) << "the block is still alive";
}

// The status strip shows each connection of the selected configuration once, in slot order; a
// configuration without connections leaves the one empty field.
TEST_F(ManagerWithProbeTest, TheStatusStripShowsEachConnectionOnce)
{
    Configure("state:3", true);
    TModManXRayDevicePanels strip;
    strip.resize(100, TXRayDevicePanels::StripHeight);
    strip.RefreshFromManager(*manager_);
    ASSERT_EQ(2, strip.PanelCount());
    EXPECT_EQ("Probe sensor", strip.PanelAt(0)->text().toStdString());
    EXPECT_EQ("Probe pan unit", strip.PanelAt(1)->text().toStdString());
    EXPECT_EQ(strip.PanelAt(1), strip.FindPanel("PROBEPAN"));
    EXPECT_EQ(50, strip.PanelAt(1)->x());
    EXPECT_EQ((std::vector<std::string>{"PROBE", "PROBEPAN"}), manager_->ListDeviceIDs());
    EXPECT_EQ("Probe intra-oral sensor; Probe panoramic and cephalometric unit", manager_->GetInformCaption(0));

    ASSERT_FALSE(manager_->SelectInform(2));
    strip.RefreshFromManager(*manager_);
    ASSERT_EQ(1, strip.PanelCount());
    EXPECT_EQ("", strip.PanelAt(0)->text().toStdString());
    EXPECT_EQ(0, strip.PanelAt(0)->x());
    EXPECT_EQ(100, strip.PanelAt(0)->width());
}

// The configuration dialog's copy: its own clones of the modules, hosted by the copy, with the
// configurations and the selection bound to the clones.
TEST_F(ManagerWithProbeTest, TheDialogsCopyWorksOnClonesOfTheModules)
{
    Configure("state:3", true);
    TMxXRayModuleManager copy(&settings_);
    copy.Assign(*manager_);
    ASSERT_EQ(1, copy.GetModuleCount());
    EXPECT_NE(manager_->GetModule(0), copy.GetModule(0));
    EXPECT_EQ(&copy, copy.GetModule(0)->GetModuleManager());
    EXPECT_EQ(copy.GetModule(0), copy.GetCurrentModule());
    EXPECT_EQ(0, copy.GetCurrentInformIndex());
    ASSERT_NE(nullptr, copy.GetCurrentInformConfig());
    EXPECT_EQ(kPanID, copy.GetCurrentInformConfig()->GetInstanceID(TXrayDeviceCategory::dtCeph));
    IXrayDeviceInstance* pan = copy.GetSlotInstance(static_cast<int>(TXrayDeviceCategory::dtPan));
    ASSERT_NE(nullptr, pan);
    EXPECT_EQ(kPanID, pan->GetInstanceID());
    EXPECT_EQ(copy.GetModule(0), pan->GetModule().get());
    // The original keeps its own.
    EXPECT_EQ(manager_->GetModule(0), manager_->GetSlotInstance(1)->GetModule().get());
}

// A device of a configuration is in use while a process holds its lock: here a second program
// that opened the sensor. A lock file whose holder ended names nobody.
TEST_F(ManagerWithProbeTest, ALockedDeviceIsFoundWhileItsHolderLives)
{
    fs::create_directories(folder_.PathOf("run"));
    fs::permissions(folder_.PathOf("run"), fs::perms(0700));
    const TScopedEnv runtime("XDG_RUNTIME_DIR", folder_.PathOf("run"));
    Configure("state:3");
    // Where the modules of this program keep their locks.
    const std::string locks = folder_.PathOf("run/Orbenta");
    const std::string lockFile = locks + "/MxProbeSensor.lck";
    auto find = [&](int Index) {
        std::string description = "unchanged", owner = "unchanged";
        const bool found = manager_->FindLockedDevice(Index, description, owner);
        return std::string(found ? "found " : "free ") + description + "|" + owner;
    };
    EXPECT_EQ("free |", find(0)) << "no lock file";
    fs::create_directories(locks);
    std::ofstream(lockFile) << "Crashed-PC";
    EXPECT_EQ("free |", find(0)) << "a stale lock file";

    TChildProcess holder(OB_MX_LOCK_HOLDER, {folder_.PathOf("lib/MxProbe.so"), "PROBE", locks, "Reception-PC"});
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ("locked", holder.ReadLine().value_or("<none>"));
    EXPECT_EQ("found Probe intra-oral sensor|Reception-PC", find(0));
    EXPECT_EQ("free |", find(1)) << "a configuration without devices";
    EXPECT_EQ("free |", find(4));

    holder.Kill();
    EXPECT_EQ("free |", find(0)) << "the holder ended";
}

// Each module's configuration, instances and tooth status go to the settings group while the
// settings manager exists, else to a file of the module in the folder given or in the user's
// configuration folder; never beside the library. Python's ini reader judges the files.
TEST_F(ManagerWithProbeTest, ModuleConfigurationsAreSavedWhereTheSettingsLive)
{
    Configure("state:3");
    ASSERT_FALSE(manager_->GetModule(0)->IsModified());
    TSettingsMgrTestDouble settingsMgr(folder_.PathOf("settings"));
    fs::create_directories(folder_.PathOf("settings"));
    struct Row {
        const char* road;
        bool withSettingsMgr, onlyModified;
        std::string folder, expectedFile;
    };
    const Row rows[] = {
        {"settings group", true, false, "", folder_.PathOf("settings/2_MxProbe.ini")},
        {"folder given", false, false, folder_.PathOf("export"), folder_.PathOf("export/MxProbe.ini")},
        {"user's configuration", false, false, "", folder_.PathOf("config/Orbenta/modules/MxProbe.ini")},
        {"only modified ones", false, true, folder_.PathOf("unmodified"), ""},
    };
    const std::string reader =
        "import configparser, sys\n"
        "ini = configparser.ConfigParser(interpolation=None)\n"
        "ini.optionxform = str\n"
        "ini.read(sys.argv[1])\n"
        "print(ini['MxProbe']['InstanceCount'], ini['MxProbe;0']['DeviceID'],"
        " ' '.join(s for s in ini.sections() if s.endswith('Teeth') or s.endswith('Types')),"
        " ini[[s for s in ini.sections() if s.endswith('AdultTeeth')][0]]['Version'])\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.road);
        fs::create_directories(folder_.PathOf("export"));
        ObSettingsMgr = row.withSettingsMgr ? &settingsMgr : nullptr;
        manager_->SaveModuleConfigsToSettings(row.onlyModified, row.folder);
        ObSettingsMgr = nullptr;
        if (row.expectedFile.empty()) {
            EXPECT_FALSE(fs::exists(row.folder));
            EXPECT_FALSE(fs::exists(row.folder + "/MxProbe.ini"));
            continue;
        }
        const auto read = RunToolCapture({"python3", "-c", reader, row.expectedFile});
        ASSERT_EQ(0, read.ExitCode) << read.Output;
        EXPECT_THAT(read.Output, ::testing::MatchesRegex("1 PROBE .*AdultTeeth .*InfantTeeth .*ExtraImageTypes 105\n"));
    }
    EXPECT_EQ(std::vector<std::string>{"MxProbe.so"}, [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_.PathOf("lib")))
            names.push_back(entry.path().filename().string());
        return names;
    }()) << "nothing beside the library";
}

// ---- a recording module ----

using TJournal = std::vector<std::string>;

class TRecModule;

class TRecConnection : public MxTest::TStubDeviceInfo<TRecConnection, IXRayDeviceInfo> {
public:
    explicit TRecConnection(TJournal& Journal) : journal_(Journal) {}
    std::string GetDeviceID() override { return "REC"; }
    TXrayDeviceCategories GetSupportedCategories() override { return CategoryBit(TXrayDeviceCategory::dtIntraOral); }
    uint8_t GetConnectionState() override { return state; }
    bool OpenConnection() override
    {
        journal_.push_back("OpenConnection");
        state = csOpened;
        return true;
    }
    void CloseConnection(bool) override
    {
        journal_.push_back("CloseConnection");
        state = csClosed;
    }
    void StartXray(uint8_t, uint8_t) override { journal_.push_back("Connection.StartXray"); }
    IntfPtr<IXrayDeviceInstance> GetActiveInstance() override { return active; }
    bool SupportsSensorSelection() override { return sensorSelection; }
    TButtonAppearance* GetButtonAppearance() override { return &appearance; }
    TButtonAppearance appearance;
    IXrayDeviceInstance* active = nullptr;
    bool sensorSelection = false;
    uint8_t state = csClosed;

private:
    TJournal& journal_;
};

class TRecInstance : public MxTest::TStubDeviceInstance<TRecInstance, IXrayDeviceInstance> {
public:
    TRecInstance(std::string ID, TRecConnection& Connection, IXRayModule& Module, TJournal& Journal)
        : id_(std::move(ID)), connection_(Connection), module_(Module), journal_(Journal)
    {
    }
    std::string GetInstanceID() override { return id_; }
    std::string GetDeviceID() override { return "REC"; }
    IntfPtr<IXRayDeviceInfo> GetDeviceInfo() override { return &connection_; }
    IntfPtr<IXRayModule> GetModule() override { return &module_; }
    void Activate() override { connection_.active = this; }
    uint8_t GetAcquireState() override { return state; }
    uint8_t state = as_idle;
    bool OpenDevice() override
    {
        journal_.push_back("OpenDevice");
        return true;
    }

private:
    std::string id_;
    TRecConnection& connection_;
    IXRayModule& module_;
    TJournal& journal_;
};

class TRecModule : public MxTest::TStubModule<TRecModule, IXRayModule> {
public:
    explicit TRecModule(TJournal& Journal) : journal_(Journal), connection_(new TRecConnection(Journal))
    {
        instance_ = new TRecInstance("A", *connection_, *this, Journal);
        second_ = new TRecInstance("B", *connection_, *this, Journal);
        connection_->active = instance_.get();
    }
    std::string GetModuleName() override { return "Rec"; }
    bool PrepareXray() override
    {
        journal_.push_back("PrepareXray");
        return true;
    }
    bool OpenModule() override
    {
        journal_.push_back("OpenModule");
        open = true;
        return true;
    }
    void CloseModule() override
    {
        journal_.push_back("CloseModule");
        open = false;
    }
    bool IsModuleOpen() override { return open; }
    uint8_t GetModuleOpenMode() override { return openMode; }
    uint8_t GetDeviceStartMode() override { return 1; }
    uint8_t GetPollMode() override { return pollMode; }
    uint8_t GetXrayTriggerMode() override { return 1; }
    bool StartXray(uint8_t, TXrayDeviceCategory, uint8_t, IXrayDeviceInstance*) override
    {
        journal_.push_back("StartXray");
        return true;
    }
    void StopXray() override { journal_.push_back("StopXray"); }
    void SaveConfigToFile(const std::string&, bool) override
    {
        journal_.push_back("SaveConfigToFile");
        if (saveThrows) throw Exception("disk full");
    }
    void AppOpening() override { journal_.push_back("AppOpening"); }
    void AppClosing() override { journal_.push_back("AppClosing"); }
    void InformSelected() override { journal_.push_back("InformSelected"); }
    void InformOpening() override { journal_.push_back("InformOpening"); }
    void InformClosing() override { journal_.push_back("InformClosing"); }
    void PollDevices() override { journal_.push_back("PollDevices"); }
    void SelectPort(int32_t Port) override { journal_.push_back("SelectPort " + std::to_string(Port)); }
    // A second sensor on the same connection exists only when the test asks for it.
    int32_t GetDeviceInstanceCount() override { return withSecond ? 2 : 1; }
    IntfPtr<IXrayDeviceInstance> GetDeviceInstance(int32_t Index) override { return Index == 1 ? second_ : instance_; }
    IntfPtr<IXrayDeviceInstance> GetDeviceInstanceByID(const std::string& ID) override
    {
        return ID == "A" ? instance_ : ID == "B" && withSecond ? second_ : IntfPtr<IXrayDeviceInstance>();
    }
    int32_t GetDeviceInfoCount() override { return 1; }
    IntfPtr<IXRayDeviceInfo> GetDeviceInfo(int32_t) override { return connection_; }
    int32_t GetOpenConnectionCount() override { return connection_->state == csClosed ? 0 : 1; }
    TRecInstance& Instance() { return static_cast<TRecInstance&>(*instance_); }
    TRecConnection& Connection() { return *connection_; }
    bool withSecond = false;
    bool saveThrows = false;
    bool open = false;
    uint8_t openMode = 0;
    uint8_t pollMode = 0;

private:
    TJournal& journal_;
    IntfPtr<TRecConnection> connection_;
    IntfPtr<IXrayDeviceInstance> instance_;
    IntfPtr<IXrayDeviceInstance> second_;
};

class ManagerCallOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        manager_ = std::make_unique<TMxXRayModuleManager>(&settings_);
        manager_->AddModule(IntfPtr<IXRayModule>(module_.get()));
        config_.WriteString("inform;0", "ModuleName", "Rec");
        config_.WriteString("inform;0", "Enabled", "1");
        config_.WriteString("inform;0", "dtIntraOral", "A");
        config_.WriteString("inform;0", "dtIntraOral0", "A");
        manager_->ApplyConfiguration(config_);
        ASSERT_TRUE(manager_->SelectInform(0));
        journal_.clear();
    }
    void TearDown() override { manager_.reset(); }

    TCoreTestDouble core_;
    TTempFolder folder_{"mxcalls"};
    TJournal journal_;
    TMemIniFile config_{""};
    IntfPtr<TRecModule> module_{new TRecModule(journal_)};
    TProgramSettings settings_;
    std::unique_ptr<TMxXRayModuleManager> manager_;  // made once the application is there: its timer needs it
};

// Starting an acquisition: the module prepares; a module of open mode 2 is opened first; the
// devices start before the exposure; a closed module of the other modes gets nothing more.
TEST_F(ManagerCallOrderTest, StartingAnAcquisitionFollowsTheOpenMode)
{
    const TJournal full{"PrepareXray", "OpenDevice", "OpenConnection", "StartXray"};
    const TJournal opened{"PrepareXray", "OpenModule", "OpenDevice", "OpenConnection", "StartXray"};
    struct Row {
        uint8_t openMode;
        bool open;
        TJournal expected;
    };
    for (const Row& row : {Row{0, true, full}, Row{0, false, {"PrepareXray"}}, Row{1, true, full},
                           Row{1, false, {"PrepareXray"}}, Row{2, false, opened}, Row{2, true, full}}) {
        SCOPED_TRACE(::testing::Message() << "open mode " << int(row.openMode) << (row.open ? " open" : " closed"));
        module_->openMode = row.openMode;
        module_->open = row.open;
        manager_->StartAcquisition(xmNormal, 0);
        manager_->TimerTick();
        EXPECT_EQ(row.expected, journal_);
        manager_->Commands().Clear();
        manager_->StopDevices(1, true);
        manager_->Commands().ExecuteCommands();
        journal_.clear();
    }
}

// One run of the program with a module of open mode 0: opened at start, its device started per
// exposure and stopped again, closed at the end.
TEST_F(ManagerCallOrderTest, ARunOfTheProgramCallsTheModuleInOrder)
{
    manager_->ShutdownXrayModules();
    manager_->AddModule(IntfPtr<IXRayModule>(module_.get()));
    module_->open = false;
    journal_.clear();
    manager_->ApplyConfiguration(config_);
    ASSERT_TRUE(manager_->SelectInform(0));
    manager_->InformOpening();
    manager_->StartAcquisition(xmNormal, 0);
    manager_->StopAcquisition();
    manager_->InformClosing(false);
    manager_->ShutdownXrayModules();
    const TJournal expected{"PrepareXray",  // binding the configuration readies the module
                            "OpenModule", "AppOpening", "InformSelected", "InformOpening",
                            "PrepareXray", "OpenDevice", "OpenConnection", "StartXray",
                            "CloseConnection", "InformClosing", "CloseModule", "AppClosing"};
    EXPECT_EQ(expected, journal_);
    EXPECT_EQ(nullptr, manager_->GetCurrentModule());
    EXPECT_EQ(0, manager_->GetModuleCount());
}

// A device of start mode 1 that reports idle is stopped at the next tick of the timer, not inside
// the module's report; the input form hears each state with the device's slot.
TEST_F(ManagerCallOrderTest, ADeviceThatGoesIdleIsStoppedAtTheNextTick)
{
    TRecordingSink sink;
    manager_->SetEventsSink(&sink, nullptr);
    module_->open = true;
    manager_->StartAcquisition(xmNormal, 0);
    ASSERT_EQ(csOpened, module_->Connection().state);
    module_->Instance().state = as_expose;
    manager_->DeviceStateChanged(&module_->Instance());
    EXPECT_TRUE(manager_->IsAcquisitionPrepared());
    journal_.clear();

    module_->Instance().state = as_idle;
    manager_->DeviceStateChanged(&module_->Instance());
    EXPECT_FALSE(manager_->IsAcquisitionPrepared());
    EXPECT_EQ((TJournal{"DeviceStateChanged 0 3", "DeviceStateChanged 0 0"}), sink.Calls);
    EXPECT_EQ(TJournal{}, journal_) << "the device was stopped inside its own report";
    EXPECT_TRUE(manager_->Commands().HasPendingCommands());
    manager_->TimerTick();
    EXPECT_EQ(TJournal{"CloseConnection"}, journal_);
    EXPECT_FALSE(manager_->Commands().HasPendingCommands());
}

// Another port restarts the sensor of slot 0 while it is ready to expose, and only then.
TEST_F(ManagerCallOrderTest, AnotherPortRestartsTheReadySensor)
{
    module_->open = true;
    manager_->SelectPort(1);
    EXPECT_EQ(TJournal{"SelectPort 1"}, journal_);

    manager_->StartAcquisition(xmNormal, 0);
    module_->Instance().state = as_expose;
    manager_->DeviceStateChanged(&module_->Instance());
    ASSERT_TRUE(manager_->IsAcquisitionPrepared());
    journal_.clear();
    manager_->SelectPort(2);
    EXPECT_EQ((TJournal{"SelectPort 2", "CloseConnection", "OpenDevice", "OpenConnection"}), journal_);
}

// Two sensors on one connection that offers sensor selection: picking the other one while the
// connection is closed only makes it the sensor in use; while it is open, the one in use is
// stopped and the other started.
TEST_F(ManagerCallOrderTest, PickingAnotherIntraOralSensor)
{
    module_->withSecond = true;
    module_->open = true;
    module_->Connection().sensorSelection = true;
    config_.WriteString("inform;0", "dtIntraOral1", "B");
    manager_->ApplyConfiguration(config_);
    ASSERT_TRUE(manager_->SelectInform(0));
    ASSERT_NE(nullptr, manager_->GetIntraOralInstance(1));
    EXPECT_EQ("B", manager_->GetIntraOralInstance(1)->GetInstanceID());
    EXPECT_EQ("A", manager_->GetSlotInstance(0)->GetInstanceID());
    journal_.clear();

    manager_->SelectIntraOral(1);
    EXPECT_EQ(TJournal{}, journal_);
    EXPECT_EQ("B", manager_->GetSlotInstance(0)->GetInstanceID());
    EXPECT_EQ(1, manager_->GetCurrentInformConfig()->CurrentIntraOralIndex);
    EXPECT_EQ("1", manager_->ConfigIni().ReadString("inform;0", "CurrentIntraOralIndex", ""));

    module_->Connection().state = csOpened;
    module_->Connection().active = manager_->GetIntraOralInstance(1);
    manager_->SelectIntraOral(0);
    // B stopped; A made the connection's instance (which closes it again) and started.
    EXPECT_EQ((TJournal{"CloseConnection", "CloseConnection", "OpenDevice", "OpenConnection"}), journal_);
    EXPECT_EQ("A", manager_->GetSlotInstance(0)->GetInstanceID());
    EXPECT_EQ("A", module_->Connection().GetActiveInstance()->GetInstanceID());
    EXPECT_EQ(0, manager_->GetCurrentInformConfig()->CurrentIntraOralIndex);
}

// A module that takes the sensor out of slot 0 leaves none in use: the one used before can be
// picked again.
TEST_F(ManagerCallOrderTest, AfterSlotZeroWasEmptiedEverySensorCanBePicked)
{
    module_->withSecond = true;
    module_->Connection().sensorSelection = true;
    config_.WriteString("inform;0", "dtIntraOral1", "B");
    manager_->ApplyConfiguration(config_);
    ASSERT_TRUE(manager_->SelectInform(0));
    ASSERT_EQ("A", manager_->GetSlotInstance(0)->GetInstanceID());
    TXrayDeviceArray devices{};
    for (int slot = 0; slot < XrayDeviceCategoryCount; ++slot)
        devices[slot] = *manager_->GetInformDevice(static_cast<TXrayDeviceCategory>(slot));
    devices[0].Instance = nullptr;
    TIntraOralDeviceArray intraOral{};
    for (int position = 0; position < 4; ++position) intraOral[position] = manager_->GetIntraOralInstance(position);
    manager_->SetInformDevices(devices, intraOral);
    ASSERT_EQ(nullptr, manager_->GetSlotInstance(0));
    journal_.clear();

    manager_->SelectIntraOral(0);
    ASSERT_NE(nullptr, manager_->GetSlotInstance(0));
    EXPECT_EQ("A", manager_->GetSlotInstance(0)->GetInstanceID());
    EXPECT_EQ(0, manager_->GetCurrentInformConfig()->CurrentIntraOralIndex);
    EXPECT_EQ(TJournal{}, journal_) << "the connection is closed: nothing to stop or start";
}

// A module that asks the manager for CT import reaches the CT view manager once there is one.
TEST_F(ManagerCallOrderTest, CtRecordingsGoToTheCtViewManager)
{
    class TCtViews : public ICtRecordingImport {
    public:
        HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<ICtRecordingImport>(this, iid, obj); }
        int32_t _AddRef() override { return -1; }
        int32_t _Release() override { return -1; }
        bool ImportCtRecording(const std::string& CtID, const std::string& Folder) override
        {
            calls.push_back("import " + CtID + " " + Folder);
            return true;
        }
        bool IsCtRecordingKnown(const std::string& CtID) override { return CtID == "CT7"; }
        TJournal calls;
    } views;
    const IntfPtr<ICtRecordingImport> import =
        Supports<ICtRecordingImport>(static_cast<IMxXRayModuleManager*>(manager_.get()));
    ASSERT_TRUE(import);
    EXPECT_FALSE(import->ImportCtRecording("CT7", "/data/ct7"));
    EXPECT_FALSE(import->IsCtRecordingKnown("CT7"));
    manager_->CtViewManager = &views;
    EXPECT_TRUE(import->ImportCtRecording("CT7", "/data/ct7"));
    EXPECT_TRUE(import->IsCtRecordingKnown("CT7"));
    EXPECT_FALSE(import->IsCtRecordingKnown("CT8"));
    EXPECT_EQ(TJournal{"import CT7 /data/ct7"}, views.calls);
}

// Poll mode 2 polls only while a device of the module is started.
TEST_F(ManagerCallOrderTest, PollModeTwoPollsOnlyWhileADeviceIsStarted)
{
    module_->pollMode = 2;
    module_->open = true;
    auto polled = [&] {
        journal_.clear();
        manager_->TimerTick();
        return std::count(journal_.begin(), journal_.end(), "PollDevices") == 1;
    };
    EXPECT_FALSE(polled());
    manager_->StartAcquisition(xmNormal, 0);
    ASSERT_TRUE(manager_->DeviceStarted());
    EXPECT_TRUE(polled());
    EXPECT_TRUE(polled());
    manager_->StopAcquisition();
    manager_->Commands().ExecuteCommands();
    EXPECT_FALSE(manager_->DeviceStarted());
    EXPECT_FALSE(polled());

    // The other modes: 1 always, 3 while the module is open, 0 never.
    struct Row {
        uint8_t mode;
        bool open, expected;
    };
    for (const Row& row : {Row{1, false, true}, Row{3, true, true}, Row{3, false, false}, Row{0, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "poll mode " << int(row.mode) << (row.open ? " open" : " closed"));
        module_->pollMode = row.mode;
        module_->open = row.open;
        EXPECT_EQ(row.expected, polled());
    }
}

// The manager's own timer drives the polls.
TEST_F(ManagerCallOrderTest, TheTimerPolls)
{
    module_->pollMode = 1;
    EXPECT_TRUE(testing::ProcessEventsUntil(
        [&] { return std::count(journal_.begin(), journal_.end(), "PollDevices") >= 2; }));
}

// A configuration that names no module leaves none selected and still tells the input form.
TEST_F(ManagerCallOrderTest, SelectingAnEmptyConfigurationLeavesNoModule)
{
    TRecordingSink sink;
    manager_->SetEventsSink(&sink, nullptr);
    EXPECT_FALSE(manager_->SelectInform(1));
    EXPECT_EQ(nullptr, manager_->GetCurrentModule());
    EXPECT_EQ(nullptr, manager_->GetInformDeviceList());
    EXPECT_EQ(TJournal{"InformDevicesChanged"}, sink.Calls);
    EXPECT_TRUE(manager_->SelectInform(0));
    EXPECT_EQ(module_.get(), manager_->GetCurrentModule());
    EXPECT_EQ("REC", manager_->GetSlotDeviceInfo(0)->GetDeviceID());
}

// A message with sound on the device's button plays the sound for a loaded image, once, when
// program sounds are on; the input form hears of every change.
TEST_F(ManagerCallOrderTest, AMessageWithSoundPlaysTheImageSound)
{
    TJournal played;
    const TProgramSoundOutput previous =
        SetProgramSoundOutput([&](const std::string& FileName, bool Async) { played.push_back(FileName + (Async ? " async" : "")); });
    settings_.LoadPhotoSound = "/sounds/loaded.wav";
    struct Row {
        uint8_t style;
        bool soundsOn, withSink;
        TJournal expected;
    };
    for (const Row& row : {Row{5, true, true, {"/sounds/loaded.wav"}}, Row{5, false, true, {}}, Row{4, true, true, {}},
                           Row{2, true, true, {}}, Row{5, true, false, {}}}) {
        SCOPED_TRACE(::testing::Message() << "style " << int(row.style) << (row.soundsOn ? " sounds on" : " sounds off")
                                          << (row.withSink ? "" : " no input form"));
        TRecordingSink sink;
        manager_->SetEventsSink(row.withSink ? &sink : nullptr, nullptr);
        settings_.OnOff = row.soundsOn;
        module_->Connection().appearance.Style = row.style;
        played.clear();
        manager_->DeviceAppearanceChanged(&module_->Instance());
        EXPECT_EQ(row.expected, played);
    }
    SetProgramSoundOutput(previous);
}

// What takes a while shows the hourglass, which goes again however the work ends.
TEST_F(ManagerCallOrderTest, LongOperationsShowTheHourglassUntilTheyEnd)
{
    std::vector<TCursor> shown;
    const TScreenCursorAccess previous = SetScreenCursorAccess(
        {[&] { return shown.empty() ? crDefault : shown.back(); }, [&](TCursor Cursor) { shown.push_back(Cursor); }});
    module_->open = true;
    struct Row {
        const char* operation;
        std::function<void()> run;
        bool throws;
        std::string call;  // the module's call made under the hourglass
    };
    const Row rows[] = {
        {"StopAcquisition", [&] { manager_->StopAcquisition(); }, false, ""},
        {"ToggleDevice", [&] { manager_->ToggleDevice(&module_->Instance(), 4); }, false, ""},
        {"SaveModuleConfigs", [&] { manager_->SaveModuleConfigs(folder_.PathOf("modules.ini")); }, false, "SaveConfigToFile"},
        {"SaveModuleConfigs failing", [&] { manager_->SaveModuleConfigs(folder_.PathOf("modules.ini")); }, true,
         "SaveConfigToFile"},
        {"SaveModuleConfigsToSettings failing", [&] { manager_->SaveModuleConfigsToSettings(false, folder_.PathOf("")); },
         true, "SaveConfigToFile"},
        {"SaveInformConfigs", [&] { manager_->SaveInformConfigs(); }, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        module_->saveThrows = row.throws;
        journal_.clear();
        shown.clear();
        row.run();
        if (!row.call.empty()) {
            EXPECT_EQ(1, std::count(journal_.begin(), journal_.end(), row.call));
        }
        EXPECT_EQ((std::vector<TCursor>{crHourGlass, crDefault}), shown);
        EXPECT_EQ(0, CursorStackDepth());
    }
    SetScreenCursorAccess(previous);
}

// The line that says which settings of the current module are saved; nothing without a module.
TEST_F(ManagerCallOrderTest, SavingModuleSettingsIsLoggedWithWhatIsSaved)
{
    struct Row {
        bool instances, teeth;
        const char* line;
    };
    for (const Row& row : {Row{false, false, "Saving Rec settings to inifile."},
                           Row{true, false, "Saving Rec settings to inifile., including instance settings"},
                           Row{false, true, "Saving Rec settings to inifile., including tooth status"},
                           Row{true, true, "Saving Rec settings to inifile., including instance settings, including tooth status"}}) {
        const size_t before = core_.LogsAt(1).size();
        manager_->SaveModuleSettings(row.instances, row.teeth);
        const std::vector<std::string> lines = core_.LogsAt(1);
        ASSERT_EQ(before + 1, lines.size());
        EXPECT_EQ(row.line, lines.back());
    }
    ASSERT_FALSE(manager_->SelectInform(2));
    const size_t before = core_.Logs().size();
    manager_->SaveModuleSettings(true, true);
    EXPECT_EQ(before, core_.Logs().size());
}

// Without the storage's X-ray configuration the workstation starts with none: what the
// configuration held before is gone, and the module is neither opened nor told of a start.
TEST_F(ManagerCallOrderTest, WithoutStoredXrayConfigurationTheProgramStartsWithNone)
{
    manager_->SaveInformConfigs();
    ASSERT_EQ("Rec", manager_->ConfigIni().ReadString("inform;0", "ModuleName", ""));
    manager_->LoadXrayConfiguration();
    manager_->Commands().ExecuteCommands();
    EXPECT_FALSE(manager_->ConfigIni().SectionExists("inform;0"));
    EXPECT_FALSE(manager_->IsInformConfigured(0));
    EXPECT_EQ(TJournal{}, journal_);
}

// A storage that keeps the X-ray settings in the database; the manager only asks whether there is one.
class TDbXraySettingsStub : public MxTest::TCounted<TDbXraySettingsStub, IO3DbMxSettingsConnection> {
public:
    void GetDeviceConnections(IntfPtr<IObDbDataSet>&) override {}
    bool LoadDeviceConnection(int32_t, TDbDeviceConnection&, uint8_t) override { return false; }
    void InsertDeviceConnection(TDbDeviceConnection&) override {}
    void DeleteDeviceConnection(int32_t) override {}
    void UpdateDeviceConnection(TDbDeviceConnection&, uint8_t) override {}
    void GetDeviceCombinations(IntfPtr<IObDbDataSet>&) override {}
    bool LoadDeviceCombination(int32_t, TDbDeviceCombination&, uint8_t) override { return false; }
    void InsertDeviceCombination(TDbDeviceCombination&) override {}
    void DeleteDeviceCombination(int32_t) override {}
    void UpdateDeviceCombination(TDbDeviceCombination&, uint8_t) override {}
    int32_t GetButtonSets(TDbButtonSets&) override { return 0; }
    bool LoadButtonSet(int32_t, TDbButtonSet&) override { return false; }
    void InsertButtonSet(TDbButtonSet&) override {}
    void UpdateButtonSet(TDbButtonSet&) override {}
    void DeleteButtonSet(int32_t) override {}
    void GetAssignments(IntfPtr<IObDbDataSet>&) override {}
    void LoadAssignments(const std::string&, const std::string&, const std::string&, const std::string&,
                         IntfPtr<IObDbDataSet>&) override {}
    void InsertAssignment(TDbAssignment&) override {}
    void UpdateAssignment(TDbAssignment&) override {}
    void DeleteAssignment(int32_t) override {}
};

// The selected configuration's tooth status goes into ConfigIni under "Inform<CurrentIndex>" only
// when the module's settings are saved with it and the database keeps the X-ray settings.
TEST_F(ManagerCallOrderTest, SavingModuleSettingsWritesTheSelectedToothStatusWithTheDatabaseSettings)
{
    struct TToothTables {
        TToothTables()
        {
            testing_support::ActivateEnglishGlobTexts();
            CreateToothUtilsGlb(*GlobalLangManager);
        }
        ~TToothTables()
        {
            FreeToothUtilsGlb();
            GlobalLangManager->SetActive(false);
        }
    } tables;
    const IntfPtr<IO3DbMxSettingsConnection> storage(new TDbXraySettingsStub);
    const auto database = std::make_shared<bool>(false);
    manager_->DbXraySettings = [storage, database] { return *database ? storage : nullptr; };
    config_.WriteString("inform;1", "ModuleName", "Rec");
    config_.WriteString("inform;1", "Enabled", "1");
    config_.WriteString("inform;1", "dtIntraOral", "A");
    config_.WriteString("inform;1", "dtIntraOral0", "A");
    *database = true;
    manager_->ApplyConfiguration(config_);
    ASSERT_TRUE(manager_->SelectInform(1));
    TInformConfig& selected = *manager_->GetCurrentInformConfig();
    ASSERT_EQ("PAN", selected.ToothStatus[FirstOtherTypeRecord].Code);
    selected.ToothStatus[FirstOtherTypeRecord].ScaleFactor = 2.5;
    manager_->GetInformConfig(0).ToothStatus[FirstOtherTypeRecord].ScaleFactor = 4.0;

    struct Row {
        bool teeth, database;
    };
    for (const Row& row : {Row{false, true}, Row{true, false}}) {
        SCOPED_TRACE(::testing::Message() << row.teeth << row.database);
        *database = row.database;
        manager_->SaveModuleSettings(true, row.teeth);
        TStringList sections;
        manager_->ConfigIni().ReadSections(sections);
        EXPECT_EQ(0, sections.Count());
    }
    *database = true;
    manager_->SaveModuleSettings(false, true);
    TStringList sections;
    manager_->ConfigIni().ReadSections(sections);
    ASSERT_EQ(3, sections.Count());
    EXPECT_EQ("Inform1_AdultTeeth", sections[0]);
    EXPECT_EQ("Inform1_ExtraImageTypes", sections[1]);
    EXPECT_EQ("Inform1_InfantTeeth", sections[2]);
    EXPECT_EQ("0 0 50 50 0 85 1 \"PAN\" \"\" \"\" 0 1 2.5 0 0",
              manager_->ConfigIni().ReadString("Inform1_ExtraImageTypes", "PAN", ""));

    // The configuration of that index reads it back from the sections as written.
    manager_->LoadInformConfigs(manager_->ConfigIni(), false);
    EXPECT_DOUBLE_EQ(2.5, manager_->GetInformConfig(1).ToothStatus[FirstOtherTypeRecord].ScaleFactor);
    EXPECT_DOUBLE_EQ(1.3, manager_->GetInformConfig(0).ToothStatus[FirstOtherTypeRecord].ScaleFactor);
}

}  // namespace
}  // namespace orbenta::module_manager_test
