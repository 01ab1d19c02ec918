// The configuration link every X-ray module library receives in InitObDLL: a neutral one. It
// answers the program's instance, clinic 1 and the main window, and none, false or empty to
// everything else, so module features that would ask it for patient data, a keeper of the last
// images or a CT recording stay idle. Only the message boxes a module asks for are shown, by the
// program's own road: a module tells the user through them why a device cannot work. One instance serves every library for the whole run; like
// every host object a module reaches, it is not reference counted (the host keeps it alive while
// any library is loaded).
#pragma once

#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "acquisition/loader/ConfigLinkMessage.h"

namespace orbenta {

class TDummyConfigLink : public IConfigLink {
public:
    TDummyConfigLink(TObHandle MainInstance, TObHandle MainWindow) : mainInstance_(MainInstance), mainWindow_(MainWindow) {}

    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IConfigLink>(this, iid, obj); }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    void Reserved() override {}
    const TPositionCode* GetPositionCodes() override { return nullptr; }
    void GetReservedText(std::string& Text) override { Text.clear(); }
    TObHandle GetMainInstance() override { return mainInstance_; }
    void GetUserIniFileName(std::string& Text) override { Text.clear(); }
    void GetLanguage(std::string& Text) override { Text.clear(); }
    int32_t GetClinicID() override { return 1; }
    void GetPatientID(std::string& Text) override { Text.clear(); }
    void GetLastImagesKeeper(ISaveLastImage*& Keeper) override { Keeper = nullptr; }
    int32_t GetToothNumberMode() override { return 0; }
    TObHandle GetActiveWindow() override { return nullptr; }
    int32_t MessageDialog(const std::string& Text, int32_t DlgType, int32_t HelpContext, TConfigLinkButtons Buttons) override
    {
        return ShowConfigLinkMessage(Text, DlgType, HelpContext, Buttons);
    }
    bool LogMessage(const std::string&, int32_t) override { return false; }
    void LogReserved1() override {}
    void LogReserved2() override {}
    bool GetReservedFlag() override { return false; }
    TObHandle GetApplicationHandle() override { return mainWindow_; }
    void GetLockFolder(std::string& Text) override { Text.clear(); }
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
    void GetWorkplaceName(std::string& Text) override { Text.clear(); }
    void GetRoomNumber(std::string& Text) override { Text.clear(); }
    bool GetXraySimulation() override { return false; }
    void GetWorkFolder(std::string& Text) override { Text.clear(); }
    void GetProgramFolder(std::string& Text) override { Text.clear(); }
    void GetSettingsManager(IObSettingsMgr*& Manager) override { Manager = nullptr; }

private:
    TObHandle mainInstance_;
    TObHandle mainWindow_;
};

}  // namespace orbenta
