#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log/ProgramLogFile.h"
#include "foundation/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::ReadWholeFile;
using testing_support::TTempFolder;

std::vector<std::string> FileLines(const std::string& Path)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadWholeFile(Path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each line carries the time, the process, the area and the level; a text of several lines (or
// one with escape characters from outside) cannot forge a line of its own.
TEST(ProgramLogFileTest, EveryLineOfATextGetsTheWholePrefixInAPrivateFileItMakes)
{
    const TTempFolder temp("program-log");
    const std::string path = temp.PathOf("data/Orbenta/Logs/Orbenta.log");
    TProgramLogFile log(path);
    log.Write("Main window ready", 2, 1);
    log.Write("first\r\nsecond\nthird\rfourth", 3, 0);
    log.Write("bad \x1b[2Jterm\x07", 0, 3);
    log.Write("row\t2", 42, 7);

    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    const std::vector<std::string> lines = FileLines(path);
    ASSERT_EQ(7u, lines.size());
    const std::string pid = std::to_string(::getpid());
    const std::regex prefix(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[)" + pid + R"(\] (.*))");
    const char* const bodies[] = {"Util info: Main window ready", "Link trace: first",   "Link trace: second",
                                  "Link trace: third",           "Link trace: fourth",  "Message error: bad ?[2Jterm?",
                                  "Kind42 level7: row\t2"};
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, prefix)) << lines[i];
        EXPECT_EQ(bodies[i], match[1].str());
    }
}

// Past the bound the file moves to ".1" (replacing an older one) and a new one begins: the two
// together never hold much more than twice the bound.
TEST(ProgramLogFileTest, AFullFileIsRotatedOnceAndTheNewLinesGoToAFreshFile)
{
    const TTempFolder temp("program-log");
    const std::string path = temp.PathOf("Orbenta.log");
    TProgramLogFile log(path, 1000);
    const std::string text(100, 'x');
    for (int i = 0; i < 100; ++i) log.Write(text + std::to_string(i), 2, 1);
    ASSERT_TRUE(std::filesystem::exists(path + ".1"));
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));
    const auto size = std::filesystem::file_size(path);
    const auto older = std::filesystem::file_size(path + ".1");
    EXPECT_LT(size, 1000u);
    EXPECT_GE(older, 1000u);
    EXPECT_LT(older, 1200u);
    // The last line is in the current file.
    const std::vector<std::string> lines = FileLines(std::filesystem::exists(path) ? path : path + ".1");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::string::npos, lines.back().find(text + "99"));
}

// A link or a FIFO planted at the file's name is neither followed nor waited for; a folder that
// cannot be made loses the line and nothing else.
TEST(ProgramLogFileTest, ALinkOrFifoInItsPlaceIsNotWrittenAndFailuresStayQuiet)
{
    const TTempFolder temp("program-log");
    const std::string target = temp.PathOf("target");
    testing_support::WriteWholeFile(target, "keep");
    const std::string link = temp.PathOf("link.log");
    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
    TProgramLogFile(link).Write("line", 2, 1);
    EXPECT_EQ("keep", ReadWholeFile(target));

    const std::string fifo = temp.PathOf("fifo.log");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    TProgramLogFile(fifo).Write("line", 2, 1);  // returns at once

    testing_support::WriteWholeFile(temp.PathOf("file"), "");
    TProgramLogFile under(temp.PathOf("file/Logs/Orbenta.log"));
    EXPECT_NO_THROW(under.Write("line", 2, 1));
}

TEST(ProgramLogFileTest, TheFileLiesInTheLogsFolderOfTheUsersDataFolder)
{
    const TTempFolder temp("program-log");
    const std::string data = temp.PathOf("data");
    testing_support::TScopedEnv env("XDG_DATA_HOME", data);
    EXPECT_EQ(data + "/Orbenta/Logs/Orbenta.log", TProgramLogFile::DefaultPath());
}

}  // namespace
}  // namespace orbenta
