/*
 * Converts between pixel sizes and resolutions by dividing a unit constant by the input, so the
 * same formula serves both directions. Ratio handles the zero input for them, and the integer
 * variants go through RoundedRatio, which also limits the range. For example, 254 micrometres give
 * 25400 / 254 = 100 dpi, and 100 dpi give 254 micrometres again.
 */
#include "imaging/codecs/ResolutionConversions.h"

#include <limits>

#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

double Ratio(double numerator, double value) { return value == 0 ? 0 : numerator / value; }

// Rounded to an integer; values beyond the 32-bit range saturate instead of wrapping.
int32_t RoundedRatio(double numerator, double value)
{
    const double r = Ratio(numerator, value);
    // Only NaN differs from itself. It has to be caught here because it would fail both range
    // tests below and reach the integer cast.
    if (!(r == r)) return 0;
    // A tiny input gives a huge or infinite ratio, and casting that to int32_t would be undefined.
    if (r >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (r <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(Round(r));
}

}  // namespace

double PixelsPerMeterToMicrons(double PixelsPerMeter) { return Ratio(1000000.0, PixelsPerMeter); }

void SetImageResFromPixelsPerMeter(TDPoint& Res, double PixelsPerMeterX, double PixelsPerMeterY)
{
    Res.X = PixelsPerMeterToMicrons(PixelsPerMeterX);
    Res.Y = PixelsPerMeterToMicrons(PixelsPerMeterY);
}

int32_t MicronsToPixelsPerMeter(double Microns) { return RoundedRatio(1000000.0, Microns); }

double MicronsToDpi(double Microns) { return Ratio(25400.0, Microns); }

int32_t MicronsToDpiRounded(double Microns) { return RoundedRatio(25400.0, Microns); }

double DpiToMicronsF(double Dpi) { return Ratio(25400.0, Dpi); }

double DpiToMicrons(int32_t Dpi) { return Ratio(25400.0, Dpi); }

void SetImageResFromDpi(TDPoint& Res, const TPoint& Dpi)
{
    Res.X = DpiToMicrons(Dpi.X);
    Res.Y = DpiToMicrons(Dpi.Y);
}

double MicronsToPixelsPer10mm(double Microns) { return Ratio(10000.0, Microns); }

double MicronsToPixelsPerMm(double Microns) { return Ratio(1000.0, Microns); }

int32_t MicronsToPixelsPerMmRounded(double Microns) { return RoundedRatio(1000.0, Microns); }

// Multiplies where the other conversions divide, so 0 needs no special case: 1000 gives 25.4.
double MicronsToDpiFactor(double X) { return X * 25.4 / 1000; }

}  // namespace orbenta
