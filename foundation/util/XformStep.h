// One step of a view transform between image and window coordinates: mirror, shift, scale. The
// annotation objects and the still-image view port chain the same steps.
#pragma once

#include <cstdint>

namespace orbenta {

enum : uint8_t {
    AoXformMirrorX = 0x01,  // x' = MirrorWidth - x
    AoXformMirrorY = 0x02,  // y' = MirrorHeight - y
    AoXformShift = 0x04,    // added: ShiftX, ShiftY
    AoXformScale = 0x08,    // multiplied: Scale
};

struct TAoXformStep {
    uint8_t Flags = 0;
    int32_t MirrorWidth = 0;
    int32_t MirrorHeight = 0;
    int32_t ShiftX = 0;
    int32_t ShiftY = 0;
    double Scale = 1;
};

// Mirrors, then shift, then scale.
inline void AoXformStepForward(const TAoXformStep& Step, double& X, double& Y)
{
    if (Step.Flags & AoXformMirrorX) X = Step.MirrorWidth - X;
    if (Step.Flags & AoXformMirrorY) Y = Step.MirrorHeight - Y;
    if (Step.Flags & AoXformShift) X += Step.ShiftX, Y += Step.ShiftY;
    if (Step.Flags & AoXformScale) X *= Step.Scale, Y *= Step.Scale;
}

// The forward step undone in the opposite order.
inline void AoXformStepInverse(const TAoXformStep& Step, double& X, double& Y)
{
    if (Step.Flags & AoXformScale) X /= Step.Scale, Y /= Step.Scale;
    if (Step.Flags & AoXformShift) X -= Step.ShiftX, Y -= Step.ShiftY;
    if (Step.Flags & AoXformMirrorX) X = Step.MirrorWidth - X;
    if (Step.Flags & AoXformMirrorY) Y = Step.MirrorHeight - Y;
}

}  // namespace orbenta
