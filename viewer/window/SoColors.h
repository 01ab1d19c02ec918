// Colours of the cloud analysis: one 32-bit value with the opacity in the lowest byte, then red,
// green and blue (value = A + 256 R + 65536 G + 16777216 B), as the findings' colour texts give
// them. Pure functions, safe from any thread.
#pragma once

#include <QColor>

#include <cstdint>
#include <string_view>

namespace orbenta {

using TSoColor = uint32_t;

TSoColor MakeSoColor(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t Alpha);
// "#RR", a grey of that value; "#RRGGBB"; "#RRGGBBAA". Opaque unless the alpha pair is given.
// False for every other form (Colour is then undefined).
bool ParseSoColor(std::string_view Text, TSoColor& Colour);
// Red, green and blue without opacity (red lowest).
uint32_t SoColorToColorRef(TSoColor Colour);
// Opacity highest, then red, green and blue.
uint32_t SoColorToArgb(TSoColor Colour);
QColor SoColorToQColor(TSoColor Colour);
// The relative luminance (0 to 1) of the colour's red, green and blue.
double SoColorLuminance(TSoColor Colour);
// White or black, whichever contrasts more with the colour after its luminance is rounded to 0
// or 1 (so colours of luminance up to one half get white), with the colour's opacity.
TSoColor SoContrastColor(TSoColor Colour);

}  // namespace orbenta
