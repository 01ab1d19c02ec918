#include "installers/db_setup/DbFirebirdParams.h"

#include <sys/random.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <vector>

#include "foundation/lang/HvxLangIntf.h"
#include "foundation/util/CursorStack.h"
#include "foundation/settings/IniFileStorage.h"
#include "installers/db_setup/FbScriptTool.h"
#include "installers/db_setup/Ob3FbUpdateDatabase.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/FbSchema.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"
#include "storage/firebird/Ob3FirebirdUtils.h"
#include "storage/firebird/client/FbQuery.h"

namespace orbenta {

namespace {

constexpr int32_t kErrorCreatingDatabaseText = 1870;
// The engine's code for a file that cannot be opened: no database there.
constexpr intptr_t kFbOpenIoError = 335544344;
constexpr const char* kFbBackendKey = "Ob3Firebird";
constexpr const char* kFbStorageSection = "FirebirdDb";
constexpr const char* kBackupPasswordKey = "BackupPasswordEnc";

const std::string& FbParamOr(const std::string& Value, const std::string& Default)
{
    return Value.empty() ? Default : Value;
}

const std::string kFbDefaultAdmin = "SYSDBA";
const std::string kFbDefaultAppUser = FbDefaultDbUser;
const std::string kFbDefaultBackupUser = "Backup";

// A user name or password goes into the grant script: refused when it holds what would end a
// script line.
void CheckFbScriptText(const std::string& What, const std::string& Text)
{
    if (FbScriptUnsafeCharacter(Text) != 0) throw Exception(What + " must not hold control characters");
}

std::string FbUserExists(const std::string& Name)
{
    return "EXISTS (SELECT 1 FROM SEC$USERS WHERE SEC$USER_NAME = " + FbSqlLiteral(Name) + ")";
}

// "Create the user, or set its password when it exists" (a new database), or "create the user
// when it is missing" (an upgrade: the workstations log in with the password the user has), for
// the block of the grant script.
std::string FbUserStatements(const std::string& User, const std::string& Password, bool KeepExistingPassword)
{
    const std::string name = AnsiUpperCase(User);
    const std::string assign = FbSqlIdentifier(name) + " PASSWORD " + FbSqlLiteral(Password);
    const std::string create = "EXECUTE STATEMENT " + FbSqlLiteral("CREATE USER " + assign) + ";\n";
    if (KeepExistingPassword) return "  IF (NOT " + FbUserExists(name) + ") THEN\n    " + create;
    return "  IF (" + FbUserExists(name) + ") THEN\n"
           "    EXECUTE STATEMENT " + FbSqlLiteral("ALTER USER " + assign) + ";\n"
           "  ELSE\n    " + create;
}

// Grants Rights on every object a select of names gives to User, unless User holds all
// of Privileges (the letters of RDB$USER_PRIVILEGES) on it already; the names are those present
// when the block runs.
std::string FbGrantOnEach(const std::string& Select, const std::string& Rights, const std::string& Privileges,
                          const std::string& User)
{
    std::string letters;
    for (const char letter : Privileges) letters += std::string(letters.empty() ? "" : ", ") + "'" + letter + "'";
    const std::string held = "(SELECT COUNT(DISTINCT P.RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES P "
                             "WHERE P.RDB$RELATION_NAME = :OBJECTNAME AND P.RDB$USER = " + FbSqlLiteral(User) +
                             " AND P.RDB$USER_TYPE = 8 AND P.RDB$FIELD_NAME IS NULL AND P.RDB$PRIVILEGE IN (" + letters + "))";
    // The name is quoted inside the dynamic statement, its own quotes doubled.
    return "  FOR " + Select + " INTO :OBJECTNAME DO\n"
           "    IF (" + held + " < " + std::to_string(Privileges.size()) + ") THEN\n"
           "      EXECUTE STATEMENT 'GRANT " + Rights + " \"' || REPLACE(TRIM(OBJECTNAME), '\"', '\"\"') || '\" TO USER ' || " +
           FbSqlLiteral(FbSqlIdentifier(User)) + ";\n";
}

bool LocalEntryExists(const std::string& Path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(Path, error));
}

// Drops the database a failed creation made; the creation's own failure is the one to report.
void DropFbDatabaseQuietly(fb::TFbDatabase& Database)
{
    try {
        Database.DropDatabase();
    } catch (const std::exception&) {
    }
}

}  // namespace

std::string NewRandomDbPassword(size_t Length)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string password;
    while (password.size() < Length) {
        unsigned char bytes[32];
        const ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw Exception("No random numbers for a new database password");
        // 62 letters and digits: bytes of 248 and above are dropped, so every one is equally likely.
        for (ssize_t i = 0; i < got && password.size() < Length; ++i)
            if (bytes[i] < 248) password += kAlphabet[bytes[i] % 62];
    }
    return password;
}

fb::TFbConnectParams TDbFirebirdParams::Connection() const
{
    fb::TFbConnectParams params;
    params.Server = Server;
    params.Database = DatabaseFile;
    params.User = FbParamOr(AdminUser, kFbDefaultAdmin);
    params.Password = AdminPassword;
    params.ClientLibrary = ClientLibrary;
    return params;
}

std::string TDbFirebirdParams::StorageConfigurationFile() const
{
    return IncludeTrailingPathDelimiter(ServerFolder) + "Config/StorageEngine.ini";
}

std::string TDbFirebirdParams::StoredSecret(const char* Key) const
{
    if (ServerFolder.empty() || !FileExists(StorageConfigurationFile())) return {};
    TMemIniFile ini(StorageConfigurationFile());
    // Kept for another database, the passwords are not this one's.
    if (ini.ReadString(kFbStorageSection, "DbFilename", "") != DatabaseFile ||
        ini.ReadString(kFbStorageSection, "Server", "") != Server)
        return {};
    return DecryptStoredDbPassword(ini.ReadString(kFbStorageSection, Key, ""));
}

const std::string& TDbFirebirdParams::ApplicationPassword()
{
    if (!AppPassword.empty()) return AppPassword;
    if (appPassword_.empty()) appPassword_ = StoredSecret("PasswordEnc");
    if (appPassword_.empty()) appPassword_ = NewRandomDbPassword();
    return appPassword_;
}

const std::string& TDbFirebirdParams::BackupUserPassword()
{
    if (!BackupPassword.empty()) return BackupPassword;
    if (backupPassword_.empty()) backupPassword_ = StoredSecret(kBackupPasswordKey);
    if (backupPassword_.empty()) backupPassword_ = NewRandomDbPassword();
    return backupPassword_;
}

bool TDbFirebirdParams::Exists()
{
    fb::TFbDatabase database;
    database.Params = Connection();
    try {
        database.Connect();
        return true;
    } catch (const fb::EFirebirdError& e) {
        if (e.Code == kFbOpenIoError) return false;
        throw Exception(Format("Error detecting database existence: %s\r\n\r\nErrornumber: %d", std::string(e.what()),
                               static_cast<int64_t>(e.Code)));
    } catch (const std::exception& e) {
        throw Exception(Format("Error detecting database existence: %s", std::string(e.what())));
    }
}

void TDbFirebirdParams::DropDatabase()
{
    if (DatabaseFile.empty())
        throw Exception("Please specify the database file that should be dropped.\r\n"
                        "This must be a local path on the Firebird server computer.");
    fb::TFbDatabase database;
    database.Params = Connection();
    database.Connect();
    database.DropDatabase();
}

void TDbFirebirdParams::GrantUsers(TUserPasswords Passwords)
{
    const std::string appUser = FbParamOr(AppUser, kFbDefaultAppUser);
    const std::string backupUser = FbParamOr(BackupUser, kFbDefaultBackupUser);
    for (const auto& [what, text] : {std::pair<std::string, std::string>{"The application user", appUser},
                                     {"The application password", ApplicationPassword()},
                                     {"The backup user", backupUser},
                                     {"The backup password", BackupUserPassword()}})
        CheckFbScriptText(what, text);

    const std::string appName = AnsiUpperCase(appUser);
    const std::string backupName = AnsiUpperCase(backupUser);
    std::string block = "SET TERM ^ ;\nEXECUTE BLOCK AS\n  DECLARE VARIABLE OBJECTNAME VARCHAR(63);\nBEGIN\n";
    // The server keeps the users and the right to create databases; the embedded engine has
    // neither (it trusts the name it is given).
    const bool keep = Passwords == TUserPasswords::KeepExisting;
    if (!Server.empty())
        block += FbUserStatements(appUser, ApplicationPassword(), keep) +
                 FbUserStatements(backupUser, BackupUserPassword(), keep);
    block += FbGrantOnEach("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                           "AND RDB$VIEW_BLR IS NULL",
                           "SELECT, INSERT, UPDATE, DELETE ON", "SIUD", appName);
    block += FbGrantOnEach("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                           "AND RDB$VIEW_BLR IS NOT NULL",
                           "SELECT ON", "S", appName);
    block += FbGrantOnEach("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
                           "EXECUTE ON PROCEDURE", "X", appName);
    if (!Server.empty())
        block += "  EXECUTE STATEMENT " + FbSqlLiteral("GRANT CREATE DATABASE TO USER " + FbSqlIdentifier(backupName)) + ";\n";
    for (const char* right : {"ALTER", "DROP"})
        block += "  EXECUTE STATEMENT " +
                 FbSqlLiteral(std::string("GRANT ") + right + " DATABASE TO USER " + FbSqlIdentifier(backupName)) + ";\n";
    block += "END^\nSET TERM ; ^\n";

    const fb::TFbConnectParams params = Connection();
    RunFbToolScript(ToolProgram, {params.Server, params.Database, params.User, params.Password}, block, false);
}

void TDbFirebirdParams::CreateDatabase()
{
    if (DatabaseFile.empty())
        throw Exception("Please specify the database file that should be created.\r\n"
                        "This must be a local path on the Firebird server computer.");
    if (DatabaseFile.rfind("\\\\", 0) == 0)
        throw Exception(Format("The database file '%s' is a network path.", DatabaseFile) + "\r\n\r\n" +
                        "Please specify a local path on the Firebird server computer.");
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    const std::string failure = texts_.GetStr(kErrorCreatingDatabaseText) + "\r\n\r\n";
    // A file of this computer is not opened to find out: attaching to a database writes to it.
    if ((Server.empty() && LocalEntryExists(DatabaseFile)) || Exists()) throw Exception(failure + "database already exists");

    {
        fb::TFbDatabase database;
        database.Params = Connection();
        try {
            fb::CreateFbDatabaseWithSchema(database);
        } catch (const std::exception& e) {
            const std::string message = e.what();
            // The engine refuses a file that exists, so a database still attached after a
            // failure is this run's own: that one, and only that, is dropped again.
            if (database.Connected()) DropFbDatabaseQuietly(database);
            throw Exception(failure + message);
        }
    }
    try {
        GrantUsers(TUserPasswords::Set);
    } catch (const std::exception& e) {
        const std::string message = e.what();
        fb::TFbDatabase database;
        database.Params = Connection();
        try {
            database.Connect();
        } catch (const std::exception&) {
            // Gone already: nothing to drop.
        }
        if (database.Connected()) DropFbDatabaseQuietly(database);
        throw Exception(failure + message);
    }

    fb::TFbDatabase database;
    database.Params = Connection();
    database.Connect();
    database.StartTransaction();
    std::string version;
    TOb3FirebirdUtils(database).ReadVersion(false, version);
    database.Commit();
    if (version.empty()) throw Exception("Database should have a version");
    if (version != fb::kFbSchemaVersion)
        throw Exception(Format("Database should have version %s, but has version %s", std::string(fb::kFbSchemaVersion),
                               version));
}

bool TDbFirebirdParams::ServerUserExists(const std::string& User) const
{
    fb::TFbDatabase database;
    database.Params = Connection();
    database.Connect();
    database.StartTransaction(fb::TFbAccess::ReadOnly);
    fb::TFbQuery query(database);
    query.SetSQL("SELECT 1 FROM SEC$USERS WHERE SEC$USER_NAME = :Name");
    query.SetString("Name", AnsiUpperCase(User));
    query.Open();
    const bool exists = !query.Eof();
    query.Close();
    database.Commit();
    return exists;
}

void TDbFirebirdParams::RecordMadePassword(const char* Key, const std::string& Password) const
{
    // Only the configuration of this very database learns it; another one's is left alone.
    if (ServerFolder.empty() || !FileExists(StorageConfigurationFile())) return;
    TMemIniFile ini(StorageConfigurationFile());
    if (ini.ReadString(kFbStorageSection, "DbFilename", "") != DatabaseFile ||
        ini.ReadString(kFbStorageSection, "Server", "") != Server)
        return;
    ini.WriteString(kFbStorageSection, Key, EncryptStoredDbPassword(Password));
    ini.UpdateFile();
}

bool TDbFirebirdParams::Update(TScriptOutputStrings& Lines)
{
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    TOb3FbUpdateDatabase update(Connection(), ToolProgram);
    const bool upgraded = update.Run(Lines);
    // A user made now with a password made now: the configuration is the only place it is known.
    struct TUser {
        std::string Name;
        bool Made;
        const char* Key;
    };
    std::vector<TUser> created;
    if (!Server.empty()) {
        const bool appMade = AppPassword.empty() && StoredSecret("PasswordEnc").empty();
        const bool backupMade = BackupPassword.empty() && StoredSecret(kBackupPasswordKey).empty();
        for (const TUser& user : {TUser{FbParamOr(AppUser, kFbDefaultAppUser), appMade, "PasswordEnc"},
                                  TUser{FbParamOr(BackupUser, kFbDefaultBackupUser), backupMade, kBackupPasswordKey}})
            if (user.Made && !ServerUserExists(user.Name)) created.push_back(user);
    }
    GrantUsers(TUserPasswords::KeepExisting);
    for (const TUser& user : created)
        RecordMadePassword(user.Key, user.Key == kBackupPasswordKey ? BackupUserPassword() : ApplicationPassword());
    return upgraded;
}

void TDbFirebirdParams::SaveStorageConfiguration()
{
    if (ServerFolder.empty()) throw Exception("The server folder is not set");
    const std::string file = StorageConfigurationFile();
    const std::string folder = std::filesystem::path(file).parent_path().string();
    if (const int error = MakeFolders(folder); error != 0) throw EFCreateError::ForFile(folder, SysErrorMessage(error));
    // It holds the sealed passwords: open to nobody else, whatever the umask.
    if (const int error = PrepareSecretFile(file); error != 0) throw EFCreateError::ForFile(file, SysErrorMessage(error));
    TMemIniFile ini(file);
    IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
    TFirebirdDbSettings settings(nullptr);
    // Made before the file changes, so that a password that cannot be sealed changes nothing.
    SaveToSettings(settings, *storage);
    storage->WriteString("Dbase", "DentistDbType", kFbBackendKey);
    ini.UpdateFile();
}

void TDbFirebirdParams::SaveToSettings(TFirebirdDbSettings& Settings, ISettingsStorage& Storage)
{
    const std::string backupSealed = EncryptStoredDbPassword(BackupUserPassword());
    Settings.Server = Server;
    Settings.User = FbParamOr(AppUser, kFbDefaultAppUser);
    Settings.Password = ApplicationPassword();
    Settings.DbFilename = DatabaseFile;
    Settings.ClientDllFn = ClientLibrary;
    Settings.SaveToStorage(Storage);
    Storage.WriteString(Settings.SettingsName, kBackupPasswordKey, backupSealed);
}

}  // namespace orbenta
