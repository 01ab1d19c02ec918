/*
 * Samples the grey values under a line across an 8-bit image and plots them over a millimetre
 * scale. SetLine turns the annotation's ends into image pixels and has LineProfile walk between
 * them while the image memory is locked; it keeps the values, the ends and the display record.
 * paintEvent works from those copies alone, so a repaint does not need the image. An empty profile
 * is the sign that there is nothing to draw.
 */
#include "viewer/tools/O3LnHistGr.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <cstdlib>

#include "foundation/util/NumberTexts.h"
#include "imaging/dib/DibHelpers.h"
#include "model/annotations/AnnotLines.h"
#include "platform/rtl/RtlMath.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

// Walks the integer line from A towards B, B itself not visited.
template <class F>
void WalkLine(TPoint A, TPoint B, F&& Visit) {
    const int32_t Dx = std::abs(B.X - A.X);
    const int32_t Dy = std::abs(B.Y - A.Y);
    const int32_t Sx = A.X < B.X ? 1 : -1;
    const int32_t Sy = A.Y < B.Y ? 1 : -1;
    // Bresenham's error term. From (0,0) to (3,1) it starts at 2, and the walk visits (0,0), (1,0)
    // and (2,1).
    int32_t Err = Dx - Dy;
    TPoint P = A;
    while (!(P == B)) {
        Visit(P);
        // Both tests use the error from before either step, so one round may move along X and Y
        // together, as from (1,0) to (2,1) in that example.
        const int32_t E2 = 2 * Err;
        if (E2 > -Dy) {
            Err -= Dy;
            P.X += Sx;
        }
        if (E2 < Dx) {
            Err += Dx;
            P.Y += Sy;
        }
    }
}

}  // namespace

std::vector<uint8_t> LineProfile(const void* Dib, TPoint P1, TPoint P2) {
    if (DibBitCount(Dib) != 8 || !DibIsGrayScale(Dib, 0)) return {};
    const bool Horizontal = std::abs(P1.X - P2.X) >= std::abs(P1.Y - P2.Y);
    // The longer axis moves on every step, so N is the number of pixels visited and each gets its
    // own slot; equal ends give an empty profile.
    const int32_t N = Horizontal ? std::abs(P2.X - P1.X) : std::abs(P2.Y - P1.Y);
    std::vector<uint8_t> Values(N, 0);
    const TDibSize Size = DibGetSize(Dib);
    const bool TopDown = !DibIsCoreHeader(Dib) && DibHeight(Dib) < 0;
    const int64_t RowBytes = DibRowBytes(Dib);
    const auto* Bits = static_cast<const uint8_t*>(DibGetBits(Dib));
    const auto* Table = static_cast<const uint8_t*>(DibGetPalette(Dib));
    // Core-header colour tables hold 3-byte entries, the others 4-byte ones; green is the second
    // byte in both.
    const int32_t EntrySize = DibIsCoreHeader(Dib) ? 3 : 4;
    const int32_t Colours = DibNumColors(Dib);
    auto GreenOf = [&](int32_t Index) { return Index < Colours ? Table[Index * EntrySize + 1] : static_cast<uint8_t>(Index); };
    WalkLine(P1, P2, [&](TPoint P) {
        uint8_t Value = GreenOf(0);
        if (P.X >= 0 && P.Y >= 0 && P.X < Size.Width && P.Y < Size.Height) {
            // A bottom-up DIB stores its last row first: with 100 rows, y 0 is stored row 99.
            const int64_t Row = TopDown ? P.Y : Size.Height - 1 - P.Y;
            Value = GreenOf(Bits[Row * RowBytes + P.X]);
        }
        // The distance from P1, also when the line runs left or up: from X 50 to X 40, the pixel
        // at 47 goes to slot 3.
        const int32_t At = Horizontal ? (P1.X < P2.X ? P.X - P1.X : P1.X - P.X) : (P1.Y < P2.Y ? P.Y - P1.Y : P1.Y - P.Y);
        if (At >= 0 && At < N) Values[At] = Value;
    });
    return Values;
}

double LineLengthMm(TPoint P1, TPoint P2, double XMuPerD, double YMuPerD) {
    // Each axis is scaled before the root, as pixels need not be square: 300 by 400 pixels of 100
    // micrometres give 50 mm.
    const double Dx = std::abs(P2.X - P1.X) * XMuPerD;
    const double Dy = std::abs(P2.Y - P1.Y) * YMuPerD;
    return std::sqrt(Dx * Dx + Dy * Dy) / 1000;
}

TLineScale LineScaleOf(double Length) {
    if (Length >= 10) return {1, "0"};
    if (Length >= 4) return {0.5, "0.#"};
    if (Length >= 2) return {0.25, "0.##"};
    return {0.1, "0.#"};
}

std::vector<double> LineScaleLabels(double Length, double Step) {
    std::vector<double> Labels;
    if (!(Step > 0) || !(Length > 0)) return Labels;
    // The multiples are counted, not summed: ten added tenths stay below 1.0 and would put a
    // label one step past the end of a 1 mm line.
    const double Tolerance = Step * 1e-9;
    for (int64_t K = 1;; ++K) {
        const double T = static_cast<double>(K) * Step;
        Labels.push_back(T);
        // The last label may lie past the end of the line: 2.3 mm in steps of 0.25 ends with 2.5.
        if (T >= Length - Tolerance) break;
    }
    return Labels;
}

TO3LineHistGraph::TO3LineHistGraph(QWidget* Parent) : QFrame(Parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
}

void TO3LineHistGraph::SetLine(TO3BitmapWindow* Window, TAiTwoPointItem* Annotation) {
    // Cleared first, so that a missing window, image or lock leaves nothing of the previous line
    // on show.
    profile_.clear();
    if (Window && Annotation && Window->GetOrgDibHandle() && Window->PhotoData()) {
        HGLOBAL Handle = Window->GetOrgDibHandle();
        display_ = Window->PhotoData()->Display;
        if (const void* Dib = GlobalLock(Handle)) {
            p1_ = Window->AnnotToImage(Annotation->P1);
            p2_ = Window->AnnotToImage(Annotation->P2);
            profile_ = LineProfile(Dib, p1_, p2_);
            GlobalUnlock(Handle);
        }
    }
    update();
}

void TO3LineHistGraph::paintEvent(QPaintEvent* Event) {
    QFrame::paintEvent(Event);
    const int32_t N = static_cast<int32_t>(profile_.size());
    // X divides by N - 1, so a single value cannot be plotted.
    if (N <= 1) return;
    QPainter P(this);
    QFont Small = font();
    Small.setPointSize(7);
    P.setFont(Small);
    const int32_t W = width();
    const int32_t H = height();
    auto X = [W, N](int32_t I) { return I * (W - 2) / (N - 1) + 1; };
    auto Y = [H](int32_t V) { return (H - 2) - V * (H - 2) / 256; };
    const QPen Dotted(Qt::gray, 1, Qt::DotLine);
    P.setPen(Dotted);
    for (int32_t Level : {64, 128, 192}) P.drawLine(X(0), Y(Level), X(N - 1), Y(Level));

    const double Length = LineLengthMm(p1_, p2_, display_.XMuPerD, display_.YMuPerD);
    const TLineScale Scale = LineScaleOf(Length);
    const int32_t TextHeight = P.fontMetrics().height();
    // Pixel sizes of 0 give a length of 0: the profile is then drawn without a scale.
    if (Length > 0) {
        for (double T : LineScaleLabels(Length, Scale.Step)) {
            const int32_t At = X(0) + static_cast<int32_t>(Round(T / Length * (X(N - 1) - X(0))));
            P.setPen(Dotted);
            P.drawLine(At, 1, At, H - TextHeight - 1);
            const QString Label = QString::fromStdString(FormatFloat(Scale.LabelFormat, T, LocaleNumberSeparators()));
            const int32_t TextWidth = P.fontMetrics().horizontalAdvance(Label);
            P.setPen(Qt::gray);
            P.drawText(QRect(At - TextWidth / 2, H - TextHeight - 1, TextWidth, TextHeight), Qt::AlignCenter, Label);
        }
    }
    QPolygon Line;
    for (int32_t i = 0; i < N; ++i) Line << QPoint(X(i), Y(profile_[i]));
    P.setPen(QPen(Qt::blue, 2));
    P.drawPolyline(Line);
}

}  // namespace orbenta
