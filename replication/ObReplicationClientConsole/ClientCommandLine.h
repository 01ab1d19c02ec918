// The console replication client's command line. An argument that starts with "-" or "/" is an
// option, named without regard to case: Install, UnInstall, Profile=<name>, CfgFn=<file>; other
// arguments are passed over.
#pragma once

#include <string>
#include <vector>

namespace orbenta {

struct TClientCommandLine {
    enum class TAction { Run, Install, UnInstall, Fail };
    TAction Action = TAction::Run;
    std::string ProfileName = "ObReplicationClient";
    // Empty: the profile's stored settings.
    std::string ConfigFile;
    // What the reading printed, one entry per line, in order.
    std::vector<std::string> Lines;
};

// Reads the arguments (without the program's name). Install and UnInstall end the reading; an
// empty profile name or a configuration file that does not exist ends it with Fail. A profile
// name is made safe as a folder name (* / : < > ? \ and | become "_", trailing blanks are cut).
TClientCommandLine ReadClientCommandLine(const std::vector<std::string>& arguments);

}  // namespace orbenta
