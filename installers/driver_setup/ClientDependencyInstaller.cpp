/*
 * Works out which client packages the configured database needs on this machine, and installs
 * those that are missing. Either entry call, from a program folder or from a shared folder, first
 * records the packages present, then reads the database kind and derives the required and missing
 * sets from it. InstallAll works through the missing set, so it does nothing before such a call,
 * and it remembers what it installed for later calls. TObDatabase supplies the kind from the
 * shared settings and can open a connection from the configuration that the same read left behind.
 */
#include "installers/driver_setup/ClientDependencyInstaller.h"

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/util/SystemFolders.h"
#include "installers/DbSetupTool/DbSetupSettings.h"
#include "installers/common/ConsoleRunner.h"
#include "installers/common/ScriptOutputStrings.h"
#include "model/storage_api/DbConnection.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* kErrorLogName = "ObInstDepsErrors.log";

// The ExtImgs kinds need the same client packages as their plain counterparts, here and for
// Firebird below.
bool IsSqlServerKind(const std::string& Kind) { return Kind == "Ob3DbSqlServer" || Kind == "Ob3DbSqlServerExtImgs"; }
bool IsFirebirdKind(const std::string& Kind) { return Kind == "Ob3Firebird" || Kind == "Ob3FirebirdExtImgs"; }

}  // namespace

std::string ClientDependencyDescription(TObClientDependency Dependency)
{
    switch (Dependency) {
    case TObClientDependency::dpPdxClient: return "Paradox table library (pxlib)";
    case TObClientDependency::dpFbClient: return "Firebird client library";
    case TObClientDependency::dpOdbcManager: return "unixODBC driver manager";
    case TObClientDependency::dpMsSqlOdbcDriver: return "FreeTDS ODBC driver for SQL Server";
    }
    // Reached only by a value without a case. A new component needs a case in this switch and in
    // the one for packages, and a place in AllClientDependencies, which detection and installation
    // loop over.
    throw Exception(Format("TObClientDependencyInstaller.GetDependencyDescription: dependency '%d' not handled",
                           static_cast<int>(Dependency)));
}

std::string ClientDependencyPackage(TObClientDependency Dependency)
{
    switch (Dependency) {
    case TObClientDependency::dpPdxClient: return "pxlib1";
    case TObClientDependency::dpFbClient: return "libfbclient2";
    case TObClientDependency::dpOdbcManager: return "libodbc2";
    case TObClientDependency::dpMsSqlOdbcDriver: return "tdsodbc";
    }
    throw Exception(Format("TObClientDependencyInstaller.InstallDependency: dependency '%d' not implemented",
                           static_cast<int>(Dependency)));
}

// ---- TObDatabase ----

TObDatabase::TObDatabase()
    : factories_(std::make_unique<TObDbConnectionFactoryList>("Databases", GlobalLangManager.get()))
{
    RegisterDbConnectionFactories(*factories_, DbMaskReplicationAndInstallers);
}

TObDatabase::~TObDatabase()
{
    // The connection was created from the configuration, so it is closed before the configuration
    // is let go.
    Close();
    configuration_ = nullptr;
}

void TObDatabase::SetSharedFolder(const std::string& Folder)
{
    Close();
    configuration_ = nullptr;
    shared_.SetFolder(Folder);
}

std::string TObDatabase::ReadDatabaseKind()
{
    // Dropped first, so that a missing file leaves no configuration from an earlier folder. The
    // result is empty both for a missing file and for a missing entry, but Open tells them apart:
    // "No database configuration set" for the first, "No database selected" for the second.
    configuration_ = nullptr;
    const std::string file = shared_.GetStorageIniPath();
    if (file.empty() || !FileExists(file)) return {};
    const std::unique_ptr<TMemIniFile> ini = ReadSharedStorageIni(file);
    // The settings are copied into memory because the ini object is destroyed on return, while the
    // configuration stays in use.
    configuration_ = MakeIntf<TMemStorage>();
    configuration_->CopyFrom(*MakeIntf<TCustomIniFileStorage>(ini.get(), false));
    return configuration_->ReadString("Dbase", "DentistDbType", "");
}

void TObDatabase::Open()
{
    Close();
    if (!configuration_) throw Exception("No database configuration set");
    const std::string kind = configuration_->ReadString("Dbase", "DentistDbType", "");
    if (kind.empty()) throw Exception("No database selected");
    if (!factories_->FindByName(kind)) throw Exception(Format("Unknown database type %s", kind));
    std::unique_ptr<TDbConnection> connection;
    try {
        connection = CreateDbConnection(*factories_, kind, *configuration_);
    } catch (const std::exception&) {
        // Replaces the cause with one fixed text. This covers creation only; an error while
        // connecting below reaches the caller unchanged.
        throw Exception("Database client could not be created");
    }
    if (!connection) throw Exception("Database client could not be created");
    // The connection is stored only once it is active. If activation throws, the local pointer
    // frees it and Opened() stays false.
    connection->SetActive(true);
    connection_ = std::move(connection);
}

void TObDatabase::Close()
{
    if (!connection_) return;
    connection_->SetActive(false);
    connection_.reset();
}

// ---- TObClientDependencyInstaller ----

TObClientDependencyInstaller::TObClientDependencyInstaller(const TPackageTools& Tools) : tools_(Tools)
{
    LogFolder = SystemFolderPath(TSystemFolder::Temp);
}

// Must run before Require, which compares against this set. It is a snapshot: packages installed
// later by this object appear in installedNow_, not here.
void TObClientDependencyInstaller::DetectPresent()
{
    present_.clear();
    for (const TObClientDependency dependency : AllClientDependencies)
        if (DebianPackageInstalled(tools_, ClientDependencyPackage(dependency))) present_.insert(dependency);
}

void TObClientDependencyInstaller::Require(TObClientDependency Dependency)
{
    required_.insert(Dependency);
    if (!present_.count(Dependency)) toInstall_.insert(Dependency);
}

void TObClientDependencyInstaller::ReadDatabaseKind()
{
    if (sharedFolder_.empty()) throw ESharedFolder("Shared folder empty");
    if (!DirectoryExists(sharedFolder_)) throw ESharedFolder("Shared folder does not exist: " + sharedFolder_);
    try {
        database_.SetSharedFolder(sharedFolder_);
        databaseKind_ = database_.ReadDatabaseKind();
    } catch (const ESharedFolder&) {
        throw;
    } catch (const std::exception& Error) {
        // Any other failure while reading the settings becomes ESharedFolder too, so callers have
        // one type to catch for the shared folder.
        throw ESharedFolder(Error.what());
    }
    // A second entry call on the same object starts from empty sets, so components of the earlier
    // database kind are not mixed in.
    required_.clear();
    toInstall_.clear();
    // Every SQL Server provider of the settings reaches the server through the same ODBC driver
    // here, so the provider chooses no component.
    if (databaseKind_.empty() || databaseKind_ == "Ob3DbParadox") {
        // No kind counts as Paradox, so a shared folder without a settings file leads to pxlib1. A
        // kind that none of the branches knows requires nothing.
        Require(TObClientDependency::dpPdxClient);
    } else if (IsSqlServerKind(databaseKind_)) {
        Require(TObClientDependency::dpOdbcManager);
        Require(TObClientDependency::dpMsSqlOdbcDriver);
    } else if (IsFirebirdKind(databaseKind_)) {
        Require(TObClientDependency::dpFbClient);
    }
}

void TObClientDependencyInstaller::CreateFromProgramFolder(const std::string& Folder)
{
    DetectPresent();
    std::string folder = ExcludeTrailingPathDelimiter(Folder);
    if (Folder.empty()) {
        const std::string own = SystemFolderPath(TSystemFolder::UserConfig) + "/Orbenta";
        if (!FileExists(own + "/Orbenta.ini")) throw EObExeDir("No Orbenta installation detected");
        folder = own;
        WriteLogLine("Orbenta folder located: " + folder);
    }
    WriteLogLine("Orbenta folder: " + folder);
    // Folder was not empty if this is, so only removing the trailing delimiter can have left
    // nothing.
    if (folder.empty()) throw EObExeDir("Orbenta program folder is not set");
    if (!DirectoryExists(folder)) throw EObExeDir("Orbenta program folder does not exist: " + folder);
    programFolder_ = folder;
    const std::string ini = folder + "/Orbenta.ini";
    WriteLogLine("Main Orbenta inifile: " + ini);
    if (!FileExists(ini)) throw EObExeDir("Main Orbenta inifile does not exist");
    TMemIniFile program(ini);
    // The presence of DbServerFolder decides, not its value. If it is there but empty,
    // DentistDbAlias is not tried and ReadDatabaseKind raises "Shared folder empty".
    sharedFolder_ = program.ValueExists("Dbase", "DbServerFolder") ? program.ReadString("Dbase", "DbServerFolder", "")
                                                                   : program.ReadString("Dbase", "DentistDbAlias", "");
    ReadDatabaseKind();
}

void TObClientDependencyInstaller::CreateFromSharedFolder(const std::string& Folder)
{
    DetectPresent();
    sharedFolder_ = Folder;
    ReadDatabaseKind();
}

// Returns true or throws; there is no false result. A failure is logged and reported as state 2
// before the throw.
bool TObClientDependencyInstaller::InstallDependency(TObClientDependency Dependency)
{
    const std::string description = ClientDependencyDescription(Dependency);
    const std::string package = ClientDependencyPackage(Dependency);
    WriteLogLine("");
    WriteLogLine(Format("Installing \"%s\"...", description));
    if (OnProgress) OnProgress(Dependency, 0);
    TStringList output;
    TScriptOutputStrings collector(output);
    const std::optional<TProcessCommand> command = PackageInstallCommand(tools_, package);
    const bool ran = command && RunConsoleProgram(*command, "", nullptr, &collector);
    // A finished run is not enough: the package is queried again, and only its presence counts as
    // installed.
    if (ran && DebianPackageInstalled(tools_, package)) {
        WriteLogLine(Format("\"%s\" installed", description));
        installedNow_.insert(Dependency);
        if (OnProgress) OnProgress(Dependency, 1);
        return true;
    }
    WriteLogLine(Format("\"%s\" not installed", description));
    // The package manager's own output is logged only on failure, to show the reason.
    for (int i = 0; i < output.Count(); ++i) WriteLogLine("  " + output[i]);
    if (OnProgress) OnProgress(Dependency, 2);
    // Without a command nothing was run, so the message names the command for an administrator
    // instead.
    if (!command)
        throw Exception(Format("\"%s\" not installed: an administrator installs it with: sudo apt-get install %s",
                               description, package));
    throw Exception(Format("\"%s\" not installed", description));
}

void TObClientDependencyInstaller::InstallAll()
{
    errors_.clear();
    for (const TObClientDependency dependency : AllClientDependencies) {
        // Only successes enter installedNow_, so another call tries the failed components again
        // and skips the installed ones.
        if (!toInstall_.count(dependency) || installedNow_.count(dependency)) continue;
        try {
            InstallDependency(dependency);
        } catch (const std::exception& Error) {
            errors_.push_back(Error.what());
        }
    }
    if (errors_.empty()) return;
    std::string text;
    for (const std::string& error : errors_) text += error + "\r\n";
    int error = 0;
    // A log that cannot be written does not hide the errors themselves.
    TryWriteFileSafely(
        IncludeTrailingPathDelimiter(LogFolder) + kErrorLogName,
        [&](int Fd) { return WriteAllBytes(Fd, text.data(), text.size()); }, error);
    // Removes the line end after the last error, once the file has been written with it. Errors
    // "a" and "b" give "a\r\nb\r\n" in the log and "a\r\nb" in the exception. At least one error
    // exists here, so there are always two characters to remove.
    text.resize(text.size() - 2);
    throw Exception(text);
}

}  // namespace orbenta
