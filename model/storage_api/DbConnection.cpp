/*
 * Opens database connections, guards their transactions and creates them from a table of backends.
 * Backend classes are installed first, then registered in a factory list by bit mask, and
 * CreateDbConnection picks a factory from that list by key. Opening a connection includes a
 * version check, and a failed check closes it again. A transaction level remembers the
 * connection's generation, so it never ends a transaction that began after its own was lost.
 */
#include "model/storage_api/DbConnection.h"

#include <array>

#include "foundation/lang/HvxLangIntf.h"
#include "foundation/util/LogCategories.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

// ---- TDbConnection ----

namespace {

// Runs in the constructor's initialiser list, so a missing list, a missing entry or an entry of
// another type raises before a connection exists.
THvxLangIntf* LangDependency(TSettingsObjectDependencies* Dependencies)
{
    static const char* const name = "THvxLangIntf";
    if (!Dependencies) throw Exception(Format("Settings object dependency '%s' not defined", name));
    auto* lang = dynamic_cast<THvxLangIntf*>(Dependencies->Find(name, true));
    if (!lang) throw Exception(Format("Settings object dependency '%s' not defined", name));
    return lang;
}

}  // namespace

TDbConnection::TDbConnection(TSettingsObjectDependencies* Dependencies)
    : TObjectSettingsObject(Dependencies), lang_(LangDependency(Dependencies))
{
}

void TDbConnection::StartTransaction(const std::string&, TDbAccess) {}

std::string TDbConnection::GetDescription()
{
    return Settings() ? Settings()->GetDisplayText() : std::string();
}

// Intf may be null to ask only whether the interface is supported. Otherwise it receives the
// pointer together with its reference, which the caller must release, or null on failure.
bool TDbConnection::GetInterface(const TGUID& IID, void** Intf)
{
    void* found = nullptr;
    if (Intf) *Intf = nullptr;
    if (QueryInterface(IID, &found) != S_OK) return false;
    if (Intf)
        *Intf = found;
    else
        _Release();  // the reference QueryInterface took on this object
    return true;
}

void TDbConnection::SetConnected(bool Active)
{
    SetActive(Active);
    // The version can only be read from an open database, so closing, or an opening that did not
    // connect, ends here.
    if (!Active || !IsConnected()) return;
    std::string version;
    try {
        CheckDbVersion(version);
    } catch (...) {
        // The version failure is what the caller must see; a failing close only goes to the log.
        try {
            SetActive(false);
        } catch (const std::exception& e) {
            LogDatabase(std::string("Closing after the version check failed: ") + e.what(), llInfo);
        }
        // The inner handler has finished by now, so this rethrows the version failure and not the
        // one from closing.
        throw;
    }
    if (!version.empty()) LogDatabase("DbVersion: " + version, llInfo);
}

// ---- TDbTransactionLevel ----

TDbTransactionLevel::TDbTransactionLevel(TDbConnection& Connection, const std::string& Name, TDbAccess Access)
    : connection_(Connection), generation_(Connection.TransactionGeneration())
{
    // The generation is read before this call. If starting throws, the destructor does not run and
    // nothing is rolled back.
    connection_.StartTransaction(Name, Access);
}

// A level begun at generation 3 stops matching once the connection reports 4: its transaction is
// gone, and a rollback would hit someone else's.
bool TDbTransactionLevel::Mine()
{
    return open_ && connection_.TransactionGeneration() == generation_;
}

// Rolls back a level that was left without Commit, for example by an exception. A failure is only
// logged, because throwing from a destructor would end the program.
TDbTransactionLevel::~TDbTransactionLevel()
{
    if (!Mine()) return;
    try {
        connection_.Rollback();
    } catch (const std::exception& e) {
        LogDatabase(std::string("Rollback failed: ") + e.what(), llInfo);
    }
}

void TDbTransactionLevel::Commit()
{
    const bool closedMeanwhile = open_ && !Mine();
    // Cleared before committing, so the destructor attempts no rollback even when Commit throws.
    open_ = false;
    // The database took the level's work with it when it closed: never report that as stored.
    if (closedMeanwhile) throw EDbConnectionError("The database was closed before the transaction ended");
    connection_.Commit();
}

// ---- the registry of backends ----

namespace {

// InstalledClasses runs parallel to the table of these entries: one index addresses a backend's
// names and its classes.
struct TBackendEntry {
    uint8_t Bit;
    TDbBackendName Name;
};

// In the order of registration.
constexpr std::array<TBackendEntry, 6> Backends{{
    {dbbParadox, {"Ob3DbParadox", "Paradox"}},
    {dbbFirebird, {"Ob3Firebird", "Firebird"}},
    {dbbSqlServer, {"Ob3DbSqlServer", "SQL Server"}},
    {dbbSqlServerExtImgs, {"Ob3DbSqlServerExtImgs", "SQL Server (external images)"}},
    {dbbFirebirdExtImgs, {"Ob3FirebirdExtImgs", "Firebird (external images)"}},
    {dbbXdb, {"Ob3XDB", "XDB"}},
}};

// Installed at start-up on the main thread, read when a program registers.
std::array<TDbBackendClasses, Backends.size()> InstalledClasses{};

std::optional<size_t> BackendIndex(uint8_t Bit)
{
    // Compares the whole value, unlike the mask test in RegisterDbConnectionFactories.
    for (size_t i = 0; i < Backends.size(); ++i)
        if (Backends[i].Bit == Bit) return i;
    return std::nullopt;
}

}  // namespace

std::optional<TDbBackendName> DbBackendName(uint8_t Bit)
{
    if (auto index = BackendIndex(Bit)) return Backends[*index].Name;
    return std::nullopt;
}

void SetDbBackendClasses(uint8_t Bit, const TDbBackendClasses& Classes)
{
    auto index = BackendIndex(Bit);
    if (!index) throw Exception(Format("Unknown storage backend bit %d", static_cast<int32_t>(Bit)));
    // Must happen before RegisterDbConnectionFactories runs, which passes over a backend that has
    // no connection class yet.
    InstalledClasses[*index] = Classes;
}

TDbConnectionFactoryList::TDbConnectionFactoryList(std::string Name, THvxLangIntf* Lang)
    : TSettingsObjectFactoryList(std::move(Name))
{
    // The name must equal the one LangDependency looks up, or creating a connection from this list
    // raises.
    AddDependency("THvxLangIntf", Lang, false);
}

void RegisterDbConnectionFactories(TSettingsObjectFactoryList& List, uint8_t Mask)
{
    for (size_t i = 0; i < Backends.size(); ++i) {
        const TDbBackendClasses& classes = InstalledClasses[i];
        // A backend asked for in Mask but not installed is skipped without an error; selecting its
        // key later raises "Unknown database type" unless it was registered otherwise.
        if ((Mask & Backends[i].Bit) == 0 || !classes.ConnectionClass) continue;
        List.Register(Backends[i].Name.Key, Backends[i].Name.DisplayName, classes.ConnectionClass,
                      classes.SettingsClass, classes.FrameClass);
    }
}

std::unique_ptr<TDbConnection> CreateDbConnection(const TSettingsObjectFactoryList& List, const std::string& Key,
                                                  ISettingsStorage& Storage)
{
    if (Key.empty()) throw Exception("Please select a database");
    TSettingsObjectFactory* factory = List.FindByName(Key);
    if (!factory) throw Exception(Format("Unknown database type '%s'", Key));
    std::unique_ptr<TObjectSettingsObject> object = factory->CreateFromStorage(Storage);
    auto* connection = dynamic_cast<TDbConnection*>(object.get());
    if (!connection) throw Exception(Format("Database connection of type '%s' could not be created", Key));
    // Ownership moves only after the cast has succeeded, so an object of another type is still
    // freed when the exception above is thrown.
    object.release();
    return std::unique_ptr<TDbConnection>(connection);
}

}  // namespace orbenta
