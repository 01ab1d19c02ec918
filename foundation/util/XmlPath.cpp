/*
 * Walks an XML tree one path name at a time, scanning a list of siblings for the name and
 * descending to the first child of the match.
 */
#include "foundation/util/XmlPath.h"

#include <string>

#include "platform/rtl/SysUtils.h"

namespace orbenta {

bool FindXmlNodeByPath(pugi::xml_node Node, std::string_view Path, pugi::xml_node& Found)
{
    pugi::xml_node current = Node;  // the first candidate for the next name
    pugi::xml_node match = Node;
    size_t start = 0;
    while (start <= Path.size()) {
        size_t end = Path.find('/', start);
        if (end == std::string_view::npos) end = Path.size();
        const std::string name = Trim(Path.substr(start, end - start));
        start = end + 1;
        if (name.empty()) continue;
        const std::string wanted = AnsiUpperCase(name);
        match = pugi::xml_node();
        for (pugi::xml_node n = current; n; n = n.next_sibling()) {
            // The first match wins without backtracking: "a/b" fails when the first "a" has no
            // "b", even if a later "a" has one.
            if (AnsiUpperCase(n.name()) == wanted) {
                match = n;
                break;
            }
        }
        if (!match) break;
        current = match.first_child();
    }
    Found = match;
    return static_cast<bool>(Found);
}

}  // namespace orbenta
