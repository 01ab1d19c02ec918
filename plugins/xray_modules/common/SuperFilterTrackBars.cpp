#include "plugins/xray_modules/common/SuperFilterTrackBars.h"

#include <cmath>
#include <limits>

namespace orbenta::MxModuleBase {

namespace {
// A stored value far outside any track bar (1.7e308 for a number that could not be read) still
// gives a position, which the track bar then clamps.
int Position(double Value)
{
    const double rounded = std::nearbyint(Value);
    if (!(rounded > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (!(rounded < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}
}  // namespace

void SuperFilterFromTrackBars(int SdPosition, int AmPosition, double& Sd, double& Am, int AmMinimum)
{
    Sd = SdPosition / 10.0 + 1;
    Am = AmPosition >= 0 ? AmPosition / 10.0 + 1 : (AmPosition - AmMinimum) / 10.0;
}

void SuperFilterToTrackBars(double Sd, double Am, int& SdPosition, int& AmPosition, int AmMinimum)
{
    SdPosition = Position((Sd - 1) * 10);
    AmPosition = Position(Am >= 1 ? (Am - 1) * 10 : (1 - Am) * AmMinimum);
}

}  // namespace orbenta::MxModuleBase
