// A 2D image of the Scanora database as the host's CT 2D import reads it: the file, its time and
// kind, and the pre-filter values of its set.
#pragma once

#include <string>

#include "acquisition/interfaces/CtIntf.h"
#include "acquisition/interfaces/MxCounted.h"
#include "acquisition/prefilters/PreFiltersCfg.h"
#include "model/storage_api/ImageList.h"

namespace orbenta::CtPlugin {

class T2DImage final : public TMxCounted<T2DImage, I2DImage, ICt2DImageIllumination, ICt2DImageFilters> {
public:
    T2DImage(std::string Identifier, std::string File) : id_(std::move(Identifier)), file_(std::move(File)) {}

    std::string Kind;
    TDateTime Date = 0;
    // Gamma 0 means off; the host takes the values as the image's pre-filters.
    TPreFilterValues Filters;

    std::string GetIdentifier() override { return id_; }
    std::string GetModality() override { return Kind; }
    std::string GetPreviewFileName() override { return file_; }
    std::string GetImageFileName() override { return file_; }
    TDateTime GetDate() override { return Date; }
    std::string GetNotes() override { return {}; }

    double GetGamma() override { return Filters.Gamma; }
    double GetBlackClip() override { return Filters.BlackClip; }
    double GetWhiteClip() override { return Filters.WhiteClip; }
    bool GetEqualizeEnabled() override { return Filters.EqualizeEnabled; }
    double GetEqualizeStrength() override { return Filters.EqualizeStrength; }

    bool GetMaskEnabled() override { return Filters.MaskEnabled; }
    int32_t GetMaskInset() override { return Filters.MaskInset; }
    int32_t GetMaskRadius() override { return Filters.MaskRadius; }
    bool GetNoiseFilterEnabled() override { return Filters.NoiseFilterEnabled; }
    double GetNoiseRadius() override { return Filters.NoiseRadius; }
    bool GetSuperFilterEnabled() override { return Filters.SuperFilterEnabled; }
    double GetSuperFilterSd() override { return Filters.SuperFilterSd; }
    double GetSuperFilterAm() override { return Filters.SuperFilterAm; }
    int32_t GetSuperFilterThreshold() override { return Filters.SuperFilterThreshold; }
    bool GetNegative() override { return Filters.Negative; }
    bool GetUnsharpEnabled() override { return Filters.UnsharpEnabled; }
    double GetUnsharpRadius() override { return Filters.UnsharpRadius; }
    double GetUnsharpAmount() override { return Filters.UnsharpAmount; }
    int32_t GetUnsharpThreshold() override { return Filters.UnsharpThreshold; }
    bool GetMedianEnabled() override { return Filters.MedianEnabled; }

private:
    std::string id_;
    std::string file_;
};

}  // namespace orbenta::CtPlugin
