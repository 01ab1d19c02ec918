// The scan engine's source-manager library on Linux: SANE's scanners as sources. A source's
// product name is its SANE device name ("test:0"); its maker and model are the device's vendor
// and model.
//
// What the adapter maps: ICAP_PIXELTYPE to the "mode" option (black and white as "Lineart", or
// gray of depth 1 where the device has no line-art mode), the resolutions to "resolution" (or
// "x-resolution"/"y-resolution"), brightness and contrast (-1000..1000) and shadow and highlight
// (0..255) onto their options' ranges, ICAP_GAMMA to "analog-gamma", ICAP_LIGHTPATH to the
// "source" option's transparency entry, and the image layout (in ICAP_UNITS) to the scan area in
// millimetres. A capability the device has no option for answers "capability not supported".
//
// What SANE does not have answers as a source without it does: the source shows no dialog of its
// own (enabling starts the scan), a native or file transfer is refused in favour of the memory
// transfer the source does support (MSG_SET answers "check status" and the read-back says
// TWSX_MEMORY), there is no palette, no automatic brightness. Memory transfers deliver whole rows
// as the device sends them (BytesPerRow, Rows and YOffset of every strip). One frame per enable.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/scan/TwainSourceManager.h"

namespace orbenta {

// Picks one of Names for MSG_USERSELECT (Default preselected); none when the user cancels.
using TSaneSourceChooser = std::function<std::optional<size_t>(void* ParentWindow, const std::vector<std::string>& Names,
                                                              size_t Default)>;

// The library: "SANE", always present (the program links it). Without a chooser, the user picks
// in a list dialog.
TTwainLibrary SaneTwainLibrary(TSaneSourceChooser Chooser = {});

}  // namespace orbenta
