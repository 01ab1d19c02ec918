// The data folder of the outside communication program, found from the "NetUse.dat" that a
// running stand-in holds open: a copy of the shell named "Exquise.exe" that opens the file, says
// so and waits for its input to end.
#include "exchange/export/ExternalComProgramsCfg.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/system/Processes.h"
#include "platform/rtl/Exceptions.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

// The stand-in, started with Script; it runs until it is let go.
class TExquiseStandIn {
public:
    TExquiseStandIn(const std::string& Folder, const std::string& Script)
    {
        const std::string program = Folder + "/Exquise.exe";
        fs::copy_file("/bin/sh", program, fs::copy_options::overwrite_existing);
        fs::permissions(program, fs::perms::owner_all);
        int input[2] = {-1, -1};
        int output[2] = {-1, -1};
        EXPECT_EQ(0, ::pipe2(input, O_CLOEXEC));
        EXPECT_EQ(0, ::pipe2(output, O_CLOEXEC));
        TProcessCommand command;
        command.Program = program;
        command.Arguments = {"-c", Script + "; echo ready; read line"};
        TSpawnStreams streams;
        streams.Input = input[0];
        streams.Output = output[1];
        EXPECT_EQ(0, SpawnProcess(command, Folder, streams, pid_));
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
        // Ready once it said so; a stand-in that fails ends its output instead.
        pollfd ready{output_, POLLIN, 0};
        EXPECT_EQ(1, ::poll(&ready, 1, 30000)) << "the stand-in did not start";
        char said[6] = {};
        EXPECT_EQ(5, ::read(output_, said, 5));
        EXPECT_EQ(std::string("ready"), said);
    }
    ~TExquiseStandIn()
    {
        ::close(input_);
        ::close(output_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    uint32_t Pid() const { return uint32_t(pid_); }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

class ExquiseDataFolderTest : public ::testing::Test {
protected:
    testing_support::TTempFolder temp{"exquise"};
    const std::string data = temp.Path().string() + "/Exquise data";
    void SetUp() override { fs::create_directories(data); }
};

TEST_F(ExquiseDataFolderTest, TheFolderOfTheOpenNetUseFileIsTheDataFolder)
{
    testing_support::WriteWholeFile(data + "/NETUSE.DAT", "x");
    testing_support::WriteWholeFile(data + "/NetUse.dat.old", "x");
    testing_support::WriteWholeFile(temp.Path().string() + "/OldNetUse.dat", "x");
    // Files that only look alike are opened first.
    const TExquiseStandIn standIn(temp.Path().string(), "exec 3<'" + data + "/NetUse.dat.old' 4<'" + temp.Path().string() +
                                                   "/OldNetUse.dat' 5<'" + data + "/NETUSE.DAT'");
    uint32_t found = 0;
    ASSERT_TRUE(FindExquiseProcess(found));
    EXPECT_EQ(standIn.Pid(), found);
    EXPECT_EQ(data, FindExquiseDataFolder(found));
}

TEST_F(ExquiseDataFolderTest, AProgramWithoutTheFileGivesNoFolderAndAGoneOneRaises)
{
    testing_support::WriteWholeFile(data + "/other.dat", "x");
    uint32_t gone = 0;
    {
        const TExquiseStandIn standIn(temp.Path().string(), "exec 3<'" + data + "/other.dat'");
        EXPECT_EQ("", FindExquiseDataFolder(standIn.Pid()));
        gone = standIn.Pid();
    }
    uint32_t found = 0;
    EXPECT_FALSE(FindExquiseProcess(found)) << "the stand-in has ended";
    try {
        FindExquiseDataFolder(gone);
        ADD_FAILURE() << "a process that ended raises";
    } catch (const Exception& error) {
        EXPECT_EQ(0u, error.Message.rfind("Failed to connect to Exquise process: ", 0)) << error.Message;
    }
}

}  // namespace
}  // namespace orbenta
