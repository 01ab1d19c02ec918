// Rows of the database log (the view of log messages) as TDbLogMessage records. The record has
// no field of its own for the location name: it travels in Reserved.
#pragma once

#include <memory>

#include "storage/firebird/datasets/FirebirdDbDataset.h"

namespace orbenta {

class TO3DbFbLogMessages : public TFirebirdDbDataset {
public:
    TO3DbFbLogMessages(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query);

protected:
    // The stored result: null none (0), 1 succeeded (2), any other failed (1).
    void ReadRow(const TDbRecordRef& Target) override;

private:
    int logId_, functionId_, clinicId_, patientId_, patientLink_, imageId_, imageVNum_, message_, parameters_, result_,
        errorText_, version_, source_, userName_, computerName_, clientName_, linkUser_, locationName_, time_,
        processId_;
};

}  // namespace orbenta
