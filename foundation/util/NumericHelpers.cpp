/*
 * Stateless arithmetic for clamping, logarithms and powers, filter kernel sizes and slider
 * positions, in which the two slider functions undo each other up to rounding to a whole position.
 */
#include "foundation/util/NumericHelpers.h"

#include <cmath>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

int32_t ClampInt(int32_t Lo, int32_t Hi, int32_t Value)
{
    if (Value < Lo) return Lo;
    if (Value > Hi) return Hi;
    return Value;
}

double ClampFloat(double Lo, double Hi, double Value)
{
    if (Value < Lo) return Lo;
    if (Value > Hi) return Hi;
    return Value;
}

int32_t RoundClamp(int32_t Lo, int32_t Hi, double X)
{
    // The bounds are computed as doubles, so an extreme Lo or Hi cannot overflow; a NaN fails both
    // comparisons and gives Hi.
    if (X < Lo + 0.5) return Lo;
    if (X <= Hi - 0.5) return static_cast<int32_t>(Round(X));
    return Hi;
}

double Log10(double X)
{
    return std::log(X) / std::log(10.0);
}

double PowerOrZero(double Base, double Exponent)
{
    if (IsZero(Base)) return 0;
    return std::exp(Exponent * std::log(Base));
}

int32_t GaussKernelSize(double Sigma)
{
    const auto n = static_cast<int32_t>(Round(6 * Sigma));
    // Sigma 1 gives n = 6 and so 7; sigma 1.5 gives n = 9 and so 11.
    return n % 2 == 0 ? n + 1 : n + 2;
}

void MapRangeToOffsets(double& D, double& S, double Low, double High)
{
    D = High - Low;
    S = 1 - (Low + High);
}

// With Max 100, position 50 gives 100 * 0.125 = 12.5, which CubicValueToTrackBar turns back into
// 50.
double TrackBarToCubicValue(int32_t Position, int32_t Max)
{
    if (Position == 0) return 0;
    const double ratio = static_cast<double>(Position) / Max;
    return Max * ratio * ratio * ratio;
}

int32_t CubicValueToTrackBar(int32_t Max, double Value)
{
    if (IsZero(Value)) return 0;
    return static_cast<int32_t>(Round(Max * std::cbrt(Value / Max)));
}

}  // namespace orbenta
