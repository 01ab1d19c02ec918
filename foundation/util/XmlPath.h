// Finding an XML element by a "/"-separated path of names.
#pragma once

#include <string_view>

#include <pugixml.hpp>

namespace orbenta {

// Path is split at "/" (blanks around names ignored, empty names skipped). The first name is
// looked for among Node and its following siblings, each further name among the first child of
// the previous match and that child's following siblings; names compare without regard to case.
// Found is the last match, or an empty node as soon as a name is not found; an empty path gives
// Node itself. Returns whether Found is a node.
bool FindXmlNodeByPath(pugi::xml_node Node, std::string_view Path, pugi::xml_node& Found);

}  // namespace orbenta
