/*
 * Computes a DIB's histogram with its cumulative distribution, and paints the coloured status
 * label. DibHistogramCdf runs in a fixed order: optional mask on a copy, count, corrections, then
 * maximum and distribution from the corrected counts. The label takes colour and text id from one
 * table of status codes.
 */
#include "imaging/ui/ImageFormHelpers.h"

#include <QPainter>

#include <algorithm>

#include "foundation/lang/HvxLang.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/ui/BitmapDcImage.h"

namespace orbenta {

namespace {

constexpr double SensorMaskInsetMm = 6;
constexpr double SensorMaskRadiusMm = 1;

// Frees the masked copy on every way out of DibHistogramCdf, the early returns included; an empty
// Handle means the caller's DIB is used, which is not freed here.
struct TBlock {
    HGLOBAL Handle = nullptr;
    ~TBlock() {
        if (Handle) GlobalFree(Handle);
    }
};

}  // namespace

bool DibHistogramCdf(HGLOBAL Dib, int32_t Height, int32_t Width, bool Masked, bool RemovePeak, bool ClearLowQuarter,
                     bool ClearEnds, TDibHistogramCdf& Result) {
    Result = {};
    TBlock MaskedCopy;
    if (Masked) {
        MaskedCopy.Handle = ApplyRoundRectMask(Dib, SensorMaskInsetMm, SensorMaskRadiusMm);
        if (!MaskedCopy.Handle) return false;
    }
    std::vector<uint32_t> H;
    {
        const TLockedDib Locked(MaskedCopy.Handle ? MaskedCopy.Handle : Dib);
        int32_t ByteSize = 0;
        if (!Locked || !DibComputeHistogram(Locked.Dib(), 0, 0, Width, Height, H, ByteSize)) return false;
    }
    const size_t N = H.size();
    // Four entries are the least the steps below need: the peak step reaches three entries in from
    // either end, and N / 4 must be at least 1.
    if (N < 4) return false;
    if (ClearEnds) {
        H[0] = 0;
        H[N - 1] = 0;
    }
    if (ClearLowQuarter) std::fill(H.begin(), H.begin() + std::ptrdiff_t(N / 4), 0u);
    if (N == 256) H[191] = (H[190] + H[192]) / 2;
    if (RemovePeak) {
        // The first of several equal maxima is taken. A peak at 5 gives entries 4, 5 and 6 the
        // mean of entries 3 and 7; at 1 or N - 2 the outer neighbour is clamped to the end entry.
        const size_t K = size_t(std::max_element(H.begin(), H.end()) - H.begin());
        if (K == 0) {
            H[0] = H[1] = H[2];
        } else if (K == N - 1) {
            H[N - 1] = H[N - 2] = H[N - 3];
        } else {
            const uint32_t Mean = (H[K >= 2 ? K - 2 : 0] + H[std::min(N - 1, K + 2)]) / 2;
            H[K - 1] = H[K] = H[K + 1] = Mean;
        }
    }
    Result.Maximum = *std::max_element(H.begin(), H.end());
    Result.Cdf.assign(N, 0.0);
    double Total = 0;
    for (const uint32_t Count : H) Total += Count;
    // A histogram of zeros would divide by a Total of 0, so its Cdf stays 0. Counts {1, 1, 2, 0}
    // give 0.25, 0.5, 1, 1.
    if (Result.Maximum > 0) {
        double Sum = 0;
        for (size_t I = 0; I < N; ++I) {
            Sum += H[I];
            Result.Cdf[I] = Sum / Total;
        }
    }
    Result.HistogramBytes = int32_t(4 * N);
    Result.CdfBytes = int32_t(8 * N);
    Result.Histogram = std::move(H);
    return true;
}

// Leaves Colour and TextId untouched for an unknown code; DrawStatusLabel relies on this to keep
// its Fallback.
bool StatusLabelStyle(int32_t Code, QColor& Colour, int32_t& TextId) {
    struct TStyle {
        int32_t Code;
        int32_t TextId;
        QRgb Colour;
    };
    static constexpr TStyle Styles[] = {
        {100, 1219, 0x00FF00}, {200, 1220, 0x00FFFF}, {300, 1445, 0xFFFF00},
        {400, 1218, 0xFF8000}, {500, 1217, 0xFF0000}, {600, 1505, 0xFF00B9},
    };
    for (const TStyle& S : Styles) {
        if (S.Code == Code) {
            Colour = QColor::fromRgb(S.Colour);
            TextId = S.TextId;
            return true;
        }
    }
    return false;
}

void DrawStatusLabel(QPainter& Canvas, const QRect& Rect, int32_t Code, bool WithText, const QColor& Fallback) {
    QColor Colour = Fallback;
    int32_t TextId = 0;
    const bool Known = StatusLabelStyle(Code, Colour, TextId);
    Canvas.fillRect(Rect, Colour);
    if (!Known || !WithText) return;
    Canvas.setPen(Qt::black);
    // drawText takes the baseline, so the font's ascent is added to put the text's top at the
    // rectangle's top.
    Canvas.drawText(QPoint(Rect.left() + 2, Rect.top() + Canvas.fontMetrics().ascent()),
                    QString::fromStdString(GetLangStr(TextId)));
}

}  // namespace orbenta
