// Link texts and parameter files as practice programs write them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "links/command/LinkCommand.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

TEST(LinkCommandTest, TextsAreSplitIntoCommandAndFields)
{
    const auto command = ParseLinkText("%OBCMD%=OpenPat|50~1|100~K12|101~A~B|101~Anna|0100~x|102~Smith");
    ASSERT_TRUE(command);
    EXPECT_EQ("openpat", command->Name);
    EXPECT_EQ("1", GetLinkField(command->Fields, 50));
    EXPECT_EQ("K12", GetLinkPatientId(command->Fields));
    EXPECT_EQ("Anna", GetLinkField(command->Fields, 101));  // the later of two
    EXPECT_EQ("Smith", GetLinkField(command->Fields, 102));
    EXPECT_EQ(1u, command->Fields.count("0100"));

    // A code that is no number ends the fields; those before it stay.
    const auto cut = ParseLinkText("%%OBCMD%%=newpat|100~7|x~1|101~lost");
    ASSERT_TRUE(cut);
    EXPECT_EQ("7", GetLinkField(cut->Fields, 100));
    EXPECT_EQ("", GetLinkField(cut->Fields, 101));

    EXPECT_FALSE(ParseLinkText("OBCMD=openpat|100~1"));
    EXPECT_EQ(std::string(32, '9'), GetLinkPatientId(ParseLinkText("%OBCMD%=openpat|100~" + std::string(40, '9'))->Fields));
}

TEST(LinkCommandTest, ParameterFilesBecomeLinkTexts)
{
    const struct {
        const char* File;
        std::optional<std::string> Text;
    } cases[] = {
        {"XX=openpat\r\nPN=4711\r\n", "%OBCMD%=openpat|100~4711"},
        {"PN=4711\nXX=openpat\n", "%OBCMD%=openpat"},  // XX drops the fields before it
        {"pn=12\n\nLN=Smith\nZZ=1\n", "%OBCMD%=newpat|100~12|102~Smith"},
        {"LN=\n", "%OBCMD%=newpat|102~"},
        {"PN=1\n   \n", "%OBCMD%=newpat|100~1"},
        {"PN=1\nP=2\n", std::nullopt},
        {"PN:1\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(c.Text, LinkParamTextToCommand(c.File));
    }
    testing_support::TTempFolder temp("link-param");
    EXPECT_EQ("%OBCMD%=openpat|100~K12", LinkParamFileToCommand(temp.WriteFile("p.txt", "XX=openpat\nPN=K12\n")));
    EXPECT_FALSE(LinkParamFileToCommand(temp.PathOf("missing.txt")));
    EXPECT_FALSE(LinkParamFileToCommand(temp.WriteFile("big.txt", std::string(70000, '\n'))));
}

// A practice program that starts this one runs as the same user and writes the file for it: a
// link in its place, a FIFO (which would hold the start for ever) and a file of another user are
// not read.
TEST(LinkCommandTest, ParameterFilesAreReadOnlyFromRegularFilesOfThisUser)
{
    testing_support::TTempFolder temp("link-param-owner");
    const std::string real = temp.WriteFile("real.txt", "PN=K12\n");
    ASSERT_EQ("%OBCMD%=newpat|100~K12", LinkParamFileToCommand(real));
    const std::string link = temp.PathOf("link.txt");
    std::filesystem::create_symlink(real, link);
    EXPECT_EQ(std::nullopt, LinkParamFileToCommand(link));
    const std::string fifo = temp.PathOf("fifo.txt");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    EXPECT_EQ(std::nullopt, LinkParamFileToCommand(fifo));
    EXPECT_EQ(std::nullopt, LinkParamFileToCommand(temp.Path().string()));

    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
    const std::string foreign = temp.WriteFile("foreign.txt", "PN=K12\n");
    ASSERT_EQ(0, ::chown(foreign.c_str(), 65533, 65533));
    EXPECT_EQ(std::nullopt, LinkParamFileToCommand(foreign));
}

}  // namespace
}  // namespace orbenta
