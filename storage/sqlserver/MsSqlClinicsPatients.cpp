// The clinics and patients of the SQL Server backend, and what the replication asks of them.
#include <string>
#include <vector>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/BufferCrc.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/ReplicationV1Records.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "storage/sqlserver/MsSqlBindings.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/Ob3MsSqlUtils.h"
#include "storage/sqlserver/datasets/MsSqlDataSets.h"
#include "storage/sqlserver/datasets/MsSqlRecordDataSets.h"

namespace orbenta {

namespace {


int32_t CountOf(const odbc::TOdbcRows& Rows, const std::string& Column)
{
    const odbc::TOdbcValue value = Rows.FirstValue(Column);
    return value ? StrToIntDef(*value, 0) : 0;
}

// The first row into Record; false when there is none.
template <class R>
bool ReadFirstRow(IObDbDataSet& Rows, R& Record)
{
    if (Rows.Eof()) return false;
    Rows.ReadCurrent(Record);
    return true;
}

// The address columns clinics and patients share.
template <class R>
void AddAddressParams(TMsSqlParams& Params, const R& Data)
{
    Params.insert(Params.end(), {{"Street", MsSqlUnicode(Data.Street)},
                                 {"City", MsSqlUnicode(Data.City)},
                                 {"Zip", MsSqlUnicode(Data.Zip)},
                                 {"Country", MsSqlUnicode(Data.Country)},
                                 {"Telephone", MsSqlUnicode(Data.Telephone)},
                                 {"Fax", MsSqlUnicode(Data.Fax)},
                                 {"Email", MsSqlUnicode(Data.Email)}});
}

// The clinic binding; the patient counter only where a row is inserted.
TMsSqlParams ClinicParams(const TDbClinic& Clinic, bool WithCounter)
{
    const TDentistData& data = *Clinic.Data();
    TMsSqlParams params{{"ClinicID", MsSqlInteger(data.ClinicID)},
                        {"ClinicName", MsSqlUnicode(data.ClinicName)},
                        {"Description", MsSqlUnicode(data.Description)},
                        {"TransportLog", MsSqlUnicode(data.TransportLog)},
                        {"LocalDbPath", MsSqlUnicode(data.LocalDbPath)},
                        {"LocalFDbPath", MsSqlUnicode(data.LocalFDbPath)},
                        {"ClinicLocID", MsSqlInteger(data.ClinicLocID)},
                        {"ClinicLocList", MsSqlUnicode(data.ClinicLocList)}};
    AddAddressParams(params, data);
    if (WithCounter) params.emplace_back("PatientCounter", MsSqlInteger(Clinic.GetPatientCounter()));
    return params;
}

// The patient binding with PatientID as the row's key; the image counter only where a row is
// inserted.
TMsSqlParams PatientParams(TSqlServerDacDb& Connection, TDbPatient& Patient, const std::string& PatientID,
                           bool WithCounter)
{
    const TPatientData& data = Patient.Data();
    TMsSqlParams params{{"ClinicID", MsSqlInteger(data.DentistID)},
                        {"PatientID", PatientID},
                        {"SrcPatientID", MsSqlUnicode(data.SrcPatientID)},
                        {"SsnNumber", MsSqlUnicode(AddNegation(data.Ssn, data.SsnFlag))},
                        {"FirstName", MsSqlUnicode(data.FirstName)},
                        {"LastName", MsSqlUnicode(data.LastName)},
                        {"DateOfBirth", MsSqlDateTimeOrNull(data.BirthDate)},
                        {"Gender", MsSqlUnicode(data.Gender)},
                        {"Notes", MsSqlUnicode(data.Notes)},
                        {"Diagnose", MsSqlUnicode(data.Diagnose)},
                        {"ExtData", MsSqlBinary(MsSqlPatientExtData(Connection, Patient))},
                        {"ExtraFields", MsSqlBinary(MsSqlPatientStorageBlob(Connection, Patient))},
                        {"CreatedTime", MsSqlDateTimeOrNull(data.CreatedDate)},
                        {"ChangedTime", MsSqlDateTimeOrNull(data.ChangedDate)},
                        {"NameSortField", MsSqlUnicode(data.NameSortField)},
                        {"OrderNumber", MsSqlUnicode(data.OrderNumber)},
                        {"StatusMask", data.ImgStatusMask},
                        {"StatusIndex", MsSqlInteger(data.StatusIndex)}};
    AddAddressParams(params, data);
    if (WithCounter) params.emplace_back("ImageCounter", MsSqlInteger(Patient.ImageCounter));
    return params;
}

constexpr const char* kPatientListColumns =
    "select ClinicID,PatientID,SrcPatientID,FirstName, LastName,DateOfBirth,CreatedTime,ChangedTime, "
    "StatusIndex,StatusMask from Patients where ClinicID=:ClinicID";

constexpr const char* kPatientListExColumns =
    "select ClinicID,PatientID,FirstName,LastName,DateOfBirth, SrcPatientID,StatusIndex,CreatedTime,ChangedTime,"
    "StatusMask from Patients where ClinicID=:ClinicID";

// The column a patient list sorts by, as the order clause names it; empty for a value that names
// none.
std::string PatientSortColumn(int32_t SortBy)
{
    switch (SortBy) {
    case psPatientID:
    case psPatientLink: return "PatientID";
    case psFirstName: return "FirstName";
    case psLastName: return "LastName";
    case psSrcPatientID: return "SrcPatientID";
    case psStatusIndex: return "StatusIndex";
    case psBirthDate: return "CONVERT(VARCHAR, DateOfBirth, 120)";
    case psChangedTime: return "CONVERT(VARCHAR, ChangedTime, 120)";
    default: return "";
    }
}

// The key a patient list is split at, in the form its sort column compares with.
std::pair<std::string, odbc::TOdbcParam> PatientSortKey(int32_t SortBy, const TPatientListKey& Key)
{
    switch (SortBy) {
    case psPatientID: return {":SortKey", IntToIdKey30(Key.Number)};
    case psPatientLink: return {":SortKey", MsSqlPatientKey(Key.Text)};
    case psStatusIndex: return {":SortKey", MsSqlInteger(Key.Number)};
    case psBirthDate:
    case psChangedTime: return {"CONVERT(VARCHAR, CAST(:SortKey AS datetime), 120)", MsSqlDateTimeOrNull(Key.Date)};
    default: return {":SortKey", MsSqlUnicode(Key.Text)};
    }
}

}  // namespace

// ---- reading ----

std::string TOb3MsSqlDacBaseConnection::GetDbVersion()
{
    return InLevel("GetDbVersion", [&] { return TOb3MsSqlUtils(Session()).GetDbVersion(false); });
}

IntfPtr<IObDbDataSet> TOb3MsSqlDacBaseConnection::ClinicsLoad()
{
    TDbTransactionLevel level(*this, "ClinicsLoad");
    return HandOverDataSet<TOb3MsSqlDacClinicsDataSet>(level, Query("select * from Clinics"));
}

void TOb3MsSqlDacBaseConnection::ClinicLoad(int32_t ClinicID, TDbClinic& Clinic)
{
    InLevel("ClinicLoad", [&] {
        // An ID without a row gives the record empty values.
        IntfPtr<TOb3MsSqlDacClinicsDataSet> rows = MakeIntf<TOb3MsSqlDacClinicsDataSet>(
            *this, false, Query("select * from Clinics where ClinicID=:ClinicID", {{"ClinicID", MsSqlInteger(ClinicID)}}));
        rows->ReadCurrent(Clinic);
    });
}

int32_t TOb3MsSqlDacBaseConnection::GetClinicCount()
{
    return InLevel("GetClinicCount", [&] { return CountOf(Query("select Count(ClinicID) as Cnt from Clinics"), "Cnt"); });
}

IntfPtr<IObDbDataSet> TOb3MsSqlDacBaseConnection::SelectPatientList(int32_t ClinicID)
{
    TDbTransactionLevel level(*this, "SelectPatientList");
    return HandOverDataSet<TOb3MsSqlDacPatientsDataSet>(
        level, Query(kPatientListColumns, {{"ClinicID", MsSqlInteger(ClinicID)}}), true);
}

bool TOb3MsSqlDacBaseConnection::SelectPatient(int32_t ClinicID, const std::string& PatientID, TDbPatient& Patient,
                                               bool)
{
    return InLevel("SelectPatient", [&] {
        return ReadFirstRow(*MakeIntf<TOb3MsSqlDacPatientsDataSet>(
                                *this, false, false,
                                Query("select * from Patients where ClinicID=:ClinicID and PatientID=:PatientID",
                                      {{"ClinicID", MsSqlInteger(ClinicID)}, {"PatientID", MsSqlPatientKey(PatientID)}})),
                            Patient);
    });
}

bool TOb3MsSqlDacBaseConnection::PatientExists(int32_t ClinicID, const std::string& PatientID)
{
    return InLevel("PatientExists", [&] {
        return !Query("select PatientID from Patients where ClinicID=:ClinicID and PatientID=:PatientID",
                      {{"ClinicID", MsSqlInteger(ClinicID)}, {"PatientID", MsSqlPatientKey(PatientID)}})
                    .Rows.empty();
    });
}

bool TOb3MsSqlDacBaseConnection::ClinicExists(int32_t ClinicID)
{
    return InLevel("ClinicExists", [&] {
        return !Query("select ClinicID from Clinics where ClinicID=:ClinicID", {{"ClinicID", MsSqlInteger(ClinicID)}})
                    .Rows.empty();
    });
}

IntfPtr<IObDbDataSet> TOb3MsSqlDacBaseConnection::SelectPatientListEx(int32_t ClinicID, int32_t SortBy,
                                                                     bool Ascending)
{
    std::string sql = kPatientListExColumns;
    if (const std::string column = PatientSortColumn(SortBy); !column.empty())
        sql += " ORDER BY " + column + (Ascending ? " ASC" : " DESC");
    TDbTransactionLevel level(*this, "SelectPatientListEx");
    return HandOverDataSet<TOb3MsSqlDacPatientsDataSet>(level, Query(sql, {{"ClinicID", MsSqlInteger(ClinicID)}}),
                                                        true);
}

IntfPtr<IObDbDataSet> TOb3MsSqlDacBaseConnection::SelectPatientListFrom(int32_t ClinicID, int32_t SortBy,
                                                                       const TPatientListKey& Key, bool Below)
{
    const std::string column = PatientSortColumn(SortBy);
    if (column.empty()) return nullptr;
    const auto [key, value] = PatientSortKey(SortBy, Key);
    // Nulls come first in the ascending list, so they lie below every key.
    const std::string sql = std::string(kPatientListExColumns) +
                            (Below ? " and (" + column + " < " + key + " or " + column + " is null) ORDER BY " +
                                         column + " DESC"
                                   : " and " + column + " >= " + key + " ORDER BY " + column + " ASC");
    TDbTransactionLevel level(*this, "SelectPatientListFrom");
    return HandOverDataSet<TOb3MsSqlDacPatientsDataSet>(
        level, Query(sql, {{"ClinicID", MsSqlInteger(ClinicID)}, {"SortKey", value}}), true);
}

void TOb3MsSqlDacBaseConnection::FindPatients(int32_t ClinicID, std::unique_ptr<TPatientsSelectFilter> Filter,
                                              IntfPtr<IObDbDataSet>& Patients)
{
    Patients = nullptr;
    TDbTransactionLevel level(*this, "FindPatients");
    std::string sql = "select * from Patients where ClinicID=:ClinicID";
    TMsSqlParams params{{"ClinicID", MsSqlInteger(ClinicID)}};
    if (Filter) {
        if (Filter->GetCount() == 0) {
            level.Commit();
            return;
        }
        if (Filter->GetCount() == 1) {
            sql += " and PatientID=:PatientID";
            params.emplace_back("PatientID", MsSqlPatientKey(Filter->GetPatientID(0)));
        } else {
            std::string set;
            for (int32_t i = 0; i < Filter->GetCount(); ++i) {
                const std::string name = Format("PatientID%d", i);
                set += (i == 0 ? ":" : ",:") + name;
                params.emplace_back(name, MsSqlPatientKey(Filter->GetPatientID(i)));
            }
            sql += " and PatientID in (" + set + ")";
        }
    }
    // One patient with the whole record, else the list columns.
    const bool listMode = !Filter || Filter->GetCount() != 1;
    Patients = HandOverDataSet<TOb3MsSqlDacPatientsDataSet>(level, Query(sql, params), listMode);
}

bool TOb3MsSqlDacBaseConnection::LocateClinic(const std::string& ClinicName, const std::string& Description,
                                             TDbClinic& Clinic)
{
    return InLevel("LocateClinic", [&] {
        return ReadFirstRow(*MakeIntf<TOb3MsSqlDacClinicsDataSet>(
                                *this, false,
                                Query("select * from Clinics  where ClinicName=:ClinicName and Description=:Description",
                                      {{"ClinicName", MsSqlUnicode(ClinicName)},
                                       {"Description", MsSqlUnicode(Description)}})),
                            Clinic);
    });
}

bool TOb3MsSqlDacBaseConnection::LocateClinicByLocID(int32_t ClinicLocID, TDbClinic& Clinic)
{
    return InLevel("LocateClinicByLocID", [&] {
        return ReadFirstRow(*MakeIntf<TOb3MsSqlDacClinicsDataSet>(
                                *this, false,
                                Query("select * from Clinics  where ClinicLocID=:ClinicLocID",
                                      {{"ClinicLocID", MsSqlInteger(ClinicLocID)}})),
                            Clinic);
    });
}

int32_t TOb3MsSqlDacBaseConnection::ClinicPatientCount(int32_t ClinicID)
{
    return InLevel("ClinicPatientCount", [&] {
        return CountOf(Query("select Count(PatientID) as PatientCount from Patients where  ClinicID=:ClinicID",
                             {{"ClinicID", MsSqlInteger(ClinicID)}}),
                       "PatientCount");
    });
}

int32_t TOb3MsSqlDacBaseConnection::PatientImageCount(int32_t ClinicID, const std::string& PatientID)
{
    return InLevel("PatientImageCount", [&] {
        return CountOf(Query("select Count(ImageID) as ImageCount from ImageInfo  where ClinicID=:ClinicID and "
                             "PatientID=:PatientID  and IsNull(ImageDeleted,0)=0",
                             {{"ClinicID", MsSqlInteger(ClinicID)}, {"PatientID", MsSqlPatientKey(PatientID)}}),
                       "ImageCount");
    });
}

int32_t TOb3MsSqlDacBaseConnection::ClinicImageCount(int32_t ClinicID)
{
    return InLevel("ClinicImageCount", [&] {
        return CountOf(Query("select Count(ImageID) as ImageCount from ImageInfo where  ClinicID=:ClinicID",
                             {{"ClinicID", MsSqlInteger(ClinicID)}}),
                       "ImageCount");
    });
}

void TOb3MsSqlDacBaseConnection::ClinicPocketIndexRangeCounts(int32_t ClinicID, int32_t FirstIndex, int32_t LastIndex,
                                                              int32_t& PatientCount, int32_t& ImageCount)
{
    PatientCount = 0;
    ImageCount = 0;
    InLevel("ClinicPocketIndexRangeCounts", [&] {
        const odbc::TOdbcRows rows =
            Query("select Count(ImageID) as ImageCount, Count(DISTINCT PatientID) as PatientCount from ImageInfo "
                  "where  ClinicID=:ClinicID and PocketIndex>=:FirstIndex and PocketIndex<=:LastIndex",
                  {{"ClinicID", MsSqlInteger(ClinicID)},
                   {"FirstIndex", MsSqlInteger(FirstIndex)},
                   {"LastIndex", MsSqlInteger(LastIndex)}});
        ImageCount = CountOf(rows, "ImageCount");
        PatientCount = CountOf(rows, "PatientCount");
    });
}

// ---- clinics ----

void TOb3MsSqlDacBaseConnection::InsertClinic(TDbClinic& Clinic, bool NewID, int32_t& ClinicID)
{
    ClinicID = 0;
    InLevel("InsertClinic", [&] {
        int32_t id = Clinic.Data()->ClinicID;
        if (NewID) {
            const odbc::TOdbcValue max = Query("Select Max(ClinicID) as maxid from Clinics").FirstValue("maxid");
            id = max ? StrToIntDef(*max, 0) + 1 : 1;
        }
        TMsSqlParams params = ClinicParams(Clinic, true);
        params.front().second = MsSqlInteger(id);
        Execute("insert into Clinics (ClinicID,ClinicName,Description,Street,City,Zip,Country,Telephone,Fax,Email,"
                "PatientCounter,TransportLog,LocalDbPath,LocalFDbPath,ClinicLocID,ClinicLocList) values (:ClinicID,"
                ":ClinicName,:Description,:Street,:City,:Zip,:Country,:Telephone,:Fax,:Email,:PatientCounter,"
                ":TransportLog,:LocalDbPath,:LocalFDbPath,:ClinicLocID,:ClinicLocList)",
                params);
        ClinicID = id;
    });
}

void TOb3MsSqlDacBaseConnection::UpdateClinic(TDbClinic& Clinic)
{
    InLevel("UpdateClinic", [&] {
        Execute("update Clinics set ClinicName=:ClinicName,Description=:Description,Street=:Street,City=:City,"
                "Zip=:Zip,Country=:Country,Telephone=:Telephone,Fax=:Fax,Email=:Email,TransportLog=:TransportLog,"
                "LocalDbPath=:LocalDbPath,LocalFDbPath=:LocalFDbPath,ClinicLocID=:ClinicLocID,"
                "ClinicLocList=:ClinicLocList where ClinicID=:ClinicID",
                ClinicParams(Clinic, false));
    });
}

void TOb3MsSqlDacBaseConnection::UpdateClinicID(int32_t OrgClinicID, int32_t NewClinicID)
{
    InLevel("UpdateClinicID", [&] {
        Execute("update Clinics set ClinicID=:NewClinicID where ClinicID=:OrgClinicID",
                {{"NewClinicID", MsSqlInteger(NewClinicID)}, {"OrgClinicID", MsSqlInteger(OrgClinicID)}});
    });
}

void TOb3MsSqlDacBaseConnection::DeleteClinic(int32_t ClinicID)
{
    InLevel("DeleteClinic", [&] {
        const TMsSqlParams params{{"ClinicID", MsSqlInteger(ClinicID)}};
        const int32_t patients =
            CountOf(Query("select count(ClinicID) as PatCnt from Patients where ClinicID=:ClinicID", params), "PatCnt");
        if (patients > 0) throw EObDbException(Format("Clinic %d has %d patients, can't delete", ClinicID, patients));
        // The batch answers the rows it removed; without the delete's own count that answer is its
        // first result.
        const odbc::TOdbcRows removed = Query(
            "SET NOCOUNT ON; delete from Clinics where ClinicID=:ClinicID; select @@ROWCOUNT as Removed; SET NOCOUNT OFF",
            params);
        if (CountOf(removed, "Removed") == 0) throw EObDbException(Format("Clinic %d not found", ClinicID));
    });
}

// ---- patients ----

void TOb3MsSqlDacBaseConnection::InsertPatient(TDbPatient& Patient, uint8_t Options, std::string& PatientID,
                                               int32_t& PhotoDb)
{
    PatientID.clear();
    PhotoDb = 0;
    InLevel("InsertPatient", [&] {
        const int32_t clinic = Patient.Data().DentistID;
        auto used = [&](const std::string& Key) {
            return !Query("Select FirstName, LastName from Patients where ClinicID=:ClinicID and PatientID=:PatientID",
                          {{"ClinicID", MsSqlInteger(clinic)}, {"PatientID", Key}})
                        .Rows.empty();
        };
        std::string key;
        if (Options & ipoBackendSuppliesID) {
            // Numbers the counter does not know to be taken (an import) are passed over.
            do {
                const odbc::TOdbcValue next =
                    Query("EXEC GetNextPatientId :ClinicID", {{"ClinicID", MsSqlInteger(clinic)}})
                        .FirstValue("NextPatientID");
                if (!next) throw EObDbException("Failed to generate new PatientID");
                key = IntToIdKey30(StrToInt(*next));
            } while (used(key));
        } else {
            key = MsSqlPatientKey(Patient.Data().PatientID);
            if (used(key)) {
                std::string caption;
                FormatPatientCaptionByRights(UnpadIdKey(key), Patient.Data().FirstName, Patient.Data().LastName,
                                             caption, 0);
                throw EObDbException(
                    Format("Patient ID \"%s\" is already used for patient \"%s\"", UnpadIdKey(key), caption));
            }
        }
        Execute("insert into Patients (ClinicID,PatientID,SrcPatientID,SsnNumber,FirstName,LastName,  "
                "Street,City,Zip,Country,Telephone,Fax,Email,  DateOfBirth,Gender,ExtData,Notes,Diagnose,ExtraFields,  "
                "CreatedTime,ChangedTime,ImageCounter,NameSortField,OrderNumber,  StatusMask,StatusIndex) values "
                "(:ClinicID,:PatientID,:SrcPatientID,:SsnNumber,:FirstName,:LastName,  :Street,:City,:Zip,:Country,"
                ":Telephone,:Fax,:Email,  :DateOfBirth,:Gender,:ExtData,:Notes,:Diagnose,:ExtraFields,  :CreatedTime,"
                ":ChangedTime,:ImageCounter,:NameSortField,:OrderNumber,  :StatusMask,:StatusIndex)",
                PatientParams(*this, Patient, key, true));
        PatientID = key;
    });
}

void TOb3MsSqlDacBaseConnection::UpdatePatient(TDbPatient& Patient, uint8_t, bool Touch)
{
    InLevel("UpdatePatient", [&] {
        if (Touch) Patient.Data().ChangedDate = Now();
        Execute("update Patients set SrcPatientID=:SrcPatientID,  SsnNumber=:SsnNumber,FirstName=:FirstName,"
                "LastName=:LastName,  Street=:Street,City=:City,Zip=:Zip,Country=:Country,  Telephone=:Telephone,"
                "Fax=:Fax,Email=:Email,DateOfBirth=:DateOfBirth,  Gender=:Gender,ExtData=:ExtData,Notes=:Notes,"
                "Diagnose=:Diagnose,  ExtraFields=:ExtraFields,CreatedTime=:CreatedTime,ChangedTime=:ChangedTime,  "
                "NameSortField=:NameSortField,OrderNumber=:OrderNumber,  StatusMask=:StatusMask,"
                "StatusIndex=:StatusIndex where ClinicID=:ClinicID and PatientID=:PatientID",
                PatientParams(*this, Patient, MsSqlPatientKey(Patient.Data().PatientID), false));
    });
}

void TOb3MsSqlDacBaseConnection::UpdatePatientChangedDate(int32_t ClinicID, const std::string& PatientID)
{
    InLevel("UpdatePatientChangedDate", [&] {
        Execute("update Patients set ChangedTime=:ChangedTime where ClinicID=:ClinicID and PatientID=:PatientID",
                {{"ChangedTime", MsSqlDateTimeOrNull(Now())},
                 {"ClinicID", MsSqlInteger(ClinicID)},
                 {"PatientID", MsSqlPatientKey(PatientID)}});
    });
}

void TOb3MsSqlDacBaseConnection::DeletePatient(int32_t ClinicID, const std::string& PatientID, const std::string&)
{
    InLevel("DeletePatient", [&] {
        const TMsSqlParams params{{"ClinicID", MsSqlInteger(ClinicID)}, {"PatientID", MsSqlPatientKey(PatientID)}};
        Execute("delete from Patients where ClinicID=:ClinicID and PatientID=:PatientID", params);
        Execute("delete from ImageInfo where ClinicID=:ClinicID and PatientID=:PatientID", params);
        Execute("delete from ImageBitmaps where ClinicID=:ClinicID and PatientID=:PatientID", params);
    });
}

void TOb3MsSqlDacBaseConnection::UpdatePatientID(int32_t ClinicID, const std::string& OrgPatientID,
                                                 const std::string& NewPatientID)
{
    InLevel("UpdatePatientID", [&] {
        const TMsSqlParams params{{"ClinicID", MsSqlInteger(ClinicID)},
                                  {"OrgPatientID", MsSqlPatientKey(OrgPatientID)},
                                  {"NewPatientID", MsSqlPatientKey(NewPatientID)}};
        for (const char* table : {"Patients", "ImageInfo", "ImageBitmaps"})
            Execute(Format("update %s set PatientID=:NewPatientID where ClinicID=:ClinicID and PatientID=:OrgPatientID",
                           table),
                    params);
        Execute("update WorkstationPatients set CurPatientID=:NewPatientID where CurDentistID=:ClinicID and "
                "CurPatientID=:OrgPatientID",
                params);
    });
}

// ---- replication ----

void TOb3MsSqlDacBaseConnection::Replication_GetPatientList(int32_t ClinicID, TReplicationV1PatientInfoSmallList& List)
{
    InLevel("Replication_GetPatientList", [&] {
        IntfPtr<TOb3MsSqlDacPatientsDataSet> rows = MakeIntf<TOb3MsSqlDacPatientsDataSet>(
            *this, false, true, Query("select * from Patients where ClinicID=:ClinicID", {{"ClinicID", MsSqlInteger(ClinicID)}}));
        for (; !rows->Eof(); rows->Next()) {
            TDbPatient patient;
            rows->ReadCurrent(patient);
            AddReplicationPatientInfo(List, UnpadIdKey(patient.Data().PatientID), patient.Data().ChangedDate);
        }
    });
}

void TOb3MsSqlDacBaseConnection::Replication_GetPatientInfo(int32_t ClinicID, const std::string& PatientID,
                                                            TReplicationV1PatientInfo& Info)
{
    InLevel("Replication_GetPatientInfo", [&] {
        Info.PatientExists = SelectPatient(ClinicID, PatientID, Info.Patient, false);
        if (!Info.PatientExists) return;
        const TMsSqlParams patient{{"ClinicID", MsSqlInteger(ClinicID)}, {"PatientID", MsSqlPatientKey(PatientID)}};
        const odbc::TOdbcRows images =
            Query("select * from ImageInfo where ClinicID=:ClinicID and PatientID=:PatientID", patient);
        const int imageId = images.ColumnIndex("ImageID"), guid = images.ColumnIndex("ImageGuid"),
                  changed = images.ColumnIndex("ChangedTime"), mark = images.ColumnIndex("ImageDeleted");
        std::string deleted;
        std::vector<TReplicationV1ImageInfo*> live;
        for (size_t row = 0; row < images.Rows.size(); ++row) {
            const std::string marked = images.Text(row, mark);
            if (marked == "1" || SameText(marked, "true")) {
                deleted += (deleted.empty() ? "" : ";") + images.Text(row, guid);
                continue;
            }
            live.push_back(&Info.Images.Add(images.Text(row, imageId), 0, images.Text(row, guid),
                                            MsSqlDateTimeOf(images.Text(row, changed))));
        }
        Info.Patient.SetDeletedImagesText(deleted);
        for (TReplicationV1ImageInfo* entry : live) {
            const odbc::TOdbcRows blobs = Query(
                "Select * from ImageBitmaps where ClinicID=:ClinicID and  PatientID=:PatientID and ImageID=:ImageID",
                {patient[0], patient[1], {"ImageID", entry->ImageId}});
            const int index = blobs.ColumnIndex("ImageIndex"), blobGuid = blobs.ColumnIndex("ImageGuid"),
                      bitmap = blobs.ColumnIndex("Bitmap");
            for (size_t row = 0; row < blobs.Rows.size(); ++row) {
                const std::string kind = blobs.Text(row, index);
                if (kind == "0") entry->ImageGuid = blobs.Text(row, blobGuid);
                if (kind == "1" || kind == "2")
                    entry->Checksum = MainImageChecksum(ClinicID, PatientID, entry->ImageId, blobs.Text(row, blobGuid),
                                                        blobs.Text(row, bitmap));
            }
        }
    });
}

uint32_t TOb3MsSqlDacBaseConnection::MainImageChecksum(int32_t, const std::string&, const std::string&,
                                                       const std::string&, const std::string& Stored)
{
    return Stored.empty() ? 0 : ReplicationImageChecksum(Stored);
}

void TOb3MsSqlDacBaseConnection::Replication_UpdatePatient(TDbPatient& Patient, bool Touch)
{
    Patient.Data().PatientID = PadIdKey30(Patient.Data().PatientSrcID);
    UpdatePatient(Patient, 0, Touch);
}

}  // namespace orbenta
