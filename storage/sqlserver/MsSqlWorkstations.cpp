// Workstations of the SQL Server backend and the patients last opened on each.
#include <initializer_list>
#include <string>
#include <utility>

#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/sqlserver/MsSqlBindings.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/datasets/MsSqlDataSets.h"

namespace orbenta {

// Keeps the workstation records and, for each workstation, a list of the patients opened there,
// sorted by time. Callers manage workstations by ID, but a patient is recorded by workstation
// name, which is first looked up. Recording either renews the time of an existing entry, adds one,
// or overwrites the oldest once the list is full. The time stamp together with the workstation ID
// serves to find an entry again, which is why stored stamps are sent back in the server's own
// form.
void TOb3MsSqlDacBaseConnection::SelectWorkstations(IntfPtr<IObDbDataSet>& Workstations)
{
    Workstations = nullptr;
    TDbTransactionLevel level(*this, "SelectWorkstations");
    Workstations = HandOverDataSet<TOb3MsSqlDacWorkstationsDataSet>(level, Query("select * from Workstations"));
}

void TOb3MsSqlDacBaseConnection::SelectWorkstation(int32_t WorkstationID, TDbWorkstation& Workstation)
{
    InLevel("SelectWorkstation", [&] {
        IntfPtr<IObDbDataSet> rows = MakeIntf<TOb3MsSqlDacWorkstationsDataSet>(
            *this, false,
            Query("select * from Workstations where WorkstationID=:WorkstationID",
                  {{"WorkstationID", MsSqlInteger(WorkstationID)}}));
        // A missing workstation raises an exception, while a missing patient entry in
        // SelectWorkstationPatient is only reported as false.
        if (rows->Eof()) throw EObDbException(Format("Workstation %d not found", WorkstationID));
        rows->ReadCurrent(Workstation);
    });
}

void TOb3MsSqlDacBaseConnection::InsertWorkstation(TDbWorkstation& Workstation, int32_t& WorkstationID)
{
    // Set to 0 before the insert, so that the caller does not keep an old ID if it fails.
    WorkstationID = 0;
    WorkstationID = InLevel("InsertWorkstation", [&] {
        // The new ID is returned only through the parameter; the Workstation record itself is not
        // changed.
        return MsSqlInsertReturningID(
            *this, "insert into Workstations (WorkstationName,Description) values (:WorkstationName,:Description)",
            "Workstations", "WorkstationID",
            {{"WorkstationName", Workstation.WorkstationName}, {"Description", Workstation.Description}});
    });
}

void TOb3MsSqlDacBaseConnection::UpdateWorkstation(TDbWorkstation& Workstation)
{
    InLevel("UpdateWorkstation", [&] {
        // Name and description are both overwritten, so the caller must fill in both even to
        // change one.
        Execute("Update Workstations Set WorkstationName=:WorkstationName, Description=:Description where "
                "WorkstationID=:WorkstationID",
                {{"WorkstationName", Workstation.WorkstationName},
                 {"Description", Workstation.Description},
                 {"WorkstationID", MsSqlInteger(Workstation.WorkstationID)}});
    });
}

void TOb3MsSqlDacBaseConnection::DeleteWorkstation(int32_t WorkstationID)
{
    InLevel("DeleteWorkstation", [&] {
        const TMsSqlParams id{{"WorkstationID", MsSqlInteger(WorkstationID)}};
        Execute("Delete from Workstations  where WorkstationID=:WorkstationID", id);
        // The patient entries belong to the workstation and are deleted in the same level;
        // otherwise they would stay under an ID that no longer exists.
        Execute("Delete from WorkstationPatients  where WorkstationID=:WorkstationID", id);
    });
}

bool TOb3MsSqlDacBaseConnection::SelectWorkstationPatient(int32_t WorkstationID, TDbWorkstationPatient& Entry,
                                                          TDateTime TimeStamp)
{
    return InLevel("SelectWorkstationPatient", [&] {
        IntfPtr<IObDbDataSet> rows = MakeIntf<TOb3MsSqlDacWorkstationPatientsDataSet>(
            *this, false,
            Query("select * from WorkstationPatients where WorkstationID=:WorkstationID and TimeStamp=:TimeStamp",
                  {{"WorkstationID", MsSqlInteger(WorkstationID)}, {"TimeStamp", MsSqlDateTimeOrNull(TimeStamp)}}));
        // Without a matching row Entry keeps its former content, so callers have to look at the
        // result first.
        if (rows->Eof()) return false;
        rows->ReadCurrent(Entry);
        return true;
    });
}

void TOb3MsSqlDacBaseConnection::SetWorkstationPatient(const std::string& WorkstationName, int32_t ClinicID,
                                                       const std::string& PatientID, const std::string& PatientDesc,
                                                       int32_t MaxEntries)
{
    if (WorkstationName.empty()) return;
    InLevel("SetWorkstationPatient", [&] {
        const odbc::TOdbcValue workstation =
            Query("Select WorkstationID from Workstations where  WorkstationName=:WorkstationName",
                  {{"WorkstationName", WorkstationName}})
                .FirstValue("WorkstationID");
        // An unknown name is not an error and creates no workstation: the patient is simply not
        // recorded.
        if (!workstation) return;
        // WorkstationID has to stay first, since the count below passes entry[0] alone. The
        // clinic's ID goes into the column CurDentistID.
        const TMsSqlParams entry{{"WorkstationID", MsSqlInteger(StrToInt64(*workstation))},
                                 {"CurDentistID", MsSqlInteger(ClinicID)},
                                 {"CurPatientID", PatientID},
                                 {"CurPatientDesc", PatientDesc}};
        // Params is taken by value, so each statement gets its own extended copy and entry stays
        // as built for the next one.
        auto with = [&](TMsSqlParams Params, std::initializer_list<std::pair<std::string, odbc::TOdbcParam>> More) {
            Params.insert(Params.end(), More);
            return Params;
        };
        const odbc::TOdbcParam now = MsSqlDateTimeOrNull(Now());
        // Stored time stamps go back as the server gave them: the key must match to the tick.
        const odbc::TOdbcValue found =
            Query("Select TimeStamp from WorkstationPatients where  WorkstationID=:WorkstationID and  "
                  "CurDentistID=:CurDentistID and  CurPatientID=:CurPatientID and CurPatientDesc=:CurPatientDesc",
                  entry)
                .FirstValue("TimeStamp");
        // Reopening the same patient only moves the entry's time, so it does not appear twice.
        // Clinic, patient ID and description must all match: a patient whose description has
        // changed since counts as a new entry.
        if (found) {
            Execute("Update WorkstationPatients  Set TimeStamp=:NewTimeStamp where WorkstationID=:WorkstationID and "
                    "TimeStamp=:OrgTimeStamp and CurDentistID=:CurDentistID and CurPatientID=:CurPatientID and "
                    "CurPatientDesc=:CurPatientDesc",
                    with(entry, {{"NewTimeStamp", now}, {"OrgTimeStamp", MsSqlStoredDateTime(*found)}}));
            return;
        }
        const odbc::TOdbcRows stored =
            Query("Select Count(TimeStamp) as Cnt, MIN(TimeStamp) as OldestDt  from WorkstationPatients where  "
                  "WorkstationID=:WorkstationID",
                  {entry[0]});
        // An aggregate query returns a row even for a workstation without entries: the count is
        // then 0 and the oldest time null.
        const int32_t count = StrToIntDef(stored.FirstValue("Cnt").value_or("0"), 0);
        const odbc::TOdbcValue oldest = stored.FirstValue("OldestDt");
        // With MaxEntries 10 and 9 rows stored, the tenth is inserted; with 10 stored, the oldest
        // is overwritten instead.
        if (count < MaxEntries) {
            Execute("Insert into WorkstationPatients  (WorkstationID,TimeStamp,CurDentistID,CurPatientID,  "
                    "CurPatientDesc)  values(:WorkstationID,:TimeStamp,:CurDentistID,:CurPatientID,  :CurPatientDesc)",
                    with(entry, {{"TimeStamp", now}}));
        } else {
            // Reusing the oldest row keeps the number of rows constant. A list that is already
            // longer than MaxEntries, say after the limit was lowered, does not shrink here.
            Execute("Update WorkstationPatients  Set TimeStamp=:NewTimeStamp, CurDentistID=:CurDentistID, "
                    "CurPatientID=:CurPatientID,CurPatientDesc=:CurPatientDesc  where WorkstationID=:WorkstationID "
                    "and TimeStamp=:OrgTimeStamp",
                    with(entry, {{"NewTimeStamp", now}, {"OrgTimeStamp", MsSqlStoredDateTime(oldest)}}));
        }
    });
}

void TOb3MsSqlDacBaseConnection::SelectWorkstationPatients(int32_t WorkstationID, IntfPtr<IObDbDataSet>& Entries)
{
    Entries = nullptr;
    TDbTransactionLevel level(*this, "SelectWorkstationPatients");
    // Descending time puts the patient opened last first.
    Entries = HandOverDataSet<TOb3MsSqlDacWorkstationPatientsDataSet>(
        level, Query("select * from WorkstationPatients where WorkstationID=:WorkstationID order by TimeStamp Desc",
                     {{"WorkstationID", MsSqlInteger(WorkstationID)}}));
}

}  // namespace orbenta
