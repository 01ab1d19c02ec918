// Starting a user-defined program of the extensions list: the listed program (TrustedPrograms.h)
// the entry's command line selects, by its name or its path, with the argument vector of its
// parameter template (ExtensionMacros.h), in the entry's start folder. The entry is a database row:
// it never names a program that neither the administrator nor the user listed. The program is not
// waited for.
//
// Degraded here: the start mode and the start monitor of an entry cannot be imposed on another
// program's window, so they are stored and edited but not applied.
#pragma once

#include <string>

#include "foundation/system/Processes.h"

namespace orbenta {

class TExtension;
struct TExtensionMacroSource;

// The program and arguments of Entry. CmdLine is the program's path as it stands (blanks and
// all); a CmdLine that opens with a double quote is read as a command line, its quoted first part
// the program and the rest fixed arguments before the template's.
TProcessCommand UserProgramCommand(const TExtension& Entry, const TExtensionMacroSource& Source);
// StartIn when set, else the folder part of CmdLine; empty (the program's own current folder)
// when CmdLine names no folder.
std::string UserProgramFolder(const TExtension& Entry);

// Starts the listed program Command.Program selects, its fixed arguments before Command's, in
// Folder (empty: the listed program's folder); a program that is not listed or cannot be started
// shows the error "Error starting extension" followed by ":", two line breaks and Entry's Name
// (and, when not listed, two more and the reason), and gives false.
bool StartUserProgram(const TProcessCommand& Command, const std::string& Folder, const TExtension& Entry);

}  // namespace orbenta
