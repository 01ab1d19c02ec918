/*
 * Expands a pattern in one pass over its characters, with one flag for being inside a reference
 * and one for being inside a group. Finished text goes through emit, to the group's buffer while a
 * group is open and otherwise straight to the result.
 */
#include "foundation/util/PathVariables.h"

namespace orbenta {

std::string ExpandPathVariables(const std::string& Text, const TPathVariableResolver& Resolver)
{
    std::string result;
    std::string name;
    std::string lastValue;
    std::string group;
    bool inReference = false;
    bool inGroup = false;
    auto emit = [&](const std::string& Part) { (inGroup ? group : result) += Part; };
    for (const char c : Text) {
        // Tested before the switch, so brackets between two "%" belong to the name.
        if (inReference) {
            if (c != '%') {
                name += c;
                continue;
            }
            inReference = false;
            if (name.empty()) {
                emit("%");
                lastValue.clear();
            } else {
                lastValue = Resolver ? Resolver(name) : std::string();
                emit(lastValue);
            }
            continue;
        }
        switch (c) {
        case '%':
            inReference = true;
            name.clear();
            lastValue.clear();
            break;
        case '[':
            inGroup = true;
            group.clear();
            name.clear();
            lastValue.clear();
            break;
        case ']':
            if (inGroup) {
                inGroup = false;
                // "a[-%X%]b" gives "a-7b" when X is "7" and "ab" when X is empty; a group without
                // a reference is dropped too.
                if (!lastValue.empty()) result += group;
            } else {
                result += c;
            }
            break;
        default: emit(std::string(1, c)); break;
        }
    }
    return result;
}

}  // namespace orbenta
