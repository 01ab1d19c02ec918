// Installs one instance through the administration layer, as the user who runs it, with the
// given places and no reachable bus (so the manager is reached through systemctl):
//   ob_InstallAsUser <unit config folder> <settings root> <instance> <port> <shared folder> <display name>
// Prints the error and ends with 1 when the install fails.
#include <cstdio>
#include <string>

#include <QtCore/QCoreApplication>

#include "replication/admin/ServiceInstanceAdmin.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 7) return 2;
    orbenta::TServiceAdminPaths paths;
    paths.UnitConfigFolder = argv[1];
    paths.SettingsRoot = argv[2];
    orbenta::TServiceInstanceAdmin admin(paths, "unix:path=/nonexistent/bus");
    orbenta::TReplicationSvrInst instance;
    instance.InstanceName = argv[3];
    instance.Port = std::stoi(argv[4]);
    instance.SharedFolder = argv[5];
    instance.DisplayName = argv[6];
    std::string error;
    if (admin.InstallInstance(instance, error)) return 0;
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}
