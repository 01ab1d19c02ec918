// The storage connection base and the registry of storage backends.
//
// Every storage backend is a TDbConnection: a configurable object (its settings come from the
// storage configuration of the shared server folder) that opens and closes its database, runs
// nested transactions, checks the schema version and hands out the storage interfaces of
// DbRecordConnections.h and DbServiceConnections.h by GUID. The storage controller is one too.
//
// Backends are known to a program through a connection factory list: each entry binds the key
// stored in the storage configuration ([Dbase] DentistDbType), a display name, and the
// connection, settings and frame classes. A backend library installs its classes under its bit
// (SetDbBackendClasses); a program then registers the backends it wants by mask
// (RegisterDbConnectionFactories).
//
// A connection belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/settings/ObjectSettings.h"
#include "platform/rtl/Interface.h"

namespace orbenta {

class THvxLangIntf;

// What the outermost level of a transaction does. A read-only transaction refuses every change;
// a backend may start it more cheaply (Firebird writes no header page for it).
enum class TDbAccess { ReadWrite, ReadOnly };

class TDbConnection : public TObjectSettingsObject {
public:
    // Takes the language interface from Dependencies under "THvxLangIntf"; without it raises
    // "Settings object dependency 'THvxLangIntf' not defined".
    explicit TDbConnection(TSettingsObjectDependencies* Dependencies);
    // A backend closes its database in its own destructor (SetActive(false)): by the time this
    // one runs, the backend's part of the object is gone.
    ~TDbConnection() override = default;

    // The texts of the current language, for the backend's datasets and messages.
    THvxLangIntf& Lang() const { return *lang_; }

    virtual bool IsConnected() = 0;
    // Opens or closes the database; nothing when the state already matches. Closing drops every
    // database state; the transaction depth returns to 0.
    virtual void SetActive(bool Active) = 0;
    // Starts opening the database on a thread of the backend's own where the backend can, so that
    // a later SetActive(true) of a connection with the same settings, on any thread, finds the
    // work done or under way. Returns what ends a background opening no connection took over;
    // empty when nothing was started (here: never). A failure of the background opening shows
    // nowhere: the SetActive that follows opens and reports as always.
    virtual std::function<void()> PrepareActive() { return {}; }
    virtual bool SupportsTransactions() = 0;
    // Reads the schema version of the open database into Version and raises when the program
    // cannot work with it.
    virtual void CheckDbVersion(std::string& Version) = 0;
    // Nested transactions (TDbTransactionNesting): here none.
    virtual bool InTransaction() { return false; }
    // Which opening of the database the current levels belong to (TDbTransactionNesting): a
    // holder of a level from an older one must not end a level of the database opened since.
    virtual uint64_t TransactionGeneration() { return 0; }
    // Name labels the transaction in the backend's database log. Access is what the outermost
    // level needs; a nested level joins the transaction already open, whatever it asks.
    virtual void StartTransaction(const std::string& Name, TDbAccess Access);
    virtual void Commit() {}
    virtual void Rollback() {}
    // The settings' description (server and database, say); empty without settings.
    virtual std::string GetDescription();
    // The object's own interface lookup: true with a counted reference to the IID interface in
    // *Intf, else false with *Intf null. A null Intf only asks: the implementation then keeps no
    // reference (it alone knows which object answered, so it alone can release it).
    virtual bool GetInterface(const TGUID& IID, void** Intf);

    template <class I>
    IntfPtr<I> GetInterface()
    {
        void* intf = nullptr;
        if (!GetInterface(I::IID, &intf)) return {};
        return IntfPtr<I>::Adopt(static_cast<I*>(intf));
    }

    // SetActive(Active); after an open, CheckDbVersion, and a version text that is not empty goes
    // to the database log as "DbVersion: <text>". When the check raises, the connection is
    // closed again and the exception passes on.
    void SetConnected(bool Active);

private:
    THvxLangIntf* lang_;
};

// The nesting rule of every backend with transactions: one database transaction however deep the
// levels go; an inner level's commit or rollback only lowers the depth, and the outermost level
// decides. The backend passes its database operations; they run only at depth 0.
class TDbTransactionNesting {
public:
    bool InTransaction() const { return depth_ > 0; }
    int32_t Depth() const { return depth_; }

    // At depth 0 BeginDatabase runs first (when it raises, the depth stays 0); the depth rises.
    template <class F>
    void Start(F&& BeginDatabase)
    {
        if (depth_ == 0) BeginDatabase();
        ++depth_;
    }
    // Nothing at depth 0. Otherwise the depth falls; at 0 the database transaction is committed.
    template <class F>
    void Commit(F&& CommitDatabase)
    {
        if (depth_ == 0) return;
        if (--depth_ == 0) CommitDatabase();
    }
    // As Commit, but the database transaction is rolled back.
    template <class F>
    void Rollback(F&& RollbackDatabase)
    {
        if (depth_ == 0) return;
        if (--depth_ == 0) RollbackDatabase();
    }
    // The database was closed: whatever was open went with it. The levels counted from now on
    // belong to a new generation.
    void Reset()
    {
        depth_ = 0;
        ++generation_;
    }
    uint64_t Generation() const { return generation_; }

private:
    int32_t depth_ = 0;
    uint64_t generation_ = 0;
};

// One transaction level of a storage operation, named after it: started on construction, rolled
// back on destruction unless committed, so that every path ends the level. A level whose database
// was closed meanwhile ended with it: ending it then touches nothing.
class TDbTransactionLevel {
public:
    TDbTransactionLevel(TDbConnection& Connection, const std::string& Name,
                        TDbAccess Access = TDbAccess::ReadWrite);
    // Rolls back when not committed; a failing rollback is logged (a destructor cannot raise).
    ~TDbTransactionLevel();
    TDbTransactionLevel(const TDbTransactionLevel&) = delete;
    TDbTransactionLevel& operator=(const TDbTransactionLevel&) = delete;

    void Commit();
    // The level stays open and is no longer this object's to end: a dataset that reads on
    // after the operation returns has taken it over.
    void HandOver() { open_ = false; }

private:
    // Still this level's to end: open, and the database not closed since it began.
    bool Mine();

    TDbConnection& connection_;
    uint64_t generation_;
    bool open_ = true;
};

// ---- the registry of backends ----

// The bits of the registration mask, one per backend.
enum TDbBackendBit : uint8_t {
    dbbParadox = 0x01,
    dbbSqlServer = 0x02,
    dbbSqlServerExtImgs = 0x04,
    dbbFirebird = 0x08,
    dbbFirebirdExtImgs = 0x10,
    dbbXdb = 0x20,
};

// What the main program registers (both SQL Server and both Firebird backends) and what the
// replication programs and installers register (Paradox too).
inline constexpr uint8_t DbMaskMainProgram = 0x1E;
inline constexpr uint8_t DbMaskReplicationAndInstallers = 0x1F;

// The classes of one backend. FrameClass may be none (a program without configuration pages).
struct TDbBackendClasses {
    TObjectSettingsObjectClass ConnectionClass = nullptr;
    TObjectSettingsClass SettingsClass = nullptr;
    TObjectSettingsFrameClass FrameClass = nullptr;
};

// The key and display name of the backend of Bit ("Ob3Firebird", "Firebird"); none for a value
// that is not one of the six bits.
struct TDbBackendName {
    const char* Key;
    const char* DisplayName;
};
std::optional<TDbBackendName> DbBackendName(uint8_t Bit);

// Installs (or, with empty classes, removes) the classes of the backend of Bit; a backend library
// calls it once at start-up, before the program registers. Raises Exception "Unknown storage
// backend bit %d" for a value that is not one of the six bits.
void SetDbBackendClasses(uint8_t Bit, const TDbBackendClasses& Classes);

// The factory list of storage connections: every connection it creates receives the language
// interface as the dependency "THvxLangIntf" (not owned).
class TDbConnectionFactoryList : public TSettingsObjectFactoryList {
public:
    TDbConnectionFactoryList(std::string Name, THvxLangIntf* Lang);
};

class TObDbConnectionFactoryList : public TDbConnectionFactoryList {
public:
    using TDbConnectionFactoryList::TDbConnectionFactoryList;
};

// Registers, in the order Paradox, Firebird, SQL Server, SQL Server (external images), Firebird
// (external images), XDB, each backend whose bit is set in Mask and whose classes are installed
// in this program; a backend this program does not carry stays unknown.
void RegisterDbConnectionFactories(TSettingsObjectFactoryList& List, uint8_t Mask);

// The connection of the backend named Key in the storage configuration, with its settings loaded
// from Storage. Raises "Please select a database" for an empty key, "Unknown database type '%s'"
// for a key no factory has and "Database connection of type '%s' could not be created" when the
// factory creates nothing that is a storage connection.
std::unique_ptr<TDbConnection> CreateDbConnection(const TSettingsObjectFactoryList& List, const std::string& Key,
                                                  ISettingsStorage& Storage);

}  // namespace orbenta
