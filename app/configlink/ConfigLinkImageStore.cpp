/*
 * Turns an image handed over by a plug-in into a stored photo of the open patient. The patient is
 * checked first, then the image kind is mapped to a storage format, and after that the bytes are
 * copied into a movable global block that goes to InsertPhotoFromDib. The early exits answer 0
 * with nothing stored; of these, the missing patient alone shows a warning.
 */
#include "app/configlink/ConfigLinkImageStore.h"

#include <cstring>

#include "app/images/ImageStoreHost.h"
#include "app/images/NewImageStore.h"
#include "foundation/base/HvxApp.h"
#include "imaging/dib/DibHelpers.h"
#include "model/fields/PocketIndex.h"
#include "model/records/PatientData.h"
#include "viewer/window/SaveLastImagesIntf.h"

namespace orbenta {

int32_t StoreHandedOverImage(IImageStoreHost& Host, const TConfigLinkImage& Image)
{
    const TPatientData* patient = Host.CurrentPatient();
    if (!patient || patient->PatientID.empty()) {
        ShowWarningMsg("Could not save image, because no patient is not opened");
        return 0;
    }
    int32_t kind = 0;
    switch (Image.Kind) {
    case ConfigLinkImageFile: kind = StoredFormatJpeg; break;
    case ConfigLinkImageDib: kind = StoredFormatDib2; break;
    case ConfigLinkImageJpeg2000: kind = StoredFormatJpeg2000; break;
    default: return 0;
    }
    if (Image.Data == nullptr || Image.Size == 0) return 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, Image.Size);
    if (!block) return 0;
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    std::memcpy(bytes, Image.Data, Image.Size);
    // The DIB kind begins with a header that can carry the resolution; the size check keeps both
    // writes inside the block.
    if (kind == StoredFormatDib2 && Image.PixelSize > 0 && Image.Size >= sizeof(TBitmapInfoHeader)) {
        auto* info = reinterpret_cast<TBitmapInfoHeader*>(bytes);
        info->biXPelsPerMeter = PixelsPerMetreOf(Image.PixelSize);
        info->biYPelsPerMeter = info->biXPelsPerMeter;
    }
    GlobalUnlock(block);
    // A creation time of 0 or less counts as not given and becomes the current time.
    const TDateTime created = Image.CreatedTime > 0 ? Image.CreatedTime : Now();
    return InsertPhotoFromDib(Host, block, kind, PocketIndexNotComputed, created, Image.ToothCodes, Image.Notes,
                              "plug-in image")
               ? 1
               : 0;
}

}  // namespace orbenta
