// Runs an outside command-line tool and collects what it prints, line by line.
//
// The program is started from its path or bare name (looked up in PATH) with an argument vector,
// never through a shell. Its standard output and standard error both go to one pipe that is read
// while it runs; its standard input is /dev/null, so a tool that asks a question reads an end of
// file instead of waiting for an answer that never comes.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "foundation/system/Processes.h"
#include "installers/common/ScriptOutputStrings.h"

namespace orbenta {

// Set (from any thread) to stop a running tool's reading and waiting: the run then returns false
// and the tool is left to itself.
extern std::atomic<bool> ConsoleRunAbort;

// The bytes the environment pairs may take, each "NAME=value" with its terminator.
inline constexpr size_t ConsoleEnvironmentLimit = 500;

// Runs Command in Folder (the caller's folder when empty) and waits for its end, keeping the user
// interface alive; true when it ended with exit code 0. Every line it prints goes to Output; the
// runner collects into a list of its own without one, and then shows that output in an error box
// when the run fails. Environment pairs are added to this process's environment, replacing
// variables of the same name. A program that cannot be started is logged and gives false; pairs
// that do not fit ConsoleEnvironmentLimit are refused before the start. Raises only when the pipe
// cannot be made.
bool RunConsoleProgram(const TProcessCommand& Command, const std::string& Folder,
                       const std::vector<std::pair<std::string, std::string>>* Environment,
                       TScriptOutputStrings* Output);

}  // namespace orbenta
