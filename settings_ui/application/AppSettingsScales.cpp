#include "settings_ui/application/AppSettingsScales.h"

#include <cmath>

namespace orbenta {

namespace {

int32_t RoundedPosition(double Value) { return static_cast<int32_t>(std::lround(Value)); }

}  // namespace

double BrightnessOffsetOfBar(int32_t Position) { return Position / 400.0; }
int32_t BarOfBrightnessOffset(double Offset) { return RoundedPosition(Offset * 400); }
double GammaOfBar(int32_t Position) { return -Position / 10.0; }
int32_t BarOfGamma(double Gamma) { return RoundedPosition(-10 * Gamma); }
int32_t SharpenFactorOfBar(int32_t Position) { return 15 - Position; }
int32_t BarOfSharpenFactor(int32_t Factor) { return 15 - Factor; }
int32_t SmoothFactorOfBar(int32_t Position) { return 10 - Position; }
int32_t BarOfSmoothFactor(int32_t Factor) { return 10 - Factor; }

double CubicScaleValue(int32_t Position, int32_t Maximum)
{
    if (Position == 0 || Maximum == 0) return 0;
    const double share = static_cast<double>(Position) / Maximum;
    return Maximum * share * share * share;
}

int32_t CubicScalePosition(double Value, int32_t Maximum)
{
    if (Value <= 0 || Maximum == 0) return 0;
    return RoundedPosition(Maximum * std::cbrt(Value / Maximum));
}

double RadiusOfBar(int32_t Position) { return CubicScaleValue(Position, RadiusBarMaximum) / 100; }
double AmountOfBar(int32_t Position) { return CubicScaleValue(Position, AmountBarMaximum) / 100; }
int32_t ThresholdOfBar(int32_t Position) { return RoundedPosition(CubicScaleValue(Position, ThresholdBarMaximum)); }
int32_t BarOfRadius(double Radius) { return CubicScalePosition(Radius * 100, RadiusBarMaximum); }
int32_t BarOfAmount(double Amount) { return CubicScalePosition(Amount * 100, AmountBarMaximum); }
int32_t BarOfThreshold(int32_t Threshold) { return CubicScalePosition(Threshold, ThresholdBarMaximum); }

int32_t SearchOptionOfStatus(int32_t Status)
{
    for (size_t i = 0; i < SearchOptionStatuses.size(); ++i)
        if (SearchOptionStatuses[i] == Status) return static_cast<int32_t>(i);
    return 4;  // Untreated
}

int32_t StatusOfSearchOption(int32_t Item)
{
    if (Item < 0 || Item >= static_cast<int32_t>(SearchOptionStatuses.size())) return SearchOptionStatuses[4];
    return SearchOptionStatuses[static_cast<size_t>(Item)];
}

const std::array<TProgramLanguage, 9>& ProgramLanguages()
{
    static const std::array<TProgramLanguage, 9> languages = {{{"Dansk", "dk"},
                                                               {"Deutsch", "ge"},
                                                               {"English", "us"},
                                                               {"Español", "es"},
                                                               {"Français", "fr"},
                                                               {"Italiano", "it"},
                                                               {"Nederlands", "nl"},
                                                               {"Norsk (Bokmål)", "no"},
                                                               {"Svenska", "sw"}}};
    return languages;
}

int32_t LanguageIndexOfCode(const std::string& Code)
{
    const auto& languages = ProgramLanguages();
    for (size_t i = 0; i < languages.size(); ++i)
        if (Code == languages[i].Code) return static_cast<int32_t>(i);
    return -1;
}

uint32_t RgbOfStoredColor(int32_t Stored)
{
    const auto value = static_cast<uint32_t>(Stored);
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

int32_t StoredColorOfRgb(uint32_t Rgb)
{
    return static_cast<int32_t>(((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF));
}

}  // namespace orbenta
