/*
 * Turns an extension entry into a program with an argument vector, picks its start folder and
 * launches it. UserProgramFolder builds the same command as UserProgramCommand to find the
 * program's path. StartUserProgram passes a copy of the command through UseTrustedProgram, and
 * only what that accepts reaches StartProcess.
 */
#include "links/programs/UserProgram.h"

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/TrustedPrograms.h"
#include "links/programs/ExtensionMacros.h"
#include "links/programs/Extensions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

TProcessCommand UserProgramCommand(const TExtension& Entry, const TExtensionMacroSource& Source)
{
    TProcessCommand command;
    if (!Entry.CmdLine.empty() && Entry.CmdLine.front() == '"')
        command = TProcessCommand::FromCommandLine(Entry.CmdLine);
    else
        command.Program = Entry.CmdLine;
    for (std::string& argument : ExtensionArguments(Entry.Parameters, Source))
        command.Arguments.push_back(std::move(argument));
    return command;
}

std::string UserProgramFolder(const TExtension& Entry)
{
    if (!Entry.StartIn.empty()) return Entry.StartIn;
    // The macro source only feeds the arguments, so an empty one is enough to get the program's
    // path.
    return ExtractFilePath(UserProgramCommand(Entry, {}).Program);
}

bool StartUserProgram(const TProcessCommand& Command, const std::string& Folder, const TExtension& Entry)
{
    // UseTrustedProgram may change the command it is given, so it works on a copy and the caller's
    // stays as it was.
    TProcessCommand listed = Command;
    std::string problem;
    if (!UseTrustedProgram(listed, problem)) {
        ShowErrorMsg(GetLangStr(810) + ":\r\n\r\n" + Entry.Name + "\r\n\r\n" + problem);
        return false;
    }
    if (StartProcess(listed, Folder.empty() ? ExtractFilePath(listed.Program) : Folder) == 0) return true;
    ShowErrorMsg(GetLangStr(810) + ":\r\n\r\n" + Entry.Name);
    return false;
}

}  // namespace orbenta
