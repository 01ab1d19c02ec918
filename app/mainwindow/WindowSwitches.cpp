/*
 * Turns command-line arguments into start flags of the global data: each known switch sets its
 * flag, and a conflict between two of them is settled after the last argument.
 */
#include "app/mainwindow/WindowSwitches.h"

#include "platform/rtl/SysUtils.h"

namespace orbenta {

void ScanWindowSwitches(const std::vector<std::string>& Args, TGd& Data)
{
    for (const std::string& arg : Args) {
        if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) continue;
        const std::string name = LowerCase(arg.substr(1));
        if (name == "replicationserver")
            Data.ReplicationServerStart = true;
        else if (name == "dde" || name.starts_with("link:"))
            Data.LinkedMode = true;
        else if (name.starts_with("skipdbcheck"))
            Data.SkipDatabaseCheck = true;
    }
    // Tested after the loop so that the order of the switches does not matter.
    if (Data.ReplicationServerStart && Data.LinkedMode) Data.LinkedMode = false;
}

}  // namespace orbenta
