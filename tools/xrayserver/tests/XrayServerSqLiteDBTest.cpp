#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "foundation/values/PersistentValuesClass.h"
#include "model/records/ObPersistentValuesClass.h"
#include "tools/xrayserver/XrayServerSettings.h"
#include "tools/xrayserver/XrayServerSqLiteDB.h"
#include "tools/xrayserver/tests/XrayServerTestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::MessageOf;
using testing_support::SqliteShell;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;

// Every settings row after a save of the defaults: id|stringvalue|intvalue as the shell quotes them.
const char* const kDefaultSettingsRows =
    "1|NULL|3600\n2|'%ID%: %LNAME%[, %FNAME%]'|NULL\n3|NULL|25200\n4|NULL|0\n5|NULL|31000\n6|NULL|60000\n"
    "7|NULL|60000\n8|NULL|300000\n9|NULL|1\n10|NULL|0\n11|NULL|0\n12|NULL|0\n13|NULL|1\n14|''|NULL\n16|''|NULL\n"
    "17|NULL|3600\n18|''|NULL\n20|NULL|0\n21|''|NULL\n22|NULL|4000";
const char* const kSettingsRowsQuery =
    "SELECT settingsid, quote(stringvalue), quote(intvalue) FROM settings ORDER BY settingsid;";

class XrayServerSqLiteDBTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor); }

    XrayServerSqLiteDBTest()
    {
        fs::create_directories(ServerFolder() + "/Database");
    }

    std::string ServerFolder() const { return temp.PathOf("server"); }
    std::string DbFile() const { return ServerFolder() + "/Database/ObXRayServer.db3"; }
    std::string Sql(const std::string& sql) const { return SqliteShell(DbFile(), sql); }

    // The database as an open leaves it, closed again.
    void CreateDatabase()
    {
        TXrayServerSqLiteDB db("ObXrayServer", ServerFolder());
        db.SetOpen(true);
    }

    static std::unique_ptr<TDriverSettings> Driver(const std::string& id, int32_t gain)
    {
        std::unique_ptr<TDriverSettings> driver = TDriverSettings::Create();
        driver->SetSettingsID(id);
        driver->SetDriverID("drv-" + id);
        driver->SetDriverPackageFn("pkg-" + id + ".so");
        driver->SetSettingsDescription("Settings " + id);
        driver->SetDriverDescription("Driver " + id);
        driver->Values()->SetInteger("Gain", gain);
        return driver;
    }

    // The stored drivers: id|driver|package|settings description|driver description, by id.
    std::string StoredDrivers() const
    {
        return Sql("SELECT drvsettingsid, drvid, drvpkgfn, settingsdescr, drvdescr FROM driversettings "
                   "ORDER BY drvsettingsid;");
    }

    void SaveDrivers(TXrayServerSqLiteDB& db, const std::vector<std::pair<std::string, int32_t>>& drivers)
    {
        TXrayServerSettings settings;
        for (const auto& [id, gain] : drivers) settings.DriverSettings.push_back(Driver(id, gain));
        db.SaveSettings(settings, XrayServerDriverSettingsPart);
    }

    TTempFolder temp{"xraydb"};
};

TEST_F(XrayServerSqLiteDBTest, ANewDatabaseHasEveryTableWithItsColumnsAndTheIndex)
{
    CreateDatabase();
    EXPECT_EQ("index|worklistpatients|worklist\ntable|downloadlog|downloadlog\ntable|driversettings|driversettings\n"
              "table|images|images\ntable|settings|settings\ntable|worklist|worklist\n"
              "table|worklistimages|worklistimages\ntable|worklistsequenceitems|worklistsequenceitems",
              Sql("SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                  "AND sql IS NOT NULL ORDER BY type, name;"));
    EXPECT_EQ("patientid", Sql("SELECT name FROM pragma_index_info('worklistpatients');"));
    // name type notnull pk, in column order.
    const struct {
        const char* Table;
        const char* Columns;
    } tables[] = {
        {"images", "imageid INTEGER 1 1,creationtime TEXT 0 0,savetime TEXT 1 0,imagedata BLOB 0 0"},
        {"worklist",
         "worklistitemid INTEGER 1 1,driverpackagefn TEXT 0 0,driverid TEXT 0 0,drivercfgid TEXT 0 0,"
         "autoclose INTEGER 0 0,source TEXT 0 0,modality TEXT 0 0,submodality TEXT 0 0,firstname TEXT 0 0,"
         "lastname TEXT 0 0,patientid TEXT 1 0,dateofbirth TEXT 0 0,status INTEGER 0 0,errormessage TEXT 0 0,"
         "clinicid INTEGER 0 0,createdtime TEXT 1 0,changedtime TEXT 1 0,computername TEXT 0 0,domain TEXT 0 0,"
         "username TEXT 0 0,filedbpath TEXT 0 0"},
        {"worklistimages", "worklistitemid INTEGER 1 1,imageid INTEGER 1 2"},
        {"worklistsequenceitems", "worklistitemid INTEGER 1 1,itemindex INTEGER 1 2,elements TEXT 0 0"},
        {"downloadlog",
         "downloadlogid INTEGER 1 1,imageid INTEGER 1 0,worklistitemid INTEGER 0 0,timestamp TEXT 1 0,"
         "username TEXT 0 0,computername TEXT 0 0,domain TEXT 0 0,source TEXT 0 0"},
        {"settings", "settingsid INTEGER 1 1,stringvalue TEXT 0 0,intvalue INTEGER 0 0"},
        {"driversettings",
         "drvsettingsid TEXT 1 1,drvid TEXT 0 0,drvpkgfn TEXT 0 0,data BLOB 0 0,settingsdescr TEXT 0 0,"
         "drvdescr TEXT 0 0"},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.Table);
        EXPECT_EQ(table.Columns, Sql(std::string("SELECT group_concat(name || ' ' || type || ' ' || \"notnull\" || ' ' "
                                                 "|| pk, ',') FROM pragma_table_info('") +
                                     table.Table + "');"));
    }
    // The columns unique on their own (an image belongs to one worklist item; one row per setting
    // and driver).
    EXPECT_EQ("downloadlog.downloadlogid\ndriversettings.drvsettingsid\nimages.imageid\nsettings.settingsid\n"
              "worklist.worklistitemid\nworklistimages.imageid",
              Sql("SELECT m.name || '.' || c.name FROM sqlite_master m, pragma_index_list(m.name) l, "
                  "pragma_index_info(l.name) c WHERE m.type = 'table' AND l.\"unique\" AND "
                  "(SELECT count(*) FROM pragma_index_info(l.name)) = 1 ORDER BY 1;"));
}

TEST_F(XrayServerSqLiteDBTest, AnOldDatabaseGainsWhatItLacksAndKeepsItsRows)
{
    // A worklist from before filedbpath, with rows, and a settings table of another declaration.
    const std::string oldSettings = "CREATE TABLE settings (settingsid INTEGER PRIMARY KEY, stringvalue TEXT, "
                                    "intvalue INTEGER, note TEXT)";
    Sql("CREATE TABLE worklist (worklistitemid INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE, "
        "patientid TEXT NOT NULL, lastname TEXT, createdtime Text NOT NULL, changedtime Text NOT NULL);"
        "INSERT INTO worklist(patientid, lastname, createdtime, changedtime) VALUES "
        "('P1', 'Alpha', '2026-01-01', '2026-01-02'), ('P2', 'Beta', '2026-02-01', '2026-02-02');" +
        oldSettings + "; INSERT INTO settings VALUES (5, NULL, 4242, 'kept');");

    TXrayServerSqLiteDB db("ObXrayServer", ServerFolder());
    db.SetOpen(true);
    EXPECT_TRUE(db.HasColumn("worklist", "filedbpath"));
    db.SetOpen(false);

    EXPECT_EQ("worklistitemid,patientid,lastname,createdtime,changedtime,filedbpath",
              Sql("SELECT group_concat(name, ',') FROM pragma_table_info('worklist');"));
    EXPECT_EQ("1|P1|Alpha|NULL\n2|P2|Beta|NULL",
              Sql("SELECT worklistitemid, patientid, lastname, quote(filedbpath) FROM worklist ORDER BY 1;"));
    EXPECT_EQ(oldSettings, Sql("SELECT sql FROM sqlite_master WHERE name = 'settings';"));
    EXPECT_EQ("5|4242|kept", Sql("SELECT settingsid, intvalue, note FROM settings;"));
    EXPECT_EQ("downloadlog,driversettings,images,settings,worklist,worklistimages,worklistpatients,"
              "worklistsequenceitems",
              Sql("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE name NOT LIKE "
                  "'sqlite_%' AND sql IS NOT NULL ORDER BY name);"));
    // A second open finds nothing to add: the column is not added twice.
    TXrayServerSqLiteDB again("ObXrayServer", ServerFolder());
    EXPECT_NO_THROW(again.SetOpen(true));
}

TEST_F(XrayServerSqLiteDBTest, EveryOpenLeavesAFreshBackupCopy)
{
    const std::string backup = ServerFolder() + "/Database/ObXRayServer_backup.db3";
    for (const int32_t port : {1111, 2222}) {
        SCOPED_TRACE(port);
        TXrayServerSqLiteDB db("ObXrayServer", ServerFolder());
        db.SetOpen(true);
        EXPECT_EQ(port != 1111, fs::exists(backup)) << "a new database has nothing to copy";
        TXrayServerSettings settings;
        settings.SetPort(port);
        db.SaveSettings(settings, XrayServerSettingsRowsPart);
        db.SetOpen(false);
        db.SetOpen(true);
        EXPECT_EQ(std::to_string(port), SqliteShell(backup, "SELECT intvalue FROM settings WHERE settingsid = 5;"));
    }
}

TEST_F(XrayServerSqLiteDBTest, WithoutADatabaseFolderTheFallbackIsMade)
{
    const std::string bare = temp.PathOf("bare");
    fs::create_directories(bare);
    const TScopedEnv data("XDG_DATA_HOME", temp.PathOf("data"));
    const struct {
        std::string BaseName;
        std::string Folder;
    } cases[] = {
        {temp.PathOf("base"), temp.PathOf("base/SqLiteDb")},
        {"ObXrayServer", temp.PathOf("data/ObXrayServer/SqLiteDb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.BaseName);
        TXrayServerSqLiteDB db(c.BaseName, bare);
        EXPECT_EQ(c.Folder, db.DatabaseFolder());
        db.SetOpen(true);
        db.SetOpen(false);
        EXPECT_EQ("8", SqliteShell(c.Folder + "/ObXRayServer.db3", "SELECT count(*) FROM sqlite_master WHERE sql "
                                                                   "IS NOT NULL AND name NOT LIKE 'sqlite_%';"));
    }
    EXPECT_FALSE(fs::exists(bare + "/Database"));
}

TEST_F(XrayServerSqLiteDBTest, AFolderThatCannotBeMadeIsReportedAndNothingOpens)
{
    temp.WriteFile("base", "a file where the folder would be");
    TXrayServerSqLiteDB db(temp.PathOf("base"), temp.PathOf("nowhere"));
    EXPECT_EQ("Cannot create database folder: " + temp.PathOf("base/SqLiteDb") + "\r\n\r\nNot a directory",
              MessageOf([&] { db.SetOpen(true); }));
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(XrayServerSqLiteDBTest, TheDefaultsAreLoadedAndSavedAsEveryRow)
{
    TXrayServerSqLiteDB db("ObXrayServer", ServerFolder());
    db.SetOpen(true);
    TXrayServerSettings settings;
    settings.SetPort(1);
    db.LoadSettings(settings, XrayServerSettingsRowsPart);
    EXPECT_EQ(31000, settings.GetPort()) << "an empty table gives the defaults";
    EXPECT_EQ("%ID%: %LNAME%[, %FNAME%]", settings.GetWorklistItemFormat());
    EXPECT_TRUE(settings.GetBoolean(13));
    db.SaveSettings(settings, XrayServerSettingsRowsPart);
    EXPECT_EQ(kDefaultSettingsRows, Sql(kSettingsRowsQuery));
}

TEST_F(XrayServerSqLiteDBTest, StoredRowsAreReadAndTheMissingOnesGetTheirDefaults)
{
    CreateDatabase();
    Sql("INSERT INTO settings VALUES (5, NULL, 4242), (13, NULL, 0), (12, NULL, 7), (2, '%ID%', NULL), "
        "(19, 'not ours', 99), (16, NULL, 5);");
    TXrayServerSqLiteDB db("ObXrayServer", ServerFolder());
    db.SetOpen(true);
    TXrayServerSettings settings;
    db.LoadSettings(settings, XrayServerSettingsRowsPart);
    EXPECT_EQ(4242, settings.GetPort());
    EXPECT_FALSE(settings.GetBoolean(13));
    EXPECT_TRUE(settings.GetBoolean(12)) << "any number but 0 is true";
    EXPECT_EQ("%ID%", settings.GetWorklistItemFormat());
    EXPECT_EQ("", settings.GetText(16)) << "a text row without a text";
    db.SaveSettings(settings, XrayServerSettingsRowsPart);
    EXPECT_EQ("1|NULL|3600\n2|'%ID%'|NULL\n3|NULL|25200\n4|NULL|0\n5|NULL|4242\n6|NULL|60000\n7|NULL|60000\n"
              "8|NULL|300000\n9|NULL|1\n10|NULL|0\n11|NULL|0\n12|NULL|1\n13|NULL|0\n14|''|NULL\n16|''|NULL\n"
              "17|NULL|3600\n18|''|NULL\n19|'not ours'|99\n20|NULL|0\n21|''|NULL\n22|NULL|4000",
              Sql(kSettingsRowsQuery));
}

TEST_F(XrayServerSqLiteDBTest, ARewrittenRowLosesItsOtherColumn)
{
    CreateDatabase();
    Sql("INSERT INTO settings VALUES (2, 'format', 77), (5, 'stray text', 4242);");
    TXrayServerSqLiteDB db("ObXrayServer", ServerFolder());
    db.SetOpen(true);
    TXrayServerSettings settings;
    db.LoadSettings(settings, XrayServerSettingsRowsPart);
    db.SaveSettings(settings, XrayServerSettingsRowsPart);
    EXPECT_EQ("2|'format'|NULL\n5|NULL|4242",
              Sql("SELECT settingsid, quote(stringvalue), quote(intvalue) FROM settings WHERE settingsid IN (2, 5) "
                  "ORDER BY 1;"));
}

TEST_F(XrayServerSqLiteDBTest, RowsAreWrittenInTheirFixedOrder)
{
    CreateDatabase();
    Sql("CREATE TABLE written (settingsid INTEGER); CREATE TRIGGER note_write AFTER INSERT ON settings BEGIN "
        "INSERT INTO written VALUES (new.settingsid); END;");
    TXrayServerSqLiteDB db("ObXrayServer", ServerFolder());
    db.SetOpen(true);
    db.SaveSettings(TXrayServerSettings(), XrayServerSettingsRowsPart);
    EXPECT_EQ("2,1,17,3,16,4,5,6,7,8,9,10,11,12,13,14,18,20,21,22",
              Sql("SELECT group_concat(settingsid, ',') FROM (SELECT settingsid FROM written ORDER BY rowid);"));
}

TEST_F(XrayServerSqLiteDBTest, DriverSettingsAreStoredAndReadBack)
{
    TXrayServerSqLiteDB db("ObXrayServer", ServerFolder());
    db.SetOpen(true);
    SaveDrivers(db, {{"b", 2}, {"a", 1}});
    EXPECT_EQ("a|drv-a|pkg-a.so|Settings a|Driver a\nb|drv-b|pkg-b.so|Settings b|Driver b", StoredDrivers());

    TXrayServerSettings loaded;
    loaded.SetPort(7);
    db.LoadSettings(loaded, XrayServerDriverSettingsPart);
    EXPECT_EQ(31000, loaded.GetPort()) << "the rows are reset to their defaults";
    ASSERT_EQ(2u, loaded.DriverSettings.size());
    std::map<std::string, int32_t> gains;
    for (const auto& driver : loaded.DriverSettings) {
        gains[driver->GetSettingsID()] = driver->Values()->GetInteger("Gain", -1);
        EXPECT_EQ("drv-" + driver->GetSettingsID(), driver->GetDriverID());
        EXPECT_EQ("pkg-" + driver->GetSettingsID() + ".so", driver->GetDriverPackageFn());
        EXPECT_EQ("Settings " + driver->GetSettingsID(), driver->GetSettingsDescription());
        EXPECT_EQ("Driver " + driver->GetSettingsID(), driver->GetDriverDescription());
    }
    EXPECT_EQ((std::map<std::string, int32_t>{{"a", 1}, {"b", 2}}), gains);

    // Saving the list replaces it whole.
    SaveDrivers(db, {{"c", 3}});
    EXPECT_EQ("c|drv-c|pkg-c.so|Settings c|Driver c", StoredDrivers());
}

TEST_F(XrayServerSqLiteDBTest, ADriverSaveThatFailsMidwayLeavesTheStoredList)
{
    TXrayServerSqLiteDB db("ObXrayServer", ServerFolder());
    db.SetOpen(true);
    SaveDrivers(db, {{"old1", 1}, {"old2", 2}});
    const std::string stored = StoredDrivers();
    Sql("CREATE TRIGGER refuse_bad BEFORE INSERT ON driversettings WHEN new.drvsettingsid = 'bad' BEGIN "
        "SELECT RAISE(ABORT, 'refused by the test'); END;");

    EXPECT_EQ("refused by the test", MessageOf([&] { SaveDrivers(db, {{"new1", 1}, {"bad", 2}, {"new2", 3}}); }));
    EXPECT_EQ(stored, StoredDrivers());

    // Nothing of the failed save is left pending: the next save is stored.
    Sql("DROP TRIGGER refuse_bad;");
    SaveDrivers(db, {{"new1", 1}});
    db.SetOpen(false);
    EXPECT_EQ("new1|drv-new1|pkg-new1.so|Settings new1|Driver new1", StoredDrivers());
}

TEST_F(XrayServerSqLiteDBTest, DriverRowsThatCannotBeReadAreLeftOut)
{
    TXrayServerSqLiteDB db("ObXrayServer", ServerFolder());
    db.SetOpen(true);
    {
        TXrayServerSettings settings;
        settings.DriverSettings.push_back(Driver("good", 5));
        std::unique_ptr<TDriverSettings> newer = Driver("newer", 6);
        newer->SetVersion(DataModelVersion.Major + 1, 0);
        settings.DriverSettings.push_back(std::move(newer));
        db.SaveSettings(settings, XrayServerDriverSettingsPart);
    }
    Sql("INSERT INTO driversettings VALUES ('damaged', 'd', 'p', X'0102FF', 's', 'x'), "
        "('none', 'drv-none', 'pkg-none', NULL, 'Settings none', 'Driver none'), "
        "('empty', 'drv-empty', 'pkg-empty', X'', 'Settings empty', 'Driver empty');");
    TXrayServerSettings loaded;
    db.LoadSettings(loaded, XrayServerDriverSettingsPart);
    std::vector<std::string> ids;
    for (const auto& driver : loaded.DriverSettings) {
        ids.push_back(driver->GetSettingsID());
        EXPECT_EQ(driver->GetSettingsID() == "good" ? 5 : -1, driver->Values()->GetInteger("Gain", -1));
        EXPECT_EQ("Driver " + driver->GetSettingsID(), driver->GetDriverDescription());
    }
    EXPECT_THAT(ids, ::testing::UnorderedElementsAre("good", "none", "empty"));
}

TEST_F(XrayServerSqLiteDBTest, AClosedDatabaseRefusesAndColumnsCompareWithoutCase)
{
    TXrayServerSqLiteDB db("ObXrayServer", ServerFolder());
    TXrayServerSettings settings;
    EXPECT_EQ("Remote X-Ray Server database is not open",
              MessageOf([&] { db.LoadSettings(settings, XrayServerSettingsRowsPart); }));
    EXPECT_EQ("Remote X-Ray Server database is not open",
              MessageOf([&] { db.SaveSettings(settings, XrayServerDriverSettingsPart); }));
    db.SetOpen(true);
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.HasColumn("WorkList", "FILEDBPATH"));
    EXPECT_FALSE(db.HasColumn("worklist", "nosuch"));
    std::vector<std::string> names{"stale"};
    db.ColumnNames("settings", names);
    EXPECT_EQ((std::vector<std::string>{"settingsid", "stringvalue", "intvalue"}), names);
    db.ColumnNames("no such table", names);
    EXPECT_TRUE(names.empty());
    db.SetOpen(false);
    EXPECT_FALSE(db.IsOpen());
}

}  // namespace
}  // namespace orbenta
