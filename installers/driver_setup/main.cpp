// DbDriverSetupTool: installs on a workstation the database client components the practice's
// database kind needs, silently for installation scripts or through its wizard.
#include <unistd.h>

#include <QApplication>

#include <string>
#include <vector>

#include "installers/DbSetupTool/DbSetupApp.h"
#include "installers/driver_setup/CommandLinePars.h"
#include "installers/driver_setup/DriverSetupProgram.h"
#include "installers/driver_setup/SetupForm.h"
#include "platform/ui/MessageBoxProvider.h"

using namespace orbenta;

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A silent run needs no display.
    const bool silent = TCommandLinePars(args).Find("Silent").has_value();
    TDriverSetupEnvironment environment;
    environment.Console = ::isatty(STDOUT_FILENO) == 1;
    StartDbSetupTool();
    if (silent) return RunDriverSetup(args, environment);
    QApplication application(argc, argv);
    InstallQtMessageDialogProvider();
    environment.RunWizard = [&](const TDriverSetupWizardArgs& Args, TDriverSetupLog& Log) {
        return RunSetupWizard(Args, environment.Tools, Log);
    };
    return RunDriverSetup(args, environment);
}
