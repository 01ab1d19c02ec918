// The role manager: the function list and its defaults, the checks of the current role, role
// changes told to the listeners, and the configuration stored for all workstations.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/roles/PasswordDigest.h"
#include "app/roles/UserRoleMgr.h"
#include "foundation/settings/StrSerializer.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "foundation/util/Base64.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

// Gives the text of the exception that Action throws, or empty text if it throws none. An
// exception not derived from std::exception passes through and fails the test.
std::string MessageOf(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Records each call under its name in a list that several listeners can share, so a test can
// compare the order across listeners. OnChange lets a test act in the middle of a notification.
class TListener : public THvxInterfacedObject, public IRoleChangeListener {
public:
    TListener(std::string name, std::vector<std::string>& calls) : name_(std::move(name)), calls_(calls)
    {
        // The tests create listeners as local variables, so their lifetime must not depend on
        // reference counts.
        SetRefCounting(false);
    }
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IRoleChangeListener>(this, iid, obj);
    }
    void RoleChanged(bool Flag) override
    {
        // Recorded before OnChange runs, so the call is in the list even if OnChange removes this
        // very listener.
        calls_.push_back(name_ + (Flag ? " true" : " false"));
        if (OnChange) OnChange();
    }
    std::function<void()> OnChange;

private:
    std::string name_;
    // Held by reference: the vector must outlive the listener, so tests declare it first.
    std::vector<std::string>& calls_;
};

// Fixture for the manager without any dialogs. SavedText and StoreConfiguration are opposites: one
// decodes the stored serializer text, the other encodes a text back into the same key, so a test
// can save, alter and reload a configuration.
class UserRoleMgrTest : public testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        previous = ObSettingsMgr;
        // The double is in place before roles does any work, so nothing in a test reaches the
        // settings manager that was set before.
        ObSettingsMgr = &settings;
        roles.CreateLists();
    }
    // Puts the global pointer back while the double still exists; the members are destroyed after
    // TearDown.
    void TearDown() override { ObSettingsMgr = previous; }

    std::string StoredKey(const std::string& Key)
    {
        TMemIniFile ini(temp.PathOf("9_UserRolesConfig.ini"));
        return ini.ReadString("UserRolesConfig", Key, "");
    }
    void StoreConfiguration(const std::string& SerializedText)
    {
        // The existing file is loaded first, so the other keys, such as RolesEnabled, survive when
        // it is written back. The change stays in memory until UpdateFile.
        TMemIniFile ini(temp.PathOf("9_UserRolesConfig.ini"));
        ini.WriteString("UserRolesConfig", "RoleSettings", EncodeBase64(SerializedText));
        ini.UpdateFile();
    }
    std::string SavedText()
    {
        std::string text;
        EXPECT_TRUE(TryDecodeBase64(StoredKey("RoleSettings"), text));
        return text;
    }

    testing_support::TTempFolder temp{"user-roles"};
    TSettingsMgrTestDouble settings{temp.Path()};
    IObSettingsMgr* previous = nullptr;
    TCoreTestDouble core;
    TRoleMgr roles;
};

TEST_F(UserRoleMgrTest, TheFunctionListHoldsEveryFunctionWithItsDefaultRoles)
{
    const auto& items = roles.Functions().Items();
    // The exact count makes a function that was added or lost show up here. ASSERT stops the test
    // before it walks a list of the wrong size.
    ASSERT_EQ(102u, items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        // Every function must include Admin by default, so that no default setting shuts the
        // highest role out.
        EXPECT_NE(0, items[i].DefaultRoles & RoleBit(riAdmin)) << items[i].Name;
        if (i > 0) {
            // Strictly ascending, which also rules out two functions with the same ID.
            EXPECT_LT(items[i - 1].FuncID, items[i].FuncID);
        }
    }
    // One bit per role, from None as the lowest to Admin as 0x10. So 0x18 is Power and Admin, 0x1C
    // adds Basic, 0x1E adds Anonymous, and 0x1F includes None as well.
    const std::vector<std::pair<int32_t, uint16_t>> defaults = {
        {4006, 0x10}, {1000, 0x18}, {3000, 0x1C}, {2518, 0x1E}, {4013, 0x1F}, {6004, 0x1F}};
    for (const auto& [id, roleBits] : defaults) {
        EXPECT_EQ(roleBits, roles.Functions().Get(id).DefaultRoles) << id;
        EXPECT_EQ(roleBits, roles.Configuration().FunctionsEnabled.at(id).FuncEnabled) << id;
    }
    EXPECT_EQ("View-StatusView-CT recordings", roles.Functions().Get(2518).Name);
    EXPECT_NE(nullptr, roles.Functions().Get(3000).Settings);  // image deletion has its days
    // The ID is padded to four digits in the message, so 42 appears as 0042.
    EXPECT_EQ("Error code #7001: FunctionList: FuncID 0042 not found", MessageOf([&] { roles.Functions().Get(42); }));
}

TEST_F(UserRoleMgrTest, TheCurrentRoleDecidesOnceCheckingIsOn)
{
    // Off: everything, even an unknown number, without a look-up or a message.
    EXPECT_TRUE(roles.IsFunctionAllowed(42, false));
    // 4006 is for Admin alone and the current role is None, yet it is allowed as long as checking
    // is off.
    EXPECT_TRUE(roles.IsFunctionAllowed(4006, false));

    roles.SetActive(true);
    EXPECT_EQ(riNone, roles.GetRole());
    EXPECT_TRUE(roles.IsFunctionAllowed(4013, false));
    // With true as the second argument the refusal is silent; the same call with false below logs
    // the message.
    EXPECT_FALSE(roles.IsFunctionAllowed(1000, true));
    EXPECT_TRUE(core.LogsAt(3).empty());
    EXPECT_FALSE(roles.IsFunctionAllowed(1000, false));
    EXPECT_EQ(std::vector<std::string>{"Error code #6001: function Clinic-Open is disabled by role None"},
              core.LogsAt(3));
    // The silent flag covers refusals only. Once checking is on, an unknown ID throws whatever the
    // flag.
    EXPECT_EQ("Error code #7001: FunctionList: FuncID 0042 not found",
              MessageOf([&] { roles.IsFunctionAllowed(42, true); }));

    // Power is in the 0x18 of function 1000 but not in the 0x10 of function 4006, which takes
    // Admin.
    roles.SetRole(riPower, false);
    EXPECT_TRUE(roles.IsFunctionAllowed(1000, false));
    EXPECT_FALSE(roles.IsFunctionAllowed(4006, true));
    roles.SetRole(riAdmin, false);
    EXPECT_TRUE(roles.IsFunctionAllowed(4006, true));
}

TEST_F(UserRoleMgrTest, ImageDeletionIsAllowedUntilTheEndOfItsLastDay)
{
    TFuncSettingsImageDelete days;
    // A date-time counts in days, so 10.0 / 24 is ten o'clock in the morning, and 86399999 of
    // 86400000 milliseconds is 23:59:59.999.
    const TDateTime taken = EncodeDate(2026, 12, 17) + 10.0 / 24;
    const TDateTime lastMillisecond = EncodeDate(2026, 12, 17) + 86399999.0 / 86400000.0;
    EXPECT_TRUE(days.TestEnabledAt({taken}, lastMillisecond));
    // The default is one day, counted by calendar date and not as 24 hours. The picture was taken
    // at 10:00 on the 17th, so half a second after midnight is already too late.
    EXPECT_FALSE(days.TestEnabledAt({taken}, EncodeDate(2026, 12, 18) + 0.5 / 86400));
    // The day the picture was taken counts as the first: three days are the 17th, 18th and 19th,
    // and midnight at the start of the 20th is outside.
    days.DaysAllowed = 3;
    EXPECT_TRUE(days.TestEnabledAt({taken}, EncodeDate(2026, 12, 19) + 0.99));
    EXPECT_FALSE(days.TestEnabledAt({taken}, EncodeDate(2026, 12, 20)));
    // With no date to test, the call throws; it neither allows nor refuses.
    EXPECT_EQ("Error code #7005: TestEnabled: Invalid arguments for ImageDeleteWithin",
              MessageOf([&] { days.TestEnabledAt({}, taken); }));

    roles.SetActive(true);
    // Basic holds Image-Delete by default (0x1C), so the role check passes and the date alone
    // decides the next two calls.
    roles.SetRole(riBasic, false);
    EXPECT_TRUE(roles.IsFunctionAllowedFor(3000, {Now()}, false));
    // Two days back is outside a one-day period at any time of day. The message is the same as for
    // a refusal by role.
    EXPECT_FALSE(roles.IsFunctionAllowedFor(3000, {Now() - 2}, false));
    EXPECT_FALSE(roles.IsFunctionAllowedFor(3001, {Now()}, true));  // no settings: no test to pass
    EXPECT_EQ(std::vector<std::string>{"Error code #6001: function Image-Delete is disabled by role Basic"},
              core.LogsAt(3));
}

TEST_F(UserRoleMgrTest, ListenersHearEveryRoleChangeLastAddedFirst)
{
    std::vector<std::string> calls;
    TListener first("first", calls), second("second", calls), third("third", calls);
    roles.AddListener(&first);
    roles.AddListener(&second);
    roles.AddListener(&second);  // listed once
    roles.AddListener(&third);

    roles.SetRole(riNone, false);  // the role it has: only logged
    EXPECT_TRUE(calls.empty());
    // Forcing tells the listeners although the role stays the same. They receive false here too,
    // so the Flag they get is not the force argument.
    roles.SetRole(riNone, true);
    EXPECT_EQ((std::vector<std::string>{"third false", "second false", "first false"}), calls);

    // A listener that removes others while it is told: the walk goes on from the new end.
    calls.clear();
    // third is told first, from position 2, and removes itself and second. Position 1 is then past
    // the end of the list, so the walk must go on with first and call neither of the removed ones.
    third.OnChange = [&] {
        roles.RemoveListener(&third);
        roles.RemoveListener(&second);
    };
    roles.SetRole(riBasic, false);
    EXPECT_EQ((std::vector<std::string>{"third false", "first false"}), calls);

    std::vector<std::string> logs;
    // Filtered by Category because LogsAt sorts differently: LogsAt(3) is empty right after the
    // lists are built, although "Role already set" has been logged by then.
    for (const auto& call : core.Logs())
        if (call.Category == 3) logs.push_back(call.Text);
    // The first line is from building the lists, which selects the default role it already has.
    EXPECT_EQ((std::vector<std::string>{"Role already set: riNone", "Role already set: riNone",
                                        "Forcing new role: riNone", "New role: riBasic"}),
              logs);
    // first is destroyed at the end of this test body, before the fixture's roles, so it must not
    // stay in the listener list.
    roles.RemoveListener(&first);
}

TEST_F(UserRoleMgrTest, TheConfigurationIsStoredForAllWorkstationsAndReadBack)
{
    // A reference to the configuration in force: the changes below act on roles directly and are
    // what SaveConfig writes.
    TRoleConfiguration& config = roles.Configuration();
    config.Roles[riBasic].RoleName = "Assistant \"A\"";
    config.Roles[riBasic].IsDefault = true;
    // Cleared together with setting Basic, because there must be exactly one default role.
    config.Roles[riNone].IsDefault = false;
    config.FunctionsEnabled.at(1000).FuncEnabled = 0x1C;
    static_cast<TFuncSettingsImageDelete&>(*config.FunctionSettings.at(3000)).DaysAllowed = 30;
    roles.SetPasswordMD5("0C9A8074F8640985DA6ABE73BA57ACCD");
    roles.SaveConfig();

    // Checking was not switched on in this manager, hence "0". Loading below switches it on all
    // the same: a stored configuration is enough.
    EXPECT_EQ("0", StoredKey("RolesEnabled"));
    EXPECT_EQ("0C9A8074F8640985DA6ABE73BA57ACCD", StoredKey("PasswordMD5"));
    const std::string text = SavedText();
    // The roles as stored; Power and Admin ship without external IDs.
    EXPECT_EQ(0u, text.find("RoleConfiguration~(Version~105|RoleSettings~[RoleSetting~(RoleName~\"None\"|"
                            "ExtRoleIDList~\"ExtNone\"|IsDefault~0)|RoleSetting~(RoleName~\"Anonymous\"|"
                            "ExtRoleIDList~\"ExtAnonymous\"|IsDefault~0)|RoleSetting~(RoleName~\"Assistant \"\"A\"\"\"|"
                            "ExtRoleIDList~\"ExtBasic\"|IsDefault~1)|RoleSetting~(RoleName~\"Power\"|"
                            "ExtRoleIDList~\"\"|IsDefault~0)|RoleSetting~(RoleName~\"Admin\"|ExtRoleIDList~\"\"|"
                            "IsDefault~0)]|FunctionsEnabled~[FunctionEnabled~(FuncID~1000|FuncEnabled~$001C)|"));
    // Only the beginning and the end of the text are compared. The long list of functions in
    // between is left out.
    const std::string end = "|FunctionSettings~[FunctionSetting~(FuncID~3000|FuncSettingsImageDelete~(DaysAllowed~30))])";
    EXPECT_EQ(end, text.substr(text.size() - end.size()));

    TRoleMgr other;
    other.CreateLists();
    std::vector<std::string> calls;
    TListener listener("listener", calls);
    // Added after CreateLists, so the one call recorded comes from LoadConfig.
    other.AddListener(&listener);
    other.LoadConfig();
    EXPECT_TRUE(core.LogsAt(3).empty());
    EXPECT_TRUE(other.IsActive());
    EXPECT_EQ(riBasic, other.GetRole());  // the stored default role, chosen afresh
    EXPECT_EQ(std::vector<std::string>{"listener false"}, calls);
    EXPECT_EQ("0C9A8074F8640985DA6ABE73BA57ACCD", other.GetPasswordMD5());
    EXPECT_EQ("Assistant \"A\"", other.Configuration().Roles[riBasic].RoleName);
    // Basic is allowed function 1000 only through the stored 0x1C; with the default 0x18 this
    // would be refused.
    EXPECT_TRUE(other.IsFunctionAllowed(1000, true));
    // Read through the function list and not through the configuration, which shows that loading
    // bound the functions to the loaded settings.
    EXPECT_EQ(30, static_cast<TFuncSettingsImageDelete&>(*other.Functions().Get(3000).Settings).DaysAllowed);
    // listener is declared after other and so is destroyed first; it has to be taken off the list
    // before that.
    other.RemoveListener(&listener);
}

TEST_F(UserRoleMgrTest, AStoredConfigurationThatCannotBeUsedLeavesTheDefaults)
{
    // Differs from the default 0x18, so the cases below can tell restored defaults from loaded
    // data.
    roles.Configuration().FunctionsEnabled.at(1000).FuncEnabled = 0x1F;
    roles.SaveConfig();
    const std::string good = SavedText();
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        // If the saved text no longer contains the searched part, replace throws, so a changed
        // format cannot leave a case testing unaltered text.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct TCase {
        // The version is stored as a whole number in hundredths: 106 is reported as 1.06.
        const char* Name;
        std::string Stored;  // serializer text; "-" stores text that is not base64
        std::string Message;
    };
    const std::vector<TCase> cases = {
        {"too new", replaced("Version~105", "Version~106"),
         "Error code #7009: RoleConfiguration: data is too new version: 1.06. Setting defaults"},
        {"unknown function", replaced("FuncID~1000|", "FuncID~42|"),
         "Error code #7001: FunctionsEnabled: FuncID 0042 not found. Setting defaults"},
        {"not base64", "-", "Base64: Incorrect string format"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemIniFile ini(temp.PathOf("9_UserRolesConfig.ini"));
        // Only RoleSettings is overwritten; the rest of the file stays as SaveConfig left it.
        ini.WriteString("UserRolesConfig", "RoleSettings", c.Stored == "-" ? "#not*base64" : EncodeBase64(c.Stored));
        ini.UpdateFile();
        TRoleMgr other;
        other.CreateLists();
        other.LoadConfig();
        // The log is shared by all cases and keeps growing, so only the last message belongs to
        // this one. The ASSERT guards back() against an empty list.
        const std::vector<std::string> errors = core.LogsAt(3);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(c.Message, errors.back());
        EXPECT_TRUE(other.IsActive());  // RolesEnabled "0" was stored: checking is on regardless
        EXPECT_EQ(0x18, other.Configuration().FunctionsEnabled.at(1000).FuncEnabled);
    }

    // A stored list without a function keeps that function's default.
    StoreConfiguration(replaced("FunctionEnabled~(FuncID~4013|FuncEnabled~$001F)|", ""));
    TRoleMgr other;
    other.CreateLists();
    other.LoadConfig();
    EXPECT_EQ(0x1F, other.Configuration().FunctionsEnabled.at(4013).FuncEnabled);
    // The stored 0x1F and not the default 0x18: the rest of the list was loaded, and the missing
    // entry did not cause a return to defaults.
    EXPECT_EQ(0x1F, other.Configuration().FunctionsEnabled.at(1000).FuncEnabled);
    EXPECT_TRUE(other.IsFunctionAllowed(4013, true));
}

TEST_F(UserRoleMgrTest, WithNoStoredConfigurationCheckingStaysOffUntilOneIsSaved)
{
    // A new database: nothing stored. Every function stays usable and no box appears.
    roles.LoadConfig();
    // An empty store leaves checking off, unlike the unreadable configurations in the test above,
    // which switch it on with the defaults.
    EXPECT_FALSE(roles.IsActive());
    EXPECT_TRUE(roles.IsFunctionAllowed(1000, false));
    EXPECT_TRUE(core.LogsAt(2).empty());
    EXPECT_TRUE(core.LogsAt(3).empty());
    // The notice is logged at level 1, below the levels checked above, so users of a new database
    // are not bothered with it.
    const std::vector<std::string> lines = core.LogsAt(1);
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                     "Error code #7003: User security configuration in database is empty. Setting defaults."));

    roles.SaveConfig();
    TRoleMgr next;
    next.CreateLists();
    next.LoadConfig();
    EXPECT_TRUE(next.IsActive());
    // Saving unchanged defaults is enough to switch checking on for the next manager. Its role is
    // None, which the 0x18 of function 1000 does not include.
    EXPECT_FALSE(next.IsFunctionAllowed(1000, true));
}

TEST_F(UserRoleMgrTest, ALinkSelectsTheRoleOfItsExternalIDs)
{
    // Both the comma and the semicolon separate IDs, and blanks around an ID are ignored.
    roles.Configuration().Roles[riPower].ExtRoleIDList = "ExtPower, Dentist";
    roles.Configuration().Roles[riAdmin].ExtRoleIDList = "ExtAdmin";
    // With Anonymous as the default, falling back to the default role can be told from staying at
    // None, where each case starts.
    roles.Configuration().Roles[riAnonymous].IsDefault = true;
    roles.Configuration().Roles[riNone].IsDefault = false;
    struct TCase {
        const char* Names;
        TRoleID Role;
        std::string Error;  // the last error shown, empty for none
    };
    // The highest role named wins, so "ExtBasic;extpower" gives Power. A single unknown ID spoils
    // the whole link: "ExtBasic,Nurse" gives the default role and not Basic.
    const std::vector<TCase> cases = {
        {"ExtBasic;extpower", riPower, ""},
        {" dentist ", riPower, ""},
        {"ExtNone,;ExtBasic", riBasic, ""},  // empty entries are dropped
        {"ExtBasic,Nurse", riAnonymous, "Error code #7007: Link/Role error: ExtRoleID [Nurse] is undefined"},
        {"Nurse", riAnonymous, "Error code #7007: Link/Role error: ExtRoleID [Nurse] is undefined"},
        {"", riAnonymous, "Error code #7008: Link/Role error: ExtRoleID is blank"},
        {" ; , ", riAnonymous, "Error code #7008: Link/Role error: ExtRoleID is blank"},
        // Links grant at most Power, however high the IDs they name.
        {"ExtAdmin", riPower, ""},
        {"ExtBasic;ExtAdmin", riPower, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Names);
        roles.SetRole(riNone, false);
        // Messages pile up over the cases, so the count from before tells whether this case added
        // one.
        const size_t before = core.LogsAt(3).size();
        // Checking is still off in this manager; a link changes the role all the same.
        roles.ApplyRoleLinkCommand(c.Names, TLinkTrust::Trusted);
        EXPECT_EQ(c.Role, roles.GetRole());
        const std::vector<std::string> errors = core.LogsAt(3);
        EXPECT_EQ(c.Error, errors.size() > before ? errors.back() : std::string());
    }

    // The limit is the configuration's and is stored with it.
    roles.SetHighestLinkRole(riAdmin);
    roles.ApplyRoleLinkCommand("ExtAdmin", TLinkTrust::Trusted);
    EXPECT_EQ(riAdmin, roles.GetRole());
    roles.SetHighestLinkRole(riBasic);
    roles.SaveConfig();
    TRoleMgr other;
    other.CreateLists();
    other.LoadConfig();
    EXPECT_EQ(riBasic, other.GetHighestLinkRole());
    // Power is asked for, but the stored limit brings it down to Basic. Staying at the default
    // would give Anonymous instead.
    other.ApplyRoleLinkCommand("ExtPower", TLinkTrust::Trusted);
    EXPECT_EQ(riBasic, other.GetRole());

    // A link from a channel the program does not trust changes nothing.
    roles.SetRole(riAnonymous, false);
    roles.ApplyRoleLinkCommand("ExtBasic", TLinkTrust::Untrusted);
    EXPECT_EQ(riAnonymous, roles.GetRole());
}

// A link never selects more than the person at the workstation has: while a user is logged on
// (the unlock password, the role selection list) that user's role caps it as well as
// HighestLinkRole; a link that lowers the role leaves the user's role as the cap.
TEST_F(UserRoleMgrTest, ALoggedOnUsersRoleIsTheMostALinkCanSelect)
{
    roles.SetActive(true);
    // With Power as the default, the unknown ID Nurse falls back to Power, and a Basic user's own
    // role then lowers that to Basic.
    roles.Configuration().Roles[riPower].IsDefault = true;
    roles.Configuration().Roles[riNone].IsDefault = false;
    roles.SetHighestLinkRole(riPower);
    struct TCase {
        const char* Trace;
        // An optional, because riNone is itself a role and cannot stand for "nobody logged on".
        std::optional<TRoleID> User;  // none: nobody logged on
        const char* Names;
        TRoleID Role;
    };
    const std::vector<TCase> cases = {
        {"nobody: the limit", std::nullopt, "ExtAdmin", riPower},
        {"nobody: below the limit", std::nullopt, "ExtBasic", riBasic},
        {"basic user: no higher", riBasic, "ExtPower", riBasic},
        {"basic user: several names", riBasic, "ExtAnonymous;ExtAdmin", riBasic},
        {"basic user: lower is taken", riBasic, "ExtAnonymous", riAnonymous},
        {"basic user: the default is capped too", riBasic, "Nurse", riBasic},
        {"admin: the limit still holds", riAdmin, "ExtAdmin", riPower},
        {"anonymous user: equal", riAnonymous, "ExtAnonymous", riAnonymous},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Trace);
        // Clears the user left by the case before, so that its role does not cap this one.
        roles.LogOffUser();
        if (c.User) roles.LogOnUser(*c.User);
        EXPECT_EQ(c.User.has_value(), roles.IsUserLoggedOn());
        roles.ApplyRoleLinkCommand(c.Names, TLinkTrust::Trusted);
        EXPECT_EQ(c.Role, roles.GetRole());
    }
    // Lowering a link's role is reported as a warning that names both the role asked for and the
    // cap. The text is searched for because several cases log such warnings.
    const std::vector<std::string> warnings = core.LogsAt(llWarning);
    EXPECT_NE(warnings.end(), std::find(warnings.begin(), warnings.end(),
                                        "A link asked for riPower; links may grant up to riBasic, the role of the user "
                                        "logged on"));

    // A link that lowered the role does not lower the cap; logging off gives HighestLinkRole back.
    roles.LogOnUser(riBasic);
    roles.ApplyRoleLinkCommand("ExtAnonymous", TLinkTrust::Trusted);
    // The current role is Anonymous by now. A cap taken from the current role would keep it there;
    // the cap is the role from logging on, so Basic is reached.
    roles.ApplyRoleLinkCommand("ExtPower", TLinkTrust::Trusted);
    EXPECT_EQ(riBasic, roles.GetRole());
    roles.LogOffUser();
    EXPECT_FALSE(roles.IsUserLoggedOn());
    EXPECT_EQ(riPower, roles.GetRole());  // the default role
    roles.ApplyRoleLinkCommand("ExtPower", TLinkTrust::Trusted);
    EXPECT_EQ(riPower, roles.GetRole());

    // The unlock password logs the user on as Admin; switching role checking logs off.
    roles.SetUnlockPassword("pw");
    // ASSERT, because the checks that follow make sense only with a user logged on.
    ASSERT_TRUE(roles.UnlockWithPassword("pw"));
    EXPECT_TRUE(roles.IsUserLoggedOn());
    // The limit is the lower of the user's role and HighestLinkRole: Admin and Power give Power.
    // Once HighestLinkRole is raised to Admin, both agree on Admin.
    EXPECT_EQ(riPower, roles.GetLinkRoleLimit());
    roles.SetHighestLinkRole(riAdmin);
    EXPECT_EQ(riAdmin, roles.GetLinkRoleLimit());
    roles.SetActive(false);
    EXPECT_FALSE(roles.IsUserLoggedOn());
}

TEST_F(UserRoleMgrTest, TheUnlockPasswordIsKeptAsASaltedDigest)
{
    roles.SetActive(true);
    // Blanks at the ends are dropped both on setting and on unlocking, so the entry with two
    // blanks and a tab below still matches.
    roles.SetUnlockPassword(" open sesame ");
    const std::string digest = roles.GetPasswordMD5();
    // The stored text names the method and the number of iterations ahead of the rest, so a digest
    // can be checked with the values it was made with.
    EXPECT_EQ(0u, digest.find("pbkdf2-sha256$300000$"));
    EXPECT_EQ(std::string::npos, digest.find("sesame"));
    roles.SetUnlockPassword("open sesame");
    // After trimming it is the same password as before, so the two digests can differ only through
    // the salt.
    EXPECT_NE(digest, roles.GetPasswordMD5());  // a fresh salt every time

    EXPECT_FALSE(roles.UnlockWithPassword("open sesam"));
    // An entry of blanks alone is refused with the same message as a wrong password.
    EXPECT_FALSE(roles.UnlockWithPassword("   "));
    EXPECT_EQ(riNone, roles.GetRole());
    EXPECT_EQ((std::vector<std::string>{"Error code #6000: Invalid password", "Error code #6000: Invalid password"}),
              core.LogsAt(3));
    EXPECT_TRUE(roles.UnlockWithPassword("  open sesame\t"));
    EXPECT_EQ(riAdmin, roles.GetRole());
    // Goes through the whole log, at every level, as the password must not show up in any line.
    for (const auto& call : core.Logs()) EXPECT_EQ(std::string::npos, call.Text.find("sesame")) << call.Text;

    // An empty stored digest (nothing set yet) unlocks nothing.
    roles.SetPasswordMD5("");
    EXPECT_FALSE(roles.UnlockWithPassword("open sesame"));
}

TEST_F(UserRoleMgrTest, AnOldMd5DigestUnlocksOnceAndIsReplaced)
{
    // MD5 of "a", as older versions stored it; the case of the digits does not matter.
    roles.SetPasswordMD5("0c9669ec677a29edba9daea8a68227df");
    roles.SaveConfig();
    TRoleMgr other;
    other.CreateLists();
    other.LoadConfig();
    // A failed attempt must leave the old digest in place, in the store as well.
    EXPECT_FALSE(other.UnlockWithPassword("b"));
    EXPECT_EQ("0c9669ec677a29edba9daea8a68227df", StoredKey("PasswordMD5"));
    // The right password replaces the digest at once and writes it to the store; the test does not
    // call SaveConfig for it.
    EXPECT_TRUE(other.UnlockWithPassword("a"));
    EXPECT_EQ(riAdmin, other.GetRole());
    const std::string renewed = StoredKey("PasswordMD5");
    EXPECT_EQ(0u, renewed.find("pbkdf2-sha256$"));
    EXPECT_EQ(renewed, other.GetPasswordMD5());
    // This time the password is checked against the new digest, which must accept and refuse the
    // same entries as the old one.
    EXPECT_TRUE(other.UnlockWithPassword("a"));
    EXPECT_FALSE(other.UnlockWithPassword("b"));
}

TEST(PasswordDigestTest, StoredTextsOfNeitherFormNeverMatch)
{
    const std::string good = MakePasswordDigest("x", 1000);
    EXPECT_EQ(TPasswordMatch::Match, MatchPasswordDigest("x", good));
    // The inner find gives the first '$' and the outer one the second, so tail is everything from
    // there on. Each text built with it is wrong only in its method or its iteration count.
    const std::string tail = good.substr(good.find('$', good.find('$') + 1));
    // The first digest has 31 digits, one too few, and the next has 32 characters but ends in G.
    // Further on come a number of iterations that is zero, negative or far too large, blank or
    // undecodable parts, a surplus separator and the bare password itself.
    const std::vector<std::string> unusable = {std::string(), std::string("0CC175B9C0F1B6A831C399E26977266"), std::string("0CC175B9C0F1B6A831C399E26977266G"),
          "pbkdf2-sha1$1000" + tail, "pbkdf2-sha256$0" + tail, "pbkdf2-sha256$-5" + tail,
          "pbkdf2-sha256$999999999999" + tail, "pbkdf2-sha256$1000$$", "pbkdf2-sha256$1000$*$*",
          good + "$", std::string("x")};
    for (const std::string& stored : unusable) {
        EXPECT_EQ(TPasswordMatch::NoMatch, MatchPasswordDigest("x", stored)) << stored;
    }
}

// A stored digest with a work factor above ten times the default is never computed: anyone who
// can write the setting could otherwise stall every unlock.
TEST(PasswordDigestTest, AWorkFactorAboveTheCapNeverMatches)
{
    // The digest is made from the same password with one iteration more than allowed, so nothing
    // but the cap can cause the mismatch.
    EXPECT_EQ(TPasswordMatch::NoMatch, MatchPasswordDigest("x", MakePasswordDigest("x", MaxPasswordDigestIterations + 1)));
}

}  // namespace
}  // namespace orbenta
