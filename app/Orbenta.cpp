// The main program.
#include "app/core/ProgramEntry.h"
#include "app/core/StorageServices.h"

int main(int argc, char** argv)
{
    orbenta::InstallStorageServices();
    return orbenta::RunProgram(argc, argv);
}
