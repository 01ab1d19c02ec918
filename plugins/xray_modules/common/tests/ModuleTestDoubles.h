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

namespace orbenta::MxTest {

class TRecordingLink : public IConfigLink {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IConfigLink>(this, iid, obj); }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    void Reserved() override {}
    const TPositionCode* GetPositionCodes() override { return nullptr; }
    void GetReservedText(std::string& Text) override { Text.clear(); }
    TObHandle GetMainInstance() override { return nullptr; }
    void GetUserIniFileName(std::string& Text) override { Text.clear(); }
    void GetLanguage(std::string& Text) override { Text = "us"; }
    int32_t GetClinicID() override { return 1; }
    void GetPatientID(std::string& Text) override { Text.clear(); }
    void GetLastImagesKeeper(ISaveLastImage*& Keeper) override { Keeper = nullptr; }
    int32_t GetToothNumberMode() override { return 0; }
    TObHandle GetActiveWindow() override { return nullptr; }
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
    void LogReserved1() override {}
    void LogReserved2() override {}
    bool GetReservedFlag() override { return false; }
    TObHandle GetApplicationHandle() override { return this; }
    void GetLockFolder(std::string& Text) override { Text = LockFolder; }
    void GetMainIniFileName(std::string& Text) override { Text.clear(); }
    void StartProgress(int32_t, int32_t, int32_t) override {}
    void StepProgress(int32_t) override {}
    void SetProgress(int32_t) override {}
    void EndProgress() override {}
    void ClearHint() override {}
    void ShowHint(const std::string&) override {}
    void GetConfigFolder(std::string& Text) override { Text.clear(); }
    TObHandle GetMainWindowHandle() override { return nullptr; }
    int32_t SaveImage(const TConfigLinkImage&) override { return 0; }
    void StartAuto2DImport(const std::string&) override {}
    void StopAuto2DImport() override {}
    int32_t TakeRecording(const std::string&, int32_t) override { return 0; }
    void WakeUpMainWindow() override {}
    void GetWorkplaceNamePattern(std::string& Text) override { Text.clear(); }
    void GetWorkplaceName(std::string& Text) override { Text = WorkplaceName; }
    void GetRoomNumber(std::string& Text) override { Text.clear(); }
    bool GetXraySimulation() override { return false; }
    void GetWorkFolder(std::string& Text) override { Text.clear(); }
    void GetProgramFolder(std::string& Text) override { Text.clear(); }
    void GetSettingsManager(IObSettingsMgr*& Manager) override { Manager = nullptr; }

    std::string LockFolder;
    std::string WorkplaceName = "Xray-1";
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
