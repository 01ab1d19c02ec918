// ObReplicationAdminHelper: writes or removes an instance's drop-in and settings as root, for an
// administration run by a user who is not (started through pkexec). It takes one operation with
// its arguments, checks them again itself and refuses anything else; its places are the
// system's, never its caller's.
//   ObReplicationAdminHelper write-instance <instance> <port> <shared folder> <display name>
//   ObReplicationAdminHelper remove-instance <unit> <instance>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "replication/admin/InstanceFiles.h"
#include "replication/admin/TestBuildPaths.h"

int main(int argc, char** argv)
{
    using namespace orbenta;
    TServiceAdminPaths paths;
    if (ObAdminTestPath != nullptr)
        if (const char* root = ObAdminTestPath("root"); root != nullptr) {
            paths.UnitConfigFolder = root + paths.UnitConfigFolder;
            paths.SettingsRoot = root + paths.SettingsRoot;
        }
    try {
        RunInstanceFilesOperation(paths, std::vector<std::string>(argv + 1, argv + argc));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
