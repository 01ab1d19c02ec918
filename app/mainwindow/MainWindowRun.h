// The main program's run: the window-bound core, then the Qt application with the main window
// until the window closes or the process is asked to end (SIGTERM closes it as the user would).
#pragma once

#include "app/core/ProgramEntry.h"

namespace orbenta {

// Holds SIGTERM for the run's own handling: called first in main, before any thread exists, so
// that no thread (the database engine installs its own handlers) takes the signal instead.
void HoldTerminateSignal();

TProgramRun MainWindowProgramRun();

}  // namespace orbenta
