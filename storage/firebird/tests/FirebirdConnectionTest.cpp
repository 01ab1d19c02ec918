// The Firebird connection: settings, opening through the registry with the schema-version check,
// nested transactions against a second attachment, and the error hook.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/settings/SettingCrypt.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/util/LogCategories.h"
#include "model/records/DentistData.h"
#include "platform/tests/TestSupport.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

using testing_support::MessageOf;

// The cases that connect keep the connection in the inherited connection member and judge it in
// two ways. MessageOf turns what an action throws into text, with "<no exception>" when nothing
// was thrown, and a separate attachment reads the tables to show what has really been committed.
class FirebirdConnectionTest : public FbBackendTest {
protected:
    // The version record holds Version ("" removes it).
    void StoreVersion(const std::string& Version)
    {
        // The global record is the one whose scope and settings group are both null. Deleting it
        // first means a version replaces the one of the case before instead of becoming a second
        // row, and an empty Version stops after the delete.
        Exec("delete from SETTING where SCOPEID is null and SETTINGSGROUPID is null and SETTINGSNAME='CurrentVersion'");
        if (!Version.empty())
            Exec("insert into SETTING (SETTINGSNAME, SETTINGSVALUE) values ('CurrentVersion', '" + Version + "')");
    }
    // The clinic IDs a second attachment sees now.
    std::vector<std::string> ClinicsSeenByOthers() { return IsqlLikeRows("select CLINICID from CLINIC order by 1"); }
    // Returns the first column of each row as text. Every call makes its own attachment and
    // transaction, so it sees what was committed up to now and nothing that the connection under
    // test still holds open. The query is declared after the database and so is destroyed before
    // it.
    std::vector<std::string> IsqlLikeRows(const std::string& Sql)
    {
        std::unique_ptr<fb::TFbDatabase> other = db.Connect();
        other->StartTransaction();
        fb::TFbQuery query(*other);
        query.SetSQL(Sql);
        std::vector<std::string> rows;
        for (query.Open(); !query.Eof(); query.Next()) rows.push_back(query.AsString(0));
        return rows;
    }
    // With true the backend picks the new clinic's ID and hands it back in id; the duplicate key
    // case passes false to store an ID of its own. No transaction is started here, so the insert
    // joins whatever level the caller has open.
    int32_t InsertClinic(TOb3FirebirdBaseConnection& Fb)
    {
        TDbClinic clinic;
        clinic.Data()->ClinicName = "Main";
        int32_t id = 0;
        Fb.InsertClinic(clinic, true, id);
        return id;
    }
};

TEST_F(FirebirdConnectionTest, OpensOnlyDatabasesOfAVersionItCanWorkWith)
{
    // Read against 1.6 as the oldest version that opens: 1.7 has the same major number and opens
    // too, 1.5 and 0.9 lie below and ask for an upgrade, 2.0 has a higher major number and is
    // refused. Texts that are not two numbers, and a missing record, have messages of their own.
    // The messages are compared whole, so their wording is part of the test.
    struct Case {
        const char* stored;
        const char* message;
    } cases[] = {
        {"1.6", "<no exception>"},
        {"1.7", "<no exception>"},
        {"1.5", "Please upgrade the database (1.5 ==>1.6)"},
        {"0.9", "Please upgrade the database (0.9 ==>1.6)"},
        {"2.0", "The database version 2.0 is to new for this version of Orbenta"},
        {"1.6.1", "Unknown Db version format: 1.6.1"},
        {"x.y", "Invalid Db version: x.y"},
        {"", "Please update the database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        StoreVersion(c.stored);
        connection = Create();
        EXPECT_EQ(c.message, MessageOf([&] { connection->SetConnected(true); }));
        EXPECT_EQ(std::string(c.message) == "<no exception>", connection->IsConnected()) << "a refused database is closed again";
        if (connection->IsConnected()) {
            auto read = connection->GetInterface<IO3DbReadConnection>();
            EXPECT_EQ(c.stored, read->GetDbVersion());
        }
        // Closed before the next round rewrites the version record, since the version is checked
        // when a connection opens.
        connection.reset();
    }
}

TEST_F(FirebirdConnectionTest, SettingsLoadSaveAndDescribeTheDatabase)
{
    TMemStorage storage;
    storage.WriteString("FirebirdDb", "Server", "db.example/30500");
    storage.WriteString("FirebirdDb", "User", "clinic");
    storage.WriteString("FirebirdDb", "DbFilename", "/srv/data/central.fdb");
    auto settings = TObjectSettings::Create<TFirebirdDbSettings>(nullptr);
    settings->LoadFromStorage(storage);
    EXPECT_EQ("db.example/30500", settings->Server);
    EXPECT_EQ("clinic", settings->User);
    EXPECT_EQ("", settings->Password);
    EXPECT_EQ("", settings->ClientDllFn) << "a missing key leaves the value empty";
    EXPECT_EQ("Server db.example/30500 (/srv/data/central.fdb)", settings->GetDisplayText());

    TMemStorage copy;
    settings->SaveToStorage(copy);
    // The default "" makes a key that is absent equal to one stored empty, so PasswordEnc and
    // ClientDllFn, which the source storage did not have, may be left out or written empty.
    for (const char* key : {"Server", "User", "PasswordEnc", "DbFilename", "ClientDllFn"})
        EXPECT_EQ(storage.ReadString("FirebirdDb", key, ""), copy.ReadString("FirebirdDb", key, "")) << key;
    EXPECT_FALSE(copy.ValueExists("FirebirdDb", "Password")) << "never a key for the password in the clear";
}

TEST_F(FirebirdConnectionTest, APasswordIsStoredOnlyEnciphered)
{
    auto settings = TObjectSettings::Create<TFirebirdDbSettings>(nullptr);
    settings->Server = "db.example";
    settings->Password = "secret";
    TMemStorage storage;
    settings->SaveToStorage(storage);
    const std::string stored = storage.ReadString("FirebirdDb", "PasswordEnc", "");
    ASSERT_EQ('!', stored.front()) << "sealed";
    // The first character is the mark of a sealed value and not part of the sealed text, hence
    // substr(1).
    EXPECT_EQ("secret", OpenSealedSettingString(SettingKey(TSettingKeyKind::DatabasePassword), stored.substr(1)));
    EXPECT_EQ(std::string::npos, stored.find("secret"));
    EXPECT_THROW(OpenSealedSettingString(SettingKey(TSettingKeyKind::MailAndProxy), stored.substr(1)),
                 ESettingStringFormat)
        << "database passwords have a key of their own";

    auto loaded = TObjectSettings::Create<TFirebirdDbSettings>(nullptr);
    loaded->LoadFromStorage(storage);
    EXPECT_EQ("secret", loaded->Password);

    // A value that cannot be opened stops the loading with an exception, so a broken entry is not
    // mistaken for an empty password.
    storage.WriteString("FirebirdDb", "PasswordEnc", "not base64 !");
    EXPECT_THROW(loaded->LoadFromStorage(storage), ESettingStringFormat);
}

// The client library the settings name is the library the connection attaches through. Only an
// absolute path is loaded, and only a file nobody but its owner can change; empty and the name
// stored by default mean the program's own library.
TEST_F(FirebirdConnectionTest, TheClientLibrarySettingChoosesTheLibraryTheConnectionAttachesThrough)
{
    namespace fs = std::filesystem;
    testing_support::TTempFolder folder{"fbclient"};
    const std::string probe = folder.PathOf("FbClientProbe.so");
    fs::copy_file(OB_FB_CLIENT_PROBE, probe);
    const std::string open = folder.PathOf("OpenToAll.so");
    fs::copy_file(OB_FB_CLIENT_PROBE, open);
    // perm_options::add keeps the permissions the copy has and adds write access for others, the
    // one difference from the probe file that is accepted.
    fs::permissions(open, fs::perms::others_write, fs::perm_options::add);
    const std::string garbage = folder.PathOf("NoLibrary.so");
    std::ofstream(garbage) << "not a library";

    struct TCase {
        std::string Setting;
        std::string Message;  // the start of the message; empty: it connects
    };
    const TCase cases[] = {
        {"", ""},
        {"fbclient.dll", ""},
        {"FbClient.DLL", ""},
        {probe, ""},
        {"libfbclient.so.2", "The Firebird client library must be named by its absolute path: libfbclient.so.2"},
        {garbage, "The Firebird client library " + garbage + " cannot be loaded: "},
        {open, "The Firebird client library " + open + " cannot be loaded: the library " + open + " is refused"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Setting);
        auto storage = Configuration();
        storage->WriteString("FirebirdDb", "ClientDllFn", c.Setting);
        connection = CreateDbConnection(*factories, "Ob3Firebird", *storage);
        const std::string message = MessageOf([&] { connection->SetConnected(true); });
        // The messages for the unloadable files go on with details of the failure, so what was
        // thrown is cut to the expected length before comparing and shown in full when it differs.
        if (c.Message.empty())
            EXPECT_EQ("<no exception>", message);
        else
            EXPECT_EQ(c.Message, message.substr(0, c.Message.size())) << message;
        EXPECT_EQ(c.Message.empty(), connection->IsConnected());
        connection.reset();
    }
    // RTLD_NOLOAD loads nothing and gives a handle when the library is already in the process. A
    // handle here proves that the probe case really loaded that file, and that it is still loaded
    // after its connection is gone.
    void* loaded = dlopen(probe.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, loaded) << "the probe library was loaded";
    const auto* requests = static_cast<const int*>(dlsym(loaded, "ObProbeMasterRequests"));
    ASSERT_NE(nullptr, requests);
    EXPECT_EQ(1, *requests) << "its master interface was asked for once and kept";
    // dlopen raised the library's reference count even with RTLD_NOLOAD; this gives that one back.
    dlclose(loaded);
}

TEST_F(FirebirdConnectionTest, DefaultUserOnlyAndNoPasswordForAServer)
{
    connection = Create("");
    auto& fb = dynamic_cast<TOb3FirebirdBaseConnection&>(*connection);
    EXPECT_EQ("Orbenta", fb.Component().Params.User);
    EXPECT_EQ("", fb.Component().Params.Password) << "no built-in password";

    auto storage = Configuration();
    storage->WriteString("FirebirdDb", "Server", "127.0.0.1/30500");
    // Replaces the first connection, so the reference fb taken from it must not be used from here
    // on.
    connection = CreateDbConnection(*factories, "Ob3Firebird", *storage);
    EXPECT_EQ("No password is configured for the database server 127.0.0.1/30500",
              MessageOf([&] { connection->SetConnected(true); }));
    EXPECT_FALSE(connection->IsConnected());

    // Starts from a fresh configuration, without the Server key of the step before, so that the
    // missing file name is what stops the connection.
    storage = Configuration();
    storage->DeleteKey("FirebirdDb", "DbFilename");
    connection = CreateDbConnection(*factories, "Ob3Firebird", *storage);
    EXPECT_EQ("No database file is configured", MessageOf([&] { connection->SetConnected(true); }));
}

TEST_F(FirebirdConnectionTest, NestedLevelsAreOneDatabaseTransaction)
{
    TOb3FirebirdBaseConnection& fb = Open();
    fb.StartTransaction("outer", TDbAccess::ReadWrite);
    const int32_t id = InsertClinic(fb);  // a whole operation inside the outer level
    EXPECT_EQ(1, fb.TransactionDepth());
    EXPECT_TRUE(ClinicsSeenByOthers().empty()) << "nothing is visible before the outer commit";
    fb.Commit();
    EXPECT_EQ(std::vector<std::string>{std::to_string(id)}, ClinicsSeenByOthers());

    // An inner rollback only lowers the depth; the outer level decides.
    fb.StartTransaction("outer", TDbAccess::ReadWrite);
    fb.StartTransaction("inner", TDbAccess::ReadWrite);
    InsertClinic(fb);
    fb.Rollback();
    EXPECT_TRUE(fb.InTransaction());
    fb.Commit();
    // The clinic inserted before the inner rollback is there too: 1 from the first part plus 1
    // from this one.
    EXPECT_EQ(2u, ClinicsSeenByOthers().size());

    fb.StartTransaction("outer", TDbAccess::ReadWrite);
    InsertClinic(fb);
    fb.Rollback();
    // Still 2: the outer rollback dropped the third clinic.
    EXPECT_EQ(2u, ClinicsSeenByOthers().size());

    fb.Commit();  // at depth 0: nothing, the component is not touched
    EXPECT_EQ(0, fb.TransactionDepth());
    EXPECT_FALSE(fb.Component().InTransaction());
}

// The outermost level decides whether the transaction is read-only, as the engine reports it:
// levels inside a read-only one cannot change anything, and a read-only level inside a
// read-write one changes what it likes.
TEST_F(FirebirdConnectionTest, TheOutermostLevelDecidesWhetherTheTransactionIsReadOnly)
{
    TOb3FirebirdBaseConnection& fb = Open();
    auto readOnly = [&] {
        // The name before :: is looked up among namespaces and types, so fb::TFbQuery means the
        // namespace although a variable fb is in scope.
        std::unique_ptr<fb::TFbQuery> query = fb.NewQuery();
        // The monitoring table has a row for the running transaction, whose flag is 1 when the
        // engine treats it as read-only. This asks the engine and not the connection's own
        // bookkeeping.
        query->SetSQL("select MON$READ_ONLY from MON$TRANSACTIONS where MON$TRANSACTION_ID = CURRENT_TRANSACTION");
        query->Open();
        return query->AsInteger(0) == 1;
    };
    {
        TDbTransactionLevel reading(fb, "reading", TDbAccess::ReadOnly);
        TDbTransactionLevel inner(fb, "inner", TDbAccess::ReadWrite);
        EXPECT_TRUE(readOnly());
        EXPECT_NE(std::string::npos, MessageOf([&] { InsertClinic(fb); }).find("read-only"));
    }
    EXPECT_TRUE(ClinicsSeenByOthers().empty());
    {
        TDbTransactionLevel writing(fb, "writing", TDbAccess::ReadWrite);
        TDbTransactionLevel inner(fb, "inner", TDbAccess::ReadOnly);
        EXPECT_FALSE(readOnly());
        InsertClinic(fb);
        inner.Commit();
        writing.Commit();
    }
    EXPECT_EQ(1u, ClinicsSeenByOthers().size());
}

TEST_F(FirebirdConnectionTest, DatabaseErrorsAreLoggedWithTheEngineCode)
{
    TOb3FirebirdBaseConnection& fb = Open();
    int32_t id = 0;
    TDbClinic clinic;
    clinic.Data()->ClinicID = 5;
    fb.InsertClinic(clinic, false, id);
    const size_t before = core.Logs().size();
    EXPECT_NE("", MessageOf([&] { fb.InsertClinic(clinic, false, id); }));
    const auto logs = core.Logs();
    bool logged = false;
    // rfind with position 0 tests the start of the text. 335544 is the leading part shared by many
    // engine codes, so the check proves that a code of the engine is logged without fixing which
    // one.
    for (size_t i = before; i < logs.size(); ++i)
        logged |= logs[i].Category == lcDatabase && logs[i].Level == llInfo &&
                  logs[i].Text.rfind("Firebird DB error: 335544", 0) == 0;
    EXPECT_TRUE(logged) << "the engine's code of the duplicate key";
    // The failed insert closed its own level, so the next transaction starts from depth 0 again.
    EXPECT_EQ(0, fb.TransactionDepth());
}

TEST_F(FirebirdConnectionTest, TheBackendAnswersItsProperties)
{
    TOb3FirebirdBaseConnection& fb = Open();
    auto properties = connection->GetInterface<IObDbProperties>();
    ASSERT_TRUE(properties);
    EXPECT_TRUE(properties->HasExtPatID());
    EXPECT_TRUE(properties->SupportsMultiClinics());
    EXPECT_FALSE(properties->CanChangePatientID());
    properties->SetFilesRoot("/srv/orbenta");
    EXPECT_EQ("/srv/orbenta", properties->GetFilesRoot());
    EXPECT_FALSE(properties->GetVetDB());
    EXPECT_EQ("", properties->GetDataVersion()) << "none stored yet";
    properties->SetDataVersion("2");
    properties->SetDataVersion("3");
    EXPECT_EQ("3", properties->GetDataVersion());
    Exec("insert into SETTINGSGROUP (SETTINGSGROUPID, DEFAULTSCOPE) values (7, 0)");
    Exec("insert into SETTING (SETTINGSNAME, SETTINGSVALUE, SETTINGSGROUPID) values ('InGroup', 'x', 7)");
    // Filled beforehand to show that a failed lookup empties the variable and does not leave the
    // old value in it.
    std::string value = "stale";
    EXPECT_FALSE(fb.GetGlobalSetting("InGroup", value)) << "a value inside a group is not the global one";
    EXPECT_EQ("", value);
    EXPECT_FALSE(fb.SettingsScope().UserName.empty());
    // The server name is empty here, which leaves two blanks: "Server " + "" + " (" + path + ")".
    EXPECT_EQ("Server  (" + db.Path() + ")", connection->GetDescription());
}

}  // namespace
}  // namespace orbenta::fbtest
