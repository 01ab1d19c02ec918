// The command line that runs a program under test as a user who is not root. Tests run as root
// on the build machines, while the program is made to run as an ordinary user: there the program
// is started through setpriv as a user and group of an id that no account uses (so the password
// database knows no such user: what looks it up there, such as dbus-daemon's check of who
// connects, finds nothing). Either way it starts on an empty home of its own (its XDG folders
// below it), with a temporary folder of the test's choosing and without XDG_RUNTIME_DIR, as on a
// login that gave it none.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orbenta::testing_support {

// Whether the test runs as root, and so starts the program as another user.
inline bool TestRunsAsRoot()
{
    return ::geteuid() == 0;
}

// Who runs the program, and on which folders.
struct TUserRun {
    uid_t User = 0;                     // also the id of the user's own group
    std::optional<gid_t> Group;         // a further group the user is a member of
    std::string Home;                   // empty, theirs (MakeHomeOf)
    std::string Temp;                   // TMPDIR, writable for them
    std::vector<std::string> Settings;  // further NAME=value settings of the environment
};

// Home made where there is none yet, closed to others and, when the test runs as root, User's.
inline bool MakeHomeOf(uid_t User, const std::string& Home)
{
    std::error_code error;
    std::filesystem::create_directories(Home, error);
    if (error) return false;
    if (TestRunsAsRoot() && ::chown(Home.c_str(), User, User) != 0) return false;
    return ::chmod(Home.c_str(), 0700) == 0;
}

struct TCommandLine {
    std::string Program;
    std::vector<std::string> Arguments;
};

// Program with Arguments started as Run.User when the test runs as root (as the test's own user
// otherwise) with Run's folders and settings.
inline TCommandLine CommandAsUser(const TUserRun& Run, const std::string& Program,
                                  const std::vector<std::string>& Arguments = {})
{
    TCommandLine command{"/usr/bin/env", {}};
    if (TestRunsAsRoot()) {
        const std::string user = std::to_string(Run.User);
        command = {"/usr/bin/setpriv",
                   {"--reuid=" + user, "--regid=" + user,
                    Run.Group ? "--groups=" + std::to_string(*Run.Group) : std::string("--clear-groups"), "--",
                    "/usr/bin/env"}};
    }
    for (const std::string& setting :
         {std::string("-u"), std::string("XDG_RUNTIME_DIR"), "HOME=" + Run.Home, "XDG_CONFIG_HOME=" + Run.Home + "/config",
          "XDG_DATA_HOME=" + Run.Home + "/data", "XDG_CACHE_HOME=" + Run.Home + "/cache", "TMPDIR=" + Run.Temp})
        command.Arguments.push_back(setting);
    command.Arguments.insert(command.Arguments.end(), Run.Settings.begin(), Run.Settings.end());
    command.Arguments.push_back(Program);
    command.Arguments.insert(command.Arguments.end(), Arguments.begin(), Arguments.end());
    return command;
}

}  // namespace orbenta::testing_support
