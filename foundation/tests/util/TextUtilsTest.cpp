/*
 * Pins down small text helpers by comparing their results with literal values. Error texts, file
 * names, capitals, GUID forms, variable expansion, C buffers and bit sets each have a test that
 * stands alone. The tests on expansion change the environment of the process, so they set or clear
 * the variables they need first, and they do not put earlier values back.
 */
#include "foundation/util/TextUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "foundation/system/SessionData.h"
#include "foundation/util/SystemFolders.h"

namespace orbenta {
namespace {

TEST(TextUtilsTest, DosErrorTexts)
{
    struct Case {
        int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {2, "File was not found."},
        {7, "Not enough memory."},
        {14, "Not enough memory."},
        {150, "Disk is write-protected."},
        {152, "Drive not ready."},
        {39, "Disk is full."},
        {112, "Error writing file. Disk is probably full"},
        {106, "Invalid numeric format"},
        {0, "Unknown code: 0."},
        {-3, "Unknown code: -3."},
        {999, "Unknown code: 999."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, DosErrorText(c.code)) << c.code;
}

TEST(TextUtilsTest, MakeFileNameSafeAndCapitalizeFirst)
{
    EXPECT_EQ("a_b_c", MakeFileNameSafe("a:b?c "));
    // Eight forbidden characters become eight underscores, while the tab and the blank at the end
    // are trimmed instead of replaced. The next check shows that a blank in front stays.
    EXPECT_EQ("________x", MakeFileNameSafe("*/:<>?\\|x\t "));
    EXPECT_EQ(" lead", MakeFileNameSafe(" lead"));
    EXPECT_EQ("", MakeFileNameSafe(""));

    EXPECT_EQ("Hello world", CapitalizeFirst("hELLO WORLD"));
    EXPECT_EQ("Ärger über", CapitalizeFirst("äRGER ÜBER"));
    EXPECT_EQ("", CapitalizeFirst(""));
    EXPECT_EQ("1abc", CapitalizeFirst("1ABC"));
}

TEST(TextUtilsTest, NewGuidStrForms)
{
    const std::string braced = NewGuidStr(false, false);
    EXPECT_TRUE(std::regex_match(braced, std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")))
        << braced;
    // The full form has 38 characters: 32 digits, 4 hyphens and 2 braces. Without braces 36
    // remain, without hyphens 34.
    EXPECT_EQ(36u, NewGuidStr(true, false).size());
    EXPECT_EQ(34u, NewGuidStr(false, true).size());
    const std::string bare = NewGuidStr(true, true);
    EXPECT_TRUE(std::regex_match(bare, std::regex("[0-9A-F]{32}"))) << bare;
    EXPECT_NE(NewGuidStr(true, true), NewGuidStr(true, true));
}

TEST(TextUtilsTest, ExpandEnvVars)
{
    setenv("OB_TEST_VAR", "value", 1);
    unsetenv("OB_TEST_UNSET");
    setenv("TEMP", "/custom/temp", 1);
    // Both spellings go, since names are matched in any case and a leftover lower-case variable
    // could hide the fallback to the configuration folder.
    unsetenv("APPDATA");
    unsetenv("appdata");
    EXPECT_EQ("a/value/b", ExpandEnvVars("a/%OB_TEST_VAR%/b"));
    EXPECT_EQ("value", ExpandEnvVars("%ob_test_var%"));  // names in any case
    EXPECT_EQ("%OB_TEST_UNSET%/x", ExpandEnvVars("%OB_TEST_UNSET%/x"));
    EXPECT_EQ("100%", ExpandEnvVars("100%"));
    EXPECT_EQ("%%", ExpandEnvVars("%%"));
    // The first two percent signs enclose an unset name, so that text stays, yet its closing sign
    // is free to open the next name, which is set.
    EXPECT_EQ("%OB_TEST_UNSETvalue", ExpandEnvVars("%OB_TEST_UNSET%OB_TEST_VAR%"));
    EXPECT_EQ("/custom/temp/x", ExpandEnvVars("%TEMP%/x"));
    EXPECT_EQ(SystemFolderPath(TSystemFolder::UserConfig) + "/Orbenta", ExpandEnvVars("%APPDATA%/Orbenta"));
    unsetenv("TEMP");

    // Cut to 260 bytes, never inside a character.
    setenv("OB_TEST_LONG", std::string(300, 'x').c_str(), 1);
    EXPECT_EQ(std::string(260, 'x'), ExpandEnvVars("%OB_TEST_LONG%"));
    std::string umlauts;
    for (int i = 0; i < 200; ++i) umlauts += "\xC3\xA4";
    setenv("OB_TEST_LONG", umlauts.c_str(), 1);
    const std::string cut = ExpandEnvVars("x%OB_TEST_LONG%");
    // The x takes one byte and each umlaut two: 1 + 129 * 2 = 259. One more umlaut would end at
    // byte 261, beyond the limit of 260.
    EXPECT_EQ(259u, cut.size());
    EXPECT_EQ("x" + umlauts.substr(0, 258), cut);
    unsetenv("OB_TEST_LONG");
    unsetenv("OB_TEST_VAR");
}

// The workplace name "%USERNAME%@%COMPUTERNAME%" names the login and the host where the session
// does not set these two; a value set in the environment still wins.
TEST(TextUtilsTest, UserAndComputerNameStandIns)
{
    for (const char* name : {"USERNAME", "username", "COMPUTERNAME", "computername"}) unsetenv(name);
    const std::string workplace = ExpandEnvVars("%USERNAME%@%COMPUTERNAME%");
    EXPECT_EQ(SystemUserName() + "@" + SystemComputerName(), workplace);
    EXPECT_EQ(std::string::npos, workplace.find('%'));
    EXPECT_EQ(SystemUserName(), ExpandEnvVars("%username%"));
    setenv("USERNAME", "front-desk", 1);
    EXPECT_EQ("front-desk", ExpandEnvVars("%USERNAME%"));
    unsetenv("USERNAME");
}

TEST(TextUtilsTest, ZeroTerminatedBuffers)
{
    char buffer[1200] = "ab";
    StrCatShort(buffer, "cd");
    EXPECT_STREQ("abcd", buffer);
    StrCatShort(buffer, std::string(600, 'y'));
    // Of the 600 bytes, 515 arrive behind the four already there.
    EXPECT_EQ(4u + 515u, std::strlen(buffer));

    EXPECT_EQ(nullptr, StrNewFromString(""));
    char* p = StrNewFromString("copy me");
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("copy me", p);
    EXPECT_EQ("copy me", StrDisposeToString(p));
    EXPECT_EQ("", StrDisposeToString(nullptr));
}

TEST(TextUtilsTest, IsBitSet)
{
    std::array<uint8_t, 32> set{};
    set[0] = 0x01;   // bit 0
    set[1] = 0x80;   // bit 15
    set[31] = 0x80;  // bit 255
    // Bit n sits in byte n / 8 under the mask 1 << (n % 8), so 15 is the top bit of byte 1. The
    // counter is an int because a uint8_t would wrap after 255 and the loop would not end.
    for (int bit = 0; bit < 256; ++bit)
        EXPECT_EQ(bit == 0 || bit == 15 || bit == 255, IsBitSet(static_cast<uint8_t>(bit), set)) << bit;
}

}  // namespace
}  // namespace orbenta
