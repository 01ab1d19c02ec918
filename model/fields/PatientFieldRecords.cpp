// Clinic and patient records of the field stream.
#include <array>
#include <cstring>

#include "foundation/base/HvxApp.h"
#include "foundation/util/RecordKeys.h"
#include "model/fields/CompoundFile.h"
#include "model/fields/FldObjects.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// These numbers are stored in the stream and the readers dispatch on them, so an existing value
// must keep its meaning. The ids of the plain text fields stand in DentTexts and PatTexts instead.
enum : int16_t {
    FldDentTransportLog = 502,
    FldDentLocId = 503,
    FldDentLocList = 504,
    FldDentData = 600,
    FldPatData = 700,
    FldPatId = 701,
    FldPatBirthDate = 712,
    FldPatGender = 713,
    FldPatNotes = 714,
    FldPatDiagnose = 718,
    FldPatStatus = 719,
    FldPatExtraFields = 720,
    FldPatChild = 721,
    // 800 and 806 both open the extended patient record. Only 806 is written here; ReadPatientExt
    // picks the header mode for the nested fields from which of the two it finds.
    FldPatDbData = 800,
    FldPatLastViewType = 801,
    FldPatLastView = 802,
    FldPatLastViewIds = 803,
    FldPatDbData2 = 806,
    FldPatSavedViews = 807,
    FldTimeRangeList = 1100,
    FldTimeRange = 1101,
    FldRangeName = 1200,
    FldRangeBegin = 1201,
    FldRangeEnd = 1202,
};

// A slot is one length byte followed by room for the longest id, so every pane takes the same
// space whether it has an id or not.
constexpr int ViewIdSlotSize = 1 + int(ImgViewIdLength);
constexpr int ViewIdsSize = ImgViewPaneCount * ViewIdSlotSize;  // 336
constexpr int ViewBlockSize = 1 + 4 + ViewIdsSize;               // 341
// Marks a last view whose blob could not be read; ReadPatientExt sets it together with a selected
// index of -1.
constexpr uint8_t DamagedSplitType = 6;

// Ties a field id to the member holding its text. Writer and reader loop over the same table, so a
// new text field needs just one new row.
struct TDentText {
    int16_t Id;
    std::string TDentistData::*Member;
};
constexpr std::array<TDentText, 9> DentTexts = {{
    {601, &TDentistData::ClinicName},
    {602, &TDentistData::Description},
    {603, &TDentistData::Street},
    {604, &TDentistData::Zip},
    {605, &TDentistData::City},
    {606, &TDentistData::Country},
    {607, &TDentistData::Telephone},
    {608, &TDentistData::Fax},
    {609, &TDentistData::Email},
}};

// The short-string fields of the patient record that come before the birth date, in the order
// written; the gender follows the birth date.
struct TPatText {
    int16_t Id;
    std::string TPatientData::*Member;
};
// The row order is the order written, which is not numeric: 716 comes first. The reader looks ids
// up and accepts them in another order too.
constexpr std::array<TPatText, 14> PatTexts = {{
    {716, &TPatientData::ImgStatusMask},
    {FldPatId, &TPatientData::PatientSrcID},
    {702, &TPatientData::SrcPatientID},
    {715, &TPatientData::Ssn},
    {703, &TPatientData::FirstName},
    {704, &TPatientData::LastName},
    {717, &TPatientData::OrderNumber},
    {705, &TPatientData::Street},
    {706, &TPatientData::Zip},
    {707, &TPatientData::City},
    {708, &TPatientData::Country},
    {709, &TPatientData::Telephone},
    {710, &TPatientData::Fax},
    {711, &TPatientData::Email},
}};

// Name is the key stored before the equals sign, so renaming one makes values stored under the old
// key read as empty.
struct TVetField {
    const char* Name;
    std::string TPatientData::*Member;
};
constexpr std::array<TVetField, 5> VetFields = {{
    {"VetNhsbNumber", &TPatientData::VetNhsbNumber},
    {"VetChipNumber", &TPatientData::VetChipNumber},
    {"VetHdNumber", &TPatientData::VetHdNumber},
    {"VetDoctor", &TPatientData::VetDoctor},
    {"VetGgwNumber", &TPatientData::VetGgwNumber},
}};

constexpr const char* ExtraFieldsFile = "ExtraFields.txt";
constexpr const char* DeletedImagesFile = "DeletedImages.txt";

// Text is UTF-8 in memory but ANSI in the patient storage; this and AnsiTextAsLines are the two
// directions of that conversion.
std::string LinesAsAnsiText(const TStringList& Lines) { return Utf8ToAnsi(LinesToText(Lines)); }

TStringList AnsiTextAsLines(std::string_view Bytes) { return TextToLines(AnsiToUtf8(Bytes)); }

// Reads from the offset to the end of the stream, wherever the stream stood before. An offset at
// or past the end gives an empty string.
std::string ReadAllBytes(TStream& Stream, int64_t From)
{
    const int64_t size = Stream.Size();
    std::string bytes(static_cast<size_t>(std::max<int64_t>(0, size - From)), '\0');
    Stream.SetPosition(From);
    if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

}  // namespace

// The shared loop of the record readers. It returns true once the position reaches End, and false
// when the callback stops it or HandleUnknownField declines an unknown field.
bool TObFldObjects::ReadFields(int64_t End, const std::function<TFieldRead(const TFieldHeader&, int64_t)>& OnField)
{
    while (GetPosition() < End) {
        TFieldHeader header;
        const int64_t fieldEnd = ReadFieldHeader(header);
        // After Done nothing moves the stream to fieldEnd, so a callback must consume its field's
        // data exactly; otherwise the next header is read from the wrong place.
        const TFieldRead result = OnField(header, fieldEnd);
        if (result == TFieldRead::Stop) return false;
        if (result == TFieldRead::Unknown && !HandleUnknownField(header)) return false;
    }
    return true;
}

// ---- clinics ----

void TObFldObjects::WriteClinicRecord(TFieldContext Context, TDbClinic& Clinic)
{
    TContextScope scope(*this, std::move(Context));
    const TDentistData& data = *Clinic.Data();
    // The size is not known yet, so the header goes out with 0, and the returned value is handed
    // to EndRecord after the last nested field.
    const int64_t record = WriteFieldHeader(0, FldDentData);
    for (const TDentText& field : DentTexts) WriteShortStringField(data.*field.Member, field.Id);
    WriteStringListField(TextToLines(data.TransportLog), FldDentTransportLog);
    WriteIntField(data.ClinicLocID, FldDentLocId);
    WriteShortStringField(data.ClinicLocList, FldDentLocList);
    EndRecord(record);
}

// Expects the stream to stand behind the record's own header, as FldDentData is not among the ids
// handled. Members whose fields are absent keep their earlier values.
bool TObFldObjects::ReadClinicBlob(TFieldContext Context, int64_t End, TDbClinic& Clinic)
{
    TContextScope scope(*this, std::move(Context));
    TDentistData& data = *Clinic.Data();
    return ReadFields(End, [&](const TFieldHeader& header, int64_t) {
        for (const TDentText& field : DentTexts) {
            if (header.Id == field.Id) {
                data.*field.Member = ReadShortString();
                return TFieldRead::Done;
            }
        }
        switch (header.Id) {
        case FldDentTransportLog: {
            TStringList lines;
            ReadStringList(lines);
            data.TransportLog = LinesToText(lines);
            return TFieldRead::Done;
        }
        case FldDentLocId:
            data.ClinicLocID = ReadInt();
            return TFieldRead::Done;
        case FldDentLocList:
            data.ClinicLocList = ReadShortString();
            return TFieldRead::Done;
        default:
            return TFieldRead::Unknown;
        }
    });
}

// ---- patients ----

void TObFldObjects::WritePatientRecord(TFieldContext Context, TDbPatient& Patient)
{
    TContextScope scope(*this, std::move(Context));
    const TPatientData& data = Patient.Data();
    const int64_t record = WriteFieldHeader(0, FldPatData);
    for (const TPatText& field : PatTexts) WriteShortStringField(data.*field.Member, field.Id);
    WriteDateTimeField(data.BirthDate, FldPatBirthDate);
    WriteShortStringField(data.Gender, FldPatGender);
    WriteStringListField(TextToLines(data.Notes), FldPatNotes);
    WriteStringListField(TextToLines(data.Diagnose), FldPatDiagnose);
    WriteIntField(data.StatusIndex, FldPatStatus);
    // As a field this carries the veterinary values only; the deleted images text goes into the
    // storage blob alone.
    WriteExtraFields(Patient, true);
    // The extended record is nested here as one more field, so it must be written before EndRecord
    // closes the patient record.
    WritePatientExtRecord(Patient);
    EndRecord(record);
}

bool TObFldObjects::ReadPatientBlob(TFieldContext Context, int64_t End, TDbPatient& Patient)
{
    TContextScope scope(*this, std::move(Context));
    TPatientData& data = Patient.Data();
    // Stays in place when the record has no status field, which tells a missing status from a
    // stored one.
    data.StatusIndex = -999;
    return ReadFields(End, [&](const TFieldHeader& header, int64_t fieldEnd) {
        for (const TPatText& field : PatTexts) {
            if (header.Id == field.Id) {
                const std::string text = ReadShortString();
                // Only the patient id has its padding removed; the other texts are kept as read.
                data.*field.Member = field.Id == FldPatId ? UnpadIdKey(text) : text;
                return TFieldRead::Done;
            }
        }
        switch (header.Id) {
        case FldPatBirthDate:
            data.BirthDate = ReadDateTime();
            return TFieldRead::Done;
        case FldPatGender:
            data.Gender = ReadShortString();
            return TFieldRead::Done;
        case FldPatNotes:
        case FldPatDiagnose: {
            TStringList lines;
            ReadStringList(lines);
            (header.Id == FldPatNotes ? data.Notes : data.Diagnose) = LinesToText(lines);
            return TFieldRead::Done;
        }
        case FldPatStatus:
            data.StatusIndex = ReadInt();
            return TFieldRead::Done;
        case FldPatExtraFields:
            ReadExtraFields(Patient, true);
            return TFieldRead::Done;
        case FldPatDbData:
        case FldPatDbData2:
            // The nested reader gets this field's end as its limit, and its success or failure is
            // passed on to the outer loop through Result.
            return Result(ReadPatientExtRecord(fieldEnd, Patient));
        default:
            return TFieldRead::Unknown;
        }
    });
}

void TObFldObjects::WritePatientExt(TFieldContext Context, TDbPatient& Patient)
{
    TContextScope scope(*this, std::move(Context));
    // Must be set before the first header is written, so that the whole record uses the one header
    // form that ReadPatientExt expects for id 806.
    FieldHeaderMode = TFieldHeaderMode::New;
    WritePatientExtRecord(Patient);
}

// Reads a blob that holds one extended record. It returns true only when that record was read to
// its end; an unreadable blob does not raise, but leaves the damaged marks in the last view.
bool TObFldObjects::ReadPatientExt(TFieldContext Context, TDbPatient& Patient)
{
    TContextScope scope(*this, std::move(Context));
    TImgViewRecord& lastView = Patient.Data().LastView;
    try {
        const int64_t size = GetSize();
        // An empty blob holds no record and changes nothing.
        if (size - GetPosition() <= 0) return false;
        if (size - GetPosition() >= FieldHeaderSize) {
            TFieldHeader header;
            const int64_t end = ReadFieldHeader(header);
            // The record must fill the blob exactly. A different end, like a blob too short for a
            // header, falls through to the damaged marks below.
            if (end == size) {
                // A well-formed record of another kind is refused without touching the patient, so
                // the last view is not marked as damaged.
                if (header.Id != FldPatDbData && header.Id != FldPatDbData2) return false;
                // Set after the outer header is read and before the nested ones, whose form
                // depends on it.
                FieldHeaderMode = header.Id == FldPatDbData ? TFieldHeaderMode::Old : TFieldHeaderMode::New;
                return ReadPatientExtRecord(end, Patient);
            }
        }
        lastView.SplitType = DamagedSplitType;
        lastView.SelectedIndex = -1;
        return false;
    } catch (const std::exception& e) {
        // What was read before the exception stays in the patient, for example saved views already
        // added; only the two last view values are overwritten.
        ShowErrorMsg(std::string("Unexpected error: unable to read patextendrec:") + "\r\n\r\n" + e.what());
        lastView.SplitType = DamagedSplitType;
        lastView.SelectedIndex = -1;
        return false;
    }
}

void TObFldObjects::WriteViewIds(const TImgViewRecord& View)
{
    // Zero-filled, so an empty id leaves a slot with length 0 and no stray bytes.
    std::array<uint8_t, ViewIdsSize> slots{};
    for (int i = 0; i < ImgViewPaneCount; ++i) {
        const std::string& id = View.ImageIds[size_t(i)];
        if (id.empty()) continue;
        // Cut after the conversion to ANSI, because the limit counts stored bytes; this keeps the
        // copy below inside its slot.
        const std::string padded = Utf8ToAnsi(PadIdKey20(id)).substr(0, ImgViewIdLength);
        uint8_t* slot = slots.data() + i * ViewIdSlotSize;
        slot[0] = static_cast<uint8_t>(padded.size());
        std::memcpy(slot + 1, padded.data(), padded.size());
    }
    WriteBuffer(slots.data(), ViewIdsSize);
}

void TObFldObjects::ReadViewIds(TImgViewRecord& View)
{
    std::array<uint8_t, ViewIdsSize> slots{};
    ReadBuffer(slots.data(), ViewIdsSize);
    for (int i = 0; i < ImgViewPaneCount; ++i) {
        const uint8_t* slot = slots.data() + i * ViewIdSlotSize;
        // The length byte comes from the stream and can be as large as 255; the limit keeps the
        // read within this slot.
        const size_t length = std::min<size_t>(slot[0], ImgViewIdLength);
        View.ImageIds[size_t(i)] = UnpadIdKey(AnsiToUtf8({reinterpret_cast<const char*>(slot + 1), length}));
    }
}

// A view inside the saved views list is a bare block without field headers, so ReadViewBlock must
// read the same parts in the same order, and ViewBlockSize has to follow a change to them.
void TObFldObjects::WriteViewBlock(const TImgViewRecord& View)
{
    WriteByte(View.SplitType);
    WriteInt(View.SelectedIndex);
    WriteViewIds(View);
}

void TObFldObjects::ReadViewBlock(TImgViewRecord& View)
{
    View.SplitType = ReadByte();
    View.SelectedIndex = ReadInt();
    ReadViewIds(View);
}

void TObFldObjects::WritePatientExtRecord(TDbPatient& Patient)
{
    TPatientData& data = Patient.Data();
    const int64_t record = WriteFieldHeader(0, FldPatDbData2);
    WriteBufferField(&data.LastView.SplitType, 1, FldPatLastViewType);
    // Stored as 16 bits here, unlike the 32 bits in a view block: -1 becomes 65535, and the
    // reader's cast to int16_t turns it back into -1.
    WriteWordField(data.LastView.SelectedIndex, FldPatLastView);
    // The size is known in advance, so this header is complete at once and needs no EndRecord.
    WriteFieldHeader(ViewIdsSize, FldPatLastViewIds);
    WriteViewIds(data.LastView);
    // Without saved views the whole field is left out, LastViewIx included; the reader clears the
    // list beforehand and so ends up with none.
    if (Patient.GetSavedViewCount() > 0) {
        const int64_t views = WriteFieldHeader(0, FldPatSavedViews);
        WriteInt(data.LastViewIx);
        WriteInt(Patient.GetSavedViewCount());
        for (int32_t i = 0; i < Patient.GetSavedViewCount(); ++i) {
            const TSavedImgView& view = data.SavedViews.Item(i);
            WriteShortString(view.Name);
            WriteViewBlock(view.View);
        }
        EndRecord(views);
    }
    WriteTimeRangeList(data.XrTimeRanges);
    WriteTimeRangeList(data.IoTimeRanges);
    // Written only when set, relying on the reader's reset to false.
    if (data.ShowChildStatus) WriteByteField(1, FldPatChild);
    EndRecord(record);
}

void TObFldObjects::ReadSavedViews(TDbPatient& Patient)
{
    ReadInt();  // the last view index of the writer; the reader starts from -1
    const int32_t count = ReadInt();
    // Each view takes at least 342 bytes: one for the length of an empty name and 341 for the
    // block. A count of 1000 therefore needs 342000 bytes. The product is formed in 64 bits, as it
    // would overflow 32 from about 6.3 million views.
    if (count < 0 || int64_t(count) * (1 + ViewBlockSize) > Remaining())
        throw EObFieldStreamError(Format("Damaged field data: %d saved views at %d reach beyond the data", count,
                                         GetPosition() - 4));
    for (int32_t i = 0; i < count; ++i) {
        // The view joins the patient's list before its data is read and is then filled in place.
        ISavedImgView* view = Patient.AddSavedView();
        view->SetName(ReadShortString().c_str());
        ReadViewBlock(*view->GetViewData());
    }
}

bool TObFldObjects::ReadPatientExtRecord(int64_t End, TDbPatient& Patient)
{
    TPatientData& data = Patient.Data();
    // Everything the record can hold is reset first, because the writer omits empty lists and a
    // false child flag; without this, values from an earlier load would survive.
    data.LastView = TImgViewRecord();
    Patient.ClearSavedViews();
    data.LastViewIx = -1;
    data.XrTimeRanges.Clear();
    data.IoTimeRanges.Clear();
    data.ShowChildStatus = false;
    return ReadFields(End, [&](const TFieldHeader& header, int64_t) {
        switch (header.Id) {
        case FldPatChild:
            data.ShowChildStatus = ReadByte() != 0;
            return TFieldRead::Done;
        case FldPatLastViewType:
            data.LastView.SplitType = ReadByte();
            return TFieldRead::Done;
        case FldPatLastView:
            // The cast through int16_t restores the sign, so a stored 65535 is -1 again.
            data.LastView.SelectedIndex = static_cast<int16_t>(ReadWord());
            return TFieldRead::Done;
        case FldPatLastViewIds:
            ReadViewIds(data.LastView);
            return TFieldRead::Done;
        case FldPatSavedViews:
            ReadSavedViews(Patient);
            return TFieldRead::Done;
        case FldTimeRangeList:
            return Result(ReadTimeRangeList(header, Patient));
        default:
            return TFieldRead::Unknown;
        }
    });
}

void TObFldObjects::WriteTimeRangeList(ITimeRangeList& List)
{
    // An empty list writes nothing, so its kind and current range index are not stored either.
    if (List.Count() == 0) return;
    const int64_t record = WriteFieldHeader(0, FldTimeRangeList);
    // The kind has to come first: both lists share one field id, and the reader chooses the target
    // list by this number.
    WriteInt(List.GetKind());
    WriteInt(List.GetCurRangeIx());
    for (int32_t i = 0; i < List.Count(); ++i) WriteTimeRange(*List.GetItem(i));
    EndRecord(record);
}

bool TObFldObjects::ReadTimeRangeList(const TFieldHeader& Header, TDbPatient& Patient)
{
    // Taken before the data is read, as the reads below move the stream.
    const int64_t end = FieldEnd(Header);
    const int32_t kind = ReadInt();
    if (kind != 0 && kind != 1) {
        // Steps back over the four bytes of the kind, so that HandleUnknownField finds the stream
        // at the start of the field's data.
        Seek(-4, TSeekOrigin::soCurrent);
        return HandleUnknownField(Header, Format("Unknown timerange type %d", kind));
    }
    ITimeRangeList& list = kind == 0 ? *Patient.GetXrTimeRanges() : *Patient.GetIoTimeRanges();
    // The index precedes the ranges in the stream, so it is set before the ranges it refers to
    // have been added.
    list.SetCurRangeIx(ReadInt());
    return ReadFields(end, [&](const TFieldHeader& header, int64_t fieldEnd) {
        if (header.Id != FldTimeRange) return TFieldRead::Unknown;
        return Result(ReadTimeRange(fieldEnd, *list.Add()));
    });
}

void TObFldObjects::WriteTimeRange(ITimeRangeItem& Range)
{
    const int64_t record = WriteFieldHeader(0, FldTimeRange);
    WriteShortStringField(Range.GetRangeName(), FldRangeName);
    WriteDateTimeField(Range.GetRangeBegin(), FldRangeBegin);
    WriteDateTimeField(Range.GetRangeEnd(), FldRangeEnd);
    EndRecord(record);
}

// Fills a range that is already in the list; a field missing from the stream leaves that value as
// Add created it.
bool TObFldObjects::ReadTimeRange(int64_t End, ITimeRangeItem& Range)
{
    return ReadFields(End, [&](const TFieldHeader& header, int64_t) {
        switch (header.Id) {
        case FldRangeName:
            Range.SetRangeName(ReadShortString().c_str());
            return TFieldRead::Done;
        case FldRangeBegin:
            Range.SetRangeBegin(ReadDateTime());
            return TFieldRead::Done;
        case FldRangeEnd:
            Range.SetRangeEnd(ReadDateTime());
            return TFieldRead::Done;
        default:
            return TFieldRead::Unknown;
        }
    });
}

// ---- veterinary fields and the storage blob ----

void TObFldObjects::WriteVetFields(const TDbPatient& Patient, TStringList& List)
{
    List.Clear();
    for (const TVetField& field : VetFields) {
        const std::string& value = Patient.Data().*field.Member;
        // Empty values get no line; ReadVetFields turns a missing line back into an empty string.
        if (!value.empty()) List.Add(std::string(field.Name) + "=" + value);
    }
}

// Assigns all five members, clearing those without a line. The first line with a matching name
// wins, upper and lower case being equal, and lines with other names are ignored.
void TObFldObjects::ReadVetFields(const TStringList& List, TDbPatient& Patient)
{
    for (const TVetField& field : VetFields) {
        std::string value;
        for (int i = 0; i < List.Count(); ++i) {
            const std::string& line = List[i];
            const size_t equals = line.find('=');
            if (equals != std::string::npos && SameText(line.substr(0, equals), field.Name)) {
                // Only the first equals sign separates, so "VetDoctor=A=B" gives the value "A=B".
                value = line.substr(equals + 1);
                break;
            }
        }
        Patient.Data().*field.Member = value;
    }
}

// The two forms are not interchangeable: ReadExtraFields must be called with the same AsField
// value that was used for writing.
void TObFldObjects::WriteExtraFields(TDbPatient& Patient, bool AsField)
{
    if (!AsField) {
        WritePatientStorageBlob(Patient);
        return;
    }
    TStringList lines;
    WriteVetFields(Patient, lines);
    WriteStringListField(lines, FldPatExtraFields);
}

void TObFldObjects::ReadExtraFields(TDbPatient& Patient, bool AsField)
{
    if (!AsField) {
        ReadPatientStorage(Patient);
        return;
    }
    TStringList lines;
    ReadStringList(lines);
    ReadVetFields(lines, Patient);
    // The field form carries no deleted images, so text from an earlier load is cleared.
    Patient.SetDeletedImagesText("");
}

void TObFldObjects::WritePatientStorageBlob(TDbPatient& Patient)
{
    try {
        const std::string deleted = Patient.GetDeletedImagesText();
        TStringList lines;
        WriteVetFields(Patient, lines);
        // With nothing to store, the blob is a single integer 0 and no compound file is built.
        if (deleted.empty() && lines.Count() == 0) {
            WriteInt(0);
            return;
        }
        // Must be turned into text before the list is cleared and reused for the deleted image
        // ids.
        const std::string extraFields = LinesAsAnsiText(lines);
        lines.Clear();
        // Splits at commas and semicolons, one id per line: "12;15,18" becomes three lines and is
        // read back as "12;15;18".
        ExtractStrings(",;", " ", deleted, lines);
        const std::string compound =
            BuildCompoundFile({{ExtraFieldsFile, extraFields}, {DeletedImagesFile, LinesAsAnsiText(lines)}});
        // The marker goes in front of the compound file; the reader tests it and then takes the
        // file from offset 4.
        WriteInt(static_cast<int32_t>(PatientStorageMarker));
        WriteBuffer(compound.data(), static_cast<int64_t>(compound.size()));
    } catch (const std::exception& e) {
        // Any standard exception is replaced by one that names the failed operation and keeps the
        // original message.
        throw Exception(std::string("Exception saving patient storage:") + "\r\n\r\n" + e.what());
    }
}

// Tells three forms apart: under four bytes, with no room for a marker, everything is cleared;
// without the marker, the blob is plain text lines; with it, a compound file follows. It works on
// the whole stream, not from the current position.
void TObFldObjects::ReadPatientStorage(TDbPatient& Patient)
{
    if (GetSize() < 4) {
        ReadVetFields(TStringList(), Patient);
        Patient.SetDeletedImagesText("");
        return;
    }
    SetPosition(0);
    if (static_cast<uint32_t>(ReadInt()) != PatientStorageMarker) {
        // Read again from offset 0, because the four bytes just tested as a marker belong to the
        // text.
        ReadVetFields(AnsiTextAsLines(ReadAllBytes(Stream(), 0)), Patient);
        return;
    }
    const TCompoundFileReader compound(ReadAllBytes(Stream(), 4));
    // A missing file counts as an empty list, which clears the veterinary values.
    ReadVetFields(compound.FileExists(ExtraFieldsFile) ? AnsiTextAsLines(compound.ReadFile(ExtraFieldsFile))
                                                       : TStringList(),
                  Patient);
    if (compound.FileExists(DeletedImagesFile)) {
        const TStringList ids = AnsiTextAsLines(compound.ReadFile(DeletedImagesFile));
        std::string joined;
        // The separator goes before every id but the first, so the joined text has none at its
        // ends.
        for (int i = 0; i < ids.Count(); ++i) joined += (i > 0 ? ";" : "") + ids[i];
        Patient.SetDeletedImagesText(joined);
    }
}

}  // namespace orbenta
