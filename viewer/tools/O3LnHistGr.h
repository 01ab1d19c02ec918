// The line-profile graph of the image tool box: the grey values along a density line of the image,
// with a millimetre scale from the image's pixel size. GUI thread only.
#pragma once

#include <QFrame>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/util/Geometry.h"
#include "model/records/PhotoData.h"

namespace orbenta {

class TAiTwoPointItem;
class TO3BitmapWindow;

// The grey values along the line from P1 towards P2 (image pixels: rows counted from the top),
// one per pixel step, the end point itself not visited, in the order seen from P1: the
// colour-table green of each pixel, of entry 0 outside the image. Empty for a DIB that is not an
// 8-bit grey image.
std::vector<uint8_t> LineProfile(const void* Dib, TPoint P1, TPoint P2);

// The length of the line in millimetres for pixel sizes in micrometres.
double LineLengthMm(TPoint P1, TPoint P2, double XMuPerD, double YMuPerD);

// The scale of a line of Length millimetres: the step between labels and their format.
struct TLineScale {
    double Step = 1;
    std::string LabelFormat = "0";
};
TLineScale LineScaleOf(double Length);
// The label values: the multiples of the step up to the first that reaches Length.
std::vector<double> LineScaleLabels(double Length, double Step);

class TO3LineHistGraph : public QFrame {
public:
    explicit TO3LineHistGraph(QWidget* Parent = nullptr);

    // Recomputes the profile from the window's unprocessed image along the annotation; none for
    // either clears it. Repaints in every case.
    void SetLine(TO3BitmapWindow* Window, TAiTwoPointItem* Annotation);
    const std::vector<uint8_t>& Profile() const { return profile_; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    std::vector<uint8_t> profile_;
    TPoint p1_, p2_;
    TPhotoDisplayRecord display_;
};

}  // namespace orbenta
