// The link command dispatcher as the main window serves it: every link text of the window's
// channels (the "-link:" parameter file, the synchronisation file, the automation object) runs
// here against the window's clinic, patient and image flows. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "links/command/LinkCommandDispatcher.h"

namespace orbenta {

class TObWindow;

class TObWindowLinks : public ILinkCommandHost {
public:
    explicit TObWindowLinks(TObWindow& Window);
    ~TObWindowLinks() override;

    // See TLinkCommandDispatcher::ExecuteLinkCommand.
    bool ExecuteLinkCommand(const std::string& Text, bool CheckFields, int32_t& Result, std::string& Answer);

    // ILinkCommandHost
    TLinkSettings LinkSettings() const override;
    bool IsDatabaseConnected() const override;
    bool IsPatientInUse() const override;
    int32_t DefaultClinicId() const override;
    int32_t CurrentClinicId() const override;
    bool GotoDentist(int32_t ClinicId) override;
    const TPatientData* OpenPatientRecord() const override;
    int32_t ViewMode() const override;
    void WakeUp(int32_t ViewMode, bool Show, bool CenterCursor) override;
    bool UsesPatientLinks() const override;
    std::optional<TDateTime> StoredPatientChangedDate(int32_t ClinicId, const std::string& LinkId) override;
    bool OpenLinkedPatient(const std::string& LinkId, const TLinkOpenFlags& Flags) override;
    bool AddLinkedPatient(TPatientData& Patient) override;
    void ClosePatient(bool EndFullAccess) override;
    void SetLinkFullAccess(bool On, const std::string& Text) override;
    void RecordWorkstationPatient() override;
    void WritePatientSyncFile() override;
    bool OpenImageNumber(int32_t Number) override;
    bool ConfirmPatientUpdate(const TPatientData& Current, TPatientData& New) override;
    bool ConfirmTextUpdate(const std::string& Label, const std::vector<std::string>& CurrentLines,
                           const std::vector<std::string>& NewLines) override;
    bool UpdateOpenPatient(const std::function<void(TPatientData&)>& Change) override;
    void ShowError(const std::string& Text) override;

private:
    TObWindow& window_;
    TLinkCommandDispatcher dispatcher_;
};

}  // namespace orbenta
