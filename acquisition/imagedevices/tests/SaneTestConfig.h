// SANE's configuration for the tests: a folder of the test program's own that enables only SANE's
// test scanner, so that no test reaches the system's scanners or their configuration. SANE reads
// the folder's name once per process, so every test of the program shares it; each test may
// write its own options for the test scanner.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/tests/TestSupport.h"

namespace orbenta::testing {

// SANE's test scanner hands its picture over through a reader thread, which the read that ends
// the frame (and sane_cancel) cancels asynchronously. A thread cancelled inside the allocator
// leaves the allocator's lock taken for good: under the address sanitizer, whose allocator locks
// more often, a test then hung. So the tests keep each read small ("read-limit"), which makes the
// frame take many reads, and a test with a progress callback lets the reader end first
// (WaitForThreadCount).

// The test scanner's options: the given mode, test picture and resolution, a picture of 20 by
// 15 mm, reads of at most 64 bytes.
inline std::string TestScannerOptions(const std::string& Mode, const std::string& Picture, int DotsPerInch)
{
    return "number_of_devices 2\nmode " + Mode + "\ndepth 8\nresolution " + std::to_string(DotsPerInch) +
           "\ntest-picture \"" + Picture + "\"\nbr_x 20.0\nbr_y 15.0\nread-limit true\nread-limit-size 64\n";
}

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
    config.WriteFile("test.conf", TestScannerOptions(Mode, Picture, 25));
    setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
    return config.Path();
}

// The threads this process has now.
inline size_t ThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Waits until the process is back to Count threads (at most 30 s: a reader that never ends is
// then left to the test's own checks).
inline void WaitForThreadCount(size_t Count)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ThreadCount() > Count && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// What SANE's own scanning program makes of Device under the configuration Config: its picture as
// PNM, Arguments after the device's. The test fails when the program does not succeed.
inline QByteArray ScanimagePnm(const std::filesystem::path& Config, const std::string& Device,
                               const QStringList& Arguments = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SANE_CONFIG_DIR", QString::fromStdString(Config.string()));
    process.setProcessEnvironment(environment);
    process.start("scanimage", QStringList{"-d", QString::fromStdString(Device), "--format=pnm"} + Arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(0, process.exitCode()) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

}  // namespace orbenta::testing
