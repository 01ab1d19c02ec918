// A second workstation for the tests: loads an X-ray module library through the program's loader
// and opens a device connection of it, as the program does when an acquisition starts.
//
//   mx_lock_holder <module library> <device ID> <lock folder> <workplace name>
//
// Prints "locked" once the connection is open (its lock held), or "busy:<message>" with the
// message box the module showed, and exit code 1. While it holds the lock it waits until its
// standard input ends, then closes the connection, prints "released" and exits with 0.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "acquisition/loader/MxLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

using namespace orbenta;

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: mx_lock_holder <module library> <device ID> <lock folder> <workplace name>\n";
        return 2;
    }
    MxTest::TRecordingLink link;
    link.LockFolder = argv[3];
    link.WorkplaceName = argv[4];
    MxTest::TRecordingHost host;
    TMxLibrary library;
    std::string errors;
    int32_t version = 0;
    if (!library.Load(argv[1], &link, &link, errors, version)) {
        std::cout << "load failed:" << errors << std::endl;
        return 2;
    }
    std::string error;
    IntfPtr<IXRayModule> module = library.CreateModule(&host, error);
    if (!module || !module->OpenModule()) {
        std::cout << "no module:" << error << std::endl;
        return 2;
    }
    IntfPtr<IXrayDeviceInstance> instance = module->CreateDeviceInstance(argv[2]);
    IntfPtr<IXRayDeviceInfo> connection = instance ? instance->GetDeviceInfo() : nullptr;
    if (!connection) {
        std::cout << "no connection" << std::endl;
        return 2;
    }
    instance->Activate();
    if (!connection->OpenConnection()) {
        std::cout << "busy:" << (link.Messages.empty() ? std::string() : link.Messages.back()) << std::endl;
        return 1;
    }
    std::cout << "locked" << std::endl;
    for (char c; ::read(0, &c, 1) > 0;) {
    }
    connection->CloseConnection(false);
    std::cout << "released" << std::endl;
    instance.reset();
    connection.reset();
    module.reset();
    library.Unload();
    return 0;
}
