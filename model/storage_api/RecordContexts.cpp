/*
 * Turns the ids a record context was constructed with into one text for the field stream,
 * formatted anew on each call.
 */
#include "model/storage_api/RecordContexts.h"

#include "platform/rtl/Format.h"

namespace orbenta {

std::string TClinicContext::GetText()
{
    return Format("ClinicID: %d", ClinicID);
}

std::string TPatientLinkContext::GetText()
{
    return Format("%d:%s", ClinicID, PatientText);
}

std::string TImagePatientLinkContext::GetText()
{
    return Format("%d:%s:v%d", ClinicID, PatientText, VNumber);
}

}  // namespace orbenta
