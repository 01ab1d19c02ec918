// The base of every Firebird dataset: it owns an open query, walks its rows for the caller and
// maps the current row into one record object. A dataset that took over its operation's
// transaction level commits it when it is released, so the rows stay readable meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/base/HvxClasses.h"
#include "model/fields/FldObjects.h"
#include "model/storage_api/ObDbDataSet.h"
#include "storage/firebird/client/FbQuery.h"

namespace orbenta {

class TFirebirdDbConnection;

class TFirebirdDbDataset : public THvxInterfacedObject, public IObDbDataSet {
public:
    TFirebirdDbDataset(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query);
    // Frees the query, then ends the taken-over level (a failing commit is logged). A level whose
    // database was closed meanwhile ended with it: the levels counted since are another reader's.
    ~TFirebirdDbDataset() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IObDbDataSet>(this, iid, obj);
    }

    // From now on the dataset ends one transaction level of the connection when released.
    void TakeOverTransaction();
    // The snapshot its query was opened in (see TFbSnapshot), kept while the rows are read and
    // ended after the query.
    void KeepSnapshot(std::unique_ptr<fb::TFbSnapshot> Snapshot) { snapshot_ = std::move(Snapshot); }

    bool Eof() override { return query_->Eof(); }
    void ReadCurrent(TDbRecordRef Target) override { ReadRow(Target); }
    void Next() override { query_->Next(); }
    // Unknown: the queries read forward only.
    int32_t GetRecordCount() override { return -1; }

protected:
    // Maps the current row; a record of another class raises EInvalidCast before anything is read.
    virtual void ReadRow(const TDbRecordRef& Target) = 0;

    TFirebirdDbConnection& Connection() const { return connection_; }
    fb::TFbQuery& Query() const { return *query_; }
    // The column's index, -1 when the result does not have it.
    int Optional(std::string_view Name) const { return query_->FieldIndex(Name); }
    // The column's index; a result without it raises.
    int Required(std::string_view Name) const { return query_->FieldByName(Name); }
    // Values of a column (-1: absent) of the current row; absent or null columns give 0 or "".
    // Texts come back in the program's code page.
    std::string Text(int Field) const;
    // A text as stored (UTF-8), for the values kept in that form.
    std::string RawText(int Field) const { return Field < 0 ? std::string() : query_->AsString(Field); }
    int64_t Integer(int Field) const;
    double Float(int Field) const;
    TDateTime DateTime(int Field) const;
    bool IsNull(int Field) const { return Field < 0 || query_->IsNull(Field); }
    // The blob column of the current row as field objects (null for an absent column): messages
    // are shown unless the connection is silent.
    std::unique_ptr<TObFldObjects> OpenBlobFieldObjects(int Field) const;

private:
    TFirebirdDbConnection& connection_;
    std::unique_ptr<fb::TFbSnapshot> snapshot_;  // declared before the query: ended after it
    std::unique_ptr<fb::TFbQuery> query_;
    bool takesOverTransaction_ = false;
    uint64_t generation_ = 0;  // of the level taken over
};

}  // namespace orbenta
