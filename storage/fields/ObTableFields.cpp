/*
 * Moves the clinic columns of the current row into the record behind a TDbClinic, mostly through
 * TextOr and IntegerOr, which turn an unbound column into an empty text or 0.
 */
#include "storage/fields/ObTableFields.h"

namespace orbenta {

void TObDentTableFields::ReadClinic(TDbClinic& Clinic)
{
    TDentistData& data = *Clinic.Data();
    data.ClinicID = static_cast<int32_t>(IntegerOr(ClinicID));
    data.ClinicName = TextOr(ClinicName);
    data.Description = TextOr(Description);
    data.Street = TextOr(Street);
    data.City = TextOr(City);
    data.Zip = TextOr(Zip);
    data.Country = TextOr(Country);
    data.Telephone = TextOr(Telephone);
    data.Fax = TextOr(Fax);
    data.Email = TextOr(Email);
    // A blob needs its own accessor, so the unbound case is tested here.
    data.TransportLog = TransportLog < 0 ? std::string() : ColumnBlobText(TransportLog);
    data.ClinicLocID = static_cast<int32_t>(IntegerOr(ClinicLocID));
    data.ClinicLocList = TextOr(ClinicLocList);
    data.LocalDbPath = TextOr(LocalDbPath);
    data.LocalFDbPath = TextOr(LocalFDbPath);
    Clinic.SetPatientCounter(static_cast<int32_t>(IntegerOr(PatientCounter)));
}

}  // namespace orbenta
