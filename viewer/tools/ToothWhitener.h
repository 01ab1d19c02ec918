// The tooth whitener: a three-page wizard over a colour photograph. The user drags a selection
// around the teeth, the tooth-coloured pixels inside it are found by hue and saturation, the user
// retouches that region with a brush, and the region is whitened (less saturation, more value)
// with an adjustable strength. "Save new" hands back the preview as shown, which the caller
// stores as a new image of the patient.
//
// All work is done on the preview: the source scaled into the preview area. GUI thread only.
#pragma once

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <map>
#include <memory>

#include "platform/win/GlobalMemory.h"

class QAbstractSlider;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace orbenta {


// ---- the image work, without the form ----

// Section Whitener of the program ini; the values in use while the program runs (the defaults
// when a key is missing).
struct TWhitenerSettings {
    bool EllipticSelection = true;
    bool SelectionAutoNext = true;
    int32_t DefHueLevel = 66;
    int32_t DefHueTolerance = 63;
    int32_t DefIntensityLevel = 190;
    int32_t DefIntensityTolerance = 50;
    int32_t DefSmoothingFactor = 2;
    int32_t RegionColor = 170;
    int32_t RegionIntensity = 100;
    bool GlareFilter = true;
    int32_t DefEffect = 75;
    int32_t DefValue = 34;
    int32_t DefSaturation = 77;
    int32_t BrushSize = 2;
};
TWhitenerSettings& WhitenerSettings();
void LoadWhitenerSettings();

// The hue window [Level - Tolerance, Level + Tolerance] taken around the circle of 256 hues.
bool HueInWindow(int32_t Hue, int32_t Level, int32_t Tolerance);
// Whether an HSV pixel belongs to the region: saturation below the glare limit (40, with the
// glare filter only), or saturation in [255 - I - U, 255 - I + U] and hue in the hue window.
bool PixelInRegion(uint8_t Hue, uint8_t Saturation, const TWhitenerSettings& S);
// The whitened saturation and value of one pixel; a pixel that comes out nearly white becomes white.
void WhitenPixel(uint8_t& Saturation, uint8_t& Value, int32_t Effect, int32_t ValueEffect, int32_t SaturationEffect);

// The size a source takes in the preview: fitted by width when it is relatively wider.
QSize PreviewScaledSize(QSize Source, QSize Preview);
// The 24-bit (or 8-bit) DIB resized with cubic interpolation to the scaled size and centred on
// silver in an RGB888 image of the preview's size. Raises for a DIB it cannot read.
QImage BuildPreview(HGLOBAL Dib, QSize Preview);
// The 8-bit HSV planes (H, S, V in the RGB888 image's three bytes) of an RGB888 image and back.
QImage RgbToHsvImage(const QImage& Rgb);
QImage HsvToRgbImage(const QImage& Hsv);
// A box blur of 2s x 2s pixels anchored at (s, s), the borders replicated; s < 1 copies.
QImage BoxBlur(const QImage& Rgb, int32_t S);
// The region mask (Grayscale8, 255 for region pixels) of the preview's size: the detected pixels
// inside the selection and, with Elliptic, inside the ellipse inscribed in it.
QImage DetectRegion(const QImage& Pristine, const QRect& Selection, bool Elliptic, const TWhitenerSettings& S);
// The pristine preview with the region colour (hue Color at full saturation and value) times
// Intensity / 255 added to the region's pixels, saturating.
QImage TintRegion(const QImage& Pristine, const QImage& Mask, int32_t Color, int32_t Intensity);
// The pristine preview with the selection's region pixels whitened.
QImage WhitenRegion(const QImage& Pristine, const QImage& Mask, const QRect& Selection, int32_t Effect,
                    int32_t ValueEffect, int32_t SaturationEffect);
// A new bottom-up 24-bit DIB of the image (RGB888); the caller owns it.
HGLOBAL ImageToDib24(const QImage& Rgb);

// ---- the form ----

class TWhitenerPreview;

class TToothWhitenerForm : public QDialog {
public:
    // The dialog's result for "Save new".
    static constexpr int ResultYes = 6;

    explicit TToothWhitenerForm(QWidget* Parent = nullptr, QSize PreviewSize = QSize(640, 480));
    ~TToothWhitenerForm() override;

    // The source DIB (not owned until "Save new", which replaces it with the result, now owned
    // by the caller).
    HGLOBAL SourceDib = nullptr;
    // The scale of the result against the source (for the pixel size of the new image).
    double SourcePixelsPerResultPixel() const;

    // Controls by their names.
    QStackedWidget* notebook = nullptr;
    QWidget* regionimg = nullptr;  // the preview
    QLabel* titlelabel = nullptr;
    QLabel* hintlabel = nullptr;
    QPushButton* prevbtn = nullptr;
    QPushButton* nextbtn = nullptr;
    QPushButton* savenewbtn = nullptr;
    QPushButton* closebtn = nullptr;
    QCheckBox* ellipticselck = nullptr;
    QCheckBox* regionautonextck = nullptr;
    QCheckBox* advregionctrlsck = nullptr;
    QCheckBox* advcontrolsck = nullptr;
    QWidget* advregionpanel = nullptr;
    QWidget* advwhitepanel = nullptr;
    QScrollBar* huelevsb = nullptr;
    QScrollBar* huetolsb = nullptr;
    QScrollBar* intensitylevsb = nullptr;
    QScrollBar* intensitytolsb = nullptr;
    QScrollBar* smoothingfactorsb = nullptr;
    QScrollBar* regioncolorsb = nullptr;
    QScrollBar* regionintensitysb = nullptr;
    QCheckBox* glarefilterck = nullptr;
    QLabel* hueswatch = nullptr;
    QLabel* regionswatch = nullptr;
    QPushButton* saveregionctrlsdefbtn = nullptr;
    QToolButton* brushbtns[6] = {};
    QSlider* effecttb = nullptr;
    QScrollBar* whiteningvsb = nullptr;
    QScrollBar* whiteningssb = nullptr;
    QPushButton* showsmilebtn = nullptr;
    QPushButton* savewhitedefbtn = nullptr;

    // The wizard's state.
    const QImage& Preview() const { return preview_; }
    const QImage& Mask() const { return mask_; }
    QRect Selection() const { return selection_; }
    int32_t BrushRadius() const;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    friend class TWhitenerPreview;
    void BuildPreview();
    void prevbtnClick();
    void nextbtnClick();
    void notebookPageChanged();
    void regionimgMouseDown(Qt::MouseButton Button, QPoint P);
    void regionimgMouseMove(Qt::MouseButtons Buttons, QPoint P);
    void regionimgMouseUp(Qt::MouseButton Button, QPoint P);
    void huelevsbChange();
    void effecttbChange();
    void brushsizebtnClick(int Index);
    void advcontrolsckClick();
    void saveregionctrlsdefbtnClick();
    void savewhitedefbtnClick();
    void savenewbtnClick();
    void DetectAndTint();
    void ShowRegionTint();
    void ShowWhitening();
    void Brush(QPoint From, QPoint To, bool Add);
    void UpdateButtons();
    void ShowPreview();
    void TakeControlValues();
    QScrollBar* AddBar(QWidget* Page, int Row, int Text, int Min, int Max, int Value, QLabel*& ValueLabel);

    QSize previewSize_;
    QImage preview_;
    QImage pristine_;
    QImage mask_;
    QRect selection_;
    QPoint dragStart_;
    QPoint lastBrush_;
    bool selecting_ = false;
    bool brushing_ = false;
    bool brushAdds_ = true;
    int brushIndex_ = 2;
    QSize sourceSize_;
    std::map<QScrollBar*, QLabel*> valueLabels_;
};

}  // namespace orbenta
