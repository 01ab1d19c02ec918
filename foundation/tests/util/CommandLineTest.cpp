/*
 * Checks how a command line is split into arguments, that the results are added behind what a list
 * already holds, and where skipping blanks stops.
 */
#include "foundation/util/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/tests/TestSupport.h"

namespace orbenta {
namespace {

// Each call starts with a fresh list, because ParseCommandLine appends and a shared one would
// carry arguments from row to row.
std::vector<std::string> Parse(std::string_view line)
{
    TStringList list;
    ParseCommandLine(line, list);
    return testing_support::Items(list);
}

TEST(CommandLineTest, ParseCommandLine)
{
    using V = std::vector<std::string>;
    struct Case {
        std::string line;
        V expected;
    };
    // Quotes inside a word are dropped but keep the blanks between them: pre"fix mid"post is the
    // one argument "prefix midpost".
    const Case cases[] = {
        {"a \"b c\" d", V{"a", "b c", "d"}},
        {"a b  ", V{"a", "b", ""}},                     // trailing blanks: one empty argument more
        {"", V{""}},                                    // an empty line: one empty argument
        {"   ", V{""}},
        {"\"\"x", V{"x"}},                              // a leading pair of quotes is skipped
        {"a \"\"", V{"a", ""}},
        {"pre\"fix mid\"post tail", V{"prefix midpost", "tail"}},
        {"\"unclosed rest", V{"unclosed rest"}},
        {"a\tb\r\nc", V{"a", "b", "c"}},                // every code 1..32 separates
        {"\"in\ttab\"", V{"in\ttab"}},
        {"/path=\"C:\\Program Files\\x\"", V{"/path=C:\\Program Files\\x"}},
        {"\xC3\xA4rger \"gr\xC3\xBC\xC3\x9F\"", V{"\xC3\xA4rger", "gr\xC3\xBC\xC3\x9F"}},
        {std::string("a\0b", 3), V{"a"}},               // a zero ends the line
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Parse(c.line)) << "line: [" << c.line << "]";
}

TEST(CommandLineTest, AppendsToTheList)
{
    TStringList list;
    list.Add("existing");
    ParseCommandLine("one two", list);
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ("existing", list[0]);
    EXPECT_EQ("two", list[2]);
}

TEST(CommandLineTest, SkipBlanks)
{
    // The hex escape ends before the x, which is no hex digit, so a blank, a tab and code 1
    // precede it.
    const char* text = " \t\x01x y";
    const char* p = text;
    SkipBlanks(p);
    EXPECT_EQ('x', *p);
    // The terminating zero is no blank, so skipping stops there instead of running past the text.
    const char* end = "  ";
    p = end;
    SkipBlanks(p);
    EXPECT_EQ('\0', *p);
}

}  // namespace
}  // namespace orbenta
