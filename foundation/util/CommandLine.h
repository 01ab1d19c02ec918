// Splitting a command line into its arguments, as the program's own start-up and the hand-over
// of a second start's command line do.
#pragma once

#include <string_view>

#include "platform/rtl/StringList.h"

namespace orbenta {

// Appends the arguments of Line to List. Blanks (codes 1 to 32) separate arguments; a double
// quote opens a stretch, closed by the next double quote, in which blanks are kept; the quotes
// are dropped. Where an argument would start with two double quotes, both are skipped. An empty
// line, and a line that ends in blanks, give one further empty argument at the end. Multi-byte
// characters are kept whole (their bytes are all above 32).
void ParseCommandLine(std::string_view Line, TStrings& List);

// Advances P past blanks (codes 1 to 32); stops at the terminating zero.
void SkipBlanks(const char*& P);

}  // namespace orbenta
