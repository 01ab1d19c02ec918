/*
 * Builds a table that maps each input level to an output value and runs image rows through it. The
 * mode and pixel format given to the constructor fix the table's size and entry width for good.
 * BuildWindow stores the gamma, contrast and window settings in members, then draws three line
 * segments whose points come back through SetEntry, which shapes and stores them. A curve
 * therefore has to be set before the window is built; setting it later leaves existing entries
 * unchanged. The lookups read the finished table without changing it, which lets row bands share
 * it.
 */
#include "imaging/core/ImgLut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/codecs/HvxImgLib.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ParallelRows.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

// ln of 0.000001 at index 0 and of i / (count - 1) elsewhere, taken by the library.
std::vector<float> MakeLogTable(int32_t count)
{
    std::vector<float> table(static_cast<size_t>(count));
    // The logarithm of 0 is not finite, so a small value takes its place. With a factor of 0.5 it
    // comes back as 0.001, which is 0.255 on a scale of 255 and ends as level 0.
    table[0] = 0.000001f;
    for (int32_t i = 1; i < count; ++i) table[i] = static_cast<float>(i) / static_cast<float>(count - 1);
    CheckIppStatus(ippsLn_32f_I(table.data(), count));
    return table;
}

const std::vector<float>& Logs8()
{
    // Built on first use and kept until the program ends, so the pointer a TImgLut keeps to it
    // stays valid.
    static const std::vector<float> table = MakeLogTable(256);
    return table;
}

const std::vector<float>& Logs16()
{
    static const std::vector<float> table = MakeLogTable(65536);
    return table;
}

// 0 below 0.5, max above max - 0.5, else the nearest integer (halves to even).
double Level(double x, double max)
{
    // A NaN fails both comparisons and comes out as NaN, which SetEntry then refuses to store.
    if (x < 0.5) return 0;
    if (x > max - 0.5) return max;
    return std::nearbyint(x);
}

// Perlin's gain: an S-curve through (0.5, 0.5); contrast 0.5 is the identity.
double Gain(double contrast, double t)
{
    // The exponent is 1 for contrast 0.5 and 2 for 0.75, where t = 0.25 gives 0.125 and t = 0.75
    // gives 0.875. Contrast must stay below 1, or the logarithm has no finite value.
    const double e = std::log(1 - contrast) / std::log(0.5);
    return t < 0.5 ? std::pow(2 * t, e) / 2 : 1 - std::pow(2 - 2 * t, e) / 2;
}

// dst[x] = table[src[x]] along one row. Eight pixels at a time go in and out as one 64-bit word:
// the bytes are read before any is written, so no store forces the source to be read again
// (byte stores may alias anything, as far as the compiler knows).
void LookUpRow8u(const Ipp8u* table, const Ipp8u* src, Ipp8u* dst, int32_t width)
{
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        uint64_t in;
        std::memcpy(&in, src + x, 8);
        uint64_t out = 0;
        // Byte i of the input word becomes byte i of the output word, so pixel order holds
        // whatever the machine's byte order.
        for (int i = 0; i < 8; ++i) out |= uint64_t{table[(in >> (8 * i)) & 0xFF]} << (8 * i);
        std::memcpy(dst + x, &out, 8);
    }
    // Takes the pixels left over from the words: a width of 21 is two words and five single
    // pixels.
    for (; x < width; ++x) dst[x] = table[src[x]];
}

// The same for 16-bit samples through a table of 65536 two-byte entries, four pixels a word.
void LookUpRow16u(const uint8_t* entries, const Ipp16u* src, Ipp16u* dst, int32_t width)
{
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        uint64_t in;
        std::memcpy(&in, src + x, 8);
        uint64_t out = 0;
        for (int i = 0; i < 4; ++i) {
            uint16_t entry;
            // Entries lie in a byte array, so the index is doubled and the value copied out
            // bytewise: sample 300 reads bytes 600 and 601.
            std::memcpy(&entry, entries + 2 * ((in >> (16 * i)) & 0xFFFF), 2);
            out |= uint64_t{entry} << (16 * i);
        }
        std::memcpy(dst + x, &out, 8);
    }
    for (; x < width; ++x) std::memcpy(&dst[x], entries + 2 * static_cast<size_t>(src[x]), 2);
}

}  // namespace

TImgLut::TImgLut(int32_t pixelFormat, uint8_t mode) : mode_(mode)
{
    if (mode > Mode16) throw Exception(Format("TImgLut: unknown table mode %d", mode));
    const int64_t inputs = IppLevelCount(pixelFormat);
    // Input levels are limited to these two counts; the row lookups rely on that to index without
    // a range check.
    if (inputs != 256 && inputs != 65536) throw Exception(Format("TImgLut: format not supported (%d)", pixelFormat));
    inputLevels_ = static_cast<int32_t>(inputs);
    outputLevels_ = mode == Mode16_1024 ? 1024 : mode == Mode16 ? 65536 : 256;
    entryBytes_ = mode == ModeColor ? 3 : mode == Mode8 ? 1 : 2;
    // Until a window is built or a table is set, each input maps to 0.
    table_.assign(static_cast<size_t>(inputLevels_) * entryBytes_, 0);
    logs_ = mode <= ModeColor ? &Logs8() : &Logs16();
}

// Reads one entry as a number, giving 0 for a position outside the table. Of a three-byte colour
// entry it returns the first byte.
int32_t TImgLut::Entry(int32_t p) const
{
    if (p < 0 || p >= inputLevels_) return 0;
    if (entryBytes_ == 2) {
        uint16_t v;
        std::memcpy(&v, &table_[static_cast<size_t>(p) * 2], 2);
        return v;
    }
    return table_[static_cast<size_t>(p) * entryBytes_];
}

bool TImgLut::IsIdentity() const
{
    // Fewer output levels than inputs cannot give each input its own value, so no scan is needed.
    if (outputLevels_ < inputLevels_) return false;
    for (int32_t p = 0; p < inputLevels_; ++p) {
        if (Entry(p) != p) return false;
    }
    return true;
}

void TImgLut::SetCurvePoints(bool enable, std::span<const uint32_t> counts, int32_t low, int32_t high)
{
    // The old curve goes first: disabling, or raising for too few counts, leaves no curve in
    // force.
    curve_.clear();
    curveTotal_ = 0;
    if (!enable) return;
    if (counts.size() < static_cast<size_t>(outputLevels_)) {
        throw Exception(Format("TImgLut.SetCurvePoints: %d counts given, %d needed", static_cast<int64_t>(counts.size()), outputLevels_));
    }
    curve_.resize(static_cast<size_t>(outputLevels_));
    uint64_t total = 0;
    for (int32_t i = 0; i < outputLevels_; ++i) {
        // Running sum in which levels outside low..high add nothing. Counts 5, 4, 6, 3 with the
        // range 1..2 give 0, 4, 10, 10 and a total of 10. A total of 0 makes SetEntry ignore the
        // curve.
        if (i >= low && i <= high) total += counts[i];
        curve_[i] = static_cast<uint32_t>(total);
    }
    curveTotal_ = total;
}

void TImgLut::SetCurvePointsRel(bool enable, std::span<const uint32_t> counts, double lowFraction, double highFraction)
{
    // The fractions scale the output levels, as the curve is indexed by them. A high fraction of 1
    // gives one past the last level, which is harmless because the summing loop stops earlier.
    SetCurvePoints(enable, counts, static_cast<int32_t>(Round(outputLevels_ * lowFraction)),
                   static_cast<int32_t>(Round(outputLevels_ * highFraction)));
}

void TImgLut::BuildWindow(int32_t low, int32_t high, double gamma, double contrast)
{
    gammaOn_ = gamma != 0;
    // Gamma 0 means off. Gamma 1 gives the exponent 1/2, which lifts level 64 of 255 to 128; gamma
    // -1 gives the exponent 2, which lowers it to 16.
    gammaFactor_ = std::fabs(gamma) + 1;
    if (gamma > 0) gammaFactor_ = 1 / gammaFactor_;
    contrastOn_ = contrast != 0.5;
    // Keeps the logarithm in Gain finite when the caller passes 1 or more, and its exponent above
    // zero when the caller passes 0 or less.
    contrast_ = std::clamp(contrast, 0.0001, 0.999999);
    // An empty or reversed window becomes a step one level wide at its middle: 120..80 turns into
    // 100..101. SetEntry divides by high - low, which must not be zero. The sum is taken in 64
    // bits so that it cannot overflow.
    if (low >= high) {
        const int32_t mid = static_cast<int32_t>((static_cast<int64_t>(low) + high) / 2);
        low = mid;
        high = mid + 1;
    }
    // Stored before drawing, because SetEntry reads both edges for the contrast step.
    low_ = low;
    high_ = high;
    const int32_t top = outputLevels_ - 1;
    // An entry keeps the last point drawn at its position; the rules give every point of one
    // position a finite value or none a finite one, so the earlier points need not be drawn.
    const auto setter = [this](int32_t x, int32_t y) { SetEntry(x, y); };
    // Flat at 0 up to low, a ramp to the top level at high - 1, then flat at the top. With 256
    // levels each way, a window of 50..150 reaches 255 at position 149. Edges may lie outside the
    // table; SetEntry drops those points.
    if (low > 0) FillLineColumns(0, 0, low, 0, setter);
    FillLineColumns(low, 0, high - 1, top, setter);
    if (high < inputLevels_) FillLineColumns(high, top, inputLevels_ - 1, top, setter);
}

void TImgLut::BuildWindowRel(double lowFraction, double highFraction, double gamma, double contrast)
{
    // These fractions scale the input levels, unlike those of the curve: 0.25 and 0.75 of 256
    // inputs give the window 64..192.
    BuildWindow(static_cast<int32_t>(Round(inputLevels_ * lowFraction)), static_cast<int32_t>(Round(inputLevels_ * highFraction)),
                gamma, contrast);
}

void TImgLut::BuildWindowBC(double width, double brightness, double gamma, double contrast)
{
    // Brightness moves the window the opposite way, so more of the inputs reach the top. Width 0.5
    // with brightness 0.2 centres it at 0.4 and spans 0.15 to 0.65; width 1 with brightness 0
    // covers the full range.
    const double middle = (1 - brightness) * 0.5;
    BuildWindowRel(middle - width * 0.5, middle + width * 0.5, gamma, contrast);
}

// A byte entry of 10 becomes 245, and a second call restores the table. Building a window
// afterwards draws entries anew, without the inversion.
void TImgLut::Invert()
{
    // Byte entries (colour entries byte by byte) and 16-bit entries alike: every bit flipped.
    for (uint8_t& byte : table_) byte = static_cast<uint8_t>(~byte);
}

void TImgLut::PerformLut(IHvxMemoryIpp* src, IHvxMemoryIpp* dst) const
{
    // A null source gets format 0 and so fails the same check as an unsupported format.
    const int32_t format = src != nullptr ? src->GetPixelFormat() : 0;
    if ((format != 1 && format != 4) || dst == nullptr) throw Exception("PerformLut: format not supported");
    const TPoint size = src->GetDimensions();
    const TPoint dstSize = dst->GetDimensions();
    // The row lookups take their width and height from the source alone, so a smaller destination
    // would be written past its end.
    if (dst->GetPixelFormat() != format || dstSize.X != size.X || dstSize.Y != size.Y)
        throw Exception("PerformLut: images must have same formats");
    if (format == 1) {
        Apply8u(static_cast<const Ipp8u*>(src->GetData()), src->GetStep(), IppiSize{size.X, size.Y}, dst->GetStep(),
                static_cast<Ipp8u*>(dst->GetData()));
    } else {
        Apply16u(static_cast<const Ipp16u*>(src->GetData()), src->GetStep(), IppiSize{size.X, size.Y}, dst->GetStep(),
                 static_cast<Ipp16u*>(dst->GetData()));
    }
}

void TImgLut::SetTable(std::vector<uint8_t> table)
{
    // The lookups index by sample value without a check, so a table of another size could be read
    // past its end.
    if (table.size() != table_.size())
        throw Exception(Format("TImgLut.SetTable: %d bytes given, %d needed", static_cast<int64_t>(table.size()),
                               static_cast<int64_t>(table_.size())));
    table_ = std::move(table);
}

// The entry setter: the line value v at position p through curve, gamma and contrast.
void TImgLut::SetEntry(int32_t p, int32_t v)
{
    // Window edges outside the table produce such positions, and they are skipped.
    if (p < 0 || p >= inputLevels_) return;
    const double n = mode_ <= ModeColor ? 255.0 : inputLevels_ - 1.0;
    double value = v;
    if (curveTotal_ != 0 && !curve_.empty()) {
        // A table with more positions than curve levels reads the curve's last level beyond it.
        const uint32_t point = curve_[std::min<size_t>(static_cast<size_t>(p), curve_.size() - 1)];
        // The curve replaces the line value instead of adjusting it: a running count of 4 out of
        // 10 on a scale of 255 gives 102.
        value = MulDiv(static_cast<int32_t>(point), static_cast<int32_t>(n), static_cast<int32_t>(static_cast<uint32_t>(curveTotal_)));
    }
    if (gammaOn_) {
        // The value serves as index into the logarithms, so it is clamped to the table first. The
        // exponential of factor times logarithm then raises the scaled level to the power of the
        // factor.
        const auto index = static_cast<size_t>(std::clamp<double>(value, 0, static_cast<double>(logs_->size() - 1)));
        value = Level(std::exp(gammaFactor_ * (*logs_)[index]) * n, n);
    }
    if (contrastOn_) {
        double t = (p - low_) / static_cast<double>(high_ - low_);
        // The position within the window is held at 0 or more and capped by the value reached so
        // far. Position 100 in 50..150 gives 0.5, but a value of 51 on a scale of 255 caps it at
        // 0.2; contrast 0.75 turns that into 0.08, stored as 20.
        t = std::min(std::max(t, 0.0), std::max(value, 0.0) / n);
        value = Level(n * Gain(contrast_, t), n);
    }
    // A floating-point failure leaves the entry as it was.
    if (!std::isfinite(value)) return;
    const size_t at = static_cast<size_t>(p) * entryBytes_;
    if (entryBytes_ == 2) {
        const auto stored = static_cast<uint16_t>(std::clamp(value, 0.0, 65535.0));
        std::memcpy(&table_[at], &stored, 2);
    } else {
        const auto stored = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
        // A colour entry gets the same value in its three bytes, so a built window is neutral
        // gray.
        std::fill_n(&table_[at], entryBytes_, stored);
    }
}

void TImgLut::Apply8u(const Ipp8u* src, int32_t srcStep, IppiSize size, int32_t dstStep, Ipp8u* dst) const
{
    // Wider entries go through Entry sample by sample, on the calling thread.
    if (entryBytes_ != 1) {
        for (int32_t y = 0; y < size.height; ++y) {
            const Ipp8u* s = src + static_cast<ptrdiff_t>(y) * srcStep;
            Ipp8u* d = dst + static_cast<ptrdiff_t>(y) * dstStep;
            for (int32_t x = 0; x < size.width; ++x) d[x] = static_cast<Ipp8u>(Entry(s[x]));
        }
        return;
    }
    const Ipp8u* const table = table_.data();
    // Bands write separate rows and just read the table, so they need no lock. Either table size
    // covers the 256 values a byte can hold.
    ForEachRowBandShared(size.height, size.width, [=](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            LookUpRow8u(table, src + static_cast<ptrdiff_t>(y) * srcStep, dst + static_cast<ptrdiff_t>(y) * dstStep, size.width);
        }
    });
}

void TImgLut::Apply16u(const Ipp16u* src, int32_t srcStep, IppiSize size, int32_t dstStep, Ipp16u* dst) const
{
    const int32_t last = inputLevels_ - 1;
    auto row = [srcStep, dstStep, src, dst](int32_t y) {
        // Steps count bytes, so the pointers are moved as byte pointers; adding a step to a 16-bit
        // pointer would go twice as far.
        return std::pair{reinterpret_cast<const Ipp16u*>(reinterpret_cast<const uint8_t*>(src) + static_cast<ptrdiff_t>(y) * srcStep),
                         reinterpret_cast<Ipp16u*>(reinterpret_cast<uint8_t*>(dst) + static_cast<ptrdiff_t>(y) * dstStep)};
    };
    // The fast lookup does not check samples, so it needs a full table of 65536 two-byte entries.
    // Otherwise samples are capped at the last entry: with 256 inputs, sample 300 reads entry 255.
    if (entryBytes_ != 2 || last != 65535) {
        for (int32_t y = 0; y < size.height; ++y) {
            const auto [s, d] = row(y);
            for (int32_t x = 0; x < size.width; ++x) d[x] = static_cast<Ipp16u>(Entry(std::min<int32_t>(s[x], last)));
        }
        return;
    }
    const uint8_t* const entries = table_.data();
    ForEachRowBandShared(size.height, int64_t{2} * size.width, [=](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            const auto [s, d] = row(y);
            LookUpRow16u(entries, s, d, size.width);
        }
    });
}

void TImgLut::PerformLut8uC3(const void* src, int32_t srcStep, IppiSize size, int32_t srcFormat, int32_t dstStep, Ipp8u* dst) const
{
    const bool colourTable = mode_ == ModeColor;
    // Row bands of the palette lookup, each band's status checked.
    const auto banded = [&](int64_t bytesPerRow, auto&& lookUp) {
        ForEachRowBandShared(size.height, bytesPerRow, [&](int32_t first, int32_t end) {
            // Each band starts at its own first row and passes just its own height: rows 100 to
            // 199 start 100 steps in, with a height of 100.
            const auto* s = static_cast<const uint8_t*>(src) + static_cast<ptrdiff_t>(first) * srcStep;
            CheckIppStatus(lookUp(s, dst + static_cast<ptrdiff_t>(first) * dstStep, IppiSize{size.width, end - first}));
        });
    };
    if (colourTable && srcFormat == 1) {
        banded(size.width, [&](const uint8_t* s, Ipp8u* d, IppiSize part) {
            return ippiLUTPalette_8u24u_C1R(s, srcStep, d, dstStep, part, table_.data(), 8);
        });
    } else if (colourTable && srcFormat == 4 && inputLevels_ == 65536) {
        banded(int64_t{2} * size.width, [&](const uint8_t* s, Ipp8u* d, IppiSize part) {
            return ippiLUTPalette_16u24u_C1R(reinterpret_cast<const Ipp16u*>(s), srcStep, d, dstStep, part, table_.data(), 16);
        });
    } else if (colourTable && srcFormat == 2) {
        // A colour frame goes through this on every move of a still view: in row bands as well.
        const Ipp8u* const table = table_.data();
        ForEachRowBandShared(size.height, int64_t{3} * size.width, [=](int32_t first, int32_t end) {
            for (int32_t y = first; y < end; ++y) {
                const auto* s = static_cast<const Ipp8u*>(src) + static_cast<ptrdiff_t>(y) * srcStep;
                Ipp8u* d = dst + static_cast<ptrdiff_t>(y) * dstStep;
                // Each channel looks up its own byte of the entry, so a palette can treat the
                // three differently. Byte 5 of a row is the third channel of the second pixel;
                // with value 10 it reads table byte 32.
                for (int32_t i = 0; i < 3 * size.width; ++i) d[i] = table[3 * static_cast<size_t>(s[i]) + i % 3];
            }
        });
    } else {
        // Tables of the other modes end here whatever the source format, since the three branches
        // above need three-byte entries.
        throw Exception("PerformLut8uC3: format not supported");
    }
}

}  // namespace orbenta
