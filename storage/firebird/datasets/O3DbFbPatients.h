// Patient rows of the Firebird database (table PATIENT) as TDbPatient records: in list mode the
// list columns only, otherwise the whole record with its extension blob. Every column is
// optional; an absent one reads as empty. The veterinary fields are not stored here.
#pragma once

#include <memory>

#include "storage/firebird/datasets/FirebirdDbDataset.h"

namespace orbenta {

class TDbPatient;

class TO3DbFbPatients : public TFirebirdDbDataset {
public:
    TO3DbFbPatients(TFirebirdDbConnection& Connection, bool ListMode, std::unique_ptr<fb::TFbQuery> Query);

protected:
    void ReadRow(const TDbRecordRef& Target) override;

private:
    void ReadExtension(TDbPatient& Patient);

    bool listMode_;
    int clinicId_, patientId_, patientLink_, srcPatientId_, ssn_, firstName_, lastName_, street_, zip_, city_,
        country_, telephone_, fax_, email_, birthDate_, gender_, notes_, ext_, changedTime_, createdTime_,
        orderNumber_, statusIndex_, diagnose_;
};

}  // namespace orbenta
