// What the driver and connection tests share: an installation of the fake SDKs and wrappers in a
// folder of the test (the wrappers are the fake libraries built for the tests, under the names
// of the SDK versions they serve), a clock the test moves and a timer it ticks by hand.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "foundation/tests/TestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkDriver.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/FakeProgenySdk.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxSensCygnus4::test {

namespace fs = std::filesystem;

class TFakeTimer : public TProgenyDriverTimer {
public:
    void SetEnabled(bool Value) override { enabled = Value; }
    bool Enabled() const override { return enabled; }
    bool enabled = false;
};

// The program's link, with a last-image keeper when the test gives one.
class TKeeperLink : public MxTest::TRecordingLink {
public:
    void GetLastImagesKeeper(ISaveLastImage*& Keeper) override { Keeper = keeper; }
    ISaveLastImage* keeper = nullptr;
};

class ProgenyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"lib", "vendor", "sdk"}) fs::create_directories(folder_.PathOf(folder));
        MxModuleBase::InitModuleLibrary(nullptr, &link_, {});
    }
    void TearDown() override
    {
        // The driver goes first: it unloads its wrapper, then the test's own handles go.
        MxSensCygnus4::FreeSharedProgenySdkDriver();
        driver_.reset();
        for (const auto& [file, handle] : wrappers_) ::dlclose(handle);
        MxModuleBase::ExitModuleLibrary();
    }

    // The SDK of a generation (1 or 2) and version in Folder ("vendor" or "sdk") of the test, with
    // the fake wrapper for that version beside the module; the fake's script, reset.
    TFakeProgenyScript& InstallSdk(int Generation, const std::string& Version, const std::string& Folder = "vendor")
    {
        const std::string name = Generation == 2 ? ProgenySdk2FileName : ProgenySdk1FileName;
        const fs::path sdk = fs::path(folder_.PathOf(Folder)) / (name + "." + Version);
        folder_.WriteFile(fs::relative(sdk, folder_.Path()).string(), "sdk");
        std::error_code error;
        fs::remove(fs::path(folder_.PathOf(Folder)) / name, error);
        fs::create_symlink(sdk.filename(), fs::path(folder_.PathOf(Folder)) / name);
        const fs::path wrapper =
            fs::path(folder_.PathOf("lib")) / ("ProgenySdkWrapper_" + StringReplace(Version, ".", "_", rfReplaceAll) + ".so");
        void*& handle = wrappers_[wrapper.string()];
        // A wrapper the test holds loaded is never written over.
        if (handle == nullptr) {
            fs::copy_file(Generation == 2 ? OB_FAKE_PROGENY_WRAPPER_V2 : OB_FAKE_PROGENY_WRAPPER_V1, wrapper);
            fs::permissions(wrapper, fs::perms(0755));
            // The test's own handle reaches the same loaded library as the driver's.
            std::string reason;
            handle = LoadPluginLibrary(wrapper.string(), reason);
            EXPECT_NE(nullptr, handle) << reason;
        }
        auto script = reinterpret_cast<TFakeProgenyScriptFunction>(::dlsym(handle, FakeProgenyScriptName));
        *script() = TFakeProgenyScript{};
        return *script();
    }

    // No SDK of either generation in the test's folders any more (the wrappers stay).
    void RemoveSdks()
    {
        for (const char* folder : {"vendor", "sdk"})
            for (const char* name : {ProgenySdk1FileName, ProgenySdk2FileName}) fs::remove(fs::path(folder_.PathOf(folder)) / name);
    }

    // Hands the SDK2 fake's image to the driver's callback.
    void DeliverSdk2Image()
    {
        for (const auto& [file, handle] : wrappers_)
            if (auto deliver = reinterpret_cast<void (*)()>(::dlsym(handle, "FakeProgenyDeliverImage"))) deliver();
    }

    TProgenyDriverEnvironment Environment()
    {
        TProgenyDriverEnvironment environment;
        environment.WrapperFolder = folder_.PathOf("lib");
        environment.VendorFolder = folder_.PathOf("vendor");
        environment.Now = [this] { return clock_; };
        environment.Wait = [this](uint32_t Milliseconds) { clock_ += Milliseconds; };
        environment.MakeTimer = [this](std::function<void()>) -> std::unique_ptr<TProgenyDriverTimer> {
            auto timer = std::make_unique<TFakeTimer>();
            timer_ = timer.get();
            return timer;
        };
        return environment;
    }

    bool TimerRunning() const { return timer_ != nullptr && timer_->enabled; }

    // The error and warning boxes shown so far, emptied.
    std::vector<std::string> TakeMessages() { return std::exchange(link_.Messages, {}); }

    testing_support::TTempFolder folder_{"progeny"};
    testing_support::TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    TKeeperLink link_;
    std::unique_ptr<TProgenySdkDriver> driver_;
    uint64_t clock_ = 5'000'000;
    TFakeTimer* timer_ = nullptr;

private:
    std::map<std::string, void*> wrappers_;
};

}  // namespace orbenta::MxSensCygnus4::test
