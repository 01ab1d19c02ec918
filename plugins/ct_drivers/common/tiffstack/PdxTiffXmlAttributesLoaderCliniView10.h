// The CliniView 1.0 dialect of the TIFF stack description: an "image" element whose "general",
// "calibration" and "device_data" children list named values ("Attribute" elements with a
// "name"), and whose "general" also holds the volume size and the per-slice instance UIDs.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlAttributes.h"

namespace orbenta {

// The named values of one list; names compare without regard to case, the first entry counts.
class TCliniViewAttributesNode {
public:
    explicit TCliniViewAttributesNode(pugi::xml_node element);
    std::optional<std::string> Find(const std::string& name) const;
    // The value, or the empty text when absent.
    std::string Text(const std::string& name) const { return Find(name).value_or(std::string()); }

private:
    std::map<std::string, std::string> values_;  // by upper-case name
};

class TPdxTiffXmlAttributesLoaderCliniView10 {
public:
    void SetRootNode(pugi::xml_node element) { root_ = element; }
    // Raises "Missing ... node in CliniView xml" for the first required element that is absent,
    // then sets the attributes it has values for.
    void FillAttributes(TPdxTiffXmlAttributes& attributes) const;

private:
    pugi::xml_node root_;
};

}  // namespace orbenta
