/*
 * Turns a selector into a command line taken from one of two ini lists. TrustedProgramCommand
 * reads the administrator's list, then the user's, through ReadProgramList and searches each with
 * FindIn; the UseTrustedProgram overloads put the result into the caller's command. Nothing is
 * cached, so a changed list counts from the next call. Reasons for refusing a list are gathered
 * along the way and shown only when no entry was found.
 */
#include "foundation/system/TrustedPrograms.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

const char* const ProgramsSection = "Programs";
// A list of programs is a few lines; anything far larger is not one.
constexpr int64_t MaxListBytes = 1 << 20;

struct TListedProgram {
    std::string Name;
    TProcessCommand Command;
};

// The entries of one list; a missing file has none. Refused: Problem says why.
std::vector<TListedProgram> ReadProgramList(const std::string& File, const char* Kind, bool OwnFileOnly,
                                            std::string& Problem)
{
    std::vector<TListedProgram> entries;
    struct stat st {};
    // lstat looks at the name itself, so a link whose target is gone does not pass for a missing
    // list but goes on to the checked open.
    if (File.empty() || (::lstat(File.c_str(), &st) != 0 && errno == ENOENT)) return entries;
    std::string refused;
    TUniqueFd fd(OpenTrustedProgramFile(File, Kind, refused));
    if (!fd.Valid()) {
        Problem += "\r\n" + refused;
        return entries;
    }
    // Asks the open descriptor, not the path, so the owner checked is that of the very file read
    // below, even if the name is replaced meanwhile.
    if (OwnFileOnly && (::fstat(fd.Get(), &st) != 0 || st.st_uid != ::geteuid())) {
        Problem += "\r\nthe " + std::string(Kind) + " " + File + " is refused: it does not belong to this user";
        return entries;
    }
    std::string content;
    if (const int error = ReadAllBytes(fd.Get(), MaxListBytes, content)) {
        Problem += "\r\nthe " + std::string(Kind) + " " + File + " cannot be read: " + std::strerror(error);
        return entries;
    }
    try {
        const TMemIniFile ini(File, content);
        TStringList lines;
        ini.ReadSectionValues(ProgramsSection, lines);
        for (int i = 0; i < lines.Count(); ++i) {
            TProcessCommand command = TProcessCommand::FromCommandLine(lines.ValueFromIndex(i));
            // A bare name would be looked up in PATH, which the user's environment chooses.
            if (command.Program.empty() || command.Program.front() != '/') continue;
            entries.push_back({lines.Names(i), std::move(command)});
        }
    } catch (const std::exception& e) {
        Problem += "\r\nthe " + std::string(Kind) + " " + File + " cannot be read: " + e.what();
    }
    return entries;
}

std::optional<TProcessCommand> FindIn(const std::vector<TListedProgram>& Entries, const std::string& Selector)
{
    // Names are tried over the whole list before any path, so an entry named like the selector
    // wins even over an earlier one with that path. Among equal names the first wins.
    for (const TListedProgram& entry : Entries)
        if (SameText(entry.Name, Selector)) return entry.Command;
    for (const TListedProgram& entry : Entries)
        if (entry.Command.Program == Selector) return entry.Command;
    return std::nullopt;
}

std::string UserListFile()
{
    // A missing settings manager or a failing one gives an empty name, which ReadProgramList takes
    // as a list without entries.
    try {
        return ObSettingsMgr != nullptr ? ObSettingsMgr->GetUserIniFileName() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

std::string ProgramAllowListFile() { return SystemFolderPath(TSystemFolder::AdminConfig) + "/programs.allow"; }

std::optional<TProcessCommand> TrustedProgramCommand(const std::string& Selector, std::string& Problem)
{
    Problem.clear();
    std::string refused;
    if (!Selector.empty()) {
        const std::string adminList = ProgramAllowListFile();
        // A refused administrator's list does not end the search: its reason is added to refused
        // and the user's list is still asked.
        if (auto found = FindIn(ReadProgramList(adminList, "program list", false, refused), Selector)) return found;
        if (auto found = FindIn(ReadProgramList(UserListFile(), "settings file", true, refused), Selector)) return found;
    }
    Problem = "The program \"" + Selector + "\" is not started: it is neither on the administrator's list of programs (" +
              ProgramAllowListFile() + ") nor among the programs of your own settings (section [" + ProgramsSection +
              "] of " + (UserListFile().empty() ? std::string("your settings file") : UserListFile()) + ")." + refused;
    return std::nullopt;
}

bool UseTrustedProgram(TProcessCommand& Command, std::string& Problem)
{
    std::optional<TProcessCommand> listed = TrustedProgramCommand(Command.Program, Problem);
    if (!listed) return false;
    // With the listed arguments "--new-instance" and the caller's "a.png" the program gets
    // "--new-instance a.png". Command is overwritten only after its own arguments have been
    // copied.
    listed->Arguments.insert(listed->Arguments.end(), Command.Arguments.begin(), Command.Arguments.end());
    Command = std::move(*listed);
    return true;
}

bool UseTrustedProgram(TProcessCommand& Command)
{
    std::string problem;
    if (UseTrustedProgram(Command, problem)) return true;
    ShowErrorMsg(problem);
    return false;
}

}  // namespace orbenta
