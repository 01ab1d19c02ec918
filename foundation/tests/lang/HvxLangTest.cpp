/*
 * Builds language tables in memory and checks how they are found, parsed, searched and turned into
 * text, then checks the tables embedded in the test program. A TableShape describes a table,
 * TableBytes turns it into resource bytes, and the LangTest fixture puts these into a module,
 * registers the sections and activates its manager. Activation fills two global sets: GetLangStr
 * looks in CurrentLangTables first and falls back to EnglishLangTables, marking such a text with a
 * question mark and its id. Because the sets are global, each fixture cleans up around its tests.
 * Language and sections are set before activation, which loads the tables and fixes the language.
 */
#include "foundation/lang/HvxLang.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "foundation/base/HvxApp.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

// A language table resource; count, magic and version can be spoiled on purpose.
struct TableShape {
    // The defaults describe a valid English table for id 1 alone, so a test names only what
    // differs.
    uint16_t LangId = 0x0009;
    int32_t First = 1;
    int32_t Last = 1;
    std::map<int32_t, std::string> Texts;
    // Left empty, it follows from the range as Last - First + 1. A test sets it to make the header
    // disagree with the range or the data.
    std::optional<int32_t> Count;
    std::string Magic = "LANG";
    int32_t Version = 100;

    // The setters return the object itself so that calls can be chained on a temporary, which
    // lives until the full expression ends; TableBytes has read it by then.
    TableShape& Lang(uint16_t v) { LangId = v; return *this; }
    TableShape& Range(int32_t first, int32_t last) { First = first; Last = last; return *this; }
    TableShape& Text(int32_t id, std::string text) { Texts[id] = std::move(text); return *this; }
    TableShape& WithCount(int32_t v) { Count = v; return *this; }
    TableShape& WithMagic(std::string v) { Magic = std::move(v); return *this; }
    TableShape& WithVersion(int32_t v) { Version = v; return *this; }
};

void PutI32(std::vector<uint8_t>& out, int32_t v)
{
    // Lowest byte first, so 100 becomes 100, 0, 0, 0. The cast to unsigned makes the shift work on
    // the bit pattern of negative values: -1 gives four bytes of 255.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

std::vector<uint8_t> TableBytes(const TableShape& shape)
{
    // The order of the pushes is the resource layout: magic, version, two bytes of language id,
    // first id, last id, count, then the texts, each after its length in two bytes.
    std::vector<uint8_t> out(shape.Magic.begin(), shape.Magic.end());
    PutI32(out, shape.Version);
    out.push_back(static_cast<uint8_t>(shape.LangId));
    out.push_back(static_cast<uint8_t>(shape.LangId >> 8));
    PutI32(out, shape.First);
    PutI32(out, shape.Last);
    const int32_t count = shape.Count.value_or(shape.Last - shape.First + 1);
    PutI32(out, count);
    // Entries for the ids of the range, but never more than the count says.
    const int32_t entries = std::min(count, shape.Last - shape.First + 1);
    // With a count of -1 the loop does not run. A range of 1 to 3 with a count of 1000000 writes
    // three entries, so a reader that believes the count runs out of data.
    for (int32_t i = 0; i < entries; ++i) {
        auto it = shape.Texts.find(shape.First + i);
        // An entry carries no id, its position gives it. An id without a text therefore still
        // needs an entry, of length 0, or the later texts would shift.
        const std::string text = it == shape.Texts.end() ? std::string() : it->second;
        out.push_back(static_cast<uint8_t>(text.size()));
        out.push_back(static_cast<uint8_t>(text.size() >> 8));
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

class LangTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The English set survives a manager being deactivated, so tables left by an earlier test
        // could answer in this one.
        FreeLanguageTables();
        EnglishLangTables.reset();
    }
    void TearDown() override
    {
        FreeLanguageTables();
        EnglishLangTables.reset();
    }

    void AddTable(const std::string& name, const TableShape& shape) { module.Add(name, TableBytes(shape)); }

    // Registers the sections with the test module and activates the manager in the language.
    void Activate(LCID locale, std::initializer_list<const char*> sections)
    {
        manager.SetLocaleId(locale);
        for (const char* s : sections) manager.AddResourceSection(s, &module);
        manager.SetActive(true);
    }

    // The core's log level 2 holds the warnings, level 3 the errors.
    std::vector<std::string> Warnings() const { return core.LogsAt(2); }
    std::vector<std::string> Errors() const { return core.LogsAt(3); }

    // Declared before the manager, so it is built earlier and destroyed later, and can record what
    // the manager logs.
    TCoreTestDouble core;
    TModuleResources module;
    THvxLangImpl manager;
};

TEST_F(LangTest, MissingTextsFallBackToMarkedEnglish)
{
    // English covers ids 1 to 4 with no text for 4; Danish covers 1 and 2 with an empty text for
    // 2. The cases below follow from these gaps.
    AddTable("SEC0009", TableShape().Lang(0x0009).Range(1, 4).Text(1, "One").Text(2, "Two").Text(3, "Three"));
    AddTable("SEC0006", TableShape().Lang(0x0006).Range(1, 2).Text(1, "En").Text(2, ""));
    Activate(MakeLocaleId(0x0006, 0), {"sec"});

    struct Case {
        int32_t id;
        const char* text;
    } cases[] = {
        {1, "En"},          // translated
        {2, "?Two[2]"},     // empty entry counts as missing
        {3, "?Three[3]"},   // outside the Danish table's range
        {4, "?[4]"},        // empty in English too
        {0, "?[0]"},        // ids start at 1
        {-7, "?[-7]"},
        {99, "?[99]"},      // no table holds it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.text, GetLangStr(c.id));
        EXPECT_EQ(c.text, manager.GetStr(c.id));
    }
    EXPECT_EQ("En:", GetLangStrColon(1));
    EXPECT_EQ("En ", GetLangStrSpace(1));
    EXPECT_EQ("En...", manager.GetStrDots(1));
    // A missing text shows in the returned string alone; nothing is logged for it.
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(LangTest, UsLoadsTheExactTableIntoBothSets)
{
    AddTable("GLOB0009", TableShape().Text(1, "Hello"));
    Activate(MakeLocaleId(LangIdFromCode("us", false), 0), {"glob"});
    // Found under its exact name, the table keeps the name as the section was registered.
    ASSERT_TRUE(CurrentLangTables && EnglishLangTables);
    // Searches the whole set because the manager also registers a section of its own, so the
    // position of a table is not fixed. ResName is compared with its case.
    auto hasTable = [](const TLanguageResources& set, const std::string& name) {
        for (int i = 0; i < set.Count(); ++i)
            if (set.Table(i).ResName == name) return true;
        return false;
    };
    EXPECT_TRUE(hasTable(*CurrentLangTables, "glob0009"));
    EXPECT_TRUE(hasTable(*EnglishLangTables, "glob0009"));
    EXPECT_EQ("Hello", GetLangStr(1));
}

TEST_F(LangTest, SubLanguageSearchFindsTheSameLanguage)
{
    AddTable("GLOB0009", TableShape().Lang(0x0009).Text(1, "Colour"));
    AddTable("glob0407", TableShape().Lang(0x0407).Text(1, "Farbe"));
    // The exact name comes back as asked for; a name found by the sub-language search as the
    // module spells it.
    EXPECT_EQ("glob0009", FindResourceName(&module, "glob", 0x0009));
    EXPECT_EQ("Glob0407", FindResourceName(&module, "Glob", 0x0407));
    // The low ten bits of a language id are the primary language. 0x0809 and 0x0009 both give 9,
    // so the British id finds the neutral English table.
    EXPECT_EQ("GLOB0009", FindResourceName(&module, "glob", 0x0809));
    EXPECT_EQ("glob0407", FindResourceName(&module, "GLOB", 0x0007));  // the module's spelling
    EXPECT_EQ("glob0407", FindResourceName(&module, "glob", 0x0807));
    EXPECT_EQ("", FindResourceName(&module, "glob", 0x0013));
    // The section name has to match in full; a name that merely begins with an existing one finds
    // nothing.
    EXPECT_EQ("", FindResourceName(&module, "globx", 0x0009));
    EXPECT_EQ("", FindResourceName(nullptr, "glob", 0x0009));

    Activate(MakeLocaleId(0x0807, 0), {"glob"});  // Swiss German finds the German table
    EXPECT_EQ("Farbe", GetLangStr(1));
}

TEST_F(LangTest, AMissingLanguageFallsBackToEnglishSilently)
{
    AddTable("GLOB0009", TableShape().Text(1, "Colour"));
    Activate(MakeLocaleId(0x0013, 0), {"glob"});
    // No question mark: the English table was loaded into the current set itself, so this is an
    // ordinary hit and not the marked fallback.
    EXPECT_EQ("Colour", GetLangStr(1));
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(LangTest, AMissingSectionWarnsWithTheLastLanguageTried)
{
    Activate(MakeLocaleId(0x0007, 0), {"Extra"});
    // The chosen language was tried as German, then English (United States); the English set as
    // neutral English.
    EXPECT_EQ((std::vector<std::string>{"Language resource 'Extra0409' not found",
                                        "Language resource 'Extra0009' not found"}),
              Warnings());
    // No table holds the id in either set, which leaves the mark and the number.
    EXPECT_EQ("?[1]", GetLangStr(1));
}

TEST_F(LangTest, BadTablesReportOneErrorEachAndLoadNothing)
{
    // Each case fails at another point of the parse. The truncated header has the four magic bytes
    // but only two of the version's four.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"bad magic", TableBytes(TableShape().WithMagic("LANX")), "Resource is corrupted"},
        {"wrong version", TableBytes(TableShape().WithVersion(101)), "Unknown language resource version 101"},
        {"negative count", TableBytes(TableShape().WithCount(-1)), "Resource is corrupted"},
        {"truncated header", std::vector<uint8_t>{'L', 'A', 'N', 'G', 100, 0}, "Stream read error"},
        {"count beyond the data", TableBytes(TableShape().Range(1, 3).WithCount(1000000)), "Stream read error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's core is shared by the cases, so without this the errors of earlier ones
        // would add up and break the comparison.
        core.ClearRecords();
        // A fresh module and set for each case let them all use the same resource name.
        TModuleResources m;
        m.Add("BAD0009", c.bytes);
        TLanguageResources set;
        EXPECT_FALSE(set.LoadSection(&m, "bad", 0x0009));
        EXPECT_EQ(0, set.Count());
        EXPECT_EQ(std::vector<std::string>{std::string("Error loading language resource bad0009\r\n\r\n") + c.message},
                  Errors());
    }
}

TEST_F(LangTest, ABadSectionDoesNotStopTheOthers)
{
    module.Add("BAD0009", TableBytes(TableShape().WithMagic("XXXX")));
    AddTable("GOOD0009", TableShape().Range(10, 10).Text(10, "Fine"));
    // The bad section is registered first, so the good one is reached only if loading goes on
    // after an error.
    Activate(MakeLocaleId(0x0009, 0), {"bad", "good"});
    EXPECT_EQ("Fine", GetLangStr(10));
    EXPECT_EQ(2u, Errors().size());  // once for each set
}

TEST_F(LangTest, OverlappingRangesWarnAndTheEarlierTableAnswers)
{
    // The first and third tables share ids 2000 to 2167, the second touches neither. The warning
    // must therefore wait for the third load.
    AddTable("A0009", TableShape().Range(1, 2167).Text(2100, "first"));
    AddTable("B0009", TableShape().Range(3000, 3009).Text(3000, "OK"));
    AddTable("C0009", TableShape().Range(2000, 2500).Text(2100, "second").Text(2400, "late"));
    TLanguageResources set;
    EXPECT_TRUE(set.LoadSection(&module, "a", 9));
    EXPECT_TRUE(set.LoadSection(&module, "b", 9));
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(set.LoadSection(&module, "c", 9));
    EXPECT_EQ(std::vector<std::string>{"Language resource 'c0009'(2000 to 2500) overlaps with 'a0009'(1 to 2167)"},
              Warnings());
    EXPECT_EQ(3, set.Count());
    // Both tables hold a text for 2100 and the one loaded first wins. 2400 lies past the end of
    // the first, so the third answers.
    EXPECT_EQ("first", set.Lookup(2100));
    EXPECT_EQ("", set.Lookup(2167));  // answered (empty) by the first table
    EXPECT_EQ("late", set.Lookup(2400));
    EXPECT_EQ("OK", set.Lookup(3000));
}

TEST_F(LangTest, ATableShorterThanItsRangeAnswersEmpty)
{
    // The header promises ids up to 100 but, with a count of 2, holds two texts. That is accepted,
    // and 3 to 100 are in range without a text.
    AddTable("S0009", TableShape().Range(1, 100).Text(1, "a").Text(2, "b").WithCount(2));
    TLanguageResources set;
    ASSERT_TRUE(set.LoadSection(&module, "s", 9));
    EXPECT_EQ("b", set.Lookup(2));
    EXPECT_EQ("", set.Lookup(3));
    EXPECT_EQ("", set.Lookup(100));
}

TEST_F(LangTest, SectionsRegisterOnceWhateverTheirCase)
{
    manager.AddResourceSection("glob", &module);
    manager.AddResourceSection("GLOB", &module);
    manager.AddResourceSection("hvxlang", &module);
    // The manager registers HvxLang itself, ahead of the others. The later "hvxlang" is dropped as
    // a duplicate, so the entry keeps its own spelling and module instead of taking the test's.
    ASSERT_EQ(2, manager.ResNames().Count());
    EXPECT_EQ("HvxLang", manager.ResNames().Strings(0));
    EXPECT_EQ(HInstance(), manager.ResNames().Module(0));
    EXPECT_EQ("glob", manager.ResNames().Strings(1));
    EXPECT_EQ(&module, manager.ResNames().Module(1));
}

TEST_F(LangTest, ActivationLoadsOnceAndTheLanguageIsFixedWhileActive)
{
    AddTable("GLOB0009", TableShape().Text(1, "Hello"));
    Activate(MakeLocaleId(0x0009, 0), {"glob"});
    const TLanguageResources* loaded = CurrentLangTables.get();
    const int count = loaded->Count();
    // A second activation must do nothing: the same pointer shows the set was not replaced, the
    // same count that no table was added twice.
    manager.SetActive(true);
    EXPECT_EQ(loaded, CurrentLangTables.get());
    EXPECT_EQ(count, CurrentLangTables->Count());

    try {
        manager.SetLangId(0x0007);
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ("Language manager: cannot set language ID when active", e.Message);
    }
    // The refusal comes before any change, so the old language is still set.
    EXPECT_EQ(MakeLocaleId(0x0009, 0), manager.GetLocaleId());

    manager.SetActive(false);
    EXPECT_FALSE(manager.IsActive());
    EXPECT_TRUE(EnglishLangTables != nullptr);  // English stays
    manager.SetLangId(0x0007);
    EXPECT_EQ(MakeLocaleId(0x0007, 0), manager.GetLocaleId());
}

TEST_F(LangTest, LookupWithoutTablesEndsTheProcess)
{
    // This style runs the test again from its start in a new process, so the steps before the
    // death statement are repeated there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AddTable("GLOB0009", TableShape().Text(1, "Hello"));
    Activate(MakeLocaleId(0x0009, 0), {"glob"});
    // Drops the current set but keeps the English one, and the lookup ends the process all the
    // same: English answers only beside a current set.
    manager.SetActive(false);
    EXPECT_EXIT(GetLangStr(1), ::testing::ExitedWithCode(1), "");
}

TEST_F(LangTest, LookupWithoutTablesReportsBeforeEnding)
{
    // The core pointer is cleared inside the death statement, so only the child process loses it
    // and the fixture here still has its core.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without a core the report falls back to the standard dialog, which writes to standard error.
    EXPECT_EXIT(
        {
            ApplicationBaseCore = nullptr;
            GetLangStr(1);
        },
        ::testing::ExitedWithCode(1), "Fatal error: unable to run without a language resource loaded");
}

TEST(LangCodes, LangIdFromCode)
{
    TCoreTestDouble core;
    // Codes match without regard to case, and unknown ones give 9, the same as "us". The result
    // alone does not tell them apart, which is why the second argument can ask for an error to be
    // logged.
    struct Case {
        const char* code;
        LANGID id;
    } cases[] = {{"us", 9},    {"nl", 0x13}, {"dk", 6},    {"sw", 0x1D}, {"ge", 7},    {"GE", 7},
                 {"it", 0x10}, {"fr", 0x0C}, {"es", 0x0A}, {"pt", 0x16}, {"ru", 0x19}, {"pl", 0x15},
                 {"No", 0x14}, {"xx", 9},    {"", 9},      {"en", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.id, LangIdFromCode(c.code, false));
    }
    EXPECT_TRUE(core.Logs().empty());
    EXPECT_EQ(9, LangIdFromCode("xx", true));
    EXPECT_EQ(std::vector<std::string>{"Unknown language ID 'xx'"}, core.LogsAt(3));
}

TEST(LangCodes, LanguageListIsCaseExact)
{
    // Unlike LangIdFromCode, this lookup heeds case, and its list is shorter: "pt" has a language
    // id but no index. The index also selects the name in LanguageNames.
    EXPECT_EQ(0, LanguageCodeIndex("dk"));
    EXPECT_EQ(2, LanguageCodeIndex("us"));
    EXPECT_EQ(8, LanguageCodeIndex("no"));
    EXPECT_EQ(-1, LanguageCodeIndex("US"));
    EXPECT_EQ(-1, LanguageCodeIndex("pt"));
    EXPECT_STREQ("English", LanguageNames[2]);
}

TEST(LangIds, Arithmetic)
{
    // The sub-language sits above the ten primary bits: 1 shifted by ten is 0x0400, and with 9
    // that makes 0x0409.
    EXPECT_EQ(0x0409, MakeLangId(9, 1));
    EXPECT_EQ(0x0809, MakeLangId(9, 2));
    EXPECT_EQ(9, PrimaryLangOf(0x0809));
    // The second argument goes into the upper half, above the sixteen bits of the language id.
    EXPECT_EQ(0x00050407u, MakeLocaleId(0x0407, 5));
    // Four digits padded with zeros, the form in which the id ends a resource name such as
    // GLOB0009.
    EXPECT_EQ("0009", LangIdToHex(EnglishLangId));
    EXPECT_EQ("080C", LangIdToHex(0x080C));
    EXPECT_EQ("ENU", LangAbbrevName(0x0409));
    EXPECT_EQ("ENU", LangAbbrevName(0x0009));
    EXPECT_EQ("ENG", LangAbbrevName(0x0809));
    EXPECT_EQ("NLD", LangAbbrevName(0x0013));
    EXPECT_EQ("", LangAbbrevName(0x007F));
}

TEST(LangIds, UserDefaultFromTheEnvironment)
{
    const char* saved[3];
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string values[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = std::getenv(names[i]);
        // The text is copied because changing the environment may invalidate what getenv returned.
        // After this, saved only tells whether the variable existed.
        if (saved[i]) values[i] = saved[i];
        unsetenv(names[i]);
    }
    // The character set after the dot and the modifier after the at sign are ignored. "sv" has no
    // country and gets sub-language 1, so 0x1D becomes 0x041D; "C", "POSIX" and an empty value
    // give US English.
    struct Case {
        const char* lang;
        LANGID id;
    } cases[] = {{"de_DE.UTF-8", 0x0407}, {"de_CH.UTF-8", 0x0807}, {"en_GB", 0x0809}, {"nl_NL@euro", 0x0413},
                 {"C", 0x0409},           {"POSIX", 0x0409},       {"", 0x0409},      {"sv", 0x041D}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(c.id, GetUserDefaultLangID());
    }
    setenv("LANG", "de_DE.UTF-8", 1);
    // LC_ALL outranks LANG, so the French value wins over the German one.
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(0x040C, GetUserDefaultLangID());
    for (int i = 0; i < 3; ++i) {
        // A variable that was not set before is removed again and not left behind as an empty one.
        if (saved[i])
            setenv(names[i], values[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

// Gives object arguments a class name of their own to show up in the text.
class TNamedThing : public TObject {};

TEST(LangFormat, SafeFormatNeverRaises)
{
    // Never activated: formatting needs no language tables.
    THvxLangImpl lang;
    const TNamedThing thing;
    const std::string fifty = "50";  // argument lists hold views: the text must outlive them
    struct Case {
        const char* fmt;
        std::vector<TVarRec> args;
        const char* result;
    } cases[] = {
        {"%d of %s", {3, "five"}, "3 of five"},
        {"%s%%", {fifty}, "50%"},
        {"%d files", {"abc"}, "%d files(abc)"},                 // wrong kind
        {"%s and %s", {"one"}, "%s and %s(one)"},               // too few arguments
        {"no args %d", {}, "no args %d"},                       // nothing to append
        {"%d", {TVarRec::OfKind(TVarRec::vtVariant)}, "%d(?13)"},
        {"%s", {&thing}, "%s(TNamedThing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fmt);
        // When formatting fails, the format string itself comes back with the arguments in
        // brackets after it, and without brackets when there are none.
        EXPECT_EQ(c.result, lang.SafeFormat(c.fmt, c.args));
    }
}

TEST(LangFormat, ArgsToTextRendersEachKind)
{
    const TNamedThing thing;
    const std::string text = "text";
    // One value for each kind. Those without a text form appear as a question mark and their kind
    // number, here ?16 for the 64-bit integer and ?12 for the currency. The null pointer is cast
    // so that it counts as an object and gives nil.
    const std::vector<TVarRec> args = {
        -12, true, false, 'x', 2.5, 1e20, "pchar", text, reinterpret_cast<const void*>(0xBEEF),
        &thing, static_cast<const TObject*>(nullptr), int64_t{5}, TVarRec::OfKind(TVarRec::vtCurrency),
    };
    EXPECT_EQ("-12,true,false,x,2.5,1E20,pchar,text,0000BEEF,TNamedThing,nil,?16,?12", THvxLangIntf::ArgsToText(args));
    EXPECT_EQ("", THvxLangIntf::ArgsToText({}));
}

// The module's own tables, compiled from resources/lang into this test program.
class EmbeddedLangTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager is global and may still be active; it has to be off for the next activation
        // to load the sections. Registering them again for every test adds no duplicates.
        GlobalLangManager->SetActive(false);
        for (const char* s : {"dde", "glob", "video", "replication", "remotexray"})
            GlobalLangManager->AddResourceSection(s, HInstance());
    }
    void TearDown() override
    {
        // Has to come before SetLangId, which raises while the manager is active. Going back to
        // English keeps the next test independent of this one.
        GlobalLangManager->SetActive(false);
        GlobalLangManager->SetLangId(EnglishLangId);
    }
    TCoreTestDouble core;
};

TEST_F(EmbeddedLangTest, TheMainProgramSectionsLoadCleanly)
{
    GlobalLangManager->SetLangId(LangIdFromCode("us", false));
    GlobalLangManager->SetActive(true);
    // Overlapping ranges would log a warning, so an empty log also shows that the sections keep
    // their ids apart.
    EXPECT_TRUE(core.Logs().empty());
    EXPECT_EQ("About %s", GetLangStr(3));
    EXPECT_EQ("Image is set to not editable by: ", GetLangStr(234));  // trailing blank kept
    EXPECT_EQ("Deleting ''%s\\%s''", GetLangStr(5004));            // HvxLang section
    EXPECT_EQ("Rotate &90°", GetLangStr(23));
    EXPECT_EQ("Invalid command send", GetLangStr(3001));
    EXPECT_EQ("Replicate", GetLangStr(3127));
    EXPECT_EQ("Print measurements", GetLangStr(1047));
    EXPECT_EQ("?[1]", GetLangStr(1));  // no text for id 1
}

TEST_F(EmbeddedLangTest, OtherLanguagesStartAsEnglish)
{
    GlobalLangManager->SetLangId(LangIdFromCode("ge", false));
    GlobalLangManager->SetActive(true);
    EXPECT_TRUE(core.Logs().empty());
    // The text comes without a question mark, so the current set holds it and the marked fallback
    // was not needed.
    EXPECT_EQ("Version", GetLangStr(2));
}

TEST(EmbeddedResources, EverySectionIsEmbedded)
{
    std::span<const uint8_t> data;
    for (const char* name : {"HVXLANG0009", "GLOB0009", "DDE0009", "REPLICATION0009", "REMOTEXRAY0009", "VIDEO0009",
                             "DIGORA0009", "KODAK0009", "SIRONA0009", "3DISC0009", "RSV0009", "VISTASCAN0009",
                             "PROGENY0009", "CYGNUS30009", "MPDX0009", "E2V0009"}) {
        SCOPED_TRACE(name);
        // Asserted, since the lines after it would otherwise parse data that was never found.
        ASSERT_TRUE(HInstance()->Find(name, data));
        auto table = TLanguageResources::ParseTable(data);
        // The parser accepts a table with fewer texts than its range, so completeness of the
        // embedded ones is checked here.
        EXPECT_EQ(table->LastId - table->FirstId + 1, static_cast<int32_t>(table->Texts.size()));
        EXPECT_EQ(0x0009, table->LangId);
    }
}

TEST(ModuleResources, NamesCompareWithoutCaseInDirectoryOrder)
{
    TModuleResources m;
    const uint8_t one[] = {1}, two[] = {2, 2};
    m.Add("beta0009", one);
    m.AddStatic("ALPHA0009", two);
    // Differs from the first name only in case, so it takes that entry's place with its own
    // spelling and data: two entries remain, and the data found has size 2. Names are listed
    // alphabetically, not in the order added.
    m.Add("Beta0009", two);  // replaces
    ASSERT_EQ(2, m.Count());
    EXPECT_EQ("ALPHA0009", m.Name(0));
    EXPECT_EQ("Beta0009", m.Name(1));
    std::span<const uint8_t> data;
    ASSERT_TRUE(m.Find("BETA0009", data));
    EXPECT_EQ(2u, data.size());
    EXPECT_FALSE(m.Find("gamma", data));
}

}  // namespace
}  // namespace orbenta
