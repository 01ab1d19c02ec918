// The NCI dialect of the TIFF stack description: an "nci_image" element with the patient, the
// device, the pixel data and, below the element named by its "type", the volume geometry, the
// exposure and the acquisition time.
#pragma once

#include <pugixml.hpp>

#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlAttributes.h"

namespace orbenta {

class TPdxTiffXmlAttributesLoaderNci {
public:
    // The "nci_image" element (an empty node when the document has none).
    void SetRootNode(pugi::xml_node element) { root_ = element; }
    // Raises "Missing ... node in Nci xml" for the first required element that is absent, then
    // sets the attributes; an absent XML attribute clears its attribute unless it has a default.
    void FillAttributes(TPdxTiffXmlAttributes& attributes) const;

private:
    pugi::xml_node root_;
};

}  // namespace orbenta
