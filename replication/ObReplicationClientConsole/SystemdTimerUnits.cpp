/*
 * Builds the text of a systemd service and of a timer with the same base name, by which the timer
 * finds its service, and writes or removes the two files. The effective user decides on folder and
 * account. The caller looks both up and passes them in, so the writing and removing work on any
 * folder.
 */
#include "replication/ObReplicationClientConsole/SystemdTimerUnits.h"

#include <unistd.h>

#include <filesystem>

#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"

namespace orbenta {

namespace {

// One word of a command line as the service manager reads it: in double quotes, with the
// characters that quoting, variables and specifiers give a meaning escaped.
std::string UnitWord(const std::string& word)
{
    // The word a"50%$x becomes "a\"50%%$$x". Blanks need no escape, as the quotes keep the word
    // together.
    std::string quoted = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        if (c == '$') quoted += '$';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ServiceUnit(const std::string& program, const std::vector<std::string>& arguments, const std::string& user)
{
    std::string command = UnitWord(program);
    // Each argument is quoted by itself, so a path with blanks stays one argument.
    for (const std::string& argument : arguments) command += " " + UnitWord(argument);
    std::string unit = "[Unit]\n"
                       "Description=Orbenta replication client\n"
                       "\n"
                       "[Service]\n"
                       "Type=oneshot\n"
                       "ExecStart=" + command + "\n";
    // A system service would otherwise run as root.
    if (!user.empty())
        unit += "User=" + user + "\n"
                "Group=" + user + "\n"
                "StateDirectory=" + user + "\n"
                "NoNewPrivileges=yes\n";
    return unit;
}

std::string TimerUnit()
{
    return "[Unit]\n"
           "Description=Orbenta replication client, every hour\n"
           "\n"
           "[Timer]\n"
           "OnCalendar=hourly\n"
           "Persistent=true\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

std::string UnitFile(const std::string& folder, const char* kind)
{
    return folder + "/" + ReplicationClientUnitName + "." + kind;
}

}  // namespace

std::string ReplicationClientUnitFolder()
{
    if (::geteuid() == 0) return "/etc/systemd/system";
    return SystemFolderPath(TSystemFolder::UserConfig) + "/systemd/user";
}

// Tests the same condition as ReplicationClientUnitFolder; the two must agree, or a user's own
// unit would name an account.
std::string ReplicationClientUnitUser() { return ::geteuid() == 0 ? ReplicationClientServiceUser : ""; }

void InstallReplicationClientUnits(const std::string& folder, const std::string& program,
                                   const std::vector<std::string>& arguments, const std::string& user)
{
    std::error_code error;
    // A folder that already exists is no error.
    std::filesystem::create_directories(folder, error);
    if (error) throw Exception(Format("Cannot create the folder %s: %s", folder, error.message()));
    // The service comes first: if a write fails, no new timer is left without its service.
    WriteFileSafely(UnitFile(folder, "service"), ServiceUnit(program, arguments, user));
    WriteFileSafely(UnitFile(folder, "timer"), TimerUnit());
}

void UnInstallReplicationClientUnits(const std::string& folder)
{
    // The reverse order, for the same reason. A file that is not there sets no error, so a
    // repeated uninstall succeeds.
    for (const char* kind : {"timer", "service"}) {
        std::error_code error;
        std::filesystem::remove(UnitFile(folder, kind), error);
        if (error) throw Exception(Format("Cannot remove %s: %s", UnitFile(folder, kind), error.message()));
    }
}

}  // namespace orbenta
