// The image window: shows one image (a packed DIB) with its record's display settings applied
// through a filter processor, fitted into the client area with zoom and pan, under a caption
// strip. Annotations and analysis overlays are drawn into its paint buffer by their owners
// through OnDrawOverlays.
//
// The window never owns the record; it owns the DIB handed to SetDibHandle. GUI thread only.
// Nothing escapes painting: failures there are logged to the image log.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "foundation/util/Geometry.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/window/ImageViewCalculator.h"

class QScrollBar;

namespace orbenta {

class TObDibFilterProcessor;
class TPhotoData;
class TO3BitmapWindow;

// The program settings the window reads, with their defaults.
struct TImageWindowSettings {
    QColor OutsideColor = Qt::black;      // Annotations / "Outside Color"
    bool UseResampling = true;            // Settings / BWUseResampling
    bool CaptionPhotoId = true;           // Settings / ImgCaptionPhotoID
    bool CaptionCreatedDate = true;       // Settings / ImgCaptionCDate
    bool CaptionNotes = true;             // Settings / ImgCaptionPhNotes
    double ContrastFactor = 0.08;         // Images / contrastfactor
    double BrightnessFactor = 0.08;       // Images / brightnessfactor
};

// What the main window offers its image windows; installed by the main window for its lifetime.
// Without one, the windows use the default settings, count as active, and the mouse wheel does
// nothing (as in the dialogs that show a bare image).
struct IImageWindowHost {
    virtual ~IImageWindowHost() = default;
    virtual const TImageWindowSettings& WindowSettings() = 0;
    // 1 zoom, 2 contrast, 3 brightness.
    virtual int32_t WheelFunction() = 0;
    // The compare area's current window (or the implant, ceph or document window).
    virtual bool IsCurrentWindow(const TO3BitmapWindow& Window) = 0;
    // A window of the main window's two small image areas.
    virtual bool IsSmallAreaWindow(const TO3BitmapWindow& Window) = 0;
    // The role manager's check of a numbered function; shows its own message when refused.
    virtual bool CheckRoleFunction(int32_t Function) = 0;
    // The window's record changed its display settings: its thumbnail is drawn again.
    virtual void RefreshThumbnail(TO3BitmapWindow& Window) = 0;
    // The display settings changed with the wheel are saved for a stored image.
    virtual void SaveImageChanges(TO3BitmapWindow& Window) = 0;
};
extern IImageWindowHost* ImageWindowHost;

class TO3BitmapWindow : public QWidget {
public:
    // Options bits.
    static constexpr uint8_t OptCaption = 0x01;
    static constexpr uint8_t OptBorder = 0x02;
    static constexpr uint8_t OptAnnotations = 0x04;
    static constexpr uint8_t OptActiveCaption = 0x08;
    static constexpr uint8_t OptCloudOverlay = 0x10;
    static constexpr uint8_t OptInferenceOverlay = 0x20;
    // RebuildPaintBuffer flags.
    static constexpr uint8_t RebuildAll = 0x01;
    static constexpr uint8_t RebuildAnnotations = 0x02;
    static constexpr uint8_t RebuildLoupe = 0x04;
    static constexpr uint8_t RebuildResample = 0x08;

    // The owner is also the parent.
    explicit TO3BitmapWindow(QWidget* Owner);
    ~TO3BitmapWindow() override;

    // Shows the DIB (owned from now on; none empties the window) with the record (not owned).
    void SetDibHandle(HGLOBAL Handle, TPhotoData* Record, bool LutOnly, bool Foreground);
    void CloseDib() { SetDibHandle(nullptr, nullptr, true, true); }
    // The unfiltered DIB, which the caller owns from now on; the window is emptied.
    HGLOBAL GrabOrgDibHandle();
    HGLOBAL GetOrgDibHandle() const;
    // The filtered result when there is one, else the unfiltered DIB (still the window's).
    HGLOBAL GetDisplayedDib() const;
    void FreeRtDibHandle();
    void SetPhotoData(TPhotoData* Record);
    TPhotoData* PhotoData() const { return photoData_; }
    // Re-applies the record's display settings. Levels: the levels table of a histogram
    // equalisation, or empty.
    void UpdateEnhancement(std::span<const double> Levels, bool Foreground, bool RefreshDialog, bool LutOnly);

    void DoResize();
    void UpdateScrollbars();
    void RebuildPaintBuffer(uint8_t Flags);
    void InvalidateImage(bool RefreshLoupe);
    // Rebuilds the caption texts and repaints the strip.
    void UpdateInfoCaption(bool Active);

    TRect GetDestRect() const { return calculator_.GetDestRect(); }
    // The visible source rectangle in annotation coordinates (y upwards).
    TRect GetVisibleImageRect() const;
    double GetZoom() const { return calculator_.GetZoom(); }
    bool IsZoomed() const;
    TImageViewCalculator& GetCalculator() { return calculator_; }
    TPoint ScreenToAnnot(const TPoint& P) const;
    TDPoint AnnotToScreenF(const TDPoint& P) const;
    TPoint AnnotToScreen(const TPoint& P) const;
    TPoint ScreenDeltaToImage(const TPoint& D) const { return calculator_.ScreenDeltaToImage(D); }

    // Zoom clamped into [1, 50] about the last point; with KeepCursor the mouse follows the image
    // point when clamping moved the view.
    void SetZoom(bool KeepCursor, float Factor);
    void ResetZoom();
    // The wheel over the window (forwarded by the owner forms too): zoom, contrast or
    // brightness. Handled is set when the point lies in the client area.
    void HandleMouseWheel(int32_t WheelDelta, const QPoint& ScreenPoint, Qt::KeyboardModifiers Modifiers,
                          bool& Handled);
    void ScrollPage(bool Down);
    void ScrollBarScroll(QScrollBar* Bar, int32_t Position);
    // Covers the whole parent (role function 2504); again restores the previous bounds.
    void SetZooming();
    void ResetZooming();
    bool IsMaximised() const { return maximised_; }
    // Shows the image alone on the whole screen, modally (role function 2505); display settings
    // changed there stay in effect here.
    void ShowFullScreen();
    // The full-screen window while it is shown, else none.
    TO3BitmapWindow* FullScreenWindow() const { return fullScreenWindow_; }

    const std::string& LeftCaption() const { return leftCaption_; }
    const std::string& RightCaption() const { return rightCaption_; }
    uint8_t Options = 0x37;
    bool AnnotationsOff = false;
    int32_t CaptionHeight() const { return captionHeight_; }
    // What the window shows: the paint bitmap when there is one (gray images, or overlays
    // drawing), else the restore bitmap.
    const QImage& PaintBuffer() const { return paintBm_.isNull() ? restoreBm_ : paintBm_; }
    QScrollBar* HorzScrollBar() const { return horzBar_; }
    QScrollBar* VertScrollBar() const { return vertBar_; }
    TPoint LastPoint;
    // Draws annotations and overlays onto the paint bitmap (steps after the resampled image).
    std::function<void(QImage& PaintBm, uint8_t Flags)> OnDrawOverlays;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    bool HasImage() const;
    bool IsActive() const;
    const TImageWindowSettings& Settings() const;
    void BuildCaptions();
    void Paint(QPainter& Canvas);
    void DrawCaption(QPainter& Canvas);
    void RebuildBuffers(uint8_t Flags);
    void FullScreenCloseQuery(TO3BitmapWindow& FullScreen);

    std::unique_ptr<TObDibFilterProcessor> processor_;
    TImageViewCalculator calculator_;
    TPhotoData* photoData_ = nullptr;
    QScrollBar* horzBar_ = nullptr;
    QScrollBar* vertBar_ = nullptr;
    QImage restoreBm_;
    QImage paintBm_;
    std::string leftCaption_;
    std::string rightCaption_;
    bool captionActive_ = true;
    int32_t captionHeight_ = 20;
    float zoomStep_ = 1.1f;
    int32_t imageWidth_ = 0;
    int32_t imageHeight_ = 0;
    bool scrolled_ = false;
    bool inScrollBarUpdate_ = false;
    bool maximised_ = false;
    QRect savedBounds_;
    TO3BitmapWindow* fullScreenWindow_ = nullptr;
    QWidget* fullScreenForm_ = nullptr;
    uint8_t pendingFlags_ = 0;
};

}  // namespace orbenta
