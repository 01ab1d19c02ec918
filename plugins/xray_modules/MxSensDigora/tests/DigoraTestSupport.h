// What the Digora tests share: the user's folders moved into a temporary folder, the library
// bound to a recording link (with patient data, a room number, a last-image keeper and CT
// requests when a test wants them), the scripted DSD engine, and a module of the test with the
// module's DSD connections and configured devices of each kind the connections read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "plugins/xray_modules/MxSensDigora/DigoraConnections.h"
#include "plugins/xray_modules/MxSensDigora/DigoraModule.h"
#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"
#include "plugins/xray_modules/MxSensDigora/DsdSettingsStore.h"
#include "plugins/xray_modules/MxSensDigora/tests/FakeDsdEngine.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensDigora::test {

// A keeper of the last images that records what it is handed.
class TRecordingKeeper : public ISaveLastImage {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<ISaveLastImage>(this, iid, obj); }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void SaveImage(const void*, size_t, TDateTime) override { Calls.push_back("SaveImage"); }
    void SaveImageWithPixelSize(const void*, size_t DibSize, double PixelSize, TDateTime) override
    {
        Calls.push_back("SaveImageWithPixelSize(" + std::to_string(DibSize) + "," + Format(PixelSize) + ")");
    }
    void SaveRaw16(const void* Pixels, int32_t Width, TDateTime, double PixelSize, int32_t Height) override
    {
        Calls.push_back("SaveRaw16(" + std::to_string(Width) + "x" + std::to_string(Height) + "," + Format(PixelSize) +
                        ",first " + std::to_string(*static_cast<const uint16_t*>(Pixels)) + ")");
    }
    void CopyImageFile(const std::string&) override { Calls.push_back("CopyImageFile"); }
    void SaveRawTiff(const void*, int32_t, TDateTime, double, int32_t, int32_t) override { Calls.push_back("SaveRawTiff"); }

    std::vector<std::string> Calls;

private:
    static std::string Format(double Value) { return std::to_string(static_cast<int>(Value)); }
};

// The program's link, and what a current host offers besides when a test switches it on.
class TDigoraLink : public MxTest::TRecordingLink, public IConfigLink7 {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        if (iid == IConfigLink7::IID && !WithPatient) {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        return QueryInterfaceOf<IConfigLink, IConfigLink7>(this, iid, obj);
    }
    void GetLastImagesKeeper(ISaveLastImage*& Keeper) override { Keeper = WithKeeper ? &Keeper_ : nullptr; }
    void GetRoomNumber(std::string& Text) override { Text = RoomNumber; }
    int32_t TakeRecording(const std::string& CtID, int32_t Parameter) override
    {
        Requests.push_back("TakeRecording(" + CtID + "," + std::to_string(Parameter) + ")");
        return 1;
    }
    void StartAuto2DImport(const std::string& DeviceID) override { Requests.push_back("StartAuto2DImport(" + DeviceID + ")"); }
    void GetFirstName(std::string& Text) override { Text = FirstName; }
    void GetLastName(std::string& Text) override { Text = LastName; }
    TDateTime GetBirthDate() override { return 0; }
    void GetGender(std::string& Text) override { Text.clear(); }
    void GetSsn(std::string& Text) override { Text.clear(); }
    int32_t GetSsnFlag() override { return 0; }

    bool WithPatient = false;
    bool WithKeeper = false;
    std::string FirstName, LastName, RoomNumber;
    std::vector<std::string> Requests;
    TRecordingKeeper Keeper_;
};

// Configured devices of the test: each kind of field the connections read.
template <class Base>
class TTestDevice : public Base {
public:
    template <class... Args>
    TTestDevice(TXRayModule* Module, const std::string& DeviceID, Args&&... args)
        : Base(Module, true, DeviceID, std::forward<Args>(args)...), deviceID_(DeviceID)
    {
    }
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override
    {
        return std::make_unique<TTestDevice>(Module, deviceID_);
    }

private:
    std::string deviceID_;
};

// An input-form configuration with a brightness offset.
class TBrightConfig : public MxTest::TStubInformConfig {
public:
    int32_t GetBrightnessOffset() override { return Brightness; }
    int32_t Brightness = 0;
};

// The host's command buffer: records what is queued.
class TRecordingCommands : public IDeviceCommandController {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IDeviceCommandController>(this, iid, obj);
    }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void AddStartDevice(IXrayDeviceInstance*) override { Calls.push_back("AddStartDevice"); }
    void AddStopDevice(IXrayDeviceInstance*) override { Calls.push_back("AddStopDevice"); }
    void AddStartXray(uint8_t Option, uint8_t XrayMode) override
    {
        Calls.push_back("AddStartXray(" + std::to_string(Option) + "," + std::to_string(XrayMode) + ")");
    }
    void AddStopXray() override { Calls.push_back("AddStopXray"); }
    bool HasPendingCommands() override { return false; }
    void ExecuteCommands() override {}

    std::vector<std::string> Calls;
};

// The host with the current input-form configuration, its command buffer, and the instance it
// reports assigned for a device ID.
class TDigoraHost : public MxTest::TRecordingHost {
public:
    TDigoraHost() : MxTest::TRecordingHost(&Commands) {}
    IInformConfig* GetInformDeviceList() override { return &Config; }
    IntfPtr<IXrayDeviceInstance> FindAssignedInstanceByDeviceID(const std::string& DeviceID) override
    {
        const auto found = Assigned.find(DeviceID);
        return found != Assigned.end() ? IntfPtr<IXrayDeviceInstance>(found->second) : nullptr;
    }
    TRecordingCommands Commands;
    TBrightConfig Config;
    std::map<std::string, IXrayDeviceInstance*> Assigned;
};

// An input-form configuration that records what a module assigns and enables, with places and
// categories a test marks taken.
class TRecordingConfig : public MxTest::TStubInformConfig {
public:
    using MxTest::TStubInformConfig::TStubInformConfig;
    // As the host's configuration does: the instance takes every category of its connection, an
    // intra-oral one the first free place.
    void AssignInstance(IXrayDeviceInstance* Instance, int32_t Position) override
    {
        Calls.push_back("Assign(" + Instance->GetDeviceID() + "," + std::to_string(Position) + ")");
        const TXrayDeviceCategories categories = Instance->GetDeviceInfo()->GetSupportedCategories();
        for (uint8_t category = 1; category < XrayDeviceCategoryCount; ++category)
            if ((categories & CategoryBit(static_cast<TXrayDeviceCategory>(category))) != 0)
                Taken[static_cast<TXrayDeviceCategory>(category)] = Instance->GetInstanceID();
        if ((categories & CategoryBit(TXrayDeviceCategory::dtIntraOral)) != 0)
            for (std::string& place : IntraOral)
                if (place.empty()) {
                    place = Instance->GetInstanceID();
                    break;
                }
    }
    void SetInstanceEnabled(const std::string& InstanceID, bool Enabled) override
    {
        Calls.push_back(std::string(Enabled ? "Enable(" : "Disable(") + InstanceID + ")");
    }
    std::string GetIntraOralInstanceID(int32_t Index) override
    {
        return Index >= 0 && Index < 4 ? IntraOral[static_cast<size_t>(Index)] : std::string();
    }
    std::string GetInstanceID(TXrayDeviceCategory Category) override
    {
        const auto found = Taken.find(Category);
        return found != Taken.end() ? found->second : std::string();
    }
    std::vector<std::string> Calls;
    std::array<std::string, 4> IntraOral;
    std::map<TXrayDeviceCategory, std::string> Taken;
};

// The module with plain devices of each kind the connections read.
class TDigoraTestModule : public TDigoraModule {
public:
    using TDigoraModule::TDigoraModule;
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TDigoraTestModule(Host); }
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
};

// The single TTestDevice<TDigoraDevice2> takes the pre-filter names of the connection's kind.
class TPlainDevice : public TDigoraDevice2 {
public:
    TPlainDevice(TXRayModule* Module, const std::string& DeviceID)
        : TDigoraDevice2(Module, true, DeviceID, {"Intra", "Pan", "Ceph", "Tomo", "Occl"}), deviceID_(DeviceID)
    {
    }
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override
    {
        return std::make_unique<TPlainDevice>(Module, deviceID_);
    }

private:
    std::string deviceID_;
};

inline std::unique_ptr<TXRayDeviceInstance> TDigoraTestModule::MakeDeviceInstance(const std::string& DeviceID)
{
    if (DevicesInfo.FindByDeviceID(DeviceID) == nullptr) return nullptr;
    if (DeviceID == "Digora Optime") return std::make_unique<TTestDevice<TDigoraBaseOpt>>(this, DeviceID);
    if (DeviceID == "Digora Cranex-D") return std::make_unique<TTestDevice<TDigoraPpc>>(this, DeviceID);
    return std::make_unique<TPlainDevice>(this, DeviceID);
}

class DigoraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder_.PathOf("locks"));
        link_.LockFolder = folder_.PathOf("locks");
        MxModuleBase::InitModuleLibrary(nullptr, &link_, {});
        // The module routes the library's message boxes to the link.
        module_ = IntfPtr<IXRayModule>(MakeModule());
        ASSERT_TRUE(module_->OpenModule());
    }
    void TearDown() override
    {
        module_.reset();
        FreeDsdDrivers();
        SetDsdSettingsStore(nullptr);
        MxModuleBase::ExitModuleLibrary();
    }

    // The module of the test: the module with plain devices of each kind.
    virtual TXRayModule* MakeModule() { return new TDigoraTestModule(&host_); }
    TXRayModule& Module() const { return *static_cast<TXRayModule*>(module_->GetModuleObject()); }

    // A new configured device of DeviceID, the active one of its connection.
    TXRayDeviceInstance& Device(const std::string& DeviceID)
    {
        IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance(DeviceID);
        instance->Activate();
        return *static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject());
    }
    template <class T = TDigoraDeviceConnection2>
    static T& ConnectionOf(TXRayDeviceInstance& Instance)
    {
        return *dynamic_cast<T*>(Instance.Connection);
    }
    // A line the library logged.
    bool Logged(const std::string& Line) const
    {
        return std::find(link_.Log.begin(), link_.Log.end(), Line) != link_.Log.end();
    }
    // The DSD settings store's file, as the library writes it.
    std::string StoreFile() const { return folder_.PathOf("config/Orbenta/modules/MxSensDigora.dsd.ini"); }

    testing_support::TTempFolder folder_{"mxsensdigora"};
    testing_support::TScopedUserFolders folders_{folder_};
    TDigoraLink link_;
    TDigoraHost host_;
    TFakeDsdEngine engine_;
    IntfPtr<IXRayModule> module_;
};

}  // namespace orbenta::MxSensDigora::test
