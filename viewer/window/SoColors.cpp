/*
 * Packs, reads and converts colour values. ParseSoColor builds its result from hex pairs through
 * MakeSoColor, and SoContrastColor chooses black or white from the luminance, which is weighted
 * from linearised channels.
 */
#include "viewer/window/SoColors.h"

#include <cmath>

namespace orbenta {

namespace {

// The caller makes sure that At + 1 lies inside Text. "1F" gives 1 * 16 + 15 = 31; Value is
// written only when both digits are valid.
bool SoHexPair(std::string_view Text, size_t At, uint8_t& Value) {
    int Result = 0;
    for (size_t I = At; I < At + 2; ++I) {
        const char C = Text[I];
        int Digit;
        if (C >= '0' && C <= '9') Digit = C - '0';
        else if (C >= 'a' && C <= 'f') Digit = C - 'a' + 10;
        else if (C >= 'A' && C <= 'F') Digit = C - 'A' + 10;
        else return false;
        Result = Result * 16 + Digit;
    }
    Value = uint8_t(Result);
    return true;
}

// Undoes the sRGB gamma, with a straight line for the darkest values; 0 gives 0 and 255 gives 1.
double SoLinearChannel(uint8_t Value) {
    const double C = Value / 255.0;
    return C <= 0.03928 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
}

}  // namespace

TSoColor MakeSoColor(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t Alpha) {
    // Widened before shifting, because a uint8_t would become a signed int and overflow at 24
    // bits. Red 0x11, green 0x22, blue 0x33, alpha 0xFF give 0x332211FF.
    return TSoColor(Alpha) | TSoColor(Red) << 8 | TSoColor(Green) << 16 | TSoColor(Blue) << 24;
}

bool ParseSoColor(std::string_view Text, TSoColor& Colour) {
    if (Text.size() < 3 || Text[0] != '#') return false;
    uint8_t R = 0, G = 0, B = 0, A = 255;
    if (!SoHexPair(Text, 1, R)) return false;
    if (Text.size() == 3) {
        Colour = MakeSoColor(R, R, R, A);
        return true;
    }
    // The length is settled before the later pairs are read, so SoHexPair never runs past the end.
    if (Text.size() != 7 && Text.size() != 9) return false;
    if (!SoHexPair(Text, 3, G) || !SoHexPair(Text, 5, B)) return false;
    if (Text.size() == 9 && !SoHexPair(Text, 7, A)) return false;
    Colour = MakeSoColor(R, G, B, A);
    return true;
}

uint32_t SoColorToColorRef(TSoColor Colour) { return Colour >> 8; }

uint32_t SoColorToArgb(TSoColor Colour) {
    // 0x332211FF becomes 0xFF112233.
    return (Colour & 0xFF) << 24 | ((Colour >> 8) & 0xFF) << 16 | ((Colour >> 16) & 0xFF) << 8 | Colour >> 24;
}

QColor SoColorToQColor(TSoColor Colour) { return QColor::fromRgba(SoColorToArgb(Colour)); }

double SoColorLuminance(TSoColor Colour) {
    return 0.2126 * SoLinearChannel(uint8_t(Colour >> 8)) + 0.7152 * SoLinearChannel(uint8_t(Colour >> 16)) +
           0.0722 * SoLinearChannel(uint8_t(Colour >> 24));
}

TSoColor SoContrastColor(TSoColor Colour) {
    // Rounded to 0 or 1 (halves to even): the contrast against black of a luminance of 1 is 21,
    // against white 0.95; of 0 it is 1 and 21.
    const double L = std::nearbyint(SoColorLuminance(Colour));
    const double AgainstBlack = (L + 0.05) / 0.05;
    const double AgainstWhite = 1.05 / (L + 0.05);
    const uint8_t Alpha = uint8_t(Colour & 0xFF);
    return AgainstBlack < AgainstWhite ? MakeSoColor(255, 255, 255, Alpha) : MakeSoColor(0, 0, 0, Alpha);
}

}  // namespace orbenta
