#include "storage/firebird/datasets/O3DbFbPatients.h"

#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/LogCategories.h"
#include "model/records/PatientData.h"
#include "model/storage_api/RecordContexts.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/FirebirdDbConnection.h"

namespace orbenta {

TO3DbFbPatients::TO3DbFbPatients(TFirebirdDbConnection& Connection, bool ListMode,
                                 std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      listMode_(ListMode),
      clinicId_(Optional("CLINICID")),
      patientId_(Optional("PATIENTID")),
      patientLink_(Optional("PATIENTLINK")),
      srcPatientId_(Optional("SRCPATIENTID")),
      ssn_(Optional("SSNNUMBER")),
      firstName_(Optional("FIRST_NAME")),
      lastName_(Optional("LAST_NAME")),
      street_(Optional("STREET")),
      zip_(Optional("ZIP")),
      city_(Optional("CITY")),
      country_(Optional("COUNTRY")),
      telephone_(Optional("TELEPHONE")),
      fax_(Optional("FAX")),
      email_(Optional("EMAIL")),
      birthDate_(Optional("DATEOFBIRTH")),
      gender_(Optional("GENDER")),
      notes_(Optional("NOTES")),
      ext_(Optional("EXT")),
      changedTime_(Optional("CHANGEDTIME")),
      createdTime_(Optional("CREATEDTIME")),
      orderNumber_(Optional("ORDERNUMBER")),
      statusIndex_(Optional("STATUSINDEX")),
      diagnose_(Optional("DIAGNOSE"))
{
}

void TO3DbFbPatients::ReadRow(const TDbRecordRef& Target)
{
    TDbPatient& patient = Target.As<TDbPatient>();
    // A reused record must not keep another patient's values in the columns not read here.
    patient.Clear();
    TPatientData& data = patient.Data();
    data.DentistID = IsNull(clinicId_) ? -1 : static_cast<int32_t>(Integer(clinicId_));
    data.PatientID = patientId_ < 0 ? std::string() : IntToStr(Integer(patientId_));
    data.PatientSrcID = Text(patientLink_);
    data.SrcPatientID = Text(srcPatientId_);
    data.FirstName = Text(firstName_);
    data.LastName = Text(lastName_);
    data.BirthDate = DateTime(birthDate_);
    data.CreatedDate = DateTime(createdTime_);
    data.ChangedDate = DateTime(changedTime_);
    data.StatusIndex = static_cast<int32_t>(Integer(statusIndex_));
    data.ImgStatusMask.clear();
    if (listMode_) return;

    SplitNegation(Text(ssn_), data.Ssn, data.SsnFlag);
    data.Street = Text(street_);
    data.Zip = Text(zip_);
    data.City = Text(city_);
    data.Country = Text(country_);
    data.Telephone = Text(telephone_);
    data.Fax = Text(fax_);
    data.Email = Text(email_);
    data.Gender = Text(gender_);
    data.Notes = notes_ < 0 ? std::string() : Utf8ToAnsi(Query().AsBlob(notes_));
    data.Diagnose = diagnose_ < 0 ? std::string() : Utf8ToAnsi(Query().AsBlob(diagnose_));
    data.OrderNumber = Text(orderNumber_);
    data.LastViewIx = -1;
    if (ext_ >= 0) ReadExtension(patient);
}

void TO3DbFbPatients::ReadExtension(TDbPatient& Patient)
{
    try {
        std::unique_ptr<TObFldObjects> fields = OpenBlobFieldObjects(ext_);
        if (fields->GetSize() == 0) return;
        IntfPtr<IObFieldStreamContext> context =
            MakeIntf<TPatientLinkContext>(Patient.Data().DentistID, Patient.Data().PatientSrcID);
        fields->ReadPatientExt(context, Patient);
    } catch (const std::exception& e) {
        LogDatabase(e.what(), llInfo);
    }
}

}  // namespace orbenta
