// The connection base: registering backends by mask, creating the configured connection, the
// version check on open and the nested transaction rule.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/MemStorage.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"
#include "model/storage_api/DbConnection.h"
#include "model/tests/storage_api/StorageTestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

class TTestDbSettings : public TObjectSettings {
public:
    using TObjectSettings::TObjectSettings;
    void LoadFromStorage(ISettingsStorage&) override {}
    void SaveToStorage(ISettingsStorage&) override {}
};

// Not a storage connection.
class TPlainObject : public TObjectSettingsObject {
public:
    using TObjectSettingsObject::TObjectSettingsObject;
};

constexpr uint8_t AllBits[] = {dbbParadox, dbbSqlServer, dbbSqlServerExtImgs, dbbFirebird, dbbFirebirdExtImgs, dbbXdb};

class DbConnectionTest : public testing_support::StorageTest {
protected:
    void TearDown() override
    {
        for (uint8_t bit : AllBits) SetDbBackendClasses(bit, {});
        StorageTest::TearDown();
    }
    void InstallTestBackend(uint8_t Bit)
    {
        SetDbBackendClasses(Bit, {ObjectClassOf<TTestDbBackend>, SettingsClassOf<TTestDbSettings>, nullptr});
    }
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        for (int i = 0; i < factories->Count(); ++i) keys.push_back(factories->GetItem(i)->Name());
        return keys;
    }
};

TEST_F(DbConnectionTest, TheMaskChoosesTheBackendsInTheirOrder)
{
    for (uint8_t bit : AllBits) InstallTestBackend(bit);
    struct TCase {
        uint8_t Mask;
        std::vector<std::string> Keys;
    };
    const TCase cases[] = {
        {0, {}},
        {DbMaskMainProgram, {"Ob3Firebird", "Ob3DbSqlServer", "Ob3DbSqlServerExtImgs", "Ob3FirebirdExtImgs"}},
        {DbMaskReplicationAndInstallers,
         {"Ob3DbParadox", "Ob3Firebird", "Ob3DbSqlServer", "Ob3DbSqlServerExtImgs", "Ob3FirebirdExtImgs"}},
        {0x20, {"Ob3XDB"}},
        {0x3F,
         {"Ob3DbParadox", "Ob3Firebird", "Ob3DbSqlServer", "Ob3DbSqlServerExtImgs", "Ob3FirebirdExtImgs", "Ob3XDB"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Mask));
        factories = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories, c.Mask);
        EXPECT_EQ(c.Keys, Keys());
    }
    RegisterDbConnectionFactories(*factories, 0x3F);
    EXPECT_EQ("Firebird (external images)", factories->FindByName("ob3firebirdextimgs")->Caption());
    EXPECT_EQ("SQL Server (external images)", factories->FindByName("Ob3DbSqlServerExtImgs")->Caption());
}

TEST_F(DbConnectionTest, ABackendThisProgramDoesNotCarryStaysUnknown)
{
    InstallTestBackend(dbbFirebird);
    RegisterDbConnectionFactories(*factories, DbMaskMainProgram);
    EXPECT_EQ(std::vector<std::string>{"Ob3Firebird"}, Keys());
    EXPECT_EQ("Unknown storage backend bit 64", MessageOf([] { SetDbBackendClasses(0x40, {}); }));
    EXPECT_FALSE(DbBackendName(0x03).has_value());
    EXPECT_STREQ("Ob3XDB", DbBackendName(dbbXdb)->Key);
}

TEST_F(DbConnectionTest, CreatingTheConfiguredConnection)
{
    InstallTestBackend(dbbFirebird);
    RegisterDbConnectionFactories(*factories, DbMaskMainProgram);
    factories->Register("Plain", "Plain", ObjectClassOf<TPlainObject>, nullptr, nullptr);
    TMemStorage storage;
    EXPECT_EQ("Please select a database", MessageOf([&] { CreateDbConnection(*factories, "", storage); }));
    EXPECT_EQ("Unknown database type 'Ob3DbSqlServer'",
              MessageOf([&] { CreateDbConnection(*factories, "Ob3DbSqlServer", storage); }));
    EXPECT_EQ("Database connection of type 'Plain' could not be created",
              MessageOf([&] { CreateDbConnection(*factories, "Plain", storage); }));
    std::unique_ptr<TDbConnection> connection = CreateDbConnection(*factories, "OB3FIREBIRD", storage);
    ASSERT_NE(nullptr, dynamic_cast<TTestDbBackend*>(connection.get()));
    EXPECT_EQ("Firebird", connection->GetSettingsName());
    EXPECT_FALSE(connection->IsConnected());
}

TEST_F(DbConnectionTest, AConnectionNeedsTheLanguageDependency)
{
    TSettingsObjectFactoryList bare("Databases");
    bare.Register("Ob3Firebird", "Firebird", ObjectClassOf<TTestDbBackend>, nullptr, nullptr);
    EXPECT_EQ("Settings object dependency 'THvxLangIntf' not defined",
              MessageOf([&] { bare.FindByName("Ob3Firebird")->CreateObject(); }));
    EXPECT_EQ("Settings object dependency 'THvxLangIntf' not defined", MessageOf([] { TTestDbBackend(nullptr); }));
    EXPECT_EQ(GlobalLangManager.get(), &NewBackend()->Lang());
}

TEST_F(DbConnectionTest, SetConnectedChecksTheVersionAndClosesWhenItFails)
{
    TCoreTestDouble core;
    auto backend = NewBackend();
    backend->VersionFailure = [] { throw Exception("Database version 0.9 is too old"); };
    EXPECT_EQ("Database version 0.9 is too old", MessageOf([&] { backend->SetConnected(true); }));
    EXPECT_FALSE(backend->IsConnected());
    EXPECT_EQ((std::vector<std::string>{"open", "close"}), backend->DatabaseOps);
    EXPECT_TRUE(core.Logs().empty());

    backend->VersionFailure = nullptr;
    backend->SetConnected(true);
    EXPECT_TRUE(backend->IsConnected());
    ASSERT_EQ(1u, core.Logs().size());
    EXPECT_EQ("DbVersion: 1.6", core.Logs()[0].Text);
    EXPECT_EQ(lcDatabase, core.Logs()[0].Category);
    EXPECT_EQ(llInfo, core.Logs()[0].Level);

    backend->SetConnected(false);
    backend->Version.clear();
    backend->SetConnected(true);
    EXPECT_EQ(1u, core.Logs().size()) << "no line for a database without a version";
}

TEST_F(DbConnectionTest, NestedTransactionsMakeOneDatabaseTransaction)
{
    enum TOp { Start, CommitOp, RollbackOp, Close };
    struct TCase {
        const char* Name;
        std::vector<TOp> Ops;
        std::vector<std::string> DatabaseOps;
        bool InTransaction;
    };
    const TCase cases[] = {
        {"inner rollback, outer commit", {Start, Start, RollbackOp, CommitOp}, {"begin a", "commit"}, false},
        {"inner commit, outer rollback", {Start, Start, CommitOp, RollbackOp}, {"begin a", "rollback"}, false},
        {"still open after an inner commit", {Start, Start, CommitOp}, {"begin a"}, true},
        {"commit at depth 0 changes nothing", {CommitOp, RollbackOp}, {}, false},
        {"closing ends the transaction", {Start, Close, CommitOp}, {"begin a", "close"}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto backend = NewBackend();
        backend->SetActive(true);
        backend->DatabaseOps.clear();
        char name = 'a';
        for (TOp op : c.Ops) {
            if (op == Start) backend->StartTransaction(std::string(1, name++), TDbAccess::ReadWrite);
            if (op == CommitOp) backend->Commit();
            if (op == RollbackOp) backend->Rollback();
            if (op == Close) backend->SetActive(false);
        }
        EXPECT_EQ(c.DatabaseOps, backend->DatabaseOps);
        EXPECT_EQ(c.InTransaction, backend->InTransaction());
    }
}

TEST_F(DbConnectionTest, ATransactionLevelRollsBackUnlessCommitted)
{
    auto backend = NewBackend();
    backend->SetActive(true);
    backend->DatabaseOps.clear();
    {
        TDbTransactionLevel outer(*backend, "outer");
        backend->Failures.push_back([] { throw Exception("write failed"); });
        EXPECT_EQ("write failed", MessageOf([&] { backend->DeleteClinic(1); }));
        EXPECT_TRUE(backend->InTransaction()) << "the failed inner level only lowered the depth";
        outer.Commit();
    }
    backend->Failures.push_back([] { throw Exception("write failed"); });
    EXPECT_EQ("write failed", MessageOf([&] { backend->DeleteClinic(1); }));
    EXPECT_EQ((std::vector<std::string>{"begin outer", "commit", "begin DeleteClinic", "rollback"}),
              backend->DatabaseOps);
}

// A level begun before the database was closed and opened again belongs to nobody any more: ending
// it must leave the levels of the new opening alone, and its work was not stored.
TEST_F(DbConnectionTest, ALevelFromBeforeAReopenEndsNothingOfTheNewOpening)
{
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        auto backend = NewBackend();
        backend->SetActive(true);
        auto old = std::make_unique<TDbTransactionLevel>(*backend, "old");
        backend->SetActive(false);  // a lost connection dropped
        backend->SetActive(true);
        backend->DatabaseOps.clear();
        TDbTransactionLevel current(*backend, "current");
        if (commit) {
            EXPECT_EQ("The database was closed before the transaction ended", MessageOf([&] { old->Commit(); }))
                << "its work went with the closed database";
        }
        old.reset();
        EXPECT_TRUE(backend->InTransaction()) << "the new level is still open";
        current.Commit();
        EXPECT_EQ((std::vector<std::string>{"begin current", "commit"}), backend->DatabaseOps);
    }
}

}  // namespace
}  // namespace orbenta
