/*
 * Runs the link commands that practice programs send, one text at a time or as a text of several
 * lines. ExecuteLinkCommand is the gate: it refuses a text while the program cannot serve it,
 * parses it, checks its patient IDs and hands it to RunCommand, which picks a handler by name. The
 * handlers do their work through the host and return a result number, some also an answer text.
 * State kept between calls is small: the busy flag, the link role, the teeth of a pending X-ray
 * and the running merge. Patient handlers turn full access on before opening or adding a patient
 * and withdraw it when that fails.
 */
#include "links/command/LinkCommandDispatcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "exchange/merge/MergeErrors.h"
#include "exchange/merge/MergePatients.h"
#include "exchange/merge/MergePatientsProgressForm.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/Processes.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "links/letters/LetterTemplate.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

void Log(const std::string& Text) { LogLink(Text, llInfo); }

std::string Trimmed(const std::string& Text) { return Trim(Text); }

// Shows milliseconds because newpat decides on a reload by a difference of one millisecond; a
// coarser stamp could log two equal times for a changed record.
std::string Stamp(TDateTime Value) { return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", Value); }

// Clears the busy flag on every way out of a command.
class TBusy {
public:
    // Sets the flag without testing it, so the caller must have found it clear first: a second
    // guard on the same flag would clear it while the outer command still runs.
    explicit TBusy(bool& Flag) : flag_(Flag) { flag_ = true; }
    ~TBusy() { flag_ = false; }
    // A copy would clear the flag at its own end, before the command is over.
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    bool& flag_;
};

// The text fields newpat compares with the open patient, in the order of the comparison, with the
// codes that carry them. A field whose code the link does not give is left as stored: a link that
// names only the patient must not empty the rest of the record.
struct TComparedText {
    // A pointer to member lets one table serve for reading, comparing and writing the same field
    // of different records.
    std::string TPatientData::*Field;
    // One of these codes is enough for the field to count as given.
    std::vector<int32_t> Codes;
};

const std::vector<TComparedText>& ComparedTexts()
{
    static const std::vector<TComparedText> texts = {
        {&TPatientData::FirstName, {101}}, {&TPatientData::LastName, {102}},  {&TPatientData::Ssn, {118, 113}},
        {&TPatientData::OrderNumber, {115}}, {&TPatientData::Street, {105}},  {&TPatientData::Zip, {106}},
        {&TPatientData::City, {107}},        {&TPatientData::Country, {108}}, {&TPatientData::Telephone, {109}},
        {&TPatientData::Fax, {110}},         {&TPatientData::Email, {111}},   {&TPatientData::Gender, {104}},
    };
    return texts;
}

// The fields updatepat writes, in its order: the code and how its value goes into the record.
struct TUpdatedField {
    int32_t Code;
    size_t MaxLen;  // 0: no limit, the value as it comes
    // Null marks the birth date, which is no string and goes through GetLinkDate instead.
    std::string TPatientData::*Field;
};

const std::vector<TUpdatedField>& UpdatedFields()
{
    static const std::vector<TUpdatedField> fields = {
        {101, 40, &TPatientData::FirstName}, {102, 40, &TPatientData::LastName}, {105, 40, &TPatientData::Street},
        {106, 40, &TPatientData::Zip},       {107, 40, &TPatientData::City},     {108, 40, &TPatientData::Country},
        {109, 40, &TPatientData::Telephone}, {110, 40, &TPatientData::Fax},      {111, 250, &TPatientData::Email},
        {103, 0, nullptr},                   {104, 2, &TPatientData::Gender},    {113, 30, &TPatientData::Ssn},
        {115, 200, &TPatientData::OrderNumber}, {112, 0, &TPatientData::Notes},  {116, 0, &TPatientData::Diagnose},
    };
    return fields;
}

// Presence alone counts: a code given with an empty value is given, which is how a link can ask
// for a field to be emptied. Field keys are decimal text, so 118 is looked up as "118".
bool Gives(const TLinkFields& Fields, const std::vector<int32_t>& Codes)
{
    for (const int32_t code : Codes)
        if (Fields.count(std::to_string(code)) != 0) return true;
    return false;
}


// Puts CR LF between the lines and none after the last: "a" and "b" give "a\r\nb", an empty list
// gives an empty text.
std::string JoinedLines(const std::vector<std::string>& Lines)
{
    std::string text;
    for (size_t i = 0; i < Lines.size(); ++i) text += (i == 0 ? "" : "\r\n") + Lines[i];
    return text;
}

// Joins a running merge to its progress form: Cancel aborts the merge, its progress is shown (at
// most one text every 300 ms). Owns neither.
class TMergeEvents {
public:
    // The handlers capture both objects by reference, so they may run only while the merge and the
    // form are both alive.
    TMergeEvents(TMergePatients& Merge, TMergePatientsProgressForm& Form)
    {
        Form.SetOnCancel([&Merge] { Merge.Abort(); });
        Merge.OnProgress = [&Form](const std::string& Message) { Form.ShowProgress(Message, false); };
        Merge.OnStateChange = [](uint8_t, uint8_t) {};
    }
};

}  // namespace

TLinkCommandDispatcher::TLinkCommandDispatcher(ILinkCommandHost& Host) : host_(Host) {}

// Defined here, where TMergePatients is a complete type, since the unique_ptr merge_ needs that to
// delete its object.
TLinkCommandDispatcher::~TLinkCommandDispatcher() = default;

// Splits at commas and semicolons, trims each part and drops the empty ones. "12,,34; " gives "12"
// and "34". Duplicates stay, in the order written.
std::vector<std::string> MergePatSourceIds(const std::string& Text)
{
    std::vector<std::string> ids;
    size_t begin = 0;
    // A begin equal to the length is still a turn, for the empty part after a final separator.
    // Without a further separator end becomes the length, so the next begin lies past it and the
    // loop ends.
    while (begin <= Text.size()) {
        const size_t end = std::min(Text.find_first_of(",;", begin), Text.size());
        const std::string id = Trimmed(Text.substr(begin, end - begin));
        if (!id.empty()) ids.push_back(id);
        begin = end + 1;
    }
    return ids;
}

// Only blank lines at the end go; those between texts stay. Memo texts that differ just in
// trailing line breaks therefore compare as equal.
std::vector<std::string> TextLinesWithoutTrailingEmpty(const std::string& Text)
{
    std::vector<std::string> lines = SplitTextLines(Text);
    while (!lines.empty() && Trimmed(lines.back()).empty()) lines.pop_back();
    return lines;
}

// Builds a new record from the fields alone, without looking at stored data; the caller owns it. A
// code the link leaves out becomes an empty text or a zero date, so the record must not overwrite
// a stored patient as it stands: CheckLinkPatientFields first puts the stored values back for
// missing codes.
std::unique_ptr<TPatientData> BuildLinkPatientData(const TLinkFields& Fields, int32_t ClinicId,
                                                   const TLinkSettings& Settings,
                                                   const std::function<void(const std::string&)>& ShowError)
{
    auto record = std::make_unique<TPatientData>();
    TPatientData& patient = *record;
    patient.DentistID = ClinicId;
    patient.PatientSrcID = GetLinkPatientId(Fields);
    const std::string source = GetLinkField(Fields, 114, 32);
    // Without code 114 the ID of code 100 takes its place, unpadded; a given source ID is padded
    // to the key form.
    patient.SrcPatientID = source.empty() ? patient.PatientSrcID : PadIdKey30(source);
    const auto text = [&](int32_t Code, size_t MaxLen) { return Trimmed(GetLinkField(Fields, Code, MaxLen)); };
    patient.FirstName = text(101, 40);
    patient.LastName = text(102, 40);
    patient.Ssn = text(118, 30);
    // The flag records that the number came from code 118. Code 113 is read only when 118 is
    // missing or blank, and then the flag stays false.
    patient.SsnFlag = !patient.Ssn.empty();
    if (patient.Ssn.empty()) patient.Ssn = text(113, 30);
    patient.OrderNumber = text(115, 30);
    patient.Street = text(105, 40);
    patient.Zip = text(106, 40);
    patient.City = text(107, 40);
    patient.Country = text(108, 40);
    patient.Telephone = text(109, 40);
    patient.Fax = text(110, 40);
    patient.Email = text(111, 250);
    // 0 means no date here; CheckLinkPatientFields relies on that to keep the stored birth date.
    patient.BirthDate = GetLinkDate(Fields, 103, 0, Settings.DateForms, ShowError);
    patient.Gender = text(104, 2);
    // Splitting and joining again gives the memo uniform CR LF breaks and no trailing blank lines,
    // the form AskMemoDifference expects of a new text.
    patient.Notes = JoinedLines(TextLinesWithoutTrailingEmpty(GetLinkField(Fields, 112)));
    patient.Diagnose = JoinedLines(TextLinesWithoutTrailingEmpty(GetLinkField(Fields, 116)));
    patient.LastView.SplitType = static_cast<uint8_t>(Settings.StartupSplitMode);
    patient.ShowChildStatus = Settings.DefDentition == 0;
    return record;
}

// The return value says whether the command was taken up, Result how it ended. Refusals for the
// program's state, an unreadable text or a patient in use return false with the reason in Answer;
// a text that is no link text returns false with an empty Answer. Exceptions of a handler pass
// through to the caller.
bool TLinkCommandDispatcher::ExecuteLinkCommand(const std::string& Text, int32_t& Result, std::string& Answer,
                                                bool CheckFields, bool& AnswerWanted)
{
    Result = 0;
    Answer.clear();
    AnswerWanted = false;
    // The log takes the program's text: bytes of another code page never reach it.
    const auto shown = [&Text] { return AnsiToUtf8(Text); };
    // Must come before the guard below: a command arriving while another runs would otherwise
    // clear the outer command's flag on leaving.
    if (busy_) {
        Answer = "Another link command is running";
        Log(Answer + ", refused: " + shown());
        return false;
    }
    // Held to the end of the function, so it also clears the flag when the reconnect or a handler
    // throws.
    const TBusy busy(busy_);
    if (host_.IsMainWindowBlocked()) {
        Answer = "A dialog of Orbenta is open";
        Log(Answer + ", link command refused: " + shown());
        return false;
    }
    if (host_.IsSending()) {
        Answer = "Orbenta is sending images";
        Log(Answer + ", link command refused: " + shown());
        return false;
    }
    if (!host_.IsDatabaseConnected()) {
        Answer = "Cannot link to Orbenta when the database is disconnected";
        Log(Answer);
        return false;
    }
    // A closed database, unlike a disconnected one, is no reason to refuse: it is opened again and
    // the command goes on. This has to happen before any handler reads patients.
    if (host_.IsDatabaseClosed()) {
        Log("Database is disconnected. Try to reconnect");
        host_.ReconnectDatabase();
        Log("Database is connected.");
    }
    const std::optional<TLinkCommand> command = ParseLinkText(Text);
    if (!command) return false;
    if (!command->EncodingError.empty()) {
        Answer = command->EncodingError;
        Log("Link command refused: " + Answer);
        return false;
    }
    // Needs the parsed name, because a few commands may run even while the open patient is in use.
    if (Refused(command->Name, Answer)) return false;
    Log("Link command: " + shown());
    // A faulty ID counts as handled with result 1, not as a text for somebody else. It is checked
    // before RunCommand, so no handler reads, opens or stores under such an ID.
    if (RefusedPatientId(command->Fields, Answer)) {
        Result = 1;
        return true;
    }
    // Read once and kept, so that the closing line and the outdent match the opening ones even if
    // the trace is switched during the command.
    const bool tracing = host_.IsLinkTraceOn();
    if (tracing) {
        host_.AddLinkTrace("begin link Command: '" + command->Name + command->FieldsText + "'");
        host_.IndentLinkTrace(1);
        host_.AddLinkTrace("Command: '" + command->Name + "'");
        host_.AddLinkTrace("parms: '" + command->FieldsText + "'");
        host_.AddLinkTrace("Field Count: " + std::to_string(command->Fields.size()));
        for (const auto& [code, value] : command->Fields) host_.AddLinkTrace("field " + code + "='" + value + "'");
    }
    // Refusals above leave this false. The bit is tested alone, so other flags may be set beside
    // it: 0x3000 asks for an answer and marks OEM text.
    AnswerWanted = (GetLinkFieldInt(command->Fields, 10) & LinkFlagAnswerWanted) != 0;
    // The trace ends also when a command fails with an exception, which goes on to the channel.
    struct TTraceEnd {
        ILinkCommandHost& Host;
        bool On;
        ~TTraceEnd()
        {
            if (!On) return;
            Host.IndentLinkTrace(-1);
            Host.AddLinkTrace("end link Command");
        }
    } traceEnd{host_, tracing};
    Result = RunCommand(*command, Answer, CheckFields);
    return true;
}

// Runs each line of a text as a command of its own and gathers the answers of those that ask for
// one. Only the start of the whole text is tested here; later lines that are no link text are
// skipped, as ExecuteLinkCommand returns false for them. None is returned when no line was handled
// or none wanted an answer.
std::optional<std::string> TLinkCommandDispatcher::ExecuteLinkLines(const std::string& Text, bool CheckFields)
{
    if (!IsLinkInfo(Text)) return std::nullopt;
    LogLink("Handling clipboard linkinfo. Len=" + std::to_string(Text.size()), llInfo);
    std::string answers = LinkAnswerPrefix;
    bool handled = false;
    // Any line that asks gets its answer: a text ending in a line break has an empty last line,
    // which asks for nothing, and its caller would wait for an answer that never comes.
    bool anyWanted = false;
    size_t begin = 0;
    while (begin <= Text.size()) {
        // A line ends at CR, with an LF right after it skipped; an LF alone does not end one. In
        // "A\r\nB" the first end is 1, the next begin 3, and the last line runs to the length 4.
        const size_t end = std::min(Text.find('\r', begin), Text.size());
        const std::string line = Text.substr(begin, end - begin);
        int32_t result = 0;
        std::string answer;
        bool wanted = false;
        // The call stands on the left of the "or": the other way round, the first handled line
        // would keep all later ones from running.
        handled = ExecuteLinkCommand(line, result, answer, CheckFields, wanted) || handled;
        if (handled && wanted) {
            AppendLinkAnswer(answers, result, answer);
            anyWanted = true;
        }
        begin = end + (end + 1 < Text.size() && Text[end + 1] == '\n' ? 2 : 1);
    }
    if (!handled || !anyWanted) return std::nullopt;
    return answers;
}

// While a window that works on the open patient is open that patient must stay: only the
// commands that touch no patient and no window run then.
bool TLinkCommandDispatcher::Refused(const std::string& Name, std::string& Answer) const
{
    if (!host_.IsPatientInUse() || Name == "getxrayinfo" || Name == "setreturnwnd" ||
        Name == "setadminlinkdllpath")
        return false;
    Answer = "The open patient is in use";
    Log("Link command refused while the open patient is in use: " + Name);
    host_.ReportPatientInUse(Name);
    return true;
}

// The patient IDs a command names (its patient, updatepat's old one, mergepat's sources): one the
// storage could not hold as it stands is refused, never cut to another patient's.
bool TLinkCommandDispatcher::RefusedPatientId(const TLinkFields& Fields, std::string& Answer)
{
    std::vector<std::string> ids;
    for (const int32_t code : {100, 300})
        if (const auto found = Fields.find(std::to_string(code)); found != Fields.end()) ids.push_back(found->second);
    // The source list is split before the check, since the length limit holds for one ID and a
    // list of several may well be longer. The same splitter serves the merge, so the IDs checked
    // are the IDs merged.
    if (const auto sources = Fields.find("301"); sources != Fields.end())
        for (const std::string& id : MergePatSourceIds(sources->second)) ids.push_back(id);
    for (const std::string& id : ids) {
        const std::string fault = LinkPatientIdFault(id);
        if (fault.empty()) continue;
        Answer = fault + ": " + id;
        Log("Link command refused: " + Answer);
        // The window is brought up before the message, in the view mode it already has.
        host_.WakeUp(host_.ViewMode(), true, false);
        host_.ShowError("Link-Error: " + Answer);
        return true;
    }
    return false;
}

void TLinkCommandDispatcher::Trace(const std::string& Text)
{
    if (host_.IsLinkTraceOn()) host_.AddLinkTrace(Text);
}

// Chooses the handler by the lower-case name. An unknown name is logged and gives 0, the same
// number many handlers give for success.
int32_t TLinkCommandDispatcher::RunCommand(const TLinkCommand& Command, std::string& Answer, bool CheckFields)
{
    const std::string& name = Command.Name;
    const TLinkFields& fields = Command.Fields;
    // These two come before the role, clinic and return window steps: they need no clinic, and
    // setreturnwnd must not first have the foreground window taken as the return window.
    if (name == "quit") return HandleQuit();
    if (name == "setreturnwnd") return HandleSetReturnWnd(fields);
    // Set anew for every command past this point; a command without code 40 applies an empty role
    // instead of inheriting the last one.
    linkRole_ = GetLinkField(fields, 40);
    host_.ApplyLinkRoles(linkRole_);
    // Tests the link's own clinic number, not the resolved one, because the default clinic would
    // hide that the caller gave none.
    if (host_.LinkSettings().NeedDentistID && GetLinkClinicId(fields) == 0) {
        host_.WakeUp(host_.ViewMode(), true, false);
        host_.ShowError("Link-Error: Need field DentistID for this operation:\r\n\"" + name + "\"");
        return 0;
    }
    // Only when no return window is known yet, so one named by setreturnwnd stays.
    if (!host_.HasReturnWindow()) host_.TakeForegroundAsReturnWindow();
    if (name == "openpat") return HandleOpenPat(fields);
    if (name == "closepat") return HandleClosePat();
    if (name == "newpat") return HandleNewPat(fields, CheckFields);
    if (name == "updatepat") return HandleUpdatePat(fields);
    if (name == "newphoto") return HandleNewPhoto(fields);
    if (name == "searchphotos") return HandleSearchPhotos(fields);
    if (name == "searchphotoids") return HandleSearchPhotoIds(fields, Answer);
    if (name == "searchtstatus") return HandleSearchTStatus(fields, Answer);
    if (name == "getxrayinfo") return HandleGetXrayInfo(Answer);
    if (name == "setadminlinkdllpath") return HandleSetAdminLinkDllPath(fields, Answer);
    if (name == "mergepat") return HandleMergePat(fields, Answer);
    if (name == "getimage") return HandleGetImage(fields, Answer);
    if (name == "selectimages") return HandleSelectImages(fields);
    if (name == "wordlink") return HandleWordLink(fields);
    Log("Link command not recognized: " + name);
    Trace("Link command not recognized: " + name);
    return 0;
}

// Fills a letter template with the link's texts and opens the new letter. Errors are shown to the
// user and not passed back: the result is 0 in each case.
int32_t TLinkCommandDispatcher::HandleWordLink(const TLinkFields& Fields)
{
    const std::string templateFile = GetLinkField(Fields, 400);
    TLetterTexts texts;
    // Codes 401 to 410 go to places 0 to 9; a missing code leaves an empty text in its place.
    for (int n = 1; n <= 10; ++n) texts[static_cast<size_t>(n - 1)] = GetLinkField(Fields, 400 + n);
    auto showError = [this](const std::string& Text) {
        host_.WakeUp(host_.ViewMode(), true, false);
        host_.ShowError(Text);
    };
    const std::string letter = NewLetterFileName(templateFile);
    std::vector<int> missing;
    try {
        missing = FillLetterTemplate(templateFile, texts, letter);
    } catch (const std::exception& e) {
        showError(e.what());
        return 0;
    }
    // A text that could not be placed is reported by its number, but the letter is still opened
    // with the rest.
    for (int n : missing) showError("WordLink: Error inserting Text at bookmark " + std::to_string(n) + ".");
    Log("wordlink: letter written: " + letter);
    // The desktop's program for the letter's type opens it.
    if (const int error = StartProcess(TProcessCommand{"xdg-open", {letter}}, {}))
        showError("WordLink: Error opening the letter:\r\n" + letter + "\r\n" + SysErrorMessage(error));
    return 0;
}

// A missing, unreadable or negative number counts as 0, meaning that the link names no clinic.
int32_t TLinkCommandDispatcher::GetLinkClinicId(const TLinkFields& Fields)
{
    return std::max(0, GetLinkFieldInt(Fields, 50));
}

// The clinic to work in: a link with code 50 set to 7 gives 7, one without it the host's default.
int32_t TLinkCommandDispatcher::ResolveLinkClinicId(const TLinkFields& Fields) const
{
    const int32_t clinic = GetLinkClinicId(Fields);
    return clinic > 0 ? clinic : host_.DefaultClinicId();
}

void TLinkCommandDispatcher::EnableLinkFullAccess(const TLinkFields& Fields)
{
    LogDevice("Enabling full Access", llInfo);
    host_.SetLinkFullAccess(true, GetLinkField(Fields, 119));
}

void TLinkCommandDispatcher::DisableLinkFullAccess()
{
    LogDevice("Disabling full Access", llInfo);
    host_.SetLinkFullAccess(false, {});
}

// Turns full access on with the link's code 119 before the host opens the patient, and withdraws
// it if that fails. After success it stays on for the opened patient. Show in Flags is overwritten
// from code 10, so a caller's own value has no effect.
bool TLinkCommandDispatcher::OpenLinkedPatient(const TLinkFields& Fields, const std::string& LinkId,
                                               TLinkOpenFlags Flags)
{
    EnableLinkFullAccess(Fields);
    Flags.Show = LinkShowsMainWindow(Fields);
    if (host_.OpenLinkedPatient(LinkId, Flags)) return true;
    DisableLinkFullAccess();
    return false;
}

bool TLinkCommandDispatcher::InsertLinkedPatient(const TLinkFields& Fields, TPatientData& Patient)
{
    EnableLinkFullAccess(Fields);
    // Without patient links the practice program's ID, padded, is itself the key; with them
    // PatientID is left as it was.
    if (!host_.UsesPatientLinks()) Patient.PatientID = PadIdKey30(Patient.PatientSrcID);
    if (host_.AddLinkedPatient(Patient)) return true;
    DisableLinkFullAccess();
    return false;
}

int32_t TLinkCommandDispatcher::HandleQuit()
{
    host_.PostQuit();
    return 0;
}

int32_t TLinkCommandDispatcher::HandleSetReturnWnd(const TLinkFields& Fields)
{
    // A window handle is an unsigned number of up to 64 bits.
    uint64_t window = 0;
    const std::string text = GetLinkField(Fields, 11);
    // Digits only, because strtoull would accept a sign and turn "-1" into the largest number. The
    // largest 64-bit value, 18446744073709551615, has 20 digits. Any other text gives 0.
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 20)
        window = std::strtoull(text.c_str(), nullptr, 10);
    host_.SetReturnWindow(window);
    return 0;
}

// Opens the patient of code 100 and then the image of code 200. The result is 0 only when both
// worked; an unknown clinic, a missing ID or a patient that cannot be opened gives 1.
int32_t TLinkCommandDispatcher::HandleOpenPat(const TLinkFields& Fields)
{
    if (!host_.GotoDentist(ResolveLinkClinicId(Fields))) return 1;
    std::string linkId = GetLinkPatientId(Fields);
    std::string image = PadIdKey20(GetLinkField(Fields, 200));
    StripStampSuffix(image);
    const TPatientData* open = host_.OpenPatientRecord();
    // The patient's last view comes along, as the window has always opened a linked patient.
    if (!linkId.empty() && (open == nullptr || linkId != open->PatientSrcID) &&
        !OpenLinkedPatient(Fields, linkId, TLinkOpenFlags{.OpenLastView = true}))
        linkId.clear();
    if (linkId.empty()) return 1;
    const TLinkSettings settings = host_.LinkSettings();
    if (settings.SynchAutomaticWrite) host_.WritePatientSyncFile();
    host_.WakeUp(settings.StatusViewMode, LinkShowsMainWindow(Fields), settings.CenterCursorOnOpenPat);
    return host_.OpenImageNumber(IdKeyToInt(image)) ? 0 : 1;
}

int32_t TLinkCommandDispatcher::HandleClosePat()
{
    host_.ClosePatient(true);
    return 1;
}

// Only the codes the command gives are written; an empty value clears its field.
int32_t TLinkCommandDispatcher::HandleUpdatePat(const TLinkFields& Fields)
{
    const int32_t clinic = ResolveLinkClinicId(Fields);
    const std::string linkId = GetLinkField(Fields, 300, 32);
    const TLinkSettings settings = host_.LinkSettings();
    std::string newLinkId;
    // The new ID counts only if it is given, not empty and different from the old one: 300 "A12"
    // with 100 "B7" renames the link to "B7", while a repeated "A12" changes nothing.
    const bool relinked = FindLinkField(Fields, 100, newLinkId, 32) && !newLinkId.empty() && newLinkId != linkId;
    // Handed to the host, which applies it to the stored record it finds for the old ID. It
    // touches only fields whose code is present, so FindLinkField is needed to tell an empty value
    // from a missing one.
    const auto change = [&](TPatientData& Patient) {
        for (const TUpdatedField& field : UpdatedFields()) {
            std::string value;
            if (!FindLinkField(Fields, field.Code, value, field.MaxLen)) continue;
            if (field.Field == nullptr)
                Patient.BirthDate =
                    GetLinkDate(Fields, field.Code, 0, settings.DateForms, [this](const std::string& Text) { host_.ShowError(Text); });
            else
                Patient.*field.Field = field.MaxLen == 0 ? value : Trimmed(value);
        }
        if (relinked) Patient.PatientSrcID = newLinkId;
    };
    try {
        // A missing patient is only logged, while an exception is also shown. The result is 1
        // either way.
        if (!host_.UpdateStoredPatient(clinic, linkId, change)) Log("updatepat: no stored patient " + linkId);
    } catch (const std::exception& e) {
        Log(std::string("updatepat: ") + e.what());
        host_.ShowError("Fatal error updating patient.");
    }
    return 1;
}

// Makes sure the right patient is open, then starts an X-ray or a video capture. Any failure on
// the way to the patient returns 1 before a device is started, so no image is taken for the wrong
// patient.
int32_t TLinkCommandDispatcher::HandleNewPhoto(const TLinkFields& Fields)
{
    if (!host_.GotoDentist(ResolveLinkClinicId(Fields))) return 1;
    std::string linkId = GetLinkPatientId(Fields);
    const int32_t flags = GetLinkFieldInt(Fields, 10);
    const int32_t index = GetLinkFieldInt(Fields, 11);
    const std::string teeth = GetLinkField(Fields, 201);
    int32_t inform = -1;
    // -1 stands for no choice: code 600 missing or no number.
    if (!TryStrToInt(GetLinkField(Fields, 600), inform)) inform = -1;
    Trace("do newphoto: '" + linkId + "', '" + teeth + "'");
    // Bit 0 of code 10 asks for the whole newpat path, which can add a patient who is not stored
    // yet. Without it the patient must exist.
    if ((flags & 1) != 0) {
        if (HandleNewPat(Fields, true) != 0) return 1;
    } else {
        const TPatientData* open = host_.OpenPatientRecord();
        if (!linkId.empty() && (open == nullptr || linkId != open->PatientSrcID) &&
            !OpenLinkedPatient(Fields, linkId, TLinkOpenFlags{}))
            linkId.clear();
        if (linkId.empty()) return 1;
        host_.WakeUp(1, LinkShowsMainWindow(Fields), host_.LinkSettings().CenterCursorOnOpenPhoto);
    }
    // Code 11 chooses the device: 0, which is also what a missing code gives, is the X-ray and 1
    // the video. Another number opens the patient and starts nothing.
    if (index == 0) {
        pendingTeeth_ = teeth;
        LogDevice("Inform index: " + std::to_string(inform), llInfo);
        host_.StartXrayAcquisition(inform);
    } else if (index == 1) {
        host_.StartVideoCapture();
    }
    return 0;
}

// The four names keep their places even when some are empty: "A", "", "C", "" give "A;;C;".
int32_t TLinkCommandDispatcher::HandleGetXrayInfo(std::string& Answer)
{
    const std::array<std::string, 4> names = host_.XrayInformNames();
    Answer = names[0] + ";" + names[1] + ";" + names[2] + ";" + names[3];
    return 0;
}

int32_t TLinkCommandDispatcher::HandleSetAdminLinkDllPath(const TLinkFields& Fields, std::string& Answer)
{
    // The link names the DLL, the page needs the file beside it: "/opt/x/link.dll" becomes
    // "/opt/x/link.ini", and that name is what gets checked.
    const std::string file = AdminLinkCfgFileOf(GetLinkField(Fields, 12));
    // The practice-link settings page edits the file it names: only an existing ini file of the
    // user's may be named, as through the automation object.
    if (!IsAcceptableAdminLinkCfgFile(file)) {
        Answer = "Not an existing .ini file: " + file;
        Log("setadminlinkdllpath refused: " + Answer);
        return -1;
    }
    host_.SetAdminLinkCfgFile(file);
    return 0;
}

int32_t TLinkCommandDispatcher::HandleMergePat(const TLinkFields& Fields, std::string& Answer)
{
    // Comes before the guard that resets merge_, or a refused second call would destroy the merge
    // still running.
    if (merge_) {
        Answer = "Already busy locking/merging";
        return mpeBusy;
    }
    if (!host_.LinkSettings().AcceptMergePat) {
        Answer = "The link command mergepat is not enabled on this workstation";
        Log("mergepat: " + Answer);
        Trace(Answer);
        return -1;
    }
    // The merge object lives for this command only, also when it fails.
    struct TMergeEnd {
        std::unique_ptr<TMergePatients>& Merge;
        ~TMergeEnd() { Merge.reset(); }
    } end{merge_};
    try {
        Log("mergepat: initializing merge");
        merge_ = host_.CreatePatientsMerge();
        return RunMergePat(*merge_, Fields);
    } catch (const EMergePatientsException& e) {
        Answer = e.Message;
        Log("mergepat: " + Answer);
        return e.ErrorCode;
    } catch (const std::exception& e) {
        Answer = e.what();
        Log("mergepat: " + Answer);
        return -1;
    }
}

// Runs one merge step under a progress form. Errors leave as exceptions, for HandleMergePat to
// turn into a result and an answer; the form goes away with this function, before the merge object
// does.
int32_t TLinkCommandDispatcher::RunMergePat(TMergePatients& Merge, const TLinkFields& Fields)
{
    const int32_t clinic = ResolveLinkClinicId(Fields);
    const std::string destination = GetLinkField(Fields, 100, 32);
    const std::string sources = GetLinkField(Fields, 301);
    int32_t action = GetLinkFieldInt(Fields, 302);
    // A missing or unreadable code 302 also reads as 0 and so means the full merge.
    if (action == 0) action = 1;
    Log(Format("mergepat: MergeAction=%d, ClinicID=%d, DestPatientID=%s, SrcPatientID=%s", action, clinic,
               destination, sources));
    TMergePatientsProgressForm form(nullptr);
    const TMergeEvents events(Merge, form);
    const std::vector<std::string> ids = MergePatSourceIds(sources);
    // Ends with 0 before the form is shown; this holds for each action, whether or not it uses the
    // list.
    if (ids.empty()) {
        Log("mergepat: No source patients");
        return 0;
    }
    Log("mergepat: executing merge");
    host_.CenterOverMainWindow(form);
    form.show();
    std::string key;
    switch (action) {
        case 1: Merge.MergePatients(clinic, destination, key, ids); break;
        case 2: Merge.LockPatients(clinic, ids); break;
        case 3: Merge.UnlockPatients(); break;
        case 4: Merge.ExecuteMerge(destination); break;
        default: throw Exception(Format("Invalid merge action %d", action));
    }
    Log("mergepat: merge done");
    return 0;
}

// Opens the link's patient, or adds one when none can be opened under that ID. A repeated command
// for the patient already shown ends early without reloading. The result is 0 when the patient is
// open or added and 1 when the clinic or the insertion failed.
int32_t TLinkCommandDispatcher::HandleNewPat(const TLinkFields& Fields, bool CheckFields)
{
    const TLinkSettings settings = host_.LinkSettings();
    const int32_t index = GetLinkFieldInt(Fields, 11);
    // Numbers 1 to 9 choose view modes 0 to 8, so 3 gives 2; a missing code or a number such as 12
    // falls back to the configured mode.
    const int32_t viewMode = index >= 1 && index <= 9 ? index - 1 : settings.StatusViewMode;
    // Taken before WakeUp is given the new mode; read afterwards, it could no longer show that the
    // view has to change.
    const int32_t previousMode = host_.ViewMode();
    host_.WakeUp(viewMode, LinkShowsMainWindow(Fields), settings.CenterCursorOnOpenPat);
    const int32_t clinic = ResolveLinkClinicId(Fields);
    const std::string linkId = GetLinkPatientId(Fields);

    const TPatientData* open = host_.OpenPatientRecord();
    // Each part must agree for the shortcut: same clinic, same patient, same view, and a view that
    // is really loaded. Taking it also skips the field comparison, even with CheckFields.
    if (open != nullptr && clinic == host_.CurrentClinicId() && linkId == open->PatientSrcID &&
        viewMode == previousMode && open->ViewLoaded) {
        const std::optional<TDateTime> stored = host_.StoredPatientChangedDate(clinic, linkId);
        const TDateTime changed = open->ChangedDate;
        // Dates count in days, and 86400000 is the number of milliseconds in one. Less than one
        // millisecond apart is the same time, which absorbs rounding of the fraction; 0.000001 day
        // is 86.4 ms and causes a reload, as does a missing stored date.
        if (stored && std::fabs(*stored - changed) * 86400000.0 < 1) {
            Log("Patient id is the same  ==> ignore (Changed date: " + Stamp(changed) + ")");
            return 0;
        }
        Log("Patient changed: reload (Changed date; ob:" + Stamp(changed) + ", db:" + Stamp(stored.value_or(0)) + ")");
    } else {
        Log("Dent id link: " + std::to_string(clinic));
        Log("Dent id current: " + std::to_string(host_.CurrentClinicId()));
        Log("Patient id link: " + linkId);
        Log("Patient link id current: " + (open != nullptr ? open->PatientSrcID : std::string()));
        Log("Svm link: " + std::to_string(viewMode));
        Log("Svm current: " + std::to_string(host_.ViewMode()));
        Log("Svm prev: " + std::to_string(previousMode));
    }

    if (!host_.GotoDentist(clinic)) return 1;
    // Built after the change of clinic, so that the record carries the clinic now current.
    const std::unique_ptr<TPatientData> record = BuildLinkPatientData(
        Fields, host_.CurrentClinicId(), settings, [this](const std::string& Text) { host_.ShowError(Text); });
    TPatientData& patient = *record;
    Log("newpat: Patient link ID (" + patient.PatientSrcID + ")");
    // ReportMissing is off because an unknown patient is no error here but the case in which one
    // is added. With an empty ID nothing is looked up.
    if (!patient.PatientSrcID.empty() &&
        OpenLinkedPatient(Fields, patient.PatientSrcID, TLinkOpenFlags{.OpenLastView = true, .ReportMissing = false})) {
        Log("newpat: Patient opened");
        if (CheckFields) {
            CheckLinkPatientFields(Fields, patient);
            Log("newpat: Patfields checked");
        }
        if (settings.SynchAutomaticWrite) host_.WritePatientSyncFile();
        Log("newpat: Synchronized");
        Log("newpat: photo opened");
        Log("newpat: PatientID opened");
        return 0;
    }
    Log("newpat: OpenPatient returned false");
    if (!InsertLinkedPatient(Fields, patient)) {
        Log("newpat: unable to insert patient");
        return 1;
    }
    Log("newpat: Patient inserted");
    host_.RecordWorkstationPatient();
    if (settings.SynchAutomaticWrite) host_.WritePatientSyncFile();
    Log("newpat: patient inserted");
    return 0;
}

// Compares the link's values with the open patient and writes the differences. Empty stored fields
// are filled without asking; replacing a stored value needs AutoUpdModPatData or the user's
// consent. Notes and diagnosis are decided separately, so declining one leaves the others
// possible.
void TLinkCommandDispatcher::CheckLinkPatientFields(const TLinkFields& Fields, const TPatientData& Linked)
{
    const TPatientData* open = host_.OpenPatientRecord();
    if (open == nullptr) return;
    const TLinkSettings settings = host_.LinkSettings();
    // A working copy, since Linked is still needed unchanged for the memo texts.
    TPatientData update;
    update.Assign(Linked);
    // Fields the link leaves out keep their stored values.
    for (const TComparedText& text : ComparedTexts())
        if (!Gives(Fields, text.Codes)) update.*text.Field = open->*text.Field;
    if (!Gives(Fields, {118, 113})) update.SsnFlag = open->SsnFlag;
    if (Linked.BirthDate == 0) update.BirthDate = open->BirthDate;

    bool changed = false;
    bool conflict = false;
    // A difference with nothing stored is a mere addition: fax "" to "555" sets changed only.
    // Replacing or emptying a stored value is a conflict, and after the first one further
    // comparing is needless, as the answer to it decides for all fields.
    const auto compare = [&](const std::string& Current, const std::string& New) {
        if (conflict || Current == New) return;
        changed = true;
        conflict = !Current.empty();
    };
    for (const TComparedText& text : ComparedTexts()) {
        compare(open->*text.Field, update.*text.Field);
        // The origin of the number may change while its text does not; that alone is written
        // without a question.
        if (text.Field == &TPatientData::Ssn && !conflict && open->SsnFlag != update.SsnFlag) changed = true;
    }
    // Dates are compared as the short date format shows them, so a difference it does not show is
    // none. No date gives an empty text, which lets a missing birth date be filled in like any
    // other empty field.
    const auto dateText = [&](TDateTime Value) {
        return Value == 0 ? std::string() : FormatDateTime(settings.DateForms.Locale.ShortDateFormat, Value,
                                                           settings.DateForms.Locale);
    };
    compare(dateText(open->BirthDate), dateText(update.BirthDate));
    // Overwrites changed: a refusal also drops the plain additions found before the conflict.
    if (conflict) changed = settings.AutoUpdModPatData || host_.ConfirmPatientUpdate(*open, update);

    const bool notes = AskMemoDifference(143, open->Notes, Linked.Notes);
    const bool diagnose = AskMemoDifference(1133, open->Diagnose, Linked.Diagnose);
    if (!changed && !notes && !diagnose) return;
    // Writes everything in one update. The whole table can be copied, because update holds the
    // stored values for each code the link left out.
    host_.UpdateOpenPatient([&](TPatientData& Patient) {
        if (changed) {
            for (const TComparedText& text : ComparedTexts()) Patient.*text.Field = update.*text.Field;
            Patient.SsnFlag = update.SsnFlag;
            Patient.BirthDate = update.BirthDate;
        }
        if (notes) Patient.Notes = Linked.Notes;
        if (diagnose) Patient.Diagnose = Linked.Diagnose;
    });
}

bool TLinkCommandDispatcher::AskMemoDifference(int32_t Label, const std::string& Current, const std::string& New)
{
    // An empty memo never clears the stored one by this path, whether the code was missing or
    // empty.
    if (New.empty()) return false;
    const std::vector<std::string> newLines = SplitTextLines(New);
    // Only the stored side is stripped here; BuildLinkPatientData has already done it for the new
    // text.
    const std::vector<std::string> currentLines = TextLinesWithoutTrailingEmpty(Current);
    // Nothing is lost by filling an empty memo, so nobody is asked.
    if (currentLines.empty() && !newLines.empty()) return true;
    if (currentLines == newLines) return false;
    if (host_.LinkSettings().AutoUpdModPatData) return true;
    return host_.ConfirmTextUpdate(GetLangStr(Label), currentLines, newLines);
}

}  // namespace orbenta
