// The audit trail of what users did with patients and images: one user-log record per event,
// written to the sink the database controller installed (a log table of the database, or monthly
// text files in the server's "Logs" folder), and the program's start and stop in the system's
// event log while the database log is in use.
//
// One log storage per module (LogStorage) holds the two sinks; every Log* function goes through
// it and does nothing while no storage or sink is set, so logging never interrupts the user's
// work. Records are written from the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/HvxClasses.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

// Raised by the constructors of the file log and the database log, and by the storage's setters.
OB_DECLARE_EXCEPTION(EFileLog, Exception);
OB_DECLARE_EXCEPTION(EDbLog, Exception);
OB_DECLARE_EXCEPTION(EInvalidParameters, Exception);

// Record kinds (the OP value of a file record).
enum TUserLogKind : int32_t {
    ulkRestruct = 1,
    ulkReindex = 2,
    ulkRepair = 3,
    ulkAddPatient = 4,
    ulkDeletePatient = 6,
    ulkAddImage = 7,
    ulkImportImage = 8,
    ulkExportImage = 9,
    ulkImageChange = 10,
    ulkDeleteImage = 12,
    ulkVideoAcquisition = 14,
    ulkMoveFromImage = 15,
    ulkMoveToImage = 16,
    ulkSelectRole = 17,
    ulkActivated = 18,
    ulkDeviceReconfig = 19,
    ulkAppStart = 20,
    ulkAppStop = 21,
    ulkRoleOverride = 22,
    ulkOpenPatient = 23,
    ulkClosePatient = 24,
    ulkPatientIdChangeFrom = 25,
    ulkPatientIdChangeTo = 26,
    ulkLinkId = 27,  // written as "Unknown 27": the kind has no name
};

// "ADDPAT", "APPSTART" ...; "Unknown <n>" for a kind without a name.
std::string UserLogKindName(int32_t Kind);

// Result states of a record.
inline constexpr int32_t ulsNone = 0;
inline constexpr int32_t ulsFailed = 1;
inline constexpr int32_t ulsSucceeded = 2;

// One user-log record as the storage hands it to a sink.
struct TUserLogRecord {
    int32_t Kind = 0;
    int32_t ClinicId = 0;
    std::string Reserved;    // always empty
    std::string PatientKey;  // a patient is involved when not empty
    std::string PatientId;   // the patient's display id
    std::string ImageKey;    // kept by the database log only
    int32_t ImageNo = 0;     // 0: no image
    std::string Text;
    std::string Extra;  // further fields, "NAME=VALUE" lines separated by CR LF
    int32_t State = ulsNone;
    std::string ErrorText;
    std::string VersionText;
    int32_t Source = 1;
};

struct IObUserLog : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{1F4A9FE6-E2BC-47AF-B937-B0D8A5EEB0AF}");
    virtual void WriteRecord(const TUserLogRecord& Record) = 0;
    virtual bool IsDatabaseLog() = 0;
};

// Event types, as the event log knows them.
inline constexpr int32_t etSuccess = 0;
inline constexpr int32_t etError = 1;
inline constexpr int32_t etWarning = 2;
inline constexpr int32_t etInformation = 4;
inline constexpr int32_t etAuditSuccess = 8;
inline constexpr int32_t etAuditFailure = 16;

struct IObEventLog : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{512C5C33-1A94-4D05-9D96-0C641433E7C0}");
    virtual void WriteEvent(const std::string& Text, int32_t Type, int32_t EventId, int32_t Category) = 0;
    virtual void WriteEventStrings(const std::vector<std::string>& Strings, int32_t EventId, int32_t Category,
                                   int32_t Type) = 0;
};

class TObLogStorage : public TObject {
public:
    // Raises EInvalidParameters "TObLogStorage.SetUserLogIntf: UserLogIntf must be valid" for an
    // empty Sink (the previous sink stays); stores both, then writes the program-start entry.
    void SetUserLog(IntfPtr<IObUserLog> Sink, const std::string& VersionText);
    void ClearUserLog();
    // Raises EInvalidParameters "TObLogStorage.SetEventLogIntf: EventLogIntf must be valid" for an
    // empty Sink.
    void SetEventLog(IntfPtr<IObEventLog> Sink);
    // The event-log sink; nullptr before one is set.
    IObEventLog* EventLog() const { return eventLog_.get(); }
    bool IsDatabaseLog() const;

    // Writes the record to the user-log sink when one is set, with the pending state and error
    // text, VersionText and Source 1; then resets the pending result.
    void WriteUserLog(int32_t Kind, int32_t ClinicId, const std::string& Reserved, const std::string& PatientKey,
                      const std::string& PatientId, const std::string& ImageKey, int32_t ImageNo,
                      const std::string& Text, const std::string& Extra);
    // Passed on to the event-log sink when one is set; then the pending result is reset.
    void WriteEvent(const std::string& Text, int32_t Type, int32_t EventId, int32_t Category);
    void WriteEventStrings(const std::vector<std::string>& Strings, int32_t EventId, int32_t Category, int32_t Type);

    const std::string& VersionText() const { return versionText_; }

private:
    void ResetPendingResult();

    std::string versionText_;
    IntfPtr<IObUserLog> userLog_;
    IntfPtr<IObEventLog> eventLog_;
    // No writer sets a result in this system: records carry state 0 and no error text.
    int32_t pendingState_ = ulsNone;
    std::string pendingError_;
};

// The module's log storage: exists from module start to module end, without sinks at first.
extern std::unique_ptr<TObLogStorage> LogStorage;

// What the logging functions record of a patient and an image.
struct TLogPatient {
    std::string Key;  // the internal record key
    std::string Id;   // the display id
};
struct TLogImage {
    std::string Key;
    int32_t No = 0;
};

// Kind 20 with "File=<program path>"; with the database log an event 1001 (category 1, type 0)
// with the texts VersionText and the program path instead of a record.
void LogProgramStart();
// Kind 21; with the database log an event 1002 (empty text, type 0, category 1) instead.
void LogProgramClose();
void LogPatientAdded(int32_t ClinicId, const TLogPatient& Patient);
void LogPatientDeleted(int32_t ClinicId, const TLogPatient& Patient);
void LogPatientOpened(int32_t ClinicId, const TLogPatient& Patient);
void LogPatientClosed(int32_t ClinicId, const TLogPatient& Patient);
void LogImageInsert(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image);
void LogImageDeleted(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image);
// TP=file, FN="<name>", FLT=0 or 1.
void LogFileExport(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image, const std::string& FileName,
                   bool Filtered);
void LogClipboardExport(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image);
void LogPrint(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image);
void LogOleDrag(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image);
// TP=mail; FM and FLT by SendMode (0 single files, 4 single files filtered, 1 "obd"); MD the way
// it was sent (ctakt, or by MailMethod: 0 mapi, 1 direct, 2 Iemail, 3 outlook, else "?<n>?").
void LogMailExport(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image, int32_t SendMode,
                   int32_t MailMethod, bool ByCtakt);
void LogRotation(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image, int32_t Angle);
void LogMirrorX(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image);
void LogMirrorY(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image);
void LogDroppedFiles(int32_t ClinicId, const TLogPatient& Patient);
void LogFileImport(int32_t ClinicId, const TLogPatient& Patient, const std::string& FileName);
void LogWiaImport(int32_t ClinicId, const TLogPatient& Patient, const std::string& Device,
                  const std::string& DeviceImageId);
void LogXrayAcquisition(int32_t ClinicId, const TLogPatient& Patient, const std::string& Device);
void LogTwainImport(int32_t ClinicId, const TLogPatient& Patient, const std::string& TwainSource);
void LogAcquisition(int32_t ClinicId, const TLogPatient& Patient, const std::string& Module, const std::string& Device);
void LogVideoStart();
// Two records: the source side (kind 15) naming the target in ID2, the target side (kind 16)
// naming the source.
void LogMoveImage(int32_t SourceClinicId, const TLogPatient& SourcePatient, const TLogImage& SourceImage,
                  int32_t TargetClinicId, const TLogPatient& TargetPatient, const TLogImage& TargetImage);
// Two records: kind 25 for the old id and kind 26 for the new one, each naming the other in ID2.
void LogPatientIdChange(int32_t ClinicId, const std::string& OldId, const std::string& NewId);
void LogLinkId(int32_t ClinicId, const TLogPatient& Patient, const std::string& LinkId);

}  // namespace orbenta
