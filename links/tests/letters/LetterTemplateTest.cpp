// The wordlink command: the bookmarks of a .docx template (made and read back with python-docx)
// and of an .odt template (read back with python's zip and XML readers) get their texts, a
// bookmark the template lacks is reported while the others are filled, and the letter is handed
// to the desktop's opener (a stand-in on PATH records it).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "links/command/LinkCommandDispatcher.h"
#include "links/letters/LetterTemplate.h"
#include "links/tests/command/RecordingLinkHost.h"
#include "links/tests/programs/ProgramRecord.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;

class LetterTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        fs::create_directories(temp.PathOf("bin"));
        fs::copy_file(OB_ARGV_RECORDER, temp.PathOf("bin/xdg-open"));
        const auto made = testing_support::RunToolCapture(
            {OB_PYTHON3, OB_LETTER_SCRIPTS "/make_templates.py", temp.PathOf("letter.docx"), temp.PathOf("letter.odt")});
        ASSERT_EQ(0, made.ExitCode) << made.Output;
    }
    int32_t Run(const std::string& Text)
    {
        int32_t result = -99;
        std::string answer;
        bool wanted = false;
        EXPECT_TRUE(dispatcher.ExecuteLinkCommand(Text, result, answer, true, wanted));
        return result;
    }
    // The letter the opener was given.
    std::string OpenedLetter()
    {
        const auto got = testing_support::WaitForProgramRecord(record);
        EXPECT_TRUE(got);
        if (!got || got->Arguments.size() != 1) return {};
        fs::remove(record);
        return got->Arguments[0];
    }
    std::string ReadBack(const std::string& Letter)
    {
        const auto read = testing_support::RunToolCapture({OB_PYTHON3, OB_LETTER_SCRIPTS "/read_letter.py", Letter});
        EXPECT_EQ(0, read.ExitCode) << read.Output;
        return read.Output;
    }

    TTempFolder temp{"letters"};
    testing_support::TScopedUserFolders folders{temp};
    const std::string record = temp.PathOf("opened");
    TScopedEnv recordEnv{"OB_ARGV_RECORD", record};
    TScopedEnv path{"PATH", temp.PathOf("bin") + ":/usr/bin:/bin"};
    TCoreTestDouble core;
    linktest::TRecordingHost host;
    TLinkCommandDispatcher dispatcher{host};
};

TEST_F(LetterTemplateTest, TheDocxBookmarksGetTheirTextsAndAMissingOneIsReported)
{
    EXPECT_EQ(0, Run("%OBCMD%=wordlink|400~" + temp.PathOf("letter.docx") +
                     "|401~Anna <Lena> & co|402~Not in the template|403~Kade 1^6711 Ede^NL"));
    EXPECT_EQ((std::vector<std::string>{"WordLink: Error inserting Text at bookmark 2."}), host.Errors);
    const std::string letter = OpenedLetter();
    EXPECT_EQ(temp.PathOf("data/Halvernix/Orbenta/Letters/"), letter.substr(0, letter.rfind('/') + 1));
    EXPECT_EQ(".docx", fs::path(letter).extension().string());
    EXPECT_EQ("P:'Dear Anna <Lena> & co'\n"
              "B:bm1='Anna <Lena> & co'\n"
              "P:'Your appointment:'\n"
              "P:'Address: Kade 1\\n6711 Ede\\nNL (end)'\n"
              "B:bm3='Kade 1\\n6711 Ede\\nNL'\n",
              ReadBack(letter));
    // The template is left as it was.
    EXPECT_EQ("P:'Dear '\nP:'Your appointment:'\nP:'Address:  (end)'\nB:bm3=' (end)'\n",
              ReadBack(temp.PathOf("letter.docx")));
}

TEST_F(LetterTemplateTest, TheOdtBookmarksGetTheirTextsAndItsTypeStaysFirst)
{
    EXPECT_EQ(0, Run("%OBCMD%=wordlink|400~" + temp.PathOf("letter.odt") + "|401~Jo^|402~Main St 1"));
    EXPECT_TRUE(host.Errors.empty());
    EXPECT_EQ("M:mimetype\nP:'Dear Jo\\n'\nP:'Address: oldMain St 1!'\n", ReadBack(OpenedLetter()));
}

TEST_F(LetterTemplateTest, ATemplateThatCannotBeUsedIsReportedAndNothingOpens)
{
    temp.WriteFile("not-a-letter.docx", "plain text");
    Run("%OBCMD%=wordlink|400~" + temp.PathOf("missing.docx") + "|401~x");
    Run("%OBCMD%=wordlink|400~" + temp.PathOf("not-a-letter.docx") + "|401~x");
    ASSERT_EQ(2u, host.Errors.size());
    EXPECT_EQ("WordLink: Error loading template file:\r\n" + temp.PathOf("missing.docx"), host.Errors[0]);
    EXPECT_EQ("The letter template cannot be filled: it is not a zip package", host.Errors[1]);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ((std::vector<std::string>{"a", "", "b", ""}), LetterLines("a^^b^"));
}

// The template's path comes with the link command: only a regular file of a letter's size is read.
// A device that never ends, a FIFO nobody writes to and an oversized file are refused at once.
TEST_F(LetterTemplateTest, OnlyARegularFileOfALettersSizeIsReadAsTemplate)
{
    const std::string fifo = temp.PathOf("template.docx");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::string huge = temp.PathOf("huge.docx");
    { std::ofstream(huge).put('x'); }
    fs::resize_file(huge, 65 << 20);
    for (const std::string& file : {std::string("/dev/zero"), fifo, huge}) {
        SCOPED_TRACE(file);
        host.Errors.clear();
        Run("%OBCMD%=wordlink|400~" + file + "|401~x");
        ASSERT_EQ(1u, host.Errors.size());
        EXPECT_EQ(0u, host.Errors[0].find("WordLink: Error loading template file:\r\n" + file + "\r\n\r\n")) << host.Errors[0];
    }
    EXPECT_FALSE(fs::exists(record));
}

}  // namespace
}  // namespace orbenta
