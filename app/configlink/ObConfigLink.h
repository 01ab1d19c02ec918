// The program's side of the configuration link: the object every plug-in asks for folders, ini
// names, the language, the current clinic and patient, logging, dialogs, progress and the image
// hand-over. TObConfigLink answers from the program's global state alone; the main window's
// TObConfigLinkedToMainForm routes the window operations to the main window.
#pragma once

#include <functional>
#include <string>

#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "foundation/base/HvxClasses.h"

namespace orbenta {

class TDentistData;
class TPatientData;

// What the link reads of the running program besides its globals (settings, global data record,
// settings manager, last-image keeper): the current clinic and patient, none when not chosen.
struct TConfigLinkSources {
    std::function<const TDentistData*()> CurrentClinic;
    std::function<const TPatientData*()> CurrentPatient;
};

class TObConfigLink : public THvxInterfacedObject,
                      public IConfigLink,
                      public IConfigLink2,
                      public IConfigLink3,
                      public IConfigLink4,
                      public IConfigLink5,
                      public IConfigLink6,
                      public IConfigLink7 {
public:
    explicit TObConfigLink(TConfigLinkSources Sources);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    // ---- IConfigLink ----
    void Reserved() override {}
    const TPositionCode* GetPositionCodes() override;
    void GetReservedText(std::string& Text) override { Text.clear(); }
    TObHandle GetMainInstance() override;
    void GetUserIniFileName(std::string& Text) override;
    void GetLanguage(std::string& Text) override;
    int32_t GetClinicID() override;
    void GetPatientID(std::string& Text) override;
    void GetLastImagesKeeper(ISaveLastImage*& Keeper) override;
    int32_t GetToothNumberMode() override;
    TObHandle GetActiveWindow() override;
    int32_t MessageDialog(const std::string& Text, int32_t DlgType, int32_t HelpContext,
                          TConfigLinkButtons Buttons) override;
    bool LogMessage(const std::string& Text, int32_t Category) override;
    void LogReserved1() override;
    void LogReserved2() override;
    bool GetReservedFlag() override { return false; }
    // There is no hidden application window here: plug-ins' windows belong to the main window.
    TObHandle GetApplicationHandle() override { return GetMainWindowHandle(); }
    void GetLockFolder(std::string& Text) override;
    void GetMainIniFileName(std::string& Text) override;
    void StartProgress(int32_t, int32_t, int32_t) override {}
    void StepProgress(int32_t) override {}
    void SetProgress(int32_t) override {}
    void EndProgress() override {}
    void ClearHint() override {}
    void ShowHint(const std::string&) override {}
    void GetConfigFolder(std::string& Text) override;
    TObHandle GetMainWindowHandle() override { return nullptr; }
    int32_t SaveImage(const TConfigLinkImage&) override { return 0; }
    void StartAuto2DImport(const std::string&) override {}
    void StopAuto2DImport() override {}
    int32_t TakeRecording(const std::string&, int32_t) override { return 0; }
    void WakeUpMainWindow() override {}
    void GetWorkplaceNamePattern(std::string& Text) override;
    void GetWorkplaceName(std::string& Text) override;
    void GetRoomNumber(std::string& Text) override;
    bool GetXraySimulation() override;
    void GetWorkFolder(std::string& Text) override;
    void GetProgramFolder(std::string& Text) override;
    void GetSettingsManager(IObSettingsMgr*& Manager) override;

    // ---- IConfigLink2 to IConfigLink7 ----
    void GetPatientFolder(std::string& Text) override;
    void GetPatientIdText(std::string& Text) override;
    void GetDataFolder(std::string& Text) override;
    int32_t SelectStatusView(int32_t) override { return 0; }
    void RescanCtRecordings() override {}
    void GetClinicName(std::string& Text) override;
    void GetClinicDescription(std::string& Text) override;
    void GetFirstName(std::string& Text) override;
    void GetLastName(std::string& Text) override;
    TDateTime GetBirthDate() override;
    void GetGender(std::string& Text) override;
    void GetSsn(std::string& Text) override;
    int32_t GetSsnFlag() override;

protected:
    const TDentistData* Clinic() const;
    // The open patient: a record with a key; none otherwise.
    const TPatientData* Patient() const;

private:
    TConfigLinkSources sources_;
    TPositionCode positionCodes_[PositionCodeCount] = {};
};

// What the link needs of the main window, the X-ray manager and the CT view manager. The main
// window implements it; each operation does nothing (or answers 0) where its target is missing.
class IConfigLinkMainForm {
public:
    virtual ~IConfigLinkMainForm() = default;
    virtual void StartProgress(int32_t Minimum, int32_t Maximum, int32_t Position) = 0;
    virtual void StepProgress(int32_t Delta) = 0;
    virtual void SetProgress(int32_t Position) = 0;
    virtual void EndProgress() = 0;
    virtual void ClearMainStatusText() = 0;
    virtual void ShowMainStatusText(const std::string& Text) = 0;
    virtual TObHandle MainWindowHandle() = 0;
    // The X-ray manager's hand-over; 0 when it did not take the image.
    virtual int32_t SaveImage(const TConfigLinkImage& Image) = 0;
    virtual void StartAuto2DImport(const std::string& DeviceID) = 0;
    virtual void StopAuto2DImport() = 0;
    virtual int32_t TakeCtRecording(const std::string& CtID, int32_t Parameter) = 0;
    virtual void WakeUp() = 0;
    // With the role check; 0 when refused.
    virtual int32_t SelectStatusView(int32_t Kind) = 0;
    virtual void RescanCtRecordings() = 0;
};

class TObConfigLinkedToMainForm : public TObConfigLink {
public:
    // MainForm must outlive the link's use by plug-ins; DetachMainForm when it goes first.
    TObConfigLinkedToMainForm(TConfigLinkSources Sources, IConfigLinkMainForm* MainForm);

    void DetachMainForm() { mainForm_ = nullptr; }

    void StartProgress(int32_t Minimum, int32_t Maximum, int32_t Position) override;
    void StepProgress(int32_t Delta) override;
    void SetProgress(int32_t Position) override;
    void EndProgress() override;
    void ClearHint() override;
    void ShowHint(const std::string& Text) override;
    TObHandle GetMainWindowHandle() override;
    int32_t SaveImage(const TConfigLinkImage& Image) override;
    void StartAuto2DImport(const std::string& DeviceID) override;
    void StopAuto2DImport() override;
    int32_t TakeRecording(const std::string& CtID, int32_t Parameter) override;
    void WakeUpMainWindow() override;
    int32_t SelectStatusView(int32_t Kind) override;
    void RescanCtRecordings() override;

private:
    IConfigLinkMainForm* mainForm_;
};

}  // namespace orbenta
