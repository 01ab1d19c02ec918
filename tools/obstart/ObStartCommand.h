// What OBStart reads and writes: the link text made of a practice program's parameter file of
// tagged lines, and the main program's answer taken from the clipboard.
//
// The parameter file: lines "<tag>=<value>", the tag two characters (letters a to z taken as upper
// case), the value without its trailing blanks and control characters (leading blanks stay). "XX"
// names the command (the last such line wins; "newpat" without one), the field tags of the link
// texts give the items "|<code>~<value>" in file order, other tags nothing. Bytes are taken as they
// are (the file is in the practice program's code page).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orbenta {

inline constexpr size_t ObStartMaxCommandLength = 2000;
inline constexpr size_t ObStartMaxItemLength = 200;

struct TObStartCommand {
    // "%OBCMD%=<command>|<code>~<value>...", in the file's code page; empty when Error is set.
    std::string Text;
    // "Syntax error in file" for a line that is not "<tag>=...", or why a line is refused: a value
    // holding "|", "~" or a control character would hand the main program other items or lines
    // than the file names; an item over 200 or a command over 2000 characters is not cut, as a
    // cut value would be a wrong one.
    std::string Error;
};

TObStartCommand BuildObStartCommand(std::string_view FileText);

// The main program's answer "%OBRES%=<value>|<rest>".
struct TObStartReply {
    // The text is an answer (it begins with "%OBRES%=").
    bool Arrived = false;
    // It holds the "|" after the value; only then are Value and Rest set.
    bool Complete = false;
    std::string Value;
    std::string Rest;
};

TObStartReply ReadObStartReply(std::string_view Text);

}  // namespace orbenta
