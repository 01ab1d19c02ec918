// The module library as the host meets it: the built MxSensCygnus3.so in a folder of its own with
// the fake capture library in its vendor folder, loaded through the program's loader; one sensor
// configured through the module ini acquires an image on the real clock, which reaches the host.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/loader/MxLibrary.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/MxSensCygnus3/tests/FakeCcd38.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxSensCygnus3::test {
namespace {

namespace fs = std::filesystem;

class Cygnus3LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        const std::string lib = folder_.PathOf("lib");
        fs::create_directories(lib + "/vendor/ccd38if");
        fs::copy_file(OB_MX_SENS_CYGNUS3_LIBRARY, lib + "/MxSensCygnus3.so");
        fs::copy_file(OB_FAKE_CCD38, lib + "/vendor/ccd38if/libccd38if.so");
        for (const std::string& path : {lib, lib + "/vendor", lib + "/vendor/ccd38if", lib + "/MxSensCygnus3.so",
                                        lib + "/vendor/ccd38if/libccd38if.so"})
            fs::permissions(path, fs::perms(0755));
        std::string errors;
        int32_t version = 0;
        ASSERT_TRUE(library_.Load(lib + "/MxSensCygnus3.so", &link_, &link_, errors, version)) << errors;
        std::string error;
        module_ = library_.CreateModule(&host_, error);
        ASSERT_TRUE(module_) << error;
        // The test's own handle reaches the capture library the module loads.
        std::string reason;
        capture_ = LoadPluginLibrary(lib + "/vendor/ccd38if/libccd38if.so", reason);
        ASSERT_NE(nullptr, capture_) << reason;
        script_ = reinterpret_cast<TFakeCcd38ScriptFunction>(::dlsym(capture_, FakeCcd38ScriptName))();
    }
    void TearDown() override
    {
        module_.reset();
        library_.Unload();
        if (capture_ != nullptr) ::dlclose(capture_);
    }

    testing_support::TTempFolder folder_{"cygnus3-library"};
    testing_support::TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    MxTest::TRecordingLink link_;
    MxTest::TRecordingHost host_;
    TMxLibrary library_;
    IntfPtr<IXRayModule> module_;
    void* capture_ = nullptr;
    TFakeCcd38Script* script_ = nullptr;
};

TEST_F(Cygnus3LibraryTest, AConfiguredSensorAcquiresAnImageThroughTheCaptureLibraryOfItsVendorFolder)
{
    const std::string ini = folder_.WriteFile(
        "module.ini", "[Cygnus MPS]\r\nInstanceCount=1\r\n[Cygnus MPS;0]\r\nDeviceID=Cynus MPS\r\n"
                      "InstanceID={0A1B2C3D-1111-2222-3333-444455556666}\r\nDescription=Chair 2\r\n"
                      "EnableHistoStretch=0\r\nEnableNoiseFilterCCD76=0\r\nHighResSensorCCD76=0\r\n"
                      "[Cygnus MPS;01.0]\r\nIntegrationMillisecTime=450\r\n");
    module_->LoadConfigFromFile(ini, true, true, nullptr);
    ASSERT_EQ(1, module_->GetDeviceInstanceCount());
    const IntfPtr<IXrayDeviceInstance> sensor = module_->GetDeviceInstance(0);
    EXPECT_EQ("Chair 2", sensor->GetDescription());
    script_->SensorType = 1;
    script_->Width = 8;
    script_->Height = 4;
    for (int i = 0; i < 32; ++i) script_->Pixels.push_back(static_cast<uint16_t>(i < 8 ? 1020 : 0));

    // The host's start: the module opens with the input form, then the sensor and its connection.
    ASSERT_TRUE(module_->OpenModule()) << ::testing::PrintToString(link_.Messages);
    sensor->Activate();
    ASSERT_TRUE(sensor->OpenDevice());
    const IntfPtr<IXRayDeviceInfo> connection = sensor->GetDeviceInfo();
    ASSERT_TRUE(connection->OpenConnection()) << ::testing::PrintToString(link_.Messages);
    EXPECT_EQ("SetCaptureParameters 450/800", script_->Calls[3]);
    // A CCD76 readies itself within 3.8 s of the first capture; the host polls meanwhile.
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil(
        [&] {
            module_->PollDevices();
            return connection->GetAcquireState() == 3;
        },
        std::chrono::seconds(60)));

    reinterpret_cast<TFakeCcd38CompleteFunction>(::dlsym(capture_, FakeCcd38CompleteName))();
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return !host_.Images.empty(); }, std::chrono::seconds(30)));
    const MxTest::TReceivedImage& image = host_.Images[0];
    EXPECT_TRUE(host_.FreedByHost);
    EXPECT_EQ("{0A1B2C3D-1111-2222-3333-444455556666}", image.InstanceID);
    // High resolution off on a CCD76: halved to 44 micrometres.
    EXPECT_EQ(44.0, image.Record.PixelSizeX);
    const void* dib = image.Bytes.data();
    ASSERT_EQ(4, DibWidth(dib));
    ASSERT_EQ(2, DibHeight(dib));
    EXPECT_EQ(0, connection->GetAcquireState());
    EXPECT_TRUE(link_.Messages.empty()) << ::testing::PrintToString(link_.Messages);

    connection->CloseConnection(false);
    module_->CloseModule();
    EXPECT_EQ("EndSession", script_->Calls.back());
    // Nothing was written into the current folder.
    EXPECT_FALSE(fs::exists("$LastImage.bmp"));
}

// The host lets the library go while the input form still had the module open: the session ends
// with it.
TEST_F(Cygnus3LibraryTest, UnloadingTheLibraryEndsAnOpenSession)
{
    ASSERT_TRUE(module_->OpenModule());
    EXPECT_EQ((std::vector<std::string>{"StartSession", "GetCaptureParameters"}), script_->Calls);
    module_.reset();
    library_.Unload();
    EXPECT_EQ("EndSession", script_->Calls.back());
}

}  // namespace
}  // namespace orbenta::MxSensCygnus3::test
