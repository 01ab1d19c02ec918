// The fixture of the SQL Server backend tests: English texts, a captured log, the backend
// installed and registered as a program does, and a fake server the backend's sessions reach
// through the factory list's session opener.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/storage_api/DbConnection.h"
#include "model/records/DbImage2D.h"
#include "model/storage_api/ObDbDataSet.h"
#include "platform/win/GlobalMemory.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/tests/MsSqlFake.h"

namespace orbenta::mssqltest {

using TOdbcCall = odbc::TRecordedOdbcCall;

// A query whose statement starts with Sql.
inline bool Starts(const TOdbcCall& Call, const std::string& Sql)
{
    return Call.What == TOdbcCall::Kind::Query && Call.Sql.rfind(Sql, 0) == 0;
}

inline HGLOBAL BlockOf(const std::string& Bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, Bytes.size());
    std::memcpy(GlobalLock(block), Bytes.data(), Bytes.size());
    GlobalUnlock(block);
    return block;
}

// The image's blob of Kind with Bytes in a new block.
inline void GiveBlob(TDbImage2D& Image, uint8_t Kind, const std::string& Bytes, int32_t Format)
{
    TDbImageBlob blob;
    blob.Kind = Kind;
    blob.Handle = BlockOf(Bytes);
    blob.Size = static_cast<int32_t>(Bytes.size());
    blob.Format = Format;
    Image.SetBitmap(Kind, blob);
}

class MsSqlBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        InstallSqlServerBackend();
        factories = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories, dbbSqlServer);
        factories->AddDependency(SqlServerSessionOpenerName, server.NewOpener(), true);
    }
    void TearDown() override
    {
        connection.reset();
        factories.reset();
        SetDbBackendClasses(dbbSqlServer, {});
        GlobalLangManager->SetActive(false);
    }
    // The storage configuration of the fake's database.
    IntfPtr<TMemStorage> Configuration()
    {
        IntfPtr<TMemStorage> storage = MakeIntf<TMemStorage>();
        storage->WriteString("SqlServerDac", "DataSource", "db.example\\PRACTICE");
        storage->WriteString("SqlServerDac", "InitialCatalog", "Orbenta");
        storage->WriteInteger("SqlServerDac", "Authentication", 0);
        storage->WriteString("SqlServerDac", "UserName", "orbenta");
        storage->WriteString("SqlServerDac", "Password", "secret");
        return storage;
    }
    // The backend created from the configuration through the registry, not yet open.
    std::unique_ptr<TDbConnection> Create() { return CreateDbConnection(*factories, "Ob3DbSqlServer", *Configuration()); }
    // The backend, open (rights and version checked), with the calls of the opening forgotten.
    TOb3MsSqlDacBaseConnection& Open()
    {
        connection = Create();
        connection->SetConnected(true);
        server.ClearCalls();
        return dynamic_cast<TOb3MsSqlDacBaseConnection&>(*connection);
    }
    // Every row of a dataset as records of class R.
    template <class R>
    static std::vector<R> Rows(IntfPtr<IObDbDataSet> DataSet)
    {
        std::vector<R> rows;
        for (; !DataSet->Eof(); DataSet->Next()) DataSet->ReadCurrent(rows.emplace_back());
        return rows;
    }
    // The statements after the opening, without their parameters.
    std::vector<std::string> Statements() const { return server.Session.Statements(); }
    // The calls whose statement starts with Sql.
    std::vector<TOdbcCall> CallsOf(const std::string& Sql) const
    {
        std::vector<TOdbcCall> calls;
        for (const TOdbcCall& call : server.Session.Calls)
            if (call.Sql.rfind(Sql, 0) == 0) calls.push_back(call);
        return calls;
    }
    // The database log lines written so far.
    std::vector<std::string> DatabaseLog() const
    {
        std::vector<std::string> lines;
        for (const TCoreTestDouble::TLogCall& call : core.Logs())
            if (call.Category != 0) lines.push_back(call.Text);
        return lines;
    }

    TCoreTestDouble core;
    TMsSqlFake server;
    std::unique_ptr<TObDbConnectionFactoryList> factories;
    std::unique_ptr<TDbConnection> connection;
};

}  // namespace orbenta::mssqltest
