/*
 * Turns numeric protocol values into text through constant tables that are built at compile time
 * and never change. Most of the tables pair a value with its name and are searched by NameIn;
 * NameOrDecimal and NameOrHex wrap that search and decide how a value without an entry is printed.
 * The pixel types and the condition descriptions are plain lists instead, where the position in
 * the list is the value. The public functions at the end only choose a table and a fallback, so
 * they keep no state and can be called in any order.
 */
#include "capture/scan/TwainNames.h"

#include <array>
#include <utility>

#include "capture/scan/TwainTypes.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// Searches from the front and returns the name of the first equal value, so a number entered twice
// would show only its earlier name. T is deduced from the table and from Value alike, so both must
// have exactly the same integer type: the group table takes uint32_t, the other pair tables
// uint16_t.
template <class T, size_t N>
const char* NameIn(const std::array<std::pair<T, const char*>, N>& Table, T Value)
{
    // Only an exact match counts. Flags and ranges are not taken apart: a group value of 3, which
    // is DG_CONTROL and DG_IMAGE together, finds nothing.
    for (const auto& [value, name] : Table)
        if (value == Value) return name;
    // Null marks a value without an entry. Callers must test for it before making a std::string,
    // which may not be built from a null pointer.
    return nullptr;
}

// Used where a plain number is the fallback. With TwtyNames, 7 gives "TWTY_FIX32", while 13 has no
// entry and gives "13".
template <class T, size_t N>
std::string NameOrDecimal(const std::array<std::pair<T, const char*>, N>& Table, T Value)
{
    const char* name = NameIn(Table, Value);
    // int64_t holds each uint32_t and uint16_t value unchanged, so a group number with its top bit
    // set does not turn negative on the way to the format.
    return name != nullptr ? name : Format("%d", static_cast<int64_t>(Value));
}

// The same lookup as NameOrDecimal with a hexadecimal fallback. With TwrcNames, 6 gives
// "TWRC_XFERDONE", while 10 has no entry and gives "0xa".
template <class T, size_t N>
std::string NameOrHex(const std::array<std::pair<T, const char*>, N>& Table, T Value)
{
    const char* name = NameIn(Table, Value);
    return name != nullptr ? name : Format("0x%x", static_cast<int64_t>(Value));
}

// to_array takes the length from the entries, so a row can be added to a table without keeping a
// count in step.
constexpr auto DgNames = std::to_array<std::pair<uint32_t, const char*>>({
    {DG_CONTROL, "DG_CONTROL"}, {DG_IMAGE, "DG_IMAGE"}, {DG_AUDIO, "DG_AUDIO"}});

// The rows use the constants of TwainTypes.h, so the numbers follow that header, but the text is
// typed separately and must be kept equal by hand. A new DAT constant prints as a number until it
// gets a row here.
constexpr auto DatNames = std::to_array<std::pair<uint16_t, const char*>>({
    {DAT_NULL, "DAT_NULL"},
    {DAT_CAPABILITY, "DAT_CAPABILITY"},
    {DAT_EVENT, "DAT_EVENT"},
    {DAT_IDENTITY, "DAT_IDENTITY"},
    {DAT_PARENT, "DAT_PARENT"},
    {DAT_PENDINGXFERS, "DAT_PENDINGXFERS"},
    {DAT_SETUPMEMXFER, "DAT_SETUPMEMXFER"},
    {DAT_SETUPFILEXFER, "DAT_SETUPFILEXFER"},
    {DAT_STATUS, "DAT_STATUS"},
    {DAT_USERINTERFACE, "DAT_USERINTERFACE"},
    {DAT_XFERGROUP, "DAT_XFERGROUP"},
    {DAT_TWUNKIDENTITY, "DAT_TWUNKIDENTITY"},
    {DAT_CUSTOMDSDATA, "DAT_CUSTOMDSDATA"},
    {DAT_DEVICEEVENT, "DAT_DEVICEEVENT"},
    {DAT_FILESYSTEM, "DAT_FILESYSTEM"},
    {DAT_PASSTHRU, "DAT_PASSTHRU"},
    {DAT_IMAGEINFO, "DAT_IMAGEINFO"},
    {DAT_IMAGELAYOUT, "DAT_IMAGELAYOUT"},
    {DAT_IMAGEMEMXFER, "DAT_IMAGEMEMXFER"},
    {DAT_IMAGENATIVEXFER, "DAT_IMAGENATIVEXFER"},
    {DAT_IMAGEFILEXFER, "DAT_IMAGEFILEXFER"},
    {DAT_CIECOLOR, "DAT_CIECOLOR"},
    {DAT_GRAYRESPONSE, "DAT_GRAYRESPONSE"},
    {DAT_RGBRESPONSE, "DAT_RGBRESPONSE"},
    {DAT_JPEGCOMPRESSION, "DAT_JPEGCOMPRESSION"},
    {DAT_PALETTE8, "DAT_PALETTE8"},
    {DAT_EXTIMAGEINFO, "DAT_EXTIMAGEINFO"},
    {DAT_AUDIOFILEXFER, "DAT_AUDIOFILEXFER"},
    {DAT_AUDIOINFO, "DAT_AUDIOINFO"},
    {DAT_AUDIONATIVEXFER, "DAT_AUDIONATIVEXFER"},
    {DAT_SETUPFILEXFER2, "DAT_SETUPFILEXFER2"},
    {DAT_CUSTOMBASE, "DAT_CUSTOMBASE"},
});

// Messages are looked up by number alone, without the data group or argument type they were sent
// with. The table therefore mixes operations the application asks for with notifications such as
// MSG_XFERREADY that come from a source.
constexpr auto MsgNames = std::to_array<std::pair<uint16_t, const char*>>({
    {MSG_NULL, "MSG_NULL"},
    {MSG_GET, "MSG_GET"},
    {MSG_GETCURRENT, "MSG_GETCURRENT"},
    {MSG_GETDEFAULT, "MSG_GETDEFAULT"},
    {MSG_GETFIRST, "MSG_GETFIRST"},
    {MSG_GETNEXT, "MSG_GETNEXT"},
    {MSG_SET, "MSG_SET"},
    {MSG_RESET, "MSG_RESET"},
    {MSG_QUERYSUPPORT, "MSG_QUERYSUPPORT"},
    {MSG_XFERREADY, "MSG_XFERREADY"},
    {MSG_CLOSEDSREQ, "MSG_CLOSEDSREQ"},
    {MSG_CLOSEDSOK, "MSG_CLOSEDSOK"},
    {MSG_DEVICEEVENT, "MSG_DEVICEEVENT"},
    {MSG_CHECKSTATUS, "MSG_CHECKSTATUS"},
    {MSG_OPENDSM, "MSG_OPENDSM"},
    {MSG_CLOSEDSM, "MSG_CLOSEDSM"},
    {MSG_OPENDS, "MSG_OPENDS"},
    {MSG_CLOSEDS, "MSG_CLOSEDS"},
    {MSG_USERSELECT, "MSG_USERSELECT"},
    {MSG_DISABLEDS, "MSG_DISABLEDS"},
    {MSG_ENABLEDS, "MSG_ENABLEDS"},
    {MSG_ENABLEDSUIONLY, "MSG_ENABLEDSUIONLY"},
    {MSG_PROCESSEVENT, "MSG_PROCESSEVENT"},
    {MSG_ENDXFER, "MSG_ENDXFER"},
    {MSG_STOPFEEDER, "MSG_STOPFEEDER"},
    {MSG_CHANGEDIRECTORY, "MSG_CHANGEDIRECTORY"},
    {MSG_CREATEDIRECTORY, "MSG_CREATEDIRECTORY"},
    {MSG_DELETE, "MSG_DELETE"},
    {MSG_FORMATMEDIA, "MSG_FORMATMEDIA"},
    {MSG_GETCLOSE, "MSG_GETCLOSE"},
    {MSG_GETFIRSTFILE, "MSG_GETFIRSTFILE"},
    {MSG_GETINFO, "MSG_GETINFO"},
    {MSG_GETNEXTFILE, "MSG_GETNEXTFILE"},
    {MSG_RENAME, "MSG_RENAME"},
    {MSG_COPY, "MSG_COPY"},
    {MSG_AUTOMATICCAPTURE, "MSG_AUTOMATICCAPTURE"},
    {MSG_PASSTHRU, "MSG_PASSTHRU"},
    {MSG_CUSTOMBASE, "MSG_CUSTOMBASE"},
});

// Return codes, not condition codes: the two sets share small numbers with different meanings. 2
// is TWRC_CHECKSTATUS here but TWCC_LOWMEMORY in the next table, so a value must go to the
// function of its own kind.
constexpr auto TwrcNames = std::to_array<std::pair<uint16_t, const char*>>({
    {TWRC_SUCCESS, "TWRC_SUCCESS"},
    {TWRC_FAILURE, "TWRC_FAILURE"},
    {TWRC_CHECKSTATUS, "TWRC_CHECKSTATUS"},
    {TWRC_CANCEL, "TWRC_CANCEL"},
    {TWRC_DSEVENT, "TWRC_DSEVENT"},
    {TWRC_NOTDSEVENT, "TWRC_NOTDSEVENT"},
    {TWRC_XFERDONE, "TWRC_XFERDONE"},
    {TWRC_ENDOFLIST, "TWRC_ENDOFLIST"},
    {TWRC_INFONOTSUPPORTED, "TWRC_INFONOTSUPPORTED"},
    {TWRC_DATANOTAVAILABLE, "TWRC_DATANOTAVAILABLE"},
});

// Symbolic names of the condition codes; the sentences for people are in ConditionTexts. 7 and 8
// have no constant and no row, so TwccName gives "7" and "8" for them. A code added here usually
// needs a text there too.
constexpr auto TwccNames = std::to_array<std::pair<uint16_t, const char*>>({
    {TWCC_SUCCESS, "TWCC_SUCCESS"},
    {TWCC_BUMMER, "TWCC_BUMMER"},
    {TWCC_LOWMEMORY, "TWCC_LOWMEMORY"},
    {TWCC_NODS, "TWCC_NODS"},
    {TWCC_MAXCONNECTIONS, "TWCC_MAXCONNECTIONS"},
    {TWCC_OPERATIONERROR, "TWCC_OPERATIONERROR"},
    {TWCC_BADCAP, "TWCC_BADCAP"},
    {TWCC_BADPROTOCOL, "TWCC_BADPROTOCOL"},
    {TWCC_BADVALUE, "TWCC_BADVALUE"},
    {TWCC_SEQERROR, "TWCC_SEQERROR"},
    {TWCC_BADDEST, "TWCC_BADDEST"},
    {TWCC_CAPUNSUPPORTED, "TWCC_CAPUNSUPPORTED"},
    {TWCC_CAPBADOPERATION, "TWCC_CAPBADOPERATION"},
    {TWCC_CAPSEQERROR, "TWCC_CAPSEQERROR"},
    {TWCC_DENIED, "TWCC_DENIED"},
    {TWCC_FILEEXISTS, "TWCC_FILEEXISTS"},
    {TWCC_FILENOTFOUND, "TWCC_FILENOTFOUND"},
    {TWCC_NOTEMPTY, "TWCC_NOTEMPTY"},
    {TWCC_PAPERJAM, "TWCC_PAPERJAM"},
    {TWCC_PAPERDOUBLEFEED, "TWCC_PAPERDOUBLEFEED"},
    {TWCC_FILEWRITEERROR, "TWCC_FILEWRITEERROR"},
    {TWCC_CHECKDEVICEONLINE, "TWCC_CHECKDEVICEONLINE"},
    {TWCC_INTERLOCK, "TWCC_INTERLOCK"},
    {TWCC_DAMAGEDCORNER, "TWCC_DAMAGEDCORNER"},
    {TWCC_FOCUSERROR, "TWCC_FOCUSERROR"},
    {TWCC_DOCTOOLIGHT, "TWCC_DOCTOOLIGHT"},
    {TWCC_DOCTOODARK, "TWCC_DOCTOODARK"},
    {TWCC_NOMEDIA, "TWCC_NOMEDIA"},
});

// The container types start at 3, so 0 to 2 fall back to hexadecimal. The 32-bit TWON_DONTCARE32
// does not fit the uint16_t key and has no row.
constexpr auto TwonNames = std::to_array<std::pair<uint16_t, const char*>>({
    {TWON_ARRAY, "TWON_ARRAY"},
    {TWON_ENUMERATION, "TWON_ENUMERATION"},
    {TWON_ONEVALUE, "TWON_ONEVALUE"},
    {TWON_RANGE, "TWON_RANGE"},
    {TWON_DONTCARE16, "TWON_DONTCARE16"},
});

constexpr auto TwtyNames = std::to_array<std::pair<uint16_t, const char*>>({
    {TWTY_INT8, "TWTY_INT8"},
    {TWTY_INT16, "TWTY_INT16"},
    {TWTY_INT32, "TWTY_INT32"},
    {TWTY_UINT8, "TWTY_UINT8"},
    {TWTY_UINT16, "TWTY_UINT16"},
    {TWTY_UINT32, "TWTY_UINT32"},
    {TWTY_BOOL, "TWTY_BOOL"},
    {TWTY_FIX32, "TWTY_FIX32"},
    {TWTY_FRAME, "TWTY_FRAME"},
    {TWTY_STR32, "TWTY_STR32"},
    {TWTY_STR64, "TWTY_STR64"},
    {TWTY_STR128, "TWTY_STR128"},
    {TWTY_STR255, "TWTY_STR255"},
});

constexpr auto TwsxNames = std::to_array<std::pair<uint16_t, const char*>>({
    {TWSX_NATIVE, "TWSX_NATIVE"}, {TWSX_FILE, "TWSX_FILE"}, {TWSX_MEMORY, "TWSX_MEMORY"}, {TWSX_FILE2, "TWSX_FILE2"}});

constexpr auto CapNames = std::to_array<std::pair<uint16_t, const char*>>({
    {0x0001, "CAP_XFERCOUNT"},
    {0x0100, "ICAP_COMPRESSION"},
    {0x0101, "ICAP_PIXELTYPE"},
    {0x0102, "ICAP_UNITS"},
    {0x0103, "ICAP_XFERMECH"},
    {0x1000, "CAP_AUTHOR"},
    {0x1001, "CAP_CAPTION"},
    {0x1002, "CAP_FEEDERENABLED"},
    {0x1003, "CAP_FEEDERLOADED"},
    {0x1004, "CAP_TIMEDATE"},
    {0x1005, "CAP_SUPPORTEDCAPS"},
    {0x1006, "CAP_EXTENDEDCAPS"},
    {0x1007, "CAP_AUTOFEED"},
    {0x1008, "CAP_CLEARPAGE"},
    {0x1009, "CAP_FEEDPAGE"},
    {0x100a, "CAP_REWINDPAGE"},
    {0x100b, "CAP_INDICATORS"},
    {0x100c, "CAP_SUPPORTEDCAPSEXT"},
    {0x100d, "CAP_PAPERDETECTABLE"},
    {0x100e, "CAP_UICONTROLLABLE"},
    {0x100f, "CAP_DEVICEONLINE"},
    {0x1010, "CAP_AUTOSCAN"},
    {0x1011, "CAP_THUMBNAILSENABLED"},
    {0x1012, "CAP_DUPLEX"},
    {0x1013, "CAP_DUPLEXENABLED"},
    {0x1014, "CAP_ENABLEDSUIONLY"},
    {0x1015, "CAP_CUSTOMDSDATA"},
    {0x1016, "CAP_ENDORSER"},
    {0x1017, "CAP_JOBCONTROL"},
    {0x1018, "CAP_ALARMS"},
    {0x1019, "CAP_ALARMVOLUME"},
    {0x101a, "CAP_AUTOMATICCAPTURE"},
    {0x101b, "CAP_TIMEBEFOREFIRSTCAPTURE"},
    {0x101c, "CAP_TIMEBETWEENCAPTURES"},
    {0x101d, "CAP_CLEARBUFFERS"},
    {0x101e, "CAP_MAXBATCHBUFFERS"},
    {0x101f, "CAP_DEVICETIMEDATE"},
    {0x1020, "CAP_POWERSUPPLY"},
    {0x1021, "CAP_CAMERAPREVIEWUI"},
    {0x1022, "CAP_DEVICEEVENT"},
    {0x1024, "CAP_SERIALNUMBER"},
    {0x1026, "CAP_PRINTER"},
    {0x1027, "CAP_PRINTERENABLED"},
    {0x1028, "CAP_PRINTERINDEX"},
    {0x1029, "CAP_PRINTERMODE"},
    {0x102a, "CAP_PRINTERSTRING"},
    {0x102b, "CAP_PRINTERSUFFIX"},
    {0x102c, "CAP_LANGUAGE"},
    {0x102d, "CAP_FEEDERALIGNMENT"},
    {0x102e, "CAP_FEEDERORDER"},
    {0x1030, "CAP_REACQUIREALLOWED"},
    {0x1032, "CAP_BATTERYMINUTES"},
    {0x1033, "CAP_BATTERYPERCENTAGE"},
    {0x1100, "ICAP_AUTOBRIGHT"},
    {0x1101, "ICAP_BRIGHTNESS"},
    {0x1103, "ICAP_CONTRAST"},
    {0x1104, "ICAP_CUSTHALFTONE"},
    {0x1105, "ICAP_EXPOSURETIME"},
    {0x1106, "ICAP_FILTER"},
    {0x1107, "ICAP_FLASHUSED"},
    {0x1108, "ICAP_GAMMA"},
    {0x1109, "ICAP_HALFTONES"},
    {0x110a, "ICAP_HIGHLIGHT"},
    {0x110c, "ICAP_IMAGEFILEFORMAT"},
    {0x110d, "ICAP_LAMPSTATE"},
    {0x110e, "ICAP_LIGHTSOURCE"},
    {0x1110, "ICAP_ORIENTATION"},
    {0x1111, "ICAP_PHYSICALWIDTH"},
    {0x1112, "ICAP_PHYSICALHEIGHT"},
    {0x1113, "ICAP_SHADOW"},
    {0x1114, "ICAP_FRAMES"},
    {0x1116, "ICAP_XNATIVERESOLUTION"},
    {0x1117, "ICAP_YNATIVERESOLUTION"},
    {0x1118, "ICAP_XRESOLUTION"},
    {0x1119, "ICAP_YRESOLUTION"},
    {0x111a, "ICAP_MAXFRAMES"},
    {0x111b, "ICAP_TILES"},
    {0x111c, "ICAP_BITORDER"},
    {0x111d, "ICAP_CCITTKFACTOR"},
    {0x111e, "ICAP_LIGHTPATH"},
    {0x111f, "ICAP_PIXELFLAVOR"},
    {0x1120, "ICAP_PLANARCHUNKY"},
    {0x1121, "ICAP_ROTATION"},
    {0x1122, "ICAP_SUPPORTEDSIZES"},
    {0x1123, "ICAP_THRESHOLD"},
    {0x112b, "ICAP_BITDEPTH"},
    {0x1153, "ICAP_JPEGQUALITY"},
    {0x8000, "CAP_CUSTOMBASE"},
});

// Indexed by the TWPT_ value, from TWPT_BW (0) to TWPT_CIEXYZ (8). The order is the mapping:
// inserting or moving an entry would rename the types after it.
constexpr auto PixelTypeNames = std::to_array<const char*>({"Black and White", "Gray", "RGB", "Palette", "CMY",
                                                    "CMYK", "YUV", "YUVK", "CIEXYZ"});

// Indexed by condition code, so each entry must stay at its place: "The feeder is jammed" is entry
// 20, TWCC_PAPERJAM. An empty string is a known code with nothing to show (0 and 5), whereas
// nullptr holds the place of a number without a meaning here (7 and 8) and leads to the
// unknown-code text. Removing either kind of placeholder would shift the later descriptions.
constexpr auto ConditionTexts = std::to_array<const char*>({
    "",
    "Failure due to unknown causes",
    "Not enough memory to perform operation",
    "No Data Source",
    "DS is connected to max possible applications",
    "",
    "Unknown capability",
    nullptr,
    nullptr,
    "Unrecognized MSG DG DAT combination",
    "Data parameter out of range",
    "The operation was attempted out of its proper sequence",
    "Unknown destination Application/Source in DSM_Entry",
    "Capability not supported by source",
    "Operation not supported by capability",
    "Capability has dependancy on other capability",
    "File System operation is denied (file is protected)",
    "Operation failed because file already exists.",
    "File not found",
    "Operation failed because directory is not empty",
    "The feeder is jammed",
    "The feeder detected multiple pages",
    "Error writing the file",
    "The device went offline prior to or during this operation",
    "Operation failed because the cover or door is open.",
    "Operation failed because the document has a damaged corner.",
    "Operation failed because of a focusing error during document capture.",
    "Operation failed because the document is too light.",
    "Operation failed because the document is too dark.",
    "Source has nothing to capture for a transfer.",
});

}  // namespace

std::string DgName(uint32_t Value) { return NameOrDecimal(DgNames, Value); }
std::string DatName(uint16_t Value) { return NameOrDecimal(DatNames, Value); }
std::string MsgName(uint16_t Value) { return NameOrDecimal(MsgNames, Value); }
// Return codes, like the container types in TwonName, take the hexadecimal fallback; the other
// lookups of this group take the decimal one.
std::string TwrcName(uint16_t Value) { return NameOrHex(TwrcNames, Value); }
std::string TwccName(uint16_t Value) { return NameOrDecimal(TwccNames, Value); }
std::string TwonName(uint16_t Value) { return NameOrHex(TwonNames, Value); }
std::string TwtyName(uint16_t Value) { return NameOrDecimal(TwtyNames, Value); }
std::string TwsxName(uint16_t Value) { return NameOrDecimal(TwsxNames, Value); }
std::string CapName(uint16_t Value) { return NameOrDecimal(CapNames, Value); }

// Takes a signed 32-bit value, so the int16_t PixelType of a TW_IMAGEINFO can be passed as it
// came, even when negative.
std::string PixelTypeName(int32_t Value)
{
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index. 2 gives
    // "RGB"; 9 and -1 are outside the list and print as "9" and "-1".
    if (Value >= 0 && Value < static_cast<int32_t>(PixelTypeNames.size())) return PixelTypeNames[static_cast<size_t>(Value)];
    return Format("%d", Value);
}

std::string ConditionCodeText(uint16_t Code)
{
    // The bound must be tested first, since the null test already reads the entry. Code 7 lies
    // inside the list but is null, and code 30 is one past the last entry; both end in the
    // unknown-code text.
    if (Code < ConditionTexts.size() && ConditionTexts[Code] != nullptr) return ConditionTexts[Code];
    return Format("Unknown condition code '%d'", static_cast<int32_t>(Code));
}

}  // namespace orbenta
