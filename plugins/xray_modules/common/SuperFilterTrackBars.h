// The two track bars that set a super filter (Laplacian of Gaussian) in the sensor settings frames:
// the spread Sd from its track bar 0..30 (1.0 to 4.0) and the amount Am from its track bar whose
// negative positions, down to AmMinimum, give the amounts below 1 (AmMinimum gives 0.0).
#pragma once

namespace orbenta::MxModuleBase {

inline constexpr int SuperFilterAmMinimum = -10;

// Sd := SdPosition / 10 + 1; Am := AmPosition / 10 + 1 for AmPosition >= 0, else
// (AmPosition - AmMinimum) / 10.
void SuperFilterFromTrackBars(int SdPosition, int AmPosition, double& Sd, double& Am,
                              int AmMinimum = SuperFilterAmMinimum);
// The positions of Sd and Am, rounded to the nearest integer (ties to the even one); the track
// bars clamp positions outside their range.
void SuperFilterToTrackBars(double Sd, double Am, int& SdPosition, int& AmPosition,
                            int AmMinimum = SuperFilterAmMinimum);

}  // namespace orbenta::MxModuleBase
