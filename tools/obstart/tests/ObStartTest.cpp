// OBStart: the link text of a parameter file, the answer it takes from the clipboard, and the
// program as a DOS practice program runs it, on a virtual X server of the test's own with xclip as
// the other program on the clipboard and iconv as the judge of the code page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"
#include "tools/obstart/ObStartCommand.h"
#include "tools/testsupport/ToolProgramRun.h"
#include "tools/testsupport/VirtualDisplay.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::FinishToolRun;
using testing_support::GiveToToolUser;
using testing_support::ReadWholeFile;
using testing_support::RunAsToolUser;
using testing_support::StartAsToolUser;
using testing_support::TChildProcess;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;
using testing_support::TToolRun;

TEST(ObStartCommand, TheTaggedLinesGiveTheLinkText)
{
    const struct {
        std::string File;
        std::string Text;
    } cases[] = {
        {"XX=openpat\nPN=4711\n", "%OBCMD%=openpat|100~4711"},
        {"PN=12\r\nLN=Smith\r\n", "%OBCMD%=newpat|100~12|102~Smith"},
        {"pn=4711\nZZ=1\nZZ=a|b~c\n", "%OBCMD%=newpat|100~4711"},
        {"LN=\n", "%OBCMD%=newpat|102~"},
        {"\r\n\nPN=1\r\n\r\n", "%OBCMD%=newpat|100~1"},
        {"", "%OBCMD%=newpat"},
        {"PN=1\nXX=openpat\nLN=B\nxx=closepat\n", "%OBCMD%=closepat|100~1|102~B"},
        {"LN=  van Berg \t\r\n", "%OBCMD%=newpat|102~  van Berg"},
        {"FL=4096\nIX=2\nOP=7\nTF=1\nB1=a\nB0=z\nSN=9\nDG=x\n", "%OBCMD%=newpat|10~4096|11~2|300~7|400~1|401~a|410~z|113~9|116~x"},
        {"LN=M\x81ller\n", "%OBCMD%=newpat|102~M\x81ller"},
        {"PN=1\r\n\x1A", "%OBCMD%=newpat|100~1"},
        {"PN=1\r\n   \r\n", ""},
        {"PN\n", ""},
        {"PN:1\n", ""},
        {"P=1\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const TObStartCommand command = BuildObStartCommand(c.File);
        EXPECT_EQ(c.Text, command.Text);
        EXPECT_EQ(c.Text.empty() ? "Syntax error in file" : "", command.Error);
    }
}

// A value that would hand the main program further items or lines is refused, not passed on, as
// is what exceeds the limits (a cut value would be a wrong one); a refused file gives no text.
TEST(ObStartCommand, SeparatorsInValuesAndOverlongTextsAreRefused)
{
    const std::string item195(195, 'a');
    std::string tenItems;
    for (int i = 0; i < 10; ++i) tenItems += "LN=" + std::string(193, 'b') + "\n";  // 1994 characters with the prefix
    const struct {
        std::string File;
        std::string Error;
    } cases[] = {
        {"PN=1|999~x\n", "Line 1 refused: a value may not hold \"|\", \"~\" or a control character"},
        {"PN=1\nLN=a~b\n", "Line 2 refused: a value may not hold \"|\", \"~\" or a control character"},
        {"XX=openpat|100~K1\n", "Line 1 refused: a value may not hold \"|\", \"~\" or a control character"},
        {"FN=a\rXX=deletepat\n", "Line 1 refused: a value may not hold \"|\", \"~\" or a control character"},
        {"FN=a\tb\n", "Line 1 refused: a value may not hold \"|\", \"~\" or a control character"},
        {"LN=" + item195 + "\n", ""},
        {"LN=" + item195 + "a\n", "Line 1 refused: an item may hold at most 200 characters"},
        {tenItems, ""},
        {tenItems + "PN=12345\n", "The command may hold at most 2000 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.substr(0, 40));
        const TObStartCommand command = BuildObStartCommand(c.File);
        EXPECT_EQ(c.Error, command.Error);
        EXPECT_EQ(c.Error.empty(), !command.Text.empty());
    }
    EXPECT_EQ(ObStartMaxCommandLength - 6, BuildObStartCommand(tenItems).Text.size());
}

TEST(ObStartReply, TheAnswerIsTheValueAndTheRestAfterTheFirstBar)
{
    const struct {
        std::string Text;
        bool Arrived, Complete;
        std::string Value, Rest;
    } cases[] = {
        {"%OBRES%=OK|1234", true, true, "OK", "1234"},
        {"%OBRES%=0|", true, true, "0", ""},
        {"%OBRES%=0|a|b\r\n-1|c", true, true, "0", "a|b\r\n-1|c"},
        {"%OBRES%=OK", true, false, "", ""},
        {"%OBCMD%=openpat|100~1", false, false, "", ""},
        {"%obres%=OK|1", false, false, "", ""},
        {"", false, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TObStartReply reply = ReadObStartReply(c.Text);
        EXPECT_EQ(c.Arrived, reply.Arrived);
        EXPECT_EQ(c.Complete, reply.Complete);
        EXPECT_EQ(c.Value, reply.Value);
        EXPECT_EQ(c.Rest, reply.Rest);
    }
}

class ObStartProgramTest : public ::testing::Test {
protected:
    ObStartProgramTest()
    {
        ::chmod(temp.Path().c_str(), 0755);
        fs::create_directory(temp.PathOf("dos"));
        fs::create_directory(temp.PathOf("run"));
        ::chmod(temp.PathOf("run").c_str(), 0700);
        GiveToToolUser(temp.Path());
    }

    // A file of the DOS program's folder, given to the program's user.
    std::string DosFile(const std::string& Name, const std::string& Bytes)
    {
        const std::string path = temp.WriteFile("dos/" + Name, Bytes);
        GiveToToolUser(temp.Path());
        return path;
    }

    // OBStart started in the DOS program's folder.
    std::unique_ptr<TChildProcess> StartObStart(const std::vector<std::string>& Arguments)
    {
        std::vector<std::string> command = {"-C", temp.PathOf("dos"), OB_OBSTART};
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        return StartAsToolUser("/usr/bin/env", command);
    }
    TToolRun RunObStart(const std::vector<std::string>& Arguments)
    {
        const std::unique_ptr<TChildProcess> child = StartObStart(Arguments);
        child->CloseInput();
        return FinishToolRun(*child);
    }

    TTempFolder temp{"obstart"};
    const TScopedEnv noDisplay{"DISPLAY", std::nullopt};
    const TScopedEnv noWayland{"WAYLAND_DISPLAY", std::nullopt};
    const TScopedEnv noPlatform{"QT_QPA_PLATFORM", std::nullopt};
    const TScopedEnv runtime{"XDG_RUNTIME_DIR", temp.PathOf("run")};
};

// Whatever stops the program before the clipboard is reached is said on the console, and the
// clipboard is not needed for it; without a display the clipboard cannot be had (exit code 1).
TEST_F(ObStartProgramTest, FileFaultsAreToldOnTheConsoleBeforeTheClipboard)
{
    TToolRun run = RunObStart({});
    EXPECT_EQ(0, run.ExitCode);
    EXPECT_EQ("Parameter file not found: " + temp.PathOf("dos/patinfo.txt"), run.Output);
    run = RunObStart({"../missing.txt"});
    EXPECT_EQ("Parameter file not found: " + temp.PathOf("missing.txt"), run.Output);

    DosFile("patinfo.txt", "PN=1\r\n \r\n");
    run = RunObStart({});
    EXPECT_EQ(0, run.ExitCode);
    EXPECT_EQ("Syntax error in file", run.Output);

    // A file named through a link is read.
    fs::create_symlink("patinfo.txt", temp.PathOf("dos/linked.txt"));
    run = RunObStart({"linked.txt"});
    EXPECT_EQ("Syntax error in file", run.Output);

    DosFile("inject.txt", "PN=1|999~x\r\n");
    run = RunObStart({"inject.txt"});
    EXPECT_EQ(0, run.ExitCode);
    EXPECT_EQ("Line 1 refused: a value may not hold \"|\", \"~\" or a control character", run.Output);

    DosFile("patinfo.txt", "PN=1\r\n");
    run = RunObStart({"patinfo.txt", "result.txt"});
    EXPECT_EQ(1, run.ExitCode);
    EXPECT_EQ("Clipboard is already open", run.Output);
}

// The same on a display, with another program (xclip) on the clipboard.
class ObStartClipboardTest : public ObStartProgramTest {
protected:
    // xclip as the program's user: "-i <file>" puts the file's text on the clipboard (and serves it
    // in the background until another program takes the clipboard), "-o" gives the clipboard's text (a line end is added, so that the last
    // line comes through).
    std::string Xclip(const std::vector<std::string>& Args)
    {
        std::string command = std::string(OB_XCLIP) + " -display \"$0\" -selection clipboard";
        for (size_t i = 0; i < Args.size(); ++i) command += " \"$" + std::to_string(i + 1) + "\"";
        // The serving xclip must not hold our end of the output open.
        command += Args.front() == "-o" ? "; echo" : " >/dev/null 2>&1";
        std::vector<std::string> arguments = {"-c", command, server.Display()};
        arguments.insert(arguments.end(), Args.begin(), Args.end());
        const std::unique_ptr<TChildProcess> xclip = StartAsToolUser("/bin/sh", arguments);
        xclip->CloseInput();
        std::string output;
        while (const std::optional<std::string> line = xclip->ReadLine(std::chrono::seconds(20)))
            output += (output.empty() ? "" : "\n") + *line;
        xclip->Wait();
        return output;
    }

    // Waits until the clipboard holds a link text (OBStart has put its own there).
    std::string AwaitLinkText()
    {
        std::string text;
        for (int i = 0; i < 400; ++i) {
            text = Xclip({"-o"});
            if (text.starts_with("%OBCMD%=")) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "<no link text on the clipboard> " + text;
    }

    std::string Iconv(const std::string& File)
    {
        TChildProcess iconv(OB_ICONV, {"-f", "CP850", "-t", "UTF-8", File}, true);
        iconv.CloseInput();
        std::string output;
        while (const std::optional<std::string> line = iconv.ReadLine()) output += *line + "\n";
        EXPECT_EQ(0, iconv.Wait());
        return output;
    }

    testing_support::TVirtualDisplay server{OB_XVFB};
    const TScopedEnv display{"DISPLAY", server.Display()};
};

// The OEM text goes to the clipboard as Unicode; the answer of another program ends the wait at
// once and comes back in the OEM code page as two lines; the clipboard keeps the answer.
TEST_F(ObStartClipboardTest, TheAnswerOnTheClipboardGoesToTheResultFile)
{
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    DosFile("patinfo.txt", "XX=openpat\r\nPN=4711\r\nLN=M\x81ller\r\nFL=4096\r\n");
    const std::string result = DosFile("result.txt", "an old answer\r\n");
    const std::string reply = DosFile("reply.txt", "%OBRES%=OK|M\xC3\xBCller 1234");
    const std::unique_ptr<TChildProcess> obstart = StartObStart({"patinfo.txt", "result.txt"});
    EXPECT_EQ("%OBCMD%=openpat|100~4711|102~M\xC3\xBCller|10~4096", AwaitLinkText());
    Xclip({"-i", reply});
    obstart->CloseInput();
    const TToolRun run = FinishToolRun(*obstart);
    EXPECT_EQ(0, run.ExitCode);
    EXPECT_EQ("", run.Output);
    ASSERT_TRUE(fs::exists(result));
    EXPECT_EQ("OK\r\nM\x81ller 1234\r\n", ReadWholeFile(result));
    EXPECT_EQ("OK\r\nM\xC3\xBCller 1234\r\n", Iconv(result));
    EXPECT_EQ("%OBRES%=OK|M\xC3\xBCller 1234", Xclip({"-o"}));
}

// An answer without its "|" ends the wait but gives no result file.
TEST_F(ObStartClipboardTest, AnAnswerWithoutItsBarEndsTheWaitWithoutAResultFile)
{
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    DosFile("patinfo.txt", "PN=1\r\n");
    const std::string reply = DosFile("reply.txt", "%OBRES%=OK");
    const std::unique_ptr<TChildProcess> obstart = StartObStart({"patinfo.txt", "result.txt"});
    EXPECT_EQ("%OBCMD%=newpat|100~1", AwaitLinkText());
    Xclip({"-i", reply});
    obstart->CloseInput();
    const TToolRun run = FinishToolRun(*obstart);
    EXPECT_EQ(0, run.ExitCode);
    EXPECT_EQ("", run.Output);
    EXPECT_FALSE(fs::exists(temp.PathOf("dos/result.txt")));
}

// Nobody answers: after 8 seconds the time-out is told and there is no result file (the old one
// went before the wait).
TEST_F(ObStartClipboardTest, WithoutAnAnswerTheWaitEndsWithoutAResultFile)
{
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    DosFile("patinfo.txt", "PN=1\r\n");
    const std::string result = DosFile("result.txt", "an old answer\r\n");
    const TToolRun run = RunObStart({"patinfo.txt", "result.txt"});
    EXPECT_EQ(0, run.ExitCode);
    EXPECT_EQ("\nTimeout waiting for Result (waited 8s).", run.Output);
    EXPECT_FALSE(fs::exists(result));
}

// Without a result file the text is served until another program has fetched it.
TEST_F(ObStartClipboardTest, WithoutAResultFileTheTextIsServedUntilFetched)
{
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    DosFile("patinfo.txt", "XX=openpat\r\nPN=K12\r\n");
    const std::unique_ptr<TChildProcess> obstart = StartObStart({"patinfo.txt"});
    EXPECT_EQ("%OBCMD%=openpat|100~K12", AwaitLinkText());
    obstart->CloseInput();
    const TToolRun run = FinishToolRun(*obstart);
    EXPECT_EQ(0, run.ExitCode);
    EXPECT_EQ("", run.Output);
}

}  // namespace
}  // namespace orbenta
