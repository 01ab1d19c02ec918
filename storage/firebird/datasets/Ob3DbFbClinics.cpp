#include "storage/firebird/datasets/Ob3DbFbClinics.h"

#include "platform/rtl/Convert.h"
#include "storage/firebird/FirebirdDbConnection.h"

namespace orbenta {

TOb3DbFbClinicFields::TOb3DbFbClinicFields(TDbConnection& Connection, const fb::TFbQuery& Query)
    : TObDentTableFields(Connection), query_(Query)
{
    ClinicID = Query.FieldIndex("CLINICID");
    ClinicName = Query.FieldIndex("CLINICNAME");
    Description = Query.FieldIndex("DESCRIPTION");
    Street = Query.FieldIndex("STREET");
    City = Query.FieldIndex("CITY");
    Zip = Query.FieldIndex("ZIP");
    Country = Query.FieldIndex("COUNTRY");
    Telephone = Query.FieldIndex("TELEPHONE");
    Fax = Query.FieldIndex("FAX");
    Email = Query.FieldIndex("EMAIL");
    TransportLog = Query.FieldIndex("TRANSPORTLOG");
    ClinicLocID = Query.FieldIndex("CLINICLOCID");
    ClinicLocList = Query.FieldIndex("CLINICLOCLIST");
    LocalDbPath = Query.FieldIndex("LOCALDBPATH");
    LocalFDbPath = Query.FieldIndex("LOCALFDBPATH");
}

std::string TOb3DbFbClinicFields::ColumnText(int Field) const
{
    return Utf8ToAnsi(query_.AsString(Field));
}

int64_t TOb3DbFbClinicFields::ColumnInteger(int Field) const
{
    return query_.AsInteger(Field);
}

std::string TOb3DbFbClinicFields::ColumnBlobText(int Field) const
{
    return Utf8ToAnsi(query_.AsBlob(Field));
}

TOb3DbFbClinics::TOb3DbFbClinics(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)), fields_(Connection, this->Query())
{
}

void TOb3DbFbClinics::ReadRow(const TDbRecordRef& Target)
{
    fields_.ReadClinic(Target.As<TDbClinic>());
}

}  // namespace orbenta
