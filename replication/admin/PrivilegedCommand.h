// Running the system's tools for the administration: by absolute path, never through a shell,
// and through pkexec (polkit asks the user) when they must run as root and the caller is not.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

OB_DECLARE_EXCEPTION(ECommandError, Exception);

// A call may wait while polkit asks the user for a password.
inline constexpr int PolkitCallTimeOutMs = 120000;

// "/usr/bin/pkexec" (a test build's stand-in in its test programs).
std::string PkexecProgram();

// Runs program with arguments (as root when asRoot: through pkexec unless this process is root)
// and waits for it, up to the time polkit may take to ask. Its standard output; ECommandError
// with its error output (or failureText when it gave none) when it cannot start or fails.
std::string RunCommand(const std::string& program, const std::vector<std::string>& arguments, bool asRoot,
                       const std::string& failureText);

// Runs the administration's file helper (the trusted one of this installation) as root with
// arguments; ECommandError with the helper's message when it refuses or fails.
void RunAdminHelper(const std::vector<std::string>& arguments);

}  // namespace orbenta
