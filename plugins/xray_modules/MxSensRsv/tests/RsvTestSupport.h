// What the RSV module's tests share: the fake vendor libraries installed in their SDK folders beside
// this program (which is the module's and the program's library folder here) and removed again,
// their scripts and call logs, and one RSV module in this program on a recording host and link.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/ProgramFiles.h"
#include "plugins/driver_packages/common/e2vio/E2vIoXrayUsbDrv.h"
#include "plugins/xray_modules/MxSensRsv/RsvMod.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxSensRsv::test {

namespace fs = std::filesystem;

// An input-form configuration with a sensor port and the devices it already holds.
class TRsvInformConfig : public MxTest::TStubInformConfig {
public:
    using TStubInformConfig::TStubInformConfig;
    int32_t GetSensorPortNumber() override { return Port; }
    // Just the first position can be occupied; any other index reads as free.
    std::string GetIntraOralInstanceID(int32_t Index) override { return Index == 0 ? IntraOral0 : std::string(); }
    // Only the device ID is recorded, not the instance, so the list can be read after the module
    // is gone. The position is ignored.
    void AssignInstance(IXrayDeviceInstance* Instance, int32_t) override { Assigned.push_back(Instance->GetDeviceID()); }
    int32_t Port = 0;
    std::string IntraOral0;
    std::vector<std::string> Assigned;
};

// A host whose input form is its own configuration object. Two hosts in one test therefore do not
// share assigned devices.
class TRsvHost : public MxTest::TRecordingHost {
public:
    // The pointer stays owned by the host and is valid as long as the host lives.
    IInformConfig* GetInformDeviceList() override { return &Config; }
    TRsvInformConfig Config;
};

class RsvFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, which the settings
        // frame test relies on.
        orbenta::testing::TestApp();
        ::setenv("OB_FAKE_RSVHD_SCRIPT", folder_.PathOf("rsvhd.script").c_str(), 1);
        ::setenv("OB_FAKE_RSVHD_LOG", folder_.PathOf("rsvhd.log").c_str(), 1);
        ::setenv("OB_FAKE_E2VIO_SCRIPT", folder_.PathOf("rsv3.script").c_str(), 1);
        ::setenv("OB_FAKE_E2VIO_LOG", folder_.PathOf("rsv3.log").c_str(), 1);
        // The module library is given the recording link, so messages shown by the module end up
        // in link_.Messages. ExitModuleLibrary in TearDown is the counterpart.
        MxModuleBase::InitModuleLibrary(nullptr, &link_, {"rsv", "e2v"});
    }
    void TearDown() override
    {
        // The module goes first, while the library is still initialised; then the library is
        // closed with the drivers' release, and last the library files are deleted.
        module_.reset();
        MxModuleBase::ExitModuleLibrary(ReleaseRsvDrivers);
        std::error_code error;
        // The error code keeps a missing folder from throwing, as in tests that installed nothing.
        fs::remove_all(VendorFolder(), error);
        for (const char* name : {"OB_FAKE_RSVHD_SCRIPT", "OB_FAKE_RSVHD_LOG", "OB_FAKE_E2VIO_SCRIPT", "OB_FAKE_E2VIO_LOG"})
            ::unsetenv(name);
    }

    // This folder is fixed and not part of the test's temporary folder, so a library left there
    // would be found by the next test, such as the one that expects no RSV3 library.
    static std::string VendorFolder() { return ProgramLibraryFolder() + "/vendor"; }

    static void Install(const std::string& From, const std::string& Sdk, const std::string& Name)
    {
        const std::string folder = VendorFolder() + "/" + Sdk;
        fs::create_directories(folder);
        fs::copy_file(From, folder + "/" + Name, fs::copy_options::overwrite_existing);
        // The mode is set explicitly on both folders and the file, whatever the umask or the mode
        // of the source file.
        for (const std::string& path : {VendorFolder(), folder, folder + "/" + Name}) fs::permissions(path, fs::perms(0755));
    }
    static void InstallBox() { Install(OB_FAKE_RSVHD, "rsvhd", "librsvhd.so"); }
    static void InstallUsbBox() { Install(OB_FAKE_RSVUSB, "rsvusb", "librsvusb.so"); }
    static void InstallRsv3() { Install(OB_FAKE_RSV3_SDK, "rsv3", "libRsv3.so"); }

    // Each call replaces the whole script. The stream is closed at the end of the statement, so
    // the text is on disk when the call returns.
    void Script(const std::string& File, const std::string& Text) { std::ofstream(folder_.PathOf(File)) << Text; }
    // The fake's calls so far, one a line.
    std::vector<std::string> Calls(const std::string& Log)
    {
        std::vector<std::string> lines;
        // A log that does not exist yields no lines, which reads as no calls.
        std::ifstream in(folder_.PathOf(Log));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool Called(const std::string& Log, const std::string& Call)
    {
        // A line matches by its beginning, so "OpenDevice" is also found when arguments follow it.
        for (const std::string& line : Calls(Log))
            if (line.rfind(Call, 0) == 0) return true;
        return false;
    }

    TRsvModule& Module()
    {
        // The module is built at the first call, which lets a test install libraries before or
        // after that, and again after module_ was reset.
        if (!module_) module_ = IntfPtr<IXRayModule>(new TRsvModule(&host_));
        return *static_cast<TRsvModule*>(module_->GetModuleObject());
    }
    // A new configured device of the module, the connection's active one.
    template <class T>
    T& AddSensor(const std::string& DeviceID)
    {
        // The handle is released on return, so the reference given back relies on the module
        // keeping the instance. T must be the class that belongs to DeviceID: with another one the
        // cast gives null, which is dereferenced below.
        const IntfPtr<IXrayDeviceInstance> instance = Module().CreateDeviceInstance(DeviceID);
        auto* sensor = dynamic_cast<T*>(static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject()));
        instance->Activate();
        return *sensor;
    }

    // The order of the members matters. The folder comes first because the two environment
    // settings build their paths from it, and the module comes last so that it is destroyed before
    // the host and the link it uses.
    testing_support::TTempFolder folder_{"mxsensrsv"};
    testing_support::TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    testing_support::TScopedEnv cache_{"XDG_CACHE_HOME", folder_.PathOf("cache")};
    MxTest::TRecordingLink link_;
    TRsvHost host_;
    IntfPtr<IXRayModule> module_;
};

}  // namespace orbenta::MxSensRsv::test
