// Intensity lookup tables: one entry per input level of a pixel format, filled by drawing the
// intensity window as a line and passing every point through the histogram curve, gamma and
// S-curve contrast rules, then applied row by row.
//
// A table belongs to one thread. The process-wide logarithm tables behind the gamma rule are
// made on first use.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "foundation/values/HvxMemoryIntf.h"
#include "platform/imglib/IppTypes.h"
#include "platform/rtl/Object.h"

namespace orbenta {

class TImgLut : public TObject {
public:
    // Table modes.
    static constexpr uint8_t Mode8 = 0;        // one byte per entry, 256 output levels
    static constexpr uint8_t ModeColor = 1;    // three equal bytes per entry (palette lookups)
    static constexpr uint8_t Mode16_1024 = 2;  // two bytes per entry, 1024 output levels
    static constexpr uint8_t Mode16 = 3;       // two bytes per entry, 65536 output levels

    // A zero table for the input levels of the 8- or 16-bit pixel format (IppLevelCount).
    TImgLut(int32_t pixelFormat, uint8_t mode);

    uint8_t Mode() const { return mode_; }
    int32_t OutputLevelCount() const { return outputLevels_; }
    int32_t InputLevelCount() const { return inputLevels_; }
    // Value of entry p (its first byte in a colour table).
    int32_t Entry(int32_t p) const;
    // The raw table: InputLevelCount entries of 1, 3 or 2 bytes.
    const std::vector<uint8_t>& Table() const { return table_; }
    // Whether every entry holds its own position (applying the table changes nothing).
    bool IsIdentity() const;

    bool GammaOn() const { return gammaOn_; }
    double GammaFactor() const { return gammaFactor_; }
    bool ContrastOn() const { return contrastOn_; }
    double Contrast() const { return contrast_; }
    int32_t WindowLow() const { return low_; }
    int32_t WindowHigh() const { return high_; }
    const std::vector<uint32_t>& Curve() const { return curve_; }
    uint64_t CurveTotal() const { return curveTotal_; }

    // With enable: the cumulative curve of counts[low..high] over OutputLevelCount levels (counts
    // must hold at least that many entries); without: no curve.
    void SetCurvePoints(bool enable, std::span<const uint32_t> counts, int32_t low, int32_t high);
    // SetCurvePoints with low and high as fractions of OutputLevelCount.
    void SetCurvePointsRel(bool enable, std::span<const uint32_t> counts, double lowFraction, double highFraction);
    // Fills the whole table: the window from low to high (table positions), gamma (0 none,
    // positive brightens) and S-curve contrast (0.5 none).
    void BuildWindow(int32_t low, int32_t high, double gamma, double contrast);
    // BuildWindow with low and high as fractions of InputLevelCount.
    void BuildWindowRel(double lowFraction, double highFraction, double gamma, double contrast);
    // BuildWindowRel of the window of that width around the level 1 - brightness, halved:
    // low = (1 - brightness) / 2 - width / 2, high = (1 - brightness) / 2 + width / 2.
    void BuildWindowBC(double width, double brightness, double gamma, double contrast);
    // Every entry complemented (255 - v for byte entries, 65535 - v for 16-bit ones): a negative.
    void Invert();
    // Replaces the entries by table, laid out as Table() (a table composed with a later step of
    // the same levels); raises when its size differs.
    void SetTable(std::vector<uint8_t> table);

    // dst = table[src] per sample, for 8-bit and 16-bit rasters. Large images are split into row
    // bands on a few threads (ForEachRowBand); the result does not depend on the split.
    void Apply8u(const Ipp8u* src, int32_t srcStep, IppiSize size, int32_t dstStep, Ipp8u* dst) const;
    void Apply16u(const Ipp16u* src, int32_t srcStep, IppiSize size, int32_t dstStep, Ipp16u* dst) const;
    // Maps an image of format 1 (8u C1), 4 (16u C1) or 2 (8u C3, channel by channel) into a
    // 24-bit destination through the colour table; raises "PerformLut8uC3: format not supported"
    // for any other format, a table of another mode or one that does not cover the source levels.
    // Maps an 8-bit (format 1) or 16-bit (format 4) gray image of the table's levels into dst of
    // the same format and size; raises "PerformLut: format not supported" for any other format.
    void PerformLut(IHvxMemoryIpp* src, IHvxMemoryIpp* dst) const;
    void PerformLut8uC3(const void* src, int32_t srcStep, IppiSize size, int32_t srcFormat, int32_t dstStep, Ipp8u* dst) const;

    // The integer Bresenham line from (x0, y0) to (x1, y1), every point given to setter(x, y).
    template <class Setter>
    static void FillLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Setter&& setter);
    // The same line's last point in each column, each column once and in FillLine's order: what a
    // setter keeping one value per column ends with. A steep line is not walked row by row.
    template <class Setter>
    static void FillLineColumns(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Setter&& setter);

private:
    void SetEntry(int32_t p, int32_t v);

    uint8_t mode_;
    int32_t outputLevels_;
    int32_t inputLevels_;
    int32_t entryBytes_;
    std::vector<uint8_t> table_;
    double gammaFactor_ = 1;
    bool gammaOn_ = false;
    bool contrastOn_ = false;
    double contrast_ = 0.5;
    int32_t low_ = 0;
    int32_t high_ = 0;
    std::vector<uint32_t> curve_;
    uint64_t curveTotal_ = 0;
    const std::vector<float>* logs_ = nullptr;  // L8 or L16
};

template <class Setter>
void TImgLut::FillLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Setter&& setter)
{
    int64_t x = x0, y = y0;
    setter(x0, y0);
    const int64_t dx = std::llabs(static_cast<int64_t>(x1) - x0);
    const int64_t dy = std::llabs(static_cast<int64_t>(y1) - y0);
    const int sx = x1 >= x0 ? 1 : -1;
    const int sy = y1 >= y0 ? 1 : -1;
    if (2 * dy < 2 * dx) {
        int64_t err = 2 * dy - dx;
        while (x != x1) {
            x += sx;
            const bool step = err >= 0;
            if (step) y += sy;
            setter(static_cast<int32_t>(x), static_cast<int32_t>(y));
            err += step ? 2 * dy - 2 * dx : 2 * dy;
        }
    } else {
        int64_t err = 2 * dx - dy;
        while (y != y1) {
            const bool step = err >= 0;
            if (step) x += sx;
            y += sy;
            setter(static_cast<int32_t>(x), static_cast<int32_t>(y));
            err += step ? 2 * dx - 2 * dy : 2 * dx;
        }
    }
}

template <class Setter>
void TImgLut::FillLineColumns(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Setter&& setter)
{
    const int64_t dx = std::llabs(static_cast<int64_t>(x1) - x0);
    const int64_t dy = std::llabs(static_cast<int64_t>(y1) - y0);
    // A shallow line has one point per column already.
    if (2 * dy < 2 * dx) {
        FillLine(x0, y0, x1, y1, setter);
        return;
    }
    if (dx == 0) {
        setter(x0, y1);
        return;
    }
    // The steep walk's error term leaves column k (k < dx) after row step ((2k + 1) dy - 1) div 2dx,
    // kept here as quotient and remainder from one column to the next.
    const int sx = x1 >= x0 ? 1 : -1;
    const int sy = y1 >= y0 ? 1 : -1;
    const int64_t divisor = 2 * dx;
    const int64_t quotientStep = 2 * dy / divisor;
    const int64_t remainderStep = 2 * dy % divisor;
    int64_t quotient = (dy - 1) / divisor;
    int64_t remainder = (dy - 1) % divisor;
    for (int64_t k = 0; k <= dx; ++k) {
        const int64_t last = k == dx ? dy : quotient;
        setter(static_cast<int32_t>(x0 + sx * k), static_cast<int32_t>(y0 + sy * last));
        quotient += quotientStep;
        remainder += remainderStep;
        if (remainder >= divisor) {
            remainder -= divisor;
            ++quotient;
        }
    }
}

}  // namespace orbenta
