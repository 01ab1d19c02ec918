// What the database installer's creation dialog collected for a Firebird database, and what it
// does with it: create a new database with the current schema and its users, drop one, tell
// whether one exists, upgrade one, and record the database in the program's storage
// configuration.
//
// Users: the application user (that the programs work as) gets every right on the tables, views
// and procedures; the backup user only the rights on the database itself. Neither has a built-in
// password: an empty one is the installation's, kept sealed in the storage configuration of the
// server folder (open to its owner or the practice group only), and made at random when none is
// kept yet. An upgrade never changes the password of a user that exists. Users are kept by a
// server: with the embedded engine (no server) only the rights are granted.
#pragma once

#include <string>

#include "installers/common/ScriptOutputStrings.h"
#include "storage/firebird/client/FbDatabase.h"

namespace orbenta {

class THvxLangIntf;
class TFirebirdDbSettings;
struct ISettingsStorage;

class TDbFirebirdParams {
public:
    // Texts: the installer's language texts; must outlive the object.
    explicit TDbFirebirdParams(const THvxLangIntf& Texts) : texts_(Texts) {}

    // Every text empty means its default.
    std::string Server;           // "host/port"; empty: the embedded engine, a file of this computer
    std::string AdminUser;        // "SYSDBA": creates the database
    std::string AdminPassword;    // none: the embedded engine needs none, a server asks for it
    std::string AppUser;          // FbDefaultDbUser ("Orbenta")
    std::string AppPassword;      // the installation's
    std::string BackupUser;       // "Backup"
    std::string BackupPassword;   // the installation's
    std::string DatabaseFile;     // as the server (or, embedded, this computer) sees it
    std::string ClientLibrary;    // the program's own
    std::string ToolProgram = "/usr/bin/isql-fb";  // the Firebird script tool (firebird3.0-utils)
    // The program's server folder; its "Config/StorageEngine.ini" keeps the database settings.
    std::string ServerFolder;

    // Creates the database with the current schema, the users and their rights, then checks its
    // version. A file that holds a database already is refused and left as it is; a creation
    // that fails after the database came to exist drops it again. Raises with the message to show.
    void CreateDatabase();
    // Raises unless the database file is set; then connects and drops the database.
    void DropDatabase();
    // True when the database can be opened, false when its file does not exist; raises for any
    // other failure.
    bool Exists();
    // Upgrades the database (TOb3FbUpdateDatabase, protocol in Lines), then grants the users the
    // rights they lack, whatever the upgrade's result: the upgrade's result. A user of the server
    // that exists keeps its password (the practice's programs log in with it); a missing one is
    // made with the installation's.
    bool Update(TScriptOutputStrings& Lines);
    // A connection's parameters as the administrator.
    fb::TFbConnectParams Connection() const;
    // Writes the database, the application user and its password (sealed) into the storage
    // configuration of ServerFolder, with the Firebird backend chosen: what the program opens.
    void SaveStorageConfiguration();
    // The database, the application user and its password into Settings, saved into Storage with
    // the backup user's password (sealed) in the same section: what SaveStorageConfiguration
    // writes, for a caller that keeps the storage configuration itself.
    void SaveToSettings(TFirebirdDbSettings& Settings, ISettingsStorage& Storage);

    // The passwords the users get (the fields, else the installation's; made when none is kept).
    const std::string& ApplicationPassword();
    const std::string& BackupUserPassword();

private:
    enum class TUserPasswords { Set, KeepExisting };
    void GrantUsers(TUserPasswords Passwords);
    bool ServerUserExists(const std::string& User) const;
    // Writes Password (sealed) as Key of this database's section of the storage configuration,
    // when the configuration is this database's.
    void RecordMadePassword(const char* Key, const std::string& Password) const;
    std::string StorageConfigurationFile() const;
    std::string StoredSecret(const char* Key) const;

    const THvxLangIntf& texts_;
    std::string appPassword_;
    std::string backupPassword_;
};

// A new password of Length letters and digits from the system's random source.
std::string NewRandomDbPassword(size_t Length = 24);

}  // namespace orbenta
