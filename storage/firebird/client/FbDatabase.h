// One attachment to a Firebird database with its one transaction at a time: the component the
// storage backend works through. Embedded (no server: the engine opens the file in this process)
// or remote (server[/port], wire encryption required). Texts cross in UTF-8.
// Not thread-safe: one thread uses one TFbDatabase at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/firebird/client/FbError.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class CheckStatusWrapper;
}  // namespace Firebird

namespace orbenta::fb {

// The SQL dialect of every attachment and statement.
inline constexpr unsigned kSqlDialect = 3;

struct TFbConnectParams {
    // Host name or address, optionally "/port"; empty opens Database with the embedded engine.
    std::string Server;
    // The database file as the server (or, embedded, this computer) sees it.
    std::string Database;
    std::string User;
    std::string Password;
    // The absolute path of the client library to attach through; empty: the program's own.
    std::string ClientLibrary;
    // How long a statement waits for a row that a concurrent transaction holds before it fails
    // with EObDbLockError.
    unsigned LockTimeoutSeconds = 10;
};

// The connection string the client library takes: "server:path", or the path alone.
std::string FbConnectionString(const TFbConnectParams& params);

class TFbSnapshot;

enum class TFbAccess { ReadWrite, ReadOnly };

// An attachment opened ahead of time on a thread of its own, so that the engine's start and the
// opening of the file overlap other work of the program's start: the next Connect of a
// TFbDatabase whose Params name the same database, server, user, password and client library
// takes it over, waiting for it when it is still being opened. An attach that failed is
// forgotten: that Connect attaches itself and reports the error as always. One at a time: a
// second call drops the first. Attaches only, never creates.
// Once attached, the thread prepares each of warmUp: the first statements of an attachment make
// the engine read the metadata of what they name, and that reading then happens here, beside the
// rest of the start; the Connect that takes the attachment over keeps them prepared for its
// queries. A statement that fails to prepare is no matter.
void PrepareAttachment(const TFbConnectParams& params, std::vector<std::string> warmUp = {});
// Ends a prepared attachment that no Connect took over (waiting for its thread). Never raises.
void DropPreparedAttachment() noexcept;
// Frees a statement of an attachment, or releases it where the free fails (a lost connection).
void FreeStatement(Firebird::IStatement* statement) noexcept;

class TFbDatabase {
public:
    TFbDatabase();
    ~TFbDatabase();
    TFbDatabase(const TFbDatabase&) = delete;
    TFbDatabase& operator=(const TFbDatabase&) = delete;

    TFbConnectParams Params;
    // Sees the engine's error code of every failure before it is raised.
    TFbErrorHook OnError;

    // Takes over an attachment prepared for the same Params (PrepareAttachment), else attaches.
    void Connect();
    // Rolls back an open transaction, then detaches. Never raises.
    void Disconnect() noexcept;
    bool Connected() const { return attachment_ != nullptr; }

    // Creates the database file of Params (page size, default character set UTF8) and stays
    // connected to it. Raises when the file exists. Without forced writes the engine leaves
    // flushing to the system: only for scratch databases that may be lost on a crash.
    void CreateDatabase(unsigned pageSize = 8192, bool forcedWrites = true);
    // Deletes the connected database (its file) and ends the attachment; an open transaction is
    // rolled back first. Raises when the engine refuses (other attachments are open).
    void DropDatabase();

    // Read committed, waiting up to Params.LockTimeoutSeconds for locked rows. A read-only one
    // refuses changes and costs the engine no write of the database's header page, which a
    // read-write start makes (synchronously, with forced writes).
    void StartTransaction(TFbAccess access = TFbAccess::ReadWrite);
    void Commit();
    void Rollback();
    bool InTransaction() const { return transaction_ != nullptr; }

    // Runs a script (see SplitScript), each statement in a transaction of its own, so later
    // statements see what earlier ones defined. "COMMIT" statements are accepted and need no
    // action; any other isql command raises. Needs no open transaction.
    void ExecuteScript(std::string_view script);

    // For the statements of this layer.
    Firebird::IAttachment* Attachment() const;
    Firebird::ITransaction* Transaction() const;
    Firebird::CheckStatusWrapper& Status() { return *status_; }
    void Check(const std::string& context = {});

    // Statements of this attachment kept prepared for the next query of the same SQL text (as
    // MapNamedParams gives it), since a prepare costs the engine a parse and a lookup of what the
    // statement names each time. A query takes one for its own while it lasts, so two open queries
    // of one text have one each, and hands it back when done. The kept ones are freed when the
    // attachment ends and before a script or DDL runs: a prepared statement keeps what it names in
    // use. TakeStatement answers nullptr when none is kept.
    Firebird::IStatement* TakeStatement(const std::string& sql);
    // Keeps statement, prepared on the attachment of serial; one of another attachment is freed.
    void KeepStatement(const std::string& sql, Firebird::IStatement* statement, uint64_t serial) noexcept;
    void DropStatements() noexcept;
    // Counts the attachments this object made or took over: a statement belongs to the one whose
    // serial it was prepared under.
    uint64_t AttachmentSerial() const { return attachmentSerial_; }

private:
    friend class TFbSnapshot;

    struct TKeptStatement {
        std::string Sql;
        Firebird::IStatement* Statement = nullptr;
    };

    void Attach(bool create, unsigned pageSize, bool forcedWrites);
    void ExecuteImmediate(const std::string& sql);

    std::unique_ptr<Firebird::CheckStatusWrapper> status_;
    Firebird::IAttachment* attachment_ = nullptr;
    Firebird::ITransaction* transaction_ = nullptr;
    std::vector<TFbSnapshot*> snapshots_;  // open beside the current transaction; ended on Disconnect
    std::vector<TKeptStatement> kept_;     // the most recently kept last
    uint64_t attachmentSerial_ = 0;
};

// A read-only snapshot transaction of its own beside the database's current one: what is read in
// it, blobs included, stays as it was when the snapshot began, and the engine keeps those record
// versions while it lasts, whatever other attachments change and clean up meanwhile. For readers
// that walk rows and open their blobs later. Ends when destroyed, or with the attachment when the
// database disconnects first.
class TFbSnapshot {
public:
    explicit TFbSnapshot(TFbDatabase& database);
    // Ends the snapshot; a failure (a lost connection) is no matter: nothing was written in it.
    ~TFbSnapshot();
    TFbSnapshot(const TFbSnapshot&) = delete;
    TFbSnapshot& operator=(const TFbSnapshot&) = delete;

    // Raises while ended.
    Firebird::ITransaction* Transaction() const;

private:
    friend class TFbDatabase;
    void End() noexcept;

    TFbDatabase& database_;
    Firebird::ITransaction* transaction_ = nullptr;
};

}  // namespace orbenta::fb
