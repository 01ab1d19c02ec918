/*
 * Opens the X-ray server's SQLite database, brings its schema up to date, and loads and saves
 * settings and driver records. Opening finds and probes the folder, copies an existing file as a
 * backup, connects and then adds missing tables, an index and a column. SetOpen(true) has to come
 * before loading or saving, since these reach the connection through OpenDb, which raises when
 * there is none. Statements and transactions are scoped objects, so an exception on the way
 * finalises and rolls back by itself.
 */
#include "tools/xrayserver/XrayServerSqLiteDB.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "foundation/system/FileOperations.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/util/TextUtils.h"
#include "foundation/values/PersistentValues.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "tools/xrayserver/XrayServerSettings.h"

namespace orbenta {
namespace {

constexpr const char* kBackupFileSuffix = "_backup.db3";
// How long a statement waits for the X-ray server's own writes before it gives up.
constexpr int kBusyTimeoutMs = 5000;

// Each created when missing, in this order; filedbpath is added to an older worklist after it.
struct TXrayServerSchemaObject {
    // Compared with the names in sqlite_master, so it must be the name that CreateSql creates. If
    // they differed, the object would look missing at the next opening and its CREATE, which has
    // no IF NOT EXISTS, would fail.
    const char* Name;
    const char* CreateSql;
};
// A newly made worklist already has filedbpath, so only a table from an existing database needs
// the column added.
constexpr TXrayServerSchemaObject kXrayTablesBeforeColumn[] = {
    {"images",
     "CREATE TABLE images (imageid INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE, creationtime TEXT, "
     "savetime TEXT NOT NULL, imagedata BLOB);"},
    {"worklistimages",
     "CREATE TABLE worklistimages (worklistitemid INTEGER NOT NULL, imageid INTEGER NOT NULL UNIQUE, "
     "PRIMARY KEY (worklistitemid, imageid));"},
    {"worklist",
     "CREATE TABLE worklist (worklistitemid INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE, "
     "driverpackagefn TEXT, driverid TEXT, drivercfgid TEXT, autoclose INTEGER, source TEXT, modality TEXT, "
     "submodality TEXT, firstname TEXT, lastname TEXT, patientid TEXT NOT NULL, dateofbirth TEXT, "
     "status INTEGER, errormessage TEXT, clinicid INTEGER, createdtime Text NOT NULL, "
     "changedtime Text NOT NULL, computername Text, domain Text, username Text, filedbpath Text);"},
};
constexpr TXrayServerSchemaObject kXrayTablesAfterColumn[] = {
    {"worklistsequenceitems",
     "CREATE TABLE worklistsequenceitems (worklistitemid INTEGER NOT NULL, itemindex INTEGER NOT NULL, "
     "elements TEXT, PRIMARY KEY (worklistitemid, itemindex));"},
    {"worklistpatients", "CREATE INDEX worklistpatients ON worklist (patientid ASC);"},
    {"downloadlog",
     "CREATE TABLE downloadlog (downloadlogid INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE, "
     "imageid INTEGER NOT NULL, worklistitemid INTEGER, timestamp TEXT NOT NULL, username TEXT, "
     "computername TEXT, domain TEXT, source TEXT);"},
    {"settings",
     "CREATE TABLE settings (settingsid INTEGER NOT NULL UNIQUE PRIMARY KEY, stringvalue TEXT, "
     "intvalue INTEGER);"},
    {"driversettings",
     "CREATE TABLE driversettings (drvsettingsid TEXT NOT NULL UNIQUE PRIMARY KEY, drvid TEXT, drvpkgfn TEXT, "
     "data BLOB, settingsdescr TEXT, drvdescr TEXT);"},
};

[[noreturn]] void RaiseXrayDbError(sqlite3& db)
{
    // The message is that of the connection's latest failed call, so this has to run before
    // anything else uses the connection.
    throw EXrayServerDbError(sqlite3_errmsg(&db));
}

// One prepared statement, finalised when it goes.
class TXrayDbStatement {
public:
    TXrayDbStatement(sqlite3& db, const std::string& sql) : db_(db)
    {
        // When this throws, the destructor does not run; nothing leaks, as SQLite leaves the
        // statement null when preparing fails.
        if (sqlite3_prepare_v2(&db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) RaiseXrayDbError(db);
    }
    ~TXrayDbStatement() { sqlite3_finalize(statement_); }
    TXrayDbStatement(const TXrayDbStatement&) = delete;
    TXrayDbStatement& operator=(const TXrayDbStatement&) = delete;

    void BindText(const char* name, const std::string& value)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a caller may bind a temporary that
        // is gone before Step. The length is passed along, so a zero byte inside the text does not
        // end it.
        Check(sqlite3_bind_text(statement_, Index(name), value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
    }
    void BindBlob(const char* name, const std::string& value)
    {
        Check(sqlite3_bind_blob(statement_, Index(name), value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
    }
    // True while there is a row.
    bool Step()
    {
        // An INSERT is carried out by a single Step, which then returns false. Any result other
        // than a row or the end raises, also a lock that outlasts the busy timeout.
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) RaiseXrayDbError(db_);
        return false;
    }
    std::string Text(int column)
    {
        // The text is fetched before its length, because the fetch may convert the value and the
        // length must be that of the converted form. NULL becomes an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
    }
    std::string Blob(int column)
    {
        // SQLite returns a null pointer for NULL and for a blob of no bytes alike, so both become
        // an empty string.
        const void* data = sqlite3_column_blob(statement_, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string();
    }
    // A NULL reads as 0, so it cannot be told from a stored 0.
    int32_t Integer(int column) { return sqlite3_column_int(statement_, column); }

private:
    int Index(const char* name)
    {
        // The name includes its colon, as in ":value". SQLite numbers parameters from 1 and
        // returns 0 for an unknown name.
        const int index = sqlite3_bind_parameter_index(statement_, name);
        if (index == 0) throw EXrayServerDbError(Format("No parameter %s in the statement", name));
        return index;
    }
    void Check(int result)
    {
        if (result != SQLITE_OK) RaiseXrayDbError(db_);
    }

    sqlite3& db_;
    sqlite3_stmt* statement_ = nullptr;
};

void ExecXrayDb(sqlite3& db, const std::string& sql)
{
    if (sqlite3_exec(&db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) RaiseXrayDbError(db);
}

// Rolls back when it goes without Commit.
class TXrayDbTransaction {
public:
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // halfway through the changes. If BEGIN fails the object never exists, and no rollback is
    // tried.
    explicit TXrayDbTransaction(sqlite3& db) : db_(db) { ExecXrayDb(db, "BEGIN IMMEDIATE;"); }
    ~TXrayDbTransaction()
    {
        // The result is ignored, because a destructor must not throw, least of all while another
        // exception is on its way.
        if (!committed_) sqlite3_exec(&db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    TXrayDbTransaction(const TXrayDbTransaction&) = delete;
    TXrayDbTransaction& operator=(const TXrayDbTransaction&) = delete;
    void Commit()
    {
        ExecXrayDb(db_, "COMMIT;");
        // Set only after COMMIT has succeeded, so a failed commit is still rolled back by the
        // destructor.
        committed_ = true;
    }

private:
    sqlite3& db_;
    bool committed_ = false;
};

// Creates and deletes a file of a new name in Folder: 0, or the errno of the failure.
int TryWriteInXrayFolder(const std::string& folder)
{
    // Tried with a real file because SQLite creates journal files beside the database, so write
    // access to the database file alone is not enough.
    const std::string probe = IncludeTrailingPathDelimiter(folder) + NewGuidStr(false, false) + ".txt";
    // With O_EXCL and a fresh GUID as its name the probe cannot open or truncate a file that is
    // already there.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    ::close(fd);
    return ::unlink(probe.c_str()) == 0 ? 0 : errno;
}

void LoadXrayServerRows(sqlite3& db, TXrayServerSettings& settings)
{
    TXrayDbStatement rows(db, "SELECT settingsid,stringvalue,intvalue FROM settings");
    while (rows.Step()) {
        const TXrayServerSettingDef* def = TXrayServerSettings::FindDef(rows.Integer(0));
        // Rows with an id that has no definition are skipped. A setting without a row keeps the
        // default that LoadSettings put there before.
        if (!def) continue;
        // The kind in the definition, not the row, chooses the column: text from stringvalue,
        // numbers and booleans from intvalue. A boolean stored as 7 is loaded as 1.
        if (def->Kind == TXrayServerSettingKind::Text)
            settings.SetText(def->Id, rows.Text(1));
        else if (def->Kind == TXrayServerSettingKind::Boolean)
            settings.SetBoolean(def->Id, rows.Integer(2) != 0);
        else
            settings.SetNumber(def->Id, rows.Integer(2));
    }
}

std::unique_ptr<TDriverSettings> XrayDriverRecordOf(const std::string& data)
{
    // A row without data still gives a record, which the caller then fills from the other columns.
    if (data.empty()) return TDriverSettings::Create();
    IntfPtr<IPersistentValues> values = TPersistentValues::Create("TDriverSettings");
    TStringStream stream(data);
    values->LoadFromFileStream(stream);
    return TPersistentValuesClass::CreateFrom<TDriverSettings>(values.get(), true, true);
}

void LoadXrayServerDrivers(sqlite3& db, TXrayServerSettings& settings)
{
    settings.DriverSettings.clear();
    TXrayDbStatement rows(db, "SELECT data,drvsettingsid,drvid,drvpkgfn,settingsdescr,drvdescr FROM driversettings");
    while (rows.Step()) {
        // A row that cannot be read is left out: the others are still usable.
        try {
            std::unique_ptr<TDriverSettings> driver = XrayDriverRecordOf(rows.Blob(0));
            // The columns are set after the blob is read, so where both hold a value the column
            // wins.
            driver->SetSettingsID(rows.Text(1));
            driver->SetDriverID(rows.Text(2));
            driver->SetDriverPackageFn(rows.Text(3));
            driver->SetSettingsDescription(rows.Text(4));
            driver->SetDriverDescription(rows.Text(5));
            // Added last, so a row that fails on the way leaves no half-filled record in the list.
            // An error from Step lies outside the try block and ends the whole load.
            settings.DriverSettings.push_back(std::move(driver));
        } catch (const std::exception&) {
        }
    }
}

void SaveXrayServerRows(sqlite3& db, const TXrayServerSettings& settings)
{
    for (const TXrayServerSettingDef& def : XrayServerSettingDefs) {
        if (def.Kind == TXrayServerSettingKind::Text) {
            // REPLACE puts a whole new row in place of the old one, so the column that is not
            // named becomes NULL; loading does not read it for this kind. The text is bound and
            // not formatted into the SQL, so quotes in it do no harm.
            TXrayDbStatement insert(
                db, Format("INSERT OR REPLACE INTO settings(settingsid,stringvalue) VALUES (%d,:value);", def.Id));
            insert.BindText(":value", settings.GetText(def.Id));
            insert.Step();
        } else {
            // The statement is a temporary, finalised at the end of this expression, before the
            // next row is prepared.
            TXrayDbStatement(db, Format("INSERT OR REPLACE INTO settings(settingsid,intvalue) VALUES (%d,%d);", def.Id,
                                        settings.GetNumber(def.Id)))
                .Step();
        }
    }
}

void SaveXrayServerDrivers(sqlite3& db, const TXrayServerSettings& settings)
{
    // All rows or none: the old list stays when one record cannot be written.
    TXrayDbTransaction transaction(db);
    // Clearing the table first also drops drivers that are no longer in the list, and frees their
    // ids for the inserts below. Two drivers with the same settings id break the primary key,
    // which raises and brings the old rows back.
    ExecXrayDb(db, "Delete from driversettings;");
    for (const std::unique_ptr<TDriverSettings>& driver : settings.DriverSettings) {
        // Prepared anew for each driver and finalised at the end of each pass, so no statement is
        // open at the commit or at a rollback.
        TXrayDbStatement insert(db,
                                "INSERT INTO driversettings(drvsettingsid,drvid,drvpkgfn, data,settingsdescr,drvdescr) "
                                "VALUES (:drvsettingsid,:drvid,:drvpkgfn,:data, :settingsdescr,:drvdescr);");
        TStringStream data;
        driver->Values()->SaveToFileStream(data);
        insert.BindText(":drvsettingsid", driver->GetSettingsID());
        insert.BindText(":drvid", driver->GetDriverID());
        insert.BindText(":drvpkgfn", driver->GetDriverPackageFn());
        insert.BindBlob(":data", data.DataString());
        insert.BindText(":settingsdescr", driver->GetSettingsDescription());
        insert.BindText(":drvdescr", driver->GetDriverDescription());
        insert.Step();
    }
    transaction.Commit();
}

}  // namespace

TXrayServerSqLiteDB::TXrayServerSqLiteDB(std::string BaseName, std::string ServerFolder)
    : baseName_(std::move(BaseName)), serverFolder_(std::move(ServerFolder))
{
}

TXrayServerSqLiteDB::~TXrayServerSqLiteDB()
{
    SetOpen(false);
}

std::string TXrayServerSqLiteDB::DatabaseFolder() const
{
    // An existing Database folder below the server's folder comes first. Otherwise an absolute
    // base name such as /srv/x gives /srv/x/SqLiteDb, and a bare x gives x/SqLiteDb below the
    // user's data folder. The choice is made afresh at each call, so it depends on which folders
    // exist at that moment.
    if (!serverFolder_.empty()) {
        const std::string folder = IncludeTrailingPathDelimiter(serverFolder_) + "Database";
        if (DirectoryExists(folder)) return folder;
    }
    // Nothing is made in the current folder, which may be any program's: a bare base name lies in
    // the user's data folder.
    const std::string base = !baseName_.empty() && baseName_.front() == PathDelim
                                 ? baseName_
                                 : IncludeTrailingPathDelimiter(SystemFolderPath(TSystemFolder::UserData)) + baseName_;
    return IncludeTrailingPathDelimiter(base) + "SqLiteDb";
}

std::string TXrayServerSqLiteDB::DatabaseFile() const
{
    return IncludeTrailingPathDelimiter(DatabaseFolder()) + DatabaseFileName;
}

void TXrayServerSqLiteDB::SetOpen(bool Open)
{
    // Asking for the state that already holds does nothing, so repeated opening or closing is
    // harmless and the destructor can close without a test.
    if (Open && !db_) {
        OpenDatabase();
    } else if (!Open && db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void TXrayServerSqLiteDB::OpenDatabase()
{
    const std::string folder = DatabaseFolder();
    // Folder and write access are checked before SQLite is involved, so that the message can name
    // the folder and the system's reason.
    if (const int error = MakeFolders(folder))
        throw Exception("Cannot create database folder: " + folder + "\r\n\r\n" + SysErrorMessage(error));
    if (const int error = TryWriteInXrayFolder(folder))
        throw Exception("Database folder is not writable: " + folder + "\r\n\r\n" + SysErrorMessage(error));
    const std::string file = DatabaseFile();
    if (FileExists(file)) {
        // The new ending replaces the old extension: name.db3 is copied to name_backup.db3. The
        // copy is made before this object connects, so it holds the state from before the schema
        // changes below. On a first start there is no file to copy.
        const std::string backup = ChangeFileExt(file, kBackupFileSuffix);
        if (!CopyFileRetry(file, backup)) throw Exception(Format("Error copying \"%s\" to \"%s\"", file, backup));
    }
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK) {
        // A failed open usually still returns a handle, which holds the message and must be
        // closed; it is null only when memory ran out. The text is copied before the close, and
        // closing null does nothing.
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
        sqlite3_close_v2(db);
        throw EXrayServerDbError(message);
    }
    // Stored before the schema check, which reaches the connection through OpenDb.
    db_ = db;
    try {
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        CheckSchema();
    } catch (...) {
        // Closes and clears db_, so a half-prepared database does not count as open and a later
        // SetOpen(true) starts from the beginning.
        SetOpen(false);
        throw;
    }
}

void TXrayServerSqLiteDB::CheckSchema()
{
    std::vector<std::string> present;
    {
        // The inner block finalises this query before the schema is changed, so no read is pending
        // on it.
        TXrayDbStatement names(OpenDb(), "Select name from sqlite_master where type='table' or type='index'");
        while (names.Step()) present.push_back(names.Text(0));
    }
    const auto isPresent = [&](const char* name) {
        // Compared without regard to case, as SQLite itself treats names.
        return std::any_of(present.begin(), present.end(), [&](const std::string& p) { return SameText(p, name); });
    };
    for (const TXrayServerSchemaObject& object : kXrayTablesBeforeColumn)
        if (!isPresent(object.Name)) ExecXrayDb(OpenDb(), object.CreateSql);
    // Has to follow the first list: for a missing worklist HasColumn finds no columns, and the
    // ALTER would then fail.
    if (!HasColumn("worklist", "filedbpath")) ExecXrayDb(OpenDb(), "ALTER TABLE 'worklist' ADD 'filedbpath' Text;");
    for (const TXrayServerSchemaObject& object : kXrayTablesAfterColumn)
        if (!isPresent(object.Name)) ExecXrayDb(OpenDb(), object.CreateSql);
}

sqlite3& TXrayServerSqLiteDB::OpenDb() const
{
    if (!db_) throw EXrayServerDbError("Remote X-Ray Server database is not open");
    return *db_;
}

void TXrayServerSqLiteDB::LoadSettings(TXrayServerSettings& Settings, int Parts)
{
    // Fetched before the reset, so a closed database raises while Settings is still untouched.
    sqlite3& db = OpenDb();
    std::lock_guard lock(settingsMutex_);
    // Happens whatever Parts holds, so loading only the drivers also sets the rows to their
    // defaults. Parts is a set of bits, and both may be given.
    Settings.ResetDefaults();
    if (Parts & XrayServerSettingsRowsPart) LoadXrayServerRows(db, Settings);
    if (Parts & XrayServerDriverSettingsPart) LoadXrayServerDrivers(db, Settings);
}

void TXrayServerSqLiteDB::SaveSettings(const TXrayServerSettings& Settings, int Parts)
{
    sqlite3& db = OpenDb();
    std::lock_guard lock(settingsMutex_);
    // The rows are written before the driver list's own transaction begins, so an error there
    // takes back only the list.
    if (Parts & XrayServerSettingsRowsPart) SaveXrayServerRows(db, Settings);
    if (Parts & XrayServerDriverSettingsPart) SaveXrayServerDrivers(db, Settings);
}

void TXrayServerSqLiteDB::ColumnNames(const std::string& Table, std::vector<std::string>& List)
{
    List.clear();
    TXrayDbStatement columns(OpenDb(), "SELECT name FROM pragma_table_info(:table);");
    columns.BindText(":table", Table);
    while (columns.Step()) List.push_back(columns.Text(0));
}

bool TXrayServerSqLiteDB::HasColumn(const std::string& Table, const std::string& Column)
{
    std::vector<std::string> names;
    ColumnNames(Table, names);
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return SameText(name, Column); });
}

}  // namespace orbenta
