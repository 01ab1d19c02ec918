/*
 * Each test here puts raw text into the settings stores, runs the loaders and compares the
 * resulting records with expected ones, so the stored form and the loaded value are both pinned
 * down. The wide tests walk the key tables, which name the store, section, key, type and load
 * stage of a field, so a key added to a table is covered without a new test. The narrower tests
 * cover rules a table cannot express, such as older keys moving to new places, fallbacks and
 * values derived from the machine. Within a test the stores and the two records persist from one
 * load to the next, and several tests rely on that to show what a reload does.
 */
#include "foundation/settings/ProgramSettingsLoader.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/system/GlobalData.h"
#include "foundation/tests/settings/ProgramSettingsFixture.h"
#include "foundation/util/SystemFolders.h"

namespace orbenta {
namespace {

using testing_support::ChangeField;
using testing_support::FieldText;
using testing_support::MessageOf;
using testing_support::ProgramSettingsTest;
using S = TSettingStore;

TSettingsEnvironment Environment()
{
    TSettingsEnvironment env;
    env.ModuleFolder = "/opt/orbenta/lib/orbenta";
    env.UserDefaultLangId = 1033;
    env.ScreenWidth = 1920;
    env.ScreenHeight = 1080;
    return env;
}

// Keys whose default the loader takes from the machine or whose value a rule sets.
bool HasMachineDefault(const TSettingKey<TProgramSettings>& key)
{
    // Only the key name is compared, not its section, so a key of the same name in another section
    // would be left out as well. A key added here drops out of the comparison with the plain
    // defaults and needs its own expectation in the test.
    for (const char* name : {"ForceDateFormat", "ForceTimeFormat", "Perform11Test", "MxDriverPath", "SynchFilepathWrite",
                             "SynchFilepathRead"})
        if (std::string_view(key.Key) == name) return true;
    return false;
}

// Holds the two records the loaders fill. GoogleTest builds a new fixture object for each test, so
// the records start at their defaults there, but a second Load() within one test works on the
// already filled ones.
class ProgramSettingsLoaderTest : public ProgramSettingsTest {
protected:
    // Runs the basic load before the program load and passes no common settings. The records are
    // not cleared first, so a value that disappears from the stores returns to its default only
    // because the loaders set it again.
    void Load()
    {
        LoadBasicSettings(settings);
        LoadProgramSettings(settings, shared, nullptr, Environment());
    }
    TProgramSettings settings;
    TSharedImageSettings shared;
};

TEST_F(ProgramSettingsLoaderTest, EmptyStoresGiveEveryDefault)
{
    UseDatabase();
    Load();
    const TProgramSettings defaults;
    for (const TSettingKey<TProgramSettings>& key : ProgramSettingKeys()) {
        if (HasMachineDefault(key)) continue;
        EXPECT_EQ(FieldText(key, defaults), FieldText(key, settings)) << key.Section << " " << key.Key;
    }
    // Without XRImageCompressMode the fixed compression set of earlier versions applies.
    TSharedImageSettings expectedShared;
    // The fixed set differs from the record's own default in this field: 60 here, while the test
    // that stores compression mode 3 and no document factor gets 75. Without this line the
    // comparison below would fail for DocCompressFact.
    expectedShared.DocCompressFact = 60;
    for (const TSettingKey<TSharedImageSettings>& key : SharedImageSettingKeys())
        EXPECT_EQ(FieldText(key, expectedShared), FieldText(key, shared)) << key.Section << " " << key.Key;

    // The Part's own values, beside the table.
    EXPECT_EQ(6, settings.StartupSplitMode);
    EXPECT_EQ((std::vector<int32_t>{1, 6, 11, 4}),
              (std::vector<int32_t>{settings.SplitBtn1Type, settings.SplitBtn2Type, settings.SplitBtn3Type,
                                    settings.SplitBtn4Type}));
    // The field counts milliseconds, while the store holds whole seconds: 60000 here corresponds
    // to a stored "60".
    EXPECT_EQ(60000, settings.CheckPatInterval);
    EXPECT_EQ(TBackButtonBehaviour::bbbSendToBack, settings.BackButtonBehaviour);
    EXPECT_EQ("/opt/orbenta/lib/orbenta", settings.MxDriverPath);
    // The synchronisation file lies in the folder all users of the computer share.
    EXPECT_EQ(SystemFolderPath(TSystemFolder::CommonData) + "/syncfile.txt", settings.SynchFilepathWrite);
    EXPECT_EQ(settings.SynchFilepathWrite, settings.SynchFilepathRead);
    EXPECT_FALSE(settings.Perform11Test);
    EXPECT_EQ(DefaultFormatSettings().ShortDateFormat, settings.ForceDateFormat);
    EXPECT_EQ('.', settings.FormatSettings.DecimalSeparator);
    EXPECT_DOUBLE_EQ(0.3, settings.MonitorXDPermm);
    EXPECT_DOUBLE_EQ(0.3, settings.MonitorYDPermm);
    EXPECT_EQ("[%PATSSN%: ]%PATFNAME% %PATLNAME%\r\n%IMGTIME%", shared.StampImages);
    EXPECT_EQ((std::vector<int32_t>{1, 90, 1, 80, 1, 75, 2, 60}),
              (std::vector<int32_t>{shared.XRImageCompressMode, shared.XRImageCompressFact, shared.IOImageCompressMode,
                                    shared.IOImageCompressFact, shared.IOLargeThumbCompressMode,
                                    shared.IOLargeThumbCompressFact, shared.DocCompressMode, shared.DocCompressFact}));
    EXPECT_TRUE(settings.SettingsLoaded);
    // Level 3 is where the tests below find the invalid number and missing calibration messages,
    // so empty stores must load without either.
    EXPECT_TRUE(core.LogsAt(3).empty());
}

// Every key is read from its own store under its own name, in its stored form.
TEST_F(ProgramSettingsLoaderTest, EveryKeyIsReadFromItsStore)
{
    UseDatabase();
    // Every loadable field is moved away from its default, so a key the loader skips, or looks up
    // under a wrong name or store, shows up as a difference instead of passing by coincidence.
    TProgramSettings expected;
    for (const TSettingKey<TProgramSettings>& key : ProgramSettingKeys()) {
        // Keys marked Elsewhere are left out of all three loops: they are neither changed, stored
        // nor compared, because these two loaders are not expected to fill them.
        if (key.Load == TSettingLoad::Elsewhere) continue;
        ChangeField(key, expected);
    }
    // Stored forms written by hand: "1"/"0", decimals, "," accepted in numbers, "####" breaks.
    for (const TSettingKey<TProgramSettings>& key : ProgramSettingKeys()) {
        if (key.Load == TSettingLoad::Elsewhere) continue;
        std::string text = FieldText(key, expected);
        if (text == "true" || text == "false") text = text == "true" ? "1" : "0";
        // The division drops any remainder, so the round trip holds only while the changed value
        // is a multiple of 1000. A field of 61000 would be stored as "61" and load as 61000 again,
        // but 61500 would also be stored as "61".
        if (key.Type == TSettingType::Seconds) text = std::to_string(std::stoi(text) / 1000);
        // A value such as 1.5 is stored as "1,5" and must still load as 1.5, whatever separator
        // the text was written with.
        if (key.Type == TSettingType::Float) std::replace(text.begin(), text.end(), '.', ',');
        // The field holds the clear text and the store the sealed one, so the value must be
        // enciphered with the same key kind the loader uses to open it.
        if (key.Type == TSettingType::Secret) text = EncipherSecret(TSettingKeyKind::SiteSecret, text);
        Put(key.Store, key.Section, key.Key, text);
    }
    Load();
    for (const TSettingKey<TProgramSettings>& key : ProgramSettingKeys()) {
        if (key.Load == TSettingLoad::Elsewhere) continue;
        EXPECT_EQ(FieldText(key, expected), FieldText(key, settings)) << key.Section << " " << key.Key;
    }
}

// A stored secret is kept sealed; one that was changed reads as none, and the log names the key
// but not the text.
TEST_F(ProgramSettingsLoaderTest, ADamagedStoredSecretReadsAsNoneAndIsLoggedWithoutItsText)
{
    UseDatabase();
    std::string sealed = EncipherSecret(TSettingKeyKind::SiteSecret, "site-secret-1");
    // The sealed form starts with a marker character and must not contain the clear text anywhere.
    ASSERT_EQ('!', sealed.front());
    EXPECT_EQ(std::string::npos, sealed.find("site-secret-1"));
    Put(S::Computer, "Options", "ReplicationSiteSecret", sealed);
    Load();
    EXPECT_EQ("site-secret-1", settings.ReplicationSiteSecret);

    // Exactly one character in the middle changes and the length stays the same. Choosing between
    // 'A' and 'B' guarantees a real change: an 'A' becomes 'B', and anything else becomes 'A'.
    sealed[sealed.size() / 2] = sealed[sealed.size() / 2] == 'A' ? 'B' : 'A';
    Put(S::Computer, "Options", "ReplicationSiteSecret", sealed);
    Load();
    EXPECT_EQ("", settings.ReplicationSiteSecret);
    // The log is searched over both loads, so the single line expected below also shows that the
    // intact secret of the first load was not reported.
    std::vector<std::string> lines;
    for (const auto& call : core.Logs())
        if (call.Text.find("ReplicationSiteSecret") != std::string::npos) lines.push_back(call.Text);
    ASSERT_EQ(1u, lines.size());
    // Searching backwards from position 0 can match only at the very start of the line, which
    // makes this a prefix test. The rest of the message is left open and printed on failure.
    EXPECT_EQ(0u, lines[0].rfind("The stored setting ReplicationSiteSecret cannot be read: ", 0)) << lines[0];
    EXPECT_EQ(std::string::npos, lines[0].find(sealed));
}

TEST_F(ProgramSettingsLoaderTest, SharedSettingsAreReadFromTheSharedGroup)
{
    UseDatabase();
    TSharedImageSettings expected;
    for (const TSettingKey<TSharedImageSettings>& key : SharedImageSettingKeys()) {
        ChangeField(key, expected);
        std::string text = FieldText(key, expected);
        // Written by hand because the store marks a line break with "####". After loading it must
        // equal the two-line text ChangeField put into the expected record.
        if (key.Type == TSettingType::Lines) text = "v-StampImages####second line";
        Put(S::Shared, key.Section, key.Key, text);
    }
    // The shared settings can be loaded on their own, without the basic or program load before
    // them.
    LoadImageGlobalSettings(shared);
    for (const TSettingKey<TSharedImageSettings>& key : SharedImageSettingKeys())
        EXPECT_EQ(FieldText(key, expected), FieldText(key, shared)) << key.Key;
    EXPECT_EQ("v-StampImages\r\nsecond line", shared.StampImages);
}

// Follows values from the computer group into the shared group: they are read, rewritten in the
// shared group and deleted at the old place. Keys outside the shared table stay behind even when
// they lie in the same section.
TEST_F(ProgramSettingsLoaderTest, SharedSettingsMoveFromTheComputerGroupOnce)
{
    UseDatabase();
    Put(S::Computer, "Images", "EnhanceImgGamma", "-0,7");
    Put(S::Computer, "Images", "StampImages", "A####B");
    Put(S::Computer, "Images", "linemindist", "9");  // this computer's own key stays
    Put(S::Computer, "SuperFilter", "FilterSD1", "1.5");
    Put(S::Computer, "SuperFilter", "UseFpSFilter", "0");
    // A stored mode keeps the fixed compression set from applying, which is why DocCompressFact
    // below is 75 and not 60.
    Put(S::Computer, "Images", "XRImageCompressMode", "3");
    LoadImageGlobalSettings(shared);
    EXPECT_DOUBLE_EQ(-0.7, shared.EnhanceImgGamma);
    EXPECT_DOUBLE_EQ(1.5, shared.FilterSD1);
    EXPECT_EQ("A\r\nB", shared.StampImages);
    EXPECT_EQ(3, shared.XRImageCompressMode);
    EXPECT_EQ(75, shared.DocCompressFact);

    // The move writes the value anew instead of copying its text: "-0,7" arrives with a decimal
    // point. Line breaks go back to their "####" form.
    EXPECT_EQ("-0.7", Get(S::Shared, "Images", "EnhanceImgGamma"));
    EXPECT_EQ("A####B", Get(S::Shared, "Images", "StampImages"));
    EXPECT_EQ("1.5", Get(S::Shared, "SuperFilter", "FilterSD1"));
    // The whole table is checked, not only the keys stored above, so no shared key may remain in
    // the computer group.
    for (const TSettingKey<TSharedImageSettings>& key : SharedImageSettingKeys())
        EXPECT_FALSE(Exists(S::Computer, key.Section, key.Key)) << key.Key;
    EXPECT_EQ("9", Get(S::Computer, "Images", "linemindist"));
    EXPECT_EQ("0", Get(S::Computer, "SuperFilter", "UseFpSFilter"));

    // The next load reads the shared group; a later value in the computer group is ignored.
    Put(S::Computer, "Images", "EnhanceImgGamma", "0.9");
    LoadImageGlobalSettings(shared);
    EXPECT_DOUBLE_EQ(-0.7, shared.EnhanceImgGamma);
}

// Without a server folder the shared group is the program ini itself: moving the settings must
// not delete what it has just written.
TEST_F(ProgramSettingsLoaderTest, SharedSettingsInTheProgramIniAreNotLost)
{
    // Source and target of the move are the same file here. Deleting the source after writing the
    // target would therefore remove the value that was just stored.
    Put(S::ProgramIni, "SuperFilter", "FilterSD1", "1.7");
    Put(S::ProgramIni, "Images", "StampImages", "X####Y");
    ASSERT_TRUE(Exists(S::ProgramIni, "Images", "StampImages"));
    Delete(S::ProgramIni, "Images", "StampImages");  // no section Images: the move runs
    LoadImageGlobalSettings(shared);
    EXPECT_DOUBLE_EQ(1.7, shared.FilterSD1);
    // The first load could still return the right value from memory. Only a second one, together
    // with the look into the ini below, proves that it survived in the store.
    LoadImageGlobalSettings(shared);
    EXPECT_DOUBLE_EQ(1.7, shared.FilterSD1);
    EXPECT_EQ("1.7", Get(S::ProgramIni, "SuperFilter", "FilterSD1"));
}

TEST_F(ProgramSettingsLoaderTest, MissingXRayCompressionModeGivesTheFixedSet)
{
    UseDatabase();
    // These factors and modes are stored, but with no XRImageCompressMode beside them they count
    // for nothing: 50, 3 and 33 give way to 90, 1 and 60. The e-mail factor is outside that rule
    // and stays 70.
    Put(S::Shared, "Images", "XRImageCompressFact", "50");
    Put(S::Shared, "Images", "IOImageCompressMode", "3");
    Put(S::Shared, "Images", "DocCompressFact", "33");
    Put(S::Shared, "Images", "EmailImageCompressFact", "70");
    LoadImageGlobalSettings(shared);
    EXPECT_EQ((std::vector<int32_t>{1, 90, 1, 80, 1, 75, 2, 60, 1, 70}),
              (std::vector<int32_t>{shared.XRImageCompressMode, shared.XRImageCompressFact, shared.IOImageCompressMode,
                                    shared.IOImageCompressFact, shared.IOLargeThumbCompressMode,
                                    shared.IOLargeThumbCompressFact, shared.DocCompressMode, shared.DocCompressFact,
                                    shared.EmailImageCompressMode, shared.EmailImageCompressFact}));

    // Once the mode exists, the values stored earlier take effect without being written again: 50,
    // 3 and 33 appear below, and the fields with nothing stored show 80, 1, 75 and 2.
    Put(S::Shared, "Images", "XRImageCompressMode", "2");
    LoadImageGlobalSettings(shared);
    EXPECT_EQ((std::vector<int32_t>{2, 50, 3, 80, 1, 75, 2, 33}),
              (std::vector<int32_t>{shared.XRImageCompressMode, shared.XRImageCompressFact, shared.IOImageCompressMode,
                                    shared.IOImageCompressFact, shared.IOLargeThumbCompressMode,
                                    shared.IOLargeThumbCompressFact, shared.DocCompressMode, shared.DocCompressFact}));
}

// Walks one key through its lookup order of user, then computer, then default, by adding and
// removing values between loads.
TEST_F(ProgramSettingsLoaderTest, UserValueOverridesTheComputerValue)
{
    UseDatabase();
    Put(S::Computer, "Options", "DefDentition", "2");
    Put(S::Computer, "Options", "DefToothNumberMode", "1");
    Load();
    EXPECT_EQ(2, settings.DefDentition);
    Put(S::User, "Options", "DefDentition", "3");
    Load();
    EXPECT_EQ(3, settings.DefDentition);
    // The override works key by key: a user value for DefDentition does not hide the computer's
    // value of another key.
    EXPECT_EQ(1, settings.DefToothNumberMode);
    Delete(S::User, "Options", "DefDentition");
    Load();
    EXPECT_EQ(2, settings.DefDentition);
    Delete(S::Computer, "Options", "DefDentition");
    Load();
    EXPECT_EQ(1, settings.DefDentition);  // a reload starts again from the default
}

TEST_F(ProgramSettingsLoaderTest, BackButtonBehaviourByNameOrFromTheOlderKey)
{
    UseDatabase();
    // One combination of the newer named key and the older on/off key, with the behaviour the
    // loader must choose from them.
    struct Case {
        const char* stored;  // nullptr: key missing
        const char* closesApp;
        TBackButtonBehaviour expected;
    };
    // The older key decides only while the named one is missing. Once a name is stored it wins,
    // even an unknown one: "bbbSomethingElse" gives bbbSendToBack although the older key says "1".
    const Case cases[] = {
        {nullptr, nullptr, TBackButtonBehaviour::bbbSendToBack},
        {nullptr, "1", TBackButtonBehaviour::bbbCloseApplication},
        {nullptr, "0", TBackButtonBehaviour::bbbSendToBack},
        {"bbbMinimize", "1", TBackButtonBehaviour::bbbMinimize},
        {"bbbCloseApplication", nullptr, TBackButtonBehaviour::bbbCloseApplication},
        {"bbbSomethingElse", "1", TBackButtonBehaviour::bbbSendToBack},
        {"", nullptr, TBackButtonBehaviour::bbbSendToBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "(missing)") + " / " + (c.closesApp ? c.closesApp : "(missing)"));
        // All cases share the same stores, so both keys are removed first. Otherwise a case with a
        // missing key would see the value left by the case before it.
        Delete(S::Computer, "Options", "BackButtonBehaviour");
        Delete(S::Computer, "Options", "BackBtnClosesApp");
        if (c.stored) Put(S::Computer, "Options", "BackButtonBehaviour", c.stored);
        if (c.closesApp) Put(S::Computer, "Options", "BackBtnClosesApp", c.closesApp);
        Load();
        EXPECT_EQ(c.expected, settings.BackButtonBehaviour);
    }
}

TEST_F(ProgramSettingsLoaderTest, CameraButtonIsSaveMovesIntoThePedalSetting)
{
    UseDatabase();
    Put(S::Computer, "Video", "CameraButtonIsSave", "1");
    Load();
    EXPECT_EQ(1, settings.PedalSwitchSaveFreeze);
    // The move is written back during the load: the new key appears in the computer group and the
    // old one is gone, so the next load finds the value at its new place.
    EXPECT_EQ("1", Get(S::Computer, "FootPedal", "PedalSwitchSaveFreeze"));
    EXPECT_FALSE(Exists(S::Computer, "Video", "CameraButtonIsSave"));

    // A pedal setting of its own wins; the older key then stays untouched.
    Put(S::Computer, "FootPedal", "PedalSwitchSaveFreeze", "2");
    Put(S::Computer, "Video", "CameraButtonIsSave", "1");
    Load();
    EXPECT_EQ(2, settings.PedalSwitchSaveFreeze);
    EXPECT_TRUE(Exists(S::Computer, "Video", "CameraButtonIsSave"));
}

TEST_F(ProgramSettingsLoaderTest, MonitorCalibrationIsNamedByTheResolution)
{
    UseDatabase();
    Put(S::Computer, "Images", "MonitorXDPermm1920x1080", "0.25");
    // The lower-case key name and the decimal comma are deliberate: the key must still be found
    // and read as 0.26.
    Put(S::Computer, "Images", "monitorydpermm1920x1080", "0,26");
    // A second resolution gets only its X value, which prepares the incomplete pair used further
    // down.
    Put(S::Computer, "Images", "monitorxdpermm1280x1024", "0.5");
    Load();
    EXPECT_DOUBLE_EQ(0.25, settings.MonitorXDPermm);
    EXPECT_DOUBLE_EQ(0.26, settings.MonitorYDPermm);

    // Only one of the two at this resolution: both fall back, silently unless asked to warn.
    TSettingsEnvironment env = Environment();
    env.ScreenWidth = 1280;
    env.ScreenHeight = 1024;
    // Called directly because Load() always passes the 1920x1080 environment. The X value of 0.5
    // is stored for this size but must not be used without its Y partner, so both fields become
    // 0.3.
    LoadProgramSettings(settings, shared, nullptr, env);
    EXPECT_DOUBLE_EQ(0.3, settings.MonitorXDPermm);
    EXPECT_DOUBLE_EQ(0.3, settings.MonitorYDPermm);
    EXPECT_TRUE(core.LogsAt(3).empty());

    Put(S::Computer, "Images", "warnifnocalibration", "1");
    LoadProgramSettings(settings, shared, nullptr, env);
    EXPECT_EQ((std::vector<std::string>{"Warning: No monitor calibration for 1280x1024.\r\n(Add "
                                        "MonitorXDPermm1280x1024=0.3 and MonitorYDPermm1280x1024=0.3\r\nto [Images] "
                                        "in orbenta.ini)"}),
              core.LogsAt(3));
}

TEST_F(ProgramSettingsLoaderTest, NumbersAndRulesOfSingleKeys)
{
    UseDatabase();
    // Trailing text makes the whole number invalid; the leading 3.7 is not salvaged. The field
    // ends at 1.7E308 and one message quotes the stored text.
    Put(S::Computer, "Settings", "TomoScaleFactor", "3.7 mm");
    Put(S::Computer, "Images", "contrastfactor", "");
    Put(S::Computer, "Images", "brightnessfactor", "0,1");
    // A stored zero is a value of its own and must not be replaced by the default of 60000.
    // StartupSplitMode below is treated differently: its stored 0 loads as 1.
    Put(S::Computer, "Settings", "CheckPatInterval", "0");
    Put(S::User, "Options", "StartupSplitMode", "0");
    Put(S::User, "Options", "StatusViewMode", "3");
    Load();
    EXPECT_DOUBLE_EQ(1.7E308, settings.TomoScaleFactor);
    EXPECT_EQ((std::vector<std::string>{"Invalid number:\r\n3.7 mm"}), core.LogsAt(3));
    EXPECT_DOUBLE_EQ(0.08, settings.contrastfactor);
    EXPECT_DOUBLE_EQ(0.1, settings.brightnessfactor);
    EXPECT_EQ(0, settings.CheckPatInterval);
    EXPECT_EQ(1, settings.StartupSplitMode);
    EXPECT_EQ(3, settings.StatusViewMode);
    // The load also copies the stored view mode into the current one, so both start out equal.
    EXPECT_EQ(3, settings.StatusViewModeCurrent);
}

TEST_F(ProgramSettingsLoaderTest, MachineDefaultsAndFormats)
{
    UseDatabase();
    TSettingsEnvironment env = Environment();
    // Nothing is stored for Perform11Test, so the language alone turns it on.
    env.UserDefaultLangId = 1043;
    LoadProgramSettings(settings, shared, nullptr, env);
    EXPECT_TRUE(settings.Perform11Test);

    Put(S::Computer, "Options", "ForceDateFormat", "dd/mm/yyyy");
    // A separator is a single character, so only the first one of the stored text counts: ".x"
    // gives '.'.
    Put(S::Computer, "Options", "ForceDateSeperator", ".x");
    Put(S::Computer, "Options", "ForceDecimalSeperator", ",");
    Put(S::Computer, "Xray", "MxDriverPath", "/srv/modules");
    LoadProgramSettings(settings, shared, nullptr, env);
    EXPECT_EQ("dd/mm/yyyy", settings.FormatSettings.ShortDateFormat);
    EXPECT_EQ('.', settings.FormatSettings.DateSeparator);
    EXPECT_EQ(',', settings.FormatSettings.DecimalSeparator);
    // Parts of the format with no stored value keep those of DefaultFormatSettings, even when
    // other parts are overridden.
    EXPECT_EQ(DefaultFormatSettings().TimeSeparator, settings.FormatSettings.TimeSeparator);
    EXPECT_EQ(DefaultFormatSettings().ShortTimeFormat, settings.FormatSettings.ShortTimeFormat);
    EXPECT_EQ("/srv/modules", settings.MxDriverPath);
}

TEST_F(ProgramSettingsLoaderTest, WorkplaceNamesAreExpandedAndMadeSafe)
{
    UseDatabase();
    // The variable is expanded while loading, so it has to stay set until Load() has returned.
    testing_support::TScopedEnv var("OB_TEST_ROOM", std::string("room/7"));
    Put(S::Workplace, "Options", "NameOfOrbenta", "%OB_TEST_ROOM%:front");
    Put(S::Workplace, "Options", "WorkstationName", "ws*%OB_TEST_ROOM%");
    Load();
    // The stored text stays unexpanded in its own field, and the derived names go to separate
    // ones. "%OB_TEST_ROOM%:front" expands to "room/7:front", and the slash and colon then become
    // underscores: "room_7_front".
    EXPECT_EQ("%OB_TEST_ROOM%:front", settings.NameOfOrbenta);
    EXPECT_EQ("room_7_front", settings.WorkplaceName);
    EXPECT_EQ("ws_room_7", settings.WorkstationFileName);
    bool logged = false;
    for (const auto& line : core.Logs()) logged |= line.Text == "Workplace name: room_7_front" && line.Category == 2;
    EXPECT_TRUE(logged);
}

TEST_F(ProgramSettingsLoaderTest, BasicSettingsAndTheLogSwitches)
{
    Put(S::ProgramIni, "Dbase", "DbServerFolder", "/srv/orbenta");
    Put(S::ProgramIni, "Settings", "LastImageFilesSavedDays", "12");
    Put(S::UserIni, "Options", "LogDb", "1");
    Put(S::UserIni, "Options", "MultiInstance", "1");
    // The log switches land in this global object and not in the settings record, so it must exist
    // before the basic load. It is released again further down, and the program load then runs
    // without it.
    Gd = std::make_unique<TGd>();
    LoadBasicSettings(settings);
    // The flag is expected to be set although this test only stores the path and creates no such
    // folder.
    EXPECT_TRUE(settings.DbServerFolderExists);
    EXPECT_EQ("/srv/orbenta", settings.DbServerFolder);
    EXPECT_EQ(".", settings.DriverFolder);
    EXPECT_EQ("LastSavedImages", settings.LastImageFilesSavedFolder);
    EXPECT_EQ(12, settings.LastImageFilesSavedDays);
    EXPECT_TRUE(settings.MultiInstance);
    EXPECT_TRUE(Gd->LogDB);
    EXPECT_FALSE(Gd->LogGfx);
    Gd.reset();

    // The program load reads the folders again.
    Put(S::ProgramIni, "Dbase", "DriverFolder", "drivers");
    LoadProgramSettings(settings, shared, nullptr, Environment());
    EXPECT_EQ("drivers", settings.DriverFolder);
    EXPECT_EQ(12, settings.LastImageFilesSavedDays);
}

TEST_F(ProgramSettingsLoaderTest, CommonSettingsAreLoadedFirst)
{
    UseServerFolder();
    testing_support::TScopedEnv domain("USERDNSDOMAIN", std::string("Praxis.Example.COM"));
    {
        // The scope closes the ini object before the loader opens the same group, and UpdateFile
        // has written the values by then.
        const std::unique_ptr<TCustomIniFile> common = mgr->OpenDbIni("commoncfg", GROUP_COMMONSETTINGS);
        common->WriteString("Options", "GenderCodesMale", "");
        common->WriteString("Options", "GenderCodesFemale", "w");
        common->WriteString("Options", "eam", "1");
        common->UpdateFile();
    }
    TGdCommonSettings common;
    LoadProgramSettings(settings, shared, &common, Environment());
    EXPECT_TRUE(common.Loaded);
    EXPECT_EQ("m", common.GenderCodesMale);
    EXPECT_EQ("w", common.GenderCodesFemale);
    EXPECT_TRUE(common.eam);
    // Each label of the DNS domain becomes one DC part, in the same order and in lower case.
    EXPECT_EQ("DC=praxis,DC=example,DC=com", common.AdDomainDn);
}

// Uses no fixture, so no settings manager has been set up. Both loaders must then fail with this
// message instead of returning records full of defaults.
TEST(ProgramSettingsLoader, NeedsTheSettingsManager)
{
    TProgramSettings settings;
    TSharedImageSettings shared;
    EXPECT_EQ("Program settings: no settings manager", MessageOf([&] { LoadBasicSettings(settings); }));
    EXPECT_EQ("Program settings: no settings manager",
              MessageOf([&] { LoadProgramSettings(settings, shared, nullptr, TSettingsEnvironment{}); }));
}

}  // namespace
}  // namespace orbenta
