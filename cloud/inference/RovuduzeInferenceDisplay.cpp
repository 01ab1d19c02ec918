/*
 * Paints the findings of one bound record over an image and answers which finding lies under the
 * mouse. Bind supplies the calculator and the record that drawing and hit-testing read; Clear
 * drops both. HitTest returns an object carrying a finding's index, and DrawPopup turns it back
 * into a finding through FindingOf, so a record refilled in between is looked up afresh. A popup
 * is initialised, laid out and painted within that one call. Outlines and popups read their
 * colours from one program-wide object at each paint, so a changed colour shows at the next
 * repaint.
 */
#include "cloud/inference/RovuduzeInferenceDisplay.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "cloud/secondopinion/SoTextMeasurer.h"
#include "foundation/util/LogCategories.h"
#include "model/records/PhotoData.h"
#include "model/records/RovuduzeInferenceData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "viewer/window/ImageViewCalculator.h"
#include "viewer/window/RectConversion.h"
#include "viewer/window/SoColors.h"

namespace orbenta {

namespace {

// White and black read the same with red or blue in the lowest byte, so these two need no
// conversion.
constexpr uint32_t White = 16777215;
constexpr uint32_t Black = 0;
constexpr uint8_t PopupFillAlpha = 125;

// What HitTest hands out for the finding at Index.
class TInferenceHit : public TAnalysisFinding {
public:
    // Keeps the position instead of a pointer, since the record's findings can be replaced while
    // the window still holds the hit.
    explicit TInferenceHit(int32_t Index) : Index(Index) {}
    const int32_t Index;
};

QColor ToQColor(const TRovuduzeInferenceColor& Entry)
{
    // QColor wants red, green and blue apart: 16711680 becomes (0, 0, 255), which is blue.
    return QColor(ColorRed(Entry.Color), ColorGreen(Entry.Color), ColorBlue(Entry.Color), Entry.Alpha);
}

QColor ToQColor(uint32_t Color) { return ToQColor(TRovuduzeInferenceColor{Color, 255}); }

bool Contains(const TRect& R, const TPoint& P)
{
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

const TRovuduzeInferenceColor& ClassColor(uint8_t ClassCode)
{
    const auto& colors = GetRovuduzeInferenceDisplayCfg().GetColors();
    // A code of 4 or more takes entry 0, the colour of unknown findings, so the lookup stays
    // within the table.
    return colors[ClassCode < colors.size() ? ClassCode : 0];
}

}  // namespace

// ---- colours -------------------------------------------------------------------------------------

TRovuduzeInferenceDisplayCfg::TRovuduzeInferenceDisplayCfg()
    : colors_{{{White, 255}, {255, 255}, {16711680, 255}, {32768, 255}}}
{
}

void TRovuduzeInferenceDisplayCfg::SetClassColors(uint32_t SecondaryLesion, uint32_t Enamel, uint32_t Dentine)
{
    // Entry 0 keeps its colour, as the settings have none for unknown findings. Nothing is
    // repainted from here.
    colors_[InferenceClassSecondaryLesion].Color = SecondaryLesion;
    colors_[InferenceClassEnamel].Color = Enamel;
    colors_[InferenceClassDentine].Color = Dentine;
}

TRovuduzeInferenceDisplayCfg& GetRovuduzeInferenceDisplayCfg()
{
    static TRovuduzeInferenceDisplayCfg cfg;
    return cfg;
}

uint8_t ColorRed(uint32_t Color) { return static_cast<uint8_t>(Color & 0xFF); }
uint8_t ColorGreen(uint32_t Color) { return static_cast<uint8_t>((Color >> 8) & 0xFF); }
uint8_t ColorBlue(uint32_t Color) { return static_cast<uint8_t>((Color >> 16) & 0xFF); }

uint32_t ColorAlphaToArgb(const TRovuduzeInferenceColor& Entry)
{
    // Red moves from the lowest byte to the third: colour 255 with opacity 125 gives 0x7DFF0000.
    return (uint32_t(Entry.Alpha) << 24) | (uint32_t(ColorRed(Entry.Color)) << 16) |
           (uint32_t(ColorGreen(Entry.Color)) << 8) | ColorBlue(Entry.Color);
}

uint32_t ColorToArgb(uint32_t Color) { return ColorAlphaToArgb({Color, 255}); }

// The cloud analysis's colour rule, on this service's colour form.
int32_t RelativeLuminance(uint32_t Color)
{
    const double luminance =
        SoColorLuminance(MakeSoColor(ColorRed(Color), ColorGreen(Color), ColorBlue(Color), 255));
    return static_cast<int32_t>(std::nearbyint(luminance));
}

uint32_t ContrastTextColor(uint32_t Color)
{
    const TSoColor contrast = SoContrastColor(MakeSoColor(ColorRed(Color), ColorGreen(Color), ColorBlue(Color), 255));
    // The shared rule answers in its own colour form; a result of 0 is taken as black and anything
    // else as white.
    return SoColorToColorRef(contrast) == 0 ? Black : White;
}

std::string InferenceClassName(uint8_t ClassCode)
{
    switch (ClassCode) {
    case InferenceClassSecondaryLesion: return "Secondary lesion";
    case InferenceClassEnamel: return "Enamel";
    case InferenceClassDentine: return "Dentine";
    default: return "Unknown";
    }
}

// ---- popup ---------------------------------------------------------------------------------------

void TRovuduzeInferencePopupInfo::Init(const TRovuduzeInferenceDisplay* Display, const TObRovuduzeInferenceTensor* Finding)
{
    // Reset first, so that after an Init without display or finding Paint draws nothing, even if
    // texts of an earlier Init are still there.
    Shown = false;
    display_ = Display;
    finding_ = Finding;
    if (Display == nullptr || Finding == nullptr) return;
    const TRovuduzeInferenceColor& entry = ClassColor(Finding->ClassCode);
    // The card is translucent, but the text colour is chosen against the opaque class colour; the
    // image showing through is not counted.
    FillColor = {entry.Color, PopupFillAlpha};
    TextColor = ContrastTextColor(entry.Color);
    // The confidence is a fraction: 0.8734 gives "87.34", and "87,34%" where the program's decimal
    // separator is a comma.
    std::string confidence = Format("%.2f", Finding->Confidence * 100);
    std::replace(confidence.begin(), confidence.end(), '.', ProgramFormatSettings().DecimalSeparator);
    SecondLine = confidence + "%";
    FirstLine = InferenceClassName(Finding->ClassCode);
    Shown = true;
}

// Needs an Init that set Shown and a display with a calculator, because the pointers are used
// without a test here; Paint checks the first and DrawPopup the second.
void TRovuduzeInferencePopupInfo::Layout(const QFont& Font)
{
    const ISoTextMeasurer& measure = SoTextMeasurer();
    FirstLineSize = measure.Extent(Font, QString::fromStdString(FirstLine));
    SecondLineSize = measure.Extent(Font, QString::fromStdString(SecondLine));
    // The wider line sets the width, with 15 pixels on either side. The height is fixed at 2 * 15
    // + 24 + 2 = 56, which counts on two lines of 12 pixels, the size PopupFont asks for.
    const int32_t width = std::max(FirstLineSize.width(), SecondLineSize.width()) + 2 * Margin;
    const int32_t height = 2 * Margin + 24 + LineGap;

    const TImageViewCalculator* calculator = display_->Calculator();
    const TRect view = calculator->GetDestRect();
    const TRect finding = display_->ImageRectToScreen(finding_->Rect);
    TRect& r = PopupRect;

    // Compares the room above with the room below plus 20. In a view from 0 to 500, a finding from
    // 200 to 300 gives 200 < 220, so the popup goes below it, from 320 to 376.
    if (finding.Top - view.Top < view.Bottom - finding.Bottom + 20) {
        r.Top = finding.Bottom + 20;
        r.Bottom = r.Top + height;
        // Slides the popup up by its overhang and keeps its height. With a finding from 10 to 450
        // in the same view, 470 to 526 becomes 444 to 500, so the popup may overlap the finding.
        if (r.Bottom > view.Bottom) {
            r.Top -= r.Bottom - view.Bottom;
            r.Bottom = view.Bottom;
        }
    } else {
        r.Bottom = finding.Top;
        r.Top = r.Bottom - height;
        if (r.Top < view.Top) {
            r.Bottom += view.Top - r.Top;
            r.Top = view.Top;
        }
    }
    // The same choice sideways, without a gap: the popup touches the finding's right edge when
    // more room is left there, otherwise its left edge. Equal room goes left.
    if (finding.Left - view.Left < view.Right - finding.Right) {
        r.Left = finding.Right;
        r.Right = r.Left + width;
        if (r.Right > view.Right) {
            r.Left -= r.Right - view.Right;
            r.Right = view.Right;
        }
    } else {
        r.Right = finding.Left;
        r.Left = r.Right - width;
        if (r.Left < view.Left) {
            r.Right += view.Left - r.Left;
            r.Left = view.Left;
        }
    }
    // Comes last, so that the window's bounds prevail over the placement within the image's part.
    calculator->KeepInClientRect(r);
}

void TRovuduzeInferencePopupInfo::Paint(QPainter& Canvas, const QFont& Font)
{
    if (!Shown) return;
    Layout(Font);
    const QColor fill = ToQColor(FillColor);
    const QRectF card(PopupRect.Left, PopupRect.Top, PopupRect.Right - PopupRect.Left, PopupRect.Bottom - PopupRect.Top);
    // Rounded corners: quarter arcs of diameter twice the margin, clockwise from the top left.
    const double d = 2.0 * Margin;
    // arcTo joins the previous end point to the new arc with a straight line, which makes the top,
    // right and bottom edges; closeSubpath adds the left one. Angles start at three o'clock, so
    // 180 is the left of the corner circle, and a sweep of -90 turns clockwise.
    QPainterPath path;
    path.arcMoveTo(card.left(), card.top(), d, d, 180);
    path.arcTo(card.left(), card.top(), d, d, 180, -90);
    path.arcTo(card.right() - d, card.top(), d, d, 90, -90);
    path.arcTo(card.right() - d, card.bottom() - d, d, d, 0, -90);
    path.arcTo(card.left(), card.bottom() - d, d, d, 270, -90);
    path.closeSubpath();

    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    QPen outline(fill);
    outline.setWidth(1);
    Canvas.setPen(outline);
    Canvas.setBrush(fill);
    Canvas.drawPath(path);

    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setFont(Font);
    Canvas.setPen(ToQColor(TextColor));
    Canvas.setBrush(Qt::NoBrush);
    // Splits the spare width in two: in a popup 130 wide, a line of 60 starts 35 from the left.
    // The box is one pixel wider than measured and clipping is off, so a glyph reaching past its
    // measured width is still drawn whole.
    const auto centred = [&](const std::string& Text, const QSize& Size, int32_t Top) {
        const int32_t left = PopupRect.Left + (PopupRect.Right - PopupRect.Left - Size.width()) / 2;
        Canvas.drawText(QRect(left, Top, Size.width() + 1, Size.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                        QString::fromStdString(Text));
    };
    centred(FirstLine, FirstLineSize, PopupRect.Top + Margin);
    // Starts 15 + 2 + 12 = 29 pixels below the popup's top; the 12 stands for the height of the
    // first line.
    centred(SecondLine, SecondLineSize, PopupRect.Top + Margin + LineGap + 12);
    Canvas.restore();
}

// ---- display -------------------------------------------------------------------------------------

TRovuduzeInferenceDisplay::TRovuduzeInferenceDisplay() { GetRovuduzeInferenceDisplayCfg(); }

// Defined here because the header only forward-declares the record class, and freeing owned_ needs
// the complete type.
TRovuduzeInferenceDisplay::~TRovuduzeInferenceDisplay() = default;

void TRovuduzeInferenceDisplay::Bind(const TImageViewCalculator* Calculator, TObRovuduzeInferenceData* Record, bool Owned)
{
    // Clear frees a record owned so far, so Record must not be that same object. The display
    // counts as bound even when Record is null.
    Clear();
    calculator_ = Calculator;
    record_ = Record;
    if (Owned) owned_.reset(Record);
    bound_ = true;
}

void TRovuduzeInferenceDisplay::Bind(const TImageViewCalculator& Calculator, const TPhotoData* Result)
{
    Clear();
    calculator_ = &Calculator;
    // Just the address is kept, so the entry's inference record has to live until the next Bind or
    // Clear.
    record_ = Result != nullptr ? Result->Inference.get() : nullptr;
    bound_ = true;
}

void TRovuduzeInferenceDisplay::Clear()
{
    LogImage("Clearing RovuduzeInference display", llInfo);
    calculator_ = nullptr;
    record_ = nullptr;
    // The hit objects in hits_ are left alone here: the window may still hold one, and FindingOf
    // answers null for it once the record is gone.
    owned_.reset();
    bound_ = false;
}

void TRovuduzeInferenceDisplay::Draw(QPainter& Canvas)
{
    if (record_ == nullptr || calculator_ == nullptr) return;
    LogImage("Drawing RovuduzeInference display", llInfo);
    const auto& colors = GetRovuduzeInferenceDisplayCfg().GetColors();
    // One pen per class code, made anew at each paint so that it follows the current class
    // colours.
    std::array<QPen, 4> pens;
    for (size_t i = 0; i < pens.size(); ++i) {
        pens[i] = QPen(ToQColor(colors[i]));
        pens[i].setWidth(1);
    }
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setBrush(Qt::NoBrush);
    for (int32_t i = 0; i < record_->Count(); ++i) {
        const TObRovuduzeInferenceTensor& finding = record_->Tensor(i);
        // An all-zero rectangle marks a finding that came without usable coordinates; it stays in
        // the record but gets no outline.
        if (finding.Rect == TRect{}) continue;
        Canvas.setPen(pens[finding.ClassCode < pens.size() ? finding.ClassCode : 0]);
        Canvas.drawRect(ToQRect(ImageRectToScreen(finding.Rect)));
    }
    Canvas.restore();
}

const TAnalysisFinding* TRovuduzeInferenceDisplay::HitTest(int32_t X, int32_t Y)
{
    if (record_ == nullptr) return nullptr;
    const TPoint point = ScreenToImage({X, Y});
    for (int32_t i = 0; i < record_->Count(); ++i) {
        if (!Contains(record_->Tensor(i).Rect, point)) continue;
        // Fills the list up to index i, so that position and Index agree: a first hit on finding 3
        // creates the objects 0 to 3. Growing the vector moves the pointers, not the objects, so
        // hits handed out earlier stay valid.
        while (static_cast<int32_t>(hits_.size()) <= i)
            hits_.push_back(std::make_unique<TInferenceHit>(static_cast<int32_t>(hits_.size())));
        return hits_[static_cast<size_t>(i)].get();
    }
    return nullptr;
}

const TObRovuduzeInferenceTensor* TRovuduzeInferenceDisplay::FindingOf(const TAnalysisFinding& Hit) const
{
    // The cast turns away findings of another overlay. The range check covers a record refilled
    // with fewer findings; if it still has that many, the hit means whichever finding now stands
    // at the index.
    const auto* hit = dynamic_cast<const TInferenceHit*>(&Hit);
    if (hit == nullptr || record_ == nullptr || hit->Index >= record_->Count()) return nullptr;
    return &record_->Tensor(hit->Index);
}

void TRovuduzeInferenceDisplay::DrawPopup(QPainter& Canvas, const TAnalysisFinding& Finding)
{
    DrawPopup(Canvas, FindingOf(Finding));
}

void TRovuduzeInferenceDisplay::DrawPopup(QPainter& Canvas, const TObRovuduzeInferenceTensor* Finding)
{
    if (Finding == nullptr || calculator_ == nullptr) return;
    TRovuduzeInferencePopupInfo popup;
    popup.Init(this, Finding);
    popup.Paint(Canvas, PopupFont());
}

TPoint TRovuduzeInferenceDisplay::ScreenToImage(TPoint P) const
{
    return calculator_ != nullptr ? calculator_->ScreenToImage(P) : TPoint{};
}

TPoint TRovuduzeInferenceDisplay::ImageToScreen(TPoint P) const
{
    return calculator_ != nullptr ? calculator_->ImageToScreen(P) : TPoint{};
}

TRect TRovuduzeInferenceDisplay::ImageRectToScreen(const TRect& R) const
{
    if (calculator_ == nullptr) return {};
    TRect screen = calculator_->ImageRectToScreen(R);
    // The exchange gives the top-above-bottom order that Layout's room and clamping sums rely on.
    std::swap(screen.Top, screen.Bottom);
    return screen;
}

const QFont& TRovuduzeInferenceDisplay::PopupFont()
{
    if (!font_) {
        QFont font;
        font.setPixelSize(12);
        font.setWeight(QFont::Normal);
        font_ = font;
    }
    return *font_;
}

void InstallRovuduzeInferenceDisplay()
{
    // Works on a copy of the installed factory and replaces two entries, so the others carry over
    // when it is set again.
    TAnalysisDisplayFactory factory = AnalysisDisplayFactory();
    factory.CreateInferenceDisplay = [] { return std::make_unique<TRovuduzeInferenceDisplay>(); };
    // Reads the state straight through the entry's Inference, so an entry passed here must have
    // one.
    factory.InferenceState = [](const TPhotoData& Record) { return static_cast<int32_t>(Record.Inference->State); };
    SetAnalysisDisplayFactory(std::move(factory));
}

}  // namespace orbenta
