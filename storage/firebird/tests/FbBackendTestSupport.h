// The fixture of the Firebird backend tests: English texts, a captured log, the backend
// installed and registered as a program does, and a fresh schema database per test that the
// backend opens through the registry (embedded engine, user SYSDBA, who owns the schema).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/storage_api/DbConnection.h"
#include "storage/firebird/Ob3FirebirdConnection.h"
#include "storage/firebird/client/FbQuery.h"
#include "storage/firebird/tests/FbTestSupport.h"

namespace orbenta::fbtest {

class FbBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        InstallFirebirdBackend();
        factories = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories, dbbFirebird);
    }
    void TearDown() override
    {
        connection.reset();
        factories.reset();
        SetDbBackendClasses(dbbFirebird, {});
        GlobalLangManager->SetActive(false);
    }

    // The storage configuration of the test database.
    std::unique_ptr<TMemStorage> Configuration(const std::string& User = "SYSDBA")
    {
        auto storage = MakeOwned<TMemStorage>();
        storage->WriteString("FirebirdDb", "DbFilename", db.Path());
        storage->WriteString("FirebirdDb", "User", User);
        return storage;
    }
    // The backend created from the configuration through the registry, not yet open.
    std::unique_ptr<TDbConnection> Create(const std::string& User = "SYSDBA")
    {
        return CreateDbConnection(*factories, "Ob3Firebird", *Configuration(User));
    }
    // The backend, open (version checked); also kept in `connection`.
    TOb3FirebirdBaseConnection& Open()
    {
        connection = Create();
        connection->SetConnected(true);
        return dynamic_cast<TOb3FirebirdBaseConnection&>(*connection);
    }
    // Runs statements on an attachment of the test's own, committed.
    void Exec(const std::string& Sql)
    {
        std::unique_ptr<fb::TFbDatabase> other = db.Connect();
        other->StartTransaction();
        fb::TFbQuery query(*other);
        query.SetSQL(Sql);
        query.Execute();
        other->Commit();
    }

    // Every row of a dataset as records of class R.
    template <class R>
    static std::vector<R> Rows(IntfPtr<IObDbDataSet> DataSet)
    {
        std::vector<R> rows;
        for (; !DataSet->Eof(); DataSet->Next()) DataSet->ReadCurrent(rows.emplace_back());
        return rows;
    }
    // isql-fb's rows; the open backend steps aside meanwhile (the embedded engine gives the file
    // to one process at a time).
    std::vector<std::string> Sql(const std::string& Select)
    {
        connection->SetActive(false);
        std::vector<std::string> rows = IsqlRows(db.Path(), Select);
        connection->SetConnected(true);
        return rows;
    }

    TCoreTestDouble core;
    TFbTestDatabase db;
    std::unique_ptr<TObDbConnectionFactoryList> factories;
    std::unique_ptr<TDbConnection> connection;
};

}  // namespace orbenta::fbtest
