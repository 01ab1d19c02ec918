// The loupe of an image window: while the button is held in the loupe mode, a square around the
// cursor shows the image magnified, resampled with cubic interpolation from a copy of the shown
// image that has a margin around it, so the square may reach past the image's borders.
//
// The whole image is copied once when the loupe is prepared; a mouse move only resamples the
// small region under the cursor. GUI thread only.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/util/Geometry.h"

namespace orbenta {

class TIppImage;
class TO3BitmapWindow;

// Magnification by the zoom index 0 to 4 (1.25, 1.5, 2, 3, 4) and the size divisor by the size
// index 0 to 2 (6 large, 8 medium, 10 small); indexes out of range take the defaults 2 and 1.
double LoupeMagnification(int32_t ZoomIndex);
int32_t LoupeSizeDivisor(int32_t SizeIndex);
// The odd side of the square for a client area: max(width, height) div the divisor, plus 1 when even.
int32_t LoupeSide(int32_t ClientWidth, int32_t ClientHeight, int32_t SizeIndex);

class TLoupeMgr {
public:
    explicit TLoupeMgr(TO3BitmapWindow& Window);
    ~TLoupeMgr();
    TLoupeMgr(const TLoupeMgr&) = delete;
    TLoupeMgr& operator=(const TLoupeMgr&) = delete;

    bool IsActive() const { return active_; }
    // The window's paint buffer draws the loupe only while this holds.
    bool IsShown() const { return active_ && pressed_; }

    // Builds the padded copy and the loupe bitmap for the window's shown image and settings.
    void Prepare();
    // Frees the copy and empties the bitmap.
    void Hide();

    void MouseDown(int32_t X, int32_t Y);
    void MouseMove(int32_t X, int32_t Y);
    void MouseUp();
    // The loupe bitmap at the screen rectangle with a grey frame one pixel outside it.
    void Draw(QImage& PaintBm) const;

    // What is shown, for the window and its tests.
    int32_t Side() const { return side_; }
    TRect ScreenRect() const { return screenRect_; }
    TRect SourceRect() const { return sourceRect_; }
    TPoint SourceSize() const { return sourceSize_; }
    TPoint Origin() const { return origin_; }
    // The loupe bitmap (rows top-down); null while empty.
    QImage LoupeImage() const;

private:
    bool Move(int32_t X, int32_t Y);
    TPoint RegionSize() const;

    TO3BitmapWindow& window_;
    TPoint lastPoint_{2147483647, 2147483647};
    int32_t side_ = 0;
    TPoint centre_;
    TRect screenRect_;
    TPoint imagePoint_;
    TPoint sourceSize_;
    TRect sourceRect_;
    // The loupe bitmap as a DIB keeps it: rows bottom-up, each a multiple of 4 bytes.
    std::vector<uint8_t> bits_;
    int32_t rowSize_ = 0;
    int32_t pixelFormat_ = 0;
    QList<QRgb> colourTable_;
    std::unique_ptr<TIppImage> padded_;
    TPoint origin_;
    int32_t imageHeight_ = 0;
    bool active_ = false;
    bool pressed_ = false;
};

}  // namespace orbenta
