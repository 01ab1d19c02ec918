// Places the test programs of a build tree give the administration instead of the system's: the
// privilege tool's stand-in ("pkexec") and a root prefix the file helper writes below ("root").
// Defined only by those programs (tests/TestBuildPaths.cpp); the installed programs leave it
// undefined (weak: its address is null), so that nothing they read can redirect them.
#pragma once

extern "C" const char* ObAdminTestPath(const char* Name) __attribute__((weak));
