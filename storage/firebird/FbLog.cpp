// The database log of the Firebird backend: rows are written only through the schema's
// procedure P_INSERTLOGMESSAGE (which keeps the repeated names once) and read only through the
// view V_SELECTLOGMESSAGES.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/storage_api/SelectFilters.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"
#include "storage/firebird/Ob3FirebirdUtils.h"
#include "storage/firebird/datasets/O3DbFbLogMessages.h"

namespace orbenta {

namespace {

// A key text as an integer parameter; an empty text is null.
void SetKeyOrNull(fb::TFbQuery& Query, std::string_view Name, const std::string& Key)
{
    if (Key.empty())
        Query.SetNull(Name);
    else
        Query.SetInteger(Name, StrToInt64(UnpadIdKey(Key)));
}

// The log procedure takes its texts as VARCHAR(500): a longer text would fail the write, and
// with it the action that logged it. Texts are cut to that many characters instead.
constexpr size_t LogTextMaxChars = 500;

void SetLogText(fb::TFbQuery& Query, std::string_view Name, const std::string& Text)
{
    const std::string utf8 = AnsiToUtf8(Text);
    size_t chars = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
        if (startsCharacter && ++chars > LogTextMaxChars) {
            Query.SetString(Name, utf8.substr(0, i));
            return;
        }
    }
    Query.SetString(Name, utf8);
}

}  // namespace

void TOb3FirebirdBaseConnection::InsertLogMessage(TDbLogMessage& Message)
{
    // Logging never fails an action because the database cannot take a transaction now.
    std::optional<TDbTransactionLevel> level;
    try {
        level.emplace(*this, "InsertLogMessage");
    } catch (const std::exception& e) {
        LogDatabase(std::string("Error starting transaction for logging: ") + e.what(), llInfo);
        return;
    }
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL("EXECUTE PROCEDURE \"P_INSERTLOGMESSAGE\" :FunctionID,:ClinicID,:PatientID,:PatientLinkID,:ImageID,"
                  ":IMAGEVNUM,:LogSource,:OBVersion,:LocationName,:ComputerName,:UserName,:ClientName,:LinkUser,"
                  ":ProcID,:LogMessage,:LogParameters,:LogResult,:ErrorText,:TimeOfMessage");
    query->SetInteger("FunctionID", Message.Kind);
    query->SetInteger("ClinicID", Message.ClinicId);
    SetKeyOrNull(*query, "PatientID", Message.PatientKey);
    SetText(*query, "PatientLinkID", Message.PatientId);
    SetKeyOrNull(*query, "ImageID", Message.ImageKey);
    if (Message.ImageNo == 0)
        query->SetNull("IMAGEVNUM");
    else
        query->SetInteger("IMAGEVNUM", Message.ImageNo);
    query->SetInteger("LogSource", Message.Source);
    SetLogText(*query, "OBVersion", Message.VersionText);
    // The record has no field of its own for the location name.
    SetLogText(*query, "LocationName", Message.Reserved);
    SetLogText(*query, "ComputerName", Message.EffectiveComputerName);
    SetLogText(*query, "UserName", Message.EffectiveUserName);
    SetLogText(*query, "ClientName", Message.ClientName);
    SetLogText(*query, "LinkUser", Message.LoginName);
    query->SetInteger("ProcID", Message.ProcessId);
    SetLogText(*query, "LogMessage", Message.Text);
    SetLogText(*query, "LogParameters", Message.Extra);
    // Stored as 0 failed, 1 succeeded; no result is null.
    if (Message.State == 1 || Message.State == 2)
        query->SetInteger("LogResult", Message.State - 1);
    else
        query->SetNull("LogResult");
    SetLogText(*query, "ErrorText", Message.ErrorText);
    query->SetDateTime("TimeOfMessage", Message.Time != 0 ? Message.Time : Now());
    query->Execute();
    level->Commit();
}

void TOb3FirebirdBaseConnection::SelectLogMessages(const TDbSelectFilters* Filters, int32_t MaxCount,
                                                   IntfPtr<IObDbDataSet>& Messages)
{
    Messages = nullptr;
    // Every filter of a known kind adds its condition, in list order; of several filters of one
    // kind the last one's values hold (the parameters are shared).
    std::string conditions;
    std::vector<std::function<void(fb::TFbQuery&)>> binds;
    auto add = [&](const std::string& Condition, std::function<void(fb::TFbQuery&)> Bind) {
        conditions += (conditions.empty() ? " where " : " and ") + Condition;
        binds.push_back(std::move(Bind));
    };
    for (int32_t i = 0; Filters && i < Filters->GetCount(); ++i) {
        TDbSelectFilter* filter = Filters->GetItem(i);
        if (const auto* span = dynamic_cast<const TCreatedDateTimeFilter*>(filter)) {
            if (span->From == 0 && span->To == 0) continue;
            const std::string from = span->From != 0 ? "\"TIMEOFMESSAGE\">=:FromDt" : "";
            const std::string to = span->To != 0 ? "\"TIMEOFMESSAGE\"<:ToDt" : "";
            add(from + (!from.empty() && !to.empty() ? " and " : "") + to, [span](fb::TFbQuery& Query) {
                if (span->From != 0) Query.SetDateTime("FromDt", span->From);
                if (span->To != 0) Query.SetDateTime("ToDt", span->To);
            });
        } else if (const auto* patient = dynamic_cast<const TPatientSelectFilter*>(filter)) {
            if (patient->ClinicID != 0)
                add("\"CLINICID\"=:ClinicID",
                    [patient](fb::TFbQuery& Query) { Query.SetInteger("ClinicID", patient->ClinicID); });
            add("\"PATIENTID\"=:PatientID",
                [patient](fb::TFbQuery& Query) { Query.SetInteger("PatientID", PatientKey(patient->PatientID)); });
        } else if (const auto* computer = dynamic_cast<const TComputerNameFilter*>(filter)) {
            add("\"COMPUTERNAME\"=:ComputerName",
                [computer](fb::TFbQuery& Query) { SetText(Query, "ComputerName", computer->ComputerName); });
        } else if (const auto* client = dynamic_cast<const TClientNameFilter*>(filter)) {
            add("\"CLIENTNAME\"=:ClientName",
                [client](fb::TFbQuery& Query) { SetText(Query, "ClientName", client->ClientName); });
        } else if (const auto* user = dynamic_cast<const TUserNameFilter*>(filter)) {
            add("\"USERNAME\"=:UserName", [user](fb::TFbQuery& Query) { SetText(Query, "UserName", user->UserName); });
        } else if (const auto* function = dynamic_cast<const TLogFunctionIDFilter*>(filter)) {
            add("\"FUNCTIONID\"=:FunctionID",
                [function](fb::TFbQuery& Query) { Query.SetInteger("FunctionID", function->FunctionID); });
        }
    }
    // Messages of the same time in the order they were written.
    const std::string sql = std::string("select ") + (MaxCount >= 1 ? "first (:MaxCount) " : "") +
                            " * from \"V_SELECTLOGMESSAGES\"" + conditions +
                            " Order by \"TIMEOFMESSAGE\" Asc, \"LOGID\" Asc";
    TDbTransactionLevel level(*this, "SelectLogMessages");
    std::unique_ptr<fb::TFbQuery> query = NewQuery();
    query->SetSQL(sql);
    if (MaxCount >= 1) query->SetInteger("MaxCount", MaxCount);
    for (const auto& bind : binds) bind(*query);
    Messages = OpenBlobDataSet<TO3DbFbLogMessages>(level, std::move(query));
}

void TOb3FirebirdBaseConnection::DeleteLogMessages(TDateTime StartTm, TDateTime EndTm)
{
    std::string sql = "Delete from \"LOGMESSAGE\"";
    if (StartTm != 0 || EndTm != 0) sql += " where";
    if (StartTm != 0) sql += " TimeOfMessage>=:StartTm";
    if (StartTm != 0 && EndTm != 0) sql += " and";
    if (EndTm != 0) sql += " TimeOfMessage<:EndTm";
    InLevel("DeleteLogMessages", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL(sql);
        if (StartTm != 0) query->SetDateTime("StartTm", StartTm);
        if (EndTm != 0) query->SetDateTime("EndTm", EndTm);
        query->Execute();
    });
}

}  // namespace orbenta
