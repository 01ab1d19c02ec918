// The record conversions of the replication server: clinics between their value records and the
// storage layer's clinic objects, a clinic number of a request, and the storage layer's patient
// list as the value list replication clients read.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta {

class TDbClinic;
class TReplicationV1PatientInfoSmallList;

// The clinic number of a request's text. A text that is not an integer raises the conversion
// error ("'%s' is not a valid integer value"): a request must never land in another clinic.
int32_t ClinicIdOfRequest(const std::string& text);

// DENTISTID (strictly an integer, see ClinicIdOfRequest), DENT_NAME, DENT_DESCRIPTION,
// DENT_STREET, DENT_ZIP, DENT_CITY, DENT_COUNTRY, DENT_TELEPHONE, DENT_FAX, DENT_EMAIL,
// DENT_TRANSPORTLOG, DENT_DATABASEID and DENT_FDATABASEID into the clinic.
void DentistToDbClinic(IPersistentValues& dentist, TDbClinic& clinic);
// The same fields back, the clinic ID as decimal text.
void DbClinicToDentist(const TDbClinic& clinic, IPersistentValues& dentist);

// A nameless list whose nested "Patients" holds one item per entry, in order, named by the
// entry's key widened to 30 characters, with its "ChangedDate".
IntfPtr<IPersistentValues> V1PatientListToReplicatePatientList(const TReplicationV1PatientInfoSmallList& list);

}  // namespace orbenta
