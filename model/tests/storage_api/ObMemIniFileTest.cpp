/*
 * Runs TObMemIniFile through its two faces, the ini text that SetText reads and GetText writes,
 * and the key-by-key calls in between. Most tests fill an object one way and look at it the other
 * way, through two helpers that turn section names and key lines into vectors. The rules that
 * recur are that names match without regard to case, that an empty value removes its key, and that
 * a write the text form could not carry throws and leaves the content as it was.
 */
#include "model/storage_api/ObMemIniFile.h"

#include <gtest/gtest.h>

#include "foundation/settings/HvxMemIniFile.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::Items;

std::vector<std::string> SectionNames(const TObMemIniFile& ini)
{
    TStringList names;
    ini.ReadSections(names);
    return Items(names);
}

// Gives the "key=value" lines in stored order. A section that does not exist gives an empty
// vector, so a row of the table below can expect no keys without a check that "S" is there.
std::vector<std::string> KeyLines(const TObMemIniFile& ini, const std::string& section)
{
    TStringList lines;
    ini.ReadSectionValues(section, lines);
    return Items(lines);
}

TEST(ObMemIniFileTest, SetTextReadsSectionsAndKeys)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> sections;
        std::vector<std::string> keysOfS;  // the key lines of section "S"
    };
    // Order counts in the expected lines. In "a later value wins", K=3 replaces k=1 where it stood
    // and brings its own spelling, so the result is K=3 before j=2, not after it. A line without =
    // acts like an empty value and takes the earlier key away.
    const Case cases[] = {
        {"keys without a header", "a=1\r\nb=2\r\n", {}, {}},
        {"lines before the first header", "a=1\n[S]\nb=2", {"S"}, {"b=2"}},
        {"blanks around names and values", "  [ S ]  \r\n  key  =  some value  \r\n", {"S"}, {"key=some value"}},
        {"split at the first =", "[S]\nk=a=b", {"S"}, {"k=a=b"}},
        {"comments and empty lines", "[S]\n; k=1\n\n   \nk=2\n", {"S"}, {"k=2"}},
        {"header with only an empty key", "[S]\nk=\n", {"S"}, {}},
        {"a later value wins", "[S]\nk=1\nj=2\nK=3\n", {"S"}, {"K=3", "j=2"}},
        {"a line without = removes the key", "[S]\nk=1\nk\nj=2\n", {"S"}, {"j=2"}},
        {"sections differing in case are one", "[S]\na=1\n[s]\nb=2\n", {"S"}, {"a=1", "b=2"}},
        {"CR, LF and CR LF", "[S]\ra=1\nb=2\r\nc=3", {"S"}, {"a=1", "b=2", "c=3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObMemIniFile ini;
        // This entry is there to be lost: SetText replaces the whole content, and if it merged
        // instead, "Old" would turn up in the sections of every row.
        ini.WriteString("Old", "x", "1");
        ini.SetText(c.text);
        EXPECT_EQ(c.sections, SectionNames(ini));
        EXPECT_EQ(c.keysOfS, KeyLines(ini, "S"));
    }
}

TEST(ObMemIniFileTest, GetTextWritesSortedSectionsWithKeysInWritingOrder)
{
    TObMemIniFile ini;
    ini.WriteString("b", "z", "1");
    ini.WriteString("b", "a", "2");
    ini.WriteString("A", "k", "v");
    // Sections come out sorted although "b" was written first, while z stays before a because keys
    // keep the order of writing.
    EXPECT_EQ("[A]\r\nk=v\r\n\r\n[b]\r\nz=1\r\na=2\r\n", ini.GetText());

    // A section without keys is not written, and the blank line still goes before every
    // written section but the first of the list.
    ini.WriteString("A", "k", "");
    EXPECT_EQ((std::vector<std::string>{"A", "b"}), SectionNames(ini));
    EXPECT_EQ("\r\n[b]\r\nz=1\r\na=2\r\n", ini.GetText());

    // Reading "k=" creates section S but no key, so there is a section in the list and still
    // nothing to write.
    TObMemIniFile empty;
    empty.SetText("[S]\nk=\n");
    EXPECT_EQ("", empty.GetText());

    // Whatever GetText writes reads back the same.
    TObMemIniFile copy;
    copy.SetText(ini.GetText());
    // The text of ini starts with the CR LF that followed the unwritten section A. The copy never
    // had an A, so its [b] is first in the list and gets no blank line; substr(2) drops those two
    // characters before comparing.
    EXPECT_EQ(ini.GetText().substr(2), copy.GetText());
}

TEST(ObMemIniFileTest, WritingKeys)
{
    TObMemIniFile ini;
    // An empty key name is dropped without an exception, and the section is not created on the
    // way.
    ini.WriteString("S", "", "ignored");
    EXPECT_TRUE(SectionNames(ini).empty());

    ini.WriteString("S", "Key", "1");
    ini.WriteString("S", "other", "2");
    ini.WriteString("s", "KEY", "3");  // same key, same place, the new spelling
    EXPECT_EQ((std::vector<std::string>{"KEY=3", "other=2"}), KeyLines(ini, "S"));
    EXPECT_EQ("3", ini.ReadString("S", "key", "d"));
    EXPECT_EQ("d", ini.ReadString("S", "missing", "d"));
    EXPECT_EQ("d", ini.ReadString("missing", "key", "d"));

    // Writing an empty string deletes the key rather than storing an empty value.
    ini.WriteString("S", "key", "");
    EXPECT_EQ((std::vector<std::string>{"other=2"}), KeyLines(ini, "S"));

    // The typed reads and writes of the ini base work unchanged.
    ini.WriteInteger("N", "i", -12);
    ini.WriteBool("N", "b", true);
    EXPECT_EQ(-12, ini.ReadInteger("N", "i", 0));
    EXPECT_TRUE(ini.ReadBool("N", "b", false));
    EXPECT_TRUE(ini.ValueExists("N", "I"));
    EXPECT_FALSE(ini.SectionExists("missing"));

    ini.DeleteKey("N", "i");
    EXPECT_EQ(0, ini.ReadInteger("N", "i", 0));
    // The lower-case name erases "N", and S stays because it still holds "other".
    ini.EraseSection("n");
    EXPECT_EQ((std::vector<std::string>{"S"}), SectionNames(ini));
    ini.Clear();
    EXPECT_TRUE(SectionNames(ini).empty());
}

TEST(ObMemIniFileTest, WhatIsWrittenReadsBackOrIsRefused)
{
    // The second function is the round trip: a fresh object gets nothing but the text of the
    // first, so whatever the text loses is missing from it.
    testing_support::ExpectWritesReadBackOrAreRefused([] { return std::make_unique<TObMemIniFile>(); },
                                                      [](TObMemIniFile& ini) {
                                                          auto back = std::make_unique<TObMemIniFile>();
                                                          back->SetText(ini.GetText());
                                                          return back;
                                                      });
    TObMemIniFile ini;
    ini.WriteString("S", "k", "v");
    // SetText trims the blanks around a header name, so " T" would come back as "T"; the rename is
    // refused instead.
    EXPECT_THROW(ini.RenameSection("S", " T"), EIniFileException);
}

TEST(ObMemIniFileTest, RefusesWhatTheTextCannotHold)
{
    TObMemIniFile ini;
    EXPECT_THROW(ini.WriteString("S", "k", "line\r\nbreak"), EIniFileException);
    // Lines split at the first =, so "a=b=v" would read back as key a with the value b=v.
    EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S]", "k", "v"), EIniFileException);
    // The refused writes must not leave an empty section S behind either.
    EXPECT_TRUE(SectionNames(ini).empty());
}

TEST(ObMemIniFileTest, RenameSection)
{
    TObMemIniFile ini;
    ini.SetText("[Old]\na=1\nb=2\n[New]\nb=old\nc=3\n[Other]\nx=1\n");

    ini.RenameSection("old", "OLD");  // the same name in another case: nothing
    ini.RenameSection("missing", "Other");
    EXPECT_EQ((std::vector<std::string>{"New", "Old", "Other"}), SectionNames(ini));

    // Both sections hold b. The moved value wins but keeps the place of the old one, so New goes
    // from b=old, c=3 to b=2, c=3, and a=1 is added at the end.
    ini.RenameSection("Old", "New");
    EXPECT_EQ((std::vector<std::string>{"New", "Other"}), SectionNames(ini));
    EXPECT_EQ((std::vector<std::string>{"b=2", "c=3", "a=1"}), KeyLines(ini, "New"));

    ini.RenameSection("Other", "Fresh");
    EXPECT_EQ((std::vector<std::string>{"Fresh", "New"}), SectionNames(ini));
    EXPECT_EQ((std::vector<std::string>{"x=1"}), KeyLines(ini, "Fresh"));

    EXPECT_THROW(ini.RenameSection("Fresh", "a]b"), EIniFileException);
    // The name is refused before anything is moved, so the source section is still whole.
    EXPECT_EQ((std::vector<std::string>{"x=1"}), KeyLines(ini, "Fresh"));
}

TEST(ObMemIniFileTest, CopyToKeepsTheDestinationsOtherContent)
{
    TObMemIniFile source;
    source.SetText("[S]\na=1\n[T]\nb=2\n");
    THvxMemIniFile dest;
    dest.WriteString("S", "a", "old");
    dest.WriteString("S", "keep", "yes");
    // CopyTo writes key by key over the destination: a changes from "old" to "1", and "keep",
    // which the source lacks, stays.
    source.CopyTo(dest);
    EXPECT_EQ("1", dest.ReadString("S", "a", ""));
    EXPECT_EQ("yes", dest.ReadString("S", "keep", ""));
    EXPECT_EQ("2", dest.ReadString("T", "b", ""));
}

}  // namespace
}  // namespace orbenta
