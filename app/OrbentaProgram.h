// The main program's whole run, as main calls it: the process set-up, the application object, the
// readers of the image formats and the storage services, then the program with its main window.
#pragma once

#include <functional>

namespace orbenta {

// The process's exit code. WithApplication, when given, runs once the application object exists,
// before the program starts (a test program of the build tree drives the window from there).
int RunOrbentaProgram(int argc, char** argv, const std::function<void()>& WithApplication = {});

}  // namespace orbenta
