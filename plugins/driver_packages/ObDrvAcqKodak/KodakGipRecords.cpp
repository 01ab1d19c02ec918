/*
 * Reads fields of the SDK's image record at fixed byte offsets and writes the record to the device
 * log as an indented dump. A bounded reader fetches the values, a writer turns them into log
 * lines, and the dump functions take that writer down through the nested records, adding their own
 * offsets to the start they are given. A change to one record's size therefore shifts the starts
 * of those after it. The accessors for type and pixel size use the same reader, while the code
 * names and person names need no record.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipRecords.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/rtl/Format.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

// A negative code, one past the table or one whose entry is null comes out with its number:
// compression mode 1 gives "CMP_?1?". N is deduced from the table, so the bound follows its size.
template <size_t N>
std::string NameOf(const std::array<const char*, N>& Names, int32_t Value, const char* Prefix)
{
    if (Value >= 0 && static_cast<size_t>(Value) < N && Names[static_cast<size_t>(Value)] != nullptr)
        return Names[static_cast<size_t>(Value)];
    return Format("%s?%d?", Prefix, Value);
}

// Little-endian reads from a record of GipImageRecordSize bytes; a field is never read past it.
class TRecordReader {
public:
    // Keeps only the address: the record must outlive the reader and must not be null, since no
    // read tests it.
    explicit TRecordReader(const void* Record) : bytes_(static_cast<const uint8_t*>(Record)) {}

    // The memcpy makes the read independent of the field's alignment. A field that would end past
    // the record reads as zero, which can't be told from a stored zero.
    template <class T>
    T Value(size_t Offset) const
    {
        T value{};
        if (Offset + sizeof(T) <= GipImageRecordSize) std::memcpy(&value, bytes_ + Offset, sizeof(T));
        return value;
    }
    bool Boolean(size_t Offset) const { return Value<uint8_t>(Offset) != 0; }
    // The characters up to the first zero byte, at most Length of them.
    std::string Text(size_t Offset, size_t Length) const
    {
        // Leaving here first keeps the subtraction below from wrapping to a huge length.
        if (Offset >= GipImageRecordSize) return {};
        Length = std::min(Length, GipImageRecordSize - Offset);
        const auto* start = reinterpret_cast<const char*>(bytes_ + Offset);
        const void* zero = std::memchr(start, 0, Length);
        const size_t used = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - start) : Length;
        // The bytes are taken as single Windows-1252 characters, whatever the wc in the field
        // names suggests; the result is UTF-8.
        return Cp1252ToUtf8(std::string_view(start, used));
    }

private:
    const uint8_t* bytes_;
};

// Gives the shortest text that reads back as the same double, with a point whatever the locale.
// The longest such text has 24 characters, so the buffer's 32 suffice and the conversion's error
// code needs no test.
std::string Decimal(double Value)
{
    if (!std::isfinite(Value)) return std::isnan(Value) ? "nan" : (Value > 0 ? "inf" : "-inf");
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), Value);
    return std::string(buffer.data(), result.ptr);
}

const char* TrueFalse(bool Value) { return Value ? "true" : "false"; }

// The dump's lines: each nested record is indented by two blanks more.
class TDumpWriter {
public:
    explicit TDumpWriter(const TRecordReader& Reader) : r_(Reader) {}

    void Line(const std::string& Text) { LogDevice(std::string(2 * static_cast<size_t>(level_), ' ') + Text, llInfo); }
    // Body runs before this returns, so the callers' lambdas may capture their locals by
    // reference. The lines of sExam inside sPatient are at level 2 and set in by four blanks.
    template <class TBody>
    void Nested(const std::string& Label, TBody Body)
    {
        Line(Label);
        ++level_;
        Body();
        --level_;
    }
    void Text(const char* Name, size_t Offset, size_t Length) { Line(std::string(Name) + ": " + r_.Text(Offset, Length)); }
    template <class T>
    void Number(const char* Name, size_t Offset)
    {
        Line(std::string(Name) + ": " + std::to_string(r_.Value<T>(Offset)));
    }
    void Boolean(const char* Name, size_t Offset) { Line(std::string(Name) + ": " + TrueFalse(r_.Boolean(Offset))); }
    void Real(const char* Name, size_t Offset) { Line(std::string(Name) + ": " + Decimal(r_.Value<double>(Offset))); }
    // Widening to double shows the float's stored value in full: 0.1 is logged as
    // 0.10000000149011612.
    void Single(const char* Name, size_t Offset) { Line(std::string(Name) + ": " + Decimal(r_.Value<float>(Offset))); }
    void Enumeration(const char* Name, size_t Offset, std::string (*Names)(int32_t))
    {
        Line(std::string(Name) + ": " + Names(r_.Value<int32_t>(Offset)));
    }
    void Size(const char* Label, size_t Bytes) { Line(Label + std::to_string(Bytes)); }

private:
    const TRecordReader& r_;
    int level_ = 0;
};

// The character fields follow one another without gaps: the last starts at 238 and its 17 bytes
// end at the stated 255.
void DumpExam(TDumpWriter& W, size_t At)
{
    W.Size("SizeOf SExam record: ", 255);
    W.Text("wcReferringPhysician", At + 0, 65);
    W.Text("wcDescription", At + 65, 65);
    W.Text("wcDate", At + 130, 9);
    W.Text("wcTime", At + 139, 17);
    W.Text("wcUID", At + 156, 65);
    W.Text("wcVisitNumber", At + 221, 17);
    W.Text("wcID", At + 238, 17);
}

void DumpPatient(TDumpWriter& W, size_t At)
{
    W.Size("SizeOf SPatient record: ", 1371);
    W.Text("wcLastName", At + 0, 65);
    W.Text("wcMiddleName", At + 65, 65);
    W.Text("wcFirstName", At + 130, 65);
    W.Text("wcPrefix", At + 195, 65);
    W.Text("wcSuffix", At + 260, 65);
    W.Text("wcSex", At + 325, 2);
    W.Text("wcBirthDate", At + 327, 9);
    W.Text("wcDirectory", At + 336, 260);
    W.Text("wcID", At + 596, 65);
    W.Text("wcOtherID1", At + 661, 65);
    W.Text("wcOtherID2", At + 726, 65);
    W.Text("wcOtherID3", At + 791, 65);
    W.Text("wcSupplementaryFile", At + 856, 260);
    // The exam is embedded, not pointed to: 1116 plus its 255 bytes makes the patient's 1371.
    W.Nested("sExam:", [&] { DumpExam(W, At + 1116); });
}

void DumpMpps(TDumpWriter& W, size_t At)
{
    W.Size("SizeOf SMPPS record: ", 3332);
    W.Text("wcInstanceUID", At + 0, 65);
    W.Text("wcScheduledStepDescription", At + 65, 65);
    // The bytes from 130 up to here are not logged; the last two fields end at 3332.
    W.Text("wcScheduledStepID", At + 3298, 17);
    W.Text("wcRequestedProcedureID", At + 3315, 17);
}

void DumpImageGroup(TDumpWriter& W, size_t At)
{
    W.Size("SizeOf: ", 840);
    W.Text("wcGroupDate", At + 0, 9);
    W.Text("wcGroupTime", At + 9, 17);
    W.Text("wcGroupNumber", At + 26, 13);
    W.Text("wcGroupUID", At + 39, 65);
    W.Text("wcImageUID", At + 104, 65);
    W.Text("wcImageName", At + 169, 260);
    W.Text("wcImageNumber", At + 429, 13);
    W.Text("wcSourceImageUID", At + 442, 65);
    W.Enumeration("eSourceImageType", At + 508, GipImageTypeName);
    W.Text("wcSourceImageName", At + 512, 260);
    W.Boolean("bSourceAlreadyFiltered", At + 772);
    W.Text("wcPerformingPhysician", At + 773, 65);
}

void DumpEquipment(TDumpWriter& W, size_t At)
{
    W.Size("SizeOf: ", 900);
    W.Text("wcManufacturer", At + 0, 65);
    W.Text("wcEquipmentModel", At + 65, 65);
    W.Text("wcSerialNumber", At + 130, 65);
    W.Text("wcSoftware", At + 195, 17);
    W.Text("wcSoftwareVersion", At + 212, 65);
    W.Text("wcTestDate", At + 277, 9);
    W.Text("wcTestTime", At + 286, 17);
    W.Text("wcInstituteName", At + 303, 65);
    W.Text("wcStationName", At + 368, 17);
    W.Text("wcExamRoomNumber", At + 385, 17);
    W.Text("wcGeneratorType", At + 402, 65);
    W.Text("wcDepartmentName", At + 467, 65);
    W.Number<uint16_t>("usPixelPaddingValue", At + 532);
    W.Number<uint32_t>("ulHardwareID", At + 536);
    W.Text("wcContributingEquipmentVersion", At + 540, 325);
    W.Text("wcSavingSoftware", At + 865, 17);
    W.Text("wcSavingSoftwareVersion", At + 882, 17);
}

void DumpImageBuffer(TDumpWriter& W, size_t At)
{
    W.Size("SizeOf SImage record: ", 20);
    W.Number<uint32_t>("ulWidth", At + 0);
    W.Number<uint32_t>("ulHeight", At + 4);
    W.Number<int32_t>("iSamplesPerPixel", At + 8);
    W.Number<int32_t>("iBitsPerSample", At + 12);
    // Read as a 32-bit value and logged as a number; the pixels behind it are not touched.
    W.Number<uint32_t>("pBuffer", At + 16);
}

void DumpImageInformation(TDumpWriter& W, size_t At)
{
    W.Size("SizeOf SInfosImage record: ", 10336);
    W.Text("wcComments", At + 0, 10241);
    // The 10241 bytes of comment leave three of padding before this four-byte code.
    W.Enumeration("eCompressionMode", At + 10244, GipCompressionModeName);
    W.Text("wcCompressionParameters", At + 10248, 17);
    W.Text("wcDate", At + 10265, 9);
    W.Text("wcTime", At + 10274, 17);
    W.Boolean("bAlreadyLossyCompressed", At + 10291);
    W.Text("wcLossyCompressionParameters", At + 10292, 17);
    W.Text("wcContentDate", At + 10309, 9);
    W.Text("wcContentTime", At + 10318, 17);
}

void DumpPixelSize(TDumpWriter& W, size_t At)
{
    W.Real("dPixWidth", At + 0);
    W.Real("dPixHeight", At + 8);
}

// The offsets count from the start of the X-ray section. The reader comes along beside the writer
// because the first three lines have no blank after the colon, which the writer's own number
// method would add.
void DumpXrayInformation(TDumpWriter& W, const TRecordReader& R, size_t At)
{
    W.Nested("sInfosExp:", [&] {
        W.Line("usKV:" + std::to_string(R.Value<uint16_t>(At + 0)));
        W.Line("usMA:" + std::to_string(R.Value<uint16_t>(At + 2)));
        W.Line("usMS:" + std::to_string(R.Value<uint16_t>(At + 4)));
    });
    W.Nested("sInfosDisplay:", [&] { W.Number<int32_t>("iDisplayLUTColor", At + 20); });
    W.Nested("sInfosLUTGray:", [&] {
        W.Number<int32_t>("iBrightness", At + 24);
        W.Number<int32_t>("iContrast", At + 28);
        W.Number<int32_t>("iGamma", At + 32);
        W.Boolean("bInverse", At + 36);
        W.Number<uint32_t>("ulNbEntries", At + 40);
        W.Number<uint32_t>("pLUT", At + 44);
        W.Boolean("bUseSettings", At + 48);
        W.Boolean("bLinear", At + 49);
    });
    // The doubles start on a multiple of eight, so the six bytes after bLinear, 50 to 55, are
    // padding.
    W.Nested("sInfoPixel:", [&] { DumpPixelSize(W, At + 56); });
    W.Nested("sCorrInfoPixel:", [&] { DumpPixelSize(W, At + 72); });
    W.Number<uint32_t>("ulMeanGreyLevel", At + 88);
    W.Text("wcPIR", At + 92, 17);
    W.Number<int16_t>("sPIRSign", At + 110);
    W.Single("fUsefulGreyScalePercentage", At + 112);
    W.Number<int32_t>("iExposureStatus", At + 116);
    W.Single("fMinHistogramDose", At + 120);
    W.Nested("sDetector:", [&] {
        W.Text("wcManufacturerName", At + 124, 65);
        W.Text("wcModelName", At + 189, 65);
        W.Text("wcDetectorID", At + 254, 17);
        W.Number<int32_t>("iDetectorType", At + 272);
    });
}

void DumpAnatomicRegion(TDumpWriter& W, size_t At)
{
    W.Size("SizeOf record: ", 36);
    W.Enumeration("eRegion", At + 0, GipRegionName);
    W.Enumeration("eOrientation", At + 4, GipOrientationName);
    W.Enumeration("eIOEO", At + 8, GipIoEoName);
    W.Enumeration("eLaterality", At + 12, GipLateralityName);
    W.Text("wcPatientOrientation", At + 16, 17);
}

void DumpFilterInformation(TDumpWriter& W, size_t At)
{
    W.Boolean("bSharpnessFilterActivated", At + 0);
    W.Boolean("bAlreadyFiltered", At + 1);
    W.Number<int32_t>("iFilterParameter", At + 4);
    W.Number<int32_t>("iDesiredFilter", At + 8);
}

// A prefix that starts with "v" loses all its blanks ("van der" -> "vander"); any other is trimmed.
std::string NormalisedPrefix(const std::string& Prefix)
{
    // Only a lower-case v in first place counts: "Van der" keeps its inner blank, and so does "
    // van der" with a blank in front, which is merely trimmed.
    if (Prefix.empty() || Prefix[0] != 'v') return Trim(Prefix);
    std::string result;
    for (char c : Prefix)
        if (c != ' ') result += c;
    return result;
}

// "Doe, Ann" -> "Ann Doe"; a name without a comma stays as it is.
std::string TurnedLastName(const std::string& LastName)
{
    // Only the first comma divides the name: "Doe, Ann, B" becomes "Ann, B Doe".
    const size_t comma = LastName.find(',');
    if (comma == std::string::npos) return LastName;
    const size_t given = LastName.find_first_not_of(", ", comma);
    std::string family = LastName.substr(0, comma);
    while (!family.empty() && family.back() == ' ') family.pop_back();
    return (given == std::string::npos ? std::string() : LastName.substr(given)) + " " + family;
}

}  // namespace

std::string GipImageTypeName(int32_t Value)
{
    // The position in the table is the code, so entries can't be reordered or dropped; an entry
    // short of the declared 19 would be null and print as unknown.
    static constexpr std::array<const char*, 19> Names = {
        "IMAGE_NONE", "IMAGE_RVG",  "IMAGE_STV",  "IMAGE_PANO", "IMAGE_SCANBW",  "IMAGE_SCANCOL", "IMAGE_CEPH",
        "IMAGE_DX",   "IMAGE_IO",   "IMAGE_VL",   "IMAGE_SC",   "IMAGE_FMS",     "IMAGE_CTW",     "IMAGE_CR",
        "IMAGE_CRIO", "IMAGE_CRPANO", "IMAGE_CRCEPH", "IMAGE_3D", "IMAGE_SUPERIMPOSITION"};
    return NameOf(Names, Value, "IMAGE_");
}

std::string GipBufferTypeName(int32_t Value)
{
    static constexpr std::array<const char*, 5> Names = {"SUBFILE_UNKNOWN", "SUBFILE_FULL", "SUBFILE_REDUCED",
                                                         "SUBFILE_BOTH", "SUBFILE_NONE"};
    return NameOf(Names, Value, "SUBFILE_");
}

std::string GipCompressionModeName(int32_t Value)
{
    // Code 1 has no name; the null holds its place so that the later codes keep theirs.
    static constexpr std::array<const char*, 6> Names = {"CMP_NONE", nullptr, "CMP_JPEGLOSSY", "CMP_JPEGLOSSLESS",
                                                         "CMP_JPEG2000LOSSY", "CMP_JPEG2000LOSSLESS"};
    return NameOf(Names, Value, "CMP_");
}

std::string GipRegionName(int32_t Value)
{
    static constexpr std::array<const char*, 10> Names = {
        "REGION_UNKNOWN", "REGION_MAXILAMANDIBLE", "REGION_MAXILA", "REGION_MANDIBLE", "REGION_TMJ",
        "REGION_SINUS",   "REGION_SKULL",          "REGION_HAND",   "REGION_JAW",      "REGION_HEAD"};
    return NameOf(Names, Value, "REGION_");
}

std::string GipOrientationName(int32_t Value)
{
    static constexpr std::array<const char*, 10> Names = {
        "ORIENT_UNKNOWN", "ORIENT_FRONT",     "ORIENT_FRONT_RIGHT", "ORIENT_RIGHT",       "ORIENT_BACK_RIGHT",
        "ORIENT_BACK",    "ORIENT_BACK_LEFT", "ORIENT_LEFT",        "ORIENT_FRONT_LEFT", "ORIENT_LEFT_RIGHT"};
    return NameOf(Names, Value, "ORIENT_");
}

std::string GipIoEoName(int32_t Value)
{
    static constexpr std::array<const char*, 3> Names = {"IOEO_UNKNOWN", "IOEO_INTRAORAL", "IOEO_EXTRAORAL"};
    return NameOf(Names, Value, "IOEO_");
}

std::string GipLateralityName(int32_t Value)
{
    static constexpr std::array<const char*, 5> Names = {"LAT_UNKNOWN", "LAT_RIGHT", "LAT_LEFT", "LAT_BOTH",
                                                         "LAT_UNPAIRED"};
    return NameOf(Names, Value, "LAT_");
}

std::string SensorSizeName(uint8_t Value)
{
    if (Value == 1) return "Size 1";
    if (Value == 2) return "Size 2";
    return "Undefined";
}

// The cases are positions in the table of GipImageTypeName: 1 is IMAGE_RVG, 3 IMAGE_PANO, 16
// IMAGE_CRCEPH. The answer decides whether the dump prints the X-ray section and whether
// GipImageToImageData reads a pixel size, so a type added to that table must be weighed here too;
// a code not listed counts as not X-ray.
bool IsXrayImageType(int32_t Type)
{
    switch (Type) {
    case 1: case 3: case 4: case 6: case 7: case 8: case 11: case 13: case 14: case 15: case 16:
        return true;
    default:
        return false;
    }
}

int32_t GipImageType(const void* Record) { return TRecordReader(Record).Value<int32_t>(GipImageTypeOffset); }

// Returns the stored doubles untested, NaN and negatives included, and doesn't look at the image
// type; the caller checks both, as GipImageToImageData does.
TGipPixelSize GipPixelSize(const void* Record)
{
    const TRecordReader reader(Record);
    return {reader.Value<double>(GipPixelWidthOffset), reader.Value<double>(GipPixelHeightOffset)};
}

// Record must hold all GipImageRecordSize bytes. Up to the equipment, a record starts where the
// one before ends, rounded up for alignment: 1371 + 3332 = 4703 gives 4704 for the image group,
// whose 840 bytes lead to 5544.
void DumpGipImage(const void* Record)
{
    const TRecordReader r(Record);
    TDumpWriter w(r);
    w.Nested("sPatient:", [&] { DumpPatient(w, 0); });
    w.Nested("sMPPS:", [&] { DumpMpps(w, 1371); });
    w.Nested("sImageGroup:", [&] { DumpImageGroup(w, 4704); });
    w.Nested("sEquipment:", [&] { DumpEquipment(w, 5544); });
    const int32_t type = r.Value<int32_t>(GipImageTypeOffset);
    w.Line("eImageType: " + GipImageTypeName(type));
    w.Line("eBufferType: " + GipBufferTypeName(r.Value<int32_t>(6448)));
    w.Nested("sImage:", [&] { DumpImageBuffer(w, 6452); });
    w.Line(std::string("bCorrupted: ") + TrueFalse(r.Boolean(6472)));
    w.Nested("sInfosImage:", [&] { DumpImageInformation(w, 6476); });
    // The image information ends at 6476 + 10336 = 16812, and the doubles in this section move its
    // start to 16816, a multiple of eight. Its space is there for any type, so the records below
    // keep their offsets when it is not logged.
    if (IsXrayImageType(type)) DumpXrayInformation(w, r, 16816);
    w.Nested("sInfosAnatomicRegion:", [&] { DumpAnatomicRegion(w, 17248); });
    w.Nested("sInfoFilter:", [&] { DumpFilterInformation(w, 17296); });
}

// For Ann Doe with the prefix "Dr.", names and prefix both wanted, a style above 1 gives "Doe, Ann
// (Dr.)", style 0 gives "Dr.: Ann Doe" and style 1 gives "Ann Doe", without the prefix.
std::string FormatPersonName(const std::string& Prefix, const std::string& FirstName, const std::string& LastName,
                             TPersonNameStyle Style)
{
    const std::string prefix = NormalisedPrefix(Prefix);
    if (Style.Style > 1) {
        if (Style.WithNames && Style.WithPrefix) return LastName + ", " + FirstName + " (" + prefix + ")";
        if (Style.WithNames) return LastName + ", " + FirstName;
        return "(" + prefix + ")";
    }
    // Below style 2 a request for the prefix alone gives an empty text.
    if (!Style.WithNames) return {};
    std::string result = Style.Style == 0 && Style.WithPrefix ? prefix + ": " + FirstName : FirstName;
    if (!LastName.empty()) {
        // The first name is tested, not the result: without one, "Dr.: " already ends in a blank
        // and "Dr.: Doe" needs no second.
        if (!FirstName.empty()) result += ' ';
        result += TurnedLastName(LastName);
    }
    return result;
}

}  // namespace orbenta::ObDrvAcqKodak
