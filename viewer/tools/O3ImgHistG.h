// The histogram graph of the image transformations dialog: the grey-level histogram of an image
// with the curve of its current contrast transformation, the same transformation over a straight
// ramp, and the markers of the automatic contrast search. GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

#include "model/records/PhotoData.h"

namespace orbenta {

// What the graph shows; copied by SetData.
struct TImgHistData {
    TPhotoDisplayRecord Display{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    std::vector<int32_t> Histogram;   // 256 counts; empty: no data
    int32_t WhiteMarker = -1;         // -1: none
    int32_t BandWidth = 0;
    int32_t BandCentre = -1;          // -1: none
    int32_t PeakValue = 0;
    int32_t PeakBin = -1;             // -1: none
    std::vector<int32_t> Smoothed;    // empty: none
    std::vector<double> Distribution;  // 256 running shares
    int32_t Maximum = 0;              // the vertical scale; 0 draws no curves
};

class TO3ImgHist : public QWidget {
public:
    explicit TO3ImgHist(QWidget* Parent = nullptr);

    void SetData(const TImgHistData& Data);
    bool HasData() const { return hasData_; }
    const TImgHistData& Data() const { return data_; }

    // The colour table of the transformation: the identity mapped through the display record
    // with Distribution (the equalising kinds need it).
    static std::vector<uint8_t> TransformationCurve(const TPhotoDisplayRecord& Display,
                                                    const std::vector<double>& Distribution);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TImgHistData data_;
    bool hasData_ = false;
};

}  // namespace orbenta
