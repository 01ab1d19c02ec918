/*
 * Opens, keeps and ends attachments to a Firebird database, with one current transaction,
 * read-only snapshots beside it and a store of prepared statements. An attachment comes either
 * from a direct open or from a process-wide slot that a worker thread fills ahead of time; Attach
 * looks in the slot first unless it creates a database. Engine calls report through a status
 * object, which Check turns into exceptions, while the noexcept paths read the status themselves
 * and release what the engine did not take back. Teardown runs from the inside out: snapshots,
 * current transaction, kept statements, then the attachment. The attachment serial ties a prepared
 * statement to the attachment it was made on.
 */
#include "storage/firebird/client/FbDatabase.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <cctype>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "storage/firebird/client/FbMaster.h"
#include "storage/firebird/client/FbSqlText.h"

namespace orbenta::fb {

namespace {

// An xpb builder released when the scope ends.
class TXpb {
public:
    TXpb(Firebird::CheckStatusWrapper& status, unsigned kind)
        : builder_(Master()->getUtilInterface()->getXpbBuilder(&status, kind, nullptr, 0)) {}
    ~TXpb() {
        // The builder is null when getXpbBuilder failed, so there may be nothing to dispose.
        if (builder_) builder_->dispose();
    }
    Firebird::IXpbBuilder* operator->() const { return builder_; }
    Firebird::IXpbBuilder* get() const { return builder_; }

private:
    Firebird::IXpbBuilder* builder_;
};

std::string UpperTrimmed(std::string_view s) {
    std::string out;
    for (char c : s) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string FbConnectionString(const TFbConnectParams& params) {
    // Server "db1/3051" and Database "/data/a.fdb" give "db1/3051:/data/a.fdb"; with an empty
    // Server the result is "/data/a.fdb" alone.
    return params.Server.empty() ? params.Database : params.Server + ":" + params.Database;
}

TFbDatabase::TFbDatabase() : status_(std::make_unique<Firebird::CheckStatusWrapper>(Master()->getStatus())) {}

TFbDatabase::~TFbDatabase() {
    Disconnect();
    // Disconnect still writes into status_, so the status goes last. The unique_ptr deletes only
    // the wrapper; the engine's status object inside it needs this dispose.
    status_->dispose();
}

Firebird::IAttachment* TFbDatabase::Attachment() const {
    // Code 0 marks an error raised by this layer rather than by the engine.
    if (!attachment_) throw EFirebirdError("The database is not connected", 0);
    return attachment_;
}

Firebird::ITransaction* TFbDatabase::Transaction() const {
    if (!transaction_) throw EFirebirdError("No transaction is active", 0);
    return transaction_;
}

void TFbDatabase::Check(const std::string& context) { CheckStatus(status_.get(), OnError, context); }

void TFbDatabase::Connect() { Attach(false, 0, true); }

void TFbDatabase::CreateDatabase(unsigned pageSize, bool forcedWrites) { Attach(true, pageSize, forcedWrites); }

void FreeStatement(Firebird::IStatement* statement) noexcept {
    // A status of its own leaves an error that waits in the caller's status untouched, and lets
    // this run where no database object is at hand, as in DropPreparedAttachment.
    Firebird::CheckStatusWrapper status(Master()->getStatus());
    statement->free(&status);
    if (status.getState() & Firebird::IStatus::STATE_ERRORS) statement->release();
    status.dispose();
}

namespace {

// Opens (or creates) the database of params through its client library: the attachment, or
// nullptr with the failure in status.
Firebird::IAttachment* OpenAttachment(const TFbConnectParams& params, Firebird::CheckStatusWrapper& status,
                                      bool create, unsigned pageSize, bool forcedWrites) {
    auto failed = [&status] { return (status.getState() & Firebird::IStatus::STATE_ERRORS) != 0; };
    TXpb dpb(status, Firebird::IXpbBuilder::DPB);
    if (failed()) return nullptr;
    if (!params.User.empty()) dpb->insertString(&status, isc_dpb_user_name, params.User.c_str());
    if (!params.Password.empty()) dpb->insertString(&status, isc_dpb_password, params.Password.c_str());
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    // Over the network the password and the data must not travel in the clear.
    if (!params.Server.empty()) dpb->insertString(&status, isc_dpb_config, "WireCrypt = Required");
    if (create) {
        dpb->insertInt(&status, isc_dpb_page_size, static_cast<int>(pageSize));
        dpb->insertString(&status, isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(&status, isc_dpb_sql_dialect, kSqlDialect);
        dpb->insertInt(&status, isc_dpb_force_write, forcedWrites ? 1 : 0);
    }
    if (failed()) return nullptr;
    // The dispatcher comes with a reference of its own, given back by the release below once the
    // attachment is open or refused.
    Firebird::IProvider* provider = ClientMaster(params.ClientLibrary)->getDispatcher();
    const std::string target = FbConnectionString(params);
    const unsigned length = dpb->getBufferLength(&status);
    // The buffer belongs to dpb, so the builder has to live until the attach or create call has
    // returned.
    const unsigned char* buffer = dpb->getBuffer(&status);
    Firebird::IAttachment* attachment = create ? provider->createDatabase(&status, target.c_str(), length, buffer)
                                               : provider->attachDatabase(&status, target.c_str(), length, buffer);
    provider->release();
    return attachment;
}

// The lock timeout is left out on purpose: it belongs to each transaction, and StartTransaction
// takes it from the database's own Params. The comparison is by exact text, so another spelling of
// the same server counts as another target and leads to an ordinary attach.
bool SameTarget(const TFbConnectParams& a, const TFbConnectParams& b) {
    return a.Server == b.Server && a.Database == b.Database && a.User == b.User && a.Password == b.Password &&
           a.ClientLibrary == b.ClientLibrary;
}

// Read committed, waiting up to lockTimeout seconds for locked rows.
void AddReadCommitted(TXpb& tpb, Firebird::CheckStatusWrapper& status, TFbAccess access, unsigned lockTimeout) {
    tpb->insertTag(&status, isc_tpb_read_committed);
    // Readers get the last committed version of a row instead of waiting for a change that is
    // still uncommitted.
    tpb->insertTag(&status, isc_tpb_rec_version);
    tpb->insertTag(&status, access == TFbAccess::ReadOnly ? isc_tpb_read : isc_tpb_write);
    tpb->insertTag(&status, isc_tpb_wait);
    // The timeout, in seconds, limits the wait requested by the tag before it.
    tpb->insertInt(&status, isc_tpb_lock_timeout, static_cast<int>(lockTimeout));
}

// The statements the program keeps prepared: the selects, changes and procedure calls, which run
// the same again; the rest (DDL above all) goes when its query is done.
bool KeepsPrepared(unsigned type) {
    switch (type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure: return true;
    default: return false;
    }
}

// Prepares each of statements in a read-only transaction and answers the prepared ones by their
// marked text; failures are dropped.
std::vector<std::pair<std::string, Firebird::IStatement*>> WarmUp(Firebird::IAttachment& attachment,
                                                                  Firebird::CheckStatusWrapper& status,
                                                                  const TFbConnectParams& params,
                                                                  const std::vector<std::string>& statements) {
    auto failed = [&status] { return (status.getState() & Firebird::IStatus::STATE_ERRORS) != 0; };
    std::vector<std::pair<std::string, Firebird::IStatement*>> prepared;
    if (statements.empty()) return prepared;
    Firebird::ITransaction* transaction = nullptr;
    {
        // The block ends the builder's life as soon as the transaction has started; nothing below
        // needs its buffer.
        TXpb tpb(status, Firebird::IXpbBuilder::TPB);
        if (!failed()) AddReadCommitted(tpb, status, TFbAccess::ReadOnly, params.LockTimeoutSeconds);
        if (!failed())
            transaction = attachment.startTransaction(&status, tpb->getBufferLength(&status), tpb->getBuffer(&status));
    }
    if (failed() || !transaction) {
        // Warming up is optional: the error is wiped and the attachment is handed over without
        // statements.
        status.init();
        return prepared;
    }
    for (const std::string& sql : statements) {
        std::string marked;
        try {
            // The text after MapNamedParams is what gets prepared and also the key it is kept
            // under, because TakeStatement compares exactly that text. A text listed twice is
            // prepared twice, which can serve two queries open at the same time.
            marked = MapNamedParams(sql).Sql;
        } catch (const std::exception&) {
            continue;  // no statement the engine could prepare either; nothing may leave this thread
        }
        Firebird::IStatement* statement = attachment.prepare(&status, transaction, 0, marked.c_str(), kSqlDialect,
                                                             Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        // Clears a failed prepare, so the failed() test below judges getType alone.
        status.init();
        if (!statement) continue;
        const unsigned type = statement->getType(&status);
        if (!failed() && KeepsPrepared(type)) {
            prepared.emplace_back(std::move(marked), statement);
        } else {
            FreeStatement(statement);
        }
        status.init();
    }
    // The statements belong to the attachment, not to this transaction, and stay prepared after it
    // ends.
    transaction->commit(&status);
    if (failed()) transaction->release();
    status.init();
    return prepared;
}

// The prepared attachment: written by its thread only, read after that thread was joined.
struct TPrepared {
    TFbConnectParams Params;
    std::vector<std::string> WarmUp;
    Firebird::IAttachment* Attachment = nullptr;
    std::vector<std::pair<std::string, Firebird::IStatement*>> Statements;  // prepared on Attachment
    // Has to be joined before the object is destroyed, since destroying a joinable std::thread
    // terminates the program; TakePrepared does this for its callers.
    std::thread Worker;
};

std::mutex preparedLock;
std::unique_ptr<TPrepared> prepared;  // guarded by preparedLock

void Detach(Firebird::IAttachment* attachment) noexcept {
    if (!attachment) return;
    Firebird::CheckStatusWrapper status(Master()->getStatus());
    attachment->detach(&status);
    if (status.getState() & Firebird::IStatus::STATE_ERRORS) attachment->release();
    status.dispose();
}

// The prepared attachment with its thread joined, out of the slot: any, or only one prepared
// for the target of params; none when there is none.
std::unique_ptr<TPrepared> TakePrepared(const TFbConnectParams* params = nullptr) {
    std::unique_ptr<TPrepared> taken;
    {
        std::lock_guard guard(preparedLock);
        // Moving the pointer out under the lock gives the attachment to one taker only. One
        // prepared for another target stays in the slot.
        if (prepared && (!params || SameTarget(prepared->Params, *params))) taken = std::move(prepared);
    }
    // Joined outside the lock, so a slow open does not block others at the slot. The join also
    // makes the worker's writes to Attachment and Statements visible to this thread.
    if (taken && taken->Worker.joinable()) taken->Worker.join();
    return taken;
}

}  // namespace

void PrepareAttachment(const TFbConnectParams& params, std::vector<std::string> warmUp) {
    // Empties the slot first, which waits for an earlier worker that is still opening its
    // attachment.
    DropPreparedAttachment();
    auto next = std::make_unique<TPrepared>();
    next->Params = params;
    next->WarmUp = std::move(warmUp);
    // The client library is loaded here, on the caller's thread, before the attach starts.
    Firebird::IMaster* master = ClientMaster(params.ClientLibrary);
    // The worker keeps a plain pointer to the heap object. Moving the unique_ptr into the slot, or
    // out of it, does not move that object, so the pointer stays valid until the join.
    TPrepared* target = next.get();
    next->Worker = std::thread([target, master] {
        Firebird::CheckStatusWrapper status(master->getStatus());
        Firebird::IAttachment* attachment = nullptr;
        try {
            attachment = OpenAttachment(target->Params, status, false, 0, true);
        } catch (...) {
            // A refused client library: the Connect that follows reports it.
        }
        // An attachment that came back together with an error is not handed on; Connect then finds
        // none and opens its own.
        if (attachment && (status.getState() & Firebird::IStatus::STATE_ERRORS)) {
            attachment->release();
            attachment = nullptr;
        }
        if (attachment) target->Statements = WarmUp(*attachment, status, target->Params, target->WarmUp);
        status.dispose();
        target->Attachment = attachment;
    });
    std::lock_guard guard(preparedLock);
    prepared = std::move(next);
}

void DropPreparedAttachment() noexcept {
    if (std::unique_ptr<TPrepared> taken = TakePrepared()) {
        // Statements are freed while their attachment still exists, then the attachment is
        // detached.
        for (const auto& [sql, statement] : taken->Statements) FreeStatement(statement);
        Detach(taken->Attachment);
    }
}

void TFbDatabase::Attach(bool create, unsigned pageSize, bool forcedWrites) {
    // With an attachment already open, this returns without doing anything, for a connect and for
    // a create alike.
    if (attachment_) return;
    if (!create) {
        // The condition also waits for a worker that is still busy. When its attach failed,
        // Attachment is null and the code goes on to a direct attach, which reports the error
        // through Check.
        if (std::unique_ptr<TPrepared> taken = TakePrepared(&Params); taken && taken->Attachment) {
            attachment_ = taken->Attachment;
            ++attachmentSerial_;
            for (auto& [sql, statement] : taken->Statements) kept_.push_back({std::move(sql), statement});
            return;
        }
    }
    attachment_ = OpenAttachment(Params, *status_, create, pageSize, forcedWrites);
    Check();
    // Reached only after success, so a failed attach leaves the serial as it was. Statements
    // handed back later with an older serial are freed by KeepStatement.
    ++attachmentSerial_;
}

Firebird::IStatement* TFbDatabase::TakeStatement(const std::string& sql) {
    // Searches from the newest entry backwards, so the statement used most recently is reused
    // first and the old ones drift to the front.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        if (it->Sql != sql) continue;
        Firebird::IStatement* statement = it->Statement;
        // Turns the reverse iterator into a forward one to the same element: with three entries
        // and a match on the last, it.base() is end(), and std::next(it).base() is the entry at
        // index 2. Once erased, the statement belongs to the caller, who hands it back through
        // KeepStatement or frees it.
        kept_.erase(std::next(it).base());
        return statement;
    }
    return nullptr;
}

void TFbDatabase::KeepStatement(const std::string& sql, Firebird::IStatement* statement, uint64_t serial) noexcept {
    // Enough for the statements a program's work repeats; the one longest unused goes first.
    constexpr size_t kMostKept = 64;
    // The serial is tested before the engine is asked for the type, so a statement of an earlier
    // attachment goes straight to FreeStatement. Ownership passes to this method in every case:
    // the statement is either kept or freed.
    if (!attachment_ || serial != attachmentSerial_ || !KeepsPrepared(statement->getType(status_.get()))) {
        status_->init();
        FreeStatement(statement);
        return;
    }
    // getType may have left an error behind; the next Check would otherwise report it for an
    // unrelated call.
    status_->init();
    try {
        kept_.push_back({sql, statement});
    } catch (const std::bad_alloc&) {
        FreeStatement(statement);
        return;
    }
    // A 65th entry pushes out the one at the front. Taking removes an entry and keeping appends
    // it, so the front has been unused the longest.
    if (kept_.size() > kMostKept) {
        FreeStatement(kept_.front().Statement);
        kept_.erase(kept_.begin());
    }
}

void TFbDatabase::DropStatements() noexcept {
    for (const TKeptStatement& kept : kept_) FreeStatement(kept.Statement);
    kept_.clear();
}

void TFbDatabase::Disconnect() noexcept {
    // A successful rollback or detach gives up the interface itself; a failed one (a lost
    // connection) leaves it to be released here.
    auto failed = [this] { return (status_->getState() & Firebird::IStatus::STATE_ERRORS) != 0; };
    // Open snapshots end before the attachment they belong to, so none uses its handles later.
    for (TFbSnapshot* snapshot : snapshots_) snapshot->End();
    snapshots_.clear();
    if (transaction_) {
        transaction_->rollback(status_.get());
        if (failed()) transaction_->release();
        transaction_ = nullptr;
        status_->init();
    }
    // Has to come before the detach, while the engine can still free the statements.
    DropStatements();
    if (attachment_) {
        attachment_->detach(status_.get());
        if (failed()) attachment_->release();
        attachment_ = nullptr;
        status_->init();
    }
}

void TFbDatabase::DropDatabase() {
    if (!attachment_) throw EFirebirdError("The database is not connected", 0);
    for (TFbSnapshot* snapshot : snapshots_) snapshot->End();
    snapshots_.clear();
    // Rollback may raise. The database then stays attached, but its snapshots have already ended.
    if (transaction_) Rollback();
    DropStatements();
    attachment_->dropDatabase(status_.get());
    // Dropped, the attachment is gone; refused, it stays usable.
    if ((status_->getState() & Firebird::IStatus::STATE_ERRORS) == 0) attachment_ = nullptr;
    Check();
}

void TFbDatabase::StartTransaction(TFbAccess access) {
    if (transaction_) throw EFirebirdError("A transaction is already active", 0);
    TXpb tpb(*status_, Firebird::IXpbBuilder::TPB);
    AddReadCommitted(tpb, *status_, access, Params.LockTimeoutSeconds);
    // Reports a failed parameter block before it is used to start a transaction.
    Check();
    transaction_ = Attachment()->startTransaction(status_.get(), tpb->getBufferLength(status_.get()),
                                                  tpb->getBuffer(status_.get()));
    Check();
}

// Takes its transaction straight from the attachment, so it can start whether or not the database
// has a current one. The database must outlive the snapshot, because the destructor reaches into
// its list.
TFbSnapshot::TFbSnapshot(TFbDatabase& database) : database_(database) {
    Firebird::CheckStatusWrapper& status = database_.Status();
    TXpb tpb(status, Firebird::IXpbBuilder::TPB);
    tpb->insertTag(&status, isc_tpb_concurrency);
    tpb->insertTag(&status, isc_tpb_read);
    tpb->insertTag(&status, isc_tpb_nowait);
    database_.Check();
    transaction_ = database_.Attachment()->startTransaction(&status, tpb->getBufferLength(&status),
                                                          tpb->getBuffer(&status));
    database_.Check();
    // Registered only once the transaction runs: if the start raises, no pointer to a half-built
    // snapshot remains in the list.
    database_.snapshots_.push_back(this);
}

TFbSnapshot::~TFbSnapshot() {
    End();
    // Finds nothing when Disconnect or DropDatabase has already cleared the list.
    std::erase(database_.snapshots_, this);
}

Firebird::ITransaction* TFbSnapshot::Transaction() const {
    if (!transaction_) throw EDbConnectionError("The snapshot ended with its connection");
    return transaction_;
}

void TFbSnapshot::End() noexcept {
    // Makes a second call harmless: the database may end the snapshot first and the destructor
    // later calls this again.
    if (!transaction_) return;
    Firebird::CheckStatusWrapper status(Master()->getStatus());
    transaction_->commit(&status);
    if (status.getState() & Firebird::IStatus::STATE_ERRORS) transaction_->release();
    status.dispose();
    transaction_ = nullptr;
}

void TFbDatabase::Commit() {
    Firebird::ITransaction* transaction = Transaction();
    transaction->commit(status_.get());
    // A refused commit leaves the transaction open: roll it back, so the connection stays usable.
    if (status_->getState() & Firebird::IStatus::STATE_ERRORS) {
        // The rollback reports into a status of its own, so the reason for the refused commit
        // stays in status_ for the Check below.
        Firebird::CheckStatusWrapper rollbackStatus(Master()->getStatus());
        transaction->rollback(&rollbackStatus);
        if (rollbackStatus.getState() & Firebird::IStatus::STATE_ERRORS) transaction->release();
        rollbackStatus.dispose();
    }
    // Cleared before Check may raise, so after a failed Commit InTransaction answers false and a
    // new transaction can start.
    transaction_ = nullptr;
    Check();
}

void TFbDatabase::Rollback() {
    Firebird::ITransaction* transaction = Transaction();
    transaction->rollback(status_.get());
    if (status_->getState() & Firebird::IStatus::STATE_ERRORS) transaction->release();
    transaction_ = nullptr;
    Check();
}

void TFbDatabase::ExecuteImmediate(const std::string& sql) {
    Attachment()->execute(status_.get(), Transaction(), 0, sql.c_str(), kSqlDialect, nullptr, nullptr,
                          nullptr, nullptr);
    // The first 200 characters of the statement go into the message, enough to recognise it in a
    // long script.
    Check("Statement: " + sql.substr(0, 200));
}

void TFbDatabase::ExecuteScript(std::string_view script) {
    // Kept statements hold the tables and procedures they name in use, which could make the engine
    // refuse DDL on them.
    DropStatements();
    for (const std::string& statement : SplitScript(script)) {
        const std::string upper = UpperTrimmed(statement);
        // Each statement is committed below anyway, so these have nothing left to do.
        if (upper == "COMMIT" || upper == "COMMIT WORK") continue;
        // rfind with position 0 tests for a prefix. The test is made when the statement is
        // reached, so what came before it in the script is already committed.
        if (upper.rfind("SET ", 0) == 0 || upper.rfind("CONNECT ", 0) == 0 || upper.rfind("CREATE DATABASE", 0) == 0)
            throw EFirebirdError("The script command is not supported here: " + statement.substr(0, 80), 0);
        // Stands outside the try: if the caller already has a transaction open, this raises and
        // that transaction is not rolled back by the handler.
        StartTransaction();
        try {
            ExecuteImmediate(statement);
            Commit();
        } catch (...) {
            // A failed Commit has already ended the transaction; only a failed statement leaves
            // one to roll back. Earlier statements of the script stay committed.
            if (transaction_) {
                try {
                    Rollback();
                } catch (const Exception&) {
                    // The statement's own error is the one to report.
                }
            }
            throw;
        }
    }
}

}  // namespace orbenta::fb
