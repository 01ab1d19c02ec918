// The scanner protocol's numbers and records, as the image-acquisition standard (protocol 1.9)
// defines them, for the scan engine and the sources behind it. The records are ours and live in
// one process (the sources are in-process adapters), so they keep the natural C++ layout; only
// the numbers must be the standard's, because logs, stored scan profiles and peers use them.
#pragma once

#include <cstdint>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

// Data groups.
inline constexpr uint32_t DG_CONTROL = 0x0001;
// Each group is a single bit, so several can be combined in TW_IDENTITY.SupportedGroups: control
// and image together are 3.
inline constexpr uint32_t DG_IMAGE = 0x0002;
inline constexpr uint32_t DG_AUDIO = 0x0004;

// Data argument types.
inline constexpr uint16_t DAT_NULL = 0x0000;
inline constexpr uint16_t DAT_CAPABILITY = 0x0001;
inline constexpr uint16_t DAT_EVENT = 0x0002;
inline constexpr uint16_t DAT_IDENTITY = 0x0003;
inline constexpr uint16_t DAT_PARENT = 0x0004;
inline constexpr uint16_t DAT_PENDINGXFERS = 0x0005;
inline constexpr uint16_t DAT_SETUPMEMXFER = 0x0006;
inline constexpr uint16_t DAT_SETUPFILEXFER = 0x0007;
inline constexpr uint16_t DAT_STATUS = 0x0008;
inline constexpr uint16_t DAT_USERINTERFACE = 0x0009;
inline constexpr uint16_t DAT_XFERGROUP = 0x000a;
inline constexpr uint16_t DAT_TWUNKIDENTITY = 0x000b;
inline constexpr uint16_t DAT_CUSTOMDSDATA = 0x000c;
inline constexpr uint16_t DAT_DEVICEEVENT = 0x000d;
inline constexpr uint16_t DAT_FILESYSTEM = 0x000e;
inline constexpr uint16_t DAT_PASSTHRU = 0x000f;
// From here the high byte separates the argument types: 0x01xx belongs to images and 0x02xx to
// audio, while the low numbers above serve control.
inline constexpr uint16_t DAT_IMAGEINFO = 0x0101;
inline constexpr uint16_t DAT_IMAGELAYOUT = 0x0102;
inline constexpr uint16_t DAT_IMAGEMEMXFER = 0x0103;
inline constexpr uint16_t DAT_IMAGENATIVEXFER = 0x0104;
inline constexpr uint16_t DAT_IMAGEFILEXFER = 0x0105;
inline constexpr uint16_t DAT_CIECOLOR = 0x0106;
inline constexpr uint16_t DAT_GRAYRESPONSE = 0x0107;
inline constexpr uint16_t DAT_RGBRESPONSE = 0x0108;
inline constexpr uint16_t DAT_JPEGCOMPRESSION = 0x0109;
inline constexpr uint16_t DAT_PALETTE8 = 0x010a;
inline constexpr uint16_t DAT_EXTIMAGEINFO = 0x010b;
inline constexpr uint16_t DAT_AUDIOFILEXFER = 0x0201;
inline constexpr uint16_t DAT_AUDIOINFO = 0x0202;
inline constexpr uint16_t DAT_AUDIONATIVEXFER = 0x0203;
inline constexpr uint16_t DAT_SETUPFILEXFER2 = 0x0301;
inline constexpr uint16_t DAT_CUSTOMBASE = 0x8000;

// Messages.
inline constexpr uint16_t MSG_NULL = 0x0000;
inline constexpr uint16_t MSG_GET = 0x0001;
inline constexpr uint16_t MSG_GETCURRENT = 0x0002;
inline constexpr uint16_t MSG_GETDEFAULT = 0x0003;
inline constexpr uint16_t MSG_GETFIRST = 0x0004;
inline constexpr uint16_t MSG_GETNEXT = 0x0005;
inline constexpr uint16_t MSG_SET = 0x0006;
inline constexpr uint16_t MSG_RESET = 0x0007;
inline constexpr uint16_t MSG_QUERYSUPPORT = 0x0008;
// The 0x01xx messages travel the other way: a source posts them to the application, which hands
// them back through MSG_PROCESSEVENT.
inline constexpr uint16_t MSG_XFERREADY = 0x0101;
inline constexpr uint16_t MSG_CLOSEDSREQ = 0x0102;
inline constexpr uint16_t MSG_CLOSEDSOK = 0x0103;
inline constexpr uint16_t MSG_DEVICEEVENT = 0x0104;
inline constexpr uint16_t MSG_CHECKSTATUS = 0x0201;
// Opening and closing come in nested pairs: the source manager (0x03xx) is opened before a source
// (0x04xx), which is opened before it is enabled (0x05xx), and they are closed in reverse order.
inline constexpr uint16_t MSG_OPENDSM = 0x0301;
inline constexpr uint16_t MSG_CLOSEDSM = 0x0302;
inline constexpr uint16_t MSG_OPENDS = 0x0401;
inline constexpr uint16_t MSG_CLOSEDS = 0x0402;
inline constexpr uint16_t MSG_USERSELECT = 0x0403;
inline constexpr uint16_t MSG_DISABLEDS = 0x0501;
inline constexpr uint16_t MSG_ENABLEDS = 0x0502;
inline constexpr uint16_t MSG_ENABLEDSUIONLY = 0x0503;
inline constexpr uint16_t MSG_PROCESSEVENT = 0x0601;
inline constexpr uint16_t MSG_ENDXFER = 0x0701;
inline constexpr uint16_t MSG_STOPFEEDER = 0x0702;
inline constexpr uint16_t MSG_CHANGEDIRECTORY = 0x0801;
inline constexpr uint16_t MSG_CREATEDIRECTORY = 0x0802;
inline constexpr uint16_t MSG_DELETE = 0x0803;
inline constexpr uint16_t MSG_FORMATMEDIA = 0x0804;
inline constexpr uint16_t MSG_GETCLOSE = 0x0805;
inline constexpr uint16_t MSG_GETFIRSTFILE = 0x0806;
inline constexpr uint16_t MSG_GETINFO = 0x0807;
inline constexpr uint16_t MSG_GETNEXTFILE = 0x0808;
inline constexpr uint16_t MSG_RENAME = 0x0809;
inline constexpr uint16_t MSG_COPY = 0x080a;
inline constexpr uint16_t MSG_AUTOMATICCAPTURE = 0x080b;
inline constexpr uint16_t MSG_PASSTHRU = 0x0901;
inline constexpr uint16_t MSG_CUSTOMBASE = 0x8000;

// Return codes.
inline constexpr uint16_t TWRC_SUCCESS = 0;
inline constexpr uint16_t TWRC_FAILURE = 1;
inline constexpr uint16_t TWRC_CHECKSTATUS = 2;
inline constexpr uint16_t TWRC_CANCEL = 3;
// This and TWRC_NOTDSEVENT answer MSG_PROCESSEVENT: whether the event belonged to the source or is
// left for the application to handle.
inline constexpr uint16_t TWRC_DSEVENT = 4;
inline constexpr uint16_t TWRC_NOTDSEVENT = 5;
// A transfer that ends well reports this value, not TWRC_SUCCESS; in a memory transfer, success
// means that more strips follow. Testing for 0 alone would miss the last strip.
inline constexpr uint16_t TWRC_XFERDONE = 6;
inline constexpr uint16_t TWRC_ENDOFLIST = 7;
inline constexpr uint16_t TWRC_INFONOTSUPPORTED = 8;
inline constexpr uint16_t TWRC_DATANOTAVAILABLE = 9;

// Condition codes.
inline constexpr uint16_t TWCC_SUCCESS = 0;
inline constexpr uint16_t TWCC_BUMMER = 1;
inline constexpr uint16_t TWCC_LOWMEMORY = 2;
inline constexpr uint16_t TWCC_NODS = 3;
inline constexpr uint16_t TWCC_MAXCONNECTIONS = 4;
inline constexpr uint16_t TWCC_OPERATIONERROR = 5;
inline constexpr uint16_t TWCC_BADCAP = 6;
// The numbering jumps from 6 to 9; the lists in TwainNames.cpp depend on these values, and
// ConditionTexts uses them as positions.
inline constexpr uint16_t TWCC_BADPROTOCOL = 9;
inline constexpr uint16_t TWCC_BADVALUE = 10;
inline constexpr uint16_t TWCC_SEQERROR = 11;
inline constexpr uint16_t TWCC_BADDEST = 12;
inline constexpr uint16_t TWCC_CAPUNSUPPORTED = 13;
inline constexpr uint16_t TWCC_CAPBADOPERATION = 14;
inline constexpr uint16_t TWCC_CAPSEQERROR = 15;
inline constexpr uint16_t TWCC_DENIED = 16;
inline constexpr uint16_t TWCC_FILEEXISTS = 17;
inline constexpr uint16_t TWCC_FILENOTFOUND = 18;
inline constexpr uint16_t TWCC_NOTEMPTY = 19;
inline constexpr uint16_t TWCC_PAPERJAM = 20;
inline constexpr uint16_t TWCC_PAPERDOUBLEFEED = 21;
inline constexpr uint16_t TWCC_FILEWRITEERROR = 22;
inline constexpr uint16_t TWCC_CHECKDEVICEONLINE = 23;
inline constexpr uint16_t TWCC_INTERLOCK = 24;
inline constexpr uint16_t TWCC_DAMAGEDCORNER = 25;
inline constexpr uint16_t TWCC_FOCUSERROR = 26;
inline constexpr uint16_t TWCC_DOCTOOLIGHT = 27;
inline constexpr uint16_t TWCC_DOCTOODARK = 28;
inline constexpr uint16_t TWCC_NOMEDIA = 29;

// Container types.
inline constexpr uint16_t TWON_ARRAY = 3;
inline constexpr uint16_t TWON_ENUMERATION = 4;
inline constexpr uint16_t TWON_ONEVALUE = 5;
inline constexpr uint16_t TWON_RANGE = 6;
// The 16-bit and the 32-bit form of "no particular value" are different numbers. A 16-bit field
// holding 0xffff does not equal TWON_DONTCARE32 after widening.
inline constexpr uint16_t TWON_DONTCARE16 = 0xffff;
inline constexpr uint32_t TWON_DONTCARE32 = 0xffffffff;

// Item types.
inline constexpr uint16_t TWTY_INT8 = 0;
inline constexpr uint16_t TWTY_INT16 = 1;
inline constexpr uint16_t TWTY_INT32 = 2;
inline constexpr uint16_t TWTY_UINT8 = 3;
inline constexpr uint16_t TWTY_UINT16 = 4;
inline constexpr uint16_t TWTY_UINT32 = 5;
// A protocol boolean takes two bytes in a container, not the one byte of a C++ bool on common
// platforms; TwainItemSize returns 2 for it.
inline constexpr uint16_t TWTY_BOOL = 6;
inline constexpr uint16_t TWTY_FIX32 = 7;
inline constexpr uint16_t TWTY_FRAME = 8;
// String types have a fixed size whatever the text length, and it is more than the number in the
// name: 34, 66, 130 and 256 bytes in TwainItemSize.
inline constexpr uint16_t TWTY_STR32 = 9;
inline constexpr uint16_t TWTY_STR64 = 10;
inline constexpr uint16_t TWTY_STR128 = 11;
inline constexpr uint16_t TWTY_STR255 = 12;

// Transfer mechanisms.
inline constexpr uint16_t TWSX_NATIVE = 0;
inline constexpr uint16_t TWSX_FILE = 1;
inline constexpr uint16_t TWSX_MEMORY = 2;
inline constexpr uint16_t TWSX_FILE2 = 3;

// Pixel types.
inline constexpr uint16_t TWPT_BW = 0;
// These values are also positions in PixelTypeNames, so the two must keep the same order.
inline constexpr uint16_t TWPT_GRAY = 1;
inline constexpr uint16_t TWPT_RGB = 2;
inline constexpr uint16_t TWPT_PALETTE = 3;
inline constexpr uint16_t TWPT_CMY = 4;
inline constexpr uint16_t TWPT_CMYK = 5;
inline constexpr uint16_t TWPT_YUV = 6;
inline constexpr uint16_t TWPT_YUVK = 7;
inline constexpr uint16_t TWPT_CIEXYZ = 8;

// Units.
inline constexpr uint16_t TWUN_INCHES = 0;
inline constexpr uint16_t TWUN_CENTIMETERS = 1;
inline constexpr uint16_t TWUN_PICAS = 2;
inline constexpr uint16_t TWUN_POINTS = 3;
inline constexpr uint16_t TWUN_TWIPS = 4;
inline constexpr uint16_t TWUN_PIXELS = 5;

// Pixel flavours: which level is dark.
inline constexpr uint16_t TWPF_CHOCOLATE = 0;  // 0 is darkest
inline constexpr uint16_t TWPF_VANILLA = 1;    // 0 is lightest

// Light paths.
inline constexpr uint16_t TWLP_REFLECTIVE = 0;
inline constexpr uint16_t TWLP_TRANSMISSIVE = 1;

// Memory flags of a memory transfer's buffer.
inline constexpr uint32_t TWMF_APPOWNS = 0x0001;
// The first three flags tell who owns the buffer; TWMF_POINTER and TWMF_HANDLE tell what TheMem
// is. A value combines one of each kind: an application's buffer passed by pointer is 0x0009.
inline constexpr uint32_t TWMF_DSMOWNS = 0x0002;
inline constexpr uint32_t TWMF_DSOWNS = 0x0004;
inline constexpr uint32_t TWMF_POINTER = 0x0008;
inline constexpr uint32_t TWMF_HANDLE = 0x0010;

inline constexpr uint16_t TWLG_ENGLISH = 2;
inline constexpr uint16_t TWCY_USA = 1;

// Capabilities.
inline constexpr uint16_t CAP_CUSTOMBASE = 0x8000;
// Names for logs come from CapNames in TwainNames.cpp, which repeats the numbers as literals; a
// capability added here needs its own row there.
inline constexpr uint16_t CAP_XFERCOUNT = 0x0001;
inline constexpr uint16_t ICAP_COMPRESSION = 0x0100;
inline constexpr uint16_t ICAP_PIXELTYPE = 0x0101;
inline constexpr uint16_t ICAP_UNITS = 0x0102;
inline constexpr uint16_t ICAP_XFERMECH = 0x0103;
inline constexpr uint16_t ICAP_AUTOBRIGHT = 0x1100;
inline constexpr uint16_t ICAP_BRIGHTNESS = 0x1101;
inline constexpr uint16_t ICAP_CONTRAST = 0x1103;
inline constexpr uint16_t ICAP_GAMMA = 0x1108;
inline constexpr uint16_t ICAP_HIGHLIGHT = 0x110a;
inline constexpr uint16_t ICAP_SHADOW = 0x1113;
inline constexpr uint16_t ICAP_XRESOLUTION = 0x1118;
inline constexpr uint16_t ICAP_YRESOLUTION = 0x1119;
inline constexpr uint16_t ICAP_LIGHTPATH = 0x111e;
inline constexpr uint16_t ICAP_PIXELFLAVOR = 0x111f;
inline constexpr uint16_t ICAP_BITDEPTH = 0x112b;
inline constexpr uint16_t ICAP_JPEGQUALITY = 0x1153;
// A scanner family's own capability: the film type of a transparency unit.
inline constexpr uint16_t CAP_FILMTYPE_CUSTOM = 0x803d;

// The value is Whole + Frac / 65536. Frac is unsigned and always adds, so a negative number has
// its whole part rounded down: -1.5 is Whole -2 with Frac 32768. Reading Whole alone is therefore
// not truncation toward zero.
struct TW_FIX32 {
    int16_t Whole;
    uint16_t Frac;
};

// Four edges rather than an origin and a size: the width is Right minus Left. It takes 16 bytes as
// a container item.
struct TW_FRAME {
    TW_FIX32 Left, Top, Right, Bottom;
};

struct TW_VERSION {
    uint16_t MajorNum;
    uint16_t MinorNum;
    uint16_t Language;
    uint16_t Country;
    char Info[34];
};

// Names both parties of an Entry call, the application as Origin and the source as Destination.
// The texts are fixed arrays of 34 bytes including the terminating zero, so longer names must be
// cut when they are filled in.
struct TW_IDENTITY {
    uint32_t Id;
    TW_VERSION Version;
    uint16_t ProtocolMajor;
    uint16_t ProtocolMinor;
    uint32_t SupportedGroups;
    char Manufacturer[34];
    char ProductFamily[34];
    char ProductName[34];
};

struct TW_IMAGEINFO {
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    int32_t ImageWidth;
    int32_t ImageLength;  // -1: not known before the transfer ends
    // How many entries of BitsPerSample count; the rest of the eight have no meaning.
    int16_t SamplesPerPixel;
    int16_t BitsPerSample[8];
    // Bits of the whole pixel, not of one sample: RGB with three samples of 8 bits has 24 here.
    // Row lengths are derived from this field and ImageWidth.
    int16_t BitsPerPixel;
    uint16_t Planar;
    // Signed, though the TWPT_ constants are unsigned; both promote to int in a comparison, so a
    // negative value matches none of them.
    int16_t PixelType;
    uint16_t Compression;
};

struct TW_IMAGELAYOUT {
    TW_FRAME Frame;
    uint32_t DocumentNumber;
    uint32_t PageNumber;
    uint32_t FrameNumber;
};

struct TW_SETUPMEMXFER {
    uint32_t MinBufSize;
    uint32_t MaxBufSize;
    // The strip size the source works best with; TMemoryTransferImage reserves its memory in
    // multiples of it.
    uint32_t Preferred;
};

// TheMem cannot be used without Flags: it is an address with TWMF_POINTER, but a memory handle
// that must be locked first with TWMF_HANDLE.
struct TW_MEMORY {
    uint32_t Flags;
    uint32_t Length;
    void* TheMem;
};

// One strip of a memory transfer. Rows and YOffset place it in the image: 50 rows at offset 100
// cover rows 100 to 149. BytesPerRow is the source's own row length and may differ from that of
// TwainRowBytes, so strips cannot simply be joined.
struct TW_IMAGEMEMXFER {
    uint16_t Compression;
    uint32_t BytesPerRow;
    uint32_t Columns;
    uint32_t Rows;
    uint32_t XOffset;
    uint32_t YOffset;
    // The bytes really delivered, whereas Memory.Length is the capacity of the buffer; the last
    // strip is often shorter.
    uint32_t BytesWritten;
    TW_MEMORY Memory;
};

struct TW_ELEMENT8 {
    uint8_t Index;
    uint8_t Channel1;
    uint8_t Channel2;
    uint8_t Channel3;
};

// Colors has 256 entries whatever the image uses; NumColors tells how many count. As a 16-bit
// number it can exceed 256, so a reader must bound it before indexing.
struct TW_PALETTE8 {
    uint16_t NumColors;
    uint16_t PaletteType;
    TW_ELEMENT8 Colors[256];
};

struct TW_USERINTERFACE {
    uint16_t ShowUI;
    uint16_t ModalUI;
    void* hParent;
};

// A message of the application's queue for the source: what the source posted.
struct TW_EVENT {
    // Points to the message number that was queued through TTwainParent::PostMessage, not to a
    // window-system message.
    void* pEvent;
    // Set by the source while it processes the event: the notification for the application, or
    // MSG_NULL when there is none.
    uint16_t TWMessage;
};

struct TW_STATUS {
    uint16_t ConditionCode;
    uint16_t Reserved;
};

struct TW_PENDINGXFERS {
    // Unsigned, so the standard's -1 for an unknown number of further images arrives as 65535;
    // only 0 means that nothing is left.
    uint16_t Count;
    uint32_t Reserved;
};

// hContainer: a global memory block holding one of the containers below; whoever asked for the
// answer frees it.
struct TW_CAPABILITY {
    uint16_t Cap;
    // A TWON_ value that tells which container the block holds. It must be read before the locked
    // block is cast, since the containers differ in layout.
    uint16_t ConType;
    HGLOBAL hContainer;
};

// Item has room for types of up to four bytes. A FIX32 is stored in it by its bytes, so it must
// pass through Fix32ToItem and ItemToFix32 rather than a numeric cast.
struct TW_ONEVALUE {
    uint16_t ItemType;
    uint32_t Item;
};

// A header followed by its items in the same block. ItemList is declared with one byte only to
// mark where they start, so the block must be allocated for the real count: with the usual
// alignment the list starts at byte 16, and five TWTY_UINT16 items need 16 + 5 x 2 = 26 bytes.
// CurrentIndex and DefaultIndex are zero-based positions in the list, not values.
struct TW_ENUMERATION {
    uint16_t ItemType;
    uint32_t NumItems;
    uint32_t CurrentIndex;
    uint32_t DefaultIndex;
    uint8_t ItemList[1];  // NumItems items of ItemType's size
};

// The size of one item of Type in a container; 0 for a type without a fixed size here.
uint32_t TwainItemSize(uint16_t Type);

// FIX32 from a double: value x 65536 rounded half away from zero, the high 16 bits the whole part.
TW_FIX32 FloatToFix32(double Value);
// Exact, since a double holds all 32 bits; converting the result back with FloatToFix32 gives the
// same record.
double Fix32ToFloat(TW_FIX32 Value);
// The 32-bit item of a one-value container as a FIX32, and back.
uint32_t Fix32ToItem(TW_FIX32 Value);
TW_FIX32 ItemToFix32(uint32_t Item);

}  // namespace orbenta
