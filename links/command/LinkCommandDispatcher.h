// The one road of every link text, whatever channel brought it (a "-link:" parameter file, the
// instance socket, the synchronisation file of two workstations, the automation object):
// ExecuteLinkCommand refuses a text while another runs or the window is blocked, parses it, traces
// it in the log window, applies the roles it names and runs its command against the main window,
// which it reaches through ILinkCommandHost: quit, setreturnwnd, openpat, closepat, newpat (which
// opens the patient a practice program names and stores it first when it is new), updatepat,
// newphoto, getxrayinfo, setadminlinkdllpath, mergepat and the image searches (searchphotos,
// searchphotoids, searchtstatus, LinkImageSearch.cpp); the other commands of the table answer -1
// until this version runs them.
//
// Main thread only. The host's calls may run modal loops; a link text that arrives meanwhile is
// refused (not handled), and the caller may send it again. So is a patient command while the
// open patient is in use (IsPatientInUse).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "links/command/LinkCommand.h"
#include "model/records/PatientData.h"

class QWidget;

namespace orbenta {

class TMergePatients;
class TPhotoData;

// The settings the patient commands read, as the host holds them.
struct TLinkSettings {
    int32_t StatusViewMode = 0;          // the status-view mode a patient opens in
    bool CenterCursorOnOpenPat = false;  // the cursor moves to the window's centre on a wake-up
    bool CenterCursorOnOpenPhoto = false;  // the same for newphoto
    bool AutoUpdModPatData = true;       // a practice program's data is taken without asking
    bool SynchAutomaticWrite = false;    // EnableSynchWrite and SynchAutomaticWrite both on
    int32_t StartupSplitMode = 6;        // the split mode of a new patient
    int32_t DefDentition = 1;            // 0: a new patient shows the primary dentition
    bool NeedDentistID = false;          // a command must name its clinic (code 50)
    bool ToothLinkOpenLargeMode = false;  // searchphotos with bit 0x100 keeps the normal window form
    bool OpenPatOnSearchTS = false;       // searchtstatus also opens the patient it is asked about
    // mergepat deletes patients: a practice program may ask for it only where this is switched on.
    bool AcceptMergePat = false;
    TLinkDateForms DateForms;
};

// How the host opens a patient by its link ID.
struct TLinkOpenFlags {
    bool OpenLastView = false;
    bool Show = true;
    bool RegisterAtWorkstation = true;
    bool SelectView = true;
    // Whether a patient that is not found is reported to the user; newpat stores it instead.
    bool ReportMissing = true;
};

// What the commands need of the main window and its storage.
class ILinkCommandHost {
public:
    virtual ~ILinkCommandHost() = default;

    virtual TLinkSettings LinkSettings() const = 0;
    // Whether a database is open to run patient commands on.
    virtual bool IsDatabaseConnected() const = 0;
    // Whether that connection has been closed (the server went away), and opening it again.
    virtual bool IsDatabaseClosed() const = 0;
    virtual void ReconnectDatabase() = 0;

    // Refusals: a dialog blocks the main window and the X-ray input form; the e-mail and export
    // selection is sending.
    virtual bool IsMainWindowBlocked() const = 0;
    virtual bool IsSending() const = 0;
    // Whether a window that works for the open patient is open (the X-ray input form, an import
    // dialog, a preparation window, ...: each stores under the patient it was opened for): the
    // patient must not change meanwhile.
    virtual bool IsPatientInUse() const = 0;
    // Tells the user (a line the user sees) that the named command was refused for that.
    virtual void ReportPatientInUse(const std::string& Command) = 0;

    // The trace in the log window: whether it is on (the window exists and "LogLink" is on), a
    // line, and the nesting depth of the lines that follow.
    virtual bool IsLinkTraceOn() const = 0;
    virtual void AddLinkTrace(const std::string& Text) = 0;
    virtual void IndentLinkTrace(int32_t Delta) = 0;

    // The roles a command names (code 40), for the role manager.
    virtual void ApplyLinkRoles(const std::string& Names) = 0;
    // The window the Back button returns to: whether one is held, taking the window in front, and
    // setting one (0: the window at the top of the stacking order).
    virtual bool HasReturnWindow() const = 0;
    virtual void TakeForegroundAsReturnWindow() = 0;
    virtual void SetReturnWindow(uint64_t Window) = 0;

    // Asks the window to end as a practice program's quit does (it may only close the patient).
    virtual void PostQuit() = 0;
    // Starts an X-ray acquisition with the inform (one the modules do not know: their default),
    // or the video capture; both after the command has returned.
    virtual void StartXrayAcquisition(int32_t Inform) = 0;
    virtual void StartVideoCapture() = 0;
    // The configuration names of the four inform slots; empty for a slot not configured.
    virtual std::array<std::string, 4> XrayInformNames() const = 0;
    // Keeps and writes the admin link configuration file.
    virtual void SetAdminLinkCfgFile(const std::string& FileName) = 0;
    // DentistID of section Dbase of the program ini (default 1): the clinic of a link without one.
    virtual int32_t DefaultClinicId() const = 0;
    virtual int32_t CurrentClinicId() const = 0;
    virtual bool GotoDentist(int32_t ClinicId) = 0;
    // The open patient's record; nullptr while none is open.
    virtual const TPatientData* OpenPatientRecord() const = 0;
    // The status-view mode the window shows.
    virtual int32_t ViewMode() const = 0;
    // Brings the window forward (when Show) in the normal window mode and the status-view mode.
    virtual void WakeUp(int32_t ViewMode, bool Show, bool CenterCursor) = 0;
    // Whether the database keys patients by their link ID.
    virtual bool UsesPatientLinks() const = 0;
    // The changed date of the stored patient with the link ID in the clinic; none when none is
    // stored.
    virtual std::optional<TDateTime> StoredPatientChangedDate(int32_t ClinicId, const std::string& LinkId) = 0;
    // Closes the open patient and opens the one with the link ID; false when it is not opened.
    virtual bool OpenLinkedPatient(const std::string& LinkId, const TLinkOpenFlags& Flags) = 0;
    // Stores the new patient of the current clinic and opens it; false when it is not stored.
    virtual bool AddLinkedPatient(TPatientData& Patient) = 0;
    virtual void ClosePatient(bool EndFullAccess) = 0;
    // Full access while the practice program drives the window (code 119: the status-bar text).
    virtual void SetLinkFullAccess(bool On, const std::string& Text) = 0;
    // Records the open patient as this workstation's.
    virtual void RecordWorkstationPatient() = 0;
    // Writes the synchronisation file for the open patient.
    virtual void WritePatientSyncFile() = 0;
    // Selects and opens the open patient's first image with the number; false without one.
    virtual bool OpenImageNumber(int32_t Number) = 0;

    // The "Update patient record" dialog with the open patient's (Current) and the link's (New)
    // values; true when the new values are to be taken, New then holding what the user confirmed
    // (only the social security number and its birth date can change).
    virtual bool ConfirmPatientUpdate(const TPatientData& Current, TPatientData& New) = 0;
    // The "Field difference" dialog for a text field; true when the new text is to be stored.
    virtual bool ConfirmTextUpdate(const std::string& Label, const std::vector<std::string>& CurrentLines,
                                   const std::vector<std::string>& NewLines) = 0;
    // Stores the open patient after Change has set its fields; on a failure the user may try
    // again or give up. False when given up.
    virtual bool UpdateOpenPatient(const std::function<void(TPatientData&)>& Change) = 0;
    // An error box with an OK button.
    virtual void ShowError(const std::string& Text) = 0;
    // The stored patient of the clinic with the link ID (by the database's link column where it
    // keys patients by link, else as the padded key) gets the fields Change sets and is stored with
    // the changed date now. False when the storage cannot read and update patients or holds no such
    // patient; raises what storing raises. A new PatientSrcID that Change sets is stored too (the
    // patient's key follows it where the database keys patients by it).
    virtual bool UpdateStoredPatient(int32_t ClinicId, const std::string& LinkId,
                                     const std::function<void(TPatientData&)>& Change) = 0;

    // The image searches. The images of the main window's image list, in list order.
    virtual std::vector<const TPhotoData*> ListedImages() const = 0;
    // The comparison view: its windows emptied, its layout (a layout number of the image area) and
    // the number of its windows, and how many of them hold an image.
    virtual void ClearComparisonView() = 0;
    virtual int32_t ComparisonLayout() const = 0;
    virtual void SetComparisonLayout(int32_t Layout) = 0;
    virtual int32_t ComparisonWindowCount() const = 0;
    virtual int32_t FilledComparisonWindows() const = 0;
    // The status view switches to the comparison view (mode 0) when it shows another.
    virtual void ShowComparisonView() = 0;
    // Makes window Index (from 0) current and opens the listed image in it.
    virtual void PlaceInComparisonWindow(int32_t Index, const TPhotoData& Photo) = 0;
    // After a search: the image of the first window (when it holds one) is selected in the image
    // list and that window made current.
    virtual void SelectFirstComparisonWindow() = 0;
    // Stores the open patient with the comparison layout (errors are not shown).
    virtual void StoreComparisonLayout() = 0;
    // WakeUp in the window's small form, the cursor left where it is.
    virtual void WakeUpSmall(int32_t ViewMode, bool Show) = 0;
    // The key of the clinic's stored patient with the link ID; none when none is stored.
    virtual std::optional<std::string> StoredPatientId(int32_t ClinicId, const std::string& LinkId) = 0;
    // The tooth codes and pocket index of every stored image of the patient.
    virtual std::vector<std::pair<std::string, int32_t>> StoredImageClasses(int32_t ClinicId,
                                                                            const std::string& PatientId) = 0;
    // The patient's folder of the file database (its folder of the clinic's file-database folder
    // named by the link ID); empty when there is none or the link ID is not one plain name that
    // stays inside the clinic's folder.
    virtual std::string PatientFilesFolder(int32_t ClinicId, const std::string& LinkId) const = 0;
    // getimage: the picture of an image of the open patient. Full: the stored image with its image
    // processing applied (Stamp: and the configured stamp); else the record's own picture (its
    // large thumbnail, else its thumbnail). Jpeg: a JPEG file image (a JPEG picture goes as it is),
    // else a packed DIB. Empty when there is none; raises what loading or converting raises.
    virtual std::string LinkImageData(const TPhotoData& Photo, bool Full, bool Stamp, bool Jpeg) = 0;
    // selectimages: the "Select images" dialog with the message, whose selection goes to the
    // practice program with the number; nothing when it is open already.
    virtual void ShowImageSelection(int32_t Number, const std::string& Message) = 0;

    // The merge of patients of mergepat, for the clinic's file database, the loaded CT drivers and
    // the open storage; raises what its creation raises.
    virtual std::unique_ptr<TMergePatients> CreatePatientsMerge() = 0;
    // Moves a window of a command to the middle of the main window.
    virtual void CenterOverMainWindow(QWidget& Window) = 0;
};

class TLinkCommandDispatcher {
public:
    explicit TLinkCommandDispatcher(ILinkCommandHost& Host);
    ~TLinkCommandDispatcher();

    // Runs one link text, in the ANSI code page. Handled is true when the text was a link text
    // and its command ran (also for a command not in the table, which only logs). A text that is
    // refused (busy, blocked, no database, not valid in its code page) is not handled and Answer
    // says why. CheckFields lets newpat reconcile an open patient's stored data with the link's;
    // the synchronisation file passes false. AnswerWanted is bit 0x1000 of code 10.
    bool ExecuteLinkCommand(const std::string& Text, int32_t& Result, std::string& Answer, bool CheckFields,
                            bool& AnswerWanted);

    // Runs every line of a text (a CR ends a line, CR LF is one break) as a clipboard text runs:
    // the answer holds LinkAnswerPrefix and a line for every handled command that wanted one. None
    // when no line was handled or no handled line wanted an answer.
    std::optional<std::string> ExecuteLinkLines(const std::string& Text, bool CheckFields);

    // Code 50 as a number; 0 when missing or negative.
    static int32_t GetLinkClinicId(const TLinkFields& Fields);
    // GetLinkClinicId, or the workstation's clinic when that is 0.
    int32_t ResolveLinkClinicId(const TLinkFields& Fields) const;
    // Full access while the practice program drives the window, with code 119 as status-bar text.
    void EnableLinkFullAccess(const TLinkFields& Fields);
    void DisableLinkFullAccess();
    // Opens the patient with the link ID with full access (which ends again when it fails).
    bool OpenLinkedPatient(const TLinkFields& Fields, const std::string& LinkId, TLinkOpenFlags Flags);
    // Stores the patient and opens it with full access (which ends again when it fails).
    bool InsertLinkedPatient(const TLinkFields& Fields, TPatientData& Patient);

    // Fills the comparison view with the open patient's images whose tooth codes match Text (flags
    // of searchphotos' code 10); Mode 1 places the newest bitewing images instead.
    void DoSearchPhotos(const std::string& Text, int32_t Flags, int32_t Mode);

    // Where getimage hands its image (the peer that sent the running text, with the tag of code 13).
    // A channel that can carry one sets it for the one text it runs; without it getimage refuses.
    using TImageReply = std::function<void(uint32_t Tag, const std::string& Data)>;
    void SetImageReply(TImageReply Reply) { imageReply_ = std::move(Reply); }
    const TImageReply& ImageReply() const { return imageReply_; }

    // Code 40 of the last command other than quit and setreturnwnd.
    const std::string& LinkRoleText() const { return linkRole_; }
    // The tooth positions (code 201) of the last newphoto that started an X-ray acquisition, for
    // the X-ray input form it opens, which takes them (they are cleared) when it opens.
    std::string TakePendingTeeth() { return std::exchange(pendingTeeth_, {}); }

private:
    bool Refused(const std::string& Name, std::string& Answer) const;
    bool RefusedPatientId(const TLinkFields& Fields, std::string& Answer);
    void Trace(const std::string& Text);
    int32_t RunCommand(const TLinkCommand& Command, std::string& Answer, bool CheckFields);
    int32_t HandleQuit();
    int32_t HandleSetReturnWnd(const TLinkFields& Fields);
    int32_t HandleOpenPat(const TLinkFields& Fields);
    int32_t HandleClosePat();
    int32_t HandleNewPat(const TLinkFields& Fields, bool CheckFields);
    int32_t HandleUpdatePat(const TLinkFields& Fields);
    int32_t HandleNewPhoto(const TLinkFields& Fields);
    int32_t HandleSearchPhotos(const TLinkFields& Fields);
    int32_t HandleSearchPhotoIds(const TLinkFields& Fields, std::string& Answer);
    int32_t HandleSearchTStatus(const TLinkFields& Fields, std::string& Answer);
    int32_t HandleGetImage(const TLinkFields& Fields, std::string& Answer);
    int32_t HandleSelectImages(const TLinkFields& Fields);
    void SearchNormalPhotos(const std::string& Text, int32_t Flags, int32_t Mode);
    void SearchBitewingPhotos(int32_t Flags);
    std::string StoredStatusMask(int32_t ClinicId, const std::string& PatientId, const std::string& LinkId);
    int32_t HandleGetXrayInfo(std::string& Answer);
    int32_t HandleSetAdminLinkDllPath(const TLinkFields& Fields, std::string& Answer);
    int32_t HandleMergePat(const TLinkFields& Fields, std::string& Answer);
    // Fills the template of code 400 with the texts of codes 401 to 410 and opens the letter.
    int32_t HandleWordLink(const TLinkFields& Fields);
    int32_t RunMergePat(TMergePatients& Merge, const TLinkFields& Fields);
    void CheckLinkPatientFields(const TLinkFields& Fields, const TPatientData& Linked);
    bool AskMemoDifference(int32_t Label, const std::string& Current, const std::string& New);

    ILinkCommandHost& host_;
    bool busy_ = false;
    std::string linkRole_;
    std::string pendingTeeth_;
    std::unique_ptr<TMergePatients> merge_;
    TImageReply imageReply_;
};

// The image getimage hands over: with bit 0x2 of its flags the first whose display ID is Key (any
// case), else the newest whose tooth codes begin with Key (any case; an empty key matches every
// image). None when none is.
const TPhotoData* FindLinkImage(const std::vector<const TPhotoData*>& Images, const std::string& Key, bool ByDisplayId);

// The patient record newpat builds from the link's fields, for the clinic: names, address and
// numbers cut to their stored lengths and trimmed, the birth date read in Forms (a value that is
// no date is reported through ShowError and counts as none), trailing empty lines of the notes
// and diagnosis removed.
std::unique_ptr<TPatientData> BuildLinkPatientData(const TLinkFields& Fields, int32_t ClinicId,
                                                   const TLinkSettings& Settings,
                                                   const std::function<void(const std::string&)>& ShowError);

// The source IDs of mergepat's code 301: split at "," and ";", blanks around each dropped (a
// command naming a longer one than a patient ID can be is refused); empty parts are left out.
std::vector<std::string> MergePatSourceIds(const std::string& Text);

// Whether an image's tooth codes match a search text, both compared in lower case: a text of two
// digits is a whole tooth code and matches only as a blank-separated word, any other text as a
// part of the codes; an empty text matches nothing.
bool LinkToothTextMatches(const std::string& Text, const std::string& ToothCodes);

// The number of files of a patient's file-database folder (not its ".vtx" notes), counted up to
// Limit; 0 when the folder does not exist.
int32_t CountPatientFiles(const std::string& Folder, int32_t Limit);

// The text's lines (CR LF, CR or LF end a line), without the empty lines at its end.
std::vector<std::string> TextLinesWithoutTrailingEmpty(const std::string& Text);

}  // namespace orbenta
