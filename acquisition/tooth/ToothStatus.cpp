/*
 * Converts the tooth-status block to and from text values in three ini sections: permanent teeth,
 * primary teeth and the other image types. Loading treats each section on its own: one with keys
 * is parsed record by record, with a field layout chosen by its Version, and one without keys is
 * filled with defaults. Both ways end in SetToothRecord, which limits texts and ranges. Saving
 * formats each record in the layout that the reader expects for version 105, so the two sides must
 * change together. Loading and saving both need the global tooth tables and raise an exception
 * before touching anything if these are absent.
 */
#include "acquisition/tooth/ToothStatus.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "model/fields/ToothUtils.h"
#include "model/storage_api/ConfigRecords.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// ReadRecord accepts 100 to 105 for the long layout. A higher number written here without widening
// that test would send the values to the branch for short quoted values, which reads the fields in
// another order.
constexpr int32_t kWrittenVersion = 105;
constexpr double kUnreadableNumber = 1.7E308;
// Codes and keys share one index, and the right side comes first: SetBitewingDefaults relies on 0
// and 1 being right, 2 and 3 left.
constexpr const char* kBitewingCodes[4] = {"bwR1", "bwR2", "bwL1", "bwL2"};
constexpr const char* kBitewingKeys[4] = {"ToothBWR1", "ToothBWR2", "ToothBWL1", "ToothBWL2"};
// The other image types in block order (records 60..65) and their keys in written order.
constexpr const char* kExtraCodes[OtherTypeRecordCount] = {"PAN", "CEPH", "OCCLU", "OCCLL", "TOMO", "PAS"};
// Gives the order PAN, CEPH, TOMO, OCCLU, OCCLL, PAS. It affects just the order of the keys in the
// section; each key is still paired with the record of its own index.
constexpr int kExtraWriteOrder[OtherTypeRecordCount] = {0, 1, 4, 2, 3, 5};

// Stored in the record's Kind; ReadRecord also uses it to decide what a missing value means.
constexpr uint8_t kKindTooth = 0, kKindBitewing = 1, kKindExtra = 2;

std::string SectionName(const std::string& Prefix, const char* Name)
{
    return Prefix.empty() ? std::string(Name) : Prefix + "_" + Name;
}

// Reads a stored value from left to right: numbers separated by blanks, quoted texts.
class TValueReader {
public:
    // The reader keeps a view, not a copy, so the text must outlive it. Reads advance one shared
    // position, which makes their order part of the format.
    explicit TValueReader(std::string_view Value) : value_(Value) {}

    // The whole token must be a number within range: "12x", an overflowing number or the end of
    // the text gives 0.
    int32_t Int()
    {
        const std::string_view token = Token();
        int32_t result = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), result);
        return error == std::errc() && end == token.data() + token.size() ? result : 0;
    }
    double Float()
    {
        // Copied so that a decimal comma can be turned into a point: "1,5" and "1.5" both read as
        // 1.5. A missing or malformed token gives kUnreadableNumber, so a version 103 value that
        // ends early does not keep the preset scale factor of 1.0.
        std::string token(Token());
        for (char& c : token)
            if (c == ',') c = '.';
        double result = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), result);
        return !token.empty() && error == std::errc() && end == token.data() + token.size() ? result
                                                                                            : kUnreadableNumber;
    }
    // The text between the next pair of double quotes; empty when there is none.
    std::string Quoted()
    {
        // The search skips whatever lies before the next quote, unquoted numbers included.
        const size_t open = value_.find('"', at_);
        if (open == std::string_view::npos) {
            at_ = value_.size();
            return {};
        }
        const size_t close = value_.find('"', open + 1);
        // With no closing quote the remaining text is the result and the reader stands at its end,
        // so numbers read afterwards come out as missing.
        if (close == std::string_view::npos) {
            at_ = value_.size();
            return std::string(value_.substr(open + 1));
        }
        at_ = close + 1;
        return std::string(value_.substr(open + 1, close - open - 1));
    }
    std::string Rest()
    {
        SkipBlanks();
        std::string rest(value_.substr(at_));
        at_ = value_.size();
        return rest;
    }

private:
    void SkipBlanks()
    {
        while (at_ < value_.size() && value_[at_] == ' ') ++at_;
    }
    // Only a blank separates tokens; at the end of the text the token is empty.
    std::string_view Token()
    {
        SkipBlanks();
        const size_t start = at_;
        while (at_ < value_.size() && value_[at_] != ' ') ++at_;
        return value_.substr(start, at_ - start);
    }

    std::string_view value_;
    size_t at_ = 0;
};

// FindCode reports an unknown text as 0. The result decides whether a caption is worth keeping,
// both on reading and on writing.
bool IsToothCode(const std::string& Text, int32_t NumberingSystem)
{
    return !Text.empty() && ToothUtilsGlb->FindCode(Text, NumberingSystem, true) != 0;
}

std::string StandardName(const char* Code, int32_t NumberingSystem)
{
    return ToothUtilsGlb->CodeName(ToothUtilsGlb->FdiIndexOf(Code), NumberingSystem);
}

// The fixed values are mirror 0, contrast and brightness 50, default compression (C of 0), JPEG
// quality 85, the default brightness offset and pixel size 0.
void SetDefaults(TToothStatusRec& Record, const std::string& Code, const std::string& Caption, int32_t Rotation,
                 double ScaleFactor, uint8_t Kind, int32_t AcquisitionMode = 0, int32_t AcquisitionSource = 0)
{
    SetToothRecord(Record, Code, Caption, Rotation, 0, 50, 50, 0, 85, AcquisitionMode, {}, 0, true, ScaleFactor,
                   AcquisitionSource, 0, Kind);
}

void SetBitewingDefaults(TToothStatusRec& Record, int Bitewing, const TCategoryScaleFactors& Factors,
                         const TDefaultRotations& Rotations)
{
    // Rotations: [0] the left bitewings, [1] the right ones.
    SetDefaults(Record, kBitewingCodes[Bitewing], kBitewingCodes[Bitewing], Bitewing < 2 ? Rotations[1] : Rotations[0],
                Factors[size_t(TXrayDeviceCategory::dtIntraOral)], kKindBitewing);
}

// One record from its key's value (the format of Version); a missing value keeps a tooth or
// bitewing as it was and gives an extra type its defaults.
void ReadRecord(const TStringList& Values, const std::string& Key, uint8_t Kind, int32_t Version,
                int32_t NumberingSystem, TToothStatusRec& Record)
{
    const std::string value = Values.Values(Key);
    if (value.empty()) {
        // These defaults differ from those of a missing section: mode 1 and factor 1.0 are fixed
        // here, whereas DefaultExtras uses the category factors and the caller's acquisition mode.
        if (Kind == kKindExtra)
            SetDefaults(Record, Key, StandardName(Key.c_str(), NumberingSystem), 0, 1.0, kKindExtra, 1);
        return;
    }
    TValueReader reader(value);
    // Rotation and mirror lead every layout, so they are read before the branches part.
    const int32_t rotation = reader.Int();
    const int32_t mirror = reader.Int();
    // Presets for fields that a layout lacks. Those taken from Record keep its present content,
    // for example the caption in versions 100 and 101; the others fall back to constants.
    int32_t contrast = Record.Contrast, brightness = Record.Brightness;
    int32_t c = 0, jpegQuality = 85, mode = Record.AcquisitionMode, offset = 0, source = 0;
    bool offsetDefault = true;
    double scaleFactor = 1.0, pixelSize = 0;
    std::string code = Record.Code, profile = Record.ScannerProfile, caption = Record.Caption;
    // Each version only adds fields at the end, so the reads must stay in this order. With version
    // 105, the value 90 0 50 50 2 85 1 "11" "p" "x" 0 1 1.5 0 0 gives rotation 90, C 2 (stored as
    // Compression 1), mode 1, code 11, profile p, caption x and scale factor 1.5.
    if (Version >= 100 && Version <= 105) {
        contrast = reader.Int();
        brightness = reader.Int();
        c = reader.Int();
        jpegQuality = reader.Int();
        mode = reader.Int();
        code = reader.Quoted();
        if (Version >= 101) profile = reader.Quoted();
        if (Version >= 102) {
            caption = reader.Quoted();
            offset = reader.Int();
            offsetDefault = reader.Int() != 0;
        }
        if (Version >= 103) scaleFactor = reader.Float();
        if (Version >= 104) source = reader.Int();
        if (Version >= 105) pixelSize = reader.Float();
    } else if (value.find('"') != std::string::npos) {
        // The short quoted layout has no contrast or brightness: C follows the mirror directly,
        // and both are set to 50 instead of keeping the record's values.
        c = reader.Int();
        jpegQuality = reader.Int();
        mode = reader.Int();
        code = reader.Quoted();
        contrast = brightness = 50;
    } else {
        // Without quotes the text runs to the end of the value and may contain blanks. "90 0 60 40
        // 11" gives contrast 60, brightness 40 and "11" as both code and caption; the check below
        // then clears the caption if 11 is a tooth code.
        contrast = reader.Int();
        brightness = reader.Int();
        code = caption = reader.Rest();
    }
    // A caption that merely repeats a tooth code is held as empty, whether it was read or kept
    // from the record. FormatRecord applies the same rule when writing.
    if (IsToothCode(caption, NumberingSystem)) caption.clear();
    SetToothRecord(Record, code, caption, rotation, mirror, contrast, brightness, c, jpegQuality, mode, profile, offset,
                   offsetDefault, scaleFactor, source, pixelSize, Kind);
}

// Reads ToothCount teeth and the four bitewings from the section's values into the records
// starting at First.
void ReadDentition(const TStringList& Values, int First, int ToothCount, int32_t NumberingSystem,
                   const TCategoryScaleFactors& Factors, const TDefaultRotations& Rotations, TToothStatusBlock& Records)
{
    // A missing or unreadable Version counts as 0 and selects one of the two layouts without a
    // version.
    const int32_t version = StrToIntDef(Values.Values("Version"), 0);
    for (int i = 0; i < ToothCount; ++i)
        ReadRecord(Values, "Tooth" + std::to_string(i + 1), kKindTooth, version, NumberingSystem, Records[size_t(First + i)]);
    // The four bitewings lie directly behind the teeth of their dentition, at First + 32 for
    // permanent and First + 20 for primary teeth.
    TToothStatusRec* bitewings = &Records[size_t(First + ToothCount)];
    for (int b = 0; b < 4; ++b) ReadRecord(Values, kBitewingKeys[b], kKindBitewing, version, NumberingSystem, bitewings[b]);
    // A bitewing stored under another bitewing's key goes back to its own place.
    for (int b = 0; b < 4; ++b)
        for (int other = 0; other < 4; ++other)
            if (other != b && SameText(bitewings[b].Code, kBitewingCodes[other])) {
                // Swapping keeps the displaced record, which a plain copy would lose. If the first
                // two places hold bwR2 and bwR1, the pass for place 0 exchanges them, and place 1
                // then already matches.
                std::swap(bitewings[b], bitewings[other]);
                break;
            }
    // Must follow the swaps, because the defaults depend on the place. It also fills a bitewing
    // whose key was missing if the record held no bitewing code before.
    for (int b = 0; b < 4; ++b)
        if (!SameText(bitewings[b].Code.substr(0, 2), "bw")) SetBitewingDefaults(bitewings[b], b, Factors, Rotations);
}

// Codes are built as quadrant and position, while captions follow the numbering system. Quadrants
// 1 to 4 with 8 positions give 32 permanent teeth, quadrants 5 to 8 with 5 positions give 20
// primary ones. Tooth "23" gets index 8 + 2 = 10 and thus Rotations[12], as the first two
// rotations belong to the bitewings. Primary teeth start with rotation 0 and the intra-oral scale
// factor.
void DefaultDentition(bool Permanent, int32_t NumberingSystem, const TCategoryScaleFactors& Factors,
                      const TDefaultRotations& Rotations, TToothStatusBlock& Records)
{
    const double intraOral = Factors[size_t(TXrayDeviceCategory::dtIntraOral)];
    const int first = Permanent ? 0 : FirstPrimaryRecord;
    const int positions = Permanent ? 8 : 5;
    int index = first;
    for (int quadrant = Permanent ? 1 : 5, last = quadrant + 3; quadrant <= last; ++quadrant)
        for (int position = 1; position <= positions; ++position, ++index)
            SetDefaults(Records[size_t(index)], Format("%d%d", quadrant, position),
                        mktoothname(quadrant, position, NumberingSystem), Permanent ? Rotations[size_t(2 + index)] : 0,
                        Permanent ? 1.0 : intraOral, kKindTooth);
    // After the loops index stands just behind the last tooth, where the bitewings begin.
    for (int b = 0; b < 4; ++b) SetBitewingDefaults(Records[size_t(index + b)], b, Factors, Rotations);
}

void DefaultExtras(int32_t NumberingSystem, const TCategoryScaleFactors& Factors, uint8_t DefaultAcquisitionMode,
                   TToothStatusBlock& Records)
{
    using enum TXrayDeviceCategory;
    // Listed in the order of kExtraCodes; both occlusal types share one factor. This table, the
    // sources below and the codes must keep the same order.
    const double factors[OtherTypeRecordCount] = {Factors[size_t(dtPan)],      Factors[size_t(dtCeph)],
                                                  Factors[size_t(dtOcclusal)], Factors[size_t(dtOcclusal)],
                                                  Factors[size_t(dtTomo)],     1.0};
    // With X-ray acquisition as the default, each type takes its device's source.
    const int32_t sources[OtherTypeRecordCount] = {4, 5, 7, 7, 6, 0};
    for (int i = 0; i < OtherTypeRecordCount; ++i) {
        // The last type, PAS, does not follow the caller's mode: it keeps mode 1, and its entry in
        // sources is 0. With a default mode of 2, TOMO gets mode 2 and source 6.
        const bool pas = i == OtherTypeRecordCount - 1;
        SetDefaults(Records[size_t(FirstOtherTypeRecord + i)], kExtraCodes[i], StandardName(kExtraCodes[i], NumberingSystem),
                    0, factors[i], kKindExtra, pas ? 1 : DefaultAcquisitionMode,
                    DefaultAcquisitionMode == 2 ? sources[i] : 0);
    }
}

// False sends the caller to the defaults, for a null Ini as well as for a section without keys. A
// section holding just a Version line counts as present, so its teeth keep what the records held.
bool ReadSection(const TCustomIniFile* Ini, const std::string& Section, TStringList& Values)
{
    if (Ini == nullptr) return false;
    Ini->ReadSectionValues(Section, Values);
    return Values.Count() > 0;
}

// A stored text ends at the next double quote: one inside it would cut the text and shift every
// field after it, so it is stored as an apostrophe.
std::string StoredText(std::string Text)
{
    for (char& c : Text)
        if (c == '"') c = '\'';
    return Text;
}

std::string FormatRecord(const TToothStatusRec& Record, int32_t NumberingSystem)
{
    // Reverses the mapping in SetToothRecord: 0 stands for the default, and 1 to 4 for Compression
    // 0 to 3. A stored 3 is held as 2 and written as 3 again.
    const int32_t c = Record.CompressionDefault ? 0 : Record.Compression + 1;
    const std::string caption = IsToothCode(Record.Caption, NumberingSystem) ? std::string() : StoredText(Record.Caption);
    // The fifteen fields must match the reads of version 105 in ReadRecord in number and order,
    // with the three texts in quotes.
    return Format("%d %d %d %d %d %d %d \"%s\" \"%s\" \"%s\" %d %d %s %d %s", Record.Rotation, Record.Mirror,
                  Record.Contrast, Record.Brightness, c, Record.JpegQuality, int32_t(Record.AcquisitionMode),
                  StoredText(Record.Code), StoredText(Record.ScannerProfile), caption, Record.BrightnessOffset, Record.BrightnessOffsetDefault ? 1 : 0,
                  FloatToStr(Record.ScaleFactor), int32_t(Record.AcquisitionSource), FloatToStr(Record.DefaultPixelSize));
}

void WriteDentition(TCustomIniFile& Ini, const std::string& Section, int First, int ToothCount,
                    const TToothStatusBlock& Records, int32_t NumberingSystem)
{
    // The version goes into the same section as the values, since the reader picks the layout of
    // each section from it.
    Ini.WriteInteger(Section, "Version", kWrittenVersion);
    // Key numbers start at 1 in both dentitions, so "Tooth1" is the record at First.
    for (int i = 0; i < ToothCount; ++i)
        Ini.WriteString(Section, "Tooth" + std::to_string(i + 1), FormatRecord(Records[size_t(First + i)], NumberingSystem));
    for (int b = 0; b < 4; ++b)
        Ini.WriteString(Section, kBitewingKeys[b], FormatRecord(Records[size_t(First + ToothCount + b)], NumberingSystem));
}

}  // namespace

void SetToothRecord(TToothStatusRec& Record, const std::string& Code, const std::string& Caption, int32_t Rotation,
                    int32_t Mirror, int32_t Contrast, int32_t Brightness, int32_t C, int32_t JpegQuality,
                    int32_t AcquisitionMode, const std::string& ScannerProfile, int32_t BrightnessOffset,
                    bool BrightnessOffsetDefault, double ScaleFactor, int32_t AcquisitionSource,
                    double DefaultPixelSize, uint8_t Kind)
{
    Record.Code = TruncateUtf8(Code, ToothStatusTextLimit);
    Record.Caption = TruncateUtf8(Caption, ToothStatusTextLimit);
    Record.ScannerProfile = TruncateUtf8(ScannerProfile, ToothStatusTextLimit);
    Record.Rotation = Rotation;
    Record.Mirror = Mirror;
    Record.Contrast = Contrast;
    Record.Brightness = Brightness;
    // Decided first, because the next line relies on it to avoid storing C - 1 for a value outside
    // 1 to 4.
    Record.CompressionDefault = C < 1 || C > 4;
    Record.Compression = Record.CompressionDefault ? 0 : uint8_t(C - 1);
    Record.JpegQuality = JpegQuality;
    // The range is checked before narrowing to a byte: a mode of 256 becomes 1 here, whereas a
    // bare cast would turn it into 0.
    Record.AcquisitionMode = AcquisitionMode >= 0 && AcquisitionMode <= 8 ? uint8_t(AcquisitionMode) : 1;
    Record.AcquisitionSource = AcquisitionSource >= 0 && AcquisitionSource <= 7 ? uint8_t(AcquisitionSource) : 0;
    Record.BrightnessOffset = BrightnessOffset;
    Record.BrightnessOffsetDefault = BrightnessOffsetDefault;
    Record.ScaleFactor = ScaleFactor;
    Record.DefaultPixelSize = DefaultPixelSize;
    Record.Kind = Kind;
}

void LoadToothStatus(const TCustomIniFile* Ini, const std::string& Prefix,
                     const TCategoryScaleFactors& CategoryScaleFactors, int32_t NumberingSystem,
                     TToothStatusBlock& Records, uint8_t DefaultAcquisitionMode,
                     const TDefaultRotations& DefaultRotations)
{
    // Checked before any record is changed, so the exception leaves Records as it was.
    if (!ToothUtilsGlb) throw Exception("MxIntf.LoadToothStatus: Tooth names not loaded");
    TStringList values;
    if (ReadSection(Ini, SectionName(Prefix, "AdultTeeth"), values))
        ReadDentition(values, 0, 32, NumberingSystem, CategoryScaleFactors, DefaultRotations, Records);
    else
        DefaultDentition(true, NumberingSystem, CategoryScaleFactors, DefaultRotations, Records);
    // Both dentitions use the same key names, so values left over from the permanent teeth could
    // be taken for primary ones.
    values.Clear();
    if (ReadSection(Ini, SectionName(Prefix, "InfantTeeth"), values))
        ReadDentition(values, FirstPrimaryRecord, 20, NumberingSystem, CategoryScaleFactors, DefaultRotations, Records);
    else
        DefaultDentition(false, NumberingSystem, CategoryScaleFactors, DefaultRotations, Records);
    values.Clear();
    if (ReadSection(Ini, SectionName(Prefix, "ExtraImageTypes"), values)) {
        // The section has its own Version and may use another layout than the teeth.
        const int32_t version = StrToIntDef(values.Values("Version"), 0);
        for (int i = 0; i < OtherTypeRecordCount; ++i)
            ReadRecord(values, kExtraCodes[i], kKindExtra, version, NumberingSystem,
                       Records[size_t(FirstOtherTypeRecord + i)]);
    } else {
        DefaultExtras(NumberingSystem, CategoryScaleFactors, DefaultAcquisitionMode, Records);
    }
}

void SaveToothStatus(TCustomIniFile& Ini, const std::string& Prefix, const TToothStatusBlock& Records,
                     int32_t NumberingSystem)
{
    // Raised before the first write, so the ini file is not left with some sections updated and
    // others not.
    if (!ToothUtilsGlb) throw Exception("MxIntf.SaveToothStatus: Tooth names not loaded");
    WriteDentition(Ini, SectionName(Prefix, "AdultTeeth"), 0, 32, Records, NumberingSystem);
    WriteDentition(Ini, SectionName(Prefix, "InfantTeeth"), FirstPrimaryRecord, 20, Records, NumberingSystem);
    const std::string extras = SectionName(Prefix, "ExtraImageTypes");
    Ini.WriteInteger(extras, "Version", kWrittenVersion);
    for (int i : kExtraWriteOrder)
        Ini.WriteString(extras, kExtraCodes[i], FormatRecord(Records[size_t(FirstOtherTypeRecord + i)], NumberingSystem));
}

}  // namespace orbenta
