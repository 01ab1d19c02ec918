/*
 * Converts between the value records that replication clients exchange and the storage layer's
 * objects. Clinics go both ways through one table of text fields, with the clinic number handled
 * apart because it must be an integer. Patient lists go one way, from storage to client.
 */
#include "replication/server/ReplicationServerMaps.h"

#include "foundation/util/RecordKeys.h"
#include "model/records/DentistData.h"
#include "model/records/ReplicationV1Records.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The text fields of a clinic record with their value names, in record order.
struct TClinicTextField {
    const char* Name;
    std::string TDentistData::*Field;
};

// Both clinic conversions loop over this table, so a field added here is read and written alike. A
// changed name changes the key in both directions.
constexpr TClinicTextField ClinicTextFields[] = {
    {"DENT_NAME", &TDentistData::ClinicName},       {"DENT_DESCRIPTION", &TDentistData::Description},
    {"DENT_STREET", &TDentistData::Street},         {"DENT_ZIP", &TDentistData::Zip},
    {"DENT_CITY", &TDentistData::City},             {"DENT_COUNTRY", &TDentistData::Country},
    {"DENT_TELEPHONE", &TDentistData::Telephone},   {"DENT_FAX", &TDentistData::Fax},
    {"DENT_EMAIL", &TDentistData::Email},           {"DENT_TRANSPORTLOG", &TDentistData::TransportLog},
    {"DENT_DATABASEID", &TDentistData::LocalDbPath}, {"DENT_FDATABASEID", &TDentistData::LocalFDbPath},
};

}  // namespace

int32_t ClinicIdOfRequest(const std::string& text) { return StrToInt(text); }

void DentistToDbClinic(IPersistentValues& dentist, TDbClinic& clinic)
{
    TDentistData& data = *clinic.Data();
    // Converted before any text field is touched, so a bad number leaves the clinic unchanged. A
    // missing DENTISTID reads as empty text, which is not an integer and raises too.
    data.ClinicID = ClinicIdOfRequest(dentist.GetString("DENTISTID", ""));
    // A key missing from the record reads as empty text and overwrites the field, so a partial
    // record clears whatever it leaves out.
    for (const TClinicTextField& field : ClinicTextFields) data.*field.Field = dentist.GetString(field.Name, "");
}

void DbClinicToDentist(const TDbClinic& clinic, IPersistentValues& dentist)
{
    const TDentistData& data = *clinic.Data();
    // The number is written without its original form: a request's "01" is stored as 1 and comes
    // back as "1".
    dentist.SetString("DENTISTID", IntToStr(data.ClinicID));
    for (const TClinicTextField& field : ClinicTextFields) dentist.SetString(field.Name, data.*field.Field);
}

IntfPtr<IPersistentValues> V1PatientListToReplicatePatientList(const TReplicationV1PatientInfoSmallList& list)
{
    IntfPtr<IPersistentValues> result = PvFactory().CreateValues(std::string());
    // Fetched before the loop, so an empty list still yields "Patients", with no items. The items
    // are nested in the result, so filling them fills what is returned.
    IntfPtr<IPersistentValues> patients = result->GetValues("Patients", true);
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TReplicationV1PatientInfoSmall& entry = list.GetItem(i);
        IntfPtr<IPersistentValues> item = patients->AddValues(PadIdKey30(UnpadIdKey(PadIdKey30(entry.PatientLink))));
        item->SetDateTime("ChangedDate", entry.ChangeTime);
    }
    return result;
}

}  // namespace orbenta
