// A Scanora 2D image taken over as a sensor module's image would be: its pre-filter set's
// illumination applied, handed to the host for the open patient with the file's pixel size and
// the time the database gives.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/ct_drivers/CtPlugScanora3D/Scanora3DCfg.h"
#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraDatabase.h"

namespace orbenta::CtPlugin {

// The image category the host files an image of this modality under: ceph (2) for "cephalo",
// pan (1) for any other.
uint8_t ScanoraImageCategory(const std::string& Modality);

// Loads Image's file, stretches and equalises it by its set ("Pan" for "panorama", "Ceph" for
// "cephalo", the built-in defaults otherwise) and hands it to the host. Raises the image library's
// errors; false when the host did not take it.
bool HandOverScanoraImage(const TScanoraImage& Image, const TScanora3DCfg& Cfg);

}  // namespace orbenta::CtPlugin
