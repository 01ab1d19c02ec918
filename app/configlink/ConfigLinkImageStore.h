// Images that plug-ins hand over through the configuration link, stored as new images of the
// open patient where no X-ray input form takes them.
#pragma once

#include <cstdint>

#include "acquisition/interfaces/ConfigLinkIntf.h"

namespace orbenta {

class IImageStoreHost;

// Copies the image into a block of the program's own and stores it for the open patient. Without
// an open patient the warning "Could not save image, because no patient is not opened" is shown.
// Not 0 when it was stored; the caller's buffer is never touched.
int32_t StoreHandedOverImage(IImageStoreHost& Host, const TConfigLinkImage& Image);

}  // namespace orbenta
