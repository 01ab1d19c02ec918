#include "foundation/system/TrustedPrograms.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::TScopedEnv;
using testing_support::TTempFolder;
using testing_support::WriteWholeFile;

class TrustedProgramsTest : public ::testing::Test {
protected:
    TTempFolder temp{"trusted-programs"};
    TScopedEnv admin{"ORBENTA_ADMIN_CONFIG", temp.PathOf("etc")};

    void SetUp() override { std::filesystem::create_directories(temp.PathOf("etc")); }
    void WriteList(const std::string& Content) { WriteWholeFile(temp.PathOf("etc/programs.allow"), Content); }
};

// Rows choose an entry by its name (any letter case) or by its exact path; the entry's path and
// fixed arguments come first, the caller's arguments after them. Anything else is not started.
TEST_F(TrustedProgramsTest, OnlyListedProgramsAreChosenByNameOrPath)
{
    EXPECT_EQ(temp.PathOf("etc/programs.allow"), ProgramAllowListFile());
    WriteList("[Programs]\r\n"
              "Paint=\"/opt/paint tool/paint\" --new-instance \"-title=A B\"\r\n"
              "Viewer=/usr/bin/viewer\r\n"
              "Relative=bin/viewer\r\n");
    struct Case {
        const char* Selector;
        std::optional<std::vector<std::string>> Expected;  // the program and all arguments
    };
    const Case cases[] = {
        {"Paint", std::vector<std::string>{"/opt/paint tool/paint", "--new-instance", "-title=A B", "x.bmp"}},
        {"paint", std::vector<std::string>{"/opt/paint tool/paint", "--new-instance", "-title=A B", "x.bmp"}},
        {"/usr/bin/viewer", std::vector<std::string>{"/usr/bin/viewer", "x.bmp"}},
        // A bare name would be found through PATH: such an entry is no entry.
        {"Relative", std::nullopt},
        {"bin/viewer", std::nullopt},
        {"/bin/sh", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Selector);
        TProcessCommand command{c.Selector, {"x.bmp"}};
        std::string problem;
        const bool listed = UseTrustedProgram(command, problem);
        ASSERT_EQ(c.Expected.has_value(), listed) << problem;
        if (!listed) {
            EXPECT_EQ(c.Selector, command.Program) << "a refused command stays as it was";
            EXPECT_NE(std::string::npos, problem.find("\"" + std::string(c.Selector) + "\" is not started")) << problem;
            EXPECT_NE(std::string::npos, problem.find(ProgramAllowListFile())) << problem;
            continue;
        }
        std::vector<std::string> all{command.Program};
        all.insert(all.end(), command.Arguments.begin(), command.Arguments.end());
        EXPECT_EQ(*c.Expected, all);
    }
}

// A list that others than root and its owner may change lists nothing, and the refusal says why;
// without a list nothing is listed.
TEST_F(TrustedProgramsTest, AListOthersMayChangeListsNothing)
{
    std::string problem;
    EXPECT_FALSE(TrustedProgramCommand("Viewer", problem));
    WriteList("[Programs]\r\nViewer=/usr/bin/viewer\r\n");
    ASSERT_TRUE(TrustedProgramCommand("Viewer", problem)) << problem;

    ASSERT_EQ(0, ::chmod(temp.PathOf("etc/programs.allow").c_str(), 0664));
    EXPECT_FALSE(TrustedProgramCommand("Viewer", problem));
    EXPECT_NE(std::string::npos, problem.find("can be written by others")) << problem;

    ASSERT_EQ(0, ::chmod(temp.PathOf("etc/programs.allow").c_str(), 0644));
    ASSERT_EQ(0, ::chmod(temp.PathOf("etc").c_str(), 0777));
    EXPECT_FALSE(TrustedProgramCommand("Viewer", problem));
    EXPECT_NE(std::string::npos, problem.find("its folder")) << problem;
    ASSERT_EQ(0, ::chmod(temp.PathOf("etc").c_str(), 0755));
}

}  // namespace
}  // namespace orbenta
