/*
 * Carries the three VDDS requests (patient data, image descriptions, image files) between their
 * objects and sections of an ini file. ReadFromIni fills an object without judging its values, so
 * Validate has to run before they are used; WriteToIni is the opposite direction, and
 * GetCommandInfo tells which registered program to call and which section will hold its status.
 * TVddsBvsParams::WriteValue decides what becomes of empty texts. The date and time helpers treat
 * the value 0 and the empty text as the same thing, "not given".
 */
#include "links/vdds/VddsParams.h"

#include <algorithm>

#include "foundation/util/LogCategories.h"
#include "links/command/LinkCommand.h"
#include "links/vdds/VddsRegisterInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// A date or time part; a part that is no number counts as 0.
uint16_t VddsNumberPart(const std::string& Text, size_t Start, size_t Length)
{
    // Start must not lie behind the end of Text, or substr raises; both callers check the length
    // first. The range check makes the cast lossless.
    int32_t value = 0;
    if (!TryStrToInt(Text.substr(Start, Length), value) || value < 0 || value > 0xFFFF) return 0;
    return static_cast<uint16_t>(value);
}

// Empty passes because it stands for "not given", which has a meaning of its own for these fields:
// an empty PRXNR, for one, is practice 1.
bool VddsIntegerOrEmpty(const std::string& Text)
{
    int32_t value = 0;
    return Text.empty() || TryStrToInt(Text, value);
}

// StrToInt raises on text that is no integer, which is why the Validate methods check PRXNR
// beforehand.
int32_t VddsPracticeNumber(const std::string& Prxnr) { return Prxnr.empty() ? 1 : StrToInt(Prxnr); }

// StatusSection has to be the section in which the called program answers, which is also the one
// the request is written to. The section constants below serve both purposes, so the two stay in
// step.
std::unique_ptr<TVdssParamsCommandInfo> VddsCommandInfo(const std::string& Command, const TVddsCommandRegistration& Program,
                                                        const std::string& Description, const std::string& StatusSection,
                                                        const std::string& FilenameId)
{
    auto info = std::make_unique<TVdssParamsCommandInfo>();
    info->CommandName = Command;
    info->ProgramPath = Program.Path;
    info->OsFlag = Program.Os;
    info->EventName = Program.Event;
    info->Description = Description;
    info->StatusSection = StatusSection;
    info->ParamsFilenameId = FilenameId;
    return info;
}

// Puts the section back to "no answer yet". Without this, a READY of 1 left by an earlier answer
// would look like the answer to the new request.
void WriteVddsStatusKeys(TCustomIniFile& Ini, const std::string& Section)
{
    Ini.WriteInteger(Section, "READY", 0);
    Ini.WriteString(Section, "ERRORLEVEL", "");
}

}  // namespace

// A date of 0 becomes empty text, and VddsStrToDate turns empty text back into 0, so a missing
// date survives the round trip.
std::string VddsDateToStr(TDateTime Date) { return Date == 0 ? std::string() : FormatDateTime("yyyymmdd", Date); }

// "20240315" is split into 2024, 3 and 15; characters after the eighth are ignored. Text that is
// too short, or a part that is zero or no number, gives 0. Whether the day exists is left to
// EncodeDate: "20240231" reaches it as 2024, 2, 31.
TDateTime VddsStrToDate(const std::string& Text)
{
    if (Text.size() < 8) return 0;
    const uint16_t year = VddsNumberPart(Text, 0, 4);
    const uint16_t month = VddsNumberPart(Text, 4, 2);
    const uint16_t day = VddsNumberPart(Text, 6, 2);
    if (year == 0 || month == 0 || day == 0) return 0;
    return EncodeDate(year, month, day);
}

// Midnight is the value 0 and so is written as empty text, the same as no time at all;
// VddsStrToTime reads both back as 0.
std::string VddsTimeToStr(TDateTime Time) { return Time == 0 ? std::string() : FormatDateTime("hh:nn", Time); }

// The character between the two parts is skipped unchecked, so "09:30" and "09.30" both give 9 and
// 30. Unlike in a date, a zero part is valid here.
TDateTime VddsStrToTime(const std::string& Text)
{
    if (Text.size() < 5) return 0;
    return EncodeTime(VddsNumberPart(Text, 0, 2), VddsNumberPart(Text, 3, 2), 0, 0);
}

// A missing key reads as false, and every integer other than 0 as true.
bool VddsReadBool(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key)
{
    return Ini.ReadInteger(Section, Key, 0) != 0;
}

// Does not go through WriteValue, so flags are written whatever the WriteMode, false ones as 0.
void VddsWriteBool(TCustomIniFile& Ini, const std::string& Section, const std::string& Key, bool Value)
{
    Ini.WriteInteger(Section, Key, Value ? 1 : 0);
}

// Matters only for empty values, as others are written in every mode. Mode 0 writes the key with
// empty text, mode 2 removes it, and with any other mode the key is left untouched, so a value
// already in the file stays there.
void TVddsBvsParams::WriteValue(TCustomIniFile& Ini, const std::string& Section, const std::string& Value,
                                const std::string& Key) const
{
    if (WriteMode == 0 || !Value.empty()) {
        Ini.WriteString(Section, Key, Value);
    } else if (WriteMode == 2) {
        Ini.DeleteKey(Section, Key);
    }
}

// --- PATDATIMPORT ---

namespace {
constexpr const char* PatientSection = "PATIENT";
}

// A missing key gives empty text, so after this call it cannot be told from a key without a value.
// PRXNR and the thumbnail sizes stay text at this stage, and a malformed number does not raise
// here.
void TVddsTransferPatientDataParams::ReadFromIni(const TCustomIniFile& Ini)
{
    const auto text = [&](const char* Key) { return Ini.ReadString(PatientSection, Key, ""); };
    PVS = text("PVS");
    BVS = text("BVS");
    FROMPVS = text("FROMPVS");
    PRXNR = text("PRXNR");
    PATID = text("PATID");
    DOCTOR = text("DOCTOR");
    LASTNAME = text("LASTNAME");
    FIRSTNAME = text("FIRSTNAME");
    SEX = text("SEX");
    // A birth date that cannot be used becomes 0, and BuildNewPatCommand then leaves the field
    // out.
    BIRTHDAY = VddsStrToDate(text("BIRTHDAY"));
    STREET = text("STREET");
    CITY = text("CITY");
    ZIP = text("ZIP");
    HOMEPHONE = text("HOMEPHONE");
    CELLULAR = text("CELLULAR");
    EMAIL = text("EMAIL");
    EMPLOYER = text("EMPLOYER");
    PROFESSION = text("PROFESSION");
    INSURANCESTATUS = text("INSURANCESTATUS");
    INSURANCE = text("INSURANCE");
    INSURANCENUMBER = text("INSURANCENUMBER");
    POLICYNUMBER = text("POLICYNUMBER");
    COUNTRY = text("COUNTRY");
    PATSHOWNR = text("PATSHOWNR");
    MAKEMMOS = VddsReadBool(Ini, PatientSection, "MAKEMMOS");
    DATE = text("DATE");
    NEWTYPE = text("NEWTYPE");
    PVSIMP = VddsReadBool(Ini, PatientSection, "PVSIMP");
    THUMBNAILS = VddsReadBool(Ini, PatientSection, "THUMBNAILS");
    THUMBNAILSX = text("THUMBNAILSX");
    THUMBNAILSY = text("THUMBNAILSY");
    INFO = VddsReadBool(Ini, PatientSection, "INFO");
}

void TVddsTransferPatientDataParams::WriteToIni(TCustomIniFile& Ini)
{
    // Starting from an empty section keeps values of the previous patient, and the status of the
    // previous answer, out of the new request. It also means that an empty value leaves no key
    // behind in any WriteMode but 0.
    Ini.EraseSection(PatientSection);
    // WriteValue takes the value before the key; the lambda turns them round so that the calls
    // below read as key and value.
    const auto text = [&](const char* Key, const std::string& Value) { WriteValue(Ini, PatientSection, Value, Key); };
    text("PVS", PVS);
    text("BVS", BVS);
    text("FROMPVS", FROMPVS);
    text("PRXNR", PRXNR);
    text("PATID", PATID);
    text("DOCTOR", DOCTOR);
    text("LASTNAME", LASTNAME);
    text("FIRSTNAME", FIRSTNAME);
    text("SEX", SEX);
    text("BIRTHDAY", VddsDateToStr(BIRTHDAY));
    text("STREET", STREET);
    text("CITY", CITY);
    text("ZIP", ZIP);
    text("HOMEPHONE", HOMEPHONE);
    text("CELLULAR", CELLULAR);
    text("EMAIL", EMAIL);
    text("EMPLOYER", EMPLOYER);
    text("PROFESSION", PROFESSION);
    text("INSURANCESTATUS", INSURANCESTATUS);
    text("INSURANCE", INSURANCE);
    text("INSURANCENUMBER", INSURANCENUMBER);
    text("POLICYNUMBER", POLICYNUMBER);
    text("COUNTRY", COUNTRY);
    text("PATSHOWNR", PATSHOWNR);
    VddsWriteBool(Ini, PatientSection, "MAKEMMOS", MAKEMMOS);
    text("DATE", DATE);
    text("NEWTYPE", NEWTYPE);
    VddsWriteBool(Ini, PatientSection, "PVSIMP", PVSIMP);
    VddsWriteBool(Ini, PatientSection, "THUMBNAILS", THUMBNAILS);
    text("THUMBNAILSX", THUMBNAILSX);
    text("THUMBNAILSY", THUMBNAILSY);
    VddsWriteBool(Ini, PatientSection, "INFO", INFO);
    WriteVddsStatusKeys(Ini, PatientSection);
}

// The first failed check decides the message, which reaches the practice program as ERRORTEXT. The
// test for an empty PATID comes before LinkPatientIdFault so that a missing ID has its own text.
void TVddsTransferPatientDataParams::Validate()
{
    if (!VddsIntegerOrEmpty(PRXNR)) throw Exception("PATDATIMPORT: PRXNR must be an integer or empty");
    if (PATID.empty()) throw Exception("PATDATIMPORT: PATID is not set");
    if (const std::string fault = LinkPatientIdFault(PATID); !fault.empty()) throw Exception("PATDATIMPORT: " + fault);
    if (PVS.empty()) throw Exception("PATDATIMPORT: PVS is not set");
    if (BVS.empty()) throw Exception("PATDATIMPORT: BVS is not set");
}

std::unique_ptr<TVdssParamsCommandInfo> TVddsTransferPatientDataParams::GetCommandInfo(const TBvsRegisterInfo& Program) const
{
    return VddsCommandInfo("PATDATIMPORT", Program.PatDatImport, "VDDS patient data import", PatientSection,
                           "PatDatImportParams");
}

int32_t TVddsTransferPatientDataParams::GetPracticeNumber() const { return VddsPracticeNumber(PRXNR); }

// --- MMOINFEXPORT ---

namespace {
constexpr const char* PatIdSection = "PATID";
}

void TVddsImageDescriptionsRequestParams::ReadFromIni(const TCustomIniFile& Ini)
{
    const auto text = [&](const char* Key) { return Ini.ReadString(PatIdSection, Key, ""); };
    PVS = text("PVS");
    BVS = text("BVS");
    FROMPVS = text("FROMPVS");
    PRXNR = text("PRXNR");
    PATID = text("PATID");
    PATSHOWNR = text("PATSHOWNR");
    DATE = text("DATE");
    NEWTYPE = text("NEWTYPE");
    PVSIMP = VddsReadBool(Ini, PatIdSection, "PVSIMP");
    THUMBNAILS = VddsReadBool(Ini, PatIdSection, "THUMBNAILS");
    THUMBNAILSX = text("THUMBNAILSX");
    THUMBNAILSY = text("THUMBNAILSY");
}

// The section is not erased first, unlike for PATDATIMPORT, so keys not written here stay.
// WriteMode counts for more in this case: with an old DATE in the file and an empty one in the
// request, mode 2 deletes the old value, mode 0 blanks it and other modes keep it.
void TVddsImageDescriptionsRequestParams::WriteToIni(TCustomIniFile& Ini)
{
    const auto text = [&](const std::string& Key, const std::string& Value) { WriteValue(Ini, PatIdSection, Value, Key); };
    text("PVS", PVS);
    text("BVS", BVS);
    text("FROMPVS", FROMPVS);
    text("PRXNR", PRXNR);
    text("PATID", PATID);
    text("PATSHOWNR", PATSHOWNR);
    text("DATE", DATE);
    text("NEWTYPE", NEWTYPE);
    VddsWriteBool(Ini, PatIdSection, "PVSIMP", PVSIMP);
    VddsWriteBool(Ini, PatIdSection, "THUMBNAILS", THUMBNAILS);
    text("THUMBNAILSX", THUMBNAILSX);
    text("THUMBNAILSY", THUMBNAILSY);
    // Written after the fixed fields, so a pair with the name of one of them replaces its value,
    // and before the status keys, so a pair named READY does not survive. Entries without a name
    // are skipped. ReadFromIni does not read these pairs back.
    for (const auto& [name, value] : FurtherParams)
        if (!name.empty()) text(name, value);
    WriteVddsStatusKeys(Ini, PatIdSection);
}

// Thumbnail sizes are checked here as well, since they are held as text. DATE is not:
// ExecuteMmoInfExport itself refuses the words it does not support.
void TVddsImageDescriptionsRequestParams::Validate()
{
    if (!VddsIntegerOrEmpty(PRXNR)) throw Exception("MMOINFEXPORT: VDDS PRXNR must be an integer or empty");
    if (PATID.empty()) throw Exception("MMOINFEXPORT: VDDS PATID is not set");
    if (const std::string fault = LinkPatientIdFault(PATID); !fault.empty()) throw Exception("MMOINFEXPORT: " + fault);
    if (PVS.empty()) throw Exception("MMOINFEXPORT: VDDS PVS is not set");
    if (BVS.empty()) throw Exception("MMOINFEXPORT: VDDS BVS is not set");
    if (!VddsIntegerOrEmpty(THUMBNAILSX)) throw Exception("MMOINFEXPORT: VDDS THUMBNAILSX must be an integer or empty");
    if (!VddsIntegerOrEmpty(THUMBNAILSY)) throw Exception("MMOINFEXPORT: VDDS THUMBNAILSY must be an integer or empty");
}

std::unique_ptr<TVdssParamsCommandInfo> TVddsImageDescriptionsRequestParams::GetCommandInfo(
    const TBvsRegisterInfo& Program) const
{
    return VddsCommandInfo("MMOINFEXPORT", Program.MmoInfExport, "VDDS image info export", PatIdSection,
                           "MmoInfExportParams");
}

int32_t TVddsImageDescriptionsRequestParams::GetPracticeNumber() const { return VddsPracticeNumber(PRXNR); }

// Lets a patient command with MAKEMMOS set describe images through the same object as
// MMOINFEXPORT. Only the fields both requests have are copied; FurtherParams keeps what it held.
void TVddsImageDescriptionsRequestParams::AssignFromTransferParams(const TVddsTransferPatientDataParams& Source)
{
    PVS = Source.PVS;
    BVS = Source.BVS;
    FROMPVS = Source.FROMPVS;
    PRXNR = Source.PRXNR;
    PATID = Source.PATID;
    PATSHOWNR = Source.PATSHOWNR;
    DATE = Source.DATE;
    NEWTYPE = Source.NEWTYPE;
    PVSIMP = Source.PVSIMP;
    THUMBNAILS = Source.THUMBNAILS;
    THUMBNAILSX = Source.THUMBNAILSX;
    THUMBNAILSY = Source.THUMBNAILSY;
}

// --- MMOEXPORT ---

namespace {
constexpr const char* MmoIdsSection = "MMOIDS";
// A request names at most this many images: COUNT comes from another program.
constexpr int32_t MaxVddsImageRequestCount = 10000;
}

void TVddsImageRequestParams::ReadFromIni(const TCustomIniFile& Ini)
{
    // Both lists are emptied before they are filled, so an object can be read again without
    // keeping IDs or formats of the last request.
    MmoIds.clear();
    PVS = Ini.ReadString(MmoIdsSection, "PVS", "");
    // A COUNT of 20000 is cut to 10000, and a negative one leaves the loop without a single pass.
    const int32_t count = std::min(Ini.ReadInteger(MmoIdsSection, "COUNT", 0), MaxVddsImageRequestCount);
    // An MMOID key that is missing is kept as an empty string instead of being dropped. The
    // position in the list therefore still matches the number in the key, on which
    // ExecuteMmoExport relies when it numbers the paths.
    for (int32_t n = 1; n <= count; ++n) MmoIds.push_back(Ini.ReadString(MmoIdsSection, Format("MMOID%d", n), ""));
    const auto orDefault = [](std::string Value, const char* Default) { return Value.empty() ? std::string(Default) : Value; };
    COLORDEPTH = orDefault(Ini.ReadString(MmoIdsSection, "COLORDEPTH", ""), "24");
    GRAYSCALE = orDefault(Ini.ReadString(MmoIdsSection, "GRAYSCALE", ""), "8");
    const std::string ext = Ini.ReadString(MmoIdsSection, "EXT", "");
    Formats.clear();
    size_t start = 0;
    // Taking "JPG, TIF": the comma at 3 gives "JPG" and moves start to 4; no further comma is
    // found, so min turns the result of find into the length 8, " TIF" loses its blank, and start
    // becomes 9, which ends the loop. An empty item, as after a trailing comma, is dropped.
    while (start <= ext.size()) {
        const size_t comma = std::min(ext.find(',', start), ext.size());
        const std::string item = TrimLeft(ext.substr(start, comma - start));
        if (!item.empty()) Formats.push_back(item);
        start = comma + 1;
    }
    // An EXT that names no format (empty, or only commas and blanks) asks for the default, as an
    // empty one does: written back, it must not read as another request.
    if (Formats.empty()) Formats.push_back("TIF");
}

// IDs are numbered from 1 without gaps to match COUNT. Entries of a longer earlier list may remain
// above that number, but ReadFromIni stops at COUNT and does not see them.
void TVddsImageRequestParams::WriteToIni(TCustomIniFile& Ini)
{
    Ini.WriteString(MmoIdsSection, "PVS", PVS);
    Ini.WriteInteger(MmoIdsSection, "COUNT", static_cast<int32_t>(MmoIds.size()));
    for (size_t i = 0; i < MmoIds.size(); ++i)
        Ini.WriteString(MmoIdsSection, Format("MMOID%d", static_cast<int32_t>(i + 1)), MmoIds[i]);
    WriteValue(Ini, MmoIdsSection, COLORDEPTH, "COLORDEPTH");
    WriteValue(Ini, MmoIdsSection, GRAYSCALE, "GRAYSCALE");
    std::string ext;
    // Joined with bare commas, which ReadFromIni splits into the same list again.
    for (const std::string& format : Formats) ext += (ext.empty() ? "" : ",") + format;
    WriteValue(Ini, MmoIdsSection, ext, "EXT");
}

// Raises nothing: an empty PVS is only logged and the export goes on. The IDs are not looked at
// here; ExecuteMmoExport checks them itself.
void TVddsImageRequestParams::Validate()
{
    if (PVS.empty()) LogLink("The PVS of the VDDS image export request is empty", 1);
}

std::unique_ptr<TVdssParamsCommandInfo> TVddsImageRequestParams::GetCommandInfo(const TBvsRegisterInfo& Program) const
{
    return VddsCommandInfo("MMOEXPORT", Program.MmoExport, "VDDS image export", MmoIdsSection, "MmoExportParams");
}

}  // namespace orbenta
