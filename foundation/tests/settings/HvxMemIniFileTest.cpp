#include "foundation/settings/HvxMemIniFile.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

std::string ParseError(std::string_view text)
{
    THvxMemIniFile ini;
    try {
        ini.SetText(text);
    } catch (const Exception& e) {
        return e.Message;
    }
    return "(no error)";
}

TEST(HvxMemIniFileTest, SyntaxErrorsGiveLineAndColumn)
{
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        // Missing "=": the key text so far and the section last named.
        {"k", "Syntax error at 1:2: Missing '=' after 'k' in section ''"},
        {"k\r\n", "Syntax error at 1:2: Missing '=' after 'k' in section ''"},
        {"[a]\r\n  key \r\n", "Syntax error at 2:7: Missing '=' after 'key ' in section 'a'"},
        {"[a]\r\nkey ; note\r\n", "Syntax error at 2:5: Missing '=' after 'key ' in section 'a'"},
        {"[a]\nk=1\n[a]\nj\n", "Syntax error at 4:2: Missing '=' after 'j' in section 'a'"},
        // An unclosed header: the line break or the end met instead of "]".
        {"[a\r\nk=1\r\n", "Syntax error at 1:3: Expected ']', but '\r' encountered"},
        {"[a\nk=1\n", "Syntax error at 1:3: Expected ']', but '\n' encountered"},
        {"[a]\r\nk=1\r\n[b", "Syntax error at 3:3: Expected ']', but '#0' encountered"},
        {"[\r\n", "Syntax error at 1:2: Expected ']', but '\r' encountered"},
        {"[", "Syntax error at 1:2: Expected ']', but '#0' encountered"},
        // Empty section names.
        {"[ ]", "Syntax error at 1:3: Section name cannot be empty"},
        {"[]", "Syntax error at 1:2: Section name cannot be empty"},
        {"[\t=]", "Syntax error at 1:4: Section name cannot be empty"},
        // Anything but blanks and a comment after the header.
        {"[a] x", "Syntax error at 1:5: unexpected 'x'"},
        {"[a] = x", "Syntax error at 1:7: unexpected 'x'"},
        {"[a]\tx", "Syntax error at 1:5: unexpected 'x'"},
        {"[a]]", "Syntax error at 1:4: unexpected ']'"},
        {"[a] [b]", "Syntax error at 1:5: unexpected '['"},
        {"[[a]", "Syntax error at 1:2: unexpected '['"},
        {"[a]\r\nk=1\r\n\r\n[b]c", "Syntax error at 4:4: unexpected 'c'"},
        // Columns count characters, and the character is shown whole.
        {"[äö] ü", "Syntax error at 1:6: unexpected 'ü'"},
        {"[a]\r\nné", "Syntax error at 2:3: Missing '=' after 'né' in section 'a'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseError(c.text), c.message);
    }
}

TEST(HvxMemIniFileTest, FailedParseKeepsWhatWasRead)
{
    THvxMemIniFile ini;
    ini.WriteString("old", "k", "v");
    EXPECT_THROW(ini.SetText("[a]\r\nk=1\r\n[b]\r\nj=2\r\nbad\r\nlater=3\r\n"), Exception);
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.Text(), "a\r\nb\r\n");
    EXPECT_EQ(ini.ReadString("a", "k", ""), "1");
    EXPECT_EQ(ini.ReadString("b", "j", ""), "2");
    EXPECT_EQ(ini.ReadString("b", "later", "-"), "-");
    EXPECT_FALSE(ini.Modified());
}

TEST(HvxMemIniFileTest, WhatTheParserKeeps)
{
    THvxMemIniFile ini;
    ini.SetText(
        "k=outside any section\r\n"
        "; comment\r\n"
        "[A]\r\n"
        "k=1\r\n"
        "K=second occurrence\r\n"
        "   spaced key   =   some value ; note\r\n"
        "empty=\r\n"
        "empty2=   ; only a comment\r\n"
        "inner=a  b\tc\r\n"
        "chars=x=[y]\r\n"
        "eq==starts with equals\r\n"
        "br=[bracketed]\r\n"
        "cl=]\r\n"
        "[a]\r\n"
        "k=2\r\n"
        "j=3\r\n"
        "  [ sec=name;x ]   ; header comment\r\n"
        "u=Grüße\n"
        "[last]\r"
        "mac=ok");
    EXPECT_FALSE(ini.Modified());

    TStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(list.Text(), "A\r\nlast\r\nsec=name;x\r\n");
    EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
    EXPECT_EQ(ini.ReadString("A", "j", "dropped"), "dropped");
    EXPECT_EQ(ini.ReadString("a", "SPACED KEY", ""), "some value");
    EXPECT_EQ(ini.ReadString("A", "empty", "-"), "");
    EXPECT_EQ(ini.ReadString("A", "empty2", "-"), "");
    EXPECT_EQ(ini.ReadString("A", "inner", ""), "a  b\tc");
    EXPECT_EQ(ini.ReadString("A", "chars", ""), "x=[y]");
    EXPECT_EQ(ini.ReadString("A", "eq", ""), "=starts with equals");
    EXPECT_EQ(ini.ReadString("A", "br", ""), "[bracketed]");
    EXPECT_EQ(ini.ReadString("A", "cl", ""), "]");
    EXPECT_EQ(ini.ReadString("sec=name;x", "u", ""), "Grüße");
    // A lone CR ends a line without counting one; the text still reads.
    EXPECT_EQ(ini.ReadString("last", "mac", ""), "ok");

    ini.ReadSection("a", list);
    EXPECT_EQ(list.Text(), "br\r\nchars\r\ncl\r\nempty\r\nempty2\r\neq\r\ninner\r\nk\r\nspaced key\r\n");
}

TEST(HvxMemIniFileTest, EndMark)
{
    using namespace std::string_literals;
    THvxMemIniFile ini;
    // At a line start a NUL ends the text.
    ini.SetText("[s]\r\nk=1\r\n\0j=2\r\n"s);
    EXPECT_EQ(ini.ReadString("s", "j", "-"), "-");
    // After a value or a header it ends the line only.
    ini.SetText("[s]\0k=1\0j=2\r\n"s);
    EXPECT_EQ(ini.ReadString("s", "k", "-"), "1");
    EXPECT_EQ(ini.ReadString("s", "j", "-"), "2");
    // Empty text.
    ini.SetText("");
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.Count(), 0);
}

TEST(HvxMemIniFileTest, GetTextIsSorted)
{
    THvxMemIniFile ini;
    ini.WriteString("b", "z", "1");
    ini.WriteString("b", "A", "2");
    ini.WriteString("A", "k", "");
    ini.WriteString("c", "x", "y");
    ini.EraseSection("c");
    ini.WriteString("c", "x", "y");
    ini.DeleteKey("c", "x");  // an empty section is still written
    const std::string text = ini.GetText();
    EXPECT_EQ(text, "[A]\r\nk=\r\n\r\n[b]\r\nA=2\r\nz=1\r\n\r\n[c]\r\n");

    THvxMemIniFile copy;
    copy.SetText(text);
    EXPECT_EQ(copy.GetText(), text);
    copy.SetText("; unsorted\r\n[b]\r\nz=1\r\nA=2\r\n[A]\r\nk=\r\n");
    EXPECT_EQ(copy.GetText(), "[A]\r\nk=\r\n\r\n[b]\r\nA=2\r\nz=1\r\n");
}

TEST(HvxMemIniFileTest, ValuesReadBackUnchanged)
{
    const std::string values[] = {"", "plain", "a  b", "=x", "[x]", "]", "x=y", "C:\\Path\\file.ini", "Grüße",
                                  "a\tb", "a@x.example;b@y.example", ";", "a ;b", "x\\;y", "\\;", "C:\\dir\\", "\\"};
    THvxMemIniFile ini;
    for (size_t i = 0; i < std::size(values); ++i) ini.WriteString("S", "k" + std::to_string(i), values[i]);
    THvxMemIniFile copy;
    copy.SetText(ini.GetText());
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(values[i]);
        EXPECT_EQ(copy.ReadString("S", "k" + std::to_string(i), "-"), values[i]);
    }
}

// A ";" of a value is written as "\;", so that the text's comments stay as they were read before.
TEST(HvxMemIniFileTest, ASemicolonOfAValueIsWrittenEscaped)
{
    THvxMemIniFile ini;
    ini.WriteString("S", "k", "a;b\\");
    EXPECT_EQ(ini.GetText(), "[S]\r\nk=a\\;b\\\r\n");
    ini.SetText("[S]\r\nk=C:\\dir\\ ; note\r\nj=a\\b;c\r\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "C:\\dir\\");
    EXPECT_EQ(ini.ReadString("S", "j", ""), "a\\b");
}

TEST(HvxMemIniFileTest, ModifiedAndCase)
{
    THvxMemIniFile ini;
    EXPECT_FALSE(ini.Modified());
    ini.SetText("[Sec]\r\nKey=Value\r\n");
    EXPECT_FALSE(ini.Modified());

    ini.WriteString("SEC", "key", "Value");  // the same value: nothing changes
    ini.DeleteKey("Sec", "missing");
    ini.DeleteKey("missing", "Key");
    ini.EraseSection("missing");
    EXPECT_FALSE(ini.Modified());

    ini.WriteString("sec", "KEY", "VALUE");  // values compare case-sensitively
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.GetText(), "[Sec]\r\nKey=VALUE\r\n");  // names keep their first spelling

    ini.Clear();
    EXPECT_FALSE(ini.Modified());
    ini.SetText("[Sec]\r\nKey=Value\r\n");
    ini.DeleteKey("SEC", "KEY");
    EXPECT_TRUE(ini.Modified());

    ini.SetText("[Sec]\r\nKey=Value\r\n");
    ini.EraseSection("sec");
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.GetText(), "");
}

TEST(HvxMemIniFileTest, Lists)
{
    THvxMemIniFile ini;
    ini.SetText("[b]\r\ny=2\r\nx=1\r\n[A]\r\n");
    TStringList list;
    list.Add("kept");
    ini.ReadSections(list);  // appends
    EXPECT_EQ(list.Text(), "kept\r\nA\r\nb\r\n");
    ini.ReadSection("B", list);  // clears
    EXPECT_EQ(list.Text(), "x\r\ny\r\n");
    ini.ReadSectionValues("b", list);
    EXPECT_EQ(list.Text(), "x=1\r\ny=2\r\n");
    ini.ReadSectionValues("missing", list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(ini.ValueExists("B", "X"));
    EXPECT_TRUE(ini.SectionExists("b"));
    EXPECT_FALSE(ini.SectionExists("A"));  // no keys
}

TEST(HvxMemIniFileTest, TypedValues)
{
    THvxMemIniFile ini;
    ini.SetText("[t]\r\nhex=0x10\r\nneg=-5\r\nflag=1\r\nf=0.25\r\nbad=x\r\n");
    EXPECT_EQ(ini.ReadInteger("t", "hex", 0), 16);
    EXPECT_EQ(ini.ReadInteger("t", "neg", 0), -5);
    EXPECT_EQ(ini.ReadInteger("t", "bad", 9), 9);
    EXPECT_TRUE(ini.ReadBool("t", "flag", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("t", "f", 0), 0.25);
    ini.WriteBool("t", "b", false);
    ini.WriteInteger("t", "i", 42);
    ini.WriteFloat("t", "g", 1.5);
    EXPECT_EQ(ini.ReadString("t", "b", ""), "0");
    EXPECT_EQ(ini.ReadString("t", "i", ""), "42");
    EXPECT_EQ(ini.ReadString("t", "g", ""), "1.5");
}

TEST(HvxMemIniFileTest, WhatIsWrittenReadsBackOrIsRefused)
{
    testing_support::ExpectWritesReadBackOrAreRefused([] { return std::make_unique<THvxMemIniFile>(); },
                                                      [](THvxMemIniFile& ini) {
                                                          auto back = std::make_unique<THvxMemIniFile>();
                                                          back->SetText(ini.GetText());
                                                          return back;
                                                      });
}

TEST(HvxMemIniFileTest, RefusesWhatTheTextCannotHold)
{
    THvxMemIniFile ini;
    ini.SetText("[s]\r\nk=v\r\n");
    EXPECT_THROW(ini.WriteString("s", "k", "a\r\n[x]\r\ny=1"), EIniFileException);
    EXPECT_THROW(ini.WriteString("s", "a;b", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("", "k", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("a]b", "k", "v"), EIniFileException);
    EXPECT_FALSE(ini.Modified());
    THvxMemIniFile copy;
    copy.SetText(ini.GetText());
    EXPECT_EQ(copy.GetText(), "[s]\r\nk=v\r\n");
}

}  // namespace
}  // namespace orbenta
