/*
 * Turns the SDK's malloc'ed bitmap into a normalised global memory block, lends it to the image
 * event and frees both blocks on return, so a handler that keeps the picture must copy it.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipImage.h"

#include <cstdlib>

#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibUtils.h"

namespace orbenta::ObDrvAcqKodak {

bool DeliverSdkBitmap(void* SdkDib, void* SgipImage, const TKodakImageEvent& Event, bool& FreeImage)
{
    if (SdkDib == nullptr) return false;
    size_t size = 0;
    HGLOBAL dib = CopyDibToNewHandle(SdkDib, size);
    std::free(SdkDib);
    if (dib == nullptr) return false;
    LogDevice("DibNormalize", llInfo);
    HGLOBAL normal = NormalizeDibHandle(dib);
    struct TFreeBlocks {
        HGLOBAL Dib;
        HGLOBAL Normal;
        ~TFreeBlocks()
        {
            // When both handles name the same block, it is freed only once.
            if (Normal != nullptr && Normal != Dib) GlobalFree(Normal);
            GlobalFree(Dib);
        }
    } freeBlocks{dib, normal};
    if (normal == nullptr) return false;
    if (Event) Event(SgipImage, normal, FreeImage);
    return true;
}

}  // namespace orbenta::ObDrvAcqKodak
