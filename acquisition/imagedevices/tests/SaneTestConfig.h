// SANE's configuration for the tests: a folder of the test program's own that enables only SANE's
// test scanner, so that no test reaches the system's scanners or their configuration. SANE reads
// the folder's name once per process, so every test of the program shares it; each test may
// write its own options for the test scanner.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/tests/TestSupport.h"

namespace orbenta::testing {

// Enables the test scanners "test:0" and "test:1" with the given mode and test picture, small
// pictures at 25 dots per inch; the folder.
inline std::filesystem::path UseTestScanners(const std::string& Mode = "Gray", const std::string& Picture = "Grid")
{
    static testing_support::TTempFolder config("sane");
    // The backend stays loaded after SANE lets it go, so that a leak report can name its frames
    // (tests/LsanDeviceLibraries.cpp).
    static void* const pinned = dlopen(OB_SANE_TEST_BACKEND, RTLD_NOW | RTLD_NODELETE);
    (void)pinned;
    config.WriteFile("dll.conf", "test\n");
    config.WriteFile("test.conf", "number_of_devices 2\nmode " + Mode + "\ndepth 8\nresolution 25\n"
                                  "test-picture \"" + Picture + "\"\nbr_x 20.0\nbr_y 15.0\n");
    setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
    return config.Path();
}

}  // namespace orbenta::testing
