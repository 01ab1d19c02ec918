/*
 * Checks the log category helpers, the padded record keys, the patient captions and the prefix
 * lists. Keys are padded to a fixed width so that they sort as text in numeric order, and captions
 * unpad the id before showing it. What a caption shows depends on flags, which the variant by
 * rights derives from a replaceable role callback. Tests that change global state, such as the
 * current core or that callback, put the old value back before they end.
 */
#include "foundation/util/RecordKeys.h"

#include <gtest/gtest.h>

#include "foundation/util/LogCategories.h"
#include "foundation/testing/CoreTestDouble.h"

namespace orbenta {
namespace {

TEST(LogCategories, EachHelperLogsInItsCategory)
{
    struct Case {
        bool (*helper)(const std::string&, int32_t);
        int32_t category;
        const char* switchKey;
    } cases[] = {{LogDatabase, 1, "LogDB"},   {LogGeneral, 2, "LogUtil"}, {LogLink, 3, "LogLink"},
                 {LogDevice, 4, "LogXray"},   {LogImage, 5, "LogGfx"},    {LogReplication, 7, "LogRep"},
                 {LogVideo, 8, "LogVideo"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        // A new double for each case starts with an empty log, so exactly one entry is expected.
        TCoreTestDouble core;
        EXPECT_TRUE(c.helper("line", 0));
        ASSERT_EQ(1u, core.Logs().size());
        EXPECT_EQ("line", core.Logs()[0].Text);
        EXPECT_EQ(c.category, core.Logs()[0].Category);
        EXPECT_EQ(0, core.Logs()[0].Level);
        EXPECT_TRUE(core.Logs()[0].Flag);
        EXPECT_EQ(c.switchKey, LogSwitchKey(c.category));
    }
    // No category has the numbers 0, 6 or 9, so there is no switch for them; 6 is a gap between
    // used numbers.
    EXPECT_EQ("", LogSwitchKey(0));
    EXPECT_EQ("", LogSwitchKey(6));
    EXPECT_EQ("", LogSwitchKey(9));
}

TEST(LogCategories, WithoutACoreTheLineIsDropped)
{
    TCoreTestDouble core(TCoreTestDouble::TOptions{.Log = false, .Progress = true, .Hint = true});
    EXPECT_FALSE(LogImage("line", 1));
    // The first check had a core with logging turned off; this one has no core at all. The pointer
    // is put back before the double goes out of scope.
    TApplicationBaseCore* saved = ApplicationBaseCore;
    ApplicationBaseCore = nullptr;
    EXPECT_FALSE(LogDevice("line", 3));
    ApplicationBaseCore = saved;
}

TEST(RecordKeys, PadAndUnpad)
{
    // In a numeric key, a lower-case v followed by digits, the blanks go between the v and the
    // digits. Other keys get them in front. At width 30, "v12" becomes v, 27 blanks and 12.
    struct Case {
        const char* key;
        int width;
        std::string padded;
    } cases[] = {
        {"v12", 30, "v" + std::string(27, ' ') + "12"},
        {"AB", 20, std::string(18, ' ') + "AB"},
        {"vx", 30, std::string(28, ' ') + "vx"},  // not a numeric key
        {"v", 20, std::string(19, ' ') + "v"},
        {"V12", 20, std::string(17, ' ') + "V12"},  // only a lower-case v marks a numeric key
        {"", 20, std::string(20, ' ')},
        {"v1234567890123456789", 20, "v1234567890123456789"},  // exactly the width
        {"v12345678901234567890", 20, "v12345678901234567890"},  // wider: unpadded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case has to use 20 or 30, as every width but 30 is padded to 20.
        const std::string padded = c.width == 30 ? PadIdKey30(c.key) : PadIdKey20(c.key);
        EXPECT_EQ(c.padded, padded);
        EXPECT_EQ(c.key, UnpadIdKey(padded));
        EXPECT_EQ(c.key, IdKeyToStr(padded));
    }
    EXPECT_EQ("ab c", UnpadIdKey("  ab c  "));  // other keys keep inner blanks
    // In a numeric key all blanks are removed, not just those that padding would insert.
    EXPECT_EQ("v123", UnpadIdKey("v 1 2 3 "));
}

TEST(RecordKeys, PaddedNumericKeysSortInNumericOrder)
{
    // A blank sorts before any digit, so the shorter number comes first. Unpadded, "v10" would
    // sort before "v9".
    const std::string k9 = PadIdKey20(IntToIdKey(9)), k10 = PadIdKey20(IntToIdKey(10)),
                      k100 = PadIdKey20(IntToIdKey(100));
    EXPECT_LT(k9, k10);
    EXPECT_LT(k10, k100);
    EXPECT_EQ(20u, k100.size());
}

TEST(RecordKeys, IdKeyToInt)
{
    EXPECT_EQ("v12", IntToIdKey(12));
    EXPECT_EQ("v-3", IntToIdKey(-3));
    EXPECT_EQ(12, IdKeyToInt("v 0012"));
    EXPECT_EQ(12, IdKeyToInt(PadIdKey30("v12")));
    EXPECT_EQ(0, IdKeyToInt("vabc"));
    EXPECT_EQ(0, IdKeyToInt(""));
    EXPECT_EQ(0, IdKeyToInt("v"));
    // The number does not fit into 32 bits, so it gives 0 like an unreadable key. Callers cannot
    // tell these from a real key "v0".
    EXPECT_EQ(0, IdKeyToInt("v99999999999"));
    EXPECT_EQ(-3, IdKeyToInt(IntToIdKey(-3)));
}

TEST(RecordKeys, PatientCaptions)
{
    // Order 0 puts the id in front, 1 shows the name alone and 2 puts the last name first with the
    // id in brackets; 5 behaves like 2. Hiding the name empties the caption for orders 0 and 1
    // even if the id may be shown, while order 2 keeps "(17)". Without a first name, a last name
    // such as "Doe, Jane" is split at the comma.
    struct Case {
        const char* id;
        const char* first;
        const char* last;
        bool showName, showId;
        int order;
        const char* caption;
    } cases[] = {
        {"17", "Jane", "Doe", true, true, 0, "17: Jane Doe"},
        {"17", "Jane", "Doe", true, true, 1, "Jane Doe"},
        {"17", "Jane", "Doe", true, true, 2, "Doe, Jane (17)"},
        {"17", "Jane", "Doe", true, true, 5, "Doe, Jane (17)"},
        {"17", "Jane", "Doe", false, true, 0, ""},
        {"17", "Jane", "Doe", false, true, 1, ""},
        {"17", "Jane", "Doe", true, false, 0, "Jane Doe"},
        {"17", "Jane", "Doe", true, false, 2, "Doe, Jane"},
        {"17", "Jane", "Doe", false, true, 2, "(17)"},
        {"17", "Jane", "Doe", false, false, 2, ""},  // the id stays hidden too
        {"", "", "Doe, Jane", true, true, 1, "Jane Doe"},
        {"", "", "Doe ,  , Jane", true, true, 1, "Jane Doe"},
        {"5", "", "Doe", true, true, 0, "5: Doe"},
        {"5", "Jane", "", true, true, 0, "5: Jane"},
        {"v   17", "Jane", "Doe", true, true, 0, "v17: Jane Doe"},  // the id is unpadded
        {"v   17", "Jane", "Doe", true, true, 2, "Doe, Jane (v17)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.last) + " order " + std::to_string(c.order) + (c.showName ? " name" : "") +
                     (c.showId ? " id" : ""));
        // Starts with a text so that cases expecting an empty caption prove that it was cleared.
        std::string caption = "old";
        FormatPatientCaption(c.id, c.first, c.last, caption, PatientCaptionFlags(c.showName, c.showId, c.order));
        EXPECT_EQ(c.caption, caption);
    }
}

TEST(RecordKeys, PatientCaptionByRightsAsksTheRoleManager)
{
    std::vector<std::pair<int32_t, int32_t>> asked;
    bool names = true, ids = false;
    // The callback captures by reference, so changing names and ids below changes its answers. It
    // must not stay installed after the test, when those locals are gone.
    TRoleFunctionCheck previous = SetRoleFunctionCheck([&](int32_t function, int32_t value) {
        asked.emplace_back(function, value);
        return function == 1501 ? names : function == 1500 ? ids : false;
    });
    std::string caption;
    FormatPatientCaptionByRights("17", "Jane", "Doe", caption, 0);
    EXPECT_EQ("Jane Doe", caption);
    // The name right is asked before the id right, once each and with the value 1. This is
    // compared before further calls add to the list.
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{1501, 1}, {1500, 1}}), asked);
    ids = true;
    FormatPatientCaptionByRights("17", "Jane", "Doe", caption, 2);
    EXPECT_EQ("Doe, Jane (17)", caption);
    names = false;
    // The id is still allowed, but order 0 shows no id without a name.
    FormatPatientCaptionByRights("17", "Jane", "Doe", caption, 0);
    EXPECT_EQ("", caption);

    SetRoleFunctionCheck({});
    FormatPatientCaptionByRights("17", "Jane", "Doe", caption, 2);
    EXPECT_EQ("", caption);  // no role manager: nothing is shown
    SetRoleFunctionCheck(previous);
}

TEST(RecordKeys, MatchPrefixLists)
{
    // An item matches when it is a prefix of the name. The result is the number of the list that
    // matched, or 0 for none. Semicolon, comma and colon all separate items, and ignoring case has
    // to work beyond ASCII, as "ä" matches "Ärzte".
    struct Case {
        const char* name;
        const char* list1;
        const char* list2;
        int result;
    } cases[] = {
        {"AlphaScan 3", "Beta;Gamma", "Delta,Alpha", 2},
        {"AlphaScan 3", "alpha", "Alpha", 1},         // the first list wins; case ignored
        {"AlphaScan 3", "Beta: alphas", "", 1},       // blanks before an item skipped
        {"AlphaScan 3", "Beta;;Gamma", ",", 0},       // empty items match nothing
        {"AlphaScan 3", "AlphaScan 3 Pro", "", 0},    // longer than the name
        {"", "Beta", "Gamma", 0},
        {"Ärzte", "ä", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list1) + " / " + c.list2);
        EXPECT_EQ(c.result, MatchPrefixLists(c.name, c.list1, c.list2));
    }
}

// The items the gender box offers are those the matching reads.
TEST(RecordKeys, PrefixListItems)
{
    EXPECT_EQ((std::vector<std::string>{"m", "f", "v", "k"}), PrefixListItems("m;f;v;k"));
    // Blanks before an item are dropped but those after it are kept, as in "alphas ". Empty items
    // between separators disappear.
    EXPECT_EQ((std::vector<std::string>{"Beta", "alphas ", "x"}), PrefixListItems(" Beta,,:  alphas ;x;"));
    EXPECT_EQ(std::vector<std::string>{}, PrefixListItems(""));
    // Items made only of blanks are empty once the leading blanks are skipped, so nothing remains.
    EXPECT_EQ(std::vector<std::string>{}, PrefixListItems(" ; , "));
}

}  // namespace
}  // namespace orbenta
