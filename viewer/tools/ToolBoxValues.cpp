/*
 * Holds the logic behind the annotation tool box that needs no widgets: it maps tools and
 * annotations to property pages, turns measured values into display texts, samples one pixel of a
 * DIB, and reads and writes implant settings and implant files. The functions keep no state
 * between calls; they share only the two constant button tables. Implant values travel as a
 * TImplantParams, which is filled from the settings or from an annotation and goes back to either
 * one. The measured texts are built from lengths already stored in the annotation, so those must
 * be up to date before the call.
 */
#include "viewer/tools/ToolBoxValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/NumberTexts.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "model/annotations/AnnotAngles.h"
#include "model/annotations/AnnotImplant.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/ui/AnnotEditor.h"
#include "model/fields/FldObjects.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"

namespace orbenta {

// PageOfDrawItem searches this table from the top, so a draw item belongs in one row only. Tools
// without properties of their own carry PageNone.
const std::array<TToolButtonDef, 18> ToolButtons = {{
    {"MoveItemBtn", 232, DrawItemSelect, PageNone, "transform-move"},
    {"EraseBtn", 184, DrawItemDelete, PageNone, "edit-delete"},
    {"DrawLineBtn", 181, DrawItemLine, PageLine, "draw-line"},
    {"DrawEndoLineBtn", 180, DrawItemEndoFile, PageEndoFile, "draw-bezier-curves"},
    {"DrawLineSeqBtn", 400, DrawItemLineSeq, PageLineSeq, "draw-polyline"},
    {"DrawAngleBtn", 446, DrawItemAngle, PageAngle, "measure"},
    {"DrawTextBtn", 182, DrawItemText, PageNone, "draw-text"},
    {"DrawDotBtn", 183, DrawItemDot, PageNone, "draw-donut"},
    {"DrawCDotBtn", 973, DrawItemCDot, PageDot, "color-picker"},
    {"DrawLineDensBtn", 451, DrawItemLineDens, PageLineHistogram, "office-chart-line"},
    {"DrawImpAngleBtn", 466, DrawItemImplantAngle, PageImplantAngle, "object-rotate-right"},
    {"SamplingBtn", 510, DrawItemPick, PageSampling, "color-picker-grey"},
    {"SelectionBtn", 846, DrawItemSelection, PageSelection, "edit-select"},
    {"DrawImplantFixedBtn", 863, DrawItemImplant, PageImplantsFixed, "draw-cuboid"},
    {"DrawRectangleBtn", 1971, DrawItemRectangle, PageCommon, "draw-rectangle"},
    {"DrawEllipseBtn", 1972, DrawItemEllipse, PageCommon, "draw-ellipse"},
    {"DrawArrowBtn", 1970, DrawItemArrow, PageCommon, "draw-arrow-forward"},
    {"LockedBtn", 859, -1, -1, "object-locked"},
}};

// The names must match those in ToolButtons. MoveItemBtn and LockedBtn are the two left out.
const std::array<const char*, 16> ToolKindOrder = {
    "EraseBtn",        "DrawLineBtn",     "DrawTextBtn",         "DrawDotBtn",       "DrawCDotBtn",      "DrawEndoLineBtn",
    "DrawLineSeqBtn",  "DrawAngleBtn",    "DrawLineDensBtn",     "DrawImpAngleBtn",  "SamplingBtn",      "SelectionBtn",
    "DrawImplantFixedBtn", "DrawRectangleBtn", "DrawEllipseBtn", "DrawArrowBtn",
};

// Gives the page for a draw item by a linear search of the button table. A number found nowhere
// gives PageNone, while -1 matches the lock button's row and gives that row's page, -1.
int32_t PageOfDrawItem(int32_t DrawItem)
{
    // These two draw items have no row in ToolButtons, so they must be answered before the search,
    // which would end in PageNone for them.
    if (DrawItem == DrawItemTomoLine) return PageTomoRuler;
    if (DrawItem == DrawItemLineSeqPoint) return PageLineSeq;
    for (const TToolButtonDef& tool : ToolButtons)
        if (tool.DrawItem == DrawItem) return tool.Page;
    return PageNone;
}

// Finds the page by trying one class after another. A dynamic_cast also accepts derived classes,
// so a derived class has to be tested before its base: with TAiLine first, a tomography line would
// land on PageLine.
int32_t PageOfItem(const TAnnotItem* Item)
{
    if (!Item) return PageNone;
    // Exact classes: the shapes and the selection share a base, the tomography line the line's.
    if (dynamic_cast<const TAiSelection*>(Item)) return PageSelection;
    if (dynamic_cast<const TAiShapeItem*>(Item) || dynamic_cast<const TAiArrow*>(Item)) return PageCommon;
    if (dynamic_cast<const TAiPctTomoLine*>(Item)) return PageTomoRuler;
    if (dynamic_cast<const TAiLineDens*>(Item)) return PageLineHistogram;
    if (dynamic_cast<const TAiLine*>(Item)) return PageLine;
    if (dynamic_cast<const TAiEndoFile*>(Item)) return PageEndoFile;
    if (dynamic_cast<const TAiLineSeq*>(Item)) return PageLineSeq;
    if (dynamic_cast<const TAiImplantAngle*>(Item)) return PageImplantAngle;
    if (dynamic_cast<const TAiAngle*>(Item)) return PageAngle;
    if (dynamic_cast<const TAiCDot*>(Item)) return PageDot;
    // An implant with an ImplantItem whose Mode is not 0 gets the fixed-implant page. Mode 0 and a
    // missing ImplantItem both lead to PageImplants.
    if (const auto* implant = dynamic_cast<const TAiImplant*>(Item))
        return implant->ImplantItem && implant->ImplantItem->Mode != 0 ? PageImplantsFixed : PageImplants;
    return PageNone;
}

std::string FormatNumber(const char* Pattern, double Value)
{
    return FormatFloat(Pattern, Value, LocaleNumberSeparators());
}

bool ParseUserNumber(const std::string& Text, double& Value)
{
    // Every comma becomes a dot, so there is no thousands separator: "1,234" reads as 1.234, and
    // "1,234.5" turns into "1.234.5" and is refused.
    std::string dotted = Text;
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    return TryStrToFloat(dotted, Value);
}

// Scales the measured lengths by the ratio of the actual to the measured stop length. With a
// measured stop of 20, a remainder of 2 and an actual stop of 22 the factor is 1.1, so the
// calibrated remainder is 2.2 and the calibrated root length 24.2.
TEndoFileTexts EndoFileTexts(const TAiEndoFile& File)
{
    const double s = File.StopLength, r = File.Remaining, a = File.RealStopLength;
    TEndoFileTexts texts;
    texts.StopLength = FormatNumber("0.0", s);
    texts.Remaining = FormatNumber("0.0", r);
    texts.RootLength = FormatNumber("0.0", s + r);
    // Without both lengths there is no factor, and a zero measured length would be a divisor; the
    // calibrated texts then stay empty.
    if (a != 0 && s != 0) {
        const double f = a / s;
        texts.CalRemaining = FormatNumber("0.0", f * r);
        texts.CalRootLength = FormatNumber("0.0", f * r + a);
    }
    return texts;
}

// Applies the same kind of scaling to a whole sequence: a total of 24 with a file length of 20 and
// a real length of 21 gives 25.2.
double LineSeqCalibratedTotal(const TAiLineSeq& Seq)
{
    return Seq.FileLength < 1e-10 ? 0 : Seq.TotalLength * Seq.RealLength / Seq.FileLength;
}

// Builds one entry per segment and then the totals. With FileEndIndex 1, Through set and segments
// of 5, 4 and 3 the entries are "5.00", "4.00 >> 9.0" and "-3.00" in a locale with a decimal
// point.
TLineSeqTexts LineSeqTexts(const TAiLineSeq& Seq)
{
    TLineSeqTexts texts;
    double running = 0;
    // Segment k joins vertices k - 1 and k, so fewer than two vertices give no entries. The
    // segment with k equal to FileEndIndex + 1 is the last one up to the file end and also shows
    // the running sum.
    for (size_t k = 1; k < Seq.Vertices.size(); ++k) {
        double length = Seq.CalibratedDistance(Seq.Vertices[k - 1], Seq.Vertices[k]);
        if (Seq.Through && int32_t(k) > Seq.FileEndIndex + 1) length = -length;
        running += length;
        std::string entry = FormatNumber("0.00", length);
        if (int32_t(k) == Seq.FileEndIndex + 1) entry += " >> " + FormatNumber("0.0", running);
        texts.Entries.push_back(entry);
    }
    // A real length that is practically zero means no calibration was entered. The labels change
    // together with the values, so both branches have to set all of them.
    if (std::fabs(Seq.RealLength) > 1e-4) {
        const double calibrated = LineSeqCalibratedTotal(Seq);
        texts.TotalLabel = GetLangStr(169) + std::string(":");
        texts.RemainderLabel = GetLangStr(590);
        texts.Total = FormatNumber("0.0", calibrated) + "mm";
        texts.Remainder = FormatNumber("0.0", calibrated - Seq.RealLength) + "mm";
    } else {
        texts.TotalLabel = GetLangStr(399) + std::string(":");
        texts.RemainderLabel = GetLangStr(357) + std::string(":");
        texts.Total = FormatNumber("0.0", Seq.TotalLength) + "mm";
        // Without a file length there is nothing to subtract, and the remainder text stays empty.
        if (std::fabs(Seq.FileLength) >= 1e-10)
            texts.Remainder = FormatNumber("0.0", Seq.TotalLength - Seq.FileLength) + "mm";
    }
    texts.RealLength = "(" + FormatNumber("0.0", Seq.RealLength) + "mm)";
    return texts;
}

// Fills the sample in three steps: position texts, raw colour from the bits or the palette, then
// the derived colour texts. A false return comes before the first write, so Sample is unchanged
// then.
bool SampleDibPixel(HGLOBAL Dib, TPoint Point, double PixelSizeX, double PixelSizeY, double DefaultX,
                    double DefaultY, TPixelSample& Sample)
{
    // The block must be large enough for a full header before any header field is read.
    if (!Dib || GlobalSize(Dib) < sizeof(TBitmapInfoHeader)) return false;
    const auto* dib = static_cast<const uint8_t*>(GlobalLock(Dib));
    // Unlocks the block on every return below, including the early ones.
    struct TUnlock {
        HGLOBAL h;
        ~TUnlock() { GlobalUnlock(h); }
    } unlock{Dib};
    if (DibIsCoreHeader(dib) || !DibFitsIn(dib, int64_t(GlobalSize(Dib)))) return false;
    TBitmapInfoHeader header{};
    std::memcpy(&header, dib, sizeof header);
    const int32_t width = header.biWidth;
    const int32_t height = std::abs(header.biHeight);
    if (width <= 0 || height <= 0) return false;
    // std::clamp needs a lower bound no greater than the upper one, which the check for a positive
    // width and height guarantees.
    const int32_t x = std::clamp(Point.X, 0, width - 1);
    const int32_t y = std::clamp(Point.Y, 0, height - 1);
    if (PixelSizeX < 1e-15 || PixelSizeY < 1e-15) {
        PixelSizeX = DefaultX;
        PixelSizeY = DefaultY;
    }
    Sample.X = x;
    Sample.Y = y;
    // Micrometres divided by 1000 give millimetres: column 200 at 45 micrometres per pixel is
    // 9.0mm.
    Sample.XText = Format("%d (%0.1fmm)", x, x * PixelSizeX / 1000);
    Sample.YText = Format("%d (%0.1fmm)", Sample.Y, Sample.Y * PixelSizeY / 1000);

    // Rows are stored from the bottom unless the height is negative.
    const int32_t row = header.biHeight < 0 ? y : height - 1 - y;
    // In an image 100 rows high, point row 0 is stored row 99, or stored row 0 when biHeight is
    // -100. The 64-bit product keeps the offset of a late row in a large image from overflowing.
    const uint8_t* bits = static_cast<const uint8_t*>(DibGetBits(dib)) + int64_t(row) * DibRowBytes(dib);
    const auto* palette = static_cast<const TRGBQuad*>(DibGetPalette(dib));
    const int32_t colours = DibNumColors(dib);
    // An index past the end of the palette leaves the colour as it is, which is black because the
    // channels are cleared before the switch.
    const auto fromPalette = [&](int32_t index) {
        if (index >= colours) return;
        Sample.R = palette[index].rgbRed;
        Sample.G = palette[index].rgbGreen;
        Sample.B = palette[index].rgbBlue;
    };
    Sample.R = Sample.G = Sample.B = 0;
    switch (header.biBitCount) {
    // Two pixels share a byte and the even column is the high half: column 4 is the upper and
    // column 5 the lower four bits of byte 2.
    case 4: fromPalette(x % 2 == 0 ? bits[x / 2] >> 4 : bits[x / 2] & 0x0F); break;
    case 8: fromPalette(bits[x]); break;
    // The bytes of a pixel are stored blue, green, red; column 5 starts at byte 15.
    case 24:
        Sample.B = bits[x * 3];
        Sample.G = bits[x * 3 + 1];
        Sample.R = bits[x * 3 + 2];
        break;
    // Other bit depths keep black, and the function still returns true with a valid position.
    default: break;
    }
    Sample.RText = Format("%d", Sample.R);
    Sample.GText = Format("%d", Sample.G);
    Sample.BText = Format("%d", Sample.B);
    // Cyan, magenta and yellow are the complements of red, green and blue: a red of 200 shows a
    // cyan of 55.
    Sample.CText = Format("%d", 255 - Sample.R);
    Sample.MText = Format("%d", 255 - Sample.G);
    Sample.YeText = Format("%d", 255 - Sample.B);
    double h = 0, s = 0, v = 0;
    // The results are passed in the order v, s, h, the reverse of the declaration above.
    RgbToHsv(Sample.R, Sample.G, Sample.B, v, s, h);
    Sample.HText = Format("%.0f", h * 360);
    Sample.SText = Format("%.0f", s * 100);
    Sample.VText = Format("%.0f", v * 255);
    return true;
}

std::unique_ptr<TPhotoData> MakeSelectionRecord(const TPhotoData& Source, TDateTime Now)
{
    std::unique_ptr<TPhotoData> record = TPhotoData::Clone(Source, true);
    record->Display.EnhanceType = 1;
    record->Display.Shadow = 0;
    record->Display.Highlight = 1.0;
    record->Display.ParmC = 0;
    record->Display.Gamma = 0;
    // Clears the list of the clone, so Source keeps its own annotations.
    record->Annotations->ClearItems();
    record->CreatedTime = Now;
    record->ChangedTime = record->CreatedTime;
    record->Notes = Format("Selection of image %s  %s", Trim(Source.ImageId), FormatDateTime("c", Source.CreatedTime));
    std::string guid = TGUID::NewGuid().ToString();
    // Removes the braces and dashes of the usual GUID notation, leaving the 32 hexadecimal digits.
    std::erase_if(guid, [](char c) { return c == '{' || c == '}' || c == '-'; });
    record->ImageGuid = guid;
    return record;
}

namespace {

// The default is passed as text and takes the same parsing path as a stored value, so it must
// itself be a readable number.
double ReadNumber(const TCustomIniFile& Ini, const char* Key, const char* Default)
{
    return StrToFloatCommaDef(Trim(Ini.ReadString(ImplantSettingsSection, Key, Default)), 1.7E308);
}

// Last is the highest valid index, not a count. A stored length type of 4 with Last 3 reports
// "Invalid implant Length Type: 4" and gives 0; a missing key gives 0 without a message.
int32_t ReadIndex(const TCustomIniFile& Ini, const char* Key, int32_t Last, const char* What)
{
    const int32_t index = Ini.ReadInteger(ImplantSettingsSection, Key, 0);
    if (index >= 0 && index <= Last) return index;
    ShowErrorMsg(Format("Invalid implant %s Type: %d", What, index));
    return 0;
}

}  // namespace

// The defaults equal the initial values of TImplantParams, so an empty section yields the same
// implant as a fresh structure. Width is kept under the "TopWidth" key and TaperWidth under
// "BotWidth".
TImplantParams ReadRememberedImplant(const TCustomIniFile& Ini)
{
    TImplantParams p;
    p.Family = Ini.ReadString(ImplantSettingsSection, "LastImplantFamily", "");
    p.Name = Ini.ReadString(ImplantSettingsSection, "LastImplantName", "");
    p.Angle = ReadNumber(Ini, "LastImplantAngle", "0");
    p.Height = ReadNumber(Ini, "LastImplantHeight", "10");
    p.Width = ReadNumber(Ini, "LastImplantTopWidth", "4");
    p.TaperWidth = ReadNumber(Ini, "LastImplantBotWidth", "4");
    p.Tapered = Ini.ReadBool(ImplantSettingsSection, "LastImplantTapered", false);
    p.Threaded = Ini.ReadBool(ImplantSettingsSection, "LastImplantThreaded", false);
    p.LengthType = ReadIndex(Ini, "LastImplantLengthType", 3, "Length");
    p.HeadType = ReadIndex(Ini, "LastImplantHeadType", 2, "Head");
    p.HeadHeight = ReadNumber(Ini, "LastImplantHeadHeight", "2");
    p.HeadWidth = ReadNumber(Ini, "LastImplantHeadWidth", "6");
    p.FootType = ReadIndex(Ini, "LastImplantFootType", 2, "Foot");
    p.FootHeight = ReadNumber(Ini, "LastImplantFootHeight", "2");
    return p;
}

// Keys must stay the same as in ReadRememberedImplant, or a value silently falls back to its
// default on the next read.
void WriteRememberedImplant(TCustomIniFile& Ini, const TImplantParams& p)
{
    const auto number = [&](const char* Key, double Value) {
        Ini.WriteString(ImplantSettingsSection, Key, FloatToStrDot(Value));
    };
    Ini.WriteString(ImplantSettingsSection, "LastImplantFamily", p.Family);
    Ini.WriteString(ImplantSettingsSection, "LastImplantName", p.Name);
    number("LastImplantAngle", p.Angle);
    number("LastImplantHeight", p.Height);
    number("LastImplantTopWidth", p.Width);
    number("LastImplantBotWidth", p.TaperWidth);
    Ini.WriteBool(ImplantSettingsSection, "LastImplantTapered", p.Tapered);
    Ini.WriteBool(ImplantSettingsSection, "LastImplantThreaded", p.Threaded);
    Ini.WriteInteger(ImplantSettingsSection, "LastImplantLengthType", p.LengthType);
    Ini.WriteInteger(ImplantSettingsSection, "LastImplantHeadType", p.HeadType);
    number("LastImplantHeadHeight", p.HeadHeight);
    number("LastImplantHeadWidth", p.HeadWidth);
    Ini.WriteInteger(ImplantSettingsSection, "LastImplantFootType", p.FootType);
    number("LastImplantFootHeight", p.FootHeight);
}

// The angle belongs to the annotation and the other values to its ImplantItem; without one the
// result is the default implant at the annotation's angle.
TImplantParams ImplantParamsOf(TAiImplant& Implant)
{
    TImplantParams p;
    p.Angle = Implant.Angle;
    if (!Implant.ImplantItem) return p;
    const TImplantItem& item = *Implant.ImplantItem;
    p.Family = item.FamilyName;
    p.Name = item.Name;
    p.Height = item.Height;
    p.Width = item.WidthTop;
    p.TaperWidth = item.WidthBottom;
    p.Tapered = item.Tapered;
    p.Threaded = item.Threads;
    p.LengthType = item.LengthMode;
    p.HeadType = item.CollarKind;
    p.HeadHeight = item.CollarHeight;
    p.HeadWidth = item.CollarWidth;
    p.FootType = item.ApexKind;
    p.FootHeight = item.ApexHeight;
    return p;
}

void ApplyImplantParams(const TImplantParams& p, TAiImplant& Implant, bool Rebuild)
{
    // An annotation without an implant object gets one first, since everything but the angle is
    // stored there.
    if (!Implant.ImplantItem) Implant.NewImplantItem(1);
    TImplantItem& item = *Implant.ImplantItem;
    item.FamilyName = p.Family;
    item.Name = p.Name;
    Implant.Angle = p.Angle;
    item.Height = p.Height;
    item.WidthTop = p.Width;
    item.WidthBottom = p.TaperWidth;
    item.Tapered = p.Tapered;
    item.Threads = p.Threaded;
    item.LengthMode = static_cast<uint8_t>(p.LengthType);
    item.CollarKind = static_cast<uint8_t>(p.HeadType);
    item.CollarHeight = p.HeadHeight;
    item.CollarWidth = p.HeadWidth;
    item.ApexKind = static_cast<uint8_t>(p.FootType);
    item.ApexHeight = p.FootHeight;
    // Without Rebuild only the values change, and the outline, axis and bounds are left for the
    // caller to bring up to date. The outline is built before the axis and bounds are updated.
    if (!Rebuild) return;
    item.BuildDefaultSegments();
    Implant.UpdateAxis();
    Implant.UpdateBounds();
}

// The annotation must already have its ImplantItem, which is dereferenced here; ApplyImplantParams
// creates a missing one.
void WriteImplantFile(TStream& Stream, TAiImplant& Implant)
{
    TObFldObjects writer(Stream, nullptr, false);
    writer.WriteImplantObject(Implant, *Implant.ImplantItem);
}

TImplantFileRead ReadImplantFile(TStream& Stream, TAiImplant& Implant)
{
    TObFldObjects reader(Stream, nullptr, true);
    TFieldHeader header;
    reader.ReadFieldHeader(header);
    // Checked before the record is read into the annotation. The header has been consumed from the
    // stream by then, even when the answer is NotImplant.
    if (header.Id != 446) return TImplantFileRead::NotImplant;
    const bool read = reader.ReadImplantObject(Implant);
    // Done after a refused record too, so the axis and bounds follow whatever the reader left in
    // the annotation.
    Implant.UpdateAxis();
    Implant.UpdateBounds();
    return read ? TImplantFileRead::Read : TImplantFileRead::Refused;
}

}  // namespace orbenta
