// Image records of the field stream: the image record, the display records and the
// cloud-analysis block.
#include <cmath>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "model/annotations/AnnotItem.h"
#include "model/fields/FldObjects.h"
#include "model/records/SecondOpinionData.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// Turns an image's properties into nested tagged records and back, through the setters and getters
// of IObImageFields. Image record 300 holds display record 211, which in turn holds annotation
// record 400 and analysis block 217; the short display record 216 stands alone and can hold 217
// too. Writers open a record with size 0, write the fields and close it with EndRecord, inner
// records before outer ones. Readers walk a record by field id, so absent or reordered fields are
// accepted, and shadow, highlight, ParmC and gamma are collected during the walk and set at its
// end. The stored bytes depend on these numbers, so an id must keep its meaning.
enum : int16_t {
    FldDisplayDataOld = 200,
    FldPixelSizeX = 201,
    FldPixelSizeY = 202,
    FldZoom = 203,
    FldEnhanceType = 204,
    FldShadow = 205,
    FldHighlight = 206,
    FldParmC = 207,
    FldGamma = 208,
    FldPocketIndex = 209,
    FldPocketSeq = 210,
    FldDisplayData = 211,
    FldStFilterThreshold = 212,
    FldStFilterArea = 213,
    FldStFilterEffect = 214,
    FldSourceId = 215,
    FldDisplayData3 = 216,
    FldSecondOpinion = 217,
    FldImage = 300,
    FldImageId = 301,
    FldCreated = 302,
    FldChanged = 303,
    FldToothCodes = 304,
    FldNotes = 305,
    FldDiagnose = 306,
    FldFlags = 307,
    FldGuid = 308,
    FldStatus = 309,
    FldDoctor = 310,
    FldImageAnnotations = 400,
};

// Major version times 100 plus minor: 103 is major 1, minor 3. ReadSecondOpinion decides by the
// minor part which trailing values exist, so a value added to the block needs a higher minor here
// and a matching test there.
constexpr int32_t SecondOpinionVersion = 103;
constexpr double MinGamma = 1e-10;

// The display values that are set together after the walk, and their starting values.
struct TContrast {
    double Shadow = 0;
    double Highlight = 1.0;
    double ParmC = 0;
    double Gamma = 0;
};

// Shadow and highlight share one setter although they arrive as separate fields, which is why the
// values are collected first. A record without these fields sets shadow 0, highlight 1.0, ParmC 0
// and gamma 0 rather than keeping the image's earlier values.
void ApplyContrast(const TContrast& Contrast, IObImageFields& Image)
{
    Image.SetShadowHighlight(Contrast.Shadow, Contrast.Highlight);
    Image.SetParmC(Contrast.ParmC);
    // A gamma within 1e-10 of zero, on either side, becomes exactly 0: 5e-11 is stored as 0, while
    // 0.8 passes unchanged.
    Image.SetGamma(std::fabs(Contrast.Gamma) <= MinGamma ? 0 : Contrast.Gamma);
}

// The display settings both display records share, in the order written.
void WriteDisplaySettings(TObFldObjects& Stream, IObImageFields& Image)
{
    Stream.WriteDoubleField(Image.GetZoomFactor(), FldZoom);
    Stream.WriteWordField(Image.GetEnhanceType(), FldEnhanceType);
    Stream.WriteDoubleField(Image.GetShadow(), FldShadow);
    Stream.WriteDoubleField(Image.GetHighlight(), FldHighlight);
    Stream.WriteDoubleField(Image.GetParmC(), FldParmC);
    Stream.WriteDoubleField(Image.GetGamma(), FldGamma);
    // With the filter off its three fields are left out, and a reader then calls none of the
    // filter setters, so the image it fills keeps the filter values it already had.
    if (Image.GetStFilter()) {
        Stream.WriteWordField(Image.GetStFilterThreshold(), FldStFilterThreshold);
        Stream.WriteWordField(Image.GetStFilterArea(), FldStFilterArea);
        Stream.WriteWordField(Image.GetStFilterEffect(), FldStFilterEffect);
    }
}

// Reads one display field shared by both display records; Unknown for the others.
TObFldObjects::TFieldRead ReadDisplaySetting(TObFldObjects& Stream, const TFieldHeader& Header,
                                            int64_t FieldEnd, IObImageFields& Image, TContrast& Contrast)
{
    using R = TObFldObjects::TFieldRead;
    switch (Header.Id) {
    case FldZoom: Image.SetZoomFactor(Stream.ReadDouble()); return R::Done;
    // ReadWord is unsigned, and the cast restores the sign: a stored 0xFFFF comes back as -1
    // instead of 65535. The filter and pocket fields do the same.
    case FldEnhanceType: Image.SetEnhanceType(static_cast<int16_t>(Stream.ReadWord())); return R::Done;
    case FldShadow: Contrast.Shadow = Stream.ReadDouble(); return R::Done;
    case FldHighlight: Contrast.Highlight = Stream.ReadDouble(); return R::Done;
    case FldParmC: Contrast.ParmC = Stream.ReadDouble(); return R::Done;
    case FldGamma: Contrast.Gamma = Stream.ReadDouble(); return R::Done;
    case FldStFilterThreshold: Image.SetStFilterThreshold(static_cast<int16_t>(Stream.ReadWord())); return R::Done;
    case FldStFilterArea: Image.SetStFilterArea(static_cast<int16_t>(Stream.ReadWord())); return R::Done;
    case FldStFilterEffect: Image.SetStFilterEffect(static_cast<int16_t>(Stream.ReadWord())); return R::Done;
    // On a refused version just the version word has been consumed, so the seek is needed to put
    // the walk on the next header. Damaged data inside the block raises instead and ends the whole
    // display record.
    case FldSecondOpinion:
        // A block this program cannot read is skipped; the other display data still counts.
        if (!Stream.ReadSecondOpinion(FieldEnd, Image.GetSecondOpinionData())) Stream.SeekToFieldEnd(FieldEnd);
        return R::Done;
    default: return R::Unknown;
    }
}

}  // namespace

void TObFldObjects::ShowVersionError(const std::string& Text)
{
    std::string message = Text;
    const std::string context = ContextText();
    if (!context.empty()) message += Format(" (%s)", context);
    AppMessageDlg(message, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

// ---- writing ----

void TObFldObjects::WriteImageRecordFields(IObImageFields& Image)
{
    // The field header mode is left as the caller set it, and the nested display record is written
    // in that same mode. No status field (309) is written, though ReadImageBlob accepts one.
    const int64_t record = WriteFieldHeader(0, FldImage);
    WriteShortStringField(Image.GetImageId(), FldImageId);
    WriteDateTimeField(Image.GetCreatedTime(), FldCreated);
    WriteDateTimeField(Image.GetChangedTime(), FldChanged);
    WriteShortStringField(Image.GetToothCodes(), FldToothCodes);
    WriteShortStringField(Image.GetDoctor(), FldDoctor);
    WriteShortStringField(Image.GetImageGuid(), FldGuid);
    WriteStringListField(TextToLines(Image.GetNotes()), FldNotes);
    WriteStringListField(TextToLines(Image.GetDiagnose()), FldDiagnose);
    WriteIntField(Image.GetFlags(), FldFlags);
    WriteImageDisplayData2(Image);
    EndRecord(record);
}

void TObFldObjects::WriteImageDisplayData2(IObImageFields& Image)
{
    const int64_t record = WriteFieldHeader(0, FldDisplayData);
    WriteDoubleField(Image.GetPixelSizeX(), FldPixelSizeX);
    WriteDoubleField(Image.GetPixelSizeY(), FldPixelSizeY);
    WriteDisplaySettings(*this, Image);
    WriteWordField(Image.GetPocketIndex(), FldPocketIndex);
    WriteWordField(Image.GetPocketSeq(), FldPocketSeq);
    // An empty source id is omitted, so reading such a record leaves the target image's source id
    // untouched.
    if (!Image.GetSourceId().empty()) WriteShortStringField(Image.GetSourceId(), FldSourceId);
    WriteAnnotationsRecord(Image.GetAnnotations());
    WriteSecondOpinion(Image.GetSecondOpinionData());
    EndRecord(record);
}

void TObFldObjects::WriteImageDisplayData3(IObImageFields& Image)
{
    const int64_t record = WriteFieldHeader(0, FldDisplayData3);
    WriteDisplaySettings(*this, Image);
    WriteSecondOpinion(Image.GetSecondOpinionData());
    EndRecord(record);
}

void TObFldObjects::WriteImageForContext(TFieldContext Context, IObImageFields& Image)
{
    TContextScope scope(*this, std::move(Context));
    // The mode must be set before the first leaf is written, because it changes the stored sizes:
    // a double field gets size 8 in the old mode and 8 + 14 = 22 in the new one.
    FieldHeaderMode = TFieldHeaderMode::New;
    WriteImageDisplayData2(Image);
}

void TObFldObjects::WriteImageExt3(TFieldContext Context, IObImageFields& Image)
{
    TContextScope scope(*this, std::move(Context));
    FieldHeaderMode = TFieldHeaderMode::New;
    WriteImageDisplayData3(Image);
}

void TObFldObjects::WriteImageAnnotations(TFieldContext Context, IObImageFields& Image)
{
    TContextScope scope(*this, std::move(Context));
    FieldHeaderMode = TFieldHeaderMode::New;
    WriteAnnotationsRecord(Image.GetAnnotations());
}

// The values inside the block are raw, without ids or headers of their own, so their order and
// widths must match ReadSecondOpinion exactly. An empty state writes nothing at all, and a reader
// then leaves its own state as it was.
bool TObFldObjects::WriteSecondOpinion(const TSecondOpinionData& State)
{
    if (State.IsEmpty()) return true;
    const int64_t record = WriteFieldHeader(0, FldSecondOpinion);
    WriteWord(SecondOpinionVersion);
    WriteWord(static_cast<int32_t>(State.State));
    WriteShortString(State.RequestID);
    WriteShortString(State.IngestionID);
    WriteWord(static_cast<int32_t>(State.LastCommand));
    WriteDateTime(State.LastCmdTm);
    WriteDateTime(State.ValidUntilTm);
    WriteInt(State.PostResponseCode);
    WriteLongString(State.PostResponse);
    WriteInt(State.PostAmResponseCode);
    WriteLongString(State.PostAmResponse);
    WriteInt(State.GetImgResponseCode);
    WriteLongString(State.GetImgResponse);
    WriteShortString(State.ErrorMessage);
    WriteShortString(State.WorkStation);
    // The length goes ahead of the bytes and is written for an empty block too, as 0, because the
    // reader expects it from minor version 2 on.
    WriteInt(static_cast<int32_t>(State.ImgResponseBson.size()));
    WriteBuffer(State.ImgResponseBson.data(), static_cast<int64_t>(State.ImgResponseBson.size()));
    WriteWord(State.NewOrientation);
    EndRecord(record);
    return true;
}

// ---- reading ----

bool TObFldObjects::ReadSecondOpinion(int64_t End, TSecondOpinionData& State)
{
    const int32_t version = ReadWord();
    // Accepts 101 to 199: 100 is too low, and 200 / 100 = 2 is a major version too high, shown in
    // the message as 2.00. A later minor such as 104 is read like 103, and the closing seek passes
    // over whatever follows the known values.
    if (version < 101 || version / 100 > 1) {
        ShowVersionError(Format("Zezora Vidiviv object has wrong version %0.2f", version / 100.0));
        return false;
    }
    const int32_t minor = version % 100;
    State.SetState(static_cast<TSecondOpinionDataState>(ReadWord()));
    State.RequestID = ReadShortString();
    State.IngestionID = ReadShortString();
    State.LastCommand = static_cast<TSecondOpinionCommand>(ReadWord());
    State.LastCmdTm = ReadDateTime();
    State.ValidUntilTm = ReadDateTime();
    State.PostResponseCode = ReadInt();
    State.PostResponse = ReadLongString();
    State.PostAmResponseCode = ReadInt();
    State.PostAmResponse = ReadLongString();
    State.GetImgResponseCode = ReadInt();
    State.GetImgResponse = ReadLongString();
    State.ErrorMessage = ReadShortString();
    State.WorkStation = ReadShortString();
    // Cleared up front because the block is set further down just for a positive length; version
    // 101 or a length of 0 would otherwise leave the bytes of an earlier state in place.
    State.ImgResponseBson.clear();
    if (minor > 1) {
        const int32_t length = ReadInt();
        if (length > 0) {
            // Checked before the vector is allocated, so a damaged length cannot request memory
            // for bytes the stream does not hold. The bound is the end of the stream, not of this
            // field; a block that runs past End is caught by SeekToFieldEnd, which refuses to go
            // backwards.
            if (length > Remaining())
                throw EObFieldStreamError(
                    Format("Damaged field data: an analysis block of %d bytes reaches beyond the data", length));
            std::vector<uint8_t> block(static_cast<size_t>(length));
            ReadBuffer(block.data(), length);
            State.SetResponseBlock(std::move(block));
        }
    }
    // Versions 101 and 102 carry no orientation, so it is reset first and a reused state does not
    // keep an old one.
    State.SetNewOrientation(0);
    if (minor > 2) State.SetNewOrientation(ReadWord());
    SeekToFieldEnd(End);
    return true;
}

bool TObFldObjects::ReadImageDisplayData(int64_t End, IObImageFields& Image)
{
    TContrast contrast;
    const bool done = ReadFields(End, [&](const TFieldHeader& header, int64_t fieldEnd) {
        switch (header.Id) {
        case FldPixelSizeX:
            Image.SetPixelSizeX(ReadDouble());
            return TFieldRead::Done;
        case FldPixelSizeY:
            Image.SetPixelSizeY(ReadDouble());
            return TFieldRead::Done;
        case FldPocketIndex:
            Image.SetPocketIndex(static_cast<int16_t>(ReadWord()));
            return TFieldRead::Done;
        case FldPocketSeq:
            Image.SetPocketSeq(static_cast<int16_t>(ReadWord()));
            return TFieldRead::Done;
        case FldSourceId:
            Image.SetSourceId(ReadShortString());
            return TFieldRead::Done;
        case FldImageAnnotations:
            // A stop inside the annotation list also stops this walk: the result is false and the
            // collected contrast values are not applied.
            return Result(ReadAnnotationList(fieldEnd, Image.GetAnnotations()));
        default:
            return ReadDisplaySetting(*this, header, fieldEnd, Image, contrast);
        }
    });
    // After a stop the image keeps its previous shadow, highlight, ParmC and gamma, while fields
    // with direct setters, such as zoom, keep what was read.
    if (done) ApplyContrast(contrast, Image);
    return done;
}

bool TObFldObjects::ReadImageDisplayData3(int64_t End, IObImageFields& Image)
{
    TContrast contrast;
    const bool done = ReadFields(End, [&](const TFieldHeader& header, int64_t fieldEnd) {
        return ReadDisplaySetting(*this, header, fieldEnd, Image, contrast);
    });
    if (done) ApplyContrast(contrast, Image);
    return done;
}

// Unlike the ReadImageExt functions, this lets exceptions reach the caller; the scope guard still
// clears the context. The header mode must already suit the record, since neither display record
// id changes it here.
bool TObFldObjects::ReadImageBlob(TFieldContext Context, int64_t End, IObImageFields& Image)
{
    TContextScope scope(*this, std::move(Context));
    return ReadFields(End, [&](const TFieldHeader& header, int64_t fieldEnd) {
        switch (header.Id) {
        case FldDisplayDataOld:
        case FldDisplayData:
            return Result(ReadImageDisplayData(fieldEnd, Image));
        case FldImageId:
            Image.SetImageId(ReadShortString());
            return TFieldRead::Done;
        case FldCreated:
            Image.SetCreatedTime(ReadDateTime());
            return TFieldRead::Done;
        case FldChanged:
            Image.SetChangedTime(ReadDateTime());
            return TFieldRead::Done;
        case FldToothCodes:
            Image.SetToothCodes(ReadShortString());
            return TFieldRead::Done;
        case FldNotes: {
            TStringList lines;
            ReadStringList(lines);
            // LinesToText ends each line with CR LF, so a note stored as the single line "abc"
            // comes back as "abc" followed by CR LF.
            Image.SetNotes(LinesToText(lines));
            return TFieldRead::Done;
        }
        // Two stored forms are told apart by size: 14 + 1 = 15 is a header and one byte, room for
        // the length byte of an empty short string and nothing more. Other sizes are read as a
        // string list, and an empty list gives an empty text.
        case FldDiagnose: {
            // Earlier writers stored the diagnosis as one empty short string.
            if (header.Size == FieldHeaderSize + 1) {
                Image.SetDiagnose(ReadShortString());
                return TFieldRead::Done;
            }
            TStringList lines;
            ReadStringList(lines);
            Image.SetDiagnose(lines.Count() > 0 ? lines[0] : std::string());
            return TFieldRead::Done;
        }
        case FldFlags:
            Image.SetFlags(ReadInt());
            return TFieldRead::Done;
        case FldGuid:
            Image.SetImageGuid(ReadShortString());
            return TFieldRead::Done;
        case FldStatus:
            Image.SetStatusIndex(static_cast<int16_t>(ReadWord()));
            return TFieldRead::Done;
        case FldDoctor:
            Image.SetDoctor(ReadShortString());
            return TFieldRead::Done;
        default:
            return TFieldRead::Unknown;
        }
    });
}

void TObFldObjects::ReadImageExt(TFieldContext Context, IObImageFields& Image)
{
    TContextScope scope(*this, std::move(Context));
    try {
        TFieldHeader header;
        const int64_t end = ReadFieldHeader(header);
        // Another record id leaves the image and the header mode unchanged.
        if (header.Id != FldDisplayDataOld && header.Id != FldDisplayData) return;
        // The header itself reads the same in both modes, so the mode can be chosen from its id,
        // but this must happen before the fields are walked. Id 200 means leaf sizes without the
        // header, 211 sizes that include it.
        FieldHeaderMode = header.Id == FldDisplayDataOld ? TFieldHeaderMode::Old : TFieldHeaderMode::New;
        // The result is ignored: a walk that merely stops keeps the annotations read so far, and
        // just an exception clears them.
        ReadImageDisplayData(end, Image);
    } catch (const std::exception&) {
        // The database row stays readable; its damaged annotations are dropped.
        Image.GetAnnotations().ClearItems();
    }
}

void TObFldObjects::ReadImageExt3(TFieldContext Context, IObImageFields& Image)
{
    TContextScope scope(*this, std::move(Context));
    try {
        TFieldHeader header;
        const int64_t end = ReadFieldHeader(header);
        if (header.Id != FldDisplayData3) return;
        FieldHeaderMode = TFieldHeaderMode::New;
        // When this raises, the contrast step at the end of the walk is not reached, so the
        // image's previous shadow, highlight, ParmC and gamma remain.
        ReadImageDisplayData3(end, Image);
    } catch (const std::exception&) {
        // The settings read so far stay; the row remains readable.
    }
}

void TObFldObjects::ReadImageAnnotations(TFieldContext Context, IObImageFields& Image)
{
    FieldHeaderMode = TFieldHeaderMode::New;
    // Cleared before the header is read, so a short header or a different record id leaves an
    // empty list instead of the previous items.
    Image.GetAnnotations().ClearItems();
    TContextScope scope(*this, std::move(Context));
    try {
        TFieldHeader header;
        const int64_t end = ReadFieldHeader(header);
        if (header.Id == FldImageAnnotations) ReadAnnotationList(end, Image.GetAnnotations());
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Unexpected error: unable to read annotations:") + "\r\n\r\n" + e.what());
    }
}

}  // namespace orbenta
