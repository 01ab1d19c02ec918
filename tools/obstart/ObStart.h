// OBStart <parameter file> [<result file>]: hands a practice program's patient to the running main
// program through the clipboard link, and with a result file waits up to 8 seconds for its answer.
//
// A DOS program starts it and cannot see anything but the console: every message is written
// there, and then the program waits for the Enter key (or the end of its input). The texts of the
// parameter and result files are in the OEM code page that goes with the ANSI code page (850 for
// UTF-8); the clipboard holds Unicode text. Exit code 1 when the clipboard cannot be had (no
// display), else 0: a missing answer shows only as a missing result file.
//
// On X the text lives as long as a program serves it. Without a result file the program therefore
// serves it until another program has fetched it or taken the clipboard, at most 8 seconds.
#pragma once

#include <string>
#include <vector>

namespace orbenta {

inline constexpr int ObStartReplyWaitMs = 8000;

int RunObStart(int& Argc, char** Argv);

}  // namespace orbenta
