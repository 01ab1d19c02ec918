// The MPDX module against the tests' SDK in a vendor folder: loading it (defaults in order, the
// settings file from the SDK's folder, what is missing named), one capture through the
// connection's message window with its status messages, the pixel size from the bitmap's
// resolution, the port's sensor, a stop during the capture, and the sensor's keys.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QCoreApplication>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/interfaces/tests/MxStubs.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/MxSensMpdx/MpdxCfgFrames.h"
#include "plugins/xray_modules/MxSensMpdx/MpdxModule.h"
#include "plugins/xray_modules/MxSensMpdx/tests/FakeMpdx.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxSensMpdx::test {
namespace {

namespace fs = std::filesystem;

class TPortConfig : public MxTest::TStubInformConfig {
public:
    int32_t GetSensorPortNumber() override { return Port; }
    void AssignInstance(IXrayDeviceInstance* Instance, int32_t Position) override
    {
        Assigned.push_back(Instance->GetDeviceID() + " at " + std::to_string(Position));
    }
    int32_t Port = 0;
    std::vector<std::string> Assigned;
};

// Recording host that hands its own Config to the module. EnableInputForm goes into the same Calls
// list as the state changes, so a test can check the order of the two kinds of call against each
// other.
class TMpdxHost : public MxTest::TRecordingHost {
public:
    IInformConfig* GetInformDeviceList() override { return &Config; }
    void EnableInputForm(bool Enabled) override { Calls.push_back(Enabled ? "EnableInputForm(1)" : "EnableInputForm(0)"); }
    TPortConfig Config;
};

// Reaches the concrete sensor behind the interface to get at its port fields. The casts go through
// the common base class and are not checked at run time, so pass only instances this module
// created.
TMpdxSensor& SensorOf(const IntfPtr<IXrayDeviceInstance>& Instance)
{
    return *static_cast<TMpdxSensor*>(static_cast<TXRayDeviceInstance*>(Instance->GetInstanceObject()));
}

// Each test gets a fresh SDK folder holding a copy of the fake library, and a module that finds it
// through MpdxSdkFolder(). The fixture opens the same library file itself to reach the script that
// the module's calls follow and record into. Tests usually go through OpenSensor, then Capture,
// then TakeCalls and TakeMessages.
class MpdxModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt application has to exist before the timers, posted events and widgets the tests
        // use.
        orbenta::testing::TestApp();
        fs::create_directories(Sdk());
        fs::permissions(Sdk(), fs::perms(0755));
        InstallLibrary(OB_FAKE_MPDX);
        // The folder is process-wide state behind a reference. TearDown puts the vendor folder
        // back so that later tests don't look into a deleted temporary folder.
        MpdxSdkFolder() = Sdk();
        MxModuleBase::InitModuleLibrary(nullptr, &link_, {"mpdx"});
        module_ = IntfPtr<IXRayModule>(new TMpdxModule(&host_));
    }
    void TearDown() override
    {
        // Released from the inside out: the sensor before its module, and the module before the
        // library its connection calls into. The test's own handle is closed last, because script_
        // points into that library.
        instance_.reset();
        module_.reset();
        UnloadMpdxLibrary();
        MxModuleBase::ExitModuleLibrary();
        MpdxSdkFolder() = MxModuleBase::ModuleVendorFolder(MpdxSdkName);
        if (library_ != nullptr) ::dlclose(library_);
    }

    std::string Sdk() const { return folder_.PathOf("vendor/mpdx"); }
    std::string LibraryPath() const { return Sdk() + "/" + MpdxLibraryFileName; }
    void InstallLibrary(const std::string& File)
    {
        // Both the module's handle and the test's own have to be closed before the file is
        // replaced. While one is still open, loading the same path again can return the library
        // already in memory instead of the new file.
        UnloadMpdxLibrary();
        if (library_ != nullptr) ::dlclose(std::exchange(library_, nullptr));
        // copy_file refuses an existing target, so the old file goes first. Removing a file that
        // isn't there, as on the first install, is no error.
        fs::remove(LibraryPath());
        fs::copy_file(File, LibraryPath());
        fs::permissions(LibraryPath(), fs::perms(0755));
        std::string reason;
        library_ = LoadPluginLibrary(LibraryPath(), reason);
        ASSERT_NE(nullptr, library_) << reason;
        // The script belongs to the loaded library, so this pointer holds only until the next
        // InstallLibrary or TearDown. The module loads the same path and so shares this script,
        // which is how a test steers the calls the module makes.
        script_ = reinterpret_cast<TFakeMpdxScriptFunction>(::dlsym(library_, FakeMpdxScriptName))();
        script_->Calls.clear();
        script_->XPelsPerMeter = 32001;
    }
    // Returns the messages and empties the list, so a check sees only what came since the previous
    // take.
    std::vector<std::string> TakeMessages() { return std::exchange(link_.Messages, {}); }
    std::vector<std::string> TakeCalls()
    {
        // The same lock Record takes, since the SDK may log a call while the test is reading.
        const std::lock_guard<std::mutex> lock(script_->CallsLock);
        return std::exchange(script_->Calls, {});
    }

    // A sensor of the module, active on its opened connection.
    void OpenSensor(const std::string& Port1, const std::string& Port2)
    {
        instance_ = module_->CreateDeviceInstance(MpdxSensorDeviceID);
        ASSERT_TRUE(instance_);
        // The names are set before anything opens; the port chosen at capture time decides which
        // of the two is used.
        SensorOf(instance_).Port1Sensor = Port1;
        SensorOf(instance_).Port2Sensor = Port2;
        ASSERT_TRUE(module_->OpenModule());
        instance_->Activate();
        ASSERT_TRUE(instance_->OpenDevice());
        // A missing SDK shows up here and not in OpenDevice, so the messages collected so far are
        // printed when this step fails.
        ASSERT_TRUE(Connection()->OpenConnection()) << ::testing::PrintToString(TakeMessages());
    }
    IntfPtr<IXRayDeviceInfo> Connection() { return module_->GetDeviceInfo(0); }
    TMpdxConnection& MpdxConnection() { return *static_cast<TMpdxConnection*>(Connection()->GetConnectionObject()); }
    uint8_t State() { return Connection()->GetAcquireState(); }

    // Starts an exposure and runs the posted capture; OnReady runs on the main thread once the
    // sensor reports it is ready (acquisition state 3) while the capture still blocks.
    void Capture(const std::function<void()>& OnReady)
    {
        // Makes OnReady run once, although the timer goes on firing every 2 ms while the state may
        // still be 3.
        bool ready = false;
        QTimer watch;
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (ready || State() != 3) return;
            // Set before the call, so that a tick arriving while OnReady itself processes events,
            // for instance during a stop that waits, does not enter it again.
            ready = true;
            OnReady();
        });
        watch.start();
        Connection()->StartXray(0, 0);
        // StartXray only posts the capture; it runs inside this call. The watch timer can tick
        // meanwhile because the waiting capture keeps events going. The second processEvents below
        // handles what was posted towards the end.
        QCoreApplication::processEvents();
        watch.stop();
        QCoreApplication::processEvents();
        // A capture that fails at once never reaches state 3, so the test for a missing image
        // starts the exposure itself instead of using this helper.
        EXPECT_TRUE(ready) << "the sensor never reported ready";
    }
    // Lets the waiting capture go on to its image. Called from OnReady, because the fake SDK waits
    // until this is set or the capture is aborted.
    void Expose() { script_->Expose = true; }

    testing_support::TTempFolder folder_{"mpdx"};
    // Initialised from folder_, so it has to stay declared after it. It keeps the configuration
    // the tests read and write inside the temporary folder.
    testing_support::TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    MxTest::TRecordingLink link_;
    // Declared before module_, which keeps a pointer to it, so that the host is destroyed after
    // the module.
    TMpdxHost host_;
    IntfPtr<IXRayModule> module_;
    IntfPtr<IXrayDeviceInstance> instance_;
    TFakeMpdxScript* script_ = nullptr;

private:
    // The test's own handle, separate from the one the module opens. It keeps script_ valid after
    // UnloadMpdxLibrary, so IsMpdxLoaded can turn false while the script is still readable.
    void* library_ = nullptr;
};

TEST_F(MpdxModuleTest, TheModuleHasOneConnectionForTheStoredDeviceId)
{
    EXPECT_EQ("MPDX (Suni)", module_->GetModuleName());
    EXPECT_EQ("MPDX", module_->GetModuleCode());
    EXPECT_EQ(0, module_->GetPollMode());
    EXPECT_EQ(2, module_->GetXrayTriggerMode());
    // The device id has to match exactly: a lower-case "sensor" or the bare module code gives no
    // instance.
    EXPECT_FALSE(module_->CreateDeviceInstance("MPDX sensor"));
    EXPECT_FALSE(module_->CreateDeviceInstance("MPDX"));
    ASSERT_TRUE(module_->CreateDeviceInstance("MPDX Sensor"));
    ASSERT_EQ(1, module_->GetDeviceInfoCount());
    IntfPtr<IXRayDeviceInfo> connection = Connection();
    EXPECT_EQ("MPDX", connection->GetDeviceName());
    EXPECT_EQ("MPDX Sensor", connection->GetDescription());
    EXPECT_TRUE(connection->SupportsPortSelection());
    EXPECT_TRUE(connection->GetExposureSoundSupport());
}

// Without a settings file beside the SDK the defaults go to it in their order; the file named is
// the one in the SDK's folder, never in the current folder, which here holds one.
TEST_F(MpdxModuleTest, WithoutASettingsFileTheDefaultsAreSetInOrder)
{
    const testing_support::TTempFolder current{"mpdx-cwd"};
    current.WriteFile(MpdxSettingsFileName, "settings of another program");
    const std::string previous = fs::current_path().string();
    fs::current_path(current.Path());
    // The folder is passed with a trailing slash on purpose. The expected calls hold a single
    // slash before the file name and none after the sensor folder, so the loader has to tidy the
    // path.
    const bool loaded = LoadMpdxLibrary(Sdk() + "/");
    // Restored before the assertion, so that a failed load does not leave later tests running in a
    // folder that is about to be deleted.
    fs::current_path(previous);
    ASSERT_TRUE(loaded) << ::testing::PrintToString(TakeMessages());
    EXPECT_EQ((std::vector<std::string>{"MPDxSetSettingsFile " + Sdk() + "/MPDxSettings.dat",
                                        "MPDxSetAutoOrientation 0", "MPDxSetMedianFilter -1,0", "MPDxSetSmoothing -1,25",
                                        "MPDxSetBrightnessContrastAnterior -5,5",
                                        "MPDxSetBrightnessContrastPosterior -5,5", "MPDxSetGammaAnterior 0.650000",
                                        "MPDxSetGammaPosterior 0.650000", "MPDxSetHiDefCaptureType 0",
                                        "MPDxSetExtendedFlushTimes -1", "MPDxSetSensorDevicesDir " + Sdk()}),
              TakeCalls());
    // Loaded once.
    EXPECT_TRUE(LoadMpdxLibrary(Sdk()));
    // The second load names the same folder without the slash and still makes no SDK call, so
    // settings changed in the meantime are not reset to the defaults.
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(MpdxModuleTest, ASettingsFileBesideTheSdkIsUsedWithoutDefaults)
{
    folder_.WriteFile("vendor/mpdx/MPDxSettings.dat", "kept");
    ASSERT_TRUE(LoadMpdxLibrary(Sdk()));
    EXPECT_EQ((std::vector<std::string>{"MPDxSetSettingsFile " + Sdk() + "/MPDxSettings.dat",
                                        "MPDxSetSensorDevicesDir " + Sdk()}),
              TakeCalls());
}

TEST_F(MpdxModuleTest, AMissingLibraryOrEntryIsNamedAndTheConnectionDoesNotOpen)
{
    struct TCase {
        std::function<void()> Install;
        std::string Named;
    };
    // The cases run in order on one module: first the file is gone, then a library lacking one
    // entry point takes its place.
    const std::vector<TCase> cases = {
        {[&] { fs::remove(LibraryPath()); }, "MPDX DLL not found: libMPDxUSB.so"},
        {[&] { InstallLibrary(OB_FAKE_MPDX_INCOMPLETE); },
         "Missing entry points in libMPDxUSB.so: MPDxTrackDiagnosticMessages"},
    };
    instance_ = module_->CreateDeviceInstance(MpdxSensorDeviceID);
    ASSERT_TRUE(module_->OpenModule());
    instance_->Activate();
    for (const TCase& c : cases) {
        c.Install();
        // The device still opens without the SDK; only the connection depends on it.
        ASSERT_TRUE(instance_->OpenDevice());
        EXPECT_FALSE(Connection()->OpenConnection());
        EXPECT_FALSE(IsMpdxLoaded());
        const std::vector<std::string> messages = TakeMessages();
        ASSERT_EQ(1u, messages.size()) << c.Named;
        // Position 0 means the message starts with the named part; more text may follow it.
        EXPECT_EQ(0u, messages[0].find(c.Named)) << messages[0];
        // Closes the failed attempt so that the next case opens from the start.
        Connection()->CloseConnection(true);
    }
}

// The capture: status messages 4, 5, 6 (ready: state 3), 7 (processing: state 6), 0; the image
// with the pixel size of its resolution, upright as the SDK gave it.
TEST_F(MpdxModuleTest, ACaptureDeliversTheImageWithThePixelSizeOfItsResolution)
{
    // The size is one of two values, not computed from the resolution. 44444 pixels per metre is
    // 1000000 / 44444 = 22.5 micrometres, but 32001 would come to about 31.2 and still gives 22.5.
    // The boundary lies between 32000 and 32001, and a bitmap without a resolution (0) counts as
    // 45.
    const std::vector<std::pair<int32_t, double>> cases = {{32001, 22.5}, {32000, 45.0}, {0, 45.0}, {44444, 22.5}};
    OpenSensor("SensorA", "SensorB");
    const std::vector<std::string> opened = TakeCalls();
    // The log also holds the calls made while loading, so only the last two are compared, and this
    // check keeps end() - 2 inside the vector.
    ASSERT_LE(2u, opened.size());
    EXPECT_EQ((std::vector<std::string>{"MPDxSetMainWindow none", "MPDxSetStatusMessageWindow 32769"}),
              std::vector<std::string>(opened.end() - 2, opened.end()));
    for (const auto& [resolution, pixelSize] : cases) {
        // Only the horizontal resolution changes; the vertical one stays at 32001. Both sizes are
        // still expected to follow it: with 32000 here, PixelSizeY is 45.0 too.
        script_->XPelsPerMeter = resolution;
        // The host and link keep recording across passes, so they are emptied to let each pass see
        // only its own image and states.
        host_.Images.clear();
        host_.Calls.clear();
        link_.Log.clear();
        Capture([&] { Expose(); });
        ASSERT_EQ(1u, host_.Images.size()) << resolution << ::testing::PrintToString(TakeMessages());
        const MxTest::TReceivedImage& image = host_.Images[0];
        EXPECT_EQ(MxFormatDib, image.Record.Format);
        EXPECT_EQ(pixelSize, image.Record.PixelSizeX) << resolution;
        EXPECT_EQ(pixelSize, image.Record.PixelSizeY) << resolution;
        EXPECT_EQ(1.0, image.Record.DeviceFactor);
        EXPECT_EQ(instance_->GetInstanceID(), image.InstanceID);
        const void* dib = image.Bytes.data();
        ASSERT_EQ(40, DibWidth(dib));
        ASSERT_EQ(24, DibHeight(dib));
        const auto* bits = static_cast<const uint8_t*>(DibGetBits(dib));
        // Bottom-up rows: the last row in memory is the top one, (3x + 0).
        EXPECT_EQ(3 * 5, bits[size_t(DibRowBytes(dib)) * 23 + 5]);
        // The first byte in memory is the left pixel of the bottom row: x = 0, y = 23 gives 3 * 0
        // + 23 = 23. An image turned upside down would have 0 here.
        EXPECT_EQ(23, bits[0]);
        EXPECT_TRUE(TakeMessages().empty());
        // The input form is disabled during the capture; the states run 2, 3, 6 to the image.
        std::vector<std::string> states;
        // Calls holds other host calls as well; only the two kinds whose order matters are kept.
        for (const std::string& call : host_.Calls)
            if (call.rfind("DeviceStateChanged", 0) == 0 || call.rfind("EnableInputForm", 0) == 0) states.push_back(call);
        EXPECT_EQ((std::vector<std::string>{"EnableInputForm(0)", "DeviceStateChanged(2)", "DeviceStateChanged(3)",
                                            "DeviceStateChanged(6)", "EnableInputForm(1)"}),
                  states);
    }
}

TEST_F(MpdxModuleTest, StatusMessagesAreLoggedWithTheirTexts)
{
    // Codes 3 and 5 to 9 carry the SDK's text, here "t", while 0, 1, 2 and 4 ignore it. A code
    // outside the table, such as 10, is shown by its number.
    const std::vector<std::pair<uintptr_t, std::string>> cases = {
        {0, "Termination"},  {1, "Abort"},          {2, "Failed"},        {3, "Msg: t"},    {4, "Initialized"},
        {5, "Preparing sensor t"}, {6, "Sensor ready t"}, {7, "Processing t"}, {8, "Paused t"}, {9, "  t"},
        {10, "unknown mpdx wparam: 10"}};
    for (const auto& [code, text] : cases) EXPECT_EQ(text, MpdxStatusText(code, "t")) << code;
}

// The selected port chooses the sensor; port 2 with no sensor gives the SDK an empty name.
TEST_F(MpdxModuleTest, TheSelectedPortsSensorIsTheCurrentOne)
{
    // Ports count from 0: port 0 takes Port1Sensor and port 1 takes Port2Sensor.
    const std::vector<std::pair<int32_t, std::string>> cases = {{0, "MPDxSetCurrentSensor 0,\"SensorA\""},
                                                                {1, "MPDxSetCurrentSensor 1,\"\""}};
    OpenSensor("SensorA", "");
    for (const auto& [port, call] : cases) {
        // Changed while the connection stays open, so the port has to be read again for each
        // capture and not just on opening.
        host_.Config.Port = port;
        TakeCalls();
        Capture([&] { Expose(); });
        const std::vector<std::string> calls = TakeCalls();
        ASSERT_LE(2u, calls.size());
        // The sensor has to be chosen before the capture call, since the SDK captures from the
        // current one.
        EXPECT_EQ(call, calls[0]);
        EXPECT_EQ("MPDxCaptureImage", calls[1]);
    }
}

TEST_F(MpdxModuleTest, AStopDuringTheCaptureAbortsItSilently)
{
    OpenSensor("SensorA", "SensorB");
    TakeCalls();
    // The stop comes from the timer while the capture is still waiting. Expose is never set here,
    // so only the abort can end the wait.
    Capture([&] { Connection()->StopXray(); });
    EXPECT_TRUE(host_.Images.empty());
    EXPECT_EQ((std::vector<std::string>{"MPDxSetCurrentSensor 0,\"SensorA\"", "MPDxCaptureImage", "MPDxAbortCapture"}),
              TakeCalls());
    // A capture that was stopped also yields no image, but unlike a failed one it must not show
    // the SDK's error.
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(0, State());
}

// A capture that does not end after the abort: Stop waits its bounded time and says so.
TEST_F(MpdxModuleTest, AStopThatTheSdkDoesNotHonourIsReportedAfterItsWait)
{
    OpenSensor("SensorA", "SensorB");
    // Shortened to keep the test quick; the same number appears in the expected message.
    MpdxConnection().StopWait = std::chrono::milliseconds(50);
    script_->IgnoreAbort = true;
    Capture([&] {
        Connection()->StopXray();
        // StopXray has given up by now, but the capture is still waiting inside the SDK. Without
        // Expose it would never return, and neither would Capture.
        script_->IgnoreAbort = false;
        Expose();
    });
    EXPECT_EQ(std::vector<std::string>{"The MPDX capture did not end within 50 ms after it was aborted."},
              TakeMessages());
}

// While a capture is still inside the SDK, closing the module keeps the library it runs in.
TEST_F(MpdxModuleTest, TheLibraryStaysWhileACaptureIsInsideIt)
{
    OpenSensor("SensorA", "SensorB");
    MpdxConnection().StopWait = std::chrono::milliseconds(10);
    script_->IgnoreAbort = true;
    bool keptDuringCapture = false;
    Capture([&] {
        // Called from within the running capture. Dropping the library here would unmap code that
        // is still executing, so the call has to leave it loaded.
        UnloadMpdxLibrary();
        keptDuringCapture = IsMpdxLoaded();
        script_->IgnoreAbort = false;
        Expose();
    });
    EXPECT_TRUE(keptDuringCapture);
    // The refused unload does not disturb the capture, which still delivers its image.
    EXPECT_EQ(1u, host_.Images.size());
    // With the capture over, the same call now releases the library.
    UnloadMpdxLibrary();
    EXPECT_FALSE(IsMpdxLoaded());
}

// The SDK's own settings dialogs are not offered: their buttons are there, disabled, with a note.
TEST_F(MpdxModuleTest, TheModuleFrameShowsTheSdksDialogButtonsDisabled)
{
    EXPECT_TRUE(module_->HasModuleConfigFrame());
    TMpdxModCfgFrame frame(nullptr);
    const std::vector<std::pair<QPushButton*, std::string>> buttons = {
        {frame.MpdxSettingsBtn, "General settings..."},
        {frame.MpdxNrSettingsBtn, "Noise reduction settings..."},
        {frame.MpdxBcgSettingsBtn, "Gamma and brightness settings..."},
        {frame.MpdxHiDefSettingsBtn, "HiDef sensor settings..."},
        {frame.AddNewSensorFileBtn, "Add new sensor diskette..."}};
    for (const auto& [button, text] : buttons) {
        EXPECT_EQ(text, button->text().toStdString());
        EXPECT_FALSE(button->isEnabled()) << text;
    }
    EXPECT_NE(std::string::npos, frame.NoteLabel->text().toStdString().find(Sdk())) << "the note names the folder";
}

TEST_F(MpdxModuleTest, ACaptureWithoutImageShowsTheSdksError)
{
    OpenSensor("SensorA", "SensorB");
    script_->FailCapture = true;
    // With FailCapture the SDK answers at once, so a single round of events runs the whole
    // capture.
    Connection()->StartXray(0, 0);
    QCoreApplication::processEvents();
    // Reset by hand, since InstallLibrary restores only the call log and the horizontal
    // resolution.
    script_->FailCapture = false;
    EXPECT_TRUE(host_.Images.empty());
    EXPECT_EQ(std::vector<std::string>{"Fatal error accessing MPDx driver:\r\n\r\nSensor not connected"},
              TakeMessages());
    EXPECT_EQ(0, State());
}

TEST_F(MpdxModuleTest, TheSensorsKeysAndTheOldProgramsXraySection)
{
    IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance(MpdxSensorDeviceID);
    SensorOf(instance).Port1Sensor = "S1";
    SensorOf(instance).Port2Sensor = "S2";
    EXPECT_EQ("Port 1 S1\r\nPort 2 S2", instance->GetDisplayName());
    const std::string file = folder_.PathOf("module.ini");
    module_->SaveConfigToFile(file, true);
    const TMemIniFile ini(file);
    // The section is the module's name, a semicolon and a number, 0 for this single sensor.
    EXPECT_EQ("S1", ini.ReadString("MPDX (Suni);0", "MpdxPort1Sensor", ""));
    EXPECT_EQ("S2", ini.ReadString("MPDX (Suni);0", "MpdxPort2Sensor", ""));
    // The test drops its own reference first, so the count below covers what loading the file left
    // in the module.
    instance.reset();
    module_->LoadConfigFromFile(file, true, true, nullptr);
    ASSERT_EQ(1, module_->GetDeviceInstanceCount());
    EXPECT_EQ("S2", SensorOf(module_->GetDeviceInstance(0)).Port2Sensor);

    const std::string old = folder_.WriteFile("old.ini", "[Xray]\r\nMpdxPort1Sensor=Old1\r\n");
    TPortConfig config;
    module_->LoadXraySettings(&config, old, "");
    // The old [Xray] section gives its sensor to the device list at position -1.
    EXPECT_EQ(std::vector<std::string>{"MPDX Sensor at -1"}, config.Assigned);
    // Reading the old settings adds a sensor beside the loaded one and does not replace it.
    ASSERT_EQ(2, module_->GetDeviceInstanceCount());
    EXPECT_EQ("Old1", SensorOf(module_->GetDeviceInstance(1)).Port1Sensor);
    // The old file has no key for port 2, which leaves that name empty.
    EXPECT_EQ("", SensorOf(module_->GetDeviceInstance(1)).Port2Sensor);
}

// The sensor frame lists the description files of the SDK's folder, not the current folder's.
TEST_F(MpdxModuleTest, TheSensorFrameListsTheSdksSensorFiles)
{
    folder_.WriteFile("vendor/mpdx/Zeta.suni", "");
    folder_.WriteFile("vendor/mpdx/Alpha.suni", "");
    folder_.WriteFile("vendor/mpdx/notes.txt", "");
    IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance(MpdxSensorDeviceID);
    SensorOf(instance).Port1Sensor = "Zeta";
    SensorOf(instance).Port2Sensor = "Unlisted";
    TMpdxInstCfgFrame frame(nullptr);
    // The frame reads from and writes to this sensor, so it has to be set before LoadFromObject
    // and SaveToObject.
    frame.EditedInstance = &SensorOf(instance);
    frame.LoadFromObject();
    // The two .suni files, shown without their extension, plus one more entry; notes.txt is left
    // out. Alpha stands at index 1 although Zeta was written first.
    ASSERT_EQ(3, frame.MpdxPort1Cb->count());
    EXPECT_EQ("Alpha", frame.MpdxPort1Cb->itemText(1).toStdString());
    EXPECT_EQ("Zeta", frame.MpdxPort1Cb->currentText().toStdString());
    // A stored name that has no file is shown as empty, not added to the list.
    EXPECT_EQ("", frame.MpdxPort2Cb->currentText().toStdString());
    frame.MpdxPort2Cb->setCurrentIndex(1);
    frame.SaveToObject();
    EXPECT_EQ("Zeta", SensorOf(instance).Port1Sensor);
    EXPECT_EQ("Alpha", SensorOf(instance).Port2Sensor);
}

}  // namespace
}  // namespace orbenta::MxSensMpdx::test
