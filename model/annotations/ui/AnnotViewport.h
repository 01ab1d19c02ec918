// How annotation coordinates (image pixels, y from the bottom edge upwards) become window
// coordinates and back. The image window implements it from its own view calculator; the
// scale viewport below serves windows that only zoom and shift.
#pragma once

#include <cstdint>

#include "foundation/util/Geometry.h"

namespace orbenta {

class TAnnotViewport {
public:
    virtual ~TAnnotViewport() = default;
    // Window point -> annotation point.
    virtual TPoint ScreenToAnnot(const TPoint& P) const = 0;
    // Annotation point -> window point, unrounded.
    virtual TDPoint AnnotToScreenF(const TDPoint& P) const = 0;
    // A width and height in window pixels -> the same extent in image pixels.
    virtual TPoint ScreenSizeToAnnot(const TPoint& Size) const = 0;
    virtual int32_t ImageWidth() const = 0;
    virtual int32_t ImageHeight() const = 0;

    // AnnotToScreenF rounded (halves to even).
    TPoint AnnotToScreen(const TPoint& P) const;
};

// Image pixel (column c, row r from the top) covers the window square from
// Origin + (c, r) * Zoom over Zoom pixels.
class TAnnotScaleViewport : public TAnnotViewport {
public:
    TAnnotScaleViewport(int32_t Width, int32_t Height, double Zoom = 1, TDPoint Origin = {})
        : Width(Width), Height(Height), Zoom(Zoom), Origin(Origin)
    {
    }
    TPoint ScreenToAnnot(const TPoint& P) const override;
    TDPoint AnnotToScreenF(const TDPoint& P) const override;
    TPoint ScreenSizeToAnnot(const TPoint& Size) const override;
    int32_t ImageWidth() const override { return Width; }
    int32_t ImageHeight() const override { return Height; }

    int32_t Width;
    int32_t Height;
    double Zoom;     // window pixels per image pixel, > 0
    TDPoint Origin;  // window point of the image's top-left corner
};

}  // namespace orbenta
