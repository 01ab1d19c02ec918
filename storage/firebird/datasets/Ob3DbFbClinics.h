// Clinic rows of the Firebird database (table CLINIC) as TDbClinic records.
#pragma once

#include <memory>

#include "storage/firebird/datasets/FirebirdDbDataset.h"
#include "storage/fields/ObTableFields.h"

namespace orbenta {

// The clinic map on a Firebird query: every column optional, the patient counter unbound.
class TOb3DbFbClinicFields : public TObDentTableFields {
public:
    TOb3DbFbClinicFields(TDbConnection& Connection, const fb::TFbQuery& Query);

protected:
    std::string ColumnText(int Field) const override;
    int64_t ColumnInteger(int Field) const override;
    std::string ColumnBlobText(int Field) const override;

private:
    const fb::TFbQuery& query_;
};

class TOb3DbFbClinics : public TFirebirdDbDataset {
public:
    TOb3DbFbClinics(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    TOb3DbFbClinicFields fields_;
};

}  // namespace orbenta
