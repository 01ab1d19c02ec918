// The database log of the SQL Server backend: rows are written only through the schema's
// procedure InsertLogMessage (which keeps the repeated names once) and read only through the view
// SelectLogMessages.
#include <string>

#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/storage_api/SelectFilters.h"
#include "platform/rtl/Format.h"
#include "storage/sqlserver/MsSqlBindings.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/datasets/MsSqlDataSets.h"

namespace orbenta {

void TOb3MsSqlDacBaseConnection::InsertLogMessage(TDbLogMessage& Message)
{
    // Logging never fails an action because the database cannot be reached now.
    try {
        if (!IsConnected()) Connect();
    } catch (const std::exception& e) {
        LogDatabase(std::string("Error connecting for logging: ") + e.what(), llInfo);
        return;
    }
    odbc::TOdbcParam result;  // null: no result
    if (Message.State == 1 || Message.State == 2) result = MsSqlInteger(Message.State - 1);
    Execute("EXEC InsertLogMessage :FunctionID,:ClinicID,:PatientID,:ImageID,:LogSource,:Version,:LocationName,"
            ":ComputerName,:UserName,:ClientName,:LinkUser,:ProcID,:Message,:Parameters,:LogResult,:ErrorText,"
            ":TimeOfMessage",
            {{"FunctionID", MsSqlInteger(Message.Kind)},
             {"ClinicID", MsSqlInteger(Message.ClinicId)},
             {"PatientID", UnpadIdKey(Message.PatientKey)},
             {"ImageID", UnpadIdKey(Message.ImageKey)},
             {"LogSource", MsSqlInteger(Message.Source)},
             {"Version", Message.VersionText},
             // The record has no field of its own for the location name.
             {"LocationName", Message.Reserved},
             {"ComputerName", Message.EffectiveComputerName},
             {"UserName", Message.EffectiveUserName},
             {"ClientName", Message.ClientName},
             {"LinkUser", Message.LoginName},
             {"ProcID", MsSqlInteger(Message.ProcessId)},
             {"Message", MsSqlUnicode(Message.Text)},
             {"Parameters", MsSqlUnicode(Message.Extra)},
             {"LogResult", result},
             {"ErrorText", MsSqlUnicode(Message.ErrorText)},
             {"TimeOfMessage", MsSqlDateTimeOrNull(Message.Time)}});
}

void TOb3MsSqlDacBaseConnection::SelectLogMessages(const TDbSelectFilters* Filters, int32_t MaxCount,
                                                   IntfPtr<IObDbDataSet>& Messages)
{
    Messages = nullptr;
    // Every filter of a known kind adds its condition, in list order; of several filters of one
    // kind the last one's values hold (a parameter takes the last value given for its name).
    std::string conditions;
    TMsSqlParams params;
    auto add = [&](const std::string& Condition) {
        conditions += (conditions.empty() ? " where " : " and ") + Condition;
    };
    for (int32_t i = 0; Filters && i < Filters->GetCount(); ++i) {
        TDbSelectFilter* filter = Filters->GetItem(i);
        if (const auto* span = dynamic_cast<const TCreatedDateTimeFilter*>(filter)) {
            if (span->From != 0 && span->To != 0)
                add("TimeOfMessage>=:FromDt and TimeOfMessage<:ToDt");
            else if (span->From != 0)
                add("TimeOfMessage>=:FromDt");
            else if (span->To != 0)
                add("TimeOfMessage<:ToDt");
            if (span->From != 0) params.emplace_back("FromDt", MsSqlDateTimeOrNull(span->From));
            if (span->To != 0) params.emplace_back("ToDt", MsSqlDateTimeOrNull(span->To));
        } else if (const auto* patient = dynamic_cast<const TPatientSelectFilter*>(filter)) {
            if (patient->ClinicID != 0) {
                add("ClinicID=:ClinicID");
                params.emplace_back("ClinicID", MsSqlInteger(patient->ClinicID));
            }
            // The log keeps the key unpadded.
            add("PatientID=:PatientID");
            params.emplace_back("PatientID", UnpadIdKey(patient->PatientID));
        } else if (const auto* computer = dynamic_cast<const TComputerNameFilter*>(filter)) {
            add("ComputerName=:ComputerName");
            params.emplace_back("ComputerName", computer->ComputerName);
        } else if (const auto* client = dynamic_cast<const TClientNameFilter*>(filter)) {
            add("ClientName=:ClientName");
            params.emplace_back("ClientName", client->ClientName);
        } else if (const auto* user = dynamic_cast<const TUserNameFilter*>(filter)) {
            add("UserName=:UserName");
            params.emplace_back("UserName", user->UserName);
        } else if (const auto* function = dynamic_cast<const TLogFunctionIDFilter*>(filter)) {
            add("FunctionID=:FunctionID");
            params.emplace_back("FunctionID", MsSqlInteger(function->FunctionID));
        }
    }
    // Messages of the same time (the column keeps 1/300 s) in the order they were written.
    const std::string sql = Format("select %s * from SelectLogMessages", MaxCount >= 1 ? Format("TOP %d ", MaxCount) : "") +
                            conditions + " Order by TimeOfMessage Asc, LogID Asc";
    TDbTransactionLevel level(*this, "");
    Messages = HandOverDataSet<TOb3MsSqlLogMessagesDataSet>(level, Query(sql, params));
}

void TOb3MsSqlDacBaseConnection::DeleteLogMessages(TDateTime StartTm, TDateTime EndTm)
{
    std::string sql = "Delete from LogMessages";
    TMsSqlParams params;
    if (StartTm != 0 || EndTm != 0) sql += " where";
    if (StartTm != 0) {
        sql += " TimeOfMessage>=:StartTm";
        params.emplace_back("StartTm", MsSqlDateTimeOrNull(StartTm));
    }
    if (StartTm != 0 && EndTm != 0) sql += " and";
    if (EndTm != 0) {
        sql += " TimeOfMessage<:EndTm";
        params.emplace_back("EndTm", MsSqlDateTimeOrNull(EndTm));
    }
    InLevel("", [&] { Execute(sql, params); });
}

}  // namespace orbenta
