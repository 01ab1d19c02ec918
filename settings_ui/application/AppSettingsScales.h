// The arithmetic of the application settings dialog: what a track-bar position of the image and
// super-filter pages stands for and back, the image status codes behind the initial search option,
// the program's languages and the colour form of the stored annotation colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orbenta {

// Images page: brightness offset = p / 400, gamma = -p / 10, sharpen factor = 15 - p, smooth
// factor = 10 - p; positions are the rounded inverse (not clamped to the bar's range).
double BrightnessOffsetOfBar(int32_t Position);
int32_t BarOfBrightnessOffset(double Offset);
double GammaOfBar(int32_t Position);
int32_t BarOfGamma(double Gamma);
int32_t SharpenFactorOfBar(int32_t Position);
int32_t BarOfSharpenFactor(int32_t Factor);
int32_t SmoothFactorOfBar(int32_t Position);
int32_t BarOfSmoothFactor(int32_t Factor);

// The super-filter bars' cubic scale: a bar of maximum M at position p stands for M x (p / M)^3,
// so that the small values the filter is mostly used with get most of the bar.
inline constexpr int32_t RadiusBarMaximum = 1500;
inline constexpr int32_t AmountBarMaximum = 5000;
inline constexpr int32_t ThresholdBarMaximum = 255;
double CubicScaleValue(int32_t Position, int32_t Maximum);
// round(M x (Value / M)^(1/3)); 0 for a value of 0 or less.
int32_t CubicScalePosition(double Value, int32_t Maximum);
// The radius and the amount are the bar's value / 100, the threshold its value rounded.
double RadiusOfBar(int32_t Position);
double AmountOfBar(int32_t Position);
int32_t ThresholdOfBar(int32_t Position);
int32_t BarOfRadius(double Radius);
int32_t BarOfAmount(double Amount);
int32_t BarOfThreshold(int32_t Threshold);

// The items of the initial search option, in list order, and the image status each stands for
// (All -1, Undefined 0, Treated 100 ... Casus 600).
inline constexpr std::array<int32_t, 8> SearchOptionStatuses = {-1, 0, 100, 200, 300, 400, 500, 600};
// The item of a stored status; any other value (the default 4 among them) is "Untreated".
int32_t SearchOptionOfStatus(int32_t Status);
int32_t StatusOfSearchOption(int32_t Item);

// The program's languages by name, sorted as the language list shows them, with their codes.
struct TProgramLanguage {
    const char* Name;
    const char* Code;
};
const std::array<TProgramLanguage, 9>& ProgramLanguages();
// The list index of a language code; -1 when the code is none of the nine.
int32_t LanguageIndexOfCode(const std::string& Code);

// A stored colour (blue in the high byte, red in the low byte) as 0xRRGGBB, and back.
uint32_t RgbOfStoredColor(int32_t Stored);
int32_t StoredColorOfRgb(uint32_t Rgb);

}  // namespace orbenta
