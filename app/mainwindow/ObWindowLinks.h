// The link command dispatcher as the main window serves it: every link text of the window's
// channels (the "-link:" parameter file, the instance socket's copied data, the synchronisation
// file, the automation object) runs here against the window's clinic, patient and image flows,
// traced in the log window. Main thread only.
#pragma once

#include <QPointer>

#include <array>
#include <memory>
#include <string>

#include "app/core/SingleInstance.h"
#include "app/mainwindow/ImageSelectionDlg.h"
#include "links/command/LinkCommandDispatcher.h"
#include "links/vdds/VddsLinkHost.h"

namespace orbenta {

class TInputFormMx;
class TMergePatientsPersistent;
class TObWindow;

class TObWindowLinks : public ILinkCommandHost, public IVddsLinkHost {
public:
    explicit TObWindowLinks(TObWindow& Window);
    ~TObWindowLinks() override;

    // See TLinkCommandDispatcher::ExecuteLinkCommand.
    bool ExecuteLinkCommand(const std::string& Text, bool CheckFields, int32_t& Result, std::string& Answer);
    // Every line of the text; the answer, when it asks for one, goes on the clipboard.
    void HandleLinkTextLines(const std::string& Text);
    std::string TakePendingTeeth() { return dispatcher_.TakePendingTeeth(); }
    // The search behind the bitewing command (TLinkCommandDispatcher::DoSearchPhotos, mode 1).
    void SearchBitewings(int32_t Flags) { dispatcher_.DoSearchPhotos({}, Flags, 1); }

    // ILinkCommandHost
    TLinkSettings LinkSettings() const override;
    bool IsDatabaseConnected() const override;
    bool IsDatabaseClosed() const override;
    void ReconnectDatabase() override;
    bool IsMainWindowBlocked() const override;
    bool IsPatientInUse() const override;
    void ReportPatientInUse(const std::string& Command) override;
    bool IsSending() const override;
    bool IsLinkTraceOn() const override;
    void AddLinkTrace(const std::string& Text) override;
    void IndentLinkTrace(int32_t Delta) override;
    void ApplyLinkRoles(const std::string& Names) override;
    bool HasReturnWindow() const override;
    void TakeForegroundAsReturnWindow() override;
    void SetReturnWindow(uint64_t Window) override;
    void PostQuit() override;
    void StartXrayAcquisition(int32_t Inform) override;
    void StartVideoCapture() override;
    std::array<std::string, 4> XrayInformNames() const override;
    void SetAdminLinkCfgFile(const std::string& FileName) override;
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
    bool UpdateStoredPatient(int32_t ClinicId, const std::string& LinkId,
                             const std::function<void(TPatientData&)>& Change) override;
    std::vector<const TPhotoData*> ListedImages() const override;
    void ClearComparisonView() override;
    int32_t ComparisonLayout() const override;
    void SetComparisonLayout(int32_t Layout) override;
    int32_t ComparisonWindowCount() const override;
    int32_t FilledComparisonWindows() const override;
    void ShowComparisonView() override;
    void PlaceInComparisonWindow(int32_t Index, const TPhotoData& Photo) override;
    void SelectFirstComparisonWindow() override;
    void StoreComparisonLayout() override;
    void WakeUpSmall(int32_t ViewMode, bool Show) override;
    std::optional<std::string> StoredPatientId(int32_t ClinicId, const std::string& LinkId) override;
    std::vector<std::pair<std::string, int32_t>> StoredImageClasses(int32_t ClinicId,
                                                                    const std::string& PatientId) override;
    std::string PatientFilesFolder(int32_t ClinicId, const std::string& LinkId) const override;
    std::string LinkImageData(const TPhotoData& Photo, bool Full, bool Stamp, bool Jpeg) override;
    void ShowImageSelection(int32_t Number, const std::string& Message) override;
    // The "Select images" dialog while it is open.
    Timageselectiondlg* ImageSelection() const { return imageSelection_; }
    // Runs a link text of a peer that takes the answer itself, getimage's image included: Handled
    // as ExecuteLinkCommand answers; the image with its tag when getimage handed one over.
    TLinkReply ExecuteLinkCommandForPeer(const std::string& Text);
    std::unique_ptr<TMergePatients> CreatePatientsMerge() override;
    void CenterOverMainWindow(QWidget& Window) override;

    // IVddsLinkHost: the VDDS-media link's commands on this window (the link learns of the window
    // while it exists).
    void WakeUpForVdds(bool BringToFront) override;
    std::string RunVddsLinkCommand(const std::string& Text, bool CheckFields) override;
    TLinkDateForms VddsLinkDateForms() const override { return LinkSettings().DateForms; }
    TObDbController* VddsStorage() const override;
    const TPatientData* VddsOpenPatient() const override { return OpenPatientRecord(); }
    bool OpenVddsImage(int32_t VNumber) override { return OpenImageNumber(VNumber); }

    // Undoes or completes a merge of patients that a run left unfinished; failures are logged.
    void FinishInterruptedMerge();

private:
    TInputFormMx* InputForm() const;
    std::unique_ptr<TMergePatientsPersistent> NewPatientsMerge(const std::string& FdbPath);

    TObWindow& window_;
    TLinkCommandDispatcher dispatcher_;
    QPointer<Timageselectiondlg> imageSelection_;
};

}  // namespace orbenta
