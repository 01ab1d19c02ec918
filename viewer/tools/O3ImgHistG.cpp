/*
 * Draws a grey-level histogram with its contrast curves from one copied snapshot of data. SetData
 * stores the snapshot and asks for a repaint; paintEvent derives everything from it, so the two
 * meet only in data_ and hasData_. The curves come from running an identity grey palette through
 * ApplyIntensityToPalette with the snapshot's display settings. Painting goes from back to front:
 * frame, search band, markers, histogram, then the transformation curves.
 */
#include "viewer/tools/O3ImgHistG.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

#include "imaging/dib/IntensityPalette.h"

namespace orbenta {

namespace {

const QColor BandColour(0xAD, 0xCE, 0xD0);
const QColor BandCentreColour(0xC1, 0xE2, 0xE4);
constexpr int32_t GraphBins = 256;

}  // namespace

TO3ImgHist::TO3ImgHist(QWidget* Parent) : QWidget(Parent) {}

void TO3ImgHist::SetData(const TImgHistData& Data) {
    data_ = Data;
    hasData_ = !Data.Histogram.empty();
    update();
}

std::vector<uint8_t> TO3ImgHist::TransformationCurve(const TPhotoDisplayRecord& Display,
                                                     const std::vector<double>& Distribution) {
    std::vector<TRGBQuad> Table(GraphBins);
    for (int32_t i = 0; i < GraphBins; ++i) {
        const auto V = static_cast<uint8_t>(i);
        // Entry i starts as grey i, so what stands in it after the mapping is the output level for
        // input i.
        Table[i] = TRGBQuad{V, V, V, 0};
    }
    TIntensityRecord Record;
    Record.EnhanceType = static_cast<uint8_t>(Display.EnhanceType);
    Record.Shadow = Display.Shadow;
    Record.Highlight = Display.Highlight;
    Record.Gamma = Display.Gamma;
    ApplyIntensityToPalette(Distribution, Table.data(), GraphBins, Record);
    std::vector<uint8_t> Curve(GraphBins);
    for (int32_t i = 0; i < GraphBins; ++i) Curve[i] = Table[i].rgbGreen;
    return Curve;
}

void TO3ImgHist::paintEvent(QPaintEvent*) {
    QPainter P(this);
    const int32_t W = width();
    const int32_t H = height();
    P.setPen(Qt::black);
    P.setBrush(Qt::NoBrush);
    P.drawRect(0, 0, W - 1, H - 1);
    // A Maximum of 0 must stop here: it is the divisor of the vertical scale below.
    if (!hasData_ || data_.Maximum == 0) return;
    auto X = [W](int32_t Bin) { return Bin * (W - 1) / GraphBins + 1; };
    // 64-bit, since a count times the height can pass the 32-bit range: 20,000,000 pixels in one
    // bin at H - 2 = 300 give 6,000,000,000. Value 0 lands on row H - 2, a full-scale value on row
    // 0.
    auto Y = [H](int64_t Value, int64_t Scale) { return static_cast<int32_t>((H - 2) - Value * (H - 2) / Scale); };
    const int32_t Max = data_.Maximum;

    if (data_.BandCentre >= 0) {
        // The band is clipped to the bins: centre 10 and width 40 run from 0, not -10, to 30.
        const int32_t From = X(std::max(0, data_.BandCentre - data_.BandWidth / 2));
        const int32_t To = X(std::min(GraphBins - 1, data_.BandCentre + data_.BandWidth / 2));
        P.fillRect(QRect(QPoint(From, 1), QPoint(To - 1, H - 2)), BandColour);
        P.setPen(BandCentreColour);
        P.drawLine(X(data_.BandCentre), 1, X(data_.BandCentre), H - 1);
    }
    P.setPen(Qt::gray);
    P.setBrush(Qt::white);
    if (data_.PeakBin >= 0) P.drawEllipse(QPoint(X(data_.PeakBin), Y(data_.PeakValue, Max)), 2, 2);
    if (data_.WhiteMarker >= 0) P.drawEllipse(QRect(X(data_.WhiteMarker) - 2, H - 6, 5, 5));
    P.setBrush(Qt::NoBrush);

    auto Polyline = [&](const QColor& Colour, auto&& ValueAt, int64_t Scale) {
        QPolygon Line;
        for (int32_t b = 0; b < GraphBins; ++b) Line << QPoint(X(b), Y(ValueAt(b), Scale));
        P.setPen(Colour);
        P.drawPolyline(Line);
    };
    const std::vector<int32_t>& Counts = data_.Histogram;
    const int32_t Have = static_cast<int32_t>(Counts.size());
    Polyline(Qt::gray, [&](int32_t b) { return b < Have ? Counts[b] : 0; }, Max);
    if (static_cast<int32_t>(data_.Smoothed.size()) >= GraphBins)
        Polyline(Qt::green, [&](int32_t b) { return data_.Smoothed[b]; }, Max);

    const std::vector<uint8_t> Curve = TransformationCurve(data_.Display, data_.Distribution);
    Polyline(Qt::red, [&](int32_t b) { return Curve[b]; }, GraphBins);
    // The same transformation over a straight ramp shows where the window reaches white.
    std::vector<double> Ramp(GraphBins);
    // These are the running shares of an evenly filled histogram, from 1/256 in bin 0 to 1.0 in
    // bin 255.
    for (int32_t b = 0; b < GraphBins; ++b) Ramp[b] = (b + 1) / 256.0;
    const std::vector<uint8_t> OnRamp = TransformationCurve(data_.Display, Ramp);
    Polyline(Qt::blue, [&](int32_t b) { return OnRamp[b]; }, GraphBins);
    // The first bin that reaches 255 gets the dotted line; a curve that stays below 255 gets none.
    const auto White = std::find(OnRamp.begin(), OnRamp.end(), 255);
    if (White != OnRamp.end()) {
        const int32_t At = X(static_cast<int32_t>(White - OnRamp.begin()));
        P.setPen(QPen(Qt::blue, 1, Qt::DotLine));
        P.drawLine(At, Y(255, GraphBins), At, H - 1);
    }
}

}  // namespace orbenta
