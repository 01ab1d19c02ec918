// The X-ray device configuration of the SQL Server backend: device connections, device
// combinations with their category rows (storage/common/XrayDeviceRows.h), button sets with their
// items, and the assignments of button sets to places of use.
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/settings/O3DbGlb.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/SysUtils.h"
#include "storage/common/XrayDeviceRows.h"
#include "storage/sqlserver/MsSqlBindings.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/datasets/MsSqlDataSets.h"

namespace orbenta {

namespace {

// Stores the X-ray device configuration in several linked tables: connections to devices,
// combinations that refer to connections, button sets whose buttons refer to combinations, and
// assignments that say where a button set applies. Parent rows are inserted first, as their
// server-given ID is needed for the dependent rows. Updates replace dependent rows as a whole, by
// a delete followed by an insert, and deletes clear parent and dependent rows in one level. For
// combinations and connections a Parts value selects whether header, settings or both are read or
// written.
void InsertCategoryRows(TSqlServerDacDb& Connection, int32_t CombinationID, const std::string& Settings)
{
    // The rows are derived from the settings text, so they have to be rewritten whenever that text
    // is stored.
    for (const auto& [key, connectionID] : CategoryConnections(Settings))
        Connection.Execute("Insert into MxCombinationConnections   (CombinationID,Modality,ConnectionID)  "
                           "Values(:CombinationID,:Modality,:ConnectionID)",
                           {{"CombinationID", MsSqlInteger(CombinationID)},
                            {"Modality", key},
                            {"ConnectionID", MsSqlInteger(connectionID)}});
}

// The set's four buttons from its item rows; rows of other indexes are ignored.
void LoadButtonSetItems(TSqlServerDacDb& Connection, TDbButtonSet& ButtonSet)
{
    const odbc::TOdbcRows items =
        Connection.Query("select ButtonIndex,CombinationID from MxButtonSetItems where ButtonSetID=:ButtonSetID",
                         {{"ButtonSetID", MsSqlInteger(ButtonSet.ButtonSetID)}});
    // Only buttons with a combination have a row, so the others must be reset to 0 here or they
    // would keep values from an earlier load.
    ButtonSet.Buttons.fill(0);
    // The column positions are the same for all rows and are looked up once, before the loop.
    const int index = items.ColumnIndex("ButtonIndex"), combination = items.ColumnIndex("CombinationID");
    for (size_t row = 0; row < items.Rows.size(); ++row) {
        // An index that is not a number becomes -1 and so fails the range check below.
        const int32_t button = StrToIntDef(items.Text(row, index), -1);
        // Checked while still signed, because a negative index cast to size_t would become a huge
        // one. A row with index 2 and combination 15 sets Buttons[2] to 15; a row with index 7 is
        // passed over.
        if (button >= 0 && button < static_cast<int32_t>(ButtonSet.Buttons.size()))
            ButtonSet.Buttons[static_cast<size_t>(button)] = StrToIntDef(items.Text(row, combination), 0);
    }
}

// One item row per button with a combination, buttons 0 to 3 in this order.
void InsertButtonSetItems(TSqlServerDacDb& Connection, int32_t ButtonSetID, const std::array<int32_t, 4>& Buttons)
{
    for (size_t index = 0; index < Buttons.size(); ++index) {
        // 0 means no combination. Leaving out the row is enough, since LoadButtonSetItems starts
        // from zeros.
        if (Buttons[index] == 0) continue;
        Connection.Execute("insert into MxButtonSetItems (ButtonSetID,ButtonIndex,CombinationID) values "
                           "(:ButtonSetID,:ButtonIndex,:CombinationID)",
                           {{"ButtonSetID", MsSqlInteger(ButtonSetID)},
                            {"ButtonIndex", MsSqlInteger(static_cast<int64_t>(index))},
                            {"CombinationID", MsSqlInteger(Buttons[index])}});
    }
}

// The columns insert and update share: IDs as texts, names as Unicode (no character of a user's
// or group's name is lost), empty ones as null so that "any" is one value.
TMsSqlParams AssignmentParams(const TDbAssignment& Assignment)
{
    // AssignmentID is meant for the where of the update; the insert gets the same list but does
    // not name it.
    return {{"ButtonSetID", MsSqlInteger(Assignment.ButtonSetID)},
            {"LocationID", MsSqlTextOrNull(Assignment.LocationID)},
            {"LocationName", MsSqlUnicodeOrNull(Assignment.LocationName)},
            {"ComputerID", MsSqlTextOrNull(Assignment.ComputerID)},
            {"ComputerName", MsSqlUnicodeOrNull(Assignment.ComputerName)},
            {"ClientID", MsSqlTextOrNull(Assignment.ClientID)},
            {"ClientName", MsSqlUnicodeOrNull(Assignment.ClientName)},
            {"UserID", MsSqlTextOrNull(Assignment.UserID)},
            {"UserName", MsSqlUnicodeOrNull(Assignment.UserName)},
            {"GroupID", MsSqlTextOrNull(Assignment.GroupID)},
            {"GroupName", MsSqlUnicodeOrNull(Assignment.GroupName)},
            {"AssignmentID", MsSqlInteger(Assignment.AssignmentID)}};
}

TMsSqlDeviceReadMode ReadMode(uint8_t Parts)
{
    // The number is passed on unchanged, so the values of Parts and of TMsSqlDeviceReadMode have
    // to agree; a change to one needs the same change in the other.
    return static_cast<TMsSqlDeviceReadMode>(Parts);
}

}  // namespace

// ---- device connections ----

void TOb3MsSqlDacBaseConnection::GetDeviceConnections(IntfPtr<IObDbDataSet>& Connections)
{
    // Null until the query has succeeded, so a failure leaves no earlier data set in the caller's
    // hands.
    Connections = nullptr;
    TDbTransactionLevel level(*this, "GetDeviceConnections");
    Connections = HandOverDataSet<TOb3MsSqlDacDeviceConnectionsDataSet>(
        level, Query("select ConnectionID,ModuleName,DeviceID,Description,LocationID,Settings from MxDeviceConnections"),
        TMsSqlDeviceReadMode::All);
}

bool TOb3MsSqlDacBaseConnection::LoadDeviceConnection(int32_t ConnectionID, TDbDeviceConnection& Connection,
                                                      uint8_t Parts)
{
    return InLevel("LoadDeviceConnection", [&] {
        // The query fetches all columns in any case; the read mode made from Parts goes to the
        // data set, which fills the record.
        TOb3MsSqlDacDeviceConnectionsDataSet rows(
            *this, false, ReadMode(Parts),
            Query("select * from MxDeviceConnections where ConnectionID=:ConnectionID",
                  {{"ConnectionID", MsSqlInteger(ConnectionID)}}));
        // An unknown ID gives false and leaves Connection unchanged.
        if (rows.Eof()) return false;
        rows.ReadCurrent(Connection);
        return true;
    });
}

void TOb3MsSqlDacBaseConnection::InsertDeviceConnection(TDbDeviceConnection& Connection)
{
    InLevel("InsertDeviceConnection", [&] {
        // The connection takes its ID only once the insert has returned one; if the insert throws,
        // it keeps the one it had.
        Connection.SetConnectionID(MsSqlInsertReturningID(
            *this,
            "insert into MxDeviceConnections (ModuleName,DeviceID,Description,LocationID,Settings) values "
            "(:ModuleName,:DeviceID,:Description,:LocationID,:Settings)",
            "MxDeviceConnections", "ConnectionID",
            {{"ModuleName", Connection.ModuleName},
             {"DeviceID", Connection.DeviceID},
             {"Description", Connection.Description},
             {"LocationID", Connection.LocationID()},
             {"Settings", Connection.Settings()}}));
    });
}

void TOb3MsSqlDacBaseConnection::DeleteDeviceConnection(int32_t ConnectionID)
{
    InLevel("DeleteDeviceConnection", [&] {
        const TMsSqlParams id{{"ConnectionID", MsSqlInteger(ConnectionID)}};
        Execute("Delete from MxDeviceConnections  where ConnectionID=:ConnectionID", id);
        // Category rows of combinations that point to this connection go too, so that none refers
        // to a deleted connection.
        Execute("Delete from MxCombinationConnections  where ConnectionID=:ConnectionID", id);
    });
}

void TOb3MsSqlDacBaseConnection::UpdateDeviceConnection(TDbDeviceConnection& Connection, uint8_t Parts)
{
    // Translates Parts once into two flags, which then steer both the parameters and the set list,
    // so the two cannot disagree.
    const TDeviceUpdateParts parts = DeviceUpdateParts(Parts);
    InLevel("UpdateDeviceConnection", [&] {
        // The ID is needed for the where in any case; the other parameters are added only if their
        // columns are written.
        TMsSqlParams params{{"ConnectionID", MsSqlInteger(Connection.ConnectionID())}};
        if (parts.Header) {
            params.emplace_back("Description", Connection.Description);
            params.emplace_back("LocationID", Connection.LocationID());
        }
        if (parts.Settings) params.emplace_back("Settings", Connection.Settings());
        // Columns of a part that was not asked for do not appear in the statement and keep their
        // stored values. With the header alone, Description and LocationID are set and Settings
        // stays.
        Execute("update MxDeviceConnections set " +
                    DeviceSetList(parts.Header ? " Description=:Description,LocationID=:LocationID" : "",
                                  parts.Settings ? "Settings=:Settings" : "") +
                    " Where ConnectionID=:ConnectionID",
                params);
    });
}

// ---- device combinations ----

void TOb3MsSqlDacBaseConnection::GetDeviceCombinations(IntfPtr<IObDbDataSet>& Combinations)
{
    Combinations = nullptr;
    TDbTransactionLevel level(*this, "GetDeviceCombinations");
    Combinations = HandOverDataSet<TOb3MsSqlDacDeviceCombinationsDataSet>(level, Query("select * from MxCombinations"),
                                                                          TMsSqlDeviceReadMode::All);
}

bool TOb3MsSqlDacBaseConnection::LoadDeviceCombination(int32_t CombinationID, TDbDeviceCombination& Combination,
                                                       uint8_t Parts)
{
    return InLevel("LoadDeviceCombination", [&] {
        const TMsSqlParams id{{"CombinationID", MsSqlInteger(CombinationID)}};
        // Two separate sources: normally the combination's own row is read, but for dpSettingsOnly
        // only its category rows are, and they are merged into the settings the caller already
        // holds.
        if (Parts != dpSettingsOnly) {
            TOb3MsSqlDacDeviceCombinationsDataSet rows(
                *this, false, ReadMode(Parts), Query("select * from MxCombinations where CombinationID=:CombinationID", id));
            // Only this path can report a missing combination.
            if (rows.Eof()) return false;
            rows.ReadCurrent(Combination);
            return true;
        }
        const odbc::TOdbcRows rows = Query("select * from MxCombinationConnections where CombinationID=:CombinationID", id);
        const int modality = rows.ColumnIndex("Modality"), connection = rows.ColumnIndex("ConnectionID");
        // Pairs of category and connection ID in the order the rows arrive; an ID that is not a
        // number is taken as 0.
        std::vector<std::pair<std::string, int32_t>> connections;
        for (size_t row = 0; row < rows.Rows.size(); ++row)
            connections.emplace_back(rows.Text(row, modality), StrToIntDef(rows.Text(row, connection), 0));
        // The present text of Combination.Settings is the base of the merge, so the caller should
        // have loaded it before asking for the settings only.
        Combination.Settings = SettingsWithCategoryConnections(Combination.Settings, connections);
        // True even if there were no category rows: a combination without connections is valid,
        // and its existence is not checked on this path.
        return true;
    });
}

void TOb3MsSqlDacBaseConnection::InsertDeviceCombination(TDbDeviceCombination& Combination)
{
    InLevel("InsertDeviceCombination", [&] {
        const int32_t id = MsSqlInsertReturningID(
            *this, "insert into MxCombinations (ModuleName,Settings) values (:ModuleName,:Settings)", "MxCombinations",
            "CombinationID", {{"ModuleName", Combination.ModuleName}, {"Settings", Combination.Settings}});
        // Uses the local id, since the combination itself does not have its new one yet.
        InsertCategoryRows(*this, id, Combination.Settings);
        // Assigned last: if a category row fails, the caller's object does not carry the ID of a
        // combination that was not completely stored.
        Combination.CombinationID = id;
    });
}

void TOb3MsSqlDacBaseConnection::DeleteDeviceCombination(int32_t CombinationID)
{
    InLevel("DeleteDeviceCombination", [&] {
        const TMsSqlParams id{{"CombinationID", MsSqlInteger(CombinationID)}};
        Execute("Delete from MxCombinations  where CombinationID=:CombinationID", id);
        // The category rows are useless without the combination and are removed in the same level.
        Execute("Delete from MxCombinationConnections  where CombinationID=:CombinationID", id);
    });
}

void TOb3MsSqlDacBaseConnection::UpdateDeviceCombination(TDbDeviceCombination& Combination, uint8_t Parts)
{
    const TDeviceUpdateParts parts = DeviceUpdateParts(Parts);
    InLevel("UpdateDeviceCombination", [&] {
        const TMsSqlParams id{{"CombinationID", MsSqlInteger(Combination.CombinationID)}};
        // A copy to extend, so that id still holds the single parameter that the delete below
        // needs.
        TMsSqlParams params = id;
        if (parts.Header) params.emplace_back("ModuleName", Combination.ModuleName);
        if (parts.Settings) params.emplace_back("Settings", Combination.Settings);
        Execute("update MxCombinations set " +
                    DeviceSetList(parts.Header ? " ModuleName=:ModuleName" : "", parts.Settings ? "Settings=:Settings" : "") +
                    " Where CombinationID=:CombinationID",
                params);
        // A change of the header alone does not affect the connections, so the category rows can
        // stay.
        if (!parts.Settings) return;
        // All old rows go before the new ones are written; a category dropped from the settings
        // would otherwise keep its row.
        Execute("Delete from MxCombinationConnections  Where CombinationID=:CombinationID", id);
        InsertCategoryRows(*this, Combination.CombinationID, Combination.Settings);
    });
}

// ---- button sets ----

int32_t TOb3MsSqlDacBaseConnection::GetButtonSets(TDbButtonSets& ButtonSets)
{
    return InLevel("GetButtonSets", [&] {
        // The list may already hold sets. They are kept, and their number marks where the newly
        // read ones begin.
        const int32_t first = ButtonSets.GetCount();
        TOb3MsSqlDacButtonSetsDataSet rows(*this, false, Query("select * from MxButtonSets"));
        for (; !rows.Eof(); rows.Next()) {
            std::unique_ptr<TDbButtonSet> set = ButtonSets.CreateItem();
            rows.ReadCurrent(*set);
            ButtonSets.Add(std::move(set));
        }
        // A second pass, after all set rows are read, runs one item query for each new set. If the
        // list held 2 sets and 3 were read, it covers indexes 2 to 4.
        for (int32_t index = first; index < ButtonSets.GetCount(); ++index)
            LoadButtonSetItems(*this, ButtonSets.GetItem(index));
        // The total, including sets that were there before the call: 5 in that example, not 3.
        return ButtonSets.GetCount();
    });
}

bool TOb3MsSqlDacBaseConnection::LoadButtonSet(int32_t ButtonSetID, TDbButtonSet& ButtonSet)
{
    // Cleared before the lookup, so after a false result the set is empty and does not show the
    // buttons of another one.
    ButtonSet.Clear();
    return InLevel("LoadButtonSet", [&] {
        TOb3MsSqlDacButtonSetsDataSet rows(
            *this, false,
            Query("select * from MxButtonSets where ButtonSetID=:ButtonSetID", {{"ButtonSetID", MsSqlInteger(ButtonSetID)}}));
        if (rows.Eof()) return false;
        rows.ReadCurrent(ButtonSet);
        // Needs ButtonSet.ButtonSetID, which the ReadCurrent before it has filled in; the order
        // must not be changed.
        LoadButtonSetItems(*this, ButtonSet);
        return true;
    });
}

void TOb3MsSqlDacBaseConnection::InsertButtonSet(TDbButtonSet& ButtonSet)
{
    InLevel("InsertButtonSet", [&] {
        const int32_t id =
            MsSqlInsertReturningID(*this, "insert into MxButtonSets (Description) values (:Description)", "MxButtonSets",
                                   "ButtonSetID", {{"Description", ButtonSet.Description}});
        InsertButtonSetItems(*this, id, ButtonSet.Buttons);
        // As with combinations, the object gets its ID only after its dependent rows are stored.
        ButtonSet.ButtonSetID = id;
    });
}

void TOb3MsSqlDacBaseConnection::UpdateButtonSet(TDbButtonSet& ButtonSet)
{
    InLevel("UpdateButtonSet", [&] {
        const TMsSqlParams id{{"ButtonSetID", MsSqlInteger(ButtonSet.ButtonSetID)}};
        // The parameters are matched by name, so the ID may come first here although the statement
        // uses it last.
        Execute("update MxButtonSets set  Description=:Description Where ButtonSetID=:ButtonSetID",
                {id[0], {"Description", ButtonSet.Description}});
        // Removes the items of all buttons, so that a button set to 0 loses its row; the insert
        // then writes only buttons in use.
        Execute("Delete from MxButtonSetItems Where ButtonSetID=:ButtonSetID", id);
        InsertButtonSetItems(*this, ButtonSet.ButtonSetID, ButtonSet.Buttons);
    });
}

void TOb3MsSqlDacBaseConnection::DeleteButtonSet(int32_t ButtonSetID)
{
    InLevel("DeleteButtonSet", [&] {
        const TMsSqlParams id{{"ButtonSetID", MsSqlInteger(ButtonSetID)}};
        Execute("Delete from MxButtonSets  where ButtonSetID=:ButtonSetID", id);
        // Removes the button rows along with the set. Assignments that name the set are not
        // touched by this method.
        Execute("Delete from MxButtonSetItems  where ButtonSetID=:ButtonSetID", id);
    });
}

// ---- assignments ----

void TOb3MsSqlDacBaseConnection::GetAssignments(IntfPtr<IObDbDataSet>& Assignments)
{
    Assignments = nullptr;
    TDbTransactionLevel level(*this, "GetAssignments");
    Assignments = HandOverDataSet<TOb3MsSqlDacAssigmentsDataSet>(level, Query("select * from MxAssignments"));
}

void TOb3MsSqlDacBaseConnection::LoadAssignments(const std::string& LocationID, const std::string& ComputerID,
                                                 const std::string& ClientID, const std::string& UserID,
                                                 IntfPtr<IObDbDataSet>& Assignments)
{
    // Cleared before anything can throw, so the caller never mistakes an earlier result for this
    // one.
    Assignments = nullptr;
    // A part fits when it equals the given one or names none; without a given part only those
    // that name none fit.
    struct TPlacePart {
        // Both the parameter name and the column name used in the two conditions.
        const char* Name;
        // Refers to the argument of the call, so the table is only good inside this method.
        const std::string& Value;
        // Condition for a part that has a value. The null test is spelled out because "=" does not
        // match a null column.
        const char* Given;
        const char* NotGiven;
    };
    // The order matters: only the location's conditions come without a leading "and", so that
    // entry has to be the first one.
    const TPlacePart parts[] = {
        {"LocationID", LocationID, " (a.LocationID=:LocationID or a.LocationID is NULL)", " a.LocationID is NULL"},
        {"ComputerID", ComputerID, " and (a.ComputerID=:ComputerID or a.ComputerID is NULL)",
         " and  a.ComputerID is NULL"},
        {"ClientID", ClientID, " and (a.ClientID=:ClientID or a.ClientID is NULL)", " and a.ClientID is NULL"},
        {"UserID", UserID, " and (a.UserID=:UserID or a.UserID is NULL)", " and a.UserID is NULL"}};
    std::string sql = "select * from MxAssignments as a where ";
    TMsSqlParams params;
    for (const TPlacePart& part : parts) {
        // Each part adds exactly one condition, so the where is never left empty. With only a
        // location given, the statement asks for that location or null, and for null in computer,
        // client and user.
        sql += part.Value.empty() ? part.NotGiven : part.Given;
        // A parameter is added only where the chosen condition has a placeholder for it.
        if (!part.Value.empty()) params.emplace_back(part.Name, part.Value);
    }
    // Descending puts nulls last: the assignment that names most of the place comes first.
    sql += " order by a.LocationID desc,a.ComputerID desc, a.ClientID desc, a.UserID desc";
    TDbTransactionLevel level(*this, "LoadAssignments");
    Assignments = HandOverDataSet<TOb3MsSqlDacAssigmentsDataSet>(level, Query(sql, params));
}

void TOb3MsSqlDacBaseConnection::InsertAssignment(TDbAssignment& Assignment)
{
    InLevel("InsertAssignment", [&] {
        try {
            // The ID is set only if the insert succeeds; on a conflict the assignment keeps its
            // former one.
            Assignment.AssignmentID = MsSqlInsertReturningID(
                *this,
                "insert into MxAssignments (ButtonSetID,LocationID,LocationName,ComputerID,ComputerName,  ClientID,"
                "ClientName,UserID,UserName,GroupID,GroupName) values (:ButtonSetID,:LocationID,:LocationName,"
                ":ComputerID,:ComputerName,  :ClientID,:ClientName,:UserID,:UserName,:GroupID,:GroupName)",
                "MxAssignments", "AssignmentID", AssignmentParams(Assignment));
        } catch (const odbc::EOdbcError& e) {
            // The place is held by another assignment (the schema's unique index): the binding
            // editor names that one.
            if (e.SqlState == "23000")
                throw EHvxDbException(THvxDbExceptionType::Err_UniqueIndexConstraintViolation, 0);
            // Other database errors go on unchanged, so that a lost connection, for example, is
            // not reported as an occupied place.
            throw;
        }
    });
}

void TOb3MsSqlDacBaseConnection::UpdateAssignment(TDbAssignment& Assignment)
{
    InLevel("UpdateAssignment", [&] {
        // All columns are written, not just changed ones: a place part that is empty in Assignment
        // becomes null in the row and then fits any place.
        Execute("update MxAssignments set  ButtonSetID=:ButtonSetID, LocationID=:LocationID, "
                "LocationName=:LocationName,ComputerID=:ComputerID, ComputerName=:ComputerName,ClientID=:ClientID, "
                "ClientName=:ClientName,UserID=:UserID, UserName=:UserName,GroupID=:GroupID,GroupName=:GroupName  "
                "Where AssignmentID=:AssignmentID",
                AssignmentParams(Assignment));
    });
}

void TOb3MsSqlDacBaseConnection::DeleteAssignment(int32_t AssignmentID)
{
    InLevel("DeleteAssignment", [&] {
        // Only the assignment goes; the button set it refers to stays and can be assigned again.
        Execute("Delete from MxAssignments  where AssignmentID=:AssignmentID",
                {{"AssignmentID", MsSqlInteger(AssignmentID)}});
    });
}

}  // namespace orbenta
