// The programs this system may start for a link, a menu entry or a hand-over: only those the
// administrator listed or the user put into her own private settings. Database rows, which every
// client of the practice's database may change, only choose one of them.
//
// Both lists are ini files with a section "Programs" of one key per program: the key is the
// program's name, the value its command line, an absolute path (in double quotes when it holds a
// blank) followed by the program's fixed arguments, e.g.
//     [Programs]
//     Paint="/usr/bin/gimp" --new-instance
// The administrator's list is <admin configuration folder>/programs.allow (/etc/orbenta), read only
// when neither it nor its folder can be written by anyone but root or its owner
// (OpenTrustedProgramFile). The user's own list is the section "Programs" of her ini
// (IObSettingsMgr::GetUserIniFileName), read only when it is hers and nobody else may change it or
// its folder. Each file is read once, from the descriptor that was checked.
#pragma once

#include <optional>
#include <string>

#include "foundation/system/Processes.h"

namespace orbenta {

// <admin configuration folder>/programs.allow.
std::string ProgramAllowListFile();

// The listed program Selector chooses: the entry of that name (letter case ignored) or, for rows
// that hold a program's path, the first entry with exactly that path; the administrator's list is
// asked first. The entry's path and fixed arguments; none with Problem saying why (the selector is
// on neither list, or a list was refused and why).
std::optional<TProcessCommand> TrustedProgramCommand(const std::string& Selector, std::string& Problem);

// Command.Program is taken as a selector: on success it becomes the listed program's path and
// its fixed arguments go before Command's own. False with Problem set, Command unchanged.
bool UseTrustedProgram(TProcessCommand& Command, std::string& Problem);
// The same, showing Problem in an error box when the program is not listed.
bool UseTrustedProgram(TProcessCommand& Command);

}  // namespace orbenta
