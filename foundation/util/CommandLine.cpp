#include "foundation/util/CommandLine.h"

#include <string>

namespace orbenta {

namespace {

bool IsBlank(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

}  // namespace

void SkipBlanks(const char*& P)
{
    while (IsBlank(*P)) ++P;
}

void ParseCommandLine(std::string_view Line, TStrings& List)
{
    // Work on a view; a zero byte inside Line ends it, as it would end the system's text.
    if (size_t zero = Line.find('\0'); zero != std::string_view::npos) Line = Line.substr(0, zero);
    size_t i = 0;
    for (;;) {
        while (i < Line.size() && IsBlank(Line[i])) ++i;
        if (i + 1 < Line.size() && Line[i] == '"' && Line[i + 1] == '"') i += 2;
        std::string argument;
        while (i < Line.size() && !IsBlank(Line[i])) {
            if (Line[i] == '"') {
                ++i;
                while (i < Line.size() && Line[i] != '"') argument += Line[i++];
                if (i < Line.size()) ++i;
            } else {
                argument += Line[i++];
            }
        }
        List.Add(argument);
        if (i >= Line.size()) break;
    }
}

}  // namespace orbenta
