/*
 * Runs parameterised statements on one ODBC session and counts nested transaction levels over it.
 * Connect turns the settings into driver parameters, refuses an encrypted login whose certificate
 * would go unchecked, and only then opens the session. Query and Execute rewrite named markers to
 * positional ones before they reach the session. StartTransaction opens a closed database by
 * itself, whereas Query and Execute raise on one, so the permission queries wrap their work in a
 * transaction level first.
 */
#include "storage/sqlserver/SqlServerDacDb.h"

#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/client/FbSqlText.h"
#include "storage/sqlserver/FreeTdsConfig.h"
#include "storage/sqlserver/SqlServerSettings.h"

namespace orbenta {

odbc::TOdbcParam MsSqlUnicode(const std::string& Text)
{
    return odbc::TOdbcParam(Text, odbc::TOdbcParamType::Unicode);
}

odbc::TOdbcParam MsSqlInteger(int64_t Value)
{
    // The number travels as decimal text and the Integer tag tells the driver its type.
    return odbc::TOdbcParam(IntToStr(Value), odbc::TOdbcParamType::Integer);
}

odbc::TOdbcParam MsSqlTextOrNull(const std::string& Text)
{
    return Text.empty() ? odbc::TOdbcParam() : odbc::TOdbcParam(Text);
}

namespace {

// The statement with "?" markers and its parameters in marker order.
std::pair<std::string, std::vector<odbc::TOdbcParam>> PositionalStatement(const std::string& Sql,
                                                                         const TMsSqlParams& Params)
{
    fb::TSqlWithParams mapped = fb::MapNamedParams(Sql);
    std::vector<odbc::TOdbcParam> values;
    for (const std::string& name : mapped.Names) {
        const odbc::TOdbcParam* found = nullptr;
        // The search runs to the end of Params, so of two entries whose names differ only in case
        // the last one wins. Entries that no marker names are ignored.
        for (const auto& [given, value] : Params)
            if (SameText(given, name)) found = &value;
        if (found == nullptr) throw EObDbException(Format("The statement parameter %s has no value", name));
        values.push_back(*found);
    }
    return {std::move(mapped.Sql), std::move(values)};
}

}  // namespace

TSqlServerDacDb::TSqlServerDacDb(TSettingsObjectDependencies* Dependencies) : TDbConnection(Dependencies) {}

TSqlServerDacDb::~TSqlServerDacDb()
{
    // Closes an open session without committing, so a transaction still pending at this point is
    // not saved by this class.
    SetActive(false);
}

TSqlServerSettings* TSqlServerDacDb::SqlServerSettings() const
{
    // Gives null when the settings are of another class, which Connect reports as not loaded.
    return dynamic_cast<TSqlServerSettings*>(Settings());
}

void TSqlServerDacDb::SetActive(bool Active)
{
    if (IsConnected() == Active) return;
    if (Active)
        Connect();
    else
        Disconnect();
}

void TSqlServerDacDb::Connect()
{
    TSqlServerSettings* settings = SqlServerSettings();
    if (settings == nullptr) throw EObDbException("SqlServerDacDb.Connect: Settings not loaded");
    if (session_) return;
    // Stands outside the try block below, so complaints about the settings keep their own text and
    // type and do not get the connection error prefix.
    const odbc::TOdbcConnectParams params = SqlServerOdbcParams(*settings);
    auto* opener = Dependencies() == nullptr ? nullptr
                                             : dynamic_cast<TSqlServerSessionOpener*>(
                                                   Dependencies()->Find(SqlServerSessionOpenerName, false));
    // Runs before the session is opened, so no login is sent to a server whose certificate nobody
    // would check. Strict encryption never gets here, because SqlServerOdbcParams has already
    // refused it.
    if (settings->Encrypt != sseOptional && !settings->TrustServerCertificate) {
        // Certificates belong to the host, so the instance is cut off: "srv\inst" becomes "srv".
        // Without a backslash find returns npos and substr keeps the whole name.
        const std::string host = settings->DataSource.substr(0, settings->DataSource.find('\\'));
        // An opener that leaves ChecksCertificates unset is judged by the FreeTDS configuration,
        // as if there were no opener.
        const bool checks = opener != nullptr && opener->ChecksCertificates
                                ? opener->ChecksCertificates(host)
                                : FreeTdsChecksCertificates(FreeTdsConfigFiles(), host);
        if (!checks)
            throw EDbConnectionError(
                "The SQL Server's certificate cannot be checked: the FreeTDS configuration names no certificate "
                "authorities. Add \"ca file = system\" to the section [global] of /etc/freetds/freetds.conf, or "
                "choose \"Trust server certificate\"");
    }
    try {
        std::unique_ptr<odbc::IOdbcSession> session =
            opener != nullptr && opener->Open ? opener->Open(params) : std::make_unique<odbc::TOdbcConnection>(params);
        // Set only after opening has succeeded, so IsConnected stays false after a failure.
        session_ = std::move(session);
    } catch (const std::exception& e) {
        throw EDbConnectionError(std::string("Error connectting to SQL server DB: ") + e.what());
    }
}

void TSqlServerDacDb::Disconnect()
{
    session_.reset();
    // Levels still counted would refer to a transaction that ended with the session, so the
    // nesting is reset along with it.
    nesting_.Reset();
}

odbc::IOdbcSession& TSqlServerDacDb::Session()
{
    if (!session_) throw EObDbException("The SQL Server database is not open");
    return *session_;
}

odbc::TOdbcRows TSqlServerDacDb::Query(const std::string& Sql, const TMsSqlParams& Params)
{
    auto [sql, values] = PositionalStatement(Sql, Params);
    return Session().Query(sql, values);
}

void TSqlServerDacDb::Execute(const std::string& Sql, const TMsSqlParams& Params)
{
    auto [sql, values] = PositionalStatement(Sql, Params);
    Session().Execute(sql, values);
}

void TSqlServerDacDb::StartTransaction(const std::string& Name, TDbAccess)
{
    if (nesting_.InTransaction()) {
        LogDatabase("Transaction already started", 0);
    } else {
        LogDatabase(Format("Starting transaction %s", Name), 0);
    }
    // Connecting here lets a caller start a transaction on a closed database. Turning autocommit
    // off is what opens the server transaction: the statements that follow stay pending until
    // Commit or Rollback.
    nesting_.Start([this] {
        if (!IsConnected()) {
            IntfPtr<IInterface> hourGlass = AutoHourGlass();
            Connect();
        }
        session_->SetAutoCommit(false);
    });
}

void TSqlServerDacDb::Commit()
{
    // Commit comes before autocommit is restored, so that its outcome is known while the session
    // is still in manual mode.
    nesting_.Commit([this] {
        LogDatabase("Comitting", 0);
        session_->Commit();
        session_->SetAutoCommit(true);
    });
}

void TSqlServerDacDb::Rollback()
{
    // The rollback has to come first: in ODBC, switching autocommit back on commits a transaction
    // that is still open, which would keep the changes meant to be dropped.
    nesting_.Rollback([this] {
        session_->Rollback();
        session_->SetAutoCommit(true);
    });
}

void TSqlServerDacDb::GetPermissions(const std::string& Securable, const std::string& SecurableClass, TStringList& List)
{
    // Cleared before the query, so a failure leaves an empty list and not the names of an earlier
    // call.
    List.Clear();
    TDbTransactionLevel level(*this, "GetPermissions");
    const odbc::TOdbcRows rows = Query("select permission_name from fn_my_permissions(:Securable,:SecurableClass)",
                                       {{"Securable", MsSqlTextOrNull(Securable)},
                                        {"SecurableClass", MsSqlTextOrNull(SecurableClass)}});
    // Rows with a null name are skipped, so the list holds only real permission names.
    for (const auto& row : rows.Rows)
        if (!row.empty() && row[0]) List.Add(*row[0]);
    level.Commit();
}

void TSqlServerDacDb::GetDatabasePermissions(TStringList& List)
{
    // The empty securable is sent as null, which fn_my_permissions takes with the class "Database"
    // as the current database.
    GetPermissions("", "Database", List);
}

void TSqlServerDacDb::GetMissingExecutePermissions(TStringList& List)
{
    List.Clear();
    TDbTransactionLevel level(*this, "GetMissingExecutePermissions");
    const odbc::TOdbcRows rows =
        Query("SELECT HAS_PERMS_BY_NAME (QUOTENAME(SPECIFIC_SCHEMA) + '.' + QUOTENAME(SPECIFIC_NAME),'OBJECT', "
              "'EXECUTE') AS has_permission,(SPECIFIC_SCHEMA+'.'+SPECIFIC_NAME) as objname  from "
              "information_schema.routines  where routine_type = 'PROCEDURE'");
    for (const auto& row : rows.Rows) {
        if (row.size() < 2) continue;
        // HAS_PERMS_BY_NAME yields 1, 0 or null, and anything but 1 is listed, so a procedure
        // whose permission cannot be determined counts as missing. The check uses quoted names,
        // the list plain ones such as "dbo.GetImage".
        if (row[0].value_or("") != "1") List.Add(row[1].value_or(""));
    }
    level.Commit();
}

}  // namespace orbenta
