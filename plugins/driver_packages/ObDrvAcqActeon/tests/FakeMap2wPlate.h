// The plate picture the stand-in for MAP2W scans: each pixel its own value, growing left to right
// and more so top to bottom, so a picture turned or mirrored shows.
#pragma once

#include <algorithm>
#include <cstdint>

namespace orbenta::ObDrvAcqActeon::test {

inline uint16_t FakeMap2wSample(int32_t X, int32_t Y) { return static_cast<uint16_t>(std::min(500 + 20 * X + 1500 * Y, 65535)); }

// The variable that names the stand-in's script of plates.
inline constexpr const char* FakeMap2wPlatesVariable = "FAKE_MAP2W_PLATES";

}  // namespace orbenta::ObDrvAcqActeon::test
