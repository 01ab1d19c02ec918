/*
 * Turns a DIB from a scan source into the one to deliver, and converts pixel sizes to and from
 * their settings text. The block is checked first, then its resolution is overwritten if a fixed
 * size is given, and last its pixels are converted. ReadPixelSize refuses sizes whose resolution
 * would overflow the header field that PrepareReceivedDib fills.
 */
#include "plugins/xray_modules/MxSensAjat/TwainImage.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/util/NumberTexts.h"
#include "imaging/codecs/ResolutionConversions.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::MxSensAjat {
namespace {

// The smallest pixel size whose resolution still fits the header's field.
constexpr double kSmallestPixelSize = 1000000.0 / INT32_MAX;

}  // namespace

HGLOBAL PrepareReceivedDib(HGLOBAL Dib, std::optional<double> FixedPixelSize,
                           const std::function<void(const std::string&)>& Log)
{
    int32_t bits = 0;
    {
        const TLockedDib locked(Dib);
        TBitmapInfoHeader* info = locked.Info();
        // The header's own figures are not enough: the bitmap they describe must fit in the
        // block's real size. The null test comes first, so a null handle never reaches GlobalSize.
        if (info == nullptr || !DibFitsIn(locked.Dib(), static_cast<int64_t>(GlobalSize(Dib)))) {
            Log("Received image is no bitmap");
            GlobalFree(Dib);
            return nullptr;
        }
        bits = info->biBitCount;
        Log(Format("BitCount: %d", bits));
        if (FixedPixelSize) {
            Log("Using default pixel size");
            // 85 gives 1000000 / 85 = 11764.7, stored as 11765.
            info->biXPelsPerMeter = info->biYPelsPerMeter = MicronsToPixelsPerMeter(*FixedPixelSize);
        }
    }
    HGLOBAL result = nullptr;
    if (bits >= 24 && DibIsGrayImage(Dib, 0, -1)) {
        Log("Converting to grayscale");
        result = DibHandleToGray8(Dib);
    } else {
        Log("Normalizing image");
        result = NormalizeDibHandle(Dib);
    }
    // Normalising may hand back the same block, which must then live on. On a null result the
    // input is freed and the caller gets null.
    if (result != Dib) GlobalFree(Dib);
    return result;
}

std::optional<double> ReadPixelSize(const std::string& Text)
{
    std::string dotted = Trim(Text);
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    double value = 0;
    // The finite test is needed for "nan", which is not below 0 and would pass the other checks.
    if (!TryStrToFloat(dotted, value) || !std::isfinite(value) || value < 0) return std::nullopt;
    // Zero is let through as resolution 0; other sizes under about 0.000466 micrometres would need
    // more than INT32_MAX pixels per metre.
    if (value != 0 && value < kSmallestPixelSize) return std::nullopt;
    return value;
}

std::string PixelSizeText(double Size) { return FloatToStrDot(Size); }

}  // namespace orbenta::MxSensAjat
