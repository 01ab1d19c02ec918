// MAP2W as the installation holds it (the stand-in of the tests in the vendor folder): which
// folders a setting may choose, starting it with its argument vector, finding it among the
// user's processes, and closing it, also when it does not end on request.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wProgram.h"

namespace orbenta::ObDrvAcqActeon {
namespace {

namespace fs = std::filesystem;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;

class Map2wProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // What an aborted run left behind would change which folders exist, so the tree is rebuilt
        // from nothing.
        fs::remove_all(Root());
        fs::create_directories(Root() / "release2");
        fs::create_directories(Root() / "empty");
        // Two copies under one file name, so only the folder can tell the releases apart.
        for (const fs::path& folder : {Root(), Root() / "release2"})
            fs::copy_file(OB_FAKE_MAP2W, folder / Map2wProgramName, fs::copy_options::overwrite_existing);
    }
    // Removes the parent of the SDK folder as well, so whatever else lies below that parent goes
    // too.
    void TearDown() override { fs::remove_all(fs::path(VendorSdkFolder(Map2wSdkName)).parent_path()); }

    static fs::path Root() { return VendorSdkFolder(Map2wSdkName); }

    static std::vector<std::string> WaitForRecord(const std::string& file)
    {
        for (int i = 0; i < 250 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(Map2wProgramTest, SettingChoosesOnlyAnInstalledFolder)
{
    const std::string root = Root().string();
    struct TCase {
        std::string sdkPath;
        std::string program;
        std::string error;
    };
    // The empty setting means the root. "empty" exists, so its error names the missing program,
    // while the last four fail as folders and are quoted as given. "release2/../../.." starts in a
    // valid folder but ends two levels above the root.
    const TCase cases[] = {
        {"", root + "/MAP2W", ""},
        {"release2", root + "/release2/MAP2W", ""},
        {root + "/release2", root + "/release2/MAP2W", ""},
        {"empty", "", "Acteon PSPIX-2 SDK does not exist: " + root + "/empty/MAP2W"},
        {"missing", "", "Acteon PSPIX-2 SDK directory does not exist: missing"},
        {"/usr/bin", "", "Acteon PSPIX-2 SDK directory does not exist: /usr/bin"},
        {"../..", "", "Acteon PSPIX-2 SDK directory does not exist: ../.."},
        {"release2/../../..", "", "Acteon PSPIX-2 SDK directory does not exist: release2/../../.."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sdkPath);
        std::string error;
        EXPECT_EQ(LocateMap2w(c.sdkPath, error), c.program);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(Map2wProgramTest, MissingProgramIsNamed)
{
    // The copy in release2 stays, so this also shows that the empty setting does not fall back to
    // it.
    fs::remove(Root() / Map2wProgramName);
    std::string error;
    EXPECT_EQ(LocateMap2w("", error), "");
    EXPECT_EQ(error, "Acteon PSPIX-2 SDK not found (" + Root().string() +
                         "/MAP2W).\r\n\r\nThe Acteon SDK must be installed before you can used PSPIX-2.");
}

TEST_F(Map2wProgramTest, StartedWithItsArgumentsFoundAndClosed)
{
    const TTempFolder scratch("acteon-run");
    const std::string record = scratch.PathOf("argv");
    const TScopedEnv recordEnv("FAKE_MAP2W_RECORD", record);
    std::string error;
    const std::string program = LocateMap2w("", error);
    // With nothing running beforehand, the process found later must be the one launched here.
    ASSERT_EQ(FindRunningMap2w(program), 0);
    // A shell would split or expand these at the spaces, the semicolon and the tilde; each must
    // arrive as one argument.
    const std::vector<std::string> arguments = {"/image_path", "/home/a b/x/", "/patient", "Ann Bo; rm -rf ~"};
    pid_t pid = 0;
    ASSERT_EQ(LaunchMap2w(program, arguments, pid), "");
    EXPECT_EQ(WaitForRecord(record), arguments);
    EXPECT_NE(pid, 0);
    EXPECT_EQ(FindRunningMap2w(program), pid);
    // The same program of another release is not this one.
    EXPECT_EQ(FindRunningMap2w((Root() / "release2" / Map2wProgramName).string()), 0);

    std::vector<std::string> log;
    CloseMap2w(program, [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(log, (std::vector<std::string>{"Sending close message", "MAP2W closed"}));
    EXPECT_EQ(FindRunningMap2w(program), 0);
}

TEST_F(Map2wProgramTest, ProgramThatIgnoresTheRequestIsKilled)
{
    const TTempFolder scratch("acteon-run");
    const std::string record = scratch.PathOf("argv");
    const TScopedEnv recordEnv("FAKE_MAP2W_RECORD", record);
    const TScopedEnv ignoreEnv("FAKE_MAP2W_IGNORE_TERM", "1");
    std::string error;
    const std::string program = LocateMap2w("", error);
    pid_t pid = 0;
    ASSERT_EQ(LaunchMap2w(program, {"/image_path", "/x/"}, pid), "");
    ASSERT_FALSE(WaitForRecord(record).empty());  // its signal handling is set by now

    std::vector<std::string> log;
    CloseMap2w(program, [&](const std::string& line) { log.push_back(line); }, {200, 300});
    // The middle line must carry the launched pid, and "MAP2W closed" must not appear after a
    // kill.
    EXPECT_EQ(log, (std::vector<std::string>{"Sending close message",
                                             "MAP2W running (Pid=" + std::to_string(pid) + ") ==> try to close",
                                             "Process killed"}));
    EXPECT_EQ(FindRunningMap2w(program), 0);
}

TEST_F(Map2wProgramTest, NothingToCloseWhenNotRunning)
{
    std::string error;
    std::vector<std::string> log;
    // The program is installed and its path valid, so the empty log comes from no process being
    // found.
    CloseMap2w(LocateMap2w("", error), [&](const std::string& line) { log.push_back(line); });
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace orbenta::ObDrvAcqActeon
