// Workstations of the Firebird backend and the patients last opened on each.
#include <memory>
#include <string>

#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/Format.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"
#include "storage/firebird/Ob3FirebirdUtils.h"
#include "storage/firebird/datasets/FbServiceDataSets.h"

namespace orbenta {

namespace {

// Only builds the exception, and the callers throw it. For ID 7 the message reads "Workstation 7
// not found".
EObDbException MissingWorkstation(int32_t WorkstationID)
{
    return EObDbException(Format("Workstation %d not found", WorkstationID));
}

// Shared by insert and update, so both statements must use these two placeholder names. The ID is
// not bound here: on insert the database assigns it, and the update binds it itself.
void BindWorkstation(fb::TFbQuery& Query, const TDbWorkstation& Workstation)
{
    SetText(Query, "WorkstationName", Workstation.WorkstationName);
    SetText(Query, "Description", Workstation.Description);
}

// The entries carry their patient's clinic, which the entry table does not hold.
constexpr const char* WorkstationPatientsSql =
    "select WP.*,P.\"CLINICID\" from \"WORKSTATIONPATIENT\" as WP  left join \"PATIENT\" as P on "
    "P.\"PATIENTID\"=WP.\"CURPATIENTID\" where \"WORKSTATIONID\"=:WorkstationID";

}  // namespace

void TOb3FirebirdBaseConnection::SelectWorkstations(IntfPtr<IObDbDataSet>& Workstations)
{
    Workstations = nullptr;
    TDbTransactionLevel level(*this, "SelectWorkstations");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("select * from \"WORKSTATION\"");
    Workstations = OpenDataSet<TOb3DbFbWorkstations>(level, std::move(query));
}

// A missing workstation is an error here and throws, whereas SelectWorkstationPatient answers
// false for a missing entry.
void TOb3FirebirdBaseConnection::SelectWorkstation(int32_t WorkstationID, TDbWorkstation& Workstation)
{
    InLevel("SelectWorkstation", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select * from \"WORKSTATION\" where \"WORKSTATIONID\"=:WorkstationID");
        query->SetInteger("WorkstationID", WorkstationID);
        query->Open();
        // Checked before the query is given away, as ReadCurrent needs a row to read from.
        if (query->Eof()) throw MissingWorkstation(WorkstationID);
        IntfPtr<IObDbDataSet> rows = MakeIntf<TOb3DbFbWorkstations>(*this, std::move(query));
        rows->ReadCurrent(Workstation);
    });
}

void TOb3FirebirdBaseConnection::InsertWorkstation(TDbWorkstation& Workstation, int32_t& WorkstationID)
{
    // Set first, so that a failed insert leaves 0 and not an old ID. The new ID is returned only
    // through this parameter; the record's own WorkstationID is not changed.
    WorkstationID = 0;
    InLevel("InsertWorkstation", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // RETURNING makes the generated ID available on the same query right after Execute,
        // without a second select that could meet another user's row.
        query->SetSQL("insert into \"WORKSTATION\" (\"WORKSTATIONNAME\",\"DESCRIPTION\") values "
                      "(:WorkstationName,:Description) RETURNING \"WORKSTATIONID\"");
        BindWorkstation(*query, Workstation);
        query->Execute();
        WorkstationID = static_cast<int32_t>(query->AsInteger(query->FieldByName("WORKSTATIONID")));
    });
}

void TOb3FirebirdBaseConnection::UpdateWorkstation(TDbWorkstation& Workstation)
{
    InLevel("UpdateWorkstation", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("Update \"WORKSTATION\" Set \"WORKSTATIONNAME\"=:WorkstationName, \"DESCRIPTION\"=:Description "
                      "where \"WORKSTATIONID\"=:WorkstationID");
        BindWorkstation(*query, Workstation);
        query->SetInteger("WorkstationID", Workstation.WorkstationID);
        query->Execute();
        // Firebird counts the rows that the where clause met, even if the new values equal the old
        // ones, so 0 means that there is no workstation with this ID.
        if (query->RowsAffected() == 0) throw MissingWorkstation(Workstation.WorkstationID);
    });
}

void TOb3FirebirdBaseConnection::DeleteWorkstation(int32_t WorkstationID)
{
    InLevel("DeleteWorkstation", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // Unlike the update, deleting an ID that does not exist passes without an error.
        query->SetSQL("Delete from \"WORKSTATION\"  where \"WORKSTATIONID\"=:WorkstationID");
        query->SetInteger("WorkstationID", WorkstationID);
        query->Execute();
    });
}

bool TOb3FirebirdBaseConnection::SelectWorkstationPatient(int32_t WorkstationID, TDbWorkstationPatient& Entry,
                                                          TDateTime TimeStamp)
{
    return InLevel("SelectWorkstationPatient", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // The shared select ends inside its where clause, which is why a further condition can
        // simply be appended with "and". The time stamp must equal the stored one exactly, so it
        // should come from an entry read before.
        query->SetSQL(std::string(WorkstationPatientsSql) + " and \"WKTIMESTAMP\"=:TimeStamp");
        query->SetInteger("WorkstationID", WorkstationID);
        query->SetDateTime("TimeStamp", TimeStamp);
        query->Open();
        if (query->Eof()) return false;
        IntfPtr<IObDbDataSet> rows = MakeIntf<TOb3DbFbWorkstationPatients>(*this, std::move(query));
        rows->ReadCurrent(Entry);
        return true;
    });
}

// Keeps a limited list of recently opened patients per workstation. An entry with the same patient
// and description only gets a new time; otherwise a new row is added while there is room, and the
// oldest row is overwritten when there is none. The unnamed number parameter is not used.
void TOb3FirebirdBaseConnection::SetWorkstationPatient(const std::string& WorkstationName, int32_t,
                                                       const std::string& PatientID, const std::string& PatientDesc,
                                                       int32_t MaxEntries)
{
    if (WorkstationName.empty()) return;
    InLevel("SetWorkstationPatient", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("Select \"WORKSTATIONID\" from \"WORKSTATION\" where  \"WORKSTATIONNAME\"=:WorkstationName");
        SetText(*query, "WorkstationName", WorkstationName);
        query->Open();
        // A name that is not registered is ignored silently: no workstation is created and nothing
        // is stored.
        if (query->Eof()) return;
        // Copied out now, because the query gets other SQL below and this row is then gone.
        const int64_t workstationID = query->AsInteger(0);
        // The plain number in every statement: a padded ID text would not convert to the column.
        const int64_t patientID = PatientKey(PatientID);
        const TDateTime now = Now();
        // Every statement that calls this must contain all three placeholders, and the call must
        // come after SetSQL, since the values belong to the statement that is set at that moment.
        // The count further down has one placeholder only and therefore binds it directly.
        auto bindEntry = [&] {
            query->SetInteger("WorkstationID", workstationID);
            query->SetInteger("CurPatientID", patientID);
            SetText(*query, "CurPatientDesc", PatientDesc);
        };

        // The description is part of the match, so the same patient under a changed description
        // counts as a different entry.
        query->SetSQL("Select \"WKTIMESTAMP\" from \"WORKSTATIONPATIENT\" where  \"WORKSTATIONID\"=:WorkstationID "
                      "and  \"CURPATIENTID\"=:CurPatientID and \"CURPATIENTDESC\"=:CurPatientDesc");
        bindEntry();
        query->Open();
        if (!query->Eof()) {
            // Kept as a local value for the same reason as the workstation ID: the next SetSQL
            // replaces the result it was read from.
            const TDateTime found = query->AsDateTime(0);
            // The old time in the where clause limits the change to the entry just found, should
            // the patient have more than one with this description.
            query->SetSQL("Update \"WORKSTATIONPATIENT\"  Set \"WKTIMESTAMP\"=:NewTimeStamp where "
                          "\"WORKSTATIONID\"=:WorkstationID and \"WKTIMESTAMP\"=:OrgTimeStamp and "
                          "\"CURPATIENTID\"=:CurPatientID and \"CURPATIENTDESC\"=:CurPatientDesc");
            bindEntry();
            query->SetDateTime("OrgTimeStamp", found);
            query->SetDateTime("NewTimeStamp", now);
            query->Execute();
            return;
        }

        // An aggregate without grouping gives one row even for an empty table, so no Eof test is
        // needed. Count and oldest time come from one statement and thus describe the same rows.
        query->SetSQL("Select Count(\"WKTIMESTAMP\") as \"CNT\", MIN(\"WKTIMESTAMP\") as \"OLDESTDT\"  from "
                      "\"WORKSTATIONPATIENT\" where  \"WORKSTATIONID\"=:WorkstationID");
        query->SetInteger("WorkstationID", workstationID);
        query->Open();
        const int64_t count = query->AsInteger(query->FieldByName("CNT"));
        const TDateTime oldest = query->AsDateTime(query->FieldByName("OLDESTDT"));
        // With MaxEntries 5, a workstation with 4 entries gets a fifth row; with 5 it keeps 5 and
        // the oldest is reused. If the limit is lowered later, the surplus rows are not removed,
        // as each call replaces one entry at most.
        if (count < MaxEntries) {
            query->SetSQL("Insert into \"WORKSTATIONPATIENT\"  (\"WORKSTATIONID\",\"WKTIMESTAMP\",\"CURPATIENTID\",  "
                          "\"CURPATIENTDESC\")  values(:WorkstationID,:TimeStamp,:CurPatientID,  :CurPatientDesc)");
            bindEntry();
            query->SetDateTime("TimeStamp", now);
        } else {
            // The oldest entry becomes the new one: time, patient and description are all
            // replaced, and its former time serves to find it.
            query->SetSQL("Update \"WORKSTATIONPATIENT\"  Set \"WKTIMESTAMP\"=:NewTimeStamp,  "
                          "\"CURPATIENTID\"=:CurPatientID,\"CURPATIENTDESC\"=:CurPatientDesc  where "
                          "\"WORKSTATIONID\"=:WorkstationID and \"WKTIMESTAMP\"=:OrgTimeStamp");
            bindEntry();
            query->SetDateTime("NewTimeStamp", now);
            query->SetDateTime("OrgTimeStamp", oldest);
        }
        // Runs whichever of the two statements was chosen above; each branch has bound all its
        // values by then.
        query->Execute();
    });
}

void TOb3FirebirdBaseConnection::SelectWorkstationPatients(int32_t WorkstationID, IntfPtr<IObDbDataSet>& Entries)
{
    Entries = nullptr;
    TDbTransactionLevel level(*this, "SelectWorkstationPatients");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    // Newest first, so the patient opened last heads the list.
    query->SetSQL(std::string(WorkstationPatientsSql) + " order by \"WKTIMESTAMP\" Desc");
    query->SetInteger("WorkstationID", WorkstationID);
    Entries = OpenDataSet<TOb3DbFbWorkstationPatients>(level, std::move(query));
}

}  // namespace orbenta
