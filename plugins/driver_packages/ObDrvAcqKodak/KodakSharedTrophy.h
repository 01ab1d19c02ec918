// What the package's devices share on the Trophy acquisition SDK: its one driver (made by the first
// device or dialog that needs it, freed with the package, so that the SDK stays at a device's stop
// state between acquisitions) and the road of an acquired file through the 2D processing.
#pragma once

#include <memory>
#include <string>

#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophySharedDriver.h"

namespace orbenta {
class TObImageData;
}

namespace orbenta::ObDrvAcqKodak {

class TKodakDevice;

// An image's pixel spacing as the 2D processing takes it: "<row>\<column>" in millimetres; empty
// when either is unknown.
std::string TrophyPixelSpacingText(const TImageInfo& Info);

// A file the Trophy SDK acquired, run through Device's 2D processing with AssociatedData as its
// preset reference and Info's pixel spacing, as image data of Modality; none when the processing
// gave no image (it has told why).
std::unique_ptr<TObImageData> ProcessedTrophyImage(TKodakDevice& Device, const std::string& FileName,
                                                   const std::string& AssociatedData, const TImageInfo& Info,
                                                   const std::string& Modality);

}  // namespace orbenta::ObDrvAcqKodak
