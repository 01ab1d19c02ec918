/*
 * Loads and saves the SQL Server connection settings and translates them into parameters for the
 * FreeTDS ODBC driver. Loading accepts older keys and replaces unusable values of several settings
 * by defaults, while saving writes the current keys only. SqlServerOdbcParams is the gate before a
 * connection: it raises for settings the driver cannot serve, then builds the server, login and
 * extra driver keys. The provider is validated and stored but does not change the connection.
 */
#include "storage/sqlserver/SqlServerSettings.h"

#include <array>

#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/sqlserver/FreeTdsConfig.h"

namespace orbenta {

namespace {

// By stored value.
constexpr std::array<const char*, 5> kProviderKeys = {"Auto", "SQLOLEDB", "NativeClient", "MSOLEDBSQL", "MSOLEDBSQL19"};

// Guards the index into kProviderKeys, whose order must match the enum values from 0 to 4.
bool KnownProvider(int32_t Provider)
{
    return Provider >= sspAuto && Provider <= sspMsOleDbSql19;
}

}  // namespace

std::string SqlServerProviderKey(int32_t Provider)
{
    if (!KnownProvider(Provider))
        throw Exception(Format("TSqlServerSettings.SaveToSettings: Provider %d not handled", Provider));
    return kProviderKeys[static_cast<size_t>(Provider)];
}

int32_t SqlServerProviderOfKey(const std::string& Key)
{
    // The position in the table is the stored value: "nativeclient" matches the third entry and
    // gives 2.
    for (size_t i = 0; i < kProviderKeys.size(); ++i)
        if (SameText(Key, kProviderKeys[i])) return static_cast<int32_t>(i);
    return sspAuto;
}

void TSqlServerSettings::LoadFromStorage(ISettingsStorage& Storage)
{
    const std::string& section = SettingsName;
    Database = Storage.ReadString(section, "InitialCatalog", "");
    Port = Storage.ReadInteger(section, "Port", SqlServerDefaultPort);
    DataSource = Storage.ReadString(section, "DataSource", "");
    UserName = Storage.ReadString(section, "UserName", "");
    const std::string sealed = Storage.ReadString(section, "PasswordEnc", "");
    // The sealed password wins; the clear one is read only when no sealed one is stored.
    Password = !sealed.empty() ? DecryptStoredDbPassword(sealed) : Storage.ReadString(section, "Password", "");
    Provider = SqlServerProviderOfKey(Storage.ReadString(section, "Provider", "Auto"));
    // The newer key decides when it exists. An out-of-range number such as 9 falls back to
    // Windows, and without the key the older yes/no value picks between Windows and SQL Server
    // logins.
    if (Storage.ValueExists(section, "Authentication")) {
        const int32_t stored = Storage.ReadInteger(section, "Authentication", ssaWindows);
        Authentication = stored >= ssaSqlServer && stored <= ssaAzureIntegrated ? stored : ssaWindows;
    } else {
        Authentication = Storage.ReadBool(section, "UseIntegratedSecurity", true) ? ssaWindows : ssaSqlServer;
    }
    PersistSecurityInfo = Storage.ReadBool(section, "PersistSecurityInfo", false);
    TrustServerCertificate = Storage.ReadBool(section, "TrustServerCertificate", false);
    // Kept as stored, with no range check; SqlServerOdbcParams later requires encryption for any
    // value that is neither Optional nor Strict.
    Encrypt = Storage.ReadInteger(section, "Encrypt", sseMandatory);
    const int32_t timeout = Storage.ReadInteger(section, "ConnectionTimeout", SqlServerDefaultConnectionTimeout);
    // Zero and negative timeouts are replaced here, so 0 in storage loads as 15 seconds.
    ConnectionTimeout = timeout > 0 ? timeout : SqlServerDefaultConnectionTimeout;
}

void TSqlServerSettings::SaveToStorage(ISettingsStorage& Storage)
{
    // Everything that can fail first, so that a value that cannot be stored leaves the section
    // untouched.
    const std::string provider = SqlServerProviderKey(Provider);
    const std::string passwordEnc = EncryptStoredDbPassword(Password);
    const std::string& section = SettingsName;
    Storage.WriteString(section, "InitialCatalog", Database);
    Storage.WriteInteger(section, "Port", Port);
    Storage.WriteString(section, "DataSource", DataSource);
    Storage.WriteString(section, "UserName", UserName);
    // Removes a clear password left by an older installation, which would otherwise stay in the
    // storage beside the sealed one.
    Storage.DeleteKey(section, "Password");
    Storage.WriteString(section, "PasswordEnc", passwordEnc);
    Storage.WriteString(section, "Provider", provider);
    // A value outside the enum is stored as -1, which LoadFromStorage reads back as Windows.
    Storage.WriteInteger(section, "Authentication",
                         Authentication >= ssaSqlServer && Authentication <= ssaAzureIntegrated ? Authentication : -1);
    Storage.WriteBool(section, "PersistSecurityInfo", PersistSecurityInfo);
    Storage.WriteBool(section, "TrustServerCertificate", TrustServerCertificate);
    Storage.WriteInteger(section, "Encrypt", Encrypt);
    Storage.WriteInteger(section, "ConnectionTimeout", ConnectionTimeout);
}

std::string TSqlServerSettings::GetDisplayText()
{
    if (DataSource.empty() || Database.empty()) return {};
    return Format("%s, %s", DataSource, Database);
}

std::string SqlServerServerText(const TSqlServerSettings& Settings)
{
    if (Settings.Port == SqlServerDefaultPort) return Settings.DataSource;
    return Format("%s, %d", Settings.DataSource, Settings.Port);
}

odbc::TOdbcConnectParams SqlServerOdbcParams(const TSqlServerSettings& Settings)
{
    // The refusals come before any parameter is built, so a caller gets either a complete set or
    // an exception.
    if (Settings.DataSource.empty()) throw EObDbException("Hostname SQL server not defined");
    if (Settings.Database.empty()) throw EObDbException("Database SQL server not defined");
    if (!KnownProvider(Settings.Provider))
        throw EObDbException(Format("TSqlServerDacDb.Connect: Provider %d not handled", Settings.Provider));
    if (Settings.Authentication == ssaAzurePassword || Settings.Authentication == ssaAzureIntegrated)
        throw EObDbException("Azure Active Directory authentication is not available with the SQL Server driver of "
                             "this system: choose SQL Server or Windows authentication");
    if (Settings.Encrypt == sseStrict)
        throw EObDbException("Strict encryption is not available with the SQL Server driver of this system: choose "
                             "Mandatory encryption");

    odbc::TOdbcConnectParams params;
    params.Server = Settings.DataSource;
    params.Database = Settings.Database;
    // Repeats the rule of LoadFromStorage, since the field can also be set directly in memory.
    params.TimeoutSeconds = Settings.ConnectionTimeout > 0 ? Settings.ConnectionTimeout : SqlServerDefaultConnectionTimeout;
    params.TrustedConnection = Settings.Authentication == ssaWindows;
    // A Windows login leaves user and password unset, even when the settings still hold them from
    // an earlier choice.
    if (!params.TrustedConnection) {
        params.User = Settings.UserName;
        params.Password = Settings.Password;
    }
    std::string extra = kFreeTdsConnectionBase;
    // On port 1433 the data source is passed whole and an instance name stays in it. With
    // "srv\inst" and port 1500 the server becomes "srv" and "Port=1500;" is appended.
    if (Settings.Port != SqlServerDefaultPort) {
        // The driver refuses an instance and a port together; the port names the instance.
        params.Server = Settings.DataSource.substr(0, Settings.DataSource.find('\\'));
        extra += Format("Port=%d;", Settings.Port);
    }
    // With "request" FreeTDS encrypts if the server supports it and otherwise goes on in plain
    // text; with "require" the connection fails instead.
    if (Settings.Encrypt == sseOptional) {
        extra += "Encryption=request;";
    } else {
        extra += "Encryption=require;";
    }
    params.Extra = extra;
    return params;
}

}  // namespace orbenta
