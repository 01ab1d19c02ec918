// MxSensRemote as the host meets it: the built library loaded through the program's loader with a
// link that passes patient data, acquiring from the fake X-ray server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "acquisition/loader/MxLibrary.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/values/HvxPersistentValuesFactory.h"
#include "plugins/xray_modules/MxSensRemote/tests/ServerImages.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"
#include "remoting/tests/RemotingTestSupport.h"

namespace orbenta::MxSensRemote {
namespace {

namespace fs = std::filesystem;
using namespace test;
using remoting_test::TPeerProgram;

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

    std::string ConfigFolder;
};

class RemoteXrayModuleTest : public ::testing::Test {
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
                              "DriverID=drv\r\nDriverCfgID=cfg\r\nSubModalities=11,\"1 2\"\r\n");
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
    MxTest::TRecordingHost host_;
    TMxLibrary library_;
    IntfPtr<IXRayModule> module_;
};

TEST_F(RemoteXrayModuleTest, ADirectAcquisitionHandsTheServersImagesToTheHostAsJpegs)
{
    SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
    GrayImage16(ImgFormatIpp)->Values()->SaveToFile(folder_.PathOf("images/0.pv"));
    GrayImage16(ImgFormatJpeg2k)->Values()->SaveToFile(folder_.PathOf("images/1.pv"));
    TPeerProgram server(OB_FAKE_XRAY_SERVER, {"--name", "Orbenta Server", "--images", folder_.PathOf("images")});
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(server.Port());

    instance->GetDeviceInfo()->StartXray(xmNormal, 0);

    EXPECT_TRUE(link_.Messages.empty()) << link_.Messages.front();
    ASSERT_EQ(2u, host_.Images.size());
    for (const MxTest::TReceivedImage& image : host_.Images) {
        EXPECT_EQ(kInstanceID, image.InstanceID);
        EXPECT_EQ(MxFormatImageFile, image.Record.Format);
        EXPECT_EQ(0, image.Record.Category);
        EXPECT_EQ(20.0, image.Record.PixelSizeX);
        EXPECT_EQ(-1.0, image.Record.DeviceFactor);
        EXPECT_EQ("P5\n24 16\n255\n", DecodeWithDjpeg(image.Bytes));
    }

    // The earlier version's keys now live in the device's settings file.
    IntfPtr<IPersistentValues> settings = PvFactory().CreateValues(std::string());
    settings->LoadFromFile(SettingsFile());
    EXPECT_EQ(server.Port(), settings->GetInteger("XrayPort", 0));
    EXPECT_EQ(20000, settings->GetInteger("WriteTimeout", 0));
    EXPECT_EQ(300000, settings->GetInteger("WaitForDataTimeOut", 0));
    EXPECT_EQ("drv", settings->GetValues("Intra", false)->GetString("DriverID", ""));
    EXPECT_EQ("11,\"1 2\"", settings->GetValues("Intra", false)->GetString("SubModalities", ""));
    EXPECT_EQ("", settings->GetValues("Pan", false)->GetString("DriverID", "?"));
}

TEST_F(RemoteXrayModuleTest, TheMachineWideSettingsComeFirstAndTheUsersFileKeepsOnlyItsOwnChanges)
{
    IntfPtr<IPersistentValues> machine = PvFactory().CreateValues(std::string());
    machine->SetString("XrayHost", "xray.example");
    machine->SetInteger("XrayPort", 4000);
    machine->GetValues("Pan", true)->SetString("DriverID", "pan-driver");
    WriteMachineWideSettings(*machine, fs::perms(0644));
    // The user changed the port only.
    fs::create_directories(folder_.PathOf("hostconfig/RemoteXray"));
    IntfPtr<IPersistentValues> own = PvFactory().CreateValues(std::string());
    own->SetInteger("XrayPort", 5000);
    own->SaveToFile(SettingsFile());

    // The earlier version's keys name another host: the administrator's file stands in their place.
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(1);
    EXPECT_EQ("remote_xray.example_5000.lck", Supports<IXrayDeviceInstanceEx>(instance)->GetLockFileName());

    module_->SaveConfigToFile(folder_.PathOf("saved.ini"), true);
    IntfPtr<IPersistentValues> saved = PvFactory().CreateValues(std::string());
    saved->LoadFromFile(SettingsFile());
    EXPECT_EQ(5000, saved->GetInteger("XrayPort", 0));
    // What the administrator set, and the Pan driver, stay the administrator's; the Intra driver of
    // the earlier keys was not taken over.
    for (const char* name : {"XrayHost", "Pan", "Intra", "LockEnabled", "ReadTimeout"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(saved->HasValue(name));
    }
}

TEST_F(RemoteXrayModuleTest, AMachineWideFileOthersCanWriteIsRefused)
{
    IntfPtr<IPersistentValues> machine = PvFactory().CreateValues(std::string());
    machine->SetString("XrayHost", "elsewhere.example");
    WriteMachineWideSettings(*machine, fs::perms(0666));

    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(31000);

    EXPECT_EQ("remote_127.0.0.1_31000.lck", Supports<IXrayDeviceInstanceEx>(instance)->GetLockFileName());
    EXPECT_TRUE(fs::exists(SettingsFile())) << "the earlier keys were taken over as without a machine-wide file";
    EXPECT_TRUE(std::any_of(link_.Log.begin(), link_.Log.end(), [](const std::string& line) {
        return line.find("is refused: it can be written by others than root and its owner") != std::string::npos;
    }));
}

TEST_F(RemoteXrayModuleTest, AnInstanceIdThatIsNoPlainFileNameNamesNoSettingsFile)
{
    for (const std::string id : {"../escape", "sub/escape", ".."}) {
        SCOPED_TRACE(id);
        link_.Messages.clear();
        module_->LoadConfigFromFile(folder_.WriteFile("remote.ini", "[Remote Xray]\r\nInstanceCount=1\r\n"
                                                                    "[Remote Xray;0]\r\nDeviceID=Remote Xray\r\n"
                                                                    "InstanceID=" + id + "\r\nXrayHost=h\r\n"),
                                    true, true, nullptr);
        ASSERT_EQ(1u, link_.Messages.size());
        EXPECT_NE(std::string::npos, link_.Messages[0].find("Invalid device instance id '" + id + "'"))
            << link_.Messages[0];
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder_.PathOf("")))
        EXPECT_NE(".dat", entry.path().extension()) << entry.path();
}

TEST_F(RemoteXrayModuleTest, ATmjStartAsksForAModalityAndContactsNoServer)
{
    // Nothing listens on the port: any attempt to connect would be reported.
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(1);
    module_->SetDeviceCategory(TXrayDeviceCategory::dtTmj);

    instance->GetDeviceInfo()->StartXray(xmNormal, 0);

    EXPECT_EQ(std::vector<std::string>{"Please choose a modality"}, link_.Messages);
    EXPECT_TRUE(host_.Images.empty());
}

TEST_F(RemoteXrayModuleTest, AServerOfAnotherVersionIsRefusedAndTheNextStartIsFree)
{
    TPeerProgram server(OB_FAKE_XRAY_SERVER, {"--name", "Orbenta Server", "--version", "101"});
    const IntfPtr<IXrayDeviceInstance> instance = ConfigureDevice(server.Port());

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        link_.Messages.clear();
        instance->GetDeviceInfo()->StartXray(xmNormal, 0);
        ASSERT_EQ(1u, link_.Messages.size());
        // Refused for its version, not for a connection left over from the first start.
        EXPECT_NE(std::string::npos, link_.Messages[0].find("Server version does not match (101 instead of 100)"))
            << link_.Messages[0];
    }
    EXPECT_TRUE(host_.Images.empty());
}

}  // namespace
}  // namespace orbenta::MxSensRemote
