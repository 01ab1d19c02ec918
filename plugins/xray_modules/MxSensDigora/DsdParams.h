// The parameter text the DSD control gives with a finished image (one line per parameter: its
// name, a blank, its value) read into the image's parameters.
#pragma once

#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensDigora/DsdControl.h"

namespace orbenta::MxSensDigora {

// The lines become Parms.Params ("name=value"); PIXELSIZEH / PIXELSIZEV (millimetres, "," or "."
// as decimal separator) replace the pixel sizes in micrometres, MAGFACTOR, IMAGEID, DENTITION,
// IMAGEWIDTH, IMAGEHEIGHT and IMAGETYPE ("INTRAORAL" 1 ... "OCCLUSAL" 5, anything else 0) their
// fields. A value that is not a number leaves its field and gives one message in the result.
std::vector<std::string> ParseDsdParams(const std::string& Text, TDsdImageParms& Parms);

}  // namespace orbenta::MxSensDigora
