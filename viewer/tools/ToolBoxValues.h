// The tool box's values apart from its widgets: which page shows which tool and annotation, the
// texts of the measured values, one sampled pixel, the record of a cropped selection, the
// remembered implant and the implant files. GUI thread only (the annotations are).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/util/Geometry.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TAiEndoFile;
class TAiImplant;
class TAiLineSeq;
class TAnnotItem;
class TCustomIniFile;
class TImplantItem;
class TPhotoData;
class TStream;

// The property pages; the image window selects them by number too.
enum : int32_t {
    PageNone = 0,
    PageLine = 1,
    PageEndoFile = 2,
    PageLineSeq = 3,
    PageAngle = 4,
    PageImplantsFixed = 5,
    PageLineHistogram = 6,
    PageImplantAngle = 7,
    PageSampling = 8,
    PageDot = 9,
    PageTomoRuler = 10,
    PageSelection = 11,
    PageImplants = 12,
    PageAreaMeasurement = 13,
    PageDigitalColor = 14,
    PageCommon = 15,
    PageCount = 16,
};

struct TToolButtonDef {
    const char* Name;
    int32_t HintId;
    int32_t DrawItem;  // -1: no draw item (the lock button)
    int32_t Page;
    const char* Icon;
};
// The tool buttons in their order on the form.
extern const std::array<TToolButtonDef, 18> ToolButtons;
// The buttons that give the current kind, first down first.
extern const std::array<const char*, 16> ToolKindOrder;

// The page shown when a tool of that draw item is chosen.
int32_t PageOfDrawItem(int32_t DrawItem);
// The page that shows an annotation (none: page 0).
int32_t PageOfItem(const TAnnotItem* Item);

// "0.#" etc. with the locale's separators.
std::string FormatNumber(const char* Pattern, double Value);
// A number typed by the user: "," or "." as the decimal separator, blanks around allowed; false
// for anything else (Empty is false too).
bool ParseUserNumber(const std::string& Text, double& Value);

// Page 2 after UpdateLength.
struct TEndoFileTexts {
    std::string StopLength, Remaining, RootLength;          // uncalibrated
    std::string CalRemaining, CalRootLength;                // empty without an actual stop length
};
TEndoFileTexts EndoFileTexts(const TAiEndoFile& File);

// Page 3 after UpdateLengths.
struct TLineSeqTexts {
    std::vector<std::string> Entries;  // one per segment
    std::string TotalLabel, RemainderLabel;
    std::string Total, Remainder;
    std::string RealLength;  // "(12.0mm)"
};
TLineSeqTexts LineSeqTexts(const TAiLineSeq& Seq);
// The calibrated total: total x real length / file-end length; 0 when the file-end length is
// below 1e-10.
double LineSeqCalibratedTotal(const TAiLineSeq& Seq);

// Page 8: one pixel of a DIB at an image point (row counted from the top), clamped into the image.
struct TPixelSample {
    int32_t X = 0, Y = 0;  // Y counted from the top
    uint8_t R = 0, G = 0, B = 0;
    std::string XText, YText;
    std::string RText, GText, BText, CText, MText, YeText, HText, SText, VText;
};
// Pixel sizes in micrometres; when either is below 1e-15 the default pair is used. None for no
// usable DIB.
bool SampleDibPixel(HGLOBAL Dib, TPoint Point, double PixelSizeX, double PixelSizeY, double DefaultX,
                    double DefaultY, TPixelSample& Sample);

// The record of an image cut from Source's selection, before its insertion: a copy without image
// id and annotations, display settings reset, created and changed at Now, the notes naming the
// source and a new GUID.
std::unique_ptr<TPhotoData> MakeSelectionRecord(const TPhotoData& Source, TDateTime Now);

// The parametric implant as the fixed-implant page edits it.
struct TImplantParams {
    std::string Family, Name;
    double Angle = 0;
    double Height = 10, Width = 4, TaperWidth = 4;
    bool Tapered = false, Threaded = false;
    int32_t LengthType = 0, HeadType = 0;
    double HeadHeight = 2, HeadWidth = 6;
    int32_t FootType = 0;
    double FootHeight = 2;
};
// Section "ImplantSettings" of the annotation settings.
inline constexpr const char* ImplantSettingsSection = "ImplantSettings";
// The remembered implant. A stored number that is not one is reported and read as 1.7E308; a
// list index outside its list is reported ("Invalid implant ... Type: %d") and read as 0.
TImplantParams ReadRememberedImplant(const TCustomIniFile& Ini);
// All fourteen keys, numbers with "." whatever the locale.
void WriteRememberedImplant(TCustomIniFile& Ini, const TImplantParams& Params);
TImplantParams ImplantParamsOf(TAiImplant& Implant);
// The parameters into the annotation and its (parametric) implant object; the outline and the
// geometry are built again when Rebuild.
void ApplyImplantParams(const TImplantParams& Params, TAiImplant& Implant, bool Rebuild);

// The implant file: one implant record (field 446).
void WriteImplantFile(TStream& Stream, TAiImplant& Implant);
// What reading an implant file did: another first field than 446 (the annotation unchanged), a
// record its reader refused (reported by the reader), or the implant read into the annotation.
enum class TImplantFileRead { NotImplant, Refused, Read };
TImplantFileRead ReadImplantFile(TStream& Stream, TAiImplant& Implant);

}  // namespace orbenta
