// The AI inference overlay of one image window: one thin rectangle per finding in its class's
// colour, the first finding under the mouse hit-tested in image coordinates, and for it a popup
// with the class name and the confidence, placed beside the finding inside the image's part of
// the window. The class colours are program-wide and follow the link settings.
//
// User-interface thread only: painting and mouse handling of the image window.
#pragma once

#include <QFont>
#include <QSize>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/util/Geometry.h"
#include "viewer/window/AnalysisOverlays.h"

class QPainter;

namespace orbenta {

class TImageViewCalculator;
class TObRovuduzeInferenceData;
class TObRovuduzeInferenceTensor;

// One class's colour: a Windows colour (red in the lowest byte) and its opacity (0 to 255).
struct TRovuduzeInferenceColor {
    uint32_t Color = 0;
    uint8_t Alpha = 255;
};

// The program's class colours, by class code 0 (unknown) to 3 (dentine).
class TRovuduzeInferenceDisplayCfg {
public:
    // White, red, blue and green, all opaque.
    TRovuduzeInferenceDisplayCfg();
    std::array<TRovuduzeInferenceColor, 4>& GetColors() { return colors_; }
    const std::array<TRovuduzeInferenceColor, 4>& GetColors() const { return colors_; }
    // The link settings' colours of the classes 1 to 3; the opacities stay.
    void SetClassColors(uint32_t SecondaryLesion, uint32_t Enamel, uint32_t Dentine);

private:
    std::array<TRovuduzeInferenceColor, 4> colors_;
};
TRovuduzeInferenceDisplayCfg& GetRovuduzeInferenceDisplayCfg();

uint8_t ColorRed(uint32_t Color);
uint8_t ColorGreen(uint32_t Color);
uint8_t ColorBlue(uint32_t Color);
// Opacity in the top byte, then red, green, blue.
uint32_t ColorAlphaToArgb(const TRovuduzeInferenceColor& Entry);
uint32_t ColorToArgb(uint32_t Color);
// 0 or 1: the relative luminance rounded halves to even.
int32_t RelativeLuminance(uint32_t Color);
// White (16777215) or black (0), whichever contrasts more with the colour.
uint32_t ContrastTextColor(uint32_t Color);
// "Unknown", "Secondary lesion", "Enamel" or "Dentine"; "Unknown" for any other code.
std::string InferenceClassName(uint8_t ClassCode);

class TRovuduzeInferenceDisplay;

// The popup of one finding, made and freed within one paint.
class TRovuduzeInferencePopupInfo {
public:
    static constexpr int32_t Margin = 15;
    static constexpr int32_t LineGap = 2;

    // Shown only with both; takes the class's colours and the two lines.
    void Init(const TRovuduzeInferenceDisplay* Display, const TObRovuduzeInferenceTensor* Finding);
    // Measures the lines in Font and places the popup beside the finding, inside the image's
    // part of the window, then inside the window.
    void Layout(const QFont& Font);
    // Lays out and draws a shown popup; nothing otherwise.
    void Paint(QPainter& Canvas, const QFont& Font);

    bool Shown = false;
    std::string FirstLine;
    std::string SecondLine;
    QSize FirstLineSize;
    QSize SecondLineSize;
    // Window coordinates, right and bottom exclusive.
    TRect PopupRect;
    uint32_t TextColor = 0;
    TRovuduzeInferenceColor FillColor;

private:
    const TRovuduzeInferenceDisplay* display_ = nullptr;
    const TObRovuduzeInferenceTensor* finding_ = nullptr;
};

class TRovuduzeInferenceDisplay : public IRovuduzeInferenceDisplay {
public:
    // Makes sure the program's class colours exist.
    TRovuduzeInferenceDisplay();
    ~TRovuduzeInferenceDisplay() override;

    // Clear, then shows Record (none: nothing) through Calculator; Owned: the display frees it.
    void Bind(const TImageViewCalculator* Calculator, TObRovuduzeInferenceData* Record, bool Owned);
    // The image entry's inference record, not owned.
    void Bind(const TImageViewCalculator& Calculator, const TPhotoData* Result) override;
    bool Bound() const override { return bound_; }
    // Forgets the calculator and the record (freeing an owned one).
    void Clear() override;

    // Outlines every finding with a 1-pixel pen of its class; nothing without record or calculator.
    void Draw(QPainter& Canvas) override;
    // The first finding, in record order, whose rectangle holds the window point in image
    // coordinates (left and top edges inside, right and bottom outside); none without a record.
    const TAnalysisFinding* HitTest(int32_t X, int32_t Y) override;
    void DrawPopup(QPainter& Canvas, const TAnalysisFinding& Finding) override;
    // Nothing for none.
    void DrawPopup(QPainter& Canvas, const TObRovuduzeInferenceTensor* Finding);
    // The finding a hit stands for; none when the record no longer has it.
    const TObRovuduzeInferenceTensor* FindingOf(const TAnalysisFinding& Hit) const;

    // Through the calculator; (0, 0) without one.
    TPoint ScreenToImage(TPoint P) const;
    TPoint ImageToScreen(TPoint P) const;
    // The window rectangle of an image rectangle, top above bottom; empty without a calculator.
    TRect ImageRectToScreen(const TRect& R) const;
    const TImageViewCalculator* Calculator() const { return calculator_; }
    const TObRovuduzeInferenceData* Record() const { return record_; }

    // The popup's font: 12 pixels high, normal weight, the system's default face.
    const QFont& PopupFont();

private:
    const TImageViewCalculator* calculator_ = nullptr;
    const TObRovuduzeInferenceData* record_ = nullptr;
    std::unique_ptr<TObRovuduzeInferenceData> owned_;
    bool bound_ = false;
    std::optional<QFont> font_;
    // What HitTest hands out: one stable object per finding index, kept for the display's life so
    // that the window's hot finding never dangles.
    std::vector<std::unique_ptr<TAnalysisFinding>> hits_;
};

// Makes every new image window's inference overlay a TRovuduzeInferenceDisplay and answers the
// image entries' inference state (the cloud-analysis overlay stays as installed).
void InstallRovuduzeInferenceDisplay();

}  // namespace orbenta
