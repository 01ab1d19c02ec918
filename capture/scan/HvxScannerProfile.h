// A scan profile: what the scan engine negotiates with a source when it opens it (driver model,
// pixel type, resolution, brightness and contrast, gamma, light path, scan area).
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

// The driver families whose sources read brightness and contrast their own way.
enum class TTwainDriverModel : uint8_t {
    Generic = 0,
    ScanWizard = 1,
    Genius = 2,
    AgfaScanWise = 3,
    HpPrecisionScan = 4,
    ScanRom = 5,
    AgfaFotolook = 6,
    EpsonPro = 7,
};

struct TTwainFrame {
    double Left = 0;
    double Top = 0;
    double Right = 8;
    double Bottom = 11;
};

struct THvxScannerProfile {
    uint8_t DriverModel = 0;
    std::string SourceName;
    bool ShowUI = true;
    uint8_t AfterImagesTransferredAction = 2;  // aitUnloadSource
    bool SetParameters = true;
    int32_t PixelType = 1;          // TWPT_GRAY
    int32_t TransferMechanism = 2;  // TWSX_MEMORY
    int32_t Resolution = 300;       // dots per unit on both axes; 0 or less: not set
    int32_t Contrast = 50;          // 0..100
    int32_t Brightness = 50;        // 0..100
    int32_t ExposureScale = 0;      // the Generic model's value range (TExposureRange)
    double Gamma = 0.0;             // 0 or less: not set
    int32_t AutoBright = -1;        // below 0 not set, 1 on, other values off
    int32_t LightPath = -1;         // below 0: not set
    int32_t Units = 0;              // TWUN_ value of the frame
    bool NoFrame = true;
    TTwainFrame Frame;
};

// A value range for brightness and contrast: the profile's 0..100 maps onto Base - Span ..
// Base + Span.
struct TExposureRange {
    double Base = 0;
    double Span = 1000;
};

// The range of ExposureScale 0..3 ("-1000 .. +1000", "-100 .. +100", "0 .. 1000", "1..254"); other
// values read as 0.
TExposureRange ExposureRangeOf(int32_t Scale);

// What the profile asks of the source's brightness and contrast for its driver model.
struct TExposureSettings {
    // HP and AGFA Fotolook models: shadow and highlight instead of brightness and contrast.
    bool UsesShadowHighlight = false;
    bool SetShadowHighlight = false;  // only when both Contrast and Brightness are non-zero
    double Shadow = 0;
    double Highlight = 0;
    // Other models.
    double Contrast = 0;
    double Brightness = 0;
    bool SetContrast = false;
    bool SetBrightness = false;
};
TExposureSettings ExposureSettingsOf(const THvxScannerProfile& Profile);

}  // namespace orbenta
