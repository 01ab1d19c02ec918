/*
 * Runs a three-page dialog that finds teeth in a photo by hue and saturation, lets the user
 * correct the found region with a brush, and whitens it. Free functions do the pixel work on 8-bit
 * RGB images, while the form holds the state: pristine_ is the scaled source, mask_ marks the
 * region, selection_ bounds it and preview_ is what the user sees. Each display step starts again
 * from pristine_, so tints and effects don't pile up. The caller sets SourceDib before the form is
 * first shown. A mask must exist before the later pages open, and saving replaces SourceDib with
 * the whitened preview. The settings are one shared object, read from the program's ini file when
 * a form is built.
 */
#include "viewer/tools/ToothWhitener.h"

#include <QBitmap>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "imaging/codecs/HvxImgLib.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

// The load and the three places that write the file share this section name; a change in it would
// orphan the values already stored.
constexpr const char* Section = "Whitener";
// Saturation on the 0 to 255 scale: 39 still counts as glare, 40 does not.
constexpr int32_t GlareLimit = 40;
// Indexed by the BrushSize setting, largest first. The brush buttons show the doubled value, so
// index 0 reads 26 and index 5 reads 4.
constexpr int32_t BrushRadii[6] = {13, 10, 8, 6, 4, 2};
const QColor Silver(192, 192, 192);

// Gives null while there is no settings manager. Callers then keep the values in memory and skip
// the file.
std::unique_ptr<TCustomIniFile> OpenProgramIni() {
    if (!ObSettingsMgr) return nullptr;
    return std::make_unique<TIniFile>(ObSettingsMgr->GetMainIniFileName());
}

// Rounds and clamps in 64 bits before narrowing, so 300 becomes 255 and -3 becomes 0 instead of
// wrapping around in a byte.
uint8_t Clamp8(double Value) { return static_cast<uint8_t>(std::clamp<int64_t>(Round(Value), 0, 255)); }

// The full colour of a hue on the 0 to 255 circle, at greatest saturation and value. HsvToRgb8
// hands its results back in the order blue, green, red.
QRgb HueColour(int32_t Hue) {
    uint8_t B = 0, G = 0, R = 0;
    HsvToRgb8(uint8_t(std::clamp(Hue, 0, 255)), 255, 255, B, G, R);
    return qRgb(R, G, B);
}

}  // namespace

// One object for the whole process, created on first use. Values taken from the controls therefore
// outlive the form, even when they were not written to the file.
TWhitenerSettings& WhitenerSettings() {
    static TWhitenerSettings Settings;
    return Settings;
}

// Each read passes the current value as its default, so an absent key leaves that setting as it
// was. Ranges are applied later: the constructor clamps BrushSize, and the bars limit the values
// they are given.
void LoadWhitenerSettings() {
    const std::unique_ptr<TCustomIniFile> Ini = OpenProgramIni();
    if (!Ini) return;
    TWhitenerSettings& S = WhitenerSettings();
    S.EllipticSelection = Ini->ReadBool(Section, "EllipticSelection", S.EllipticSelection);
    S.SelectionAutoNext = Ini->ReadBool(Section, "SelectionAutoNext", S.SelectionAutoNext);
    S.DefHueLevel = Ini->ReadInteger(Section, "DefHueLevel", S.DefHueLevel);
    S.DefHueTolerance = Ini->ReadInteger(Section, "DefHueTolerance", S.DefHueTolerance);
    S.DefIntensityLevel = Ini->ReadInteger(Section, "DefIntensityLevel", S.DefIntensityLevel);
    S.DefIntensityTolerance = Ini->ReadInteger(Section, "DefIntensityTolerance", S.DefIntensityTolerance);
    S.DefSmoothingFactor = Ini->ReadInteger(Section, "DefSmoothingFactor", S.DefSmoothingFactor);
    S.RegionColor = Ini->ReadInteger(Section, "RegionColor", S.RegionColor);
    S.RegionIntensity = Ini->ReadInteger(Section, "RegionIntensity", S.RegionIntensity);
    S.GlareFilter = Ini->ReadBool(Section, "GlareFilter", S.GlareFilter);
    S.DefEffect = Ini->ReadInteger(Section, "DefEffect", S.DefEffect);
    S.DefValue = Ini->ReadInteger(Section, "DefValue", S.DefValue);
    S.DefSaturation = Ini->ReadInteger(Section, "DefSaturation", S.DefSaturation);
    S.BrushSize = Ini->ReadInteger(Section, "BrushSize", S.BrushSize);
}

// Hue is a circle of 256 steps, so a window that crosses 0 splits into two pieces. Level 5 with
// tolerance 10 gives -5 to 15 and accepts 251 and up or 15 and below; level 250 with tolerance 10
// accepts 240 and up or 4 and below. The tolerance bar ends at 127, which keeps both ends from
// crossing at once.
bool HueInWindow(int32_t Hue, int32_t Level, int32_t Tolerance) {
    const int32_t Low = Level - Tolerance;
    const int32_t High = Level + Tolerance;
    if (Low < 0) return Hue >= Low + 256 || Hue <= High;
    if (High > 255) return Hue >= Low || Hue <= High - 256;
    return Hue >= Low && Hue <= High;
}

bool PixelInRegion(uint8_t Hue, uint8_t Saturation, const TWhitenerSettings& S) {
    // Glare has hardly any colour, so its hue means little; such pixels join the region before hue
    // and intensity are looked at.
    if (S.GlareFilter && Saturation < GlareLimit) return true;
    // The "intensity" of the controls is 255 - S.
    const int32_t Centre = 255 - S.DefIntensityLevel;
    // An intensity level of 200 with tolerance 30 gives the centre 55 and accepts saturations 25
    // to 85. The sums are plain ints, so bounds below 0 or above 255 do not wrap.
    const bool InSaturation =
        Saturation >= Centre - S.DefIntensityTolerance && Saturation <= Centre + S.DefIntensityTolerance;
    return InSaturation && HueInWindow(Hue, S.DefHueLevel, S.DefHueTolerance);
}

// Effect is a percentage that scales both other effects. With Effect 50, ValueEffect 51 and
// SaturationEffect 0, saturation 100 becomes 50 and value 200 becomes 220. A SaturationEffect of
// 255 keeps the saturation, and lower numbers remove more of it.
void WhitenPixel(uint8_t& Saturation, uint8_t& Value, int32_t Effect, int32_t ValueEffect, int32_t SaturationEffect) {
    const double Strength = Effect / 100.0;
    const uint8_t S = Clamp8((1 - (255 - SaturationEffect) / 255.0 * Strength) * Saturation);
    const uint8_t V = Clamp8((1 + ValueEffect / 255.0 * Strength) * Value);
    // Results that are nearly white snap to pure white. The test looks at the new values and also
    // applies at Effect 0, so a pixel that is already that pale changes even then.
    if (S <= 35 && V >= 250) {
        Saturation = 0;
        Value = 255;
        return;
    }
    Saturation = S;
    Value = V;
}

// Fits the source into the preview and keeps its proportions. A source of 3000 x 2000 in 600 x 500
// compares 1500000 with 1200000, so the width decides and the result is 600 x 400. The products
// are 64-bit so that large images do not overflow, and an empty source gives 0 x 0.
QSize PreviewScaledSize(QSize Source, QSize Preview) {
    const int64_t W = Source.width(), H = Source.height(), PW = Preview.width(), PH = Preview.height();
    if (W <= 0 || H <= 0) return {0, 0};
    // w / h > W / H without division.
    if (W * PH > PW * H) return QSize(int(PW), int(PW * H / W));
    return QSize(int(PH * W / H), int(PH));
}

// Returns an image of exactly the preview's size, with the scaled picture centred on silver. It
// accepts 8-bit images with a palette and 24-bit images without one, and throws for others or when
// the handle cannot be locked. The lock is held to the end because the bits and the palette are
// read in place.
QImage BuildPreview(HGLOBAL Dib, QSize Preview) {
    TLockedDib Locked(Dib);
    if (!Locked) throw Exception("Tooth whitener: the image cannot be read");
    void* Bits = DibGetBits(Locked.Dib());
    const int32_t BitCount = DibBitCount(Locked.Dib());
    const bool Gray = DibNumColors(Locked.Dib()) > 0;
    if ((Gray && BitCount != 8) || (!Gray && BitCount != 24))
        throw Exception("Tooth whitener: image format not supported");
    const TDibSize Size = DibGetSize(Locked.Dib());
    const QSize Scaled = PreviewScaledSize({Size.Width, Size.Height}, Preview);
    QImage Result(Preview, QImage::Format_RGB888);
    Result.fill(Silver);
    // The division in the scaling truncates, so a very thin image can end up with a side of 0:
    // 10000 x 10 in 600 x 500 gives 600 x 0. Only the silver background is returned then.
    if (Scaled.isEmpty()) return Result;
    auto Processor = TImageProcessor::CreateForData(Bits, Gray ? 1 : 2, {Size.Width, Size.Height},
                                                    int32_t(DibRowBytes(Locked.Dib())));
    // Rows are rounded up to a multiple of 4 bytes: 401 colour pixels take 1203 bytes and get
    // 1204.
    const int32_t RowSize = ((Gray ? 1 : 3) * Scaled.width() + 3) & ~3;
    std::vector<uint8_t> Out(size_t(RowSize) * Scaled.height());
    Processor->ResampleTo(0, 0, Size.Width, Size.Height, 4, Out.data(), RowSize, Scaled.width(), Scaled.height());
    // This image uses the memory of Out without copying it, so Out has to live until the
    // conversion below has made its own copy.
    QImage Resized(Out.data(), Scaled.width(), Scaled.height(), RowSize,
                   Gray ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    // Palette entries are 4 bytes in the order blue, green, red, reserved. The table stops at 256
    // colours, which is all an 8-bit index can reach.
    if (Gray) {
        const auto* Palette = static_cast<const uint8_t*>(DibGetPalette(Locked.Dib()));
        QList<QRgb> Table;
        for (int I = 0; I < std::min(DibNumColors(Locked.Dib()), 256); ++I)
            Table.push_back(qRgb(Palette[4 * I + 2], Palette[4 * I + 1], Palette[4 * I]));
        Resized.setColorTable(Table);
    }
    // DIB rows run bottom-up.
    const bool BottomUp = DibHeight(Locked.Dib()) > 0;
    // From here on pixels are 3 bytes in the order red, green, blue, the layout the region
    // functions index directly.
    const QImage Upright = Resized.mirrored(false, BottomUp).convertToFormat(QImage::Format_RGB888);
    QPainter Canvas(&Result);
    // A 600 x 400 picture in a 600 x 500 preview lands at (0, 50).
    Canvas.drawImage(QPoint((Preview.width() - Scaled.width()) / 2, (Preview.height() - Scaled.height()) / 2), Upright);
    return Result;
}

// Converts between RGB and HSV with 8 bits a channel, so hue too runs from 0 to 255. A null image
// comes back null without reaching the library.
static QImage ConvertHsv(const QImage& Source, bool ToHsv) {
    QImage Result(Source.size(), QImage::Format_RGB888);
    if (Source.isNull()) return Result;
    const QImage In = Source.convertToFormat(QImage::Format_RGB888);
    const IppiSize Size{In.width(), In.height()};
    // The line lengths are passed separately because QImage pads its rows, which makes them longer
    // than 3 bytes times the width.
    CheckIppStatus(ToHsv ? ippiRGBToHSV_8u_C3R(In.constBits(), int(In.bytesPerLine()), Result.bits(),
                                               int(Result.bytesPerLine()), Size)
                         : ippiHSVToRGB_8u_C3R(In.constBits(), int(In.bytesPerLine()), Result.bits(),
                                               int(Result.bytesPerLine()), Size));
    return Result;
}

QImage RgbToHsvImage(const QImage& Rgb) { return ConvertHsv(Rgb, true); }
QImage HsvToRgbImage(const QImage& Hsv) { return ConvertHsv(Hsv, false); }

// Averages a square of 2 * S by 2 * S pixels: S = 3 takes 36 pixels. Below 1 the image comes back
// converted but not blurred.
QImage BoxBlur(const QImage& Rgb, int32_t S) {
    QImage In = Rgb.convertToFormat(QImage::Format_RGB888);
    if (S < 1 || In.isNull()) return In;
    // The box reads s pixels around every pixel: a copy with replicated borders supplies them.
    const IppiSize Size{In.width(), In.height()};
    const IppiSize Padded{In.width() + 2 * S, In.height() + 2 * S};
    QImage Border(Padded.width, Padded.height, QImage::Format_RGB888);
    CheckIppStatus(ippiCopyReplicateBorder_8u_C3R(In.constBits(), int(In.bytesPerLine()), Size, Border.bits(),
                                                  int(Border.bytesPerLine()), Padded, S, S));
    QImage Result(In.size(), QImage::Format_RGB888);
    // Points at the picture's first pixel inside the border, S rows down and S pixels of 3 bytes
    // to the right. With the anchor at (S, S) the box reaches at most S pixels to a side and so
    // stays within the padded copy.
    const Ipp8u* Start = Border.constBits() + S * Border.bytesPerLine() + 3 * S;
    CheckIppStatus(ippiFilterBox_8u_C3R(Start, int(Border.bytesPerLine()), Result.bits(), int(Result.bytesPerLine()),
                                        Size, IppiSize{2 * S, 2 * S}, IppiPoint{S, S}));
    return Result;
}

// Builds a mask of the preview's size, 255 in the region and 0 elsewhere. The blur serves the
// detection alone: it evens out noise in the hue, while the displayed picture stays sharp.
QImage DetectRegion(const QImage& Pristine, const QRect& Selection, bool Elliptic, const TWhitenerSettings& S) {
    QImage Mask(Pristine.size(), QImage::Format_Grayscale8);
    Mask.fill(0);
    const QImage Hsv = RgbToHsvImage(BoxBlur(Pristine, S.DefSmoothingFactor));
    // The loops run over the part of the selection that lies on the image. The ellipse below still
    // uses the whole selection, so clipping does not move its centre. An empty selection skips the
    // loops, and with them the division by its radii.
    const QRect Inside = Selection.intersected(Pristine.rect());
    const double CX = Selection.left() + Selection.width() / 2.0;
    const double CY = Selection.top() + Selection.height() / 2.0;
    const double RX = Selection.width() / 2.0;
    const double RY = Selection.height() / 2.0;
    for (int Y = Inside.top(); Y <= Inside.bottom(); ++Y) {
        const uchar* Row = Hsv.constScanLine(Y);
        uchar* Out = Mask.scanLine(Y);
        for (int X = Inside.left(); X <= Inside.right(); ++X) {
            if (Elliptic) {
                // Measures from pixel centres to keep the ellipse symmetric. With left 10 and
                // width 4 the centre is 12 and the radius 2, so pixels 10 and 13 give -0.75 and
                // 0.75.
                const double DX = (X + 0.5 - CX) / RX;
                const double DY = (Y + 0.5 - CY) / RY;
                if (DX * DX + DY * DY > 1) continue;
            }
            if (PixelInRegion(Row[3 * X], Row[3 * X + 1], S)) Out[X] = 255;
        }
    }
    return Mask;
}

// Adds a share of the region colour to each masked pixel of a copy. With hue 0 (red) and intensity
// 128, red rises by 128 and the other channels stay. A null mask has no rows, so the result is
// then the plain picture.
QImage TintRegion(const QImage& Pristine, const QImage& Mask, int32_t Color, int32_t Intensity) {
    QImage Result = Pristine.convertToFormat(QImage::Format_RGB888);
    const QRgb C = HueColour(Color);
    const int Add[3] = {int(Round(qRed(C) * Intensity / 255.0)), int(Round(qGreen(C) * Intensity / 255.0)),
                        int(Round(qBlue(C) * Intensity / 255.0))};
    for (int Y = 0; Y < Result.height() && Y < Mask.height(); ++Y) {
        uchar* Row = Result.scanLine(Y);
        const uchar* M = Mask.constScanLine(Y);
        for (int X = 0; X < Result.width() && X < Mask.width(); ++X) {
            if (!M[X]) continue;
            // The sum is limited to 255; without that, 200 + 128 would wrap to a dark 72.
            for (int K = 0; K < 3; ++K) Row[3 * X + K] = uchar(std::min(255, Row[3 * X + K] + Add[K]));
        }
    }
    return Result;
}

// Whitens the pixels that are masked and lie inside Selection, and returns a new image. Only the
// selection's rectangle goes through HSV, which keeps the work small while a slider is dragged.
QImage WhitenRegion(const QImage& Pristine, const QImage& Mask, const QRect& Selection, int32_t Effect,
                    int32_t ValueEffect, int32_t SaturationEffect) {
    QImage Result = Pristine.convertToFormat(QImage::Format_RGB888);
    const QRect Inside = Selection.intersected(Result.rect());
    if (Inside.isEmpty()) return Result;
    QImage Hsv = RgbToHsvImage(Result.copy(Inside));
    // Pixels the whitening leaves as they are keep their RGB: the HSV round trip would shift them
    // by a level.
    std::vector<uint8_t> Changed(size_t(Hsv.width()) * Hsv.height());
    for (int Y = 0; Y < Hsv.height(); ++Y) {
        uchar* Row = Hsv.scanLine(Y);
        for (int X = 0; X < Hsv.width(); ++X) {
            const uint8_t S = Row[3 * X + 1], V = Row[3 * X + 2];
            WhitenPixel(Row[3 * X + 1], Row[3 * X + 2], Effect, ValueEffect, SaturationEffect);
            // Compares with the values saved before the call, since WhitenPixel overwrites its
            // arguments.
            Changed[size_t(Y) * Hsv.width() + X] = Row[3 * X + 1] != S || Row[3 * X + 2] != V;
        }
    }
    const QImage Whitened = HsvToRgbImage(Hsv);
    for (int Y = 0; Y < Whitened.height(); ++Y) {
        // Whitened starts at the selection's corner, the mask and the result at the preview's,
        // hence the offsets. For a selection at x = 20 the target begins 60 bytes into its row.
        const uchar* M = Mask.constScanLine(Inside.top() + Y) + Inside.left();
        uchar* To = Result.scanLine(Inside.top() + Y) + 3 * Inside.left();
        const uchar* From = Whitened.constScanLine(Y);
        for (int X = 0; X < Whitened.width(); ++X)
            if (M[X] && Changed[size_t(Y) * Whitened.width() + X]) std::memcpy(To + 3 * X, From + 3 * X, 3);
    }
    return Result;
}

// Returns a new, unlocked global handle that belongs to the caller, and throws when there is no
// memory for it. The DIB has no palette, and its pixels are stored blue first, as the conversion
// delivers them.
HGLOBAL ImageToDib24(const QImage& Rgb) {
    const QImage In = Rgb.convertToFormat(QImage::Format_BGR888);
    size_t Size = 0;
    HGLOBAL Handle = DibCreateHandle(In.width(), In.height(), 24, 0, Size);
    if (!Handle) throw EOutOfMemory("Tooth whitener: no memory for the result");
    void* Dib = GlobalLock(Handle);
    auto* Bits = static_cast<uint8_t*>(DibGetBits(Dib));
    const int64_t RowBytes = DibRowBytes(Dib);
    // The first image row goes to the last DIB row: with a height of 3, row 0 is written to row 2.
    // Only the pixel bytes are copied because the two formats may pad their rows differently.
    for (int Y = 0; Y < In.height(); ++Y)
        std::memcpy(Bits + (In.height() - 1 - Y) * RowBytes, In.constScanLine(Y), size_t(In.width()) * 3);
    GlobalUnlock(Handle);
    return Handle;
}

// ---- the form ----------------------------------------------------------------------------------

// The preview control: shows the form's preview and hands the mouse to the form.
class TWhitenerPreview : public QWidget {
public:
    // The form is the Qt parent and deletes this control, so the reference to it stays valid for
    // the control's lifetime.
    TWhitenerPreview(TToothWhitenerForm& Form, QSize Size) : QWidget(&Form), form_(Form) {
        setObjectName("regionimg");
        setFixedSize(Size);
        // Move events arrive only while a button is held, so the form sees drags and not plain
        // hovering.
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter Canvas(this);
        Canvas.drawImage(0, 0, form_.preview_);
    }
    // The control has the preview's size, so mouse positions are preview pixels and need no
    // conversion.
    void mousePressEvent(QMouseEvent* E) override { form_.regionimgMouseDown(E->button(), E->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* E) override { form_.regionimgMouseMove(E->buttons(), E->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* E) override { form_.regionimgMouseUp(E->button(), E->position().toPoint()); }

private:
    TToothWhitenerForm& form_;
};

// Controls get their values before any signal is connected, so handlers don't run against a
// half-built form. The handlers are then called once by hand at the end to fill the labels,
// swatches and buttons.
TToothWhitenerForm::TToothWhitenerForm(QWidget* Parent, QSize PreviewSize)
    : QDialog(Parent), previewSize_(PreviewSize) {
    setObjectName("ToothWhitenerForm");
    LoadWhitenerSettings();
    setWindowTitle(QString::fromStdString(GetLangStr(480)));
    const TWhitenerSettings& S = WhitenerSettings();
    // The index comes from a file that may hold any number, and it selects an entry of BrushRadii.
    brushIndex_ = std::clamp(S.BrushSize, 0, 5);
    auto Text = [](int Id) { return QString::fromStdString(GetLangStr(Id)); };

    auto* Main = new QHBoxLayout(this);
    auto* Left = new QVBoxLayout;
    titlelabel = new QLabel(this);
    hintlabel = new QLabel(this);
    hintlabel->setWordWrap(true);
    Left->addWidget(titlelabel);
    Left->addWidget(hintlabel);
    notebook = new QStackedWidget(this);
    Left->addWidget(notebook);
    auto* Buttons = new QHBoxLayout;
    prevbtn = new QPushButton("<< " + Text(1089), this);
    nextbtn = new QPushButton(Text(1088) + " >>", this);
    savenewbtn = new QPushButton(Text(1090), this);
    closebtn = new QPushButton(Text(371), this);
    for (QPushButton* B : {prevbtn, nextbtn, savenewbtn, closebtn}) Buttons->addWidget(B);
    Left->addLayout(Buttons);
    Main->addLayout(Left);
    regionimg = new TWhitenerPreview(*this, previewSize_);
    Main->addWidget(regionimg);

    // Page 0: the region.
    auto* Region = new QWidget(notebook);
    auto* RegionGrid = new QGridLayout(Region);
    ellipticselck = new QCheckBox(Text(1091), Region);
    ellipticselck->setChecked(S.EllipticSelection);
    regionautonextck = new QCheckBox(Text(1092), Region);
    regionautonextck->setChecked(S.SelectionAutoNext);
    advregionctrlsck = new QCheckBox(Text(1093), Region);
    RegionGrid->addWidget(ellipticselck, 0, 0, 1, 3);
    RegionGrid->addWidget(regionautonextck, 1, 0, 1, 3);
    RegionGrid->addWidget(advregionctrlsck, 2, 0, 1, 3);
    advregionpanel = new QWidget(Region);
    RegionGrid->addWidget(advregionpanel, 3, 0, 1, 3);
    // AddBar wants a place for the value label, but the labels are later found through
    // valueLabels_, so one variable takes them all.
    QLabel* Unused = nullptr;
    huelevsb = AddBar(advregionpanel, 0, 1094, 0, 255, S.DefHueLevel, Unused);
    huetolsb = AddBar(advregionpanel, 1, 1095, 1, 127, S.DefHueTolerance, Unused);
    intensitylevsb = AddBar(advregionpanel, 2, 1096, 0, 255, S.DefIntensityLevel, Unused);
    intensitytolsb = AddBar(advregionpanel, 3, 1097, 1, 127, S.DefIntensityTolerance, Unused);
    smoothingfactorsb = AddBar(advregionpanel, 4, 1098, 0, 10, S.DefSmoothingFactor, Unused);
    regioncolorsb = AddBar(advregionpanel, 5, 1099, 0, 255, S.RegionColor, Unused);
    regionintensitysb = AddBar(advregionpanel, 6, 1100, 0, 255, S.RegionIntensity, Unused);
    // The first AddBar call on this panel created the layout as a grid, which is what makes the
    // cast valid.
    auto* Grid = static_cast<QGridLayout*>(advregionpanel->layout());
    hueswatch = new QLabel(advregionpanel);
    regionswatch = new QLabel(advregionpanel);
    for (QLabel* Swatch : {hueswatch, regionswatch}) {
        Swatch->setFixedSize(16, 16);
        Swatch->setAutoFillBackground(true);
    }
    Grid->addWidget(hueswatch, 0, 3);
    Grid->addWidget(regionswatch, 5, 3);
    glarefilterck = new QCheckBox(Text(1112), advregionpanel);
    glarefilterck->setChecked(S.GlareFilter);
    Grid->addWidget(glarefilterck, 7, 0, 1, 3);
    saveregionctrlsdefbtn = new QPushButton(Text(964), advregionpanel);
    Grid->addWidget(saveregionctrlsdefbtn, 8, 0);
    RegionGrid->setRowStretch(4, 1);
    notebook->addWidget(Region);

    // Page 1: the retouch.
    auto* Retouch = new QWidget(notebook);
    auto* RetouchRow = new QHBoxLayout(Retouch);
    RetouchRow->addWidget(new QLabel(Text(1101), Retouch));
    for (int I = 0; I < 6; ++I) {
        brushbtns[I] = new QToolButton(Retouch);
        brushbtns[I]->setObjectName(QString("brushsizebtn%1").arg(I));
        brushbtns[I]->setCheckable(true);
        brushbtns[I]->setAutoExclusive(true);
        brushbtns[I]->setText(QString::number(BrushRadii[I] * 2));
        RetouchRow->addWidget(brushbtns[I]);
        // clicked is not emitted by setChecked, so notebookPageChanged calls brushsizebtnClick
        // itself after checking a button.
        connect(brushbtns[I], &QToolButton::clicked, this, [this, I] { brushsizebtnClick(I); });
    }
    RetouchRow->addStretch();
    notebook->addWidget(Retouch);

    // Page 2: the whitening.
    auto* Whitening = new QWidget(notebook);
    auto* WhiteGrid = new QGridLayout(Whitening);
    WhiteGrid->addWidget(new QLabel(Text(1102), Whitening), 0, 0);
    effecttb = new QSlider(Qt::Horizontal, Whitening);
    effecttb->setRange(0, 100);
    effecttb->setValue(S.DefEffect);
    WhiteGrid->addWidget(effecttb, 0, 1);
    showsmilebtn = new QPushButton(Text(1103), Whitening);
    showsmilebtn->setCheckable(true);
    showsmilebtn->setChecked(true);
    WhiteGrid->addWidget(showsmilebtn, 1, 0, 1, 2);
    advcontrolsck = new QCheckBox(Text(1093), Whitening);
    WhiteGrid->addWidget(advcontrolsck, 2, 0, 1, 2);
    advwhitepanel = new QWidget(Whitening);
    WhiteGrid->addWidget(advwhitepanel, 3, 0, 1, 3);
    whiteningvsb = AddBar(advwhitepanel, 0, 1104, 0, 255, S.DefValue, Unused);
    whiteningssb = AddBar(advwhitepanel, 1, 1105, 0, 255, S.DefSaturation, Unused);
    savewhitedefbtn = new QPushButton(Text(964), advwhitepanel);
    static_cast<QGridLayout*>(advwhitepanel->layout())->addWidget(savewhitedefbtn, 2, 0);
    WhiteGrid->setRowStretch(4, 1);
    notebook->addWidget(Whitening);

    connect(prevbtn, &QPushButton::clicked, this, [this] { prevbtnClick(); });
    connect(nextbtn, &QPushButton::clicked, this, [this] { nextbtnClick(); });
    connect(savenewbtn, &QPushButton::clicked, this, [this] { savenewbtnClick(); });
    connect(closebtn, &QPushButton::clicked, this, [this] { reject(); });
    // Connected after the pages were added, because adding the first page already makes it current
    // and emits this signal.
    connect(notebook, &QStackedWidget::currentChanged, this, [this] { notebookPageChanged(); });
    for (QScrollBar* Bar :
         {huelevsb, huetolsb, intensitylevsb, intensitytolsb, smoothingfactorsb, regioncolorsb, regionintensitysb})
        connect(Bar, &QScrollBar::valueChanged, this, [this] { huelevsbChange(); });
    connect(glarefilterck, &QCheckBox::toggled, this, [this] { huelevsbChange(); });
    connect(effecttb, &QSlider::valueChanged, this, [this] { effecttbChange(); });
    for (QScrollBar* Bar : {whiteningvsb, whiteningssb})
        connect(Bar, &QScrollBar::valueChanged, this, [this] { effecttbChange(); });
    connect(showsmilebtn, &QPushButton::toggled, this, [this] { notebookPageChanged(); });
    for (QCheckBox* Check : {ellipticselck, regionautonextck, advcontrolsck, advregionctrlsck})
        connect(Check, &QCheckBox::toggled, this, [this] { advcontrolsckClick(); });
    connect(saveregionctrlsdefbtn, &QPushButton::clicked, this, [this] { saveregionctrlsdefbtnClick(); });
    connect(savewhitedefbtn, &QPushButton::clicked, this, [this] { savewhitedefbtnClick(); });

    // No mask exists yet and page 0 is current, so these calls update the controls without
    // detecting or whitening anything.
    huelevsbChange();
    effecttbChange();
    notebookPageChanged();
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

// Stores just the selection options and the brush; the levels reach the file through the two save
// buttons. The check boxes can still be read here because Qt deletes the child widgets later, in
// the base destructor.
TToothWhitenerForm::~TToothWhitenerForm() {
    TWhitenerSettings& S = WhitenerSettings();
    S.EllipticSelection = ellipticselck->isChecked();
    S.SelectionAutoNext = regionautonextck->isChecked();
    S.BrushSize = brushIndex_;
    if (const std::unique_ptr<TCustomIniFile> Ini = OpenProgramIni()) {
        Ini->WriteBool(Section, "EllipticSelection", S.EllipticSelection);
        Ini->WriteBool(Section, "SelectionAutoNext", S.SelectionAutoNext);
        Ini->WriteInteger(Section, "BrushSize", S.BrushSize);
        Ini->UpdateFile();
    }
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

// Adds a row of caption, bar and value label, and creates the page's grid on the first call. The
// label is registered under its bar so that the change handlers can refresh every value in one
// loop.
QScrollBar* TToothWhitenerForm::AddBar(QWidget* Page, int Row, int Text, int Min, int Max, int Value,
                                       QLabel*& ValueLabel) {
    auto* Grid = static_cast<QGridLayout*>(Page->layout());
    if (!Grid) Grid = new QGridLayout(Page);
    Grid->addWidget(new QLabel(QString::fromStdString(GetLangStr(Text)), Page), Row, 0);
    auto* Bar = new QScrollBar(Qt::Horizontal, Page);
    // The range has to come first, as setValue limits to it: a stored tolerance of 200 then shows
    // as 127.
    Bar->setRange(Min, Max);
    Bar->setValue(Value);
    Bar->setMinimumWidth(120);
    Grid->addWidget(Bar, Row, 1);
    ValueLabel = new QLabel(Page);
    Grid->addWidget(ValueLabel, Row, 2);
    valueLabels_[Bar] = ValueLabel;
    return Bar;
}

int32_t TToothWhitenerForm::BrushRadius() const { return BrushRadii[brushIndex_]; }

// A 3000 pixel wide source shown 600 wide gives 5.0. As long as there is no usable source size the
// answer is 1.0.
double TToothWhitenerForm::SourcePixelsPerResultPixel() const {
    const QSize Scaled = PreviewScaledSize(sourceSize_, previewSize_);
    return Scaled.width() > 0 ? double(sourceSize_.width()) / Scaled.width() : 1.0;
}

// Builds the preview on the first show, when the caller has had time to set SourceDib. Later shows
// find pristine_ filled and keep the user's work.
void TToothWhitenerForm::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (pristine_.isNull()) BuildPreview();
}

void TToothWhitenerForm::BuildPreview() {
    {
        // The block ends this lock before the free function takes its own.
        TLockedDib Locked(SourceDib);
        if (Locked) {
            const TDibSize Size = DibGetSize(Locked.Dib());
            sourceSize_ = QSize(Size.Width, Size.Height);
        }
    }
    try {
        // The namespace is spelled out because the member of the same name hides the free
        // function.
        pristine_ = orbenta::BuildPreview(SourceDib, previewSize_);
    } catch (const std::exception& E) {
        ShowErrorMsg(E.what());
        // After an error the form carries on with an empty silver picture, so the later steps
        // still have a valid image of the right size.
        pristine_ = QImage(previewSize_, QImage::Format_RGB888);
        pristine_.fill(Silver);
    }
    preview_ = pristine_;
    ShowPreview();
}

void TToothWhitenerForm::ShowPreview() { regionimg->update(); }

// Copies the region page's controls to the shared settings in memory, without touching the file.
// The whitening values are taken in savewhitedefbtnClick.
void TToothWhitenerForm::TakeControlValues() {
    TWhitenerSettings& S = WhitenerSettings();
    S.DefHueLevel = huelevsb->value();
    S.DefHueTolerance = huetolsb->value();
    S.DefIntensityLevel = intensitylevsb->value();
    S.DefIntensityTolerance = intensitytolsb->value();
    S.DefSmoothingFactor = smoothingfactorsb->value();
    S.RegionColor = regioncolorsb->value();
    S.RegionIntensity = regionintensitysb->value();
    S.GlareFilter = glarefilterck->isChecked();
}

void TToothWhitenerForm::prevbtnClick() {
    if (notebook->currentIndex() > 0) notebook->setCurrentIndex(notebook->currentIndex() - 1);
}

// Stays on the page until a region has been detected. Changing the index emits currentChanged, and
// notebookPageChanged then rebuilds the picture and the buttons.
void TToothWhitenerForm::nextbtnClick() {
    if (notebook->currentIndex() < 2 && !mask_.isNull()) notebook->setCurrentIndex(notebook->currentIndex() + 1);
}

// Also runs when the show button is toggled, which redraws page 2 with or without the effect.
void TToothWhitenerForm::notebookPageChanged() {
    static constexpr int Titles[3] = {1106, 1107, 1108};
    static constexpr int Hints[3] = {1109, 1110, 1111};
    const int Page = notebook->currentIndex();
    titlelabel->setText(QString::fromStdString(GetLangStr(Titles[Page])));
    hintlabel->setText(QString::fromStdString(GetLangStr(Hints[Page])));
    // Drops the brush cursor on every change; the retouch page sets it again below.
    regionimg->unsetCursor();
    if (Page == 1 && !mask_.isNull()) {
        ShowRegionTint();
        brushbtns[brushIndex_]->setChecked(true);
        brushsizebtnClick(brushIndex_);
    } else if (Page == 2) {
        ShowWhitening();
    } else if (!mask_.isNull()) {
        ShowRegionTint();
    }
    UpdateButtons();
}

void TToothWhitenerForm::UpdateButtons() {
    const int Page = notebook->currentIndex();
    const bool HasMask = !mask_.isNull();
    prevbtn->setEnabled(Page > 0);
    nextbtn->setEnabled(Page < 2 && HasMask);
    // Saving takes preview_ as it stands, so it is allowed only while that holds the whitened
    // picture, not the untouched one.
    savenewbtn->setEnabled(Page == 2 && HasMask && showsmilebtn->isChecked());
    advregionctrlsck->setEnabled(HasMask);
    advcontrolsck->setEnabled(HasMask);
    advregionpanel->setVisible(HasMask && advregionctrlsck->isChecked());
    advwhitepanel->setVisible(HasMask && advcontrolsck->isChecked());
}

void TToothWhitenerForm::regionimgMouseDown(Qt::MouseButton Button, QPoint P) {
    const int Page = notebook->currentIndex();
    if (Page == 0 && Button == Qt::LeftButton) {
        selecting_ = true;
        dragStart_ = P;
        // Starts at 2 x 2 pixels, so the selection has an area before the mouse moves.
        selection_ = QRect(P, QSize(2, 2));
    } else if (Page == 1 && !mask_.isNull() && (Button == Qt::LeftButton || Button == Qt::RightButton)) {
        brushing_ = true;
        // The left button adds to the region and the right one erases. The choice is kept for the
        // whole stroke.
        brushAdds_ = Button == Qt::LeftButton;
        lastBrush_ = P;
        // A stroke from a point to itself leaves one dot, so a click without a drag also counts.
        Brush(P, P, brushAdds_);
    }
}

void TToothWhitenerForm::regionimgMouseMove(Qt::MouseButtons, QPoint P) {
    if (selecting_) {
        // At least 2 pixels wide and high, and not past the preview.
        const int Right = std::clamp(P.x(), dragStart_.x() + 2, previewSize_.width());
        const int Bottom = std::clamp(P.y(), dragStart_.y() + 2, previewSize_.height());
        // Right and Bottom are exclusive while QRect takes its last pixel: a drag from x = 10 to
        // 50 gives columns 10 to 49, a width of 40.
        selection_ = QRect(dragStart_, QPoint(Right - 1, Bottom - 1));
        // Each move starts from the clean picture, which removes the outline drawn by the one
        // before.
        preview_ = pristine_;
        QPainter Canvas(&preview_);
        Canvas.setPen(QColor(HueColour(regioncolorsb->value())));
        Canvas.setBrush(Qt::NoBrush);
        // A one-pixel pen draws the outline one pixel wider and higher than its rectangle, so it
        // is shrunk to lie on the selection's edge pixels.
        const QRect Outline = selection_.adjusted(0, 0, -1, -1);
        ellipticselck->isChecked() ? Canvas.drawEllipse(Outline) : Canvas.drawRect(Outline);
        Canvas.end();
        ShowPreview();
    } else if (brushing_) {
        Brush(lastBrush_, P, brushAdds_);
        lastBrush_ = P;
    }
}

void TToothWhitenerForm::regionimgMouseUp(Qt::MouseButton, QPoint P) {
    if (brushing_) {
        brushing_ = false;
        return;
    }
    if (!selecting_) return;
    // Takes the release point into the selection. selecting_ must still be true here, or the move
    // handler would ignore the call.
    regionimgMouseMove(Qt::NoButton, P);
    selecting_ = false;
    // Detection comes before the automatic step forward because nextbtnClick does nothing without
    // a mask.
    DetectAndTint();
    UpdateButtons();
    if (regionautonextck->isChecked()) nextbtnClick();
}

// Paints into the mask, not the picture, and then tints afresh. It needs a mask; strokes start
// only when there is one.
void TToothWhitenerForm::Brush(QPoint From, QPoint To, bool Add) {
    const int Radius = BrushRadius();
    QPainter Canvas(&mask_);
    const QColor Ink = Add ? QColor(255, 255, 255) : QColor(0, 0, 0);
    // The pen is as wide as the brush, so fast moves leave no gaps. Its ends are flat, and the
    // circle at To rounds the end and the joint with the next segment.
    Canvas.setPen(QPen(Ink, 2 * Radius, Qt::SolidLine, Qt::FlatCap));
    Canvas.drawLine(From, To);
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(Ink);
    Canvas.drawEllipse(To, Radius, Radius);
    Canvas.end();
    ShowRegionTint();
}

void TToothWhitenerForm::huelevsbChange() {
    for (auto& [Bar, Label] : valueLabels_) Label->setText(QString("(%1)").arg(Bar->value()));
    auto Paint = [](QLabel* Swatch, int Hue) {
        QPalette P = Swatch->palette();
        P.setColor(QPalette::Window, QColor(HueColour(Hue)));
        Swatch->setPalette(P);
    };
    Paint(hueswatch, huelevsb->value());
    Paint(regionswatch, regioncolorsb->value());
    // Detecting again builds the mask from the selection, so it replaces brush strokes made
    // earlier. Without a mask the bars just update their labels and swatches.
    if (!mask_.isNull()) DetectAndTint();
}

void TToothWhitenerForm::DetectAndTint() {
    // DetectRegion reads the shared settings and not the controls, so they have to be taken first.
    // The ellipse choice is passed separately since its setting is updated only when the form is
    // destroyed.
    TakeControlValues();
    mask_ = DetectRegion(pristine_, selection_, ellipticselck->isChecked(), WhitenerSettings());
    ShowRegionTint();
}

void TToothWhitenerForm::ShowRegionTint() {
    preview_ = TintRegion(pristine_, mask_, regioncolorsb->value(), regionintensitysb->value());
    ShowPreview();
}

void TToothWhitenerForm::effecttbChange() {
    for (auto& [Bar, Label] : valueLabels_) Label->setText(QString("(%1)").arg(Bar->value()));
    // The effect is computed only while its page is showing; entering the page calculates it from
    // the current sliders anyway.
    if (notebook->currentIndex() == 2) ShowWhitening();
}

void TToothWhitenerForm::ShowWhitening() {
    // With the show button released the user sees the untouched picture, for comparison.
    if (mask_.isNull() || !showsmilebtn->isChecked()) {
        preview_ = pristine_;
    } else {
        preview_ =
            WhitenRegion(pristine_, mask_, selection_, effecttb->value(), whiteningvsb->value(), whiteningssb->value());
    }
    ShowPreview();
}

void TToothWhitenerForm::brushsizebtnClick(int Index) {
    brushIndex_ = std::clamp(Index, 0, 5);
    const int Radius = BrushRadius();
    // A circle of the brush's radius; the hot spot at its centre, one pixel above the middle.
    const int Side = 32;
    QBitmap Shape(Side, Side);
    Shape.fill(Qt::color0);
    QPainter Canvas(&Shape);
    Canvas.setPen(Qt::color1);
    // The largest radius, 13, spans 27 pixels around (16, 15) and so fits the 32 pixel bitmap.
    Canvas.drawEllipse(QPoint(Side / 2, Side / 2 - 1), Radius, Radius);
    Canvas.end();
    // The same bitmap serves as picture and mask: set pixels come out black, the others
    // transparent.
    regionimg->setCursor(QCursor(Shape, Shape, Side / 2, Side / 2 - 1));
}

void TToothWhitenerForm::advcontrolsckClick() { UpdateButtons(); }

void TToothWhitenerForm::saveregionctrlsdefbtnClick() {
    // Runs before the file is opened, so the values hold for this session even if there is no file
    // to write.
    TakeControlValues();
    const TWhitenerSettings& S = WhitenerSettings();
    const std::unique_ptr<TCustomIniFile> Ini = OpenProgramIni();
    if (!Ini) return;
    Ini->WriteInteger(Section, "DefHueLevel", S.DefHueLevel);
    Ini->WriteInteger(Section, "DefHueTolerance", S.DefHueTolerance);
    Ini->WriteInteger(Section, "DefIntensityLevel", S.DefIntensityLevel);
    Ini->WriteInteger(Section, "DefIntensityTolerance", S.DefIntensityTolerance);
    Ini->WriteInteger(Section, "DefSmoothingFactor", S.DefSmoothingFactor);
    Ini->WriteInteger(Section, "RegionColor", S.RegionColor);
    Ini->WriteInteger(Section, "RegionIntensity", S.RegionIntensity);
    Ini->WriteBool(Section, "GlareFilter", S.GlareFilter);
    Ini->UpdateFile();
}

void TToothWhitenerForm::savewhitedefbtnClick() {
    TWhitenerSettings& S = WhitenerSettings();
    // The sliders reach the shared settings here and nowhere else, so without this button their
    // positions are lost with the form.
    S.DefEffect = effecttb->value();
    S.DefValue = whiteningvsb->value();
    S.DefSaturation = whiteningssb->value();
    const std::unique_ptr<TCustomIniFile> Ini = OpenProgramIni();
    if (!Ini) return;
    Ini->WriteInteger(Section, "DefEffect", S.DefEffect);
    Ini->WriteInteger(Section, "DefValue", S.DefValue);
    Ini->WriteInteger(Section, "DefSaturation", S.DefSaturation);
    Ini->UpdateFile();
}

void TToothWhitenerForm::savenewbtnClick() {
    // Guards direct calls as well: a disabled button means that preview_ does not hold a whitened
    // picture.
    if (!savenewbtn->isEnabled()) return;
    // The result has the preview's size, silver margins included; SourcePixelsPerResultPixel gives
    // its ratio to the source. If the conversion throws, SourceDib keeps its value and the dialog
    // stays open.
    SourceDib = ImageToDib24(preview_);
    done(ResultYes);
}

}  // namespace orbenta
