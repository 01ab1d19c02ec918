// The data folder of the outside communication program, found from the "NetUse.dat" that a
// running stand-in holds open.
#include "exchange/export/ExternalComProgramsCfg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "exchange/export/tests/ExquiseStandIn.h"
#include "platform/rtl/Exceptions.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

class ExquiseDataFolderTest : public ::testing::Test {
protected:
    const testing_support::TExquiseStandInTurn turn;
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
    const testing_support::TExquiseStandIn standIn(temp.Path().string(), "exec 3<'" + data + "/NetUse.dat.old' 4<'" + temp.Path().string() +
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
        const testing_support::TExquiseStandIn standIn(temp.Path().string(), "exec 3<'" + data + "/other.dat'");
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
