// Small numeric helpers for image filters, intensity windows and sliders.
#pragma once

#include <cstdint>

namespace orbenta {

// Lo when Value < Lo, Hi when Value > Hi, else Value.
int32_t ClampInt(int32_t Lo, int32_t Hi, int32_t Value);
double ClampFloat(double Lo, double Hi, double Value);
// Lo when X < Lo + 0.5; Round(X) (halves to even) when X <= Hi - 0.5; else Hi.
int32_t RoundClamp(int32_t Lo, int32_t Hi, double X);

// Ln(X) / ln 10.
double Log10(double X);
// 0 when Base is zero within the standard tolerance; else Exp(Exponent * Ln(Base)).
double PowerOrZero(double Base, double Exponent);

// An odd kernel size larger than 6 sigma: n = Round(6 sigma); n + 1 when n is even, else n + 2.
int32_t GaussKernelSize(double Sigma);

// D = High - Low, S = 1 - (Low + High): an intensity window as contrast and offset.
void MapRangeToOffsets(double& D, double& S, double Low, double High);

// A slider position mapped through a cube, for fine control near zero: 0 at position 0, else
// Max * (Position / Max)^3.
double TrackBarToCubicValue(int32_t Position, int32_t Max);
// The slider position for Value: 0 when Value is zero within the standard tolerance, else
// Round(Max * (Value / Max)^(1/3)).
int32_t CubicValueToTrackBar(int32_t Max, double Value);

}  // namespace orbenta
