// The module as the host meets it: the built library copied into a module folder with the fake
// vendor bridge in its vendor folder, loaded through the program's loader. The PCT scans the
// bridge's picture and hands it to the host; the detection asks which devices are present.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include <dlfcn.h>

#include <filesystem>

#include "acquisition/loader/MxLibrary.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/xray_modules/MxSensDigora/tests/DigoraTestSupport.h"
#include "plugins/xray_modules/MxSensDigora/tests/FakeDsdOcx.h"
#include "plugins/xray_modules/common/tests/WindowScript.h"

namespace orbenta::MxSensDigora::test {
namespace {

namespace fs = std::filesystem;
using MxTest::Child;
using MxTest::TStep;
using orbenta::testing::ProcessEventsUntil;

// Builds a module folder, loads the built library from it and creates module_ through the loader,
// so the tests reach the module through its interfaces alone. The module's code lives in the
// library, so each reference to the module or its devices has to go before library_ is unloaded.
class DigoraLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        // A "," in the folder: the detection shows it as ".".
        const fs::path lib = folder_.PathOf("lib,1");
        fs::create_directories(lib / "vendor/dsd");
        fs::copy_file(OB_MX_SENS_DIGORA_LIBRARY, lib / "MxSensDigora.so");
        fs::copy_file(OB_FAKE_DSD_BRIDGE, lib / "vendor/dsd/DsdBridge.so");
        // Folders and copies get fixed rights, writable by the owner alone, instead of those left
        // by the umask and the build's own files.
        for (const fs::path& path :
             {lib, lib / "vendor", lib / "vendor/dsd", lib / "MxSensDigora.so", lib / "vendor/dsd/DsdBridge.so"})
            fs::permissions(path, fs::perms(0755));
        // Must name the very file the module loads, since BridgeCalls asks the dynamic loader for
        // it by this path.
        bridge_ = (lib / "vendor/dsd/DsdBridge.so").string();
        fs::create_directories(folder_.PathOf("locks"));
        link_.LockFolder = folder_.PathOf("locks");
        std::string errors;
        int32_t version = 0;
        // A failed assertion here skips the test's body, but TearDown still runs and has to cope
        // with an empty module_.
        ASSERT_TRUE(library_.Load((lib / "MxSensDigora.so").string(), &link_, &link_, errors, version)) << errors;
        std::string error;
        module_ = library_.CreateModule(&host_, error);
        ASSERT_TRUE(module_) << error;
    }
    void TearDown() override
    {
        // The order matters: releasing the module runs code of the library. The picture test has
        // already done both steps itself, so both also have to bear being repeated.
        module_.reset();
        library_.Unload();
    }

    // What the bridge was asked, in order; empty before the module loaded it.
    std::vector<std::string> BridgeCalls() const
    {
        // With RTLD_NOLOAD a handle comes back only if the bridge is already in the process, so
        // asking never loads it. Each handle counts as a reference and has to be closed again, or
        // the bridge would stay loaded after the module has gone.
        void* handle = ::dlopen(bridge_.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr) return {};
        using TCalls = const std::vector<std::string>* (*)();
        const auto calls = reinterpret_cast<TCalls>(::dlsym(handle, "FakeDsdBridgeCalls"));
        // Copied before dlclose, because the list itself belongs to the bridge.
        std::vector<std::string> copy = calls != nullptr ? *calls() : std::vector<std::string>{};
        ::dlclose(handle);
        return copy;
    }
    // Runs the detection with Steps on its dialog.
    bool Detect(IInformConfig& Config, std::vector<TStep> Steps)
    {
        bool result = false;
        // Taken before Steps is moved away, to be compared with what RunWithScript returns.
        const size_t steps = Steps.size();
        EXPECT_EQ(steps, MxTest::RunWithScript("DigoraSdkForm", std::move(Steps), [&] { result = module_->DetectDevices(&Config); }));
        return result;
    }
    // Ticks the named boxes and leaves the others as they are, so a box the form ticked by itself
    // still counts when OK is pressed.
    static TStep Check(std::vector<const char*> Boxes)
    {
        return {MxTest::Always(), [Boxes](QWidget& Form) {
                    for (const char* box : Boxes) Child<QCheckBox>(Form, box)->setChecked(true);
                }};
    }
    static TStep Press(const char* Button)
    {
        return {MxTest::Always(), [Button](QWidget& Form) { Child<QPushButton>(Form, Button)->click(); }};
    }

    // Declared first and so destroyed last: the members after it work with files below this
    // folder.
    testing_support::TTempFolder folder_{"mxsensdigora-library"};
    testing_support::TScopedUserFolders folders_{folder_};
    TDigoraLink link_;
    TDigoraHost host_;
    TMxLibrary library_;
    // Declared after library_, so it is also destroyed before it.
    IntfPtr<IXRayModule> module_;
    std::string bridge_;
};

TEST_F(DigoraLibraryTest, ThePctScansTheBridgesPictureAndTheHostReceivesItUpright)
{
    ASSERT_TRUE(module_->OpenModule());
    IntfPtr<IXrayDeviceInstance> pct = module_->CreateDeviceInstance("Digora PCT");
    ASSERT_TRUE(pct);
    pct->Activate();
    ASSERT_TRUE(pct->OpenDevice());
    ASSERT_TRUE(pct->GetDeviceInfo()->OpenConnection());
    // The inserted plate asks the host for a start (auto-scan), which reaches the connection.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !host_.Commands.Calls.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"AddStartXray(1,0)"}, host_.Commands.Calls);
    // The test plays the host's part. The request above was only recorded, and the scan starts
    // when its arguments 1 and 0 are handed back to the connection.
    pct->GetDeviceInfo()->StartXray(1, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !host_.Images.empty(); }));
    // DiscardImage comes last: the bridge drops its picture once the module has taken it over.
    EXPECT_EQ((std::vector<std::string>{"MakeOcx", "CloseScanner", "OpenScanner(2,0)", "SetImageStore",
                                        "ActivateScan(8192)", "DiscardImage"}),
              BridgeCalls());

    const MxTest::TReceivedImage& image = host_.Images.front();
    EXPECT_EQ(pct->GetInstanceID(), image.InstanceID);
    EXPECT_EQ(MxFormatDib, image.Record.Format);
    EXPECT_EQ(static_cast<uint8_t>(TXrayDeviceCategory::dtPan), image.Record.Category);
    EXPECT_DOUBLE_EQ(40, image.Record.PixelSizeX);
    EXPECT_TRUE(host_.FreedByHost);
    const void* dib = image.Bytes.data();
    ASSERT_EQ(64, DibWidth(dib));
    ASSERT_EQ(32, DibHeight(dib));
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(dib));
    // The rows of a DIB run from the bottom up, so picture row y lies in row 31 - y. The top left
    // pixel (0, 0) is read from row 31 and (0, 31) from row 0. A pixel takes one byte, and
    // DibRowBytes gives the distance between rows.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {63, 0}, {0, 31}, {20, 10}})
        EXPECT_EQ(FakePicturePixel(x, y), bits[(31 - y) * DibRowBytes(dib) + x]) << x << "," << y;

    // Unloading the library with the scanner open closes it and frees its control.
    pct.reset();
    module_.reset();
    library_.Unload();
    // A null handle shows that no reference to the bridge is left, neither the module's nor one
    // from BridgeCalls.
    EXPECT_EQ(nullptr, ::dlopen(bridge_.c_str(), RTLD_NOW | RTLD_NOLOAD));
}

TEST_F(DigoraLibraryTest, TheDetectionAddsTheCheckedDevicesWhoseCategoriesAreFree)
{
    DsdSettingsStore().WriteValue("HKEY_LOCAL_MACHINE\\Software\\Soredex\\Dsd\\Optime", "ScIP", "10.0.0.4");
    TRecordingConfig config({"Digora Cranex-Novus"});
    config.IntraOral[2] = "{taken}";
    std::string path, version;
    // Both start as the opposite of what is expected, so a step that did not run cannot pass the
    // checks.
    bool optimeChecked = false, pctChecked = true;
    const bool added = Detect(config, {{MxTest::Always(),
                                        [&](QWidget& Form) {
                                            path = Child<QLabel>(Form, "lbPathValue")->text().toStdString();
                                            version = Child<QLabel>(Form, "lbVersionValue")->text().toStdString();
                                            optimeChecked = Child<QCheckBox>(Form, "cbOptime")->isChecked();
                                            pctChecked = Child<QCheckBox>(Form, "cbPct")->isChecked();
                                        }},
                                       Check({"cbFmx", "cbPct", "cbCranexNovus", "cbCranexD"}), Press("OKBtn")});
    EXPECT_EQ(folder_.PathOf("lib.1/vendor/dsd"), path);
    EXPECT_EQ("1.55.7", version);
    // The registered address ticks this box before the script touches the form. The Optime
    // therefore takes part in the choice although Check does not name it.
    EXPECT_TRUE(optimeChecked);
    EXPECT_FALSE(pctChecked);
    // FMX and Optime find an intra-oral place taken, the Novus is listed already, the Cranex-D's
    // categories are a part of the PCT's, which came first.
    EXPECT_TRUE(added);
    EXPECT_EQ(std::vector<std::string>{"Assign(Digora PCT,-1)"}, config.Calls);
    ASSERT_EQ(1, module_->GetDeviceInstanceCount());
    EXPECT_EQ("Digora PCT", module_->GetDeviceInstance(0)->GetDeviceID());
}

TEST_F(DigoraLibraryTest, TheDetectionAddsAnOptimeWithTheRegisteredAddress)
{
    DsdSettingsStore().WriteValue("HKEY_LOCAL_MACHINE\\Software\\Soredex\\Dsd\\Optime", "ScIP", "10.0.0.4");
    TRecordingConfig config;
    // OK alone is enough, as the registered address has already ticked the Optime.
    EXPECT_TRUE(Detect(config, {Press("OKBtn")}));
    EXPECT_EQ(std::vector<std::string>{"Assign(Digora Optime,-1)"}, config.Calls);
    ASSERT_EQ(1, module_->GetDeviceInstanceCount());
    const IntfPtr<IXrayDeviceIdentifier> identifier = orbenta::Supports<IXrayDeviceIdentifier>(module_->GetDeviceInstance(0).get());
    ASSERT_TRUE(identifier);
    EXPECT_EQ("10.0.0.4", identifier->GetDeviceIdentifier());
}

TEST_F(DigoraLibraryTest, CancelOrOnlyTakenCategoriesAddNothing)
{
    TRecordingConfig config;
    EXPECT_FALSE(Detect(config, {Check({"cbFmx", "cbPct"}), Press("CancelBtn")}));
    // One taken category rules out all three devices ticked next, although their sets hold further
    // categories. Calls is not cleared in between, so the check at the end covers the cancelled
    // run as well.
    config.Taken[TXrayDeviceCategory::dtPan] = "{pan}";
    EXPECT_FALSE(Detect(config, {Check({"cbPct", "cbExcelD", "cbCranexD"}), Press("OKBtn")}));
    EXPECT_TRUE(config.Calls.empty());
    EXPECT_EQ(0, module_->GetDeviceInstanceCount());
}

}  // namespace
}  // namespace orbenta::MxSensDigora::test
