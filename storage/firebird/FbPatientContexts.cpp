#include "storage/firebird/FbPatientContexts.h"

#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "storage/firebird/FirebirdDbConnection.h"

namespace orbenta {

std::string TFbPatientIdContext::PatientLink()
{
    // Asked for while a blob of a row is read, so normally inside the reader's level; the level
    // here only matters when a context outlives it.
    TDbTransactionLevel level(connection_, "PatientLink");
    std::unique_ptr<fb::TFbQuery> query = connection_.NewQuery();
    query->SetSQL("Select \"PATIENTLINK\" from \"PATIENT\" where \"PATIENTID\"=:PatientID");
    query->SetInteger("PatientID", patientId_);
    query->Open();
    std::string link = query->Eof() ? Format("<%d>", patientId_) : Utf8ToAnsi(query->AsString(0));
    query.reset();
    level.Commit();
    return link;
}

std::string TFbPatientIdContext::GetText()
{
    return Format("%d:%s", clinicId_, PatientLink());
}

std::string TFbImagePatientIdContext::GetText()
{
    return Format("%d:%s:v%d", clinicId_, PatientLink(), vNumber_);
}

}  // namespace orbenta
