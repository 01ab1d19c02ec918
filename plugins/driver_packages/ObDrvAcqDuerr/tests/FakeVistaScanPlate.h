// The plate the stand-in for VistaScan Easy's program scans: its size and samples, which grow to
// the right and faster downwards, so that every turn and mirror of the picture shows.
#pragma once

#include <cstdint>

namespace orbenta::ObDrvAcqDuerr::test {

inline constexpr int FakePlateWidth = 400;
inline constexpr int FakePlateHeight = 300;

inline uint16_t FakePlateSample(int X, int Y) { return static_cast<uint16_t>(1000 + X * 40 + Y * 120); }

}  // namespace orbenta::ObDrvAcqDuerr::test
