// The X-ray device configuration of the Firebird backend: device connections, device
// combinations with their category rows (which connection serves which device category, kept
// beside the combination's settings text so that the database can drop a deleted connection
// from every combination), button sets with their items, and the assignments of button sets to
// places of use.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/settings/O3DbGlb.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbExceptions.h"
#include "storage/common/XrayDeviceRows.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"
#include "storage/firebird/Ob3FirebirdUtils.h"
#include "storage/firebird/client/FbError.h"
#include "storage/firebird/datasets/FbServiceDataSets.h"

namespace orbenta {

namespace {

// The category rows of the settings, in the order of XrayCategoryKeys.
void InsertCategoryRows(TFirebirdDbConnection& Connection, int32_t CombinationID, const std::string& Settings)
{
    // Created at the first category found, so settings that name no connection cause no statement
    // at all.
    std::unique_ptr<fb::TFbQuery> insert;
    for (const auto& [key, connectionID] : CategoryConnections(Settings)) {
        if (!insert) {
            insert = Connection.NewQuery();
            insert->SetSQL("Insert into \"MXCOMBINATIONCONNECTION\"  (\"COMBINATIONID\",\"MODALITY\","
                           "\"CONNECTIONID\")  Values(:CombinationID,:Modality,:ConnectionID)");
            // Prepared once and then executed per category with new values, which spares the
            // server from parsing the same text again.
            insert->Prepare();
        }
        insert->SetInteger("CombinationID", CombinationID);
        insert->SetString("Modality", key);
        insert->SetInteger("ConnectionID", connectionID);
        insert->Execute();
    }
}

// The set's section "inform" as the category rows say.
std::string SettingsFromCategoryRows(TFirebirdDbConnection& Connection, int32_t CombinationID,
                                     const std::string& Settings)
{
    // Reads the pairs of category and connection from the rows and writes them into the given
    // settings text; the rest of that text comes from the Settings argument and not from the
    // database.
    std::unique_ptr<fb::TFbQuery> rows = Connection.NewQuery();
    rows->SetSQL("select * from \"MXCOMBINATIONCONNECTION\" where \"COMBINATIONID\"=:CombinationID");
    rows->SetInteger("CombinationID", CombinationID);
    rows->Open();
    // The column positions are looked up once, after Open, instead of by name for each row.
    const int modality = rows->FieldByName("MODALITY");
    const int connectionID = rows->FieldByName("CONNECTIONID");
    std::vector<std::pair<std::string, int32_t>> connections;
    for (; !rows->Eof(); rows->Next())
        connections.emplace_back(rows->AsString(modality), static_cast<int32_t>(rows->AsInteger(connectionID)));
    return SettingsWithCategoryConnections(Settings, connections);
}

// The set's four buttons from its item rows through Items (a prepared select of BUTTONINDEX and
// COMBINATIONID by ButtonSetID); rows of other indexes are ignored.
void LoadButtonSetItems(fb::TFbQuery& Items, TDbButtonSet& ButtonSet)
{
    // Runs the prepared select for one set. The same Items query may serve many sets in turn,
    // provided that each run ends with Close.
    Items.SetInteger("ButtonSetID", ButtonSet.ButtonSetID);
    Items.Open();
    // Zero stands for a button without a combination. Such buttons have no item row, so clearing
    // first is what gives them their value and removes what the record held before.
    ButtonSet.Buttons.fill(0);
    for (; !Items.Eof(); Items.Next()) {
        const int64_t index = Items.AsInteger(0);
        // Tested on the signed 64-bit number before the cast, which would turn -1 into a huge
        // index. A row (2, 17) sets Buttons[2] to 17; a row with index 4 is passed over.
        if (index >= 0 && index < static_cast<int64_t>(ButtonSet.Buttons.size()))
            ButtonSet.Buttons[static_cast<size_t>(index)] = static_cast<int32_t>(Items.AsInteger(1));
    }
    // Ends this result, so that the next call can bind another set and open the same statement
    // again.
    Items.Close();
}

// LoadButtonSetItems reads the columns by position, so BUTTONINDEX must stay first and
// COMBINATIONID second.
std::unique_ptr<fb::TFbQuery> ButtonSetItemsQuery(TFirebirdDbConnection& Connection)
{
    std::unique_ptr<fb::TFbQuery> items = Connection.NewQuery();
    items->SetSQL("select \"BUTTONINDEX\",\"COMBINATIONID\" from \"MXBUTTONSETITEM\" where "
                  "\"BUTTONSETID\"=:ButtonSetID");
    items->Prepare();
    return items;
}

// One item row per button with a combination, buttons 0 to 3 in this order.
void InsertButtonSetItems(TFirebirdDbConnection& Connection, int32_t ButtonSetID,
                          const std::array<int32_t, 4>& Buttons)
{
    std::unique_ptr<fb::TFbQuery> insert;
    for (size_t index = 0; index < Buttons.size(); ++index) {
        // Buttons {5, 0, 7, 0} give the two rows (0, 5) and (2, 7). On loading, the missing
        // indexes come back as 0, so the array survives the round trip.
        if (Buttons[index] == 0) continue;
        if (!insert) {
            insert = Connection.NewQuery();
            insert->SetSQL("insert into \"MXBUTTONSETITEM\" (\"BUTTONSETID\",\"BUTTONINDEX\",\"COMBINATIONID\") "
                           "values (:ButtonSetID,:ButtonIndex,:CombinationID)");
            insert->Prepare();
        }
        insert->SetInteger("ButtonSetID", ButtonSetID);
        insert->SetInteger("ButtonIndex", static_cast<int64_t>(index));
        insert->SetInteger("CombinationID", Buttons[index]);
        insert->Execute();
    }
}

// The columns insert and update share; empty IDs and names are null, so that "any" is one value.
void BindAssignment(fb::TFbQuery& Query, const TDbAssignment& Assignment)
{
    // The ID of the assignment is left to the callers: the insert receives it from the database,
    // the update uses it to find its row.
    Query.SetInteger("ButtonSetID", Assignment.ButtonSetID);
    SetStoredTextOrNull(Query, "LocationID", Assignment.LocationID);
    SetStoredTextOrNull(Query, "LocationName", Assignment.LocationName);
    SetStoredTextOrNull(Query, "ComputerID", Assignment.ComputerID);
    SetStoredTextOrNull(Query, "ComputerName", Assignment.ComputerName);
    SetStoredTextOrNull(Query, "ClientID", Assignment.ClientID);
    SetStoredTextOrNull(Query, "ClientName", Assignment.ClientName);
    SetStoredTextOrNull(Query, "UserID", Assignment.UserID);
    SetStoredTextOrNull(Query, "UserName", Assignment.UserName);
    SetStoredTextOrNull(Query, "GroupID", Assignment.GroupID);
    SetStoredTextOrNull(Query, "GroupName", Assignment.GroupName);
}

// One place part of the assignment search: an assignment fits when its part equals the given
// one or names none; without a given part only those that name none fit.
struct TPlaceCondition {
    const char* Column;
    const char* Param;
    // Refers to the caller's string, which must live as long as the condition.
    const std::string& Value;

    // For LOCATIONID with "L1" the text is (a."LOCATIONID"=:LocationID or a."LOCATIONID" is NULL).
    // The brackets are needed because the conditions are joined with "and", which binds tighter
    // than "or".
    std::string Sql() const
    {
        const std::string column = std::string("a.\"") + Column + "\"";
        // This form has no placeholder, so the caller must not bind a value for it.
        if (Value.empty()) return column + " is NULL";
        return "(" + column + "=:" + Param + " or " + column + " is NULL)";
    }
};

}  // namespace

// ---- device connections ----

void TOb3FirebirdBaseConnection::GetDeviceConnections(IntfPtr<IObDbDataSet>& Connections)
{
    // Emptied before anything can fail, so the caller never holds an older dataset after an error.
    // The other methods here that hand out datasets do the same.
    Connections = nullptr;
    TDbTransactionLevel level(*this, "GetDeviceConnections");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("select \"CONNECTIONID\",\"MODULENAME\",\"DEVICEID\",\"DESCRIPTION\",\"LOCATIONID\",\"SETTINGS\" "
                  "from \"MXDEVICECONNECTION\"");
    // The dataset receives the transaction level along with the query, since the rows are read
    // after this method has ended.
    Connections = OpenDataSet<TOb3FbDeviceConnectionsDataSet>(level, std::move(query), TFbDeviceReadMode::All);
}

bool TOb3FirebirdBaseConnection::LoadDeviceConnection(int32_t ConnectionID, TDbDeviceConnection& Connection,
                                                      uint8_t Parts)
{
    return InLevel("LoadDeviceConnection", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select * from \"MXDEVICECONNECTION\" where \"CONNECTIONID\"=:ConnectionID");
        query->SetInteger("ConnectionID", ConnectionID);
        query->Open();
        if (query->Eof()) return false;
        // Parts is cast to the read mode without a check, so the numbers of both must agree. The
        // dataset is a local object here: the one row is read before the lambda ends and nothing
        // stays open for the caller.
        TOb3FbDeviceConnectionsDataSet rows(*this, static_cast<TFbDeviceReadMode>(Parts), std::move(query));
        rows.ReadCurrent(Connection);
        return true;
    });
}

// The database assigns the ID, which is written into the caller's record only after the insert has
// succeeded.
void TOb3FirebirdBaseConnection::InsertDeviceConnection(TDbDeviceConnection& Connection)
{
    InLevel("InsertDeviceConnection", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("insert into \"MXDEVICECONNECTION\" (\"MODULENAME\",\"DEVICEID\",\"DESCRIPTION\","
                      "\"LOCATIONID\",\"SETTINGS\") values (:ModuleName,:DeviceID,:Description,:LocationID,"
                      ":Settings)  RETURNING \"CONNECTIONID\";");
        SetText(*query, "ModuleName", Connection.ModuleName);
        SetText(*query, "DeviceID", Connection.DeviceID);
        SetText(*query, "Description", Connection.Description);
        query->SetString("LocationID", Connection.LocationID());
        SetText(*query, "Settings", Connection.Settings());
        query->Execute();
        Connection.SetConnectionID(static_cast<int32_t>(query->AsInteger(query->FieldByName("CONNECTIONID"))));
    });
}

void TOb3FirebirdBaseConnection::DeleteDeviceConnection(int32_t ConnectionID)
{
    InLevel("DeleteDeviceConnection", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // An ID without a row is not reported as an error.
        query->SetSQL("Delete from \"MXDEVICECONNECTION\"  where \"CONNECTIONID\"=:ConnectionID");
        query->SetInteger("ConnectionID", ConnectionID);
        query->Execute();
    });
}

// Parts decides which columns are written: the header part means description and location, the
// settings part the settings text. Module name and device ID are not among them and keep the
// values they were inserted with.
void TOb3FirebirdBaseConnection::UpdateDeviceConnection(TDbDeviceConnection& Connection, uint8_t Parts)
{
    const TDeviceUpdateParts parts = DeviceUpdateParts(Parts);
    InLevel("UpdateDeviceConnection", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // The list of assignments holds only the chosen parts. For the settings alone it is
        // "SETTINGS"=:Settings, and the description and location in the database remain as they
        // are.
        query->SetSQL("UPDATE \"MXDEVICECONNECTION\" set " +
                      DeviceSetList(parts.Header ? " \"DESCRIPTION\"=:Description,\"LOCATIONID\"=:LocationID" : "",
                              parts.Settings ? "\"SETTINGS\"=:Settings" : "") +
                      " Where \"CONNECTIONID\"=:ConnectionID");
        // The same two flags must guard the binding as guard the text above, because a placeholder
        // exists only when its part was chosen.
        if (parts.Header) {
            SetText(*query, "Description", Connection.Description);
            query->SetString("LocationID", Connection.LocationID());
        }
        if (parts.Settings) SetText(*query, "Settings", Connection.Settings());
        query->SetInteger("ConnectionID", Connection.ConnectionID());
        // Whether a row was met is not checked, so an unknown ID changes nothing and raises no
        // error.
        query->Execute();
    });
}

// ---- device combinations ----

void TOb3FirebirdBaseConnection::GetDeviceCombinations(IntfPtr<IObDbDataSet>& Combinations)
{
    Combinations = nullptr;
    TDbTransactionLevel level(*this, "GetDeviceCombinations");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("select * from \"MXCOMBINATION\"");
    Combinations = OpenDataSet<TOb3FbDeviceCombinationsDataSet>(level, std::move(query), TFbDeviceReadMode::All);
}

// Takes one of two ways. For dpSettingsOnly just the category rows are read and merged into the
// text the record already holds; for other values the combination's own row is loaded through the
// dataset.
bool TOb3FirebirdBaseConnection::LoadDeviceCombination(int32_t CombinationID, TDbDeviceCombination& Combination,
                                                       uint8_t Parts)
{
    return InLevel("LoadDeviceCombination", [&] {
        // Combination.Settings is input as well as output in this branch, so the caller must have
        // filled it before. MXCOMBINATION is not read, and the result is true whether or not
        // category rows were found.
        if (Parts == dpSettingsOnly) {
            Combination.Settings = SettingsFromCategoryRows(*this, CombinationID, Combination.Settings);
            return true;
        }
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select * from \"MXCOMBINATION\" where \"COMBINATIONID\"=:CombinationID");
        query->SetInteger("CombinationID", CombinationID);
        query->Open();
        if (query->Eof()) return false;
        TOb3FbDeviceCombinationsDataSet rows(*this, static_cast<TFbDeviceReadMode>(Parts), std::move(query));
        rows.ReadCurrent(Combination);
        return true;
    });
}

// Stores the combination and its category rows in one level. The category rows need the generated
// ID, so the main row has to be inserted first.
void TOb3FirebirdBaseConnection::InsertDeviceCombination(TDbDeviceCombination& Combination)
{
    InLevel("InsertDeviceCombination", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("insert into \"MXCOMBINATION\" (\"MODULENAME\",\"SETTINGS\") values (:ModuleName,:Settings) "
                      "RETURNING \"COMBINATIONID\";");
        SetText(*query, "ModuleName", Combination.ModuleName);
        SetText(*query, "Settings", Combination.Settings);
        query->Execute();
        const auto id = static_cast<int32_t>(query->AsInteger(query->FieldByName("COMBINATIONID")));
        InsertCategoryRows(*this, id, Combination.Settings);
        // Assigned last: if a category row fails, the exception leaves the caller's record with
        // the ID it had before.
        Combination.CombinationID = id;
    });
}

void TOb3FirebirdBaseConnection::DeleteDeviceCombination(int32_t CombinationID)
{
    InLevel("DeleteDeviceCombination", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // Firebird folds a name without quotes to upper case, so this is the same table as the
        // quoted one in the other statements.
        query->SetSQL("Delete from MXCOMBINATION  where \"COMBINATIONID\"=:CombinationID");
        query->SetInteger("CombinationID", CombinationID);
        query->Execute();
    });
}

// A change of the settings also rewrites the category rows, so that text and rows keep naming the
// same connections. A change of the header alone leaves the rows untouched.
void TOb3FirebirdBaseConnection::UpdateDeviceCombination(TDbDeviceCombination& Combination, uint8_t Parts)
{
    const TDeviceUpdateParts parts = DeviceUpdateParts(Parts);
    InLevel("UpdateDeviceCombination", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("update \"MXCOMBINATION\" set " +
                      DeviceSetList(parts.Header ? " \"MODULENAME\"=:ModuleName" : "",
                              parts.Settings ? "\"SETTINGS\"=:Settings" : "") +
                      " Where \"COMBINATIONID\"=:CombinationID");
        if (parts.Header) SetText(*query, "ModuleName", Combination.ModuleName);
        if (parts.Settings) SetText(*query, "Settings", Combination.Settings);
        query->SetInteger("CombinationID", Combination.CombinationID);
        // The count of changed rows belongs to this statement and has to be read before the query
        // is given the next SQL.
        query->Execute();
        // Rows of an unknown combination would refer to nothing (the database refuses them).
        if (!parts.Settings || query->RowsAffected() == 0) return;
        // All rows are removed and then written anew from the settings text, so a category that
        // the new text no longer names disappears without a comparison of old and new.
        query->SetSQL("Delete from MxCombinationConnection  Where CombinationID=:CombinationID");
        query->SetInteger("CombinationID", Combination.CombinationID);
        query->Execute();
        // Must follow the delete; run before it, the new rows would be removed together with the
        // old ones.
        InsertCategoryRows(*this, Combination.CombinationID, Combination.Settings);
    });
}

// ---- button sets ----

int32_t TOb3FirebirdBaseConnection::GetButtonSets(TDbButtonSets& ButtonSets)
{
    return InLevel("GetButtonSets", [&] {
        // Marks where the new sets begin. With 2 sets already in the list and 3 in the database,
        // items are loaded for indexes 2 to 4 and the result is 5.
        const int32_t first = ButtonSets.GetCount();
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select * from \"MXBUTTONSET\"");
        query->Open();
        TOb3FbButtonSetsDataSet rows(*this, std::move(query));
        for (; !rows.Eof(); rows.Next()) {
            // The list creates the object and takes it back through Add; in between the unique_ptr
            // owns it, so it is freed if reading the row throws.
            std::unique_ptr<TDbButtonSet> set = ButtonSets.CreateItem();
            rows.ReadCurrent(*set);
            ButtonSets.Add(std::move(set));
        }
        // The items are loaded after the walk over the sets, with one prepared query for all of
        // them. Without new sets that query is not even prepared.
        if (ButtonSets.GetCount() > first) {
            std::unique_ptr<fb::TFbQuery> items = ButtonSetItemsQuery(*this);
            for (int32_t index = first; index < ButtonSets.GetCount(); ++index)
                LoadButtonSetItems(*items, ButtonSets.GetItem(index));
        }
        return ButtonSets.GetCount();
    });
}

bool TOb3FirebirdBaseConnection::LoadButtonSet(int32_t ButtonSetID, TDbButtonSet& ButtonSet)
{
    // Cleared before the search, so after a result of false the record is empty and does not show
    // a set loaded earlier.
    ButtonSet.Clear();
    return InLevel("LoadButtonSet", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select * from \"MXBUTTONSET\" where \"BUTTONSETID\"=:ButtonSetID");
        query->SetInteger("ButtonSetID", ButtonSetID);
        query->Open();
        if (query->Eof()) return false;
        TOb3FbButtonSetsDataSet rows(*this, std::move(query));
        rows.ReadCurrent(ButtonSet);
        // The temporary query lives until the end of this full statement, which is long enough for
        // the call that uses it.
        LoadButtonSetItems(*ButtonSetItemsQuery(*this), ButtonSet);
        return true;
    });
}

// The set's row comes first, because the item rows carry its generated ID.
void TOb3FirebirdBaseConnection::InsertButtonSet(TDbButtonSet& ButtonSet)
{
    InLevel("InsertButtonSet", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("insert into \"MXBUTTONSET\" (\"DESCRIPTION\") values (:Description)  RETURNING "
                      "\"BUTTONSETID\";");
        SetText(*query, "Description", ButtonSet.Description);
        query->Execute();
        const auto id = static_cast<int32_t>(query->AsInteger(query->FieldByName("BUTTONSETID")));
        InsertButtonSetItems(*this, id, ButtonSet.Buttons);
        // Only set once all items are stored, so an error on the way leaves the record's ID as it
        // was.
        ButtonSet.ButtonSetID = id;
    });
}

// Items are not compared one by one: the old rows are deleted and the present buttons inserted. A
// button whose combination was set to 0 thereby loses its row.
void TOb3FirebirdBaseConnection::UpdateButtonSet(TDbButtonSet& ButtonSet)
{
    InLevel("UpdateButtonSet", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("update \"MXBUTTONSET\" set  \"DESCRIPTION\"=:Description Where \"BUTTONSETID\"=:ButtonSetID");
        SetText(*query, "Description", ButtonSet.Description);
        query->SetInteger("ButtonSetID", ButtonSet.ButtonSetID);
        // The RowsAffected test below refers to this update, so no other statement may come
        // between them.
        query->Execute();
        // Items of an unknown set would belong to nothing.
        if (query->RowsAffected() == 0) return;
        query->SetSQL("Delete from \"MXBUTTONSETITEM\" Where \"BUTTONSETID\"=:ButtonSetID");
        query->SetInteger("ButtonSetID", ButtonSet.ButtonSetID);
        query->Execute();
        InsertButtonSetItems(*this, ButtonSet.ButtonSetID, ButtonSet.Buttons);
    });
}

void TOb3FirebirdBaseConnection::DeleteButtonSet(int32_t ButtonSetID)
{
    InLevel("DeleteButtonSet", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // One query object runs both statements in turn. SetSQL replaces the text, so the ID is
        // bound again for the second one, which runs even if the first met no row.
        for (const char* sql : {"Delete from \"MXBUTTONSET\"  where \"BUTTONSETID\"=:ButtonSetID",
                                "Delete from \"MXBUTTONSETITEM\"  where \"BUTTONSETID\"=:ButtonSetID"}) {
            query->SetSQL(sql);
            query->SetInteger("ButtonSetID", ButtonSetID);
            query->Execute();
        }
    });
}

// ---- assignments ----

void TOb3FirebirdBaseConnection::GetAssignments(IntfPtr<IObDbDataSet>& Assignments)
{
    Assignments = nullptr;
    TDbTransactionLevel level(*this, "GetAssignments");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("select * from \"MXASSIGNMENT\"");
    Assignments = OpenDataSet<TOb3FbAssignmentsDataSet>(level, std::move(query));
}

// Finds the assignments that fit a place, given by location, computer, client and user. Those that
// leave a part open fit too, so several rows may come back, and the order decides which the caller
// meets first.
void TOb3FirebirdBaseConnection::LoadAssignments(const std::string& LocationID, const std::string& ComputerID,
                                                 const std::string& ClientID, const std::string& UserID,
                                                 IntfPtr<IObDbDataSet>& Assignments)
{
    Assignments = nullptr;
    // The conditions keep references to the parameters, which live until the method returns; they
    // are used for the text and again for the binding.
    const TPlaceCondition conditions[] = {{"LOCATIONID", "LocationID", LocationID},
                                          {"COMPUTERID", "ComputerID", ComputerID},
                                          {"CLIENTID", "ClientID", ClientID},
                                          {"USERID", "UserID", UserID}};
    // Each condition yields text even for an empty part, so the clause is never empty and the
    // fixed "where" in the select holds. With only the computer given, it asks for a matching or
    // null computer and for null in the other three columns.
    std::string where;
    for (const TPlaceCondition& condition : conditions) where += (where.empty() ? " " : " and ") + condition.Sql();
    TDbTransactionLevel level(*this, "LoadAssignments");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    // Descending puts nulls last: the assignment that names most of the place comes first.
    query->SetSQL("select * from \"MXASSIGNMENT\" as a where" + where +
                  " order by a.\"LOCATIONID\" desc,a.\"COMPUTERID\" desc, a.\"CLIENTID\" desc, a.\"USERID\" desc");
    // Empty parts were written as "is NULL" and have no placeholder, so they are skipped here.
    for (const TPlaceCondition& condition : conditions)
        if (!condition.Value.empty()) query->SetString(condition.Param, condition.Value);
    Assignments = OpenDataSet<TOb3FbAssignmentsDataSet>(level, std::move(query));
}

// A second assignment for a place that the database's unique index already holds is turned into an
// EHvxDbException with its own type, so callers can recognise it without knowing Firebird's error
// codes.
void TOb3FirebirdBaseConnection::InsertAssignment(TDbAssignment& Assignment)
{
    InLevel("InsertAssignment", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("insert into \"MXASSIGNMENT\" (\"BUTTONSETID\",\"LOCATIONID\",\"LOCATIONNAME\",\"COMPUTERID\","
                      "\"COMPUTERNAME\",  \"CLIENTID\",\"CLIENTNAME\",\"USERID\",\"USERNAME\",\"GROUPID\","
                      "\"GROUPNAME\") values (:ButtonSetID,:LocationID,:LocationName,:ComputerID,:ComputerName,  "
                      ":ClientID,:ClientName,:UserID,:UserName,:GroupID,:GroupName)  RETURNING \"ASSIGNMENTID\";");
        BindAssignment(*query, Assignment);
        // Encloses nothing but the execution, the step in which the database checks the key.
        try {
            query->Execute();
        } catch (const fb::EFirebirdError& e) {
            // The binding editor names the binding that already holds this place.
            if (fb::IsDuplicateKeyError(e.Code))
                throw EHvxDbException(THvxDbExceptionType::Err_UniqueIndexConstraintViolation, 0);
            // Other database errors go on unchanged, with their original type and code.
            throw;
        }
        // Reached only after a successful insert, so the record never receives an ID from a
        // refused one.
        Assignment.AssignmentID = static_cast<int32_t>(query->AsInteger(query->FieldByName("ASSIGNMENTID")));
    });
}

// Writes all the columns that BindAssignment covers, not just changed ones. If the record's UserID
// was emptied, the column becomes null and the assignment then fits any user, so the caller should
// pass a fully loaded record.
void TOb3FirebirdBaseConnection::UpdateAssignment(TDbAssignment& Assignment)
{
    InLevel("UpdateAssignment", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("update \"MXASSIGNMENT\" set  \"BUTTONSETID\"=:ButtonSetID, \"LOCATIONID\"=:LocationID, "
                      "\"LOCATIONNAME\"=:LocationName,\"COMPUTERID\"=:ComputerID, \"COMPUTERNAME\"=:ComputerName,"
                      "\"CLIENTID\"=:ClientID, \"CLIENTNAME\"=:ClientName,\"USERID\"=:UserID, "
                      "\"USERNAME\"=:UserName,\"GROUPID\"=:GroupID,\"GROUPNAME\"=:GroupName  Where "
                      "\"ASSIGNMENTID\"=:AssignmentID");
        BindAssignment(*query, Assignment);
        query->SetInteger("AssignmentID", Assignment.AssignmentID);
        query->Execute();
    });
}

void TOb3FirebirdBaseConnection::DeleteAssignment(int32_t AssignmentID)
{
    InLevel("DeleteAssignment", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // Removes the link between place and button set only; the statement does not touch the set
        // or its items.
        query->SetSQL("Delete from \"MXASSIGNMENT\"  where \"ASSIGNMENTID\"=:AssignmentID");
        query->SetInteger("AssignmentID", AssignmentID);
        query->Execute();
    });
}

}  // namespace orbenta
