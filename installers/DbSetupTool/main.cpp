// DbSetupTool: the database installer an administrator runs on the server of a practice, to
// choose the practice's shared folder and database kind, create or upgrade the database and
// record it where the programs of the practice find it.
#include <QApplication>

#include "installers/DbSetupTool/DbSetupApp.h"
#include "platform/ui/MessageBoxProvider.h"

using namespace orbenta;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InstallQtMessageDialogProvider();
    StartDbSetupTool();
    TServerInstallForm form(DbSetupToolSetup(QCoreApplication::applicationDirPath().toStdString()));
    form.show();
    return application.exec();
}
