/*
 * Gives the concrete datasets access to the columns of the current row and ties the query's
 * lifetime to its transaction. The value readers test for a negative index first, because Optional
 * returns -1 for an absent column.
 */
#include "storage/firebird/datasets/FirebirdDbDataset.h"

#include "foundation/util/LogCategories.h"
#include "platform/rtl/Convert.h"
#include "storage/firebird/FirebirdDbConnection.h"

namespace orbenta {

TFirebirdDbDataset::TFirebirdDbDataset(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query)
    : connection_(Connection), query_(std::move(Query))
{
}

void TFirebirdDbDataset::TakeOverTransaction()
{
    takesOverTransaction_ = true;
    // Remembered so that the destructor can tell whether the level taken over still exists.
    generation_ = connection_.TransactionGeneration();
}

TFirebirdDbDataset::~TFirebirdDbDataset()
{
    // Query and snapshot are released by hand, in this order, because as members they would
    // otherwise be destroyed only after the commit below.
    query_.reset();
    snapshot_.reset();
    if (!takesOverTransaction_ || connection_.TransactionGeneration() != generation_) return;
    // An exception leaving a destructor would end the program, so a failed commit is only logged.
    try {
        connection_.Commit();
    } catch (const std::exception& e) {
        LogDatabase(std::string("Ending the transaction of a dataset failed: ") + e.what(), llInfo);
    }
}

std::string TFirebirdDbDataset::Text(int Field) const
{
    return Field < 0 ? std::string() : Utf8ToAnsi(query_->AsString(Field));
}

int64_t TFirebirdDbDataset::Integer(int Field) const
{
    return Field < 0 ? 0 : query_->AsInteger(Field);
}

double TFirebirdDbDataset::Float(int Field) const
{
    return Field < 0 ? 0 : query_->AsDouble(Field);
}

TDateTime TFirebirdDbDataset::DateTime(int Field) const
{
    return Field < 0 ? TDateTime(0) : query_->AsDateTime(Field);
}

std::unique_ptr<TObFldObjects> TFirebirdDbDataset::OpenBlobFieldObjects(int Field) const
{
    if (Field < 0) return nullptr;
    return std::make_unique<TObFldObjects>(query_->OpenBlob(Field), &connection_.Lang(), !connection_.Silent);
}

}  // namespace orbenta
