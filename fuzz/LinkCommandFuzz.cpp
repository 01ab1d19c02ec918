// Feeds arbitrary link texts to the link command dispatcher over a main window of its own that
// keeps one stored patient: no text may crash, leak or hang it, a patient it stores has the
// practice program's ID and names within their stored lengths, and a text never runs while
// another runs. The first byte picks the settings: the date forms the birth date is read in,
// whether the new data is taken without asking, whether the synchronisation file is written. The
// same text also runs as a clipboard text does, line by line, and its answer must be one.
#include <cstddef>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "exchange/merge/MergeErrors.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "links/command/LinkCommandDispatcher.h"
#include "foundation/lang/HvxLang.h"
#include "model/fields/ToothUtils.h"
#include "model/records/PhotoData.h"

using namespace orbenta;

namespace {

class TFuzzHost : public ILinkCommandHost {
public:
    explicit TFuzzHost(uint8_t Forms)
    {
        settings_.AutoUpdModPatData = (Forms & 1) != 0;
        settings_.SynchAutomaticWrite = (Forms & 2) != 0;
        settings_.DateForms.Locale.ShortDateFormat = (Forms & 4) != 0 ? "dd.mm.yy" : "yyyy-mm-dd";
        if ((Forms & 8) != 0) settings_.DateForms.LinkDateFormat = "m/d/yyyy";
        if ((Forms & 16) != 0) settings_.DateForms.LinkTimeFormat = "hh.nn";
        stored_.PatientSrcID = "K12";
        stored_.FirstName = "Anna";
        stored_.Street = "Main St 1";
        stored_.Notes = "note\r\n";
        images_[0] = TPhotoData::CreateFor("5", "I1", 1, nullptr);
        images_[0]->ToothCodes = "36 37";
        images_[1] = TPhotoData::CreateFor("5", "I2", 2, nullptr);
        images_[1]->ToothCodes = "bwl1 bwr2";
        images_[1]->Flags |= 1;
    }
    TLinkCommandDispatcher* Dispatcher = nullptr;

    TLinkSettings LinkSettings() const override { return settings_; }
    bool IsDatabaseConnected() const override { return true; }
    bool IsDatabaseClosed() const override { return false; }
    void ReconnectDatabase() override {}
    bool IsMainWindowBlocked() const override { return false; }
    bool IsPatientInUse() const override { return false; }
    void ReportPatientInUse(const std::string&) override {}
    bool IsSending() const override { return false; }
    // The trace runs too: its lines are made from every field.
    bool IsLinkTraceOn() const override { return true; }
    void AddLinkTrace(const std::string&) override {}
    void IndentLinkTrace(int32_t Delta) override
    {
        indent_ += Delta;
        if (indent_ < 0 || indent_ > 1) __builtin_trap();
    }
    void ApplyLinkRoles(const std::string&) override {}
    bool HasReturnWindow() const override { return false; }
    void TakeForegroundAsReturnWindow() override {}
    void SetReturnWindow(uint64_t) override {}
    void PostQuit() override {}
    void StartXrayAcquisition(int32_t) override {}
    void StartVideoCapture() override {}
    std::array<std::string, 4> XrayInformNames() const override { return {}; }
    void SetAdminLinkCfgFile(const std::string&) override {}
    int32_t DefaultClinicId() const override { return 1; }
    int32_t CurrentClinicId() const override { return clinic_; }
    bool GotoDentist(int32_t ClinicId) override
    {
        clinic_ = ClinicId;
        return ClinicId == 1;
    }
    const TPatientData* OpenPatientRecord() const override { return open_.get(); }
    int32_t ViewMode() const override { return view_; }
    void WakeUp(int32_t ViewMode, bool, bool) override
    {
        if (ViewMode < 0 || ViewMode > 8) __builtin_trap();
        view_ = ViewMode;
    }
    bool UsesPatientLinks() const override { return true; }
    std::optional<TDateTime> StoredPatientChangedDate(int32_t, const std::string& LinkId) override
    {
        if (LinkId != stored_.PatientSrcID) return std::nullopt;
        return stored_.ChangedDate;
    }
    bool OpenLinkedPatient(const std::string& LinkId, const TLinkOpenFlags&) override
    {
        Reenter();
        open_.reset();
        if (LinkId != stored_.PatientSrcID) return false;
        open_ = std::make_unique<TPatientData>();
        open_->Assign(stored_);
        open_->ViewLoaded = true;
        for (int32_t number : {1, 2}) {
            std::unique_ptr<TPhotoData> photo = TPhotoData::CreateFor("5", "I" + std::to_string(number), number, nullptr);
            photo->ToothCodes = number == 1 ? "36 37" : "bwl1";
            open_->Photos.AddPhoto(photo);
        }
        return true;
    }
    // The window refuses a patient without the practice program's ID, with a message.
    bool AddLinkedPatient(TPatientData& Patient) override
    {
        if (Patient.PatientSrcID.size() > 32 || Patient.FirstName.size() > 40 ||
            Patient.LastName.size() > 40 || Patient.Email.size() > 250 || Patient.Gender.size() > 2 ||
            Patient.Ssn.size() > 30)
            __builtin_trap();
        return false;
    }
    void ClosePatient(bool) override { open_.reset(); }
    void SetLinkFullAccess(bool, const std::string&) override {}
    void RecordWorkstationPatient() override {}
    void WritePatientSyncFile() override {}
    bool OpenImageNumber(int32_t) override { return false; }
    // The workstation does not allow mergepat here; were it asked, the merge could not be made.
    std::unique_ptr<TMergePatients> CreatePatientsMerge() override
    {
        throw EMergePatientsException("File database path not set", mpeFdbPathNotSet);
    }
    void CenterOverMainWindow(QWidget&) override {}
    bool ConfirmPatientUpdate(const TPatientData&, TPatientData&) override { return true; }
    bool ConfirmTextUpdate(const std::string&, const std::vector<std::string>&, const std::vector<std::string>&) override
    {
        return true;
    }
    bool UpdateOpenPatient(const std::function<void(TPatientData&)>& Change) override
    {
        Reenter();
        Change(*open_);
        stored_.Assign(*open_);
        return true;
    }
    void ShowError(const std::string&) override {}
    // updatepat writes only within the stored lengths, and changes the stored patient only.
    bool UpdateStoredPatient(int32_t, const std::string& LinkId,
                             const std::function<void(TPatientData&)>& Change) override
    {
        Reenter();
        if (LinkId != stored_.PatientSrcID) return false;
        Change(stored_);
        if (stored_.FirstName.size() > 40 || stored_.Email.size() > 250 || stored_.Gender.size() > 2 ||
            stored_.Ssn.size() > 30 || stored_.OrderNumber.size() > 200 || stored_.PatientSrcID.size() > 32)
            __builtin_trap();
        stored_.PatientSrcID = "K12";
        return true;
    }
    // The searches run over two images of the open patient and a view of up to eight windows.
    std::vector<const TPhotoData*> ListedImages() const override
    {
        if (!open_) return {};
        return {images_[0].get(), images_[1].get()};
    }
    void ClearComparisonView() override { filled_ = 0; }
    int32_t ComparisonLayout() const override { return layout_; }
    void SetComparisonLayout(int32_t Layout) override
    {
        if (Layout != 1 && Layout != 2 && Layout != 6 && Layout != 8 && Layout != 12) __builtin_trap();
        layout_ = Layout;
    }
    int32_t ComparisonWindowCount() const override { return layout_ == 8 ? 8 : 4; }
    int32_t FilledComparisonWindows() const override { return filled_; }
    void ShowComparisonView() override { view_ = 0; }
    void PlaceInComparisonWindow(int32_t Index, const TPhotoData&) override
    {
        if (Index < 0 || Index >= 8) __builtin_trap();
        ++filled_;
    }
    void SelectFirstComparisonWindow() override {}
    void StoreComparisonLayout() override {}
    void WakeUpSmall(int32_t ViewMode, bool) override
    {
        if (ViewMode < 0 || ViewMode > 8) __builtin_trap();
        view_ = ViewMode;
    }
    std::optional<std::string> StoredPatientId(int32_t, const std::string& LinkId) override
    {
        if (LinkId != stored_.PatientSrcID) return std::nullopt;
        return std::string("5");
    }
    std::vector<std::pair<std::string, int32_t>> StoredImageClasses(int32_t, const std::string&) override
    {
        return {{"36 bwl1", 3}};
    }
    // No file database here: the link ID never becomes a path.
    std::string PatientFilesFolder(int32_t, const std::string&) const override { return {}; }
    void ShowImageSelection(int32_t, const std::string&) override {}
    std::string LinkImageData(const TPhotoData&, bool, bool Stamp, bool Jpeg) override
    {
        return Jpeg ? std::string("\xFF\xD8") : Stamp ? "stamped" : "dib";
    }

    // A text handed in while one runs is refused.
    void Reenter()
    {
        if (Dispatcher == nullptr) return;
        int32_t result = 0;
        std::string answer;
        bool wanted = false;
        if (Dispatcher->ExecuteLinkCommand("%OBCMD%=closepat", result, answer, true, wanted)) __builtin_trap();
    }

private:
    TLinkSettings settings_;
    TPatientData stored_;
    std::unique_ptr<TPatientData> open_;
    int32_t clinic_ = 1;
    int32_t view_ = 0;
    int32_t indent_ = 0;
    std::array<std::unique_ptr<TPhotoData>, 2> images_;
    int32_t layout_ = 6;
    int32_t filled_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCoreTestDouble core;
    // A field difference names its field in the language's text.
    // searchtstatus counts tooth codes through the tooth table.
    static const bool texts = (testing_support::ActivateEnglishGlobTexts(), CreateToothUtilsGlb(*GlobalLangManager), true);
    (void)texts;
    // What the last input logged is of no use to this one, and kept it would grow without end.
    core.ClearRecords();
    if (size == 0) return 0;
    TFuzzHost host(data[0]);
    TLinkCommandDispatcher dispatcher(host);
    host.Dispatcher = &dispatcher;
    // getimage hands its image to the peer that asked: never an empty one.
    dispatcher.SetImageReply([](uint32_t, const std::string& Data) {
        if (Data.empty()) __builtin_trap();
    });
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    int32_t result = 0;
    std::string answer;
    bool wanted = false;
    for (const bool checkFields : {true, false}) dispatcher.ExecuteLinkCommand(text, result, answer, checkFields, wanted);
    if (const std::optional<std::string> lines = dispatcher.ExecuteLinkLines(text, true))
        if (!lines->starts_with(LinkAnswerPrefix)) __builtin_trap();
    return 0;
}
