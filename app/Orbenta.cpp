// The main program.
#include "app/core/ProgramEntry.h"
#include "app/core/StorageServices.h"
#include "app/mainwindow/MainWindowRun.h"
#include "links/vdds/VddsLink.h"

int main(int argc, char** argv)
{
    orbenta::HoldTerminateSignal();
    orbenta::InstallStorageServices();
    orbenta::InstallVddsLink();
    return orbenta::RunProgram(argc, argv, orbenta::MainWindowProgramRun());
}
