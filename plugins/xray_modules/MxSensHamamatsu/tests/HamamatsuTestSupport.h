// What the Hamamatsu tests share: the fake vendor libraries installed in a vendor folder of the
// test (held loaded by the test too, so their scripts outlive the driver's unloading), a clock the
// test moves, a private work folder, the module library bound to a recording link, and a host
// whose inform configuration names the sensor port.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/MxSensHamamatsu/HamamatsuModule.h"
#include "plugins/xray_modules/MxSensHamamatsu/tests/FakeCmosUsb.h"
#include "plugins/xray_modules/MxSensHamamatsu/tests/FakeDcam.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxSensHamamatsu::test {

namespace fs = std::filesystem;

// HamamatsuFixture gives each test fresh copies of the fake libraries in a temporary folder and
// points the drivers' environment at them before the test uses the drivers. Test and driver open
// the same files, so the dynamic loader gives both the same library, and the script the test
// writes is the one the fake functions read. The tear-down keeps an order: drivers first, then the
// module library and the environment, the library handles last. TPortHost hands out its own
// Config, whose Port a test sets directly.
class TPortConfig : public MxTest::TStubInformConfig {
public:
    int32_t GetSensorPortNumber() override { return Port; }
    int32_t Port = 0;
};

class TPortHost : public MxTest::TRecordingHost {
public:
    IInformConfig* GetInformDeviceList() override { return &Config; }
    TPortConfig Config;
};

class HamamatsuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        // Permissions are set outright so that they do not depend on the umask; the work folder is
        // then narrowed to its owner.
        for (const char* folder : {"vendor", "vendor/dcam", "vendor/cmos", "work"}) {
            fs::create_directories(folder_.PathOf(folder));
            fs::permissions(folder_.PathOf(folder), fs::perms(0755));
        }
        fs::permissions(folder_.PathOf("work"), fs::perms(0700));
        InstallDcam(OB_FAKE_DCAM_LIB);
        dcamImg_ = Install(OB_FAKE_DCAM_IMG, "vendor/dcam/libDCamImg.so");
        imgScript_ = reinterpret_cast<TFakeDcamImgScriptFunction>(::dlsym(dcamImg_, FakeDcamImgScriptName))();
        *imgScript_ = {};
        cmos_ = Install(OB_FAKE_CMOS_USB, "vendor/cmos/libCMOS_USB.so");
        cmosScript_ = reinterpret_cast<TFakeCmosScriptFunction>(::dlsym(cmos_, FakeCmosScriptName))();
        cmosScript_->Reset();
        THamamatsuEnvironment& environment = HamamatsuDriverEnvironment();
        environment.LibraryFolder = folder_.PathOf("vendor/dcam");
        environment.WorkFolder = folder_.PathOf("work");
        // The lambda reads clock_ through this, so the environment must not outlive the fixture;
        // the tear-down puts the default one back.
        environment.Now = [this] { return clock_; };
        CmosUsbLibraryFolder() = folder_.PathOf("vendor/cmos");
        MxModuleBase::InitModuleLibrary(nullptr, &link_, {});
    }
    void TearDown() override
    {
        ReleaseHamamatsuDrivers();
        MxModuleBase::ExitModuleLibrary();
        HamamatsuDriverEnvironment() = DefaultHamamatsuEnvironment();
        // Closed last, because the script pointers lead into these libraries and the drivers may
        // call them until they are released.
        for (void* library : {dcam_, dcamImg_, cmos_})
            if (library != nullptr) ::dlclose(library);
    }

    void* Install(const std::string& File, const std::string& Target)
    {
        const std::string path = folder_.PathOf(Target);
        // copy_file fails on an existing target. Removing it first also makes the copy a new file,
        // so the loader does not take it for the old library, and one still mapped is not
        // overwritten.
        fs::remove(path);
        fs::copy_file(File, path);
        fs::permissions(path, fs::perms(0755));
        std::string reason;
        void* library = LoadPluginLibrary(path, reason);
        EXPECT_NE(nullptr, library) << reason;
        return library;
    }
    // The camera library File in the vendor folder, its script reset to a 6 x 4 frame.
    void InstallDcam(const std::string& File)
    {
        // The old script_ may go with its library, so it is fetched anew below. A test whose
        // driver already opened the library releases the drivers before calling this.
        if (dcam_ != nullptr) ::dlclose(std::exchange(dcam_, nullptr));
        dcam_ = Install(File, "vendor/dcam/libDCamLIB.so");
        script_ = reinterpret_cast<TFakeDcamScriptFunction>(::dlsym(dcam_, FakeDcamScriptName))();
        *script_ = {};
        SetFrame(6, 4, [](int x, int y) { return 100 * x + 10 * y; });
    }
    template <class F>
    void SetFrame(int32_t Width, int32_t Height, F Value)
    {
        script_->Width = Width;
        script_->Height = Height;
        script_->Pixels.clear();
        // Stored row by row, pixel (x, y) at Width * y + x; a value above 65535 wraps.
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) script_->Pixels.push_back(static_cast<uint16_t>(Value(x, y)));
    }
    void TriggerCmos() { reinterpret_cast<TFakeCmosTriggerFunction>(::dlsym(cmos_, FakeCmosTriggerName))(); }

    // Taking empties the list, so a test sees only what came since it last asked.
    std::vector<std::string> TakeMessages() { return std::exchange(link_.Messages, {}); }
    std::vector<std::string> TakeCalls() { return std::exchange(script_->Calls, {}); }

    testing_support::TTempFolder folder_{"hamamatsu"};
    // Stands after folder_ because it uses it: members are initialised in the order of their
    // declaration.
    testing_support::TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    MxTest::TRecordingLink link_;
    TFakeDcamScript* script_ = nullptr;
    TFakeDcamImgScript* imgScript_ = nullptr;
    TFakeCmosScript* cmosScript_ = nullptr;
    uint64_t clock_ = 5'000'000;

private:
    void* dcam_ = nullptr;
    void* dcamImg_ = nullptr;
    void* cmos_ = nullptr;
};

}  // namespace orbenta::MxSensHamamatsu::test
