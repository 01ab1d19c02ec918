// The display defaults of the global image-settings record: the sharpen and smooth factors and the
// four super-filter presets, read from the program ini by the program settings loader and used by
// the DIB filter processor for every image shown.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace orbenta {

class TCustomIniFile;

struct TSuperFilterPreset {
    double Sigma = 0;     // "FilterSD%d", standard deviation
    double Amount = 0;    // "FilterAm%d"
    int32_t Threshold = 0;  // "FilterThr%d"
    friend bool operator==(const TSuperFilterPreset&, const TSuperFilterPreset&) = default;
};

// The presets 1 to 4 that apply when no record exists.
inline constexpr std::array<TSuperFilterPreset, 4> BuiltInSuperFilterPresets = {
    TSuperFilterPreset{1.1, 0.2, 0}, TSuperFilterPreset{2.4, 3.0, 0}, TSuperFilterPreset{2.7, 3.0, 0},
    TSuperFilterPreset{3.0, 5.0, 0}};

class TDisplayDefaults {
public:
    // [Images] DefSharpenFactor: sharpening runs only with a factor of 1 or more.
    int32_t DefSharpenFactor = 18;
    // [Images] DefSmoothFactor: smoothing runs only with a factor of 0 or more.
    int32_t DefSmoothFactor = 0;
    std::array<TSuperFilterPreset, 4> SuperFilter = BuiltInSuperFilterPresets;

    // Section "Images" (the two factors) and "SuperFilter" (keys "FilterSD1" ... "FilterThr4");
    // missing keys keep their defaults.
    void LoadDisplayDefaults(const TCustomIniFile& Ini);
};

// Created by the application core at start-up and filled by its settings loader; null when there
// is none (the built-in defaults then apply). Set it before other threads render images.
extern std::unique_ptr<TDisplayDefaults> GdDisplayDefaults;

}  // namespace orbenta
