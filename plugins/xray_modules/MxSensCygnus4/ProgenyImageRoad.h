// The preparation of an SDK image for the host: its 16-bit samples stretched (and, when the
// pre-filter set asks for it, equalised) into an 8-bit grey DIB, then the set's super filter
// (Laplacian of Gaussian) and noise filter (Gaussian blur), in that order, and the rows turned top
// to bottom, since the image library keeps the first row of the SDK's image at the DIB's bottom.
// The set's other filters take no part here.
#pragma once

#include "acquisition/interfaces/MxBlock.h"
#include "acquisition/prefilters/PreFiltersCfg.h"
#include "platform/win/GlobalMemory.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkIntf.h"

namespace orbenta::MxSensCygnus4 {

// The 8-bit packed DIB of Image (a new block the caller owns), with Filters when there are any;
// none when the image holds no usable pixels or no DIB could be made. Raises the image library's
// errors.
HGLOBAL ProgenyImageToDib(const TProgenyImageInfo& Image, const TPreFiltersCfg* Filters);

}  // namespace orbenta::MxSensCygnus4
