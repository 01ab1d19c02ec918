// The Firebird storage connection: one attachment (TFbDatabase, the component) configured by
// TFirebirdDbSettings, nested transaction levels over the component's one transaction, and new
// statements on it. Every database error is logged as "Firebird DB error: <code>" before it is
// raised.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/storage_api/DbConnection.h"
#include "storage/firebird/client/FbDatabase.h"
#include "storage/firebird/client/FbQuery.h"

namespace orbenta {

class TFirebirdDbSettings;

class TFirebirdDbConnection : public TDbConnection {
public:
    explicit TFirebirdDbConnection(TSettingsObjectDependencies* Dependencies);
    ~TFirebirdDbConnection() override;

    // No message boxes: field-stream problems of rows are reported as warnings only.
    bool Silent = false;

    // Creates the component when there is none and gives it the settings' server, database file,
    // user, password and client library (FbClientLibraryOf).
    void SettingsChanged() override;
    bool IsConnected() override;
    // Opening without a database file, or with a server but without a password, raises: a server
    // never gets an empty password.
    void SetActive(bool Active) override;
    // Attaches in the background (fb::PrepareAttachment) when SetActive(true) would attach.
    std::function<void()> PrepareActive() override;
    bool SupportsTransactions() override { return true; }
    void CheckDbVersion(std::string& Version) override = 0;
    bool InTransaction() override { return nesting_.InTransaction(); }
    // Rises each time the database is closed (a lost connection dropped, say).
    uint64_t TransactionGeneration() override { return nesting_.Generation(); }
    void StartTransaction(const std::string& Name, TDbAccess Access) override;
    void Commit() override;
    void Rollback() override;

    int32_t TransactionDepth() const { return nesting_.Depth(); }
    // The component, created when needed.
    fb::TFbDatabase& Component();
    // A new statement on the component, owned by the caller.
    std::unique_ptr<fb::TFbQuery> NewQuery();

protected:
    TFirebirdDbSettings* FirebirdSettings() const;
    // The statements a program's start runs first on this backend; the attach made ahead of time
    // prepares them once (fb::PrepareAttachment). None here.
    virtual std::vector<std::string> StartUpStatements() const { return {}; }

private:
    std::unique_ptr<fb::TFbDatabase> component_;
    TDbTransactionNesting nesting_;
};

}  // namespace orbenta
