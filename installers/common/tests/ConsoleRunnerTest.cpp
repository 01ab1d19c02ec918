// The console runner against real child programs (the system shell and Python), its line
// collector, and the PATH editor.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installers/common/ConsoleRunner.h"
#include "installers/common/InstallerLog.h"
#include "installers/common/SearchPath.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/MessageDialog.h"
#include "replication/common/LogManager.h"

namespace orbenta {
namespace {

// Keeps a reference, not a copy, so the vector has to outlive this object. The log manager owns
// it, while the test reads the same vector directly.
class TRunnerLogLines final : public TLogDestination {
public:
    explicit TRunnerLogLines(std::vector<std::string>& lines) : lines_(lines) {}
    void WriteLine(const std::string& text) override { lines_.push_back(text); }
    void Clear() override { lines_.clear(); }

private:
    std::vector<std::string>& lines_;
};

// Installs a log manager and a message box provider that record what the runner reports.
class ConsoleRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_ = std::make_unique<TLogManager>(std::make_unique<TRunnerLogLines>(logLines_));
        log_->EnableCategory(1);
        log_->EnableCategory(3);
        SetInstallerLogManager(log_.get());
        // The handler answers at once with mrOk, so no test waits for a button. Caption and text
        // are joined, which lets one search cover both. It captures this, so it must not stay
        // installed after the fixture is gone.
        previousProvider_ = SetMessageDialogProvider([this](const TMessageDlgRequest& request) {
            boxes_.push_back(request.Caption + ": " + request.Text);
            return mrOk;
        });
    }
    void TearDown() override
    {
        // Both global hooks are undone here, before the members they point to are destroyed.
        SetMessageDialogProvider(previousProvider_);
        SetInstallerLogManager(nullptr);
    }

    // Finds a part within one logged line; text spread over two lines does not match.
    bool LogHas(const std::string& part) const
    {
        for (const std::string& line : logLines_)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    // Declared before log_ and so destroyed after it: the destination inside the manager refers to
    // this vector to the end.
    std::vector<std::string> logLines_;
    std::vector<std::string> boxes_;
    std::unique_ptr<TLogManager> log_;
    TMessageDialogProvider previousProvider_;
};

TProcessCommand Shell(const std::string& script)
{
    return TProcessCommand{"/bin/sh", {"-c", script}};
}

// python3 is named without a folder, unlike /bin/sh, so these tests need it to be found on the
// machine.
TProcessCommand Python(const std::string& script)
{
    return TProcessCommand{"python3", {"-c", script}};
}

std::vector<std::string> LongLines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 130; ++i) lines.push_back(std::string(70, static_cast<char>('a' + i % 26)) + std::to_string(i));
    return lines;
}

// Result is the expected return value and Lines the expected output. They are separate because a
// failing program still delivers what it printed.
struct TRunCase {
    const char* Name;
    TProcessCommand Command;
    bool Result;
    std::vector<std::string> Lines;
};

TEST_F(ConsoleRunnerTest, CollectsEveryLineWhole)
{
    // Builds the same text as LongLines() inside the child; the two must be changed together.
    std::string longScript = "import sys\nlines = [chr(97 + i % 26) * 70 + str(i) for i in range(130)]\n"
                             "sys.stdout.write('\\n'.join(lines) + '\\n')\n";
    const std::vector<TRunCase> cases = {
        // Over 9000 bytes written at once: lines are cut by the 3000-byte reads.
        {"split across reads", Python(longScript), true, LongLines()},
        {"last line without a line break", Shell("printf 'first\\nlast'"), true, {"first", "last"}},
        {"CR LF line ends", Shell("printf 'one\\r\\ntwo\\r\\n'"), true, {"one", "two"}},
        {"both streams", Shell("echo out; echo err >&2; echo out2"), true, {"out", "err", "out2"}},
        {"exit code not 0", Shell("echo failing; exit 3"), false, {"failing"}},
        // Standard input is at its end at once: a tool reading it does not wait.
        {"input is empty", Shell("cat; echo done"), true, {"done"}},
    };
    for (const TRunCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new list for each case, so lines of an earlier run cannot satisfy a later one.
        TStringList lines;
        TScriptOutputStrings output(lines);
        EXPECT_EQ(RunConsoleProgram(c.Command, "", nullptr, &output), c.Result);
        EXPECT_EQ(testing_support::Items(lines), c.Lines);
    }
    // Holds even after the case that exits with 3: its caller passed a collector and gets the
    // output there instead of in a box.
    EXPECT_TRUE(boxes_.empty());
    // The log accumulates over all cases, so this can be checked after the loop. The argument with
    // spaces is logged in quotes, "-c" without.
    EXPECT_TRUE(LogHas("Executing console application: /bin/sh -c \"echo out; echo err >&2; echo out2\" (workdir=)"));
}

TEST_F(ConsoleRunnerTest, LongOutputWithoutLineBreaksArrivesAtTheEnd)
{
    TStringList lines;
    TScriptOutputStrings output(lines);
    ASSERT_TRUE(RunConsoleProgram(Python("import sys; sys.stdout.write('x' * 200000)"), "", nullptr, &output));
    // Stops the test here when the count is wrong, since the next check indexes the list.
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines[0], std::string(200000, 'x'));
}

TEST_F(ConsoleRunnerTest, MissingProgramGivesFalseWithItsMessageAndNoBox)
{
    TStringList lines;
    TScriptOutputStrings output(lines);
    EXPECT_FALSE(RunConsoleProgram(TProcessCommand{"ob-no-such-tool-here", {"-x"}}, "", nullptr, &output));
    // The search ends after the colon, so the wording that follows is left open.
    EXPECT_TRUE(LogHas("Error executing process \"ob-no-such-tool-here -x\": "));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ConsoleRunnerTest, FailureWithoutCallerCollectorShowsTheOutput)
{
    EXPECT_FALSE(RunConsoleProgram(Shell("echo 'Statement failed'; exit 1"), "", nullptr, nullptr));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("Error: Statement failed"), std::string::npos) << boxes_[0];
    EXPECT_TRUE(RunConsoleProgram(Shell("echo fine"), "", nullptr, nullptr));
    // Still the one box from the failed run: a successful run without a collector shows none.
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(ConsoleRunnerTest, WorkingFolderAndEnvironmentPairs)
{
    testing_support::TTempFolder folder("runner");
    ::setenv("OB_RUNNER_KEPT", "kept", 1);
    ::setenv("OB_RUNNER_REPLACED", "old", 1);
    // One variable is replaced, one is new, and OB_RUNNER_KEPT is left out to show that the child
    // still inherits it. The space and semicolon in "a b;c" must arrive unchanged.
    const std::vector<std::pair<std::string, std::string>> pairs = {{"OB_RUNNER_REPLACED", "new"},
                                                                    {"OB_RUNNER_ADDED", "a b;c"}};
    TStringList lines;
    TScriptOutputStrings output(lines);
    ASSERT_TRUE(RunConsoleProgram(Shell("pwd; echo \"$OB_RUNNER_KEPT|$OB_RUNNER_REPLACED|$OB_RUNNER_ADDED\""),
                                  folder.Path().string(), &pairs, &output));
    // The temporary folder may be reached through a symbolic link, so its resolved path is
    // compared with what pwd prints.
    EXPECT_EQ(testing_support::Items(lines),
              (std::vector<std::string>{std::filesystem::canonical(folder.Path()).string(), "kept|new|a b;c"}));
    ::unsetenv("OB_RUNNER_KEPT");
    ::unsetenv("OB_RUNNER_REPLACED");
}

TEST_F(ConsoleRunnerTest, EnvironmentPairsBeyondTheLimitAreRefusedBeforeTheStart)
{
    testing_support::TTempFolder folder("runner");
    const std::string marker = folder.PathOf("started");
    // 480 bytes of value plus "OB_BIG=" and the terminator fit; ten more do not.
    const std::vector<std::pair<std::string, std::string>> fits = {{"OB_BIG", std::string(492, 'v')}};
    // 492 bytes of value, 7 for "OB_BIG=" and 1 terminator make 500, which is accepted; this value
    // makes 501.
    const std::vector<std::pair<std::string, std::string>> tooMany = {{"OB_BIG", std::string(493, 'v')}};
    EXPECT_TRUE(RunConsoleProgram(Shell("true"), "", &fits, nullptr));
    EXPECT_FALSE(RunConsoleProgram(Shell("touch '" + marker + "'"), "", &tooMany, nullptr));
    // The script would have created the marker, so its absence shows that the program never ran,
    // not merely that it failed.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ScriptOutputStringsTest, PrefixAndWrap)
{
    struct TWrapCase {
        const char* Name;
        std::string Prefix;
        bool Wrap;
        int Width;
        std::string Text;
        std::vector<std::string> Lines;
    };
    // Width counts the prefix too: width 4 less the 2 characters of "> " leaves 2 per line, so 8
    // letters give 4 lines. In the umlaut case width 2 takes two letters, which are 4 bytes.
    const std::vector<TWrapCase> cases = {
        {"no wrap", "> ", false, 4, "abcdefgh", {"> abcdefgh"}},
        {"wrapped with prefix", "> ", true, 4, "abcdefgh", {"> ab", "> cd", "> ef", "> gh"}},
        {"remainder", "", true, 3, "abcdefg", {"abc", "def", "g"}},
        {"characters, not bytes", "", true, 2, "\xC3\xA4\xC3\xB6\xC3\xBC", {"\xC3\xA4\xC3\xB6", "\xC3\xBC"}},
        // A prefix as long as the width would never shrink the line.
        {"prefix too long", "1234", true, 4, "abcdef", {"1234abcdef"}},
    };
    for (const TWrapCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TStringList lines;
        TScriptOutputStrings output(lines);
        output.Prefix = c.Prefix;
        output.Wrap = c.Wrap;
        output.Width = c.Width;
        output.AddLine(c.Text);
        EXPECT_EQ(testing_support::Items(lines), c.Lines);
    }
}

// Restores PATH after each test.
class SearchPathTest : public ::testing::Test {
protected:
    // A std::string cannot be built from a null pointer, so an unset PATH is saved as empty text.
    void SetUp() override { saved_ = ::getenv("PATH") ? ::getenv("PATH") : ""; }
    void TearDown() override { ::setenv("PATH", saved_.c_str(), 1); }
    // Needs PATH to be set, as getenv gives null otherwise; do not call it after unsetenv.
    static std::string Path() { return ::getenv("PATH"); }
    std::string saved_;
    testing_support::TTempFolder folder_{"searchpath"};
};

TEST_F(SearchPathTest, PutAndRemove)
{
    const std::string a = folder_.PathOf("a"), b = folder_.PathOf("b"), c = folder_.PathOf("c");
    for (const std::string& f : {a, b, c}) std::filesystem::create_directory(f);
    ::setenv("PATH", (a + ":" + b + " : " + c).c_str(), 1);

    // Already third: moved to the front, and false because it was there.
    EXPECT_FALSE(PutFolderInSearchPath(c, true));
    // The spaces around the second colon are gone, and " c" was recognised as c. True as second
    // argument puts the folder in front.
    EXPECT_EQ(Path(), c + ":" + a + ":" + b);
    EXPECT_FALSE(PutFolderInSearchPath(b, false));
    EXPECT_EQ(Path(), c + ":" + a + ":" + b);

    const std::string d = folder_.PathOf("d");
    EXPECT_FALSE(PutFolderInSearchPath(d, false));  // missing folder
    std::filesystem::create_directory(d);
    EXPECT_TRUE(PutFolderInSearchPath(d, false));
    // d appears once, so the refused call for the missing folder added nothing.
    EXPECT_EQ(Path(), c + ":" + a + ":" + b + ":" + d);
    // File names differ by case on this system.
    const std::string upper = folder_.PathOf("D");
    std::filesystem::create_directory(upper);
    EXPECT_TRUE(PutFolderInSearchPath(upper, true));
    EXPECT_EQ(Path(), upper + ":" + c + ":" + a + ":" + b + ":" + d);

    EXPECT_TRUE(RemoveFolderFromSearchPath(a));
    // True again although a is already gone: the result tells that the folder is absent, not that
    // it was removed just now.
    EXPECT_TRUE(RemoveFolderFromSearchPath(a));
    EXPECT_EQ(Path(), upper + ":" + c + ":" + b + ":" + d);
}

TEST_F(SearchPathTest, LimitIsKept)
{
    const std::string a = folder_.PathOf("a");
    std::filesystem::create_directory(a);
    // Exactly SearchPathLimit characters: the slash plus SearchPathLimit - 1 letters, leaving no
    // room for another folder.
    const std::string full = "/" + std::string(SearchPathLimit - 1, 'p');
    ::setenv("PATH", full.c_str(), 1);
    EXPECT_FALSE(PutFolderInSearchPath(a, true));
    EXPECT_EQ(Path(), full);
    const std::string tooLong = full + "q";
    ::setenv("PATH", tooLong.c_str(), 1);
    EXPECT_FALSE(PutFolderInSearchPath(a, true));
    // a is not in this PATH, which alone would give true as in the test above; one character over
    // the limit, removal is refused too.
    EXPECT_FALSE(RemoveFolderFromSearchPath(a));
    EXPECT_EQ(Path(), tooLong);
    ::unsetenv("PATH");
    // The folder exists, so the unset PATH alone causes the refusal.
    EXPECT_FALSE(PutFolderInSearchPath(a, true));
}

}  // namespace
}  // namespace orbenta
