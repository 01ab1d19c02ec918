// The expansion of manual name patterns and the quick guide's search: the language's file, the
// "Us" file in its place, and nothing outside the documentation folder or of another type.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/mainwindow/HelpFileNames.h"
#include "foundation/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

// Plain string checks come first: one test passes a small lookup to ExpandPathVariables, the next
// checks the built-in variables and the default pattern. The fixture's tests then build a real
// folder tree and hand the result of QuickGuidePattern to FindQuickGuide. That search returns
// either nothing or a file name with a Found flag, so each test asserts the result itself before
// reading its fields.
TEST(HelpFileNamesTest, PatternsExpandTheirVariablesAndKeepAGroupOnlyWhenItsLastValueIsSet)
{
    const std::map<std::string, std::string> values = {{"APPNAME", "Orbenta"}, {"EDITION", "X"}, {"LANG", "enu"}};
    // An unknown name resolves to an empty string, which is how NONE stands for an unset variable
    // in the table.
    auto resolve = [&values](const std::string& Name) {
        const auto found = values.find(Name);
        return found == values.end() ? std::string() : found->second;
    };
    // The last variable in a group decides: "[%LANG%-%NONE%]" vanishes though LANG is set, while
    // "[%NONE%-%LANG%]" keeps "-enu". A group without a variable or without its closing bracket is
    // dropped, and a second "[" starts the group afresh, so "[a[b%LANG%]c" loses only the "a".
    const struct {
        const char* Pattern;
        const char* Expected;
    } cases[] = {
        {"%APPNAME%[_%EDITION%]_%LANG%.chm", "Orbenta_X_enu.chm"},
        {"%APPNAME%[_%NONE%]_%LANG%.chm", "Orbenta_enu.chm"},
        {"100%% sure", "100% sure"},
        {"ends with %", "ends with "},
        {"ends in [_%LANG%", "ends in "},
        {"[plain]text", "text"},
        {"a]b", "a]b"},
        {"[%LANG%-%NONE%]", ""},
        {"[%NONE%-%LANG%]", "-enu"},
        {"x%NONE%y", "xy"},
        {"[a[b%LANG%]c", "benuc"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Expected, ExpandPathVariables(c.Pattern, resolve)) << c.Pattern;
}

TEST(HelpFileNamesTest, HelpNamesKnowLanguageEditionAndProgramWithoutRegardToCase)
{
    EXPECT_EQ("enu", HelpFileNameVariable("Us", "lang"));
    EXPECT_EQ("nld", HelpFileNameVariable("nl", "LANG"));
    EXPECT_EQ("deu", HelpFileNameVariable("ge", "Lang"));
    EXPECT_EQ("X", HelpFileNameVariable("us", "edition"));
    EXPECT_EQ("Orbenta", HelpFileNameVariable("us", "AppName"));
    // HOME is normally set in the environment, so the empty result shows that only the known names
    // are answered.
    EXPECT_EQ("", HelpFileNameVariable("us", "HOME"));
    // The stored backslash becomes a slash in the expanded path.
    EXPECT_EQ("/doc/Manuals/ObQuickGuide_X_deu.pdf",
              ExpandHelpFileName("/doc", "ge", "Manuals\\ObQuickGuide[_%EDITION%]_%LANG%.pdf"));
    EXPECT_EQ("Manuals\\ObQuickGuide[_%EDITION%]_%LANG%.pdf", QuickGuidePattern(""));
    // The leading backslash is removed, so a stored pattern stays relative to the documentation
    // folder.
    EXPECT_EQ("Guides\\Quick_%LANG%.html", QuickGuidePattern("\\Guides\\Quick_%LANG%.html"));
}

class QuickGuideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(doc / "Manuals");
        // A sibling of the documentation folder, so that "..\outside" leads to a folder that
        // really exists.
        fs::create_directories(temp.Path() / "outside");
    }
    // Every file gets the same PDF header, whatever its name, so differing verdicts cannot come
    // from the content.
    void Write(const fs::path& File) const { testing_support::WriteWholeFile(File.string(), "%PDF-1.4\n"); }

    // Must be declared before doc, whose initialiser calls temp.Path(); members are initialised in
    // order of declaration.
    testing_support::TTempFolder temp{"quick-guide"};
    const fs::path doc = temp.Path() / "doc";
    const std::string pattern = QuickGuidePattern("");
};

TEST_F(QuickGuideTest, TheLanguagesGuideComesFirstThenTheUsGuideAndWithoutEitherTheUsNameIsReported)
{
    // The three searches share one folder and depend on the order of the writes: empty, then the
    // enu file alone, then deu beside it.
    auto find = [&](const std::string& Language) { return FindQuickGuide(doc.string(), pattern, Language); };
    auto missing = find("ge");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->Found);
    EXPECT_EQ((doc / "Manuals/ObQuickGuide_X_enu.pdf").string(), missing->FileName);

    Write(doc / "Manuals/ObQuickGuide_X_enu.pdf");
    auto fallback = find("ge");
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(fallback->Found);
    EXPECT_EQ((doc / "Manuals/ObQuickGuide_X_enu.pdf").string(), fallback->FileName);

    Write(doc / "Manuals/ObQuickGuide_X_deu.pdf");
    auto own = find("ge");
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->Found);
    EXPECT_EQ((doc / "Manuals/ObQuickGuide_X_deu.pdf").string(), own->FileName);

    // Nothing at all without a pattern or without the documentation folder.
    EXPECT_FALSE(FindQuickGuide(doc.string(), "", "ge"));
    EXPECT_FALSE(FindQuickGuide((temp.Path() / "nodoc").string(), pattern, "ge"));
}

TEST_F(QuickGuideTest, OnlyDocumentsInsideTheDocumentationFolderAreOffered)
{
    Write(temp.Path() / "outside/guide.pdf");
    Write(doc / "Manuals/tool.sh");
    Write(doc / "Manuals/Guide.PDF");
    Write(doc / "Manuals/page.html");
    fs::create_directories(doc / "Manuals/folder.pdf");
    // The link lies inside the folder but its target does not, so checking the link's own path
    // would not be enough.
    fs::create_symlink(temp.Path() / "outside/guide.pdf", doc / "Manuals/escape.pdf");
    fs::create_symlink(doc / "Manuals/page.html", doc / "Manuals/inside.html");
    // The name ends in .pdf but the target is a script: the type of the resolved file counts.
    fs::create_symlink(doc / "Manuals/tool.sh", doc / "Manuals/renamed.pdf");
    const struct {
        const char* Stored;
        bool Offered;
    } cases[] = {
        {"Manuals\\Guide.PDF", true},
        {"Manuals\\page.html", true},
        {"Manuals\\inside.html", true},
        {"Manuals\\tool.sh", false},
        {"Manuals\\escape.pdf", false},
        {"Manuals\\renamed.pdf", false},
        {"Manuals\\folder.pdf", false},
        {"..\\outside\\guide.pdf", false},
        {"Manuals\\..\\..\\outside\\guide.pdf", false},
        {"\\..\\outside\\guide.pdf", false},
    };
    for (const auto& c : cases) {
        const auto guide = FindQuickGuide(doc.string(), QuickGuidePattern(c.Stored), "us");
        // A refused file still gives a result, with Found false; no result at all would mean an
        // empty pattern or a missing folder.
        ASSERT_TRUE(guide) << c.Stored;
        EXPECT_EQ(c.Offered, guide->Found) << c.Stored;
    }
}

}  // namespace
}  // namespace orbenta
