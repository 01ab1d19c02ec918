// The main program.
#include "app/core/ProgramEntry.h"
#include "app/core/StorageServices.h"
#include "app/mainwindow/MainWindowRun.h"

int main(int argc, char** argv)
{
    orbenta::HoldTerminateSignal();
    orbenta::InstallStorageServices();
    return orbenta::RunProgram(argc, argv, orbenta::MainWindowProgramRun());
}
