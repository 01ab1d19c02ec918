/*
 * Turns actions on patients and images into user-log records whose details are packed as
 * name=value lines. The logging functions build those details and pass them through Write or
 * WritePatient to the global LogStorage, which adds the version text and the pending result and
 * hands the record to the installed sink. While the user log is a database, program start and stop
 * go to the event-log sink instead. An entry without a sink is dropped silently. SetEventLog
 * belongs before SetUserLog, because SetUserLog writes the start entry at once.
 */
#include "foundation/log/LogFile.h"

#include "foundation/util/RecordKeys.h"
#include "platform/rtl/Format.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

std::unique_ptr<TObLogStorage> LogStorage = std::make_unique<TObLogStorage>();

namespace {

constexpr const char* kLineBreak = "\r\n";

// Leaves Reserved and Text empty, so whatever is particular to an event has to travel in extra.
void Write(int32_t kind, int32_t clinicId, const TLogPatient& patient, const TLogImage& image,
           const std::string& extra)
{
    if (LogStorage)
        LogStorage->WriteUserLog(kind, clinicId, "", patient.Key, patient.Id, image.Key, image.No, "", extra);
}

void WritePatient(int32_t kind, int32_t clinicId, const TLogPatient& patient, const std::string& extra = {})
{
    // The default image has an empty key and number 0, which marks the record as having no image.
    Write(kind, clinicId, patient, TLogImage{}, extra);
}

std::string Field(const char* key, const std::string& value)
{
    return Format("%s=%s", key, value);
}

std::string Fields(std::initializer_list<std::string> fields)
{
    std::string text;
    for (const std::string& field : fields) {
        // The break goes between fields, not after the last: TP=Rotation and ANG=90 give
        // "TP=Rotation", CR LF, "ANG=90".
        if (!text.empty()) text += kLineBreak;
        text += field;
    }
    return text;
}

// The other side of a move or an id change: "<clinic>:<patient id>[:v<image no>]".
std::string OtherSide(int32_t clinicId, const std::string& patientId, const TLogImage* image)
{
    // Clinic 2, patient id "4711" and image 5 give "2:4711:v5"; a null image gives "2:4711".
    std::string text = Format("%d:%s", clinicId, patientId);
    if (image) text += Format(":v%d", image->No);
    return text;
}

std::string MailMethodName(int32_t method, bool byCtakt)
{
    // Checked first, so the method number is ignored for a message sent this way. Otherwise an
    // unlisted number stays visible in the log, 7 as "?7?".
    if (byCtakt) return "ctakt";
    switch (method) {
    case 0: return "mapi";
    case 1: return "direct";
    case 2: return "Iemail";
    case 3: return "outlook";
    default: return Format("?%d?", method);
    }
}

}  // namespace

// The numbers 5, 11 and 13 have no constant and end in the default branch like any other unlisted
// value, so 5 gives "Unknown 5".
std::string UserLogKindName(int32_t Kind)
{
    switch (Kind) {
    case ulkRestruct: return "RESTRUCT";
    case ulkReindex: return "REINDEX";
    case ulkRepair: return "REPAIR";
    case ulkAddPatient: return "ADDPAT";
    case ulkDeletePatient: return "DELPAT";
    case ulkAddImage: return "ADDIMG";
    case ulkImportImage: return "IMPORTIMG";
    case ulkExportImage: return "EXPORTIMG";
    case ulkImageChange: return "IMGIERCHG";
    case ulkDeleteImage: return "DELIMG";
    case ulkVideoAcquisition: return "VIDACQ";
    case ulkMoveFromImage: return "MOVEFROMIMG";
    case ulkMoveToImage: return "MOVETOIMG";
    case ulkSelectRole: return "SELECTROLE";
    case ulkActivated: return "ACTIVATED";
    case ulkDeviceReconfig: return "DEVRECONFIG";
    case ulkAppStart: return "APPSTART";
    case ulkAppStop: return "APPSTOP";
    case ulkRoleOverride: return "ROLEOVERRIDE";
    case ulkOpenPatient: return "OPENPAT";
    case ulkClosePatient: return "CLOSEPAT";
    case ulkPatientIdChangeFrom: return "PATIDCHANGEFROM";
    case ulkPatientIdChangeTo: return "PATIDCHANGETO";
    default: return Format("Unknown %d", Kind);
    }
}

// --- TObLogStorage --------------------------------------------------------------------------

void TObLogStorage::SetUserLog(IntfPtr<IObUserLog> Sink, const std::string& VersionText)
{
    if (!Sink) throw EInvalidParameters("TObLogStorage.SetUserLogIntf: UserLogIntf must be valid");
    userLog_ = std::move(Sink);
    versionText_ = VersionText;
    // Must follow both assignments: the start entry is written through the global LogStorage and
    // uses the sink and version text stored there. If the new sink is a database log and no
    // event-log sink is set yet, the start event is lost.
    LogProgramStart();
}

// Without a sink IsDatabaseLog is false, so a later LogProgramClose takes the record branch and
// writes nothing. Call LogProgramClose before this.
void TObLogStorage::ClearUserLog()
{
    userLog_.reset();
    versionText_.clear();
}

void TObLogStorage::SetEventLog(IntfPtr<IObEventLog> Sink)
{
    if (!Sink) throw EInvalidParameters("TObLogStorage.SetEventLogIntf: EventLogIntf must be valid");
    eventLog_ = std::move(Sink);
}

bool TObLogStorage::IsDatabaseLog() const
{
    // Asks the sink on each call, so the answer follows a change of sink; without one it is false.
    return userLog_ && userLog_->IsDatabaseLog();
}

void TObLogStorage::WriteUserLog(int32_t Kind, int32_t ClinicId, const std::string& Reserved,
                                 const std::string& PatientKey, const std::string& PatientId,
                                 const std::string& ImageKey, int32_t ImageNo, const std::string& Text,
                                 const std::string& Extra)
{
    if (userLog_) {
        TUserLogRecord record;
        record.Kind = Kind;
        record.ClinicId = ClinicId;
        record.Reserved = Reserved;
        record.PatientKey = PatientKey;
        record.PatientId = PatientId;
        record.ImageKey = ImageKey;
        record.ImageNo = ImageNo;
        record.Text = Text;
        record.Extra = Extra;
        record.State = pendingState_;
        record.ErrorText = pendingError_;
        record.VersionText = versionText_;
        record.Source = 1;
        userLog_->WriteRecord(record);
    }
    // Runs even when there was no sink to write to, so that a pending result cannot end up on a
    // later, unrelated record.
    ResetPendingResult();
}

void TObLogStorage::WriteEvent(const std::string& Text, int32_t Type, int32_t EventId, int32_t Category)
{
    if (eventLog_) eventLog_->WriteEvent(Text, Type, EventId, Category);
    // An event consumes the pending result too, although neither its state nor its error text is
    // passed on to the event log.
    ResetPendingResult();
}

void TObLogStorage::WriteEventStrings(const std::vector<std::string>& Strings, int32_t EventId, int32_t Category,
                                      int32_t Type)
{
    if (eventLog_) eventLog_->WriteEventStrings(Strings, EventId, Category, Type);
    ResetPendingResult();
}

void TObLogStorage::ResetPendingResult()
{
    pendingState_ = ulsNone;
    pendingError_.clear();
}

// --- Logging functions ----------------------------------------------------------------------

void LogProgramStart()
{
    if (!LogStorage) return;
    // The two branches exclude each other: the start is noted either as an event or as a record.
    // Clinic 0 and an empty patient mark the record as belonging to neither.
    if (LogStorage->IsDatabaseLog()) {
        LogStorage->WriteEventStrings({LogStorage->VersionText(), ExecutablePath()}, 1001, 1, etSuccess);
        return;
    }
    WritePatient(ulkAppStart, 0, {}, Field("File", ExecutablePath()));
}

void LogProgramClose()
{
    if (!LogStorage) return;
    if (LogStorage->IsDatabaseLog()) {
        // The type is the second argument here but the last one in WriteEventStrings. All of them
        // are int32_t, so the compiler does not notice a swap.
        LogStorage->WriteEvent("", etSuccess, 1002, 1);
        return;
    }
    WritePatient(ulkAppStop, 0, {});
}

void LogPatientAdded(int32_t ClinicId, const TLogPatient& Patient)
{
    WritePatient(ulkAddPatient, ClinicId, Patient);
}

void LogPatientDeleted(int32_t ClinicId, const TLogPatient& Patient)
{
    WritePatient(ulkDeletePatient, ClinicId, Patient);
}

void LogPatientOpened(int32_t ClinicId, const TLogPatient& Patient)
{
    WritePatient(ulkOpenPatient, ClinicId, Patient);
}

void LogPatientClosed(int32_t ClinicId, const TLogPatient& Patient)
{
    WritePatient(ulkClosePatient, ClinicId, Patient);
}

void LogImageInsert(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image)
{
    Write(ulkAddImage, ClinicId, Patient, Image, "");
}

void LogImageDeleted(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image)
{
    Write(ulkDeleteImage, ClinicId, Patient, Image, "");
}

void LogFileExport(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image, const std::string& FileName,
                   bool Filtered)
{
    // The file name is put in quotes here, while LogFileImport writes FN without them. For a.jpg
    // with Filtered set the lines are TP=file, FN="a.jpg" and FLT=1.
    Write(ulkExportImage, ClinicId, Patient, Image,
          Format("%s=%s%s%s=\"%s\"%s%s=%d", "TP", "file", kLineBreak, "FN", FileName, kLineBreak, "FLT",
                 Filtered ? 1 : 0));
}

void LogClipboardExport(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image)
{
    // Clipboard, print, drag, mail and file exports share one kind; a reader of the log tells them
    // apart by TP alone.
    Write(ulkExportImage, ClinicId, Patient, Image, Field("TP", "clipboard"));
}

void LogPrint(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image)
{
    Write(ulkExportImage, ClinicId, Patient, Image, Field("TP", "print"));
}

void LogOleDrag(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image)
{
    Write(ulkExportImage, ClinicId, Patient, Image, Field("TP", "OleDrag"));
}

void LogMailExport(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image, int32_t SendMode,
                   int32_t MailMethod, bool ByCtakt)
{
    std::string extra = Field("TP", "mail");
    // A mode other than 0, 1 or 4 adds neither FM nor FLT. Mode 4 with method 1 gives TP=mail,
    // FM=singlefiles, FLT=1 and MD=direct.
    if (SendMode == 0 || SendMode == 4)
        extra += kLineBreak + Field("FM", "singlefiles") + kLineBreak + Field("FLT", SendMode == 4 ? "1" : "0");
    else if (SendMode == 1)
        extra += kLineBreak + Field("FM", "obd");
    extra += kLineBreak + Field("MD", MailMethodName(MailMethod, ByCtakt));
    Write(ulkExportImage, ClinicId, Patient, Image, extra);
}

void LogRotation(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image, int32_t Angle)
{
    // Rotation and both mirrorings are image changes, told apart by TP. The angle is written as
    // passed, sign included: -90 gives ANG=-90.
    Write(ulkImageChange, ClinicId, Patient, Image,
          Fields({Field("TP", "Rotation"), Field("ANG", Format("%d", Angle))}));
}

void LogMirrorX(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image)
{
    Write(ulkImageChange, ClinicId, Patient, Image, Field("TP", "MirrorX"));
}

void LogMirrorY(int32_t ClinicId, const TLogPatient& Patient, const TLogImage& Image)
{
    Write(ulkImageChange, ClinicId, Patient, Image, Field("TP", "MirrorY"));
}

void LogDroppedFiles(int32_t ClinicId, const TLogPatient& Patient)
{
    // Import records name the patient but no image, so their image number is 0. For dropped files
    // the file names are not recorded either.
    WritePatient(ulkImportImage, ClinicId, Patient, Field("TP", "WMDROPFILES"));
}

void LogFileImport(int32_t ClinicId, const TLogPatient& Patient, const std::string& FileName)
{
    WritePatient(ulkImportImage, ClinicId, Patient, Fields({Field("TP", "file"), Field("FN", FileName)}));
}

void LogWiaImport(int32_t ClinicId, const TLogPatient& Patient, const std::string& Device,
                  const std::string& DeviceImageId)
{
    WritePatient(ulkImportImage, ClinicId, Patient,
                 Fields({Field("TP", "wia"), Field("SRC", Device), Field("ID2", DeviceImageId)}));
}

void LogXrayAcquisition(int32_t ClinicId, const TLogPatient& Patient, const std::string& Device)
{
    WritePatient(ulkImportImage, ClinicId, Patient, Fields({Field("TP", "xray"), Field("DEV", Device)}));
}

void LogTwainImport(int32_t ClinicId, const TLogPatient& Patient, const std::string& TwainSource)
{
    WritePatient(ulkImportImage, ClinicId, Patient, Fields({Field("TP", "twain"), Field("SRC", TwainSource)}));
}

void LogAcquisition(int32_t ClinicId, const TLogPatient& Patient, const std::string& Module, const std::string& Device)
{
    // Uses the kind ulkActivated, not the import kind, and has no TP field.
    WritePatient(ulkActivated, ClinicId, Patient, Fields({Field("MOD", Module), Field("DEV", Device)}));
}

void LogVideoStart()
{
    WritePatient(ulkVideoAcquisition, 0, {});
}

void LogMoveImage(int32_t SourceClinicId, const TLogPatient& SourcePatient, const TLogImage& SourceImage,
                  int32_t TargetClinicId, const TLogPatient& TargetPatient, const TLogImage& TargetImage)
{
    // Moving image 3 of patient A in clinic 1 to image 8 of patient B in clinic 2 writes
    // ID2=2:B:v8 here and ID2=1:A:v3 in the second record, so the move can be followed from either
    // patient.
    Write(ulkMoveFromImage, SourceClinicId, SourcePatient, SourceImage,
          Field("ID2", OtherSide(TargetClinicId, TargetPatient.Id, &TargetImage)));
    Write(ulkMoveToImage, TargetClinicId, TargetPatient, TargetImage,
          Field("ID2", OtherSide(SourceClinicId, SourcePatient.Id, &SourceImage)));
}

void LogPatientIdChange(int32_t ClinicId, const std::string& OldId, const std::string& NewId)
{
    // The ids arrive as keys. Each record keeps the raw key as patient key and the converted text
    // as display id, and ID2 uses the converted text too.
    const std::string oldId = IdKeyToStr(OldId);
    const std::string newId = IdKeyToStr(NewId);
    WritePatient(ulkPatientIdChangeFrom, ClinicId, {OldId, oldId}, Field("ID2", OtherSide(ClinicId, newId, nullptr)));
    WritePatient(ulkPatientIdChangeTo, ClinicId, {NewId, newId}, Field("ID2", OtherSide(ClinicId, oldId, nullptr)));
}

void LogLinkId(int32_t ClinicId, const TLogPatient& Patient, const std::string& LinkId)
{
    WritePatient(ulkLinkId, ClinicId, Patient, Field("LI", LinkId));
}

}  // namespace orbenta
