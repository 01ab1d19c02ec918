/*
 * Builds and paints a small card about one annotation item. Prepare collects colours, screen
 * corners, title and percentage lines, Layout measures the texts and fixes the card's rectangle,
 * and Draw runs Layout itself before painting, so a caller needs Prepare and then Draw. The steps
 * pass their results through the object's fields. Prepare stores the display and item as plain
 * pointers that Layout and Draw follow, so both must stay valid until Draw returns.
 */
#include "cloud/secondopinion/SoAnnotationsPopup.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cloud/documents/SoVocabularies.h"
#include "cloud/secondopinion/SoAnnotationsDisplay.h"
#include "cloud/secondopinion/SoTextMeasurer.h"
#include "platform/rtl/Format.h"
#include "viewer/window/ImageViewCalculator.h"

namespace orbenta {

namespace {

QString SoPopupText(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

void TSoAnnotationsPopupInfo::Prepare(const TSoAnnotationsDisplay* Display, const TSoAnnotationDisplayItem* Item) {
    // Cleared here and set again in the last statement, so an early return leaves a popup that
    // Draw skips, even if the same object was prepared before.
    prepared_ = false;
    Lines.clear();
    display_ = Display;
    item_ = Item;
    if (!Display || !Item || !Item->HasBox) return;
    // Raises the lowest byte to 255 and keeps the others. The contrast colour is computed from
    // this result, so it has to come second.
    FillColor = Item->StrokeColor | 0xFF;
    TextColor = SoContrastColor(FillColor);
    const auto [Corner1, Corner2] = SoBoxCorners(*Item->Finding->contour_box);
    BoxTopLeft = Display->ImageToScreen(Corner1);
    BoxBottomRight = Display->ImageToScreen(Corner2);
    Title = SoCategoryName(Item->Category);
    if (const std::string Suffix = SoConditionSuffix(Item->Condition); !Suffix.empty())
        Title = Format("%s - %s", Title, Suffix);
    if (Item->Category == TSoCategory::socCaries) {
        double Sum = 0;
        const TSoRelationShips& Relations = Item->Finding->relationships;
        for (size_t I = 0; I < Relations.Count(); ++I) {
            const TSoRelationShipsItem& R = Relations.Items(I);
            const TSoToothPart Part = GetSoToothPart(R);
            // Zero metrics and parts other than dentin and enamel get no line and stay out of Sum,
            // so the shares refer to the listed lines alone.
            if (R.metric_value.Value == 0 || (Part != TSoToothPart::sotpDentin && Part != TSoToothPart::sotpEnamel))
                continue;
            TSoPopupContentLine Line;
            Line.Label = SoToothPartName(Part);
            if (!Line.Label.empty()) Line.Label += ":";
            Line.Metric = R.metric_value.Value;
            Sum += Line.Metric;
            Lines.push_back(std::move(Line));
        }
        // Sum is 0 when no line was added, and the test prevents a division by it. Metrics 3 and 1
        // give 75% and 25%. Each share is rounded by itself, so three equal metrics show 33% each,
        // 99% together.
        if (Sum != 0)
            for (TSoPopupContentLine& Line : Lines)
                Line.Value = Format("%d%%", int32_t(std::nearbyint(Line.Metric * 100 / Sum)));
    }
    prepared_ = true;
}

void TSoAnnotationsPopupInfo::Layout(const std::optional<QRect>& Cursor) {
    const TSoAnnotionsDisplayProperties& P = GetSoAnnotationDisplayProperties();
    const ISoTextMeasurer& Measure = SoTextMeasurer();
    const int32_t m = Margin, r = BadgeRadius, d = DotRadius;
    TitleExtent = Measure.Extent(P.CreateBoldTextFont(), SoPopupText(Title));
    int32_t WidestLabel = 0, WidestValue = 0;
    for (TSoPopupContentLine& Line : Lines) {
        Line.LabelExtent = Measure.Extent(P.CreateLineFont(), SoPopupText(Line.Label));
        Line.ValueExtent = Measure.Extent(P.CreateLineValueFont(), SoPopupText(Line.Value));
        WidestLabel = std::max(WidestLabel, Line.LabelExtent.width());
        WidestValue = std::max(WidestValue, Line.ValueExtent.width());
    }
    // The first sum is the title row as Draw spaces it, with four margins around and between
    // badge, dots and title; a title 100 wide needs 4 + 24 + 100 + 20 = 148. A gap changed in Draw
    // must change here too.
    const int32_t Width = std::max(2 * d + 2 * r + TitleExtent.width() + 4 * m, WidestLabel + WidestValue + 3 * m);
    int32_t Height = std::abs(P.LineHeight()) * int32_t(Lines.size()) + 2 * m + 2 * r;
    // 1.5 margins are 7.5, rounded to 8, and remain free below the last line.
    if (!Lines.empty()) Height += int32_t(std::nearbyint(1.5 * m));

    const TRect View = display_->Calculator() ? display_->Calculator()->GetDestRect() : TRect{};
    TRect& R = PopupRect;
    // The card goes to the side of the box with more room, above on a tie. With a view from 0 to
    // 600 and a box from 100 to 200, there is 100 above and 400 below, so the card starts at 200.
    if (BoxTopLeft.Y - View.Top >= View.Bottom - BoxBottomRight.Y) {
        R.Bottom = BoxTopLeft.Y;
        R.Top = R.Bottom - Height;
        if (R.Top < View.Top) R.Top = View.Top, R.Bottom = R.Top + Height;
    } else {
        R.Top = BoxBottomRight.Y;
        R.Bottom = R.Top + Height;
        if (R.Bottom > View.Bottom) R.Bottom = View.Bottom, R.Top = R.Bottom - Height;
    }
    if (BoxTopLeft.X - View.Left < View.Right - BoxBottomRight.X) {
        R.Left = BoxTopLeft.X;
        R.Right = R.Left + Width;
        if (R.Right > View.Right) R.Right = View.Right, R.Left = R.Right - Width;
    } else {
        R.Right = BoxBottomRight.X;
        R.Left = R.Right - Width;
        if (R.Left < View.Left) R.Left = View.Left, R.Right = R.Left + Width;
    }
    if (Cursor && !Cursor->isEmpty()) {
        const int32_t CL = Cursor->x(), CT = Cursor->y(), CR = CL + Cursor->width(), CB = CT + Cursor->height();
        // Edges that merely touch do not count as overlap. On overlap the card takes the shorter
        // vertical way out, upwards on a tie: a card at 200 to 270 and a cursor at 260 to 292 give
        // Down 92 and Up 10, so it moves to 190 to 260.
        if (CL < R.Right && R.Left < CR && CT < R.Bottom && R.Top < CB) {
            const int32_t Down = CB - R.Top, Up = R.Bottom - CT;
            const int32_t Move = Down < Up ? Down : -Up;
            R.Top += Move;
            R.Bottom += Move;
        }
    }
    LabelX = R.Left + m;
    ValueRight = R.Right - m;
}

void TSoAnnotationsPopupInfo::Draw(QPainter& Canvas, const std::optional<QRect>& Cursor) {
    if (!prepared_) return;
    Layout(Cursor);
    const TSoAnnotionsDisplayProperties& P = GetSoAnnotationDisplayProperties();
    const int32_t m = Margin, r = BadgeRadius, d = DotRadius;
    const QColor Fill = SoColorToQColor(FillColor), Text = SoColorToQColor(TextColor);
    const QFont Bold = P.CreateBoldTextFont();
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    // Whole coordinates are pixel centres: a one-pixel line lights one row of pixels.
    Canvas.translate(0.5, 0.5);
    const QRectF Card(PopupRect.Left, PopupRect.Top, PopupRect.Right - PopupRect.Left, PopupRect.Bottom - PopupRect.Top);
    QPen Outline(Fill);
    Outline.setWidthF(item_->StrokeWidth);
    Canvas.setPen(Outline);
    Canvas.setBrush(Fill);
    Canvas.drawRoundedRect(Card, P.PopupCornerRadius(), P.PopupCornerRadius());

    const QRectF Badge(PopupRect.Left + m, PopupRect.Top + m, 2 * r, 2 * r);
    Canvas.setPen(Text);
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawEllipse(Badge);
    Canvas.setFont(Bold);
    Canvas.drawText(Badge, Qt::AlignCenter, QStringLiteral("AI"));

    const int32_t Level = int32_t(item_->Level);
    const double DotLeft = Badge.left() + 2 * r + m;
    // With the current constants the dots start 2, 10 and 18 below the badge's top and are 4 high,
    // which leaves equal gaps of 4 between them.
    const double DotTops[3] = {Badge.top() + DotGap, Badge.top() + r - d, Badge.top() + 2 * r - 2 * d - 2};
    const int32_t FilledAbove[3] = {2, 1, 0};
    for (int I = 0; I < 3; ++I) {
        // Dots fill from the bottom: level 1 fills the lowest, 2 the lower two, 3 all of them, and
        // 0 leaves three empty rings.
        Canvas.setBrush(Level > FilledAbove[I] ? QBrush(Text) : QBrush(Qt::NoBrush));
        Canvas.drawEllipse(QRectF(DotLeft, DotTops[I], 2 * d, 2 * d));
    }
    Canvas.setBrush(Qt::NoBrush);

    const double TitleX = DotLeft + 2 * d + m;
    const double TitleTop = Badge.top() + r - TitleExtent.height() / 2.0;
    Canvas.drawText(QRectF(TitleX, TitleTop, TitleExtent.width() + 1, TitleExtent.height()),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, SoPopupText(Title));

    double Y = PopupRect.Top + 2 * r + 2 * m;
    const QFont LineFont = P.CreateLineFont(), ValueFont = P.CreateLineValueFont();
    for (const TSoPopupContentLine& Line : Lines) {
        Canvas.setFont(LineFont);
        Canvas.drawText(QRectF(LabelX, Y, Line.LabelExtent.width() + 1, Line.LabelExtent.height()),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, SoPopupText(Line.Label));
        Canvas.setFont(ValueFont);
        // Starting at ValueRight minus the measured width makes the values end on one common right
        // edge.
        Canvas.drawText(QRectF(ValueRight - Line.ValueExtent.width(), Y, Line.ValueExtent.width() + 1,
                               Line.ValueExtent.height()),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, SoPopupText(Line.Value));
        Y += std::abs(P.LineHeight());
    }
    Canvas.restore();
}

}  // namespace orbenta
