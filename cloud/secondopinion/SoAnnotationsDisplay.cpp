/*
 * Builds display items from a decoded analysis result, then draws, counts and hit-tests them. Load
 * fills the item lists, whose entries point into the result, so the items must go before the
 * result does. Visibility is stored in each finding's item: Recount and Paint work it out afresh
 * from the display properties, and CountItem and HitTest rely on the stored value. Paint also
 * stores the drawn outline that HitTest needs for category 4, and HitTest stores the cursor
 * rectangle that ShowPopup passes on. Paint reports changed counts through OnChanged; Load updates
 * them without a call.
 */
#include "cloud/secondopinion/SoAnnotationsDisplay.h"

#include <algorithm>

#include <QPainter>

#include <cmath>

#include "cloud/secondopinion/SoAnnotationsPopup.h"
#include "cloud/secondopinion/SoResponseCache.h"
#include "cloud/secondopinion/SoTextMeasurer.h"
#include "foundation/util/LogCategories.h"
#include "viewer/window/ImageViewCalculator.h"

namespace orbenta {

std::pair<TPoint, TPoint> SoBoxCorners(const TSoContour& Box) {
    static constexpr double Limit = 1 << 30;
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined. The sum is taken in double too: x 1073741800 with width 100 gives 1073741900,
    // which becomes 1073741824.
    const auto Clamped = [](double Value) { return int32_t(std::clamp(Value, -Limit, Limit)); };
    const double Left = double(Box.x.Value), Top = double(Box.y.Value);
    return {{Clamped(Left), Clamped(Top)},
            {Clamped(Left + double(Box.width.Value)), Clamped(Top + double(Box.height.Value))}};
}

namespace {

// Null text and text that does not parse both give 0; whatever a failed parse left in Colour is
// dropped.
TSoColor SoItemColor(const TStringValue& Text) {
    TSoColor Colour = 0;
    if (Text.IsNull || !ParseSoColor(Text.Value, Colour)) return 0;
    return Colour;
}

// Qt draws a pen of width 0 as a one-pixel line at any scale, so a finding without a stroke width
// still gets a visible box or segment.
QPen SoPen(TSoColor Colour, double Width) {
    QPen Pen(SoColorToQColor(Colour));
    Pen.setWidthF(Width);
    return Pen;
}

}  // namespace

// Members are initialised in the order of their declaration, and Group reads the member Category,
// so Category must stay declared before Group. Condition is declared after Group, which is why the
// condition is fetched from Source again there. The Has... flags combine the null test with the
// validity test, and the drawing code relies on them before it dereferences a part of the finding.
TSoAnnotationDisplayItem::TSoAnnotationDisplayItem(const TSoAnnotationsItem& Source)
    : Finding(&Source),
      Category(GetSoCategory(Source)),
      Group(GetSoGroup(Category, GetSoCondition(Source))),
      Condition(GetSoCondition(Source)),
      Level(GetSoLevel(Source)),
      StrokeColor(SoItemColor(Source.stroke_color)),
      FillColor(SoItemColor(Source.fill_color)),
      TextColor(SoItemColor(Source.text_color)),
      StrokeWidth(Source.stroke_width.IsNull ? 0 : int32_t(Source.stroke_width.Value)),
      HasBox(Source.contour_box && Source.contour_box->IsValid()),
      HasSegment(Source.line_segment && !Source.line_segment->IsEmpty()),
      HasText(Source.text && !Source.text->IsEmpty()),
      HasPolygon(Source.polygon && Source.polygon->IsDrawable()) {}

bool TSoAnnotationDisplayItem::IsMeasurement() const {
    return Category == TSoCategory::socAnatomy && Condition == TSoCondition::sconAnatomyBiowidth;
}

TSoToothPartsDisplayItem::TSoToothPartsDisplayItem(const TSoToothPartsItem& Source)
    : ToothPart(&Source), HasPolygon(Source.polygon && Source.polygon->IsDrawable()) {
    // Without a colour record the defaults of the class stay: both colours 0 and stroke width 1.
    if (!Source.color) return;
    StrokeColor = SoItemColor(Source.color->stroke_color);
    FillColor = SoItemColor(Source.color->fill_color);
    if (!Source.color->stroke_width.IsNull) StrokeWidth = int32_t(Source.color->stroke_width.Value);
}

// ---- loading -------------------------------------------------------------------------------------

void TSoAnnotationsDisplay::Load(const TImageViewCalculator& Calculator, const TSecondOpinionData* Data) {
    std::unique_ptr<TSoImageResponseGetEndpoints> Result = Data ? GetSoResponse(*Data) : nullptr;
    // release() hands the result over to the other Load, which takes ownership because of the
    // true. Without data the result is null, and the display ends up loaded but empty.
    Load(&Calculator, Result.release(), true);
}

void TSoAnnotationsDisplay::Load(const TImageViewCalculator* Calculator, TSoImageResponseGetEndpoints* Result,
                                 bool Owned) {
    LogImage("Loading Zezora Vidiviv Annotations in view", llInfo);
    calculator_ = Calculator;
    // The items point into the old result, so they go before it can be deleted below.
    items_.clear();
    toothParts_.clear();
    // owned_ holds the result exactly when it is owned.
    if (Result != result_) {
        // A different result replaces the old one, which is deleted here if it was owned. Loading
        // the same pointer again skips this, so the object survives the reload.
        owned_.reset();
        result_ = Result;
    }
    // This matters when the same result is loaded again, now as not owned: it is let go without
    // being deleted, since it is still in use here. After a change of result owned_ is already
    // empty and nothing happens.
    if (!Owned) (void)owned_.release();
    else if (owned_.get() != Result) owned_.reset(Result);
    if (result_ && result_->result) {
        const TSoImageResponseGetEndpointsResult& R = *result_->result;
        for (size_t I = 0; I < R.annotations.Count(); ++I) {
            auto Item = std::make_unique<TSoAnnotationDisplayItem>(R.annotations.Items(I));
            // Findings of other groups get no item, so they are missing from the counts and hit
            // tests as well as from the drawing.
            if (Item->Group == TSoGroup::sogPathology || Item->Group == TSoGroup::sogRestoration ||
                Item->Group == TSoGroup::sogMeasurement)
                items_.push_back(std::move(Item));
        }
        for (size_t I = 0; I < R.toothparts.Count(); ++I) {
            const TSoToothPartsItem& Part = R.toothparts.Items(I);
            // Paint dereferences the polygon of every tooth part item without a test, so a part
            // without one must stay out of the list.
            if (Part.polygon) toothParts_.push_back(std::make_unique<TSoToothPartsDisplayItem>(Part));
        }
    }
    // Sets each item's Visible as well as the counts, so box hit tests work before the first
    // Paint.
    Recount(counters_);
    loaded_ = true;
}

void TSoAnnotationsDisplay::Clear() {
    LogImage("Clearing Zezora Vidiviv display", llInfo);
    // The items point into the result, so they are cleared before owned_ deletes it.
    ClearItems();
    calculator_ = nullptr;
    owned_.reset();
    result_ = nullptr;
}

// Keeps the calculator and the result. The counters stay as they were until the next Paint, which
// finds no items and reports the change.
void TSoAnnotationsDisplay::ClearItems() {
    LogImage("Clearing Zezora Vidiviv annotations in view", llInfo);
    items_.clear();
    toothParts_.clear();
    loaded_ = false;
}

// ---- visibility and counting ---------------------------------------------------------------------

bool TSoAnnotationsDisplay::EvaluateVisibility(TSoAnnotationDisplayItem& Item) const {
    const TSoAnnotionsDisplayProperties& P = GetSoAnnotationDisplayProperties();
    const int32_t Category = int32_t(Item.Category), Group = int32_t(Item.Group);
    const bool Deleted = !Item.Finding->is_deleted.IsNull && Item.Finding->is_deleted.Value;
    // The masks hold one bit per group or category number: a group mask of 20 (binary 10100) shows
    // groups 2 and 4. Number 0 is refused whatever its bit says. Measurements skip the level test
    // but not the others.
    Item.Visible = !Deleted && Category != 0 && Group != 0 && (P.VisibleGroups() >> Group & 1) &&
                   (P.VisibleCategories() >> Category & 1) &&
                   (Item.IsMeasurement() || P.IsLevelShown(int32_t(Item.Level)));
    return Item.Visible;
}

// Reads Item.Visible, so EvaluateVisibility must have run for the item first.
void TSoAnnotationsDisplay::CountItem(const TSoAnnotationDisplayItem& Item, TSoAnnotationsDisplayCounters& C) {
    const bool Deleted = !Item.Finding->is_deleted.IsNull && Item.Finding->is_deleted.Value;
    const int32_t Category = int32_t(Item.Category), Group = int32_t(Item.Group), Level = int32_t(Item.Level);
    // The tool box shows these beside its level choices, whatever is shown.
    if (!Deleted && Group != 0 && Category >= 3 && Level >= 0 && Level < 5) ++C.LevelCount[Level];
    if (!Item.Visible) return;
    // The first visible item of a category gives the category its colour; later ones only raise
    // the count.
    if (Category >= 0 && Category < 12 && ++C.CategoryCount[Category] == 1) C.CategoryColor[Category] = Item.StrokeColor;
    if (Group >= 0 && Group < 6) ++C.GroupCount[Group];
}

// Besides filling Counters this refreshes the Visible flag of every item, even when the caller
// passes counters of its own.
void TSoAnnotationsDisplay::Recount(TSoAnnotationsDisplayCounters& Counters) {
    Counters = {};
    for (const auto& Item : items_) {
        EvaluateVisibility(*Item);
        CountItem(*Item, Counters);
    }
}

// ---- drawing -------------------------------------------------------------------------------------

TPoint TSoAnnotationsDisplay::ImageToScreen(TPoint P) const {
    return calculator_ ? calculator_->ImageToScreen(P) : TPoint{};
}

// Polygon points are fractions of the image size, unlike boxes and segments, which are in image
// pixels: x 0.5 in an image 2000 pixels wide is pixel 1000. The calculator is used without a test,
// as Paint returns early when there is none.
QPainterPath TSoAnnotationsDisplay::PolygonPath(const TSoPolygon& Polygon) const {
    const TPoint Size = calculator_->GetImageSize();
    QPainterPath Path;
    Path.setFillRule(Qt::OddEvenFill);
    for (size_t I = 0; I < Polygon.Count(); ++I) {
        const TSoPolygonItem& Point = Polygon.Items(I);
        const TDPoint W = calculator_->ImageToScreenF({Point.x.Value * Size.X, Point.y.Value * Size.Y});
        if (I == 0) Path.moveTo(W.X, W.Y);
        else Path.lineTo(W.X, W.Y);
    }
    Path.closeSubpath();
    return Path;
}

void TSoAnnotationsDisplay::DrawPolygon(QPainter& Canvas, const TSoPolygon& Polygon, TSoColor Stroke, TSoColor Fill,
                                        int32_t Width, bool Filled, std::optional<QPainterPath>* Region) const {
    const QPainterPath Path = PolygonPath(Polygon);
    if (Filled) Canvas.fillPath(Path, SoColorToQColor(Fill));
    // The outline goes over the fill and is 0.6 wider than the given width, so width 1 is drawn as
    // 1.6.
    Canvas.strokePath(Path, SoPen(Stroke, Width + 0.6));
    if (Region) *Region = Path;
}

void TSoAnnotationsDisplay::DrawBox(QPainter& Canvas, const TSoAnnotationDisplayItem& Item) const {
    const auto [BoxTopLeft, BoxBottomRight] = SoBoxCorners(*Item.Finding->contour_box);
    const TPoint TopLeft = ImageToScreen(BoxTopLeft);
    const TPoint BottomRight = ImageToScreen(BoxBottomRight);
    // The 1 added makes the rectangle reach the far corner's pixel: screen columns 10 to 20 give a
    // width of 11.
    const QRectF Rect(TopLeft.X, TopLeft.Y, BottomRight.X + 1 - TopLeft.X, BottomRight.Y + 1 - TopLeft.Y);
    const double Radius = GetSoAnnotationDisplayProperties().BoxCornerRadius();
    Canvas.setPen(SoPen(Item.StrokeColor, Item.StrokeWidth));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRoundedRect(Rect, Radius, Radius);
}

void TSoAnnotationsDisplay::DrawSegment(QPainter& Canvas, const TSoAnnotationDisplayItem& Item) const {
    const TSoLineSegment& S = *Item.Finding->line_segment;
    const TDPoint A = calculator_->ImageToScreenF({S.x1.Value, S.y1.Value});
    const TDPoint B = calculator_->ImageToScreenF({S.x2.Value, S.y2.Value});
    const double Radius = GetSoAnnotationDisplayProperties().PointRadius();
    Canvas.setPen(SoPen(Item.StrokeColor, Item.StrokeWidth));
    Canvas.drawLine(QPointF(A.X, A.Y), QPointF(B.X, B.Y));
    // The end points are discs in the line's colour; the brush is taken off again so that later
    // shapes are not filled by it.
    Canvas.setBrush(SoColorToQColor(Item.StrokeColor));
    Canvas.drawEllipse(QPointF(A.X, A.Y), Radius, Radius);
    Canvas.drawEllipse(QPointF(B.X, B.Y), Radius, Radius);
    Canvas.setBrush(Qt::NoBrush);
}

void TSoAnnotationsDisplay::DrawText(QPainter& Canvas, const TSoAnnotationDisplayItem& Item, const QFont& Font) const {
    const TSoText& Text = *Item.Finding->text;
    const TPoint At = ImageToScreen({int32_t(std::lround(Text.x.Value)), int32_t(std::lround(Text.y.Value))});
    const QString Shown = QString::fromStdString(Text.text.Value);
    const QSize Extent = SoTextMeasurer().Extent(Font, Shown);
    Canvas.setFont(Font);
    Canvas.setPen(SoColorToQColor(Item.TextColor));
    // The anchor is the text's top-left corner.
    Canvas.drawText(QRect(At.X + GetSoAnnotationDisplayProperties().TextOffsetX(), At.Y, Extent.width() + 1,
                          Extent.height() + 1),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, Shown);
}

void TSoAnnotationsDisplay::Paint(QPainter& Canvas, const TAnalysisFinding* Hot) {
    // Without a calculator nothing is counted either, so the counters keep their values and
    // OnChanged is not called.
    if (!calculator_) return;
    LogImage("Drawing Zezora Vidiviv display", llInfo);
    const TSoAnnotionsDisplayProperties& P = GetSoAnnotationDisplayProperties();
    const QFont TextFont = P.CreateTextFont();
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    // Whole coordinates are pixel centres: a one-pixel line lights one row of pixels.
    Canvas.translate(0.5, 0.5);
    // Tooth parts are drawn first and so lie beneath the findings.
    if (P.ShowToothParts())
        for (const auto& Part : toothParts_)
            DrawPolygon(Canvas, *Part->ToothPart->polygon, Part->StrokeColor, Part->FillColor, Part->StrokeWidth, true,
                        nullptr);
    TSoAnnotationsDisplayCounters Fresh;
    for (const auto& Item : items_) {
        // Visibility is worked out again at each paint, so changed display properties take effect
        // without a reload. Hidden items are still counted, since the level counts include them.
        EvaluateVisibility(*Item);
        CountItem(*Item, Fresh);
        if (!Item->Visible) continue;
        const bool Outlined = Item->Category == TSoCategory::socCaries ||
                              Item->Category == TSoCategory::socPeriapicalRadiolucency;
        // Each finding gets one shape, the first that fits: a measurement without a segment or a
        // caries finding without a drawable polygon falls back to its box. The polygon of the
        // finding under the mouse is left unfilled, and its outline is kept in Region for HitTest.
        if (Item->IsMeasurement() && Item->HasSegment)
            DrawSegment(Canvas, *Item);
        else if (Outlined && Item->HasPolygon)
            DrawPolygon(Canvas, *Item->Finding->polygon, Item->StrokeColor, Item->FillColor, Item->StrokeWidth,
                        Item.get() != Hot, &Item->Region);
        else if (Item->HasBox)
            DrawBox(Canvas, *Item);
        if (Item->HasText) DrawText(Canvas, *Item, TextFont);
    }
    Canvas.restore();
    // The callback runs after restore(), when the painter has its former state back, and after
    // counters_ holds the new counts, so Counters() is already current inside it.
    if (!(Fresh == counters_)) {
        counters_ = Fresh;
        if (OnChanged) OnChanged();
    }
}

// ---- hit test and popup --------------------------------------------------------------------------

const TAnalysisFinding* TSoAnnotationsDisplay::HitTest(int32_t X, int32_t Y) {
    // The usual 32-pixel cursor with its hot spot at its top-left: Qt tells neither for a cursor
    // of the system's shapes.
    CursorRect = QRect(X, Y, 32, 32);
    if (!calculator_) return nullptr;
    const TDPoint ImagePoint = calculator_->ScreenToImageF({double(X), double(Y)});
    const int64_t PX = std::lround(ImagePoint.X), PY = std::lround(ImagePoint.Y);
    const TSoAnnotationDisplayItem* Best = nullptr;
    // Boxes come from the service: their sums and areas are taken in floating point, where no
    // coordinate can overflow.
    double BestArea = 0;
    for (const auto& Item : items_) {
        if (!Item->Visible) continue;
        const int32_t Category = int32_t(Item->Category);
        bool Hit = false;
        // Boxes are compared in image pixels, the outline of category 4 in window coordinates.
        // Items of other categories cannot be hit.
        if (Category == 3 || (Category >= 5 && Category <= 11)) {
            if (Item->HasBox) {
                const TSoContour& B = *Item->Finding->contour_box;
                const double Left = double(B.x.Value), Top = double(B.y.Value);
                // The right and bottom edges are outside: a box at x 10 with width 5 is hit from
                // 10 to 14.
                Hit = Left <= PX && PX < Left + double(B.width.Value) && Top <= PY && PY < Top + double(B.height.Value);
            }
        } else if (Category == 4) {
            // Region is filled by Paint, so the item cannot be hit before it has been drawn, and
            // after a change of view the test uses the old outline until the next Paint.
            Hit = Item->HasPolygon && Item->Region && Item->Region->contains(QPointF(X, Y));
        }
        if (!Hit) continue;
        // An outline hit without a box counts as area 0 and so wins over any box with a positive
        // area.
        const double Area = Item->HasBox ? double(Item->Finding->contour_box->width.Value) *
                                               double(Item->Finding->contour_box->height.Value)
                                         : 0;
        // The strict comparison keeps the earlier item when areas are equal.
        if (!Best || Area < BestArea) {
            Best = Item.get();
            BestArea = Area;
        }
    }
    return Best;
}

void TSoAnnotationsDisplay::ShowPopup(QPainter& Canvas, const TAnalysisFinding* Finding) {
    // The cast gives null for a null finding and for one of another class; no popup is drawn then.
    const auto* Item = dynamic_cast<const TSoAnnotationDisplayItem*>(Finding);
    if (!Item) return;
    TSoAnnotationsPopupInfo Popup;
    Popup.Prepare(this, Item);
    Popup.Draw(Canvas, CursorRect);
}

void InstallSoAnnotationsDisplay() {
    // Starts from the installed factory and replaces one creator, so the others stay in force.
    TAnalysisDisplayFactory Factory = AnalysisDisplayFactory();
    Factory.CreateSoDisplay = [] { return std::make_unique<TSoAnnotationsDisplay>(); };
    SetAnalysisDisplayFactory(std::move(Factory));
}

}  // namespace orbenta
