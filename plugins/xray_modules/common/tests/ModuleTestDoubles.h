// What an X-ray module meets in the program, for the tests: a configuration link that answers
// like the program's neutral link and records the message boxes and log lines a module sends it,
// and a module manager that records, in order, what a module tells it and takes delivered images
// as the host does (frees the block it now owns).
#pragma once

#include <string>
#include <vector>

#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "acquisition/interfaces/MxIntf.h"
#include "acquisition/interfaces/tests/MxStubs.h"
#include "acquisition/loader/DummyConfigLink.h"

namespace orbenta::MxTest {

class TRecordingLink : public TDummyConfigLink {
public:
    // The link is its own application handle, so a module's windows have an owner to name.
    TRecordingLink() : TDummyConfigLink(nullptr, this) {}

    void GetLanguage(std::string& Text) override { Text = "us"; }
    int32_t MessageDialog(const std::string& Text, int32_t DlgType, int32_t, TConfigLinkButtons Buttons) override
    {
        Messages.push_back(Text);
        MessageTypes.push_back(DlgType);
        MessageButtons.push_back(Buttons);
        return 1;
    }
    bool LogMessage(const std::string& Text, int32_t) override
    {
        Log.push_back(Text);
        return true;
    }
    void GetLockFolder(std::string& Text) override { Text = LockFolder; }
    void GetWorkplaceName(std::string& Text) override { Text = WorkplaceName; }
    void GetUserIniFileName(std::string& Text) override { Text = UserIni; }

    std::string LockFolder;
    std::string WorkplaceName = "Xray-1";
    std::string UserIni;
    std::vector<std::string> Messages;
    std::vector<int32_t> MessageTypes;
    std::vector<TConfigLinkButtons> MessageButtons;
    std::vector<std::string> Log;
};

// One delivered image as the host read it.
struct TReceivedImage {
    std::string InstanceID;
    TMxImageRecord Record;   // as MxReadImageRecord gives it; Memory already freed
    std::string Bytes;       // the block's content
};

class TRecordingHost : public TStubModuleManager {
public:
    explicit TRecordingHost(IDeviceCommandController* Commands = nullptr) : commands_(Commands) {}

    IDeviceCommandController* GetDeviceCommandController() override { return commands_; }
    bool IsAcquisitionPrepared() override { return Prepared; }
    void StopDevices(uint8_t StartMode, bool Force) override
    {
        Calls.push_back("StopDevices(" + std::to_string(StartMode) + (Force ? ",force)" : ")"));
    }
    void StartDevices(uint8_t StartMode) override { Calls.push_back("StartDevices(" + std::to_string(StartMode) + ")"); }
    void DeviceCategoryChanged(TXrayDeviceCategory Category) override
    {
        Calls.push_back("DeviceCategoryChanged(" + std::to_string(static_cast<int>(Category)) + ")");
    }
    void DeviceStateChanged(IXrayDeviceInstance* Instance) override
    {
        Calls.push_back("DeviceStateChanged(" + std::to_string(Instance->GetAcquireState()) + ")");
    }
    void DeviceAppearanceChanged(IXrayDeviceInstance*) override { Calls.push_back("DeviceAppearanceChanged"); }
    void InstanceDeleted(IXrayDeviceInstance* Instance) override
    {
        Calls.push_back("InstanceDeleted(" + Instance->GetInstanceID() + ")");
    }
    void DeviceDisplayNameChanged(IXrayDeviceInstance*) override { Calls.push_back("DeviceDisplayNameChanged"); }
    void UpdateAcquireButtons() override { Calls.push_back("UpdateAcquireButtons"); }
    void RefreshAcquireButtons() override { Calls.push_back("RefreshAcquireButtons"); }
    void NewImage(IXrayDeviceInstance* Instance, TMxImageRecord& Record) override
    {
        TReceivedImage image;
        image.InstanceID = Instance != nullptr ? Instance->GetInstanceID() : std::string();
        image.Record = MxReadImageRecord(Record);
        // From this call on the block is the host's: it reads it and frees it.
        if (const void* bytes = MxBlockLock(Record.Memory)) {
            image.Bytes.assign(static_cast<const char*>(bytes), MxBlockSize(Record.Memory));
            MxBlockUnlock(Record.Memory);
        }
        FreedByHost = MxBlockFree(Record.Memory) == nullptr;
        Images.push_back(image);
        Calls.push_back("NewImage");
    }

    bool Prepared = false;
    bool FreedByHost = false;
    std::vector<std::string> Calls;
    std::vector<TReceivedImage> Images;

private:
    IDeviceCommandController* commands_;
};

}  // namespace orbenta::MxTest
