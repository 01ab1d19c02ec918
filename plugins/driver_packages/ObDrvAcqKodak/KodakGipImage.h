// The hand-over of an SDK image: the bitmap the SDK converted or filtered it to becomes a
// normalised DIB (8-bit grey or 24-bit) in global memory for the image event, and every block is
// freed afterwards whatever the handler does.
#pragma once

#include <functional>

#include "platform/win/GlobalMemory.h"

namespace orbenta::ObDrvAcqKodak {

// Sender's SGIP image and its bitmap; the handler copies what it needs and clears FreeImage to
// keep the SGIP image (then it frees it with GIP_FreeSGIPImage itself).
using TKodakImageEvent = std::function<void(void* SgipImage, HGLOBAL Dib, bool& FreeImage)>;

// Takes over SdkDib (the SDK's malloc'ed packed DIB; may be nullptr), normalises it and fires
// Event with it; false when there was no bitmap.
bool DeliverSdkBitmap(void* SdkDib, void* SgipImage, const TKodakImageEvent& Event, bool& FreeImage);

}  // namespace orbenta::ObDrvAcqKodak
