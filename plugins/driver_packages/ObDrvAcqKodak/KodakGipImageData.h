// An SDK image as image data: the picture from the bitmap the SDK handed over, the pixel size in
// micrometres from the SDK's image record when its type is an X-ray type.
#pragma once

#include "platform/win/GlobalMemory.h"

namespace orbenta {
class TObImageData;
}

namespace orbenta::ObDrvAcqKodak {

// False without a bitmap. SgipImage may be null: then, as for a type without a pixel size or a
// size that is not a finite positive number, the pixel size is (0, 0).
bool GipImageToImageData(const void* SgipImage, HGLOBAL Dib, TObImageData& Image);

}  // namespace orbenta::ObDrvAcqKodak
