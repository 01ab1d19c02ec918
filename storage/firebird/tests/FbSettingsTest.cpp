// The settings storage of the Firebird backend against a real schema database: global values,
// the scope resolution of the setting procedures, the scope search and the groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/settings/O3DbGlb.h"
#include "model/storage_api/ConfigRecords.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

// Stores settings through the connection's settings interface and checks them by reading back or
// by plain SQL. A test puts a scope on the session through fb and passes a mask whose bits (1
// location, 2 computer, 4 client, 8 user) choose the parts of that scope a value belongs to; mask
// 16 looks for the most specific value that fits. The operations ending in OfScope take the scope
// as an argument instead. A dataset keeps its transaction level open until it is released, so
// tests let go of it before they check that TransactionDepth is back at 0.
class FbSettingsTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        fb = &Open();
        settings = connection->GetInterface<IO3DbSettingsConnection>();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use settings
        // without checking it.
        ASSERT_TRUE(settings);
    }
    // The interface goes before the connection that implements it.
    void TearDown() override
    {
        settings = nullptr;
        FbBackendTest::TearDown();
    }
    // An empty part means the scope does not name it; four empty parts make the scope that holds
    // for everybody.
    static TSettingsScope Scope(const std::string& Location, const std::string& Computer, const std::string& Client,
                                const std::string& User)
    {
        TSettingsScope scope;
        scope.LocationID = Location;
        scope.ComputerName = Computer;
        scope.ClientName = Client;
        scope.UserName = User;
        return scope;
    }
    std::string Read(const std::string& Name, int32_t Group, int32_t Mask = 0)
    {
        // A read that left the value alone would show "stale" and not pass for an empty setting.
        std::string value = "stale";
        EXPECT_TRUE(settings->GetSetting(Name, Group, value, Mask)) << "a scoped read answers true";
        return value;
    }

    TOb3FirebirdBaseConnection* fb = nullptr;
    IntfPtr<IO3DbSettingsConnection> settings;
};

TEST_F(FbSettingsTest, GlobalValuesAreOneRowPerNameAndApartFromGroups)
{
    settings->SetGlobalSetting("G", "one");
    settings->SetGlobalSetting("G", "two");
    settings->SetSetting("G", 5, "grouped", 0);
    settings->SetSetting("G", 6, "other group", 0);
    // One row in the answer shows that the second write changed the first row instead of adding
    // another.
    EXPECT_EQ(Sql("SELECT SETTINGSVALUE FROM SETTING WHERE SETTINGSNAME = 'G' AND SETTINGSGROUPID IS NULL;"),
              std::vector<std::string>{"two"});
    std::string value;
    EXPECT_TRUE(settings->GetGlobalSetting("G", value));
    EXPECT_EQ("two", value);

    // Only the row of group 5 goes: the same name in group 6 and the global value stay.
    settings->DeleteSettingInAllScopes("G", 5);
    // The global row has a null group, so NULLS LAST fixes its place after group 6.
    EXPECT_EQ(Sql("SELECT SETTINGSGROUPID, SETTINGSVALUE FROM SETTING WHERE SETTINGSNAME = 'G' "
                  "ORDER BY 1 NULLS LAST;"),
              (std::vector<std::string>{"6|other group", "<null>|two"}));
    settings->DeleteGlobalSetting("G");
    // Unlike a scoped read, a global read tells a missing name by answering false. It also clears
    // the value, which still held "two" from the read above.
    EXPECT_FALSE(settings->GetGlobalSetting("G", value));
    EXPECT_EQ("", value);
    EXPECT_EQ("other group", Read("G", 6));
    EXPECT_EQ(0, fb->TransactionDepth()) << "every operation ends its level";
}

// A read inside a level joins its transaction, so it sees the level's changes before they are
// committed; outside one it reads what is committed.
TEST_F(FbSettingsTest, AReadInsideALevelSeesItsChangesBeforeTheCommit)
{
    settings->SetSetting("Layout", 5, "stored", 0);
    fb->StartTransaction("changing", TDbAccess::ReadWrite);
    // This write joins the level opened above. If it committed on its own, the rollback could not
    // bring "stored" back.
    settings->SetSetting("Layout", 5, "changed", 0);
    EXPECT_EQ("changed", Read("Layout", 5));
    fb->Rollback();
    EXPECT_EQ("stored", Read("Layout", 5));
}

// A scoped read answers true with an empty value for a name without a row, so a caller cannot tell
// "never stored" from "stored as empty". The read through the session scope and the one with an
// explicit scope agree on this.
TEST_F(FbSettingsTest, ANameNeverStoredReadsEmptyButFound)
{
    EXPECT_EQ("", Read("Nothing", 3, 2));
    std::string value = "stale";
    EXPECT_TRUE(settings->GetSettingOfScope("Nothing", Scope("", "PC1", "", ""), value, 3));
    EXPECT_EQ("", value);
}

// A value written with one mask bit from one session is read back by a session that differs in
// one part exactly when that part is not in the mask.
TEST_F(FbSettingsTest, FixedMasksQualifyOnlyTheirParts)
{
    const TSettingsScope writer = Scope("L1", "PC1", "T1", "bob");
    // Each reader differs from the writer in one part, and Bit is the mask bit of that part.
    const struct {
        const char* Part;
        TSettingsScope Reader;
        int32_t Bit;
    } parts[] = {{"location", Scope("L2", "PC1", "T1", "bob"), 1},
                 {"computer", Scope("L1", "PC2", "T1", "bob"), 2},
                 {"client", Scope("L1", "PC1", "T2", "bob"), 4},
                 {"user", Scope("L1", "PC1", "T1", "eve"), 8}};
    int32_t group = 100;
    for (const int32_t mask : {1, 2, 4, 8}) {
        for (const auto& part : parts) {
            SCOPED_TRACE(std::string(part.Part) + " with mask " + std::to_string(mask));
            // Every combination gets a group of its own, 101 to 116. A group keeps the scope mask
            // it was first given, so in a reused group the later masks would have no effect.
            ++group;
            fb->SetSettingsScope(writer);
            settings->SetSetting("K", group, "v", mask);
            // The writer reads its value first, so an empty answer to the other reader comes from
            // the scope and not from a lost write.
            EXPECT_EQ("v", Read("K", group, mask));
            fb->SetSettingsScope(part.Reader);
            // With mask 2 the reader at PC2 finds nothing, while the readers with another
            // location, client or user still get "v".
            EXPECT_EQ(mask == part.Bit ? "" : "v", Read("K", group, mask));
        }
    }
}

TEST_F(FbSettingsTest, ComputerScopeKeepsOneValuePerComputer)
{
    fb->SetSettingsScope(Scope("", "PC1", "", "bob"));
    settings->SetSetting("Layout", 2, "left", 2);
    fb->SetSettingsScope(Scope("", "PC2", "", "bob"));
    settings->SetSetting("Layout", 2, "right", 2);
    EXPECT_EQ("right", Read("Layout", 2, 2));
    // Mask 2 looks at the computer alone, so eve at PC1 gets what bob stored there.
    fb->SetSettingsScope(Scope("", "PC1", "", "eve"));
    EXPECT_EQ("left", Read("Layout", 2, 2));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM SETTING WHERE SETTINGSNAME = 'Layout';"), std::vector<std::string>{"2"});
    // The group's stored default scope holds, whatever mask a later caller passes.
    EXPECT_EQ("left", Read("Layout", 2, 8));
}

// Linux host and user names outgrow the 25 characters of a scope part: they are shortened alike
// wherever a scope is written or looked up, and names that share their beginning stay apart.
TEST_F(FbSettingsTest, LongComputerAndUserNamesKeepTheirOwnValues)
{
    // The two names have 30 characters and differ only in the last one, so plainly cutting them at
    // 25 would make them one computer.
    const std::string reception2 = "dental-workstation-reception-2";
    const std::string reception3 = "dental-workstation-reception-3";
    const std::string user = "annemarie.vandenberg-schmidt-dds1";  // 33 characters
    const std::string umlautUser = "zahnärztin.müller-lüdenscheid";  // 29 characters, 32 bytes
    ASSERT_EQ(33u, user.size());
    // The bits add up to 10: a value belongs to one user at one computer.
    const int32_t computerAndUser = 2 | 8;

    fb->SetSettingsScope(Scope("", reception2, "", user));
    settings->SetSetting("Layout", 2, "left", computerAndUser);
    fb->SetSettingsScope(Scope("", reception3, "", user));
    settings->SetSetting("Layout", 2, "right", computerAndUser);
    EXPECT_EQ("right", Read("Layout", 2, computerAndUser));
    fb->SetSettingsScope(Scope("", reception2, "", user));
    EXPECT_EQ("left", Read("Layout", 2, computerAndUser));
    fb->SetSettingsScope(Scope("", reception2, "", umlautUser));
    // "left" exists for this computer but for another user, so the pair has no value yet.
    EXPECT_EQ("", Read("Layout", 2, computerAndUser));
    settings->SetSetting("Layout", 2, "umlaut", computerAndUser);
    EXPECT_EQ("umlaut", Read("Layout", 2, computerAndUser));

    // The scope operations take the same long names.
    std::string value;
    EXPECT_TRUE(settings->GetSettingOfScope("Layout", Scope("", reception3, "", user), value, 2));
    EXPECT_EQ("right", value);
    // The explicit scope must be shortened to the same stored names as the session scope.
    // Otherwise this would add a second row and the session read below would still give "right".
    settings->SetSettingOfScope("Layout", Scope("", reception3, "", user), "right 2", 2);
    fb->SetSettingsScope(Scope("", reception3, "", user));
    EXPECT_EQ("right 2", Read("Layout", 2, computerAndUser));
    IntfPtr<IObDbDataSet> dataset;
    // Mode 3 compares a part for equality and mode 0 leaves it out, so only computer and user
    // count. One row in the answer shows that the session write and the explicit write share a
    // scope.
    settings->GetSettingsScopes(0, "", 3, reception3, 3, user, 0, "", dataset);
    EXPECT_EQ(1u, Rows<TDbSettingsScope>(std::move(dataset)).size());
    settings->DeleteSettingOfScope("Layout", 2, Scope("", reception3, "", user));
    EXPECT_EQ("", Read("Layout", 2, computerAndUser));

    // Stored: at most 25 characters, the beginning of the name kept; short names unchanged.
    fb->SetSettingsScope(Scope("", "PC1", "", "bob"));
    settings->SetSetting("Layout", 2, "short", computerAndUser);
    // The rows are expected in the order their scopes were first used: reception 2, reception 3,
    // reception 2 with the umlaut user, PC1.
    const std::vector<std::string> stored =
        Sql("SELECT COMPUTERNAME, USERNAME, CHAR_LENGTH(COMPUTERNAME), CHAR_LENGTH(USERNAME) FROM SETTINGSSCOPE "
            "ORDER BY SCOPEID;");
    // Four scopes are left although the setting at reception 3 was deleted: deleting a value does
    // not remove its scope row.
    ASSERT_EQ(4u, stored.size());
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(stored[i]);
        // A shortened name keeps its first 16 characters, then "~", then 8 more that tell it from
        // its neighbours: 16 + 1 + 8 = 25.
        EXPECT_TRUE(stored[i].starts_with("dental-workstati~")) << "the computer";
        EXPECT_NE(std::string::npos, stored[i].find(i == 2 ? "|zahnärztin.mülle~" : "|annemarie.vanden~")) << "the user";
        // CHAR_LENGTH counts characters and not bytes, so the umlaut name also comes to 25.
        EXPECT_TRUE(stored[i].ends_with("|25|25"));
    }
    EXPECT_NE(stored[0].substr(0, 25), stored[1].substr(0, 25)) << "reception 2 and 3 stay apart";
    EXPECT_EQ("PC1|bob|3|3", stored[3]);
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FbSettingsTest, MostSpecificMatchServesEveryoneUntilAMoreSpecificValueExists)
{
    // Group 9 has mask 16. The group is stored before its values, so its reads use the most
    // specific match from the start.
    TDbSettingsGroup group{9, 16};
    settings->SetSettingsGroup(group);
    settings->SetSettingOfScope("K", Scope("", "", "", ""), "everybody", 9);
    fb->SetSettingsScope(Scope("", "PC1", "", "bob"));
    EXPECT_EQ("everybody", Read("K", 9, 16));
    settings->SetSettingOfScope("K", Scope("", "PC1", "", ""), "at PC1", 9);
    EXPECT_EQ("at PC1", Read("K", 9, 16));
    // Writing with mask 16 updates the row that applies.
    settings->SetSetting("K", 9, "at PC1 2", 16);
    std::string value;
    // This reads the row of exactly that scope, which shows where the write with mask 16 went. The
    // read at PC2 below shows that the general value was left alone.
    settings->GetSettingOfScope("K", Scope("", "PC1", "", ""), value, 9);
    EXPECT_EQ("at PC1 2", value);
    fb->SetSettingsScope(Scope("", "PC2", "", "bob"));
    EXPECT_EQ("everybody", Read("K", 9, 16));

    // With the special value gone, PC1 falls back to the value for everybody.
    settings->DeleteSettingOfScope("K", 9, Scope("", "PC1", "", ""));
    fb->SetSettingsScope(Scope("", "PC1", "", "bob"));
    EXPECT_EQ("everybody", Read("K", 9, 16));
}

TEST_F(FbSettingsTest, ValuesOutsideLatin1SurviveUnchanged)
{
    // Latin-1, Japanese and Cyrillic letters and a symbol in one text: no single-byte character
    // set holds them all.
    const std::string text = "Zahnärztin 歯科 Стоматолог ✓";
    settings->SetSetting("Title", 4, text, 8);
    EXPECT_EQ(text, Read("Title", 4, 8));
    settings->SetGlobalSetting("Title", text);
    std::string value;
    settings->GetGlobalSetting("Title", value);
    EXPECT_EQ(text, value);
    // Reading past the backend matters here: a wrong conversion that is undone on reading would
    // pass the two checks above.
    EXPECT_EQ(Sql("SELECT SETTINGSVALUE FROM SETTING WHERE SETTINGSGROUPID IS NULL AND SETTINGSNAME = 'Title';"),
              std::vector<std::string>{text})
        << "stored as the same text for every other client";
}

TEST_F(FbSettingsTest, AllScopesOfASettingComeWithTheirParts)
{
    settings->SetSettingOfScope("K", Scope("", "", "", ""), "plain", 3);
    settings->SetSettingOfScope("K", Scope("L", "PC1", "T", "bob"), "full", 3);
    settings->SetSettingOfScope("K", Scope("", "PC1", "", ""), "other group", 4);
    IntfPtr<IObDbDataSet> dataset;
    settings->GetSettingInAllScopes("K", 3, dataset);
    std::vector<TDbSettingsScopeValue> rows = Rows<TDbSettingsScopeValue>(dataset);
    // The dataset holds its level open, so it has to go before the depth is checked.
    dataset = nullptr;
    ASSERT_EQ(2u, rows.size());
    // The order of the scopes is not part of the contract, so the rows are put in a known order
    // first.
    if (rows[0].Value != "plain") std::swap(rows[0], rows[1]);
    EXPECT_EQ("plain", rows[0].Value);
    // The joined text is empty only when all four parts are, so null parts read as empty strings.
    EXPECT_EQ("", rows[0].ComputerName + rows[0].LocationID + rows[0].ClientName + rows[0].UserName);
    EXPECT_EQ("full", rows[1].Value);
    EXPECT_EQ("L|PC1|T|bob",
              rows[1].LocationID + "|" + rows[1].ComputerName + "|" + rows[1].ClientName + "|" + rows[1].UserName);
    EXPECT_NE(0, rows[1].ScopeID);
    EXPECT_EQ(0, fb->TransactionDepth()) << "the released dataset ended the level";
}

TEST_F(FbSettingsTest, ScopeSearchComparesEachPartByItsMode)
{
    settings->SetSettingOfScope("K", Scope("L", "PC1", "", "bob"), "a", 3);
    settings->SetSettingOfScope("K", Scope("", "PC1", "", ""), "b", 3);
    settings->SetSettingOfScope("K", Scope("", "PC2", "T", "eve"), "c", 3);
    // Answers the matching scopes as sorted "location/computer/user" entries. Mode 0 ignores a
    // part, 1 wants it empty, 2 wants it filled and 3 wants it equal to the given text. User and
    // client are searched by mode alone, with an empty text.
    const auto computers = [&](uint8_t LocationMode, const std::string& Location, uint8_t ComputerMode,
                               const std::string& Computer, uint8_t UserMode, uint8_t ClientMode) {
        IntfPtr<IObDbDataSet> dataset;
        settings->GetSettingsScopes(LocationMode, Location, ComputerMode, Computer, UserMode, "", ClientMode, "",
                                    dataset);
        std::vector<std::string> found;
        for (const TDbSettingsScope& scope : Rows<TDbSettingsScope>(dataset))
            found.push_back(scope.LocationID + "/" + scope.ComputerName + "/" + scope.UserName);
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(computers(0, "", 0, "", 0, 0), (std::vector<std::string>{"/PC1/", "/PC2/eve", "L/PC1/bob"}));
    // Equality with an empty text finds the scopes that do not name the part, so "L" drops out.
    EXPECT_EQ(computers(3, "", 0, "", 0, 0), (std::vector<std::string>{"/PC1/", "/PC2/eve"}));
    EXPECT_EQ(computers(3, "L", 0, "", 0, 0), (std::vector<std::string>{"L/PC1/bob"}));
    // PC1 has two scopes; user mode 1 drops the one that names bob.
    EXPECT_EQ(computers(0, "", 3, "PC1", 1, 0), (std::vector<std::string>{"/PC1/"}));
    EXPECT_EQ(computers(1, "", 0, "", 2, 2), (std::vector<std::string>{"/PC2/eve"}));
    // A value that looks like SQL is only ever a parameter.
    EXPECT_TRUE(computers(0, "", 3, "x' or ''='", 0, 0).empty());
}

TEST_F(FbSettingsTest, GroupsAreStoredLoadedListedAndDeletedApartFromTheirValues)
{
    TDbSettingsGroup group{12, 2};
    settings->SetSettingsGroup(group);
    // Storing the same group ID again changes its mask; the list below still has one group.
    group.ScopeMask = 8;
    settings->SetSettingsGroup(group);
    settings->SetSetting("K", 12, "v", 0);
    settings->SetGlobalSetting("G", "g");

    TDbSettingsGroup loaded{0, 0};
    EXPECT_TRUE(settings->LoadSettingsGroup(12, loaded));
    EXPECT_EQ(12, loaded.GroupID);
    EXPECT_EQ(8, loaded.ScopeMask);
    // A load that finds nothing must leave the record as it was, here 77 and 5.
    TDbSettingsGroup untouched{77, 5};
    EXPECT_FALSE(settings->LoadSettingsGroup(13, untouched));
    EXPECT_EQ(77, untouched.GroupID);
    EXPECT_EQ(5, untouched.ScopeMask);

    IntfPtr<IObDbDataSet> dataset;
    settings->GetSettingsGroups(dataset);
    const std::vector<TDbSettingsGroup> groups = Rows<TDbSettingsGroup>(dataset);
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ(8, groups[0].ScopeMask);

    settings->GetAllSettings(dataset);
    std::vector<std::string> names;
    for (const TDbSettingsNameGroup& entry : Rows<TDbSettingsNameGroup>(dataset))
        names.push_back(entry.Name + (entry.GroupIDIsNull ? "/global" : "/" + std::to_string(entry.GroupID)));
    std::sort(names.begin(), names.end());
    // CurrentVersion is not written by this test: the schema database already holds it as a global
    // value.
    EXPECT_EQ(names, (std::vector<std::string>{"CurrentVersion/global", "G/global", "K/12"}));
    dataset = nullptr;

    settings->DeleteSettingsGroup(12);
    EXPECT_FALSE(settings->LoadSettingsGroup(12, loaded));
    // Deleting the group removes its mask only; the value stored in group 12 stays.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM SETTING WHERE SETTINGSGROUPID = 12;"), std::vector<std::string>{"1"});
    EXPECT_EQ(0, fb->TransactionDepth());
}

}  // namespace
}  // namespace orbenta::fbtest
