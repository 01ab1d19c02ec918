// The picture the Sirona stand-ins deliver: 8-bit gray, darkest at the top left, brighter to the
// right and much brighter downwards, so that a turned or mirrored image shows.
#pragma once

#include <cstdint>

namespace orbenta::ObDrvAcqSirona::test {

inline uint8_t FakeSironaSample(int X, int Y, int Width, int Height)
{
    return static_cast<uint8_t>(20 + X * 60 / (Width > 1 ? Width - 1 : 1) + Y * 170 / (Height > 1 ? Height - 1 : 1));
}

}  // namespace orbenta::ObDrvAcqSirona::test
