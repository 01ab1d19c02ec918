// Where the SQL Server database is and how to log in to it, in a section of the storage
// configuration: "SQLServer" here, "SqlServerDac" and "SqlServerDacExtImgs" for the two
// registered backends. Older installations wrote the password in the clear under "Password" and
// the login kind under "UseIntegratedSecurity": both are still read and never written again. The
// password is held in the clear in memory only and stored sealed under "PasswordEnc".
//
// The provider, authentication and encryption choices are those the settings have always
// stored; SqlServerOdbcParams maps them to the FreeTDS ODBC driver, the one client library here.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/settings/ObjectSettings.h"
#include "storage/odbc/OdbcConnection.h"

namespace orbenta {

// The stored provider values; all of them reach the server through the same ODBC driver.
enum TSqlServerProvider : int32_t {
    sspAuto = 0,
    sspSqlOleDb = 1,
    sspNativeClient = 2,
    sspMsOleDbSql = 3,
    sspMsOleDbSql19 = 4,
};

enum TSqlServerAuthentication : int32_t {
    ssaSqlServer = 0,
    ssaWindows = 1,
    ssaAzurePassword = 2,
    ssaAzureIntegrated = 3,
};

enum TSqlServerEncrypt : int32_t {
    sseOptional = 0,
    sseMandatory = 1,
    sseStrict = 2,
};

inline constexpr int32_t SqlServerDefaultPort = 1433;
// Seconds a connection waits for the server to answer its login.
inline constexpr int32_t SqlServerDefaultConnectionTimeout = 15;

// The "Provider" key text of Provider; raises "TSqlServerSettings.SaveToSettings: Provider %d not
// handled" outside the five values.
std::string SqlServerProviderKey(int32_t Provider);
// The provider of a "Provider" key text, compared without regard to case; any other text Auto.
int32_t SqlServerProviderOfKey(const std::string& Key);

class TSqlServerSettings : public TObjectSettings {
public:
    explicit TSqlServerSettings(TSettingsObjectFactory* Factory) : TObjectSettings(Factory) {}

    std::string SettingsName = "SQLServer";

    std::string Database;    // "InitialCatalog"
    int32_t Port = SqlServerDefaultPort;
    std::string DataSource;  // host, or host\instance
    std::string UserName;
    std::string Password;
    int32_t Provider = sspAuto;
    int32_t Authentication = ssaWindows;
    bool PersistSecurityInfo = false;
    // Trusting the server's certificate without checking it is the user's explicit choice.
    bool TrustServerCertificate = false;
    // Encrypted and checked unless the user chooses otherwise.
    int32_t Encrypt = sseMandatory;
    // "ConnectionTimeout": seconds the login waits for the server; 0 or less stored: the default.
    int32_t ConnectionTimeout = SqlServerDefaultConnectionTimeout;

    void LoadFromStorage(ISettingsStorage& Storage) override;
    // Raises for a provider outside the table before anything is written.
    void SaveToStorage(ISettingsStorage& Storage) override;
    // "<data source>, <database>" when both are set, else empty.
    std::string GetDisplayText() override;
};

class TOb3MsSqlDacSettings : public TSqlServerSettings {
public:
    explicit TOb3MsSqlDacSettings(TSettingsObjectFactory* Factory) : TSqlServerSettings(Factory)
    {
        SettingsName = "SqlServerDac";
    }
};

class TOb3MsSqlDacExternalImagesSettings : public TSqlServerSettings {
public:
    explicit TOb3MsSqlDacExternalImagesSettings(TSettingsObjectFactory* Factory) : TSqlServerSettings(Factory)
    {
        SettingsName = "SqlServerDacExtImgs";
    }
};

// The server as the settings name it: the data source alone on the default port, else the data
// source, ", " and the port ("srv\inst, 1500").
std::string SqlServerServerText(const TSqlServerSettings& Settings);

// The ODBC connection of Settings on the FreeTDS driver: the data source with its port when it
// is not the default one (a port given names the instance, as with every client), the
// database, the login (SQL Server logins with user and password, Windows logins through Kerberos),
// the texts in UTF-8, and encryption: Optional asks for it, Mandatory requires it. The driver
// checks the server's certificate only where its own configuration names the certificate
// authorities (FreeTdsConfig.h): its ODBC connection takes no such key. Raises "Hostname SQL
// server not defined" / "Database SQL server not defined" for a missing data source or database,
// "TSqlServerDacDb.Connect: Provider %d not handled" for a provider outside the table, and a clear
// message for what the driver cannot do (Azure Active Directory logins, strict encryption).
odbc::TOdbcConnectParams SqlServerOdbcParams(const TSqlServerSettings& Settings);

}  // namespace orbenta
