// The record contexts of field-object blobs that name their patient by the database's patient
// ID: the patient's link is looked up whenever the text is asked for, so a message names the
// patient as the user knows it. "<clinic>:<link>" and "<clinic>:<link>:v<VNumber>"; a patient
// that no longer exists is named "<" ID ">".
#pragma once

#include <cstdint>
#include <string>

#include "model/storage_api/RecordContexts.h"

namespace orbenta {

class TFirebirdDbConnection;

class TFbPatientIdContext : public TRecordContext {
public:
    TFbPatientIdContext(TFirebirdDbConnection& Connection, int64_t PatientID, int32_t ClinicID)
        : connection_(Connection), patientId_(PatientID), clinicId_(ClinicID)
    {
    }
    std::string GetText() override;

protected:
    std::string PatientLink();

    TFirebirdDbConnection& connection_;
    const int64_t patientId_;
    const int32_t clinicId_;
};

class TFbImagePatientIdContext : public TFbPatientIdContext {
public:
    TFbImagePatientIdContext(TFirebirdDbConnection& Connection, int32_t VNumber, int64_t PatientID, int32_t ClinicID)
        : TFbPatientIdContext(Connection, PatientID, ClinicID), vNumber_(VNumber)
    {
    }
    std::string GetText() override;

private:
    const int32_t vNumber_;
};

}  // namespace orbenta
