// ObReplicationServerCfg: the replication server manager, the administrator's window onto the
// replication service instances of this computer.
#include <QApplication>

#include <filesystem>

#include "platform/ui/MessageBoxProvider.h"
#include "replication/ObReplicationServerCfg/ServerMgrMainForm.h"

using namespace orbenta;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InstallQtMessageDialogProvider();
    TServerManagerSetup setup;
    setup.ServerProgram =
        (std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "ObReplicationServer").string();
    TServerMgrMainForm form(setup);
    form.show();
    return application.exec();
}
