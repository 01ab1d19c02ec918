/*
 * Turns an acquired file into image data: the pixel spacing is written as text and handed with the
 * file to the device's 2D processing, and the DIB that comes back is read into a new image object.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakSharedTrophy.h"

#include <array>
#include <charconv>
#include <memory>

#include "model/records/ObImageData.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakDevice.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

// The shortest text that reads back as Value, whatever the locale.
std::string NumberText(double Value)
{
    // The shortest form of a double takes at most 24 characters, so this buffer cannot overflow
    // and the result's error code is not looked at.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), Value);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string TrophyPixelSpacingText(const TImageInfo& Info)
{
    const double row = Info.Instance.Image.FirstPixelSpacing;
    const double column = Info.Instance.Image.SecondPixelSpacing;
    // Written as !(x > 0) so that NaN is refused along with zero and negatives.
    if (!(row > 0) || !(column > 0)) return {};
    return NumberText(row) + "\\" + NumberText(column);
}

std::unique_ptr<TObImageData> ProcessedTrophyImage(TKodakDevice& Device, const std::string& FileName,
                                                   const std::string& AssociatedData, const TImageInfo& Info,
                                                   const std::string& Modality)
{
    const std::string spacing = TrophyPixelSpacingText(Info);
    HGLOBAL dib = Device.ProcessImageFile(FileName, AssociatedData, spacing.empty() ? nullptr : &spacing, nullptr);
    if (dib == nullptr) return nullptr;
    // Frees the DIB on every way out, also when filling the image throws.
    struct TFreeDib {
        HGLOBAL Dib;
        ~TFreeDib() { GlobalFree(Dib); }
    } freeDib{dib};
    std::unique_ptr<TObImageData> image = TObImageData::Create();
    image->LoadFromDibHandle(dib);
    image->GetImageMeta().SetModality(Modality);
    return image;
}

}  // namespace orbenta::ObDrvAcqKodak
