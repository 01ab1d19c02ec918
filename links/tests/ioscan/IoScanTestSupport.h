// The fake scanner launcher of the tests, installed in a test folder of its own, xmllint's reading
// of the order files, and a scoped program search path.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {

// The fake launcher copied to <folder>/launcher/DentalLauncher; it records its working folder and
// arguments in <folder>/launcher.record (OB_FAKE_LAUNCHER_RECORD, set while the object lives). It
// is a listed program of the administrator's list in <folder>/etc while the object lives.
class TFakeIoScanLauncher {
public:
    explicit TFakeIoScanLauncher(const testing_support::TTempFolder& Folder)
        : folder_((Folder.Path() / "launcher").string()),
          record_(Folder.PathOf("launcher.record")),
          programs_(Folder.PathOf("etc"), {{"DentalLauncher", "\"" + Program() + "\""}})
    {
        std::filesystem::create_directory(folder_);
        std::filesystem::copy_file(OB_FAKE_IOSCAN_LAUNCHER, Program());
        ::setenv("OB_FAKE_LAUNCHER_RECORD", record_.c_str(), 1);
    }
    ~TFakeIoScanLauncher() { ::unsetenv("OB_FAKE_LAUNCHER_RECORD"); }

    std::string Program() const { return folder_ + "/DentalLauncher"; }
    // Lists another program as well.
    void Allow(const std::string& Path) { programs_.Allow(Path); }
    std::string Folder() const { return folder_; }
    bool Started() const { return std::filesystem::exists(record_); }

    // The arguments of the launcher's start, once its record is there (a failure after 20 s).
    std::vector<std::string> WaitForArguments()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Started() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::vector<std::string> lines;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (lines.empty()) {
            ADD_FAILURE() << "the launcher did not start";
            return {};
        }
        workingFolder_ = lines.front().substr(4);
        lines.erase(lines.begin());
        std::filesystem::remove(record_);
        return lines;
    }
    // The working folder of the last start that WaitForArguments read.
    std::string WorkingFolder() const { return workingFolder_; }

private:
    std::string folder_;
    std::string record_;
    testing_support::TScopedProgramList programs_;
    std::string workingFolder_;
};

// What xmllint finds at an XPath of the file (without the line end newer versions add), with its
// exit code.
inline testing_support::TToolResult IoScanXPath(const std::string& File, const std::string& Path)
{
    testing_support::TToolResult result = testing_support::RunToolCapture({OB_XMLLINT, "--xpath", Path, File});
    if (!result.Output.empty() && result.Output.back() == '\n') result.Output.pop_back();
    return result;
}

// The program search path set to Folder while the object lives.
class TScopedIoScanSearchPath {
public:
    explicit TScopedIoScanSearchPath(const std::string& Folder)
    {
        if (const char* path = ::getenv("PATH")) saved_ = path, had_ = true;
        ::setenv("PATH", Folder.c_str(), 1);
    }
    ~TScopedIoScanSearchPath()
    {
        if (had_)
            ::setenv("PATH", saved_.c_str(), 1);
        else
            ::unsetenv("PATH");
    }

private:
    std::string saved_;
    bool had_ = false;
};

}  // namespace orbenta
