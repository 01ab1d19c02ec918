// The remote X-ray server's database: one SQLite file "ObXRayServer.db3" with its worklist, images,
// download log, settings rows and acquisition-driver settings.
//
// Opening adds what an older database lacks (tables, the index, the column filedbpath) and never
// changes what is there otherwise; every open of an existing file first leaves a copy of it as
// "ObXRayServer_backup.db3". Loads and saves of one object are serialised by its own mutex (not
// across objects or processes). The driver records it reads are checked against the program's
// data version (SetProgramDataVersion), as every stored record is.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

struct sqlite3;

namespace orbenta {

class TXrayServerSettings;

// An SQLite failure, with SQLite's message.
class EXrayServerDbError : public Exception {
public:
    using Exception::Exception;
};

// The parts of LoadSettings and SaveSettings, combined with "|".
inline constexpr int XrayServerDriverSettingsPart = 1;
inline constexpr int XrayServerSettingsRowsPart = 2;

class TXrayServerSqLiteDB {
public:
    inline static const std::string DatabaseFileName = "ObXRayServer.db3";

    // BaseName: where the fallback folder lies; a relative one is taken under the user's data
    // folder. ServerFolder: the X-ray server's folder (may be empty). Nothing is opened yet.
    TXrayServerSqLiteDB(std::string BaseName, std::string ServerFolder);
    ~TXrayServerSqLiteDB();
    TXrayServerSqLiteDB(const TXrayServerSqLiteDB&) = delete;
    TXrayServerSqLiteDB& operator=(const TXrayServerSqLiteDB&) = delete;

    // "Database" in the server folder when that exists, else "SqLiteDb" under the base name;
    // without a trailing delimiter.
    std::string DatabaseFolder() const;
    std::string DatabaseFile() const;

    bool IsOpen() const { return db_ != nullptr; }
    // Opens when closed and asked to open, closes when open and asked to close. Opening makes the
    // folder ("Cannot create database folder: <folder>" and the system's text when it cannot),
    // tries a file in it ("Database folder is not writable: ..."), copies an existing file to the
    // backup ("Error copying ..." when that fails), opens or creates the file and adds the missing
    // schema; any failure leaves the database closed and raises.
    void SetOpen(bool Open);

    // Parts: XrayServerSettingsRowsPart and/or XrayServerDriverSettingsPart. Load resets the rows
    // to their defaults and takes the stored ones (unknown ids are ignored); the driver list is
    // replaced by the stored records, a row that cannot be read being left out. Save writes every
    // row (INSERT OR REPLACE, so a text row's number and a number row's text become NULL) and
    // replaces all driver rows in one transaction: a failure leaves the stored ones as they were.
    // Both raise "Remote X-Ray Server database is not open" when closed, and SQLite's failures.
    void LoadSettings(TXrayServerSettings& Settings, int Parts);
    void SaveSettings(const TXrayServerSettings& Settings, int Parts);

    // The names of a table's columns, in their order; empty for a table that does not exist.
    void ColumnNames(const std::string& Table, std::vector<std::string>& List);
    // Letter case is ignored.
    bool HasColumn(const std::string& Table, const std::string& Column);

private:
    void OpenDatabase();
    void CheckSchema();
    sqlite3& OpenDb() const;

    std::string baseName_;
    std::string serverFolder_;
    sqlite3* db_ = nullptr;
    std::mutex settingsMutex_;
};

}  // namespace orbenta
