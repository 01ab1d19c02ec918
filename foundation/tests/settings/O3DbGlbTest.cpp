/*
 * Checks the settings group helpers and some small text and code conversions against literal
 * expected values. The group tests tie a group number to its name and its default scope mask, and
 * the same kind of mask decides which parts FillSettingsScope takes from a session. The rest
 * covers padded id keys, the 50-digit tooth count string, image codes, the "!" prefix and button
 * flags.
 */
#include "foundation/settings/O3DbGlb.h"

#include <gtest/gtest.h>

#include "foundation/system/SessionData.h"

namespace orbenta {
namespace {

TEST(SettingsGroups, NamesAndDefaultScopes)
{
    struct Case {
        int32_t Group;
        const char* Name;
        int32_t Scope;
    };
    // A number without a name is given back as its digits. That says nothing about its scope: 20
    // has no name but still has scope 2, while 8 and 23 have scope 0.
    const Case cases[] = {
        {1, "GROUP_MXINFORMS", 2},
        {3, "GROUP_CTCONFIGURATIONS", 16},
        {5, "GROUP_GLOBALADDRESSBOOK", 0},
        {6, "GROUP_RECENTPATIENTS", 10},
        {8, "8", 0},
        {16, "GROUP_OBINI_DEFUSER", 8},
        {18, "GROUP_LOCALSETTINGS_COMPUTER", 2},
        {19, "GROUP_LOCALSETTINGS_COMPUTERUSER", 10},
        {20, "20", 2},
        {22, "GROUP_FOLDERSETTINGS", 10},
        {0, "0", 0},
        {23, "23", 0},
        {-1, "-1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Group);
        EXPECT_EQ(c.Name, SettingsGroupName(c.Group));
        EXPECT_EQ(c.Scope, SettingsGroupScope(c.Group));
    }
}

TEST(SettingsGroups, FillSettingsScopeTakesOnlyTheMaskedParts)
{
    TSessionData session;
    session.SetUserName("anna");
    session.SetComputerName("ws1");
    session.SetClientName("thin7");
    session.SetLocationId("site2");

    // The "x" in all four parts shows that parts outside the mask are cleared, not left as they
    // were. Mask 10 is 8 + 2, user and computer, so client and location become empty.
    TSettingsScope scope{"x", "x", "x", "x"};
    FillSettingsScope(scope, &session, 10);
    EXPECT_EQ("anna", scope.UserName);
    EXPECT_EQ("ws1", scope.ComputerName);
    EXPECT_EQ("", scope.ClientName);
    EXPECT_EQ("", scope.LocationID);

    // 16 contains none of the bits 1, 2, 4 and 8, so it takes nothing from the session.
    FillSettingsScope(scope, &session, 16);
    EXPECT_EQ("", scope.UserName + scope.ComputerName + scope.ClientName + scope.LocationID);

    FillSettingsScope(scope, &session, 1 | 4);
    EXPECT_EQ("site2", scope.LocationID);
    EXPECT_EQ("thin7", scope.ClientName);
    EXPECT_EQ("", scope.UserName + scope.ComputerName);

    // Without a session even the full mask 15 leaves all parts empty.
    FillSettingsScope(scope, nullptr, 15);
    EXPECT_EQ("", scope.UserName + scope.ComputerName + scope.ClientName + scope.LocationID);
}

TEST(SettingsGroups, IdKeys)
{
    // The key is "v", then blanks, then the number set to the right: 1 + 26 + 3 = 30 characters.
    EXPECT_EQ("v" + std::string(26, ' ') + "123", IntToIdKey30(123));
    EXPECT_EQ("v" + std::string(27, ' ') + "-5", IntToIdKey30(-5));
    EXPECT_EQ(30u, IntToIdKey30(INT32_MIN).size());
    EXPECT_EQ("v" + std::string(18, ' ') + "7", Int64ToIdKey20(7));
    // The one 20-character text loses its sign to the "v".
    EXPECT_EQ("v9223372036854775808", Int64ToIdKey20(INT64_MIN));
}

TEST(SettingsGroups, TeethRegionCountString)
{
    std::string counts;
    TeethRegionCountString("11,pan", counts);
    ASSERT_EQ(50u, counts.size());
    EXPECT_EQ('1', counts[0]);
    EXPECT_EQ('1', counts[32]);
    // The whole text is compared to show that the other 48 positions stay '0'.
    EXPECT_EQ(std::string(50, '0').replace(0, 1, "1").replace(32, 1, "1"), counts);

    // A substring test, not a list: "111" counts tooth 11 once.
    std::string once;
    TeethRegionCountString("111", once);
    EXPECT_EQ('1', once[0]);

    // The count stops at 9; positions 43..48 never change.
    std::string full(50, '0');
    // The string is both input and output: counts are added to the digits it already holds.
    full[0] = '9';
    full[44] = '5';
    TeethRegionCountString("11 occlu occll 48 ceph", full);
    EXPECT_EQ('9', full[0]);
    EXPECT_EQ('5', full[44]);
    EXPECT_EQ('1', full[48]);
    EXPECT_EQ('1', full[49]);
    EXPECT_EQ('1', full[31]);
    EXPECT_EQ('1', full[33]);

    // A string that is not 50 characters long is replaced by 50 zeros.
    std::string tooShort = "123";
    TeethRegionCountString("", tooShort);
    EXPECT_EQ(std::string(50, '0'), tooShort);
}

TEST(SettingsGroups, ImageIndexCodes)
{
    EXPECT_EQ(0, ImageIndexFromKind(0, true));
    EXPECT_EQ(3, ImageIndexFromKind(1, false));
    EXPECT_EQ(1, ImageIndexFromKind(2, false));
    EXPECT_EQ(2, ImageIndexFromKind(2, true));
    EXPECT_EQ(-1, ImageIndexFromKind(3, false));

    // Codes 1 and 2 both stand for kind 2; on the way back the flag tells them apart, false giving
    // 1 and true giving 2.
    const int32_t expected[] = {0, 2, 2, 1};
    for (int32_t code = 0; code < 4; ++code) {
        int32_t kind = -7;
        EXPECT_TRUE(ImageKindFromIndex(code, kind));
        EXPECT_EQ(expected[code], kind);
    }
    // An unknown code must leave the output untouched, hence the odd start value.
    int32_t kind = -7;
    EXPECT_FALSE(ImageKindFromIndex(4, kind));
    EXPECT_EQ(-7, kind);
}

TEST(SettingsGroups, Negation)
{
    struct Case {
        const char* Text;
        const char* Name;
        bool Negated;
    };
    for (const Case& c : {Case{"!", "", true}, Case{"", "", false}, Case{"!abc", "abc", true}, Case{"a!b", "a!b", false},
                          Case{"!!x", "!x", true}}) {
        SCOPED_TRACE(c.Text);
        std::string name = "old";
        // Starting from the opposite value proves that SplitNegation sets the flag in both cases.
        bool negated = !c.Negated;
        SplitNegation(c.Text, name, negated);
        EXPECT_EQ(c.Name, name);
        EXPECT_EQ(c.Negated, negated);
        EXPECT_EQ(c.Text, AddNegation(name, negated));
    }
}

TEST(SettingsGroups, DbExceptionAndButtons)
{
    const EHvxDbException e(THvxDbExceptionType::Err_UniqueIndexConstraintViolation, 42);
    EXPECT_EQ("unique index constrainty violation", e.Message);
    EXPECT_EQ(42, e.Value);

    EXPECT_TRUE(MsgDlgButtonsFromFlags(0).Empty());
    // The bit number picks the button: bits 0, 3 and 10 give Yes, Cancel and Help.
    EXPECT_EQ((TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbHelp}),
              MsgDlgButtonsFromFlags((1 << 0) | (1 << 3) | (1 << 10)));
    // Bits above Help (Close and beyond) are ignored.
    EXPECT_TRUE(MsgDlgButtonsFromFlags(0xF800).Empty());
}

}  // namespace
}  // namespace orbenta
