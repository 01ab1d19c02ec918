// A main window for the link dispatcher's tests: a practice's stored patients by link ID, and a
// record of what the window was asked to do.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/merge/MergeErrors.h"
#include "exchange/merge/MergePatients.h"
#include "links/command/LinkCommandDispatcher.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"

namespace orbenta::linktest {

// A practice's stored patients by link ID and what the window was asked to do.
class TRecordingHost : public ILinkCommandHost {
public:
    TLinkSettings Settings;
    bool Connected = true;
    bool PatientLinks = true;
    int32_t Clinic = 1;
    int32_t View = 0;
    std::map<std::string, std::unique_ptr<TPatientData>> Stored;
    std::unique_ptr<TPatientData> Open;
    std::vector<std::string> Calls;
    std::vector<std::string> Errors;
    // The answers of the two questions, and what they were shown.
    bool TakeNewFields = false;
    bool TakeNewText = false;
    std::vector<std::string> Asked;
    // Run while a patient opens, as a modal loop of the window would.
    std::function<void()> DuringOpen;

    bool Closed = false;
    bool Blocked = false;
    bool InUse = false;
    bool Sending = false;
    bool Tracing = false;
    std::vector<std::string> Trace;
    int32_t Indent = 0;
    bool ReturnWindowHeld = true;
    std::array<std::string, 4> Informs;

    TLinkSettings LinkSettings() const override { return Settings; }
    bool IsDatabaseConnected() const override { return Connected; }
    bool IsDatabaseClosed() const override { return Closed; }
    void ReconnectDatabase() override
    {
        Calls.push_back("reconnect");
        Closed = false;
    }
    bool IsMainWindowBlocked() const override { return Blocked; }
    bool IsPatientInUse() const override { return InUse; }
    void ReportPatientInUse(const std::string& Command) override { Calls.push_back("in use: " + Command); }
    bool IsSending() const override { return Sending; }
    bool IsLinkTraceOn() const override { return Tracing; }
    void AddLinkTrace(const std::string& Text) override { Trace.push_back(std::string(Indent * 3, ' ') + Text); }
    void IndentLinkTrace(int32_t Delta) override { Indent += Delta; }
    void ApplyLinkRoles(const std::string& Names) override
    {
        if (!Names.empty()) Calls.push_back("roles " + Names);
    }
    bool HasReturnWindow() const override { return ReturnWindowHeld; }
    void TakeForegroundAsReturnWindow() override
    {
        Calls.push_back("return window taken");
        ReturnWindowHeld = true;
    }
    void SetReturnWindow(uint64_t Window) override
    {
        Calls.push_back("return window " + std::to_string(Window));
        ReturnWindowHeld = true;
    }
    void PostQuit() override { Calls.push_back("quit"); }
    void StartXrayAcquisition(int32_t Inform) override { Calls.push_back("xray " + std::to_string(Inform)); }
    void StartVideoCapture() override { Calls.push_back("video"); }
    std::array<std::string, 4> XrayInformNames() const override { return Informs; }
    void SetAdminLinkCfgFile(const std::string& FileName) override { Calls.push_back("admin cfg " + FileName); }
    int32_t DefaultClinicId() const override { return 1; }
    int32_t CurrentClinicId() const override { return Clinic; }
    bool GotoDentist(int32_t ClinicId) override
    {
        Calls.push_back("goto " + std::to_string(ClinicId));
        if (ClinicId != 1 && ClinicId != 2) return false;
        if (ClinicId != Clinic) Open.reset();
        Clinic = ClinicId;
        return true;
    }
    const TPatientData* OpenPatientRecord() const override { return Open.get(); }
    int32_t ViewMode() const override { return View; }
    void WakeUp(int32_t ViewMode, bool Show, bool) override
    {
        View = ViewMode;
        Calls.push_back("wake " + std::to_string(ViewMode) + (Show ? " shown" : " kept"));
    }
    bool UsesPatientLinks() const override { return PatientLinks; }
    std::optional<TDateTime> StoredPatientChangedDate(int32_t, const std::string& LinkId) override
    {
        const auto found = Stored.find(LinkId);
        if (found == Stored.end()) return std::nullopt;
        return found->second->ChangedDate;
    }
    bool OpenLinkedPatient(const std::string& LinkId, const TLinkOpenFlags& Flags) override
    {
        Calls.push_back("open " + LinkId + (Flags.ReportMissing ? " reporting" : ""));
        if (DuringOpen) DuringOpen();
        Open.reset();
        const auto found = Stored.find(LinkId);
        if (found == Stored.end()) return false;
        Open = std::make_unique<TPatientData>();
        Open->Assign(*found->second);
        Open->ViewLoaded = true;
        return true;
    }
    bool AddLinkedPatient(TPatientData& Patient) override
    {
        Calls.push_back("add " + Patient.PatientID + "/" + Patient.PatientSrcID);
        if (Patient.FirstName.empty() && Patient.LastName.empty()) return false;
        auto stored = std::make_unique<TPatientData>();
        stored->Assign(Patient);
        Stored[Patient.PatientSrcID] = std::move(stored);
        Open = std::make_unique<TPatientData>();
        Open->Assign(Patient);
        return true;
    }
    void ClosePatient(bool EndFullAccess) override
    {
        Calls.push_back(EndFullAccess ? "close ending full access" : "close");
        Open.reset();
    }
    void SetLinkFullAccess(bool On, const std::string&) override { Calls.push_back(On ? "full on" : "full off"); }
    void RecordWorkstationPatient() override { Calls.push_back("workstation"); }
    void WritePatientSyncFile() override { Calls.push_back("sync"); }
    std::unique_ptr<TMergePatients> CreatePatientsMerge() override
    {
        Calls.push_back("merge created");
        if (MakeMerge) return MakeMerge();
        throw EMergePatientsException("File database path not set", mpeFdbPathNotSet);
    }
    void CenterOverMainWindow(QWidget&) override { Calls.push_back("merge shown"); }
    // Makes the merge of mergepat; none: its creation fails with -1011.
    std::function<std::unique_ptr<TMergePatients>()> MakeMerge;
    bool OpenImageNumber(int32_t Number) override
    {
        Calls.push_back("image " + std::to_string(Number));
        return Number == 12;
    }
    bool ConfirmPatientUpdate(const TPatientData& Current, TPatientData& New) override
    {
        Asked.push_back("fields " + Current.FirstName + " -> " + New.FirstName);
        return TakeNewFields;
    }
    bool ConfirmTextUpdate(const std::string&, const std::vector<std::string>& CurrentLines,
                           const std::vector<std::string>& NewLines) override
    {
        Asked.push_back("text " + std::to_string(CurrentLines.size()) + " -> " + std::to_string(NewLines.size()));
        return TakeNewText;
    }
    bool UpdateOpenPatient(const std::function<void(TPatientData&)>& Change) override
    {
        Calls.push_back("update");
        Change(*Open);
        Stored[Open->PatientSrcID]->Assign(*Open);
        return true;
    }
    void ShowError(const std::string& Text) override { Errors.push_back(Text); }
    bool UpdateStoredPatient(int32_t ClinicId, const std::string& LinkId,
                             const std::function<void(TPatientData&)>& Change) override
    {
        Calls.push_back("update stored " + std::to_string(ClinicId) + " " + LinkId);
        if (UpdateFails) throw std::runtime_error("lock conflict");
        const auto found = Stored.find(LinkId);
        if (found == Stored.end()) return false;
        std::unique_ptr<TPatientData> patient = std::move(found->second);
        Stored.erase(found);
        Change(*patient);
        const std::string key = patient->PatientSrcID;
        Stored[key] = std::move(patient);
        return true;
    }
    bool UpdateFails = false;

    // The open patient's image list and the comparison view: the display ID each window shows.
    std::vector<std::unique_ptr<TPhotoData>> Images;
    int32_t Layout = 6;
    std::vector<std::string> Windows = std::vector<std::string>(4);
    TPhotoData& AddImage(int32_t Number, const std::string& Codes, TDateTime Created)
    {
        Images.push_back(TPhotoData::CreateFor("P", "I" + std::to_string(Number), Number, nullptr));
        Images.back()->ToothCodes = Codes;
        Images.back()->CreatedTime = Created;
        return *Images.back();
    }
    static int32_t WindowsOf(int32_t Layout) { return Layout == 1 ? 1 : Layout == 2 ? 2 : Layout == 8 ? 8 : 4; }
    std::vector<const TPhotoData*> ListedImages() const override
    {
        std::vector<const TPhotoData*> listed;
        if (Open)
            for (const auto& image : Images) listed.push_back(image.get());
        return listed;
    }
    void ClearComparisonView() override
    {
        Calls.push_back("clear view");
        Windows.assign(Windows.size(), "");
    }
    int32_t ComparisonLayout() const override { return Layout; }
    void SetComparisonLayout(int32_t Value) override
    {
        Calls.push_back("layout " + std::to_string(Value));
        Layout = Value;
        Windows.resize(static_cast<size_t>(WindowsOf(Value)));
    }
    int32_t ComparisonWindowCount() const override { return static_cast<int32_t>(Windows.size()); }
    int32_t FilledComparisonWindows() const override
    {
        int32_t filled = 0;
        for (const std::string& window : Windows) filled += window.empty() ? 0 : 1;
        return filled;
    }
    void ShowComparisonView() override { View = 0; }
    void PlaceInComparisonWindow(int32_t Index, const TPhotoData& Photo) override
    {
        Windows.at(static_cast<size_t>(Index)) = Photo.GetDisplayId();
    }
    void SelectFirstComparisonWindow() override { Calls.push_back("first window"); }
    void StoreComparisonLayout() override { Calls.push_back("layout stored"); }
    void WakeUpSmall(int32_t ViewMode, bool) override
    {
        View = ViewMode;
        Calls.push_back("wake small " + std::to_string(ViewMode));
    }
    std::optional<std::string> StoredPatientId(int32_t, const std::string& LinkId) override
    {
        const auto found = Stored.find(LinkId);
        if (found == Stored.end()) return std::nullopt;
        return found->second->PatientID;
    }
    // The tooth codes and pocket index of each stored image, and the patients' files folder.
    std::vector<std::pair<std::string, int32_t>> ImageClasses;
    std::string FilesFolder;
    std::vector<std::pair<std::string, int32_t>> StoredImageClasses(int32_t, const std::string&) override
    {
        return ImageClasses;
    }
    // What getimage asked for, as the image's bytes.
    std::string LinkImageData(const TPhotoData& Photo, bool Full, bool Stamp, bool Jpeg) override
    {
        if (Photo.ToothCodes == "broken") throw std::runtime_error("no decoder");
        return std::string(Jpeg ? "jpeg " : "dib ") + (Full ? "full " : "cached ") + (Stamp ? "stamped " : "") +
               Photo.GetDisplayId();
    }
    void ShowImageSelection(int32_t Number, const std::string& Message) override
    {
        Calls.push_back("selection " + std::to_string(Number) + " " + Message);
    }
    std::string PatientFilesFolder(int32_t ClinicId, const std::string& LinkId) const override
    {
        return FilesFolder.empty() ? std::string() : FilesFolder + "/" + std::to_string(ClinicId) + "/" + LinkId;
    }

    TPatientData& Store(const std::string& LinkId, const std::string& First, const std::string& Last)
    {
        auto patient = std::make_unique<TPatientData>();
        patient->DentistID = 1;
        patient->PatientID = "P" + LinkId;
        patient->PatientSrcID = LinkId;
        patient->FirstName = First;
        patient->LastName = Last;
        patient->ChangedDate = EncodeDate(2024, 5, 1);
        TPatientData& stored = *patient;
        Stored[LinkId] = std::move(patient);
        return stored;
    }
};

}  // namespace orbenta::linktest
