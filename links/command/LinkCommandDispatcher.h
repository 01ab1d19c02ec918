// The one road of every link text, whatever channel brought it (a "-link:" parameter file, the
// synchronisation file of two workstations, the automation object): ExecuteLinkCommand refuses a
// text while another runs, parses it and runs its command against the main window, which it
// reaches through ILinkCommandHost. The patient commands live here: openpat and closepat, and
// newpat, which opens the patient a practice program names and stores it first when it is new.
//
// Main thread only. The host's calls may run modal loops; a link text that arrives meanwhile is
// refused (not handled), and the caller may send it again. So is a patient command while the
// open patient is in use (IsPatientInUse).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "links/command/LinkCommand.h"
#include "model/records/PatientData.h"

namespace orbenta {

// The settings the patient commands read, as the host holds them.
struct TLinkSettings {
    int32_t StatusViewMode = 0;          // the status-view mode a patient opens in
    bool CenterCursorOnOpenPat = false;  // the cursor moves to the window's centre on a wake-up
    bool AutoUpdModPatData = true;       // a practice program's data is taken without asking
    bool SynchAutomaticWrite = false;    // EnableSynchWrite and SynchAutomaticWrite both on
    int32_t StartupSplitMode = 6;        // the split mode of a new patient
    int32_t DefDentition = 1;            // 0: a new patient shows the primary dentition
    bool NeedDentistID = false;          // a command must name its clinic (code 50)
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
    // Whether a window that works for the open patient is open (the X-ray input form, which files
    // its images under the patient it was opened for): the patient must not change meanwhile.
    virtual bool IsPatientInUse() const = 0;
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
};

class TLinkCommandDispatcher {
public:
    explicit TLinkCommandDispatcher(ILinkCommandHost& Host) : host_(Host) {}

    // Runs one link text. Handled is true when the text was a link text and its command ran
    // (also for a command this version does not know, which only logs). CheckFields lets newpat
    // reconcile an open patient's stored data with the link's; the synchronisation file passes
    // false. AnswerWanted is bit 0x1000 of code 10.
    bool ExecuteLinkCommand(const std::string& Text, int32_t& Result, std::string& Answer, bool CheckFields,
                            bool& AnswerWanted);

private:
    int32_t HandleOpenPat(const TLinkFields& Fields);
    int32_t HandleClosePat();
    int32_t HandleNewPat(const TLinkFields& Fields, bool CheckFields);
    int32_t ResolveLinkClinicId(const TLinkFields& Fields) const;
    bool OpenLinkedPatient(const TLinkFields& Fields, const std::string& LinkId, TLinkOpenFlags Flags);
    bool InsertLinkedPatient(const TLinkFields& Fields, TPatientData& Patient);
    void CheckLinkPatientFields(const TLinkFields& Fields, const TPatientData& Linked);
    bool AskMemoDifference(int32_t Label, const std::string& Current, const std::string& New);

    ILinkCommandHost& host_;
    bool busy_ = false;
};

// The patient record newpat builds from the link's fields, for the clinic: names, address and
// numbers cut to their stored lengths and trimmed, the birth date read in Forms (a value that is
// no date is reported through ShowError and counts as none), trailing empty lines of the notes
// and diagnosis removed.
std::unique_ptr<TPatientData> BuildLinkPatientData(const TLinkFields& Fields, int32_t ClinicId,
                                                   const TLinkSettings& Settings,
                                                   const std::function<void(const std::string&)>& ShowError);

// The text's lines (CR LF, CR or LF end a line), without the empty lines at its end.
std::vector<std::string> TextLinesWithoutTrailingEmpty(const std::string& Text);

}  // namespace orbenta
