// The Cygnus 4 module as the host meets it: the built library copied to a folder of its own and
// loaded through the program's loader, its vendor folder beside it holding the fake protocol
// component of the MPSe sensor box (and, when a test installs them, the fake SDKs of the device
// suite, their wrappers beside the library). The component's messages and the drivers' timers
// run on the test's event loop.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "acquisition/interfaces/tests/MxStubs.h"
#include "acquisition/loader/MxLibrary.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkDriver.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/FakeMps4Box.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/FakeProgenySdk.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensCygnus4::test {

namespace fs = std::filesystem;

// A last-image keeper that notes the first raw sample it was given.
class TFirstSampleKeeper : public ISaveLastImage {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<ISaveLastImage>(this, iid, obj); }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void SaveImage(const void*, size_t, TDateTime) override {}
    void SaveImageWithPixelSize(const void*, size_t, double, TDateTime) override {}
    void SaveRaw16(const void* Pixels, int32_t Width, TDateTime, double, int32_t Height) override
    {
        Kept.push_back(std::to_string(Width) + "x" + std::to_string(Height) + " first " +
                       std::to_string(static_cast<const uint16_t*>(Pixels)[0]));
    }
    void CopyImageFile(const std::string&) override {}
    void SaveRawTiff(const void*, int32_t, TDateTime, double, int32_t, int32_t) override {}
    std::vector<std::string> Kept;
};

// The program's link with the answer every message box gives and, when set, a last-image keeper.
class TAnsweringLink : public MxTest::TRecordingLink {
public:
    int32_t MessageDialog(const std::string& Text, int32_t DlgType, int32_t HelpCtx, TConfigLinkButtons Buttons) override
    {
        TRecordingLink::MessageDialog(Text, DlgType, HelpCtx, Buttons);
        return Answer;
    }
    void GetLastImagesKeeper(ISaveLastImage*& Keeper) override { Keeper = keeper; }
    int32_t Answer = 1;
    ISaveLastImage* keeper = nullptr;
};

// An input-form configuration with places the test fills, noting what the module assigns.
class TNotingConfig : public MxTest::TStubInformConfig {
public:
    bool ContainsDeviceID(const std::string& DeviceID) override
    {
        for (const auto& [category, id] : DeviceIDs)
            if (id == DeviceID) return true;
        return false;
    }
    void AssignInstance(IXrayDeviceInstance* Instance, int32_t Position) override
    {
        Assigned.push_back(Instance->GetDeviceID() + "@" + std::to_string(Position));
    }
    std::string GetIntraOralInstanceID(int32_t Index) override { return Index == TakenIntraOralPlace ? "{taken}" : ""; }
    std::string GetInstanceID(TXrayDeviceCategory Category) override
    {
        return Category == TakenCategory ? "{taken}" : "";
    }
    std::string GetDeviceID(TXrayDeviceCategory Category) override
    {
        const auto found = DeviceIDs.find(int(Category));
        return found != DeviceIDs.end() ? found->second : std::string();
    }

    std::map<int, std::string> DeviceIDs;
    int32_t TakenIntraOralPlace = -1;
    TXrayDeviceCategory TakenCategory = TXrayDeviceCategory(99);
    std::vector<std::string> Assigned;
};

class Cygnus4ModuleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        fs::create_directories(VendorFolder(Mps4SdkName));
        fs::create_directories(VendorFolder(ProgenySdkName));
        fs::create_directories(folder_.PathOf("locks"));
        const std::string library = folder_.PathOf("lib/MxSensCygnus4.so");
        fs::copy_file(OB_MX_SENS_CYGNUS4_LIBRARY, library);
        fs::permissions(library, fs::perms(0755));
        InstallProtocolComponent();
        link_.LockFolder = folder_.PathOf("locks");
        std::string errors;
        int32_t version = 0;
        ASSERT_TRUE(library_.Load(library, &link_, &link_, errors, version)) << errors;
        std::string error;
        module_ = library_.CreateModule(&host_, error);
        ASSERT_TRUE(module_) << error;
    }
    void TearDown() override
    {
        module_.reset();
        library_.Unload();
        for (void* handle : handles_) ::dlclose(handle);
    }

    // The installation's folder of an SDK beside the module library.
    std::string VendorFolder(const std::string& Sdk) const { return folder_.PathOf("lib/vendor/" + Sdk); }
    // The same relative to the test's folder, for its WriteFile.
    static std::string VendorFile(const std::string& Sdk, const std::string& File)
    {
        return "lib/vendor/" + Sdk + "/" + File;
    }

    void InstallProtocolComponent()
    {
        const std::string component = VendorFolder(Mps4SdkName) + "/" + Mps4ProtocolFileName;
        fs::copy_file(OB_FAKE_MPS4_PROTOCOL, component);
        fs::permissions(component, fs::perms(0755));
        std::string reason;
        void* handle = LoadPluginLibrary(component, reason);
        ASSERT_NE(nullptr, handle) << reason;
        handles_.push_back(handle);
        box_ = reinterpret_cast<TFakeMps4BoxFunction>(::dlsym(handle, FakeMps4BoxName))();
        *box_ = TFakeMps4Box{};
        expose_ = reinterpret_cast<void (*)(const char*)>(::dlsym(handle, FakeMps4ExposeName));
    }

    // The module's devices from an ini the test writes.
    void LoadConfig(const std::string& Text)
    {
        module_->LoadConfigFromFile(folder_.WriteFile("module.ini", Text), true, true, nullptr);
    }
    // One MPSe device, active, with the keys of its section given in Keys.
    IntfPtr<IXrayDeviceInstance> ConfigureMpse(const std::string& Keys = "MPS4HostIP=10.0.0.9\r\n")
    {
        LoadConfig("[Progeny Mps4]\r\nInstanceCount=1\r\n[Progeny Mps4;0]\r\nDeviceID=Progeny MPSe/VisionDX\r\n"
                   "InstanceID={0A1B2C3D-1111-2222-3333-444455556666}\r\n" +
                   Keys);
        EXPECT_EQ(1, module_->GetDeviceInstanceCount());
        if (!module_->IsModuleOpen()) {
            EXPECT_TRUE(module_->OpenModule());
        }
        IntfPtr<IXrayDeviceInstance> instance = module_->GetDeviceInstance(0);
        instance->Activate();
        return instance;
    }
    // The module's settings as it saves them.
    std::string SavedConfig()
    {
        const std::string file = folder_.PathOf("saved.ini");
        module_->SaveConfigToFile(file, true);
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs the event loop until Done, within a generous bound.
    static bool RunUntil(const std::function<bool()>& Done)
    {
        return orbenta::testing::ProcessEventsUntil(Done, std::chrono::seconds(30));
    }
    void Expose(const char* Error = nullptr) { expose_(Error); }

    std::vector<std::string> StateCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string& call : host_.Calls)
            if (call.rfind("DeviceStateChanged", 0) == 0 || call == "NewImage") calls.push_back(call);
        return calls;
    }

    testing_support::TTempFolder folder_{"mxsenscygnus4-module"};
    testing_support::TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    testing_support::TScopedEnv data_{"XDG_DATA_HOME", folder_.PathOf("data")};
    TAnsweringLink link_;
    MxTest::TRecordingHost host_;
    TMxLibrary library_;
    IntfPtr<IXRayModule> module_;
    TFakeMps4Box* box_ = nullptr;
    void (*expose_)(const char*) = nullptr;
    std::vector<void*> handles_;
};

}  // namespace orbenta::MxSensCygnus4::test
