// The compare layout record of a patient: which layout the compare image area had, which of its
// windows was current and which image (by its "v" key) each window showed. It is kept in the
// patient record (TImgViewRecord) and in each saved view, and compared as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/records/SavedImgViews.h"

namespace orbenta {

// The windows of a compare area layout (0 to 15); 0 for any other number.
int32_t LayoutWindowCount(int32_t Layout);

// The image key a window slot holds: "v" and the image's version number.
std::string CompareImageKey(int32_t VNumber);

// The record of an area: its layout, its current window (-1 when the current window is not among
// the layout's windows) and, per window of the layout, the shown image's version number (-1: an
// empty window). Slots beyond the layout's windows stay empty.
TImgViewRecord StoreCompareLayout(int32_t Layout, int32_t CurrentWindow, const std::vector<int32_t>& ShownVNumbers);

// The window to make current when a record is restored: its index when it lies among the
// layout's windows, else 0.
int32_t RestoredCurrentWindow(const TImgViewRecord& Record);

}  // namespace orbenta
