// The video window's configuration menu as tables: the Driver list (the built-in sources, then
// the system's video capture devices, which take the codes 0 and above in their order) and which
// of the Source, Format and Display dialogs a source offers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/video/DvSourceDialogs.h"

namespace orbenta {

struct TDriverMenuEntry {
    std::string Caption;  // empty: a separator
    int32_t Code = 0;
};
std::vector<TDriverMenuEntry> VideoDriverMenuEntries(const std::vector<TVideoDeviceEntry>& Devices);

struct TVideoDialogItems {
    bool Source = false;
    bool Format = false;
    bool Display = false;
};
// CameraOpen: a capture device (codes 0 and above) is open, whose controls the Source dialog shows.
TVideoDialogItems VideoDialogItems(int32_t Code, bool CameraOpen);

}  // namespace orbenta
