/*
 * Creates a SQL Server database, tells whether the server is an Express edition, and starts the
 * upgrade of an existing database. Creation checks the input and finds its schema script before it
 * connects, then does everything over one ODBC session: look for the name, create the files, run
 * the script inside the new database, compare the version. A failure after the database came to
 * exist drops it again. Names reach the server as parameters where a statement takes them, and
 * quoted by the helpers here where it does not.
 */
#include "installers/db_setup/DbMsSqlParams.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "foundation/lang/HvxLangIntf.h"
#include "foundation/util/CursorStack.h"
#include "installers/db_setup/DbUpgradeRun.h"
#include "installers/db_setup/MsSqlInstallerScripts.h"
#include "storage/sqlserver/FreeTdsConfig.h"
#include "installers/db_setup/MsSqlScriptBatches.h"
#include "installers/db_setup/Ob3MsSqlUpdateDatabase.h"
#include "storage/sqlserver/Ob3MsSqlUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

constexpr int32_t kMsSqlErrorCreatingDatabaseText = 1870;

// A name inside [ ], its closing brackets doubled.
std::string MsSqlQuotedName(const std::string& Name)
{
    // The name a]b becomes [a]]b]; undoubled, its bracket would end the name early.
    std::string out = "[";
    for (const char c : Name) {
        out += c;
        if (c == ']') out += ']';
    }
    return out + "]";
}

// A text inside ' ', its quotes doubled.
std::string MsSqlQuotedText(const std::string& Text)
{
    // The text O'Neil becomes 'O''Neil'.
    std::string out = "'";
    for (const char c : Text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// Zero or less leaves the clause out, so the limit is the server's own default.
std::string MsSqlMaximumClause(int Maximum) { return Maximum > 0 ? Format(", maxsize = %dGB", Maximum) : std::string(); }

// The folder as the server reads it, with its separator at the end ("/" for a folder of a
// server on Linux, "\" otherwise).
std::string MsSqlFolderWithDelimiter(const std::string& Folder)
{
    // An empty folder is returned as it is, which also keeps back() and front() off an empty
    // string. "/var/data" becomes "/var/data/", and "D:\Data" becomes "D:\Data\".
    if (Folder.empty() || Folder.back() == '\\' || Folder.back() == '/') return Folder;
    return Folder + (Folder.front() == '/' ? "/" : "\\");
}

bool MsSqlHasControlCharacter(const std::string& Text)
{
    // The cast matters for bytes above 127, as in UTF-8 names: a negative char passed to iscntrl
    // is undefined behaviour.
    return std::any_of(Text.begin(), Text.end(), [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) != 0; });
}

std::unique_ptr<odbc::IOdbcSession> OpenRealOdbcSession(const odbc::TOdbcConnectParams& Params)
{
    return std::make_unique<odbc::TOdbcConnection>(Params);
}

// Drops the database this creation made; the creation's own failure is the one to report.
void DropCreatedMsSqlDatabase(odbc::IOdbcSession& Session, const std::string& Name)
{
    try {
        // The session may stand in the new database, which cannot be dropped from inside.
        Session.Execute("USE master");
        // DROP DATABASE takes no variable for the name, so the statement is put together on the
        // server, with QUOTENAME doing the quoting. The EXISTS check makes a database that is gone
        // already no error.
        Session.Execute("DECLARE @name sysname = ?; DECLARE @drop nvarchar(max) = N'DROP DATABASE ' + QUOTENAME(@name); "
                        "IF EXISTS (SELECT name FROM master.sys.databases WHERE name = @name) EXEC (@drop)",
                        {Name});
    } catch (const std::exception&) {
    }
}

}  // namespace

// The sessions of creation, edition check and upgrade all come from OpenSession, so replacing that
// function redirects all three.
TDbMsSqlParams::TDbMsSqlParams(const THvxLangIntf& Texts) : OpenSession(OpenRealOdbcSession), texts_(Texts) {}

// Returns the statement as lines without line ends; CreateDatabase adds them. The numbers go in
// unchecked, so the caller has to see to their ranges.
std::vector<std::string> MsSqlCreateDatabaseLines(const TDbMsSqlParams& Params)
{
    const std::string& name = Params.DatabaseName;
    const std::string folder = MsSqlFolderWithDelimiter(Params.DatabaseFolder);
    const std::string dataMaximum = MsSqlMaximumClause(Params.DataFileMaximum);
    std::vector<std::string> lines = {"create database " + MsSqlQuotedName(name), " on primary"};
    if (Params.NumberOfDataFiles <= 1) {
        lines.push_back(Format(" (name = %s, filename = %s, size = %dGB%s, filegrowth = %dGB)",
                               MsSqlQuotedText(name + "_data"), MsSqlQuotedText(folder + name + ".mdf"),
                               Params.DataFileSize, dataMaximum, Params.DataFileGrowth));
    } else {
        // With the name "ob" and two files this gives ob1.mdf and ob2.mdf, named ob_1_data and
        // ob_2_data; a single file is plain ob.mdf. Size, maximum and growth hold for each file,
        // so three files of 10 GB take 30 GB. The last one must have no comma after it.
        for (int i = 1; i <= Params.NumberOfDataFiles; ++i)
            lines.push_back(Format(" (name = %s, filename = %s, size = %dGB%s, filegrowth = %dGB)%s",
                                   MsSqlQuotedText(Format("%s_%d_data", name, i)),
                                   MsSqlQuotedText(Format("%s%s%d.mdf", folder, name, i)), Params.DataFileSize,
                                   dataMaximum, Params.DataFileGrowth, i < Params.NumberOfDataFiles ? "," : ""));
    }
    // Size and growth of the log are in MB, but its maximum goes through the shared clause and
    // counts in GB: a LogMaximum of 2 gives "maxsize = 2GB".
    lines.push_back(Format(" log on (name = %s, filename = %s, size = %dMB%s, filegrowth = %dMB)",
                           MsSqlQuotedText(name + "_log"), MsSqlQuotedText(folder + name + ".ldf"), Params.LogSize,
                           MsSqlMaximumClause(Params.LogMaximum), Params.LogGrowth));
    return lines;
}

odbc::TOdbcConnectParams TDbMsSqlParams::Connection(bool WithDatabase) const
{
    odbc::TOdbcConnectParams params;
    params.Driver = Driver;
    params.Server = Server;
    // Left out for creation and the edition check: logging in to a database that does not exist
    // yet would fail.
    if (WithDatabase) params.Database = DatabaseName;
    params.Extra = kFreeTdsConnectionBase;
    params.TrustedConnection = WindowsAuthentication;
    if (!WindowsAuthentication) {
        params.User = LoginId;
        params.Password = Password;
    }
    return params;
}

void TDbMsSqlParams::CreateDatabase()
{
    // Turns away an empty folder and a single character such as "/" or "D".
    if (DatabaseFolder.size() < 2)
        throw Exception("Please specify the folder where the database should be created.\r\n"
                        "This must be a local folder on the SQL server computer.");
    if (DatabaseFolder.rfind("\\\\", 0) == 0 || DatabaseFolder.rfind("//", 0) == 0)
        throw Exception(Format("The database folder '%s' is a network path.", DatabaseFolder) + "\r\n\r\n" +
                        "Please specify a local folder on the SQL server computer.");
    if (NumberOfDataFiles <= 0) throw Exception("'Number of files' should be 1 or more");
    if (DatabaseName.empty()) throw Exception("Please specify the name of the database.");
    // Quoting does not help against a line break: the script is read by lines, and one that holds
    // just "go" ends a batch.
    if (MsSqlHasControlCharacter(DatabaseName) || MsSqlHasControlCharacter(DatabaseFolder))
        throw Exception("The database name and folder must not hold control characters.");
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    const std::optional<std::string> script = MsSqlInstallerScript(DbUpgradeScriptName("MSSQLCREATEDB_", std::string(kMsSqlSchemaVersion)));
    if (!script) throw Exception("Create database script is missing in resources.");

    const std::unique_ptr<odbc::IOdbcSession> session = OpenSession(Connection(false));
    // Set only once the create statement has succeeded. Any earlier failure, above all "already
    // exists", must not drop a database that this run did not make.
    bool created = false;
    try {
        // Compared without regard to case, so "Dental" is refused where "dental" exists, even on a
        // server that tells the two apart.
        const odbc::TOdbcRows known =
            session->Query("SELECT name FROM master.sys.databases WHERE LOWER(name) = LOWER(?)", {DatabaseName});
        if (!known.Rows.empty()) throw Exception(Format("Database '%s' already exists", DatabaseName));
        std::string statement;
        for (const std::string& line : MsSqlCreateDatabaseLines(*this)) statement += line + "\n";
        RunMsSqlScript(*session, statement, true);
        created = true;
        // The "go" puts "use" into a batch of its own; the session then stays in the new database
        // for the script's batches and for the version query.
        RunMsSqlScript(*session, "use " + MsSqlQuotedName(DatabaseName) + "\ngo\n" + *script, true);
        const std::string version = TOb3MsSqlUtils(*session).GetDbVersion(false);
        if (version.empty()) throw Exception("Database should have a version");
        if (version != kMsSqlSchemaVersion)
            throw Exception(Format("Database should have version %s, but has version %s",
                                   std::string(kMsSqlSchemaVersion), version));
    } catch (const std::exception& e) {
        const std::string message = e.what();
        if (created) DropCreatedMsSqlDatabase(*session, DatabaseName);
        // Failures from inside the try, the version checks included, come out under the same
        // translated heading; those of the input checks and of the login do not.
        throw Exception(texts_.GetStr(kMsSqlErrorCreatingDatabaseText) + "\r\n\r\n" + message);
    }
}

bool TDbMsSqlParams::IsExpressEdition()
{
    const std::unique_ptr<odbc::IOdbcSession> session = OpenSession(Connection(false));
    // A missing value counts as an empty text, and so as not Express.
    std::string edition = session->Query("SELECT SERVERPROPERTY ('edition') as edition").FirstValue("edition").value_or("");
    std::transform(edition.begin(), edition.end(), edition.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    // "Express Edition (64-bit)" is found after lowering; "Standard Edition" is not.
    return edition.find("express") != std::string::npos;
}

bool TDbMsSqlParams::Update(TScriptOutputStrings& Lines)
{
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    std::unique_ptr<odbc::IOdbcSession> session;
    try {
        session = OpenSession(Connection(true));
    } catch (const std::exception& e) {
        // A failed login ends up in the protocol with false as the result, not as an exception.
        // What Run raises is not caught here.
        Lines.AddLine(e.what());
        return false;
    }
    return TOb3MsSqlUpdateDatabase(*session).Run(Lines);
}

}  // namespace orbenta
