// The SQL Server settings in the storage configuration: the keys older installations wrote still
// load and are replaced when saved, the provider and login choices keep their stored values, and
// the settings become the FreeTDS connection with encryption and certificate checks unless the
// user chose otherwise.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings/MemStorage.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "platform/tests/TestSupport.h"
#include "storage/sqlserver/FreeTdsConfig.h"
#include "storage/sqlserver/SqlServerSettings.h"

namespace orbenta {
namespace {

// Checks three translations: storage entries to settings fields and back, settings fields to ODBC
// connection parameters, and FreeTDS configuration files to the answer whether certificates are
// checked. Loaded() serves the storage tests: it loads into a newly created object, so a field
// without an entry shows its default. Tests of the connection parameters and the server text fill
// the fields by hand and need no storage. The settings cases run as tables, with a new storage or
// settings object for each row, so no row depends on the one before it.
std::unique_ptr<TOb3MsSqlDacSettings> Loaded(ISettingsStorage& Storage)
{
    auto settings = TObjectSettings::Create<TOb3MsSqlDacSettings>(nullptr);
    settings->LoadFromStorage(Storage);
    return settings;
}

TEST(SqlServerSettingsTest, KeysOfOlderInstallationsLoadAndAreReplacedWhenSaved)
{
    IntfPtr<TMemStorage> storage = MakeIntf<TMemStorage>();
    // These entries use the old layout: a plain Password, and UseIntegratedSecurity in place of
    // Authentication. With no Authentication entry, false there means a SQL Server login. The
    // password holds a two-byte UTF-8 letter, so a conversion that damages bytes above 127 would
    // show.
    storage->WriteString("SqlServerDac", "DataSource", "srv\\inst");
    storage->WriteString("SqlServerDac", "InitialCatalog", "Orbenta");
    storage->WriteString("SqlServerDac", "UserName", "clinic");
    storage->WriteString("SqlServerDac", "Password", "pl\xC3\xA4in");
    storage->WriteBool("SqlServerDac", "UseIntegratedSecurity", false);
    std::unique_ptr<TOb3MsSqlDacSettings> settings = Loaded(*storage);
    EXPECT_EQ(ssaSqlServer, settings->Authentication);
    EXPECT_EQ("pl\xC3\xA4in", settings->Password);
    EXPECT_EQ("srv\\inst, Orbenta", settings->GetDisplayText());

    settings->SaveToStorage(*storage);
    // Saving must remove the plain entry, not just add the sealed one, or the password would stay
    // readable in the storage.
    EXPECT_FALSE(storage->ValueExists("SqlServerDac", "Password"));
    const std::string sealed = storage->ReadString("SqlServerDac", "PasswordEnc", "");
    // The sealed text must not contain the password, yet must decrypt to the same bytes.
    EXPECT_EQ(std::string::npos, sealed.find("pl\xC3\xA4in"));
    EXPECT_EQ("pl\xC3\xA4in", DecryptStoredDbPassword(sealed));
    // The default -5 differs from the expected 0, so a missing entry cannot pass for a stored one.
    EXPECT_EQ(0, storage->ReadInteger("SqlServerDac", "Authentication", -5));
    EXPECT_FALSE(storage->ReadBool("SqlServerDac", "UseIntegratedSecurity", true));  // as it was, not rewritten
    EXPECT_EQ("Auto", storage->ReadString("SqlServerDac", "Provider", ""));
    EXPECT_EQ("pl\xC3\xA4in", Loaded(*storage)->Password);

    // A sealed password wins over a plain one left beside it.
    storage->WriteString("SqlServerDac", "Password", "stale");
    EXPECT_EQ("pl\xC3\xA4in", Loaded(*storage)->Password);
}

TEST(SqlServerSettingsTest, StoredChoicesLoadByTheirTables)
{
    struct Case {
        std::optional<std::string> Provider;
        std::optional<int32_t> Authentication;
        std::optional<bool> Integrated;
        int32_t ExpectedProvider;
        int32_t ExpectedAuthentication;
    };
    // Provider names match without regard to case, and an unknown one such as "Oracle" falls back
    // to sspAuto. A stored Authentication decides by itself: 3 gives ssaAzureIntegrated although
    // UseIntegratedSecurity is false, and 7, which is outside the table, gives ssaWindows rather
    // than the SQL Server login that false alone would mean. With no entries at all the result is
    // sspAuto and ssaWindows.
    for (const Case& c : std::vector<Case>{
             {"msoledbsql19", 0, std::nullopt, sspMsOleDbSql19, ssaSqlServer},
             {"NativeClient", 3, false, sspNativeClient, ssaAzureIntegrated},
             {"SQLOLEDB", 7, false, sspSqlOleDb, ssaWindows},
             {"MSOLEDBSQL", -1, std::nullopt, sspMsOleDbSql, ssaWindows},
             {"Oracle", std::nullopt, true, sspAuto, ssaWindows},
             {std::nullopt, std::nullopt, std::nullopt, sspAuto, ssaWindows},
         }) {
        IntfPtr<TMemStorage> storage = MakeIntf<TMemStorage>();
        // An entry is written just when the case has a value, because an absent entry and one
        // holding a default take different paths when loading.
        if (c.Provider) storage->WriteString("SqlServerDac", "Provider", *c.Provider);
        if (c.Authentication) storage->WriteInteger("SqlServerDac", "Authentication", *c.Authentication);
        if (c.Integrated) storage->WriteBool("SqlServerDac", "UseIntegratedSecurity", *c.Integrated);
        std::unique_ptr<TOb3MsSqlDacSettings> settings = Loaded(*storage);
        EXPECT_EQ(c.ExpectedProvider, settings->Provider) << c.Provider.value_or("<none>");
        EXPECT_EQ(c.ExpectedAuthentication, settings->Authentication) << c.Provider.value_or("<none>");
    }
}

TEST(SqlServerSettingsTest, DefaultsEncryptAndCheckTheServer)
{
    IntfPtr<TMemStorage> storage = MakeIntf<TMemStorage>();
    std::unique_ptr<TOb3MsSqlDacSettings> settings = Loaded(*storage);
    // The storage is empty here, so these are the values a new installation starts with.
    EXPECT_EQ(sseMandatory, settings->Encrypt);
    EXPECT_FALSE(settings->TrustServerCertificate);
    EXPECT_EQ(SqlServerDefaultPort, settings->Port);
    // With neither server nor database the text is empty, without the ", " that otherwise joins
    // them.
    EXPECT_EQ("", settings->GetDisplayText());
    // The two backends and the base keep their own sections.
    EXPECT_EQ("SqlServerDacExtImgs", TObjectSettings::Create<TOb3MsSqlDacExternalImagesSettings>(nullptr)->SettingsName);
    // The names must stay different: each is the section its class stores under, and a shared one
    // would let one backend overwrite the other's entries.
    EXPECT_EQ("SQLServer", TObjectSettings::Create<TSqlServerSettings>(nullptr)->SettingsName);
}

TEST(SqlServerSettingsTest, AProviderOutsideTheTableIsNotSavedAndLeavesTheSectionAsItWas)
{
    IntfPtr<TMemStorage> storage = MakeIntf<TMemStorage>();
    storage->WriteString("SqlServerDac", "DataSource", "old");
    std::unique_ptr<TOb3MsSqlDacSettings> settings = Loaded(*storage);
    settings->DataSource = "new";
    // 9 has no name in the provider table, so there is no text to store for it.
    settings->Provider = 9;
    try {
        settings->SaveToStorage(*storage);
        FAIL() << "saved";
    } catch (const Exception& e) {
        EXPECT_STREQ("TSqlServerSettings.SaveToSettings: Provider 9 not handled", e.what());
    }
    // DataSource was changed to "new" before the failed save but is still "old" in the storage:
    // the provider is checked before this entry is written.
    EXPECT_EQ("old", storage->ReadString("SqlServerDac", "DataSource", ""));
}

TEST(SqlServerSettingsTest, TheServerTextNamesThePortOnlyWhenItIsNotTheDefault)
{
    auto settings = TObjectSettings::Create<TOb3MsSqlDacSettings>(nullptr);
    settings->DataSource = "srv\\inst";
    // The object still has its default port, so the text is the data source alone. With 1500 the
    // port is appended after a comma, and here the instance name stays.
    EXPECT_EQ("srv\\inst", SqlServerServerText(*settings));
    settings->Port = 1500;
    EXPECT_EQ("srv\\inst, 1500", SqlServerServerText(*settings));
}

TEST(SqlServerSettingsTest, TheSettingsBecomeTheDriversConnection)
{
    struct Case {
        const char* What;
        int32_t Port;
        int32_t Authentication;
        int32_t Encrypt;
        bool Trust;
        std::string Server;
        bool Trusted;
        std::string Extra;
    };
    // With port 1433 the instance stays in Server and Extra has no Port entry. With 1500
    // "srv\inst" is cut to "srv" and Port=1500 is added, since the port already picks the
    // instance. Trusting the certificate leaves Extra as in the first case, so that choice does
    // not travel in the connection text. sseOptional turns Encryption=require into
    // Encryption=request.
    for (const Case& c : std::vector<Case>{
             {"defaults with a SQL Server login", 1433, ssaSqlServer, sseMandatory, false, "srv\\inst", false,
              "ClientCharset=UTF-8;TDS_Version=7.3;Encryption=require;"},
             {"another port names the instance", 1500, ssaSqlServer, sseMandatory, false, "srv", false,
              "ClientCharset=UTF-8;TDS_Version=7.3;Port=1500;Encryption=require;"},
             {"trusted certificate", 1433, ssaWindows, sseMandatory, true, "srv\\inst", true,
              "ClientCharset=UTF-8;TDS_Version=7.3;Encryption=require;"},
             {"optional encryption", 1433, ssaWindows, sseOptional, false, "srv\\inst", true,
              "ClientCharset=UTF-8;TDS_Version=7.3;Encryption=request;"},
         }) {
        SCOPED_TRACE(c.What);
        auto settings = TObjectSettings::Create<TOb3MsSqlDacSettings>(nullptr);
        settings->DataSource = "srv\\inst";
        settings->Database = "Orb";
        settings->UserName = "clinic";
        // The semicolon separates entries in an ODBC connection string. The password has to arrive
        // unchanged in its own field and not be split or escaped at this stage.
        settings->Password = "p;w";
        settings->Port = c.Port;
        settings->Authentication = c.Authentication;
        settings->Encrypt = c.Encrypt;
        settings->TrustServerCertificate = c.Trust;
        const odbc::TOdbcConnectParams params = SqlServerOdbcParams(*settings);
        EXPECT_EQ(c.Server, params.Server);
        EXPECT_EQ("Orb", params.Database);
        EXPECT_EQ(c.Trusted, params.TrustedConnection);
        // User name and password are filled in for all cases, yet a Windows login must leave both
        // out of the parameters.
        EXPECT_EQ(c.Trusted ? "" : "clinic", params.User);
        EXPECT_EQ(c.Trusted ? "" : "p;w", params.Password);
        EXPECT_EQ(c.Extra, params.Extra);
        // The server is addressed by name, not through a data source set up on the machine.
        EXPECT_TRUE(params.Dsn.empty());
    }
}

TEST(SqlServerSettingsTest, SettingsTheDriverCannotServeAreRefusedClearly)
{
    struct Case {
        std::string DataSource;
        std::string Database;
        int32_t Provider;
        int32_t Authentication;
        int32_t Encrypt;
        std::string Message;
    };
    // Each row spoils one thing and leaves the rest acceptable, so the message shows which check
    // stopped it. Provider 7 is outside the table. Both Azure choices get the same refusal,
    // whether the provider is named or sspAuto.
    for (const Case& c : std::vector<Case>{
             {"", "Orb", sspAuto, ssaWindows, sseMandatory, "Hostname SQL server not defined"},
             {"srv", "", sspAuto, ssaWindows, sseMandatory, "Database SQL server not defined"},
             {"srv", "Orb", 7, ssaWindows, sseMandatory, "TSqlServerDacDb.Connect: Provider 7 not handled"},
             {"srv", "Orb", sspMsOleDbSql, ssaAzurePassword, sseMandatory,
              "Azure Active Directory authentication is not available with the SQL Server driver of this system: "
              "choose SQL Server or Windows authentication"},
             {"srv", "Orb", sspAuto, ssaAzureIntegrated, sseMandatory,
              "Azure Active Directory authentication is not available with the SQL Server driver of this system: "
              "choose SQL Server or Windows authentication"},
             {"srv", "Orb", sspAuto, ssaWindows, sseStrict,
              "Strict encryption is not available with the SQL Server driver of this system: choose Mandatory "
              "encryption"},
         }) {
        auto settings = TObjectSettings::Create<TOb3MsSqlDacSettings>(nullptr);
        settings->DataSource = c.DataSource;
        settings->Database = c.Database;
        settings->Provider = c.Provider;
        settings->Authentication = c.Authentication;
        settings->Encrypt = c.Encrypt;
        try {
            SqlServerOdbcParams(*settings);
            // Reached when nothing was thrown; the loop then goes on with the next row.
            ADD_FAILURE() << "accepted: " << c.Message;
        } catch (const Exception& e) {
            EXPECT_EQ(c.Message, e.what());
        }
    }
}

// The driver checks certificates only where its configuration names the authorities; the files
// are read as the driver reads them.
TEST(SqlServerSettingsTest, TheDriversConfigurationTellsWhetherCertificatesAreChecked)
{
    testing_support::TTempFolder folder{"freetds"};
    const std::string named = folder.WriteFile("named.conf", "[global]\n\ttds version = auto\n\tca file = system\n");
    const std::string unnamed = folder.WriteFile("unnamed.conf", "[global]\n\ttds version = auto\n");
    // Mixed case, blanks around the section name, several blanks inside the key and a trailing
    // comment, all in one file.
    const std::string spaced = folder.WriteFile("spaced.conf", "  [Global]  \n   CA    File = /etc/ssl/certs/practice.pem ; ours\n");
    const std::string commented = folder.WriteFile("commented.conf", "[global]\n; ca file = system\n# ca file = system\n");
    const std::string emptied = folder.WriteFile("emptied.conf", "[global]\nca file =\n");
    const std::string noHostname =
        folder.WriteFile("nohostname.conf", "[global]\nca file = system\ncheck certificate hostname = no\n");
    const std::string serverSection = folder.WriteFile("server.conf", "[db.example]\nca file = system\n");
    // Gives a path in the folder without creating the file.
    const std::string missing = folder.PathOf("missing.conf");
    struct Case {
        const char* Name;
        std::vector<std::string> Files;
        std::string Host;
        bool Checks;
    };
    // Files are read in order and later values replace earlier ones. {named, unnamed} stays true
    // because the second file lacks the key and leaves the first value standing; {named, emptied}
    // turns false because the second sets it to nothing. Once a section for the host is found the
    // reading stops: {serverSection, emptied} is true, and would be false if the second file were
    // still read. Host names match without regard to case. Named authorities do not count when the
    // host name check is off.
    for (const Case& c : std::vector<Case>{
             {"no file", {missing}, "db.example", false},
             {"authorities named in [global]", {named}, "db.example", true},
             {"none named", {unnamed}, "db.example", false},
             {"names and sections without regard to case and blanks", {spaced}, "db.example", true},
             {"comment lines are no keys", {commented}, "db.example", false},
             {"missing files are passed over", {missing, named}, "db.example", true},
             {"every file's [global] is read while no server section is found", {named, unnamed}, "db.example", true},
             {"a later empty value replaces an earlier one", {named, emptied}, "db.example", false},
             {"the server's own section", {serverSection}, "DB.example", true},
             {"another server's section", {serverSection}, "other.example", false},
             {"the server's section ends the search", {serverSection, emptied}, "db.example", true},
             {"the name check switched off", {noHostname}, "db.example", false},
         }) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Checks, FreeTdsChecksCertificates(c.Files, c.Host));
    }
    // The order matters, since the files are read in turn: the file given directly, the one under
    // the given directory, the one in the home folder, then the system's. An empty argument adds
    // no path, so with three empty ones just the system file is left.
    EXPECT_EQ((std::vector<std::string>{"/a.conf", "/opt/ftds/etc/freetds.conf", "/home/anna/.freetds.conf",
                                        "/etc/freetds/freetds.conf"}),
              FreeTdsConfigFiles("/a.conf", "/opt/ftds", "/home/anna"));
    EXPECT_EQ((std::vector<std::string>{"/etc/freetds/freetds.conf"}), FreeTdsConfigFiles("", "", ""));
}

}  // namespace
}  // namespace orbenta
