// The remote X-ray module as the host meets it: the built library copied to a folder of its own
// and loaded through the program's loader with a link that passes patient data; one configured
// device set up through the keys an earlier version wrote into the module ini.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "acquisition/loader/MxLibrary.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/values/HvxPersistentValuesFactory.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxSensRemote::test {

namespace fs = std::filesystem;

constexpr const char* kInstanceID = "{0A1B2C3D-1111-2222-3333-444455556666}";

// The program's link with the patient-data interface of a current host.
class TPatientLink : public MxTest::TRecordingLink, public IConfigLink7 {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IConfigLink, IConfigLink7>(this, iid, obj);
    }
    void GetConfigFolder(std::string& Text) override { Text = ConfigFolder; }
    void GetFirstName(std::string& Text) override { Text = "Ada"; }
    void GetLastName(std::string& Text) override { Text = "Lind"; }
    TDateTime GetBirthDate() override { return 30000.0; }
    void GetGender(std::string& Text) override { Text = "F"; }
    void GetSsn(std::string& Text) override { Text.clear(); }
    int32_t GetSsnFlag() override { return 0; }

    int32_t MessageDialog(const std::string& Text, int32_t DlgType, int32_t HelpCtx, TConfigLinkButtons Buttons) override
    {
        TRecordingLink::MessageDialog(Text, DlgType, HelpCtx, Buttons);
        return Answer;
    }

    std::string ConfigFolder;
    // What every message box answers (1: OK).
    int32_t Answer = 1;
};

// The host of the tests, which can look around as each image arrives.
class THookedHost : public MxTest::TRecordingHost {
public:
    void NewImage(IXrayDeviceInstance* Instance, TMxImageRecord& Record) override
    {
        if (BeforeImage) BeforeImage();
        MxTest::TRecordingHost::NewImage(Instance, Record);
        if (AfterImage) AfterImage();
    }
    // The acquisition sequence the form would hand out (none while Name is empty).
    bool GetImageSequence(std::string& Name, std::string& Steps) override
    {
        Name = SequenceName;
        Steps = SequenceSteps;
        return !SequenceName.empty();
    }
    std::function<void()> BeforeImage, AfterImage;
    std::string SequenceName, SequenceSteps;
};

class TRemoteModuleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string library = folder_.PathOf("lib/MxSensRemote.so");
        fs::create_directories(folder_.PathOf("lib"));
        fs::copy_file(OB_MX_SENS_REMOTE_LIBRARY, library);
        fs::permissions(library, fs::perms(0755));
        fs::permissions(folder_.PathOf("lib"), fs::perms(0755));
        fs::create_directories(folder_.PathOf("locks"));
        fs::create_directories(folder_.PathOf("images"));
        link_.LockFolder = folder_.PathOf("locks");
        link_.ConfigFolder = folder_.PathOf("hostconfig");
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
    }

    // One configured device as an earlier version wrote it into the module ini.
    IntfPtr<IXrayDeviceInstance> ConfigureDevice(int Port, const std::string& InstanceID = kInstanceID)
    {
        const std::string ini = folder_.WriteFile(
            "remote.ini", std::string("[Remote Xray]\r\nInstanceCount=1\r\n[Remote Xray;0]\r\nDeviceID=Remote Xray\r\n"
                                      "InstanceID=") +
                              InstanceID + "\r\nXrayHost=127.0.0.1\r\nXrayPort=" + std::to_string(Port) +
                              "\r\nWriteTimeout=20000\r\n[Remote Xray;0_Intra]\r\nDriverPackageFn=pkg\r\n"
                              "DriverID=drv\r\nDriverCfgID=cfg\r\nDisplayText=Sensor A\r\nSubModalities=11,\"1 2\"\r\n");
        module_->LoadConfigFromFile(ini, true, true, nullptr);
        EXPECT_EQ(1, module_->GetDeviceInstanceCount());
        IntfPtr<IXrayDeviceInstance> instance = module_->GetDeviceInstance(0);
        instance->Activate();
        return instance;
    }

    std::string SettingsFile() const { return folder_.PathOf("hostconfig/RemoteXray/") + kInstanceID + ".dat"; }

    // The administrator's file of the device, with the given permissions.
    void WriteMachineWideSettings(IPersistentValues& Values, fs::perms Mode)
    {
        const std::string folder = folder_.PathOf("admin/RemoteXray");
        fs::create_directories(folder);
        fs::permissions(folder_.PathOf("admin"), fs::perms(0755));
        fs::permissions(folder, fs::perms(0755));
        const std::string file = folder + "/" + kInstanceID + ".dat";
        Values.SaveToFile(file);
        fs::permissions(file, Mode);
    }

    testing_support::TTempFolder folder_{"mxsensremote-module"};
    testing_support::TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    testing_support::TScopedEnv data_{"XDG_DATA_HOME", folder_.PathOf("data")};
    testing_support::TScopedEnv admin_{"ORBENTA_ADMIN_CONFIG", folder_.PathOf("admin")};
    TPatientLink link_;
    THookedHost host_;
    TMxLibrary library_;
    IntfPtr<IXRayModule> module_;
};

}  // namespace orbenta::MxSensRemote::test
