/*
 * Does the work behind the test backend: it picks the interfaces of a profile, keeps the open
 * state and the transaction nesting, and logs what happens. QueryInterface lets a request through
 * only when the interface is in the set built by the constructor. Storage methods pass through
 * Call, which needs an open connection, opens a transaction level, records the name, and then
 * either raises a queued failure or commits.
 */
#include "model/tests/storage_api/TestDbBackend.h"

namespace orbenta {

std::set<TGUID> ProfileInterfaces(TTestDbProfile Profile)
{
    // The tables of the storage API: which backend implements which interface.
    using P = TTestDbProfile;
    struct TRow {
        TGUID IID;
        std::set<P> By;
    };
    // Short names keep the table readable. An empty set, as for the address book, means that only
    // Everything gets the interface.
    const P F = P::Firebird, S = P::SqlServer, Pdx = P::Paradox, X = P::Xdb;
    const std::vector<TRow> rows = {
        {IObDbProperties::IID, {F, S, Pdx, X}},
        {IO3DbReadConnection::IID, {F, S, Pdx, X}},
        {IO3DbReadAdvancedConnection::IID, {F, S, Pdx}},
        {IO3DbSelectPatientListConnection::IID, {F, S, Pdx}},
        {IO3DbFindImages::IID, {F, S, Pdx}},
        {IO3DbInsertConnection::IID, {F, S, Pdx, X}},
        {IO3DbUpdateConnection::IID, {F, S, Pdx, X}},
        {IO3DbAdvancedUpdateConnection::IID, {F, S, Pdx}},
        {IO3DbDeleteConnection::IID, {F, S, Pdx}},
        {IO3DbMoveImageConnection::IID, {F, S, Pdx}},
        {IO3DbDeletedImages::IID, {F, S}},
        {IO3DbSavedDateConnection::IID, {F}},
        {IO3DbImageDataCheck::IID, {F}},
        {IO3DbUpdatePatientIdConnection::IID, {S, Pdx}},
        {IO3DbUpdateExternalPatientIDConnection::IID, {F}},
        {IO3DbPatientLinkConnection::IID, {F, X}},
        {IO3DbSettingsConnection::IID, {F, S}},
        {IO3DbMxSettingsConnection::IID, {F, S}},
        {IO3DbPrinterProfilesConnection::IID, {F, S, Pdx}},
        {IO3DbWorkstationsConnection::IID, {F, S, Pdx}},
        {IO3DbLogConnection::IID, {F, S}},
        {IO3DbStatisticsConnection::IID, {F, S, Pdx}},
        {IO3DbReplicationConnection::IID, {F, S, Pdx}},
        {IO3DbReplicationV1Connection::IID, {F, S, Pdx}},
        {IO3DbReplicationV2Connection::IID, {Pdx}},
        {IO3DbAddressBookConnection::IID, {}},
        {IO3DbDebugConnection::IID, {Pdx}},
    };
    std::set<TGUID> result;
    for (const TRow& row : rows)
        if (Profile == P::Everything || row.By.count(Profile)) result.insert(row.IID);
    return result;
}

TTestDbBackend::TTestDbBackend(TSettingsObjectDependencies* Dependencies, TTestDbProfile Profile)
    : TDbConnection(Dependencies), profile_(Profile), interfaces_(ProfileInterfaces(Profile))
{
}

TTestDbBackend::~TTestDbBackend()
{
    // Closing comes first, so OnDestroy finds the "close" entry already in DatabaseOps.
    SetActive(false);
    if (OnDestroy) OnDestroy();
}

HRESULT TTestDbBackend::QueryInterface(const TGUID& iid, void** obj)
{
    // IInterface is let through for every profile, since it is not a row of the table.
    if (iid != IInterface::IID && !interfaces_.count(iid)) {
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    return QueryStorageApi(this, iid, obj);
}

void TTestDbBackend::SetActive(bool Active)
{
    if (Active == connected_) return;
    // Raised before the state changes: a failed open leaves the backend closed and logs no "open".
    if (Active && OpenFailure) OpenFailure();
    connected_ = Active;
    // Open levels are dropped without a "rollback" entry; DatabaseOps gets only "close".
    if (!Active) nesting_.Reset();
    DatabaseOps.push_back(Active ? "open" : "close");
}

void TTestDbBackend::CheckDbVersion(std::string& Value)
{
    // Cleared first, so a VersionFailure that throws leaves an empty text and not the caller's old
    // one.
    Value.clear();
    if (VersionFailure) VersionFailure();
    Value = Version;
}

void TTestDbBackend::StartTransaction(const std::string& Name, TDbAccess Access)
{
    // nesting_ decides whether the function runs, and only then is an entry logged. A read-only
    // start named X logs "begin read X".
    nesting_.Start([&] { DatabaseOps.push_back((Access == TDbAccess::ReadOnly ? "begin read " : "begin ") + Name); });
}

void TTestDbBackend::Commit()
{
    nesting_.Commit([&] { DatabaseOps.push_back("commit"); });
}

void TTestDbBackend::Rollback()
{
    nesting_.Rollback([&] { DatabaseOps.push_back("rollback"); });
}

bool TTestDbBackend::HasExtPatID()
{
    // Everything answers false here and in CanChangePatientID, although it has the interfaces of
    // all profiles.
    return profile_ == TTestDbProfile::Firebird || profile_ == TTestDbProfile::Xdb;
}

bool TTestDbBackend::CanChangePatientID()
{
    return profile_ == TTestDbProfile::SqlServer || profile_ == TTestDbProfile::Paradox;
}

void TTestDbBackend::Call(const std::string& Name)
{
    // A call on a closed backend is neither recorded nor does it use up a queued failure.
    if (!connected_) throw Exception("Test database is not open");
    TDbTransactionLevel level(*this, Name);
    Calls.push_back(Name);
    if (!Failures.empty()) {
        std::function<void()> failure = std::move(Failures.front());
        // Removed before it is raised, or the next call would meet the same failure again. When it
        // throws, level.Commit() is skipped but the name is already in Calls.
        Failures.pop_front();
        failure();
    }
    level.Commit();
}

}  // namespace orbenta
